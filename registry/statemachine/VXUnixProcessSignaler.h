#pragma once

#include "platform/core/KQObject.h"

#include <cstdint>
#include <string>

// Finds a process by its short command name and signals it. Only processes
// the platform's process table lists (those started under this state root)
// are ever seen, so nothing else on the machine can be reached by name.
class VXUnixProcessSignaler : public KQObject {
    KQ_CLASS(VXUnixProcessSignaler, KQObject)

public:
    static bool killProcessNamed(const std::string& name);
    // One look at the table: the first exact match, or -1.
    static int32_t _findProcessNamed(const std::string& name);
    // Up to five looks, stopping at the first hit.
    static int32_t findProcessNamed(const std::string& name);
    static bool signalProcessNamedWithSignal(const std::string& name, int32_t signal);

    VXUnixProcessSignaler() = delete;
};
