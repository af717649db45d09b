#pragma once

// Type checks of values read from JSON files: a wrong kind becomes an
// invalid-argument error of the health domain that names the value, instead of
// an exception somewhere in the reader.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

enum class XJSafeObjectKind { Dictionary, Array, String, Number, Boolean, Date };

// YES when `value` is of `kind`; otherwise NO and, when asked, the error.
bool XJSafeObject(const nlohmann::json& value, XJSafeObjectKind kind, const std::string& name, KQErrorRef* error);
// The same test of a property-list value (nil: missing).
bool XJSafeObject(const KQValue& value, XJSafeObjectKind kind, const std::string& name, KQErrorRef* error);

// Runs `block` on the global concurrent queue of that quality-of-service class
// (25 user-initiated, 21 default, 17 utility, 9 background).
void XJDispatchAsyncOnGlobalConcurrentQueue(int qosClass, std::function<void()> block);
