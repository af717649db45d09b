#pragma once

// The label of a process-wide queue a class owns: "com.orvane.health.<class>.<name>".

#include <string>
#include <string_view>

#include "platform/core/KQObject.h"

inline std::string XJSingletonDispatchQueueName(const KQClass* cls, std::string_view name) {
    return "com.orvane.health." + (cls ? cls->name() : std::string("unknown")) + "." + std::string(name);
}
