#pragma once

#include "platform/core/KQUUID.h"
#include "platform/devicelink/QLXTestLink.h"

// The paired watch of the device-link tests: pairing protocol 9, compatibility 12, unique
// identifier "watch-unique".
inline KQUUID VXPairTestWatch(QLXTestLink& link) {
    const KQUUID watch = KQUUID::random();
    QLXDeviceProperties properties;
    properties.pairingProtocolVersion = 9;
    properties.maxCompatibilityVersion = 12;
    properties.uniqueIDOverride = "watch-unique";
    link.pairWatch(watch, properties);
    return watch;
}
