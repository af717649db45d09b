#pragma once

// What the maps platform tells its clients of the installation: it counts an
// install as internal when the device's answers say so (scripted through
// KQDeviceTesting::setInternalInstall).

#include "platform/device/KQDeviceAnswers.h"

struct KQMapsPlatform {
    static bool isInternalInstall() { return KQDeviceAnswers::isInternalInstall(); }
};
