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
    }
    return "value";
}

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
        case XJSafeObjectKind::Number: return value.is_number();
        case XJSafeObjectKind::Boolean: return value.is_boolean();
    }
    return false;
}

}  // namespace

bool XJSafeObject(const nlohmann::json& value, XJSafeObjectKind kind, const std::string& name, KQErrorRef* error) {
    if (isKind(value, kind)) return true;
    if (error) {
        *error = KQError::make(XJErrorDomain, XJErrorCodeInvalidArgument,
                               {{KQLocalizedDescriptionKey, KQValue(KQFormat("Expected %@ to be a %@ but found a %@", name,
                                                                             std::string(kindName(kind)),
                                                                             std::string(jsonKindName(value))))}});
    }
    return false;
}

void XJDispatchAsyncOnGlobalConcurrentQueue(int qosClass, std::function<void()> block) {
    KQQueue::global(static_cast<KQQoS>(qosClass))->async(std::move(block));
}
