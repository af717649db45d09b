#include "platform/stores/health/XJHealthApp.h"

KQQueueRef XJCreateSerialDispatchQueue(const KQObject* owner, const std::string& name) {
    std::string label = owner ? owner->className() + "." + name : name;
    return KQQueue::serial(std::move(label));
}
