#pragma once

// Test face of the background activity scheduler: stands in for the launch
// manager's side of it.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/launch/KQActivityScheduler.h"

class KQActivityTesting {
public:
    // Runs the activity now, whatever its criteria say. False when it is not
    // registered or already running.
    static bool runActivity(const std::string& identifier);

    // Criteria a daemon's launch configuration declares; a check-in of the
    // identifier picks them up.
    static void setLaunchCriteria(const std::string& identifier, const KQDictionary& criteria);

    // On battery, activities that do not allow it wait for external power.
    static void setOnBattery(bool onBattery);
    // The next `count` sets of `state` on the activity answer false and change nothing.
    static void refuseSetState(const std::string& identifier, KQActivityState state, unsigned count = 1);

    static std::optional<KQActivityState> state(const std::string& identifier);
    static KQValue criteria(const std::string& identifier);
    // Seconds of the continuous clock until it is due; nullopt when it has no due time.
    static std::optional<double> secondsUntilDue(const std::string& identifier);
    static std::vector<std::string> registeredIdentifiers();
    static unsigned runCount(const std::string& identifier);

    static void reset();
};
