#pragma once

// The display-layout monitor as apps reach it: by class name, so an app
// runs without it where the home-screen program publishes no layouts. Its
// observers hear each new layout on a global queue, never the main one.

#include <cstdint>
#include <memory>

#include "platform/device/KQDisplayLayout.h"

#include "platform/core/KQObject.h"

class SCRDisplayLayoutMonitor : public KQObject {
    KQ_CLASS(SCRDisplayLayoutMonitor, KQObject)

public:
    // The class from the registry; none when it is not installed.
    static const KQClass* lookUp();
    // The shared monitor of a display type (0 the main display); none without the class or for another type.
    static std::shared_ptr<KQDisplayLayoutMonitor> sharedMonitorForDisplayType(int64_t displayType);

protected:
    SCRDisplayLayoutMonitor() = default;
};

struct SCRDisplayLayoutMonitorTesting {
    static void setAbsent(bool absent);
};
