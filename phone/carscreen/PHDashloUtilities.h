#pragma once

// How the car is operated: through a hardware control (a knob or a touch
// pad) or by touch alone, from the car screen's capabilities.

#include <string>

#include "platform/core/KQObject.h"
#include "platform/ui/UXTableView.h"

inline constexpr const char PHDashloForceHardwareInterfaceKey[] = "DravelForceHardwareInterface";

class PHDashloUtilities : public KQObject {
    KQ_CLASS(PHDashloUtilities, KQObject)

public:
    static bool activeInterfaceMechanismIsHardware();
    static bool activeInterfaceMechanismIsTouchOnly();
};

// "<section, row>" for the log lines that name a row.
std::string PHDashloIndexPathDescription(UXIndexPath path);
