#pragma once

// The maker's icon of a piece of connected gym equipment, by its device
// record; the icons are the health interface's (XJHealthInterfaceTesting seeds them).

#include <memory>

#include "platform/stores/health/XJSource.h"
#include "platform/ui/UXGraphics.h"

class XJUIConnectedGymIconUtilties {
public:
    // `preferredIconWidth` in points; nil for an unknown maker or no device.
    static UXImageRef iconForConnectedGymDevicePreferredIconWidth(const std::shared_ptr<const XJDevice>& device,
                                                                 double preferredIconWidth);
};
