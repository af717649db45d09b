/*
 * Checks that a parsed JSON value or a property-list value has the kind the caller expects, and
 * turns a mismatch into an error instead of an exception. Both overloads work alike: a predicate
 * tests the value, and only on failure do the naming helpers and the error builder run. A separate
 * helper hands a block to a global queue and shares nothing with the checks.
 */
#include "platform/stores/health/XJSafeObject.h"

#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJHealthStore.h"

namespace {

const char* kindName(XJSafeObjectKind kind) {
    switch (kind) {
        case XJSafeObjectKind::Dictionary: return "dictionary";
        case XJSafeObjectKind::Array: return "array";
        case XJSafeObjectKind::String: return "string";
        case XJSafeObjectKind::Number: return "number";
        case XJSafeObjectKind::Boolean: return "boolean";
        case XJSafeObjectKind::Date: return "date";
    }
    return "value";
}

// Gives the word for what was found, in the same vocabulary as kindName, so both halves of the
// error message read alike.
const char* jsonKindName(const nlohmann::json& value) {
    if (value.is_object()) return "dictionary";
    if (value.is_array()) return "array";
    if (value.is_string()) return "string";
    if (value.is_number()) return "number";
    if (value.is_boolean()) return "boolean";
    return "null";
}

bool isKind(const nlohmann::json& value, XJSafeObjectKind kind) {
    switch (kind) {
        case XJSafeObjectKind::Dictionary: return value.is_object();
        case XJSafeObjectKind::Array: return value.is_array();
        case XJSafeObjectKind::String: return value.is_string();
        // Integers and floating-point numbers both pass, so a caller that needs a whole number
        // must check that itself.
        case XJSafeObjectKind::Number: return value.is_number();
        case XJSafeObjectKind::Boolean: return value.is_boolean();
        // JSON has no date type, so asking for a date fails for every JSON value, even a string
        // that spells one.
        case XJSafeObjectKind::Date: return false;
    }
    return false;
}

const char* valueKindName(const KQValue& value) {
    if (value.isNil()) return "nothing";
    if (value.isDictionary()) return "dictionary";
    if (value.isArray()) return "array";
    if (value.isString()) return "string";
    if (value.isInteger() || value.isDouble()) return "number";
    if (value.isBool()) return "boolean";
    if (value.isDate()) return "date";
    return "value";
}

bool isValueKind(const KQValue& value, XJSafeObjectKind kind) {
    switch (kind) {
        case XJSafeObjectKind::Dictionary: return value.isDictionary();
        case XJSafeObjectKind::Array: return value.isArray();
        case XJSafeObjectKind::String: return value.isString();
        // The property-list value keeps integers and doubles apart; either counts as a number, to
        // match the JSON test.
        case XJSafeObjectKind::Number: return value.isInteger() || value.isDouble();
        case XJSafeObjectKind::Boolean: return value.isBool();
        case XJSafeObjectKind::Date: return value.isDate();
    }
    return false;
}

// Builds the text from the value's name, the wanted kind and the found kind: name "steps", kind
// Number and a JSON string give "Expected steps to be a number but found a string".
KQErrorRef kindError(const std::string& name, XJSafeObjectKind kind, const char* found) {
    return KQError::make(XJErrorDomain, XJErrorCodeInvalidArgument,
                         {{KQLocalizedDescriptionKey, KQValue(KQFormat("Expected %@ to be a %@ but found a %@", name,
                                                                       std::string(kindName(kind)), std::string(found)))}});
}

}  // namespace

bool XJSafeObject(const nlohmann::json& value, XJSafeObjectKind kind, const std::string& name, KQErrorRef* error) {
    if (isKind(value, kind)) return true;
    // The error is written only on a mismatch and only if the caller passed a place for it; on
    // success whatever it held before stays.
    if (error) *error = kindError(name, kind, jsonKindName(value));
    return false;
}

bool XJSafeObject(const KQValue& value, XJSafeObjectKind kind, const std::string& name, KQErrorRef* error) {
    if (isValueKind(value, kind)) return true;
    if (error) *error = kindError(name, kind, valueKindName(value));
    return false;
}

void XJDispatchAsyncOnGlobalConcurrentQueue(int qosClass, std::function<void()> block) {
    // The integer is cast to the queue's enum without a range check, so pass one of the class
    // values listed in the header.
    KQQueue::global(static_cast<KQQoS>(qosClass))->async(std::move(block));
}
