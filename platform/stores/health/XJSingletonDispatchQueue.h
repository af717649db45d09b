#pragma once

// The label of a process-wide queue a class owns: "com.orvane.health.<class>.<name>".

#include <string>
#include <string_view>

#include "platform/core/KQObject.h"

// For a class of plain static functions, which has no KQClass of its own.
inline std::string XJSingletonDispatchQueueName(std::string_view className, std::string_view name) {
    return "com.orvane.health." + std::string(className) + "." + std::string(name);
}

inline std::string XJSingletonDispatchQueueName(const KQClass* cls, std::string_view name) {
    return XJSingletonDispatchQueueName(cls ? cls->name() : std::string("unknown"), name);
}
