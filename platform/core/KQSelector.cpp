#include "platform/core/KQSelector.h"
#include "platform/core/KQUnavailable.h"

#include <map>
#include <mutex>

#include "platform/core/KQAssert.h"

namespace {

struct Tables {
    std::mutex mutex;
    std::map<const KQClass*, std::map<std::string, KQMethod, std::less<>>> byClass;
};

// Never destroyed: bundles keep their entries until the process exits.
Tables& tables() {
    static Tables* t = new Tables();
    return *t;
}

}  // namespace

namespace KQSelectors {

void addMethod(const KQClass* cls, const KQSelector& selector, KQMethod method) {
    if (!cls || selector.isEmpty() || !method) return;
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    t.byClass[cls][selector.name()] = std::move(method);
}

KQMethod methodForSelector(const KQClass* cls, const KQSelector& selector) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    for (const KQClass* c = cls; c; c = c->superclass()) {
        auto table = t.byClass.find(c);
        if (table == t.byClass.end()) continue;
        auto entry = table->second.find(selector.name());
        if (entry != table->second.end()) return entry->second;
    }
    return {};
}

bool instancesRespondToSelector(const KQClass* cls, const KQSelector& selector) {
    return !selector.isEmpty() && methodForSelector(cls, selector) != nullptr;
}

bool respondsToSelector(const KQObject* receiver, const KQSelector& selector) {
    return receiver && instancesRespondToSelector(receiver->objectClass(), selector);
}

void doesNotRecognizeSelector(const std::string& className, const std::string& selector) {
    kq::detail::report(KQReportLevel::Error, "-[" + className + " " + selector + "]: unrecognized selector");
}

KQValue perform(const std::shared_ptr<KQObject>& receiver, const KQSelector& selector, const KQArray& arguments) {
    if (!receiver) return {};
    KQMethod method = selector.isEmpty() ? KQMethod() : methodForSelector(receiver->objectClass(), selector);
    if (!method) {
        doesNotRecognizeSelector(receiver->className(), selector.name());
        return {};
    }
    return method(*receiver, arguments);
}

}  // namespace KQSelectors
