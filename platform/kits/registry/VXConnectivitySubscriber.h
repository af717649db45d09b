#pragma once

// Reader of the watch link's drop-out counter, which the registry daemon
// publishes as the 64-bit state of VXDropoutCounterKelpraNotification: the
// low 63 bits count drop-outs (connected to disconnected), the top bit is
// set while the link is down.

#include <cstdint>

inline constexpr const char VXDropoutCounterKelpraNotification[] = "com.orvane.veskaregistry.dropoutcounter";

class VXConnectivitySubscriber {
public:
    // True while the link is down. `counter` (may be null) gets the drop-out
    // count, 0 when nothing was published.
    static bool getDropoutCounter(uint64_t* counter);
};
