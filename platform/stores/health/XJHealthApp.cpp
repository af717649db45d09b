/*
 * Makes serial queues labelled with a class name, a dot and the given name; a null owner or class
 * leaves the given name alone.
 */
#include "platform/stores/health/XJHealthApp.h"

KQQueueRef XJCreateSerialDispatchQueue(const KQObject* owner, const std::string& name) {
    std::string label = owner ? owner->className() + "." + name : name;
    return KQQueue::serial(std::move(label));
}

KQQueueRef XJCreateSerialDispatchQueue(const KQClass* ownerClass, const std::string& name) {
    std::string label = ownerClass ? ownerClass->name() : std::string();
    if (!name.empty()) label += (label.empty() ? "" : ".") + name;
    return KQQueue::serial(std::move(label));
}
