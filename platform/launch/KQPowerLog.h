#pragma once

// The power log: registered events of an agent, each a name and a payload
// dictionary. Only recorded (see KQPowerTesting.h) and logged at debug level.

#include <cstdint>
#include <string>

#include "platform/core/KQValue.h"

class KQPowerLog {
public:
    static void logRegisteredEvent(int64_t agent, const std::string& eventName, const KQDictionary& payload,
                                   const KQDictionary& options = {});
};
