#pragma once

#include "platform/ui/UXScreen.h"

class UXDeviceTesting {
public:
    // What the sensor senses; reported (with the change notification) only while monitoring is on.
    static void setProximityState(bool near);
};
