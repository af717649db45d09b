/*
 * Keeps two tables keyed by class, one of callable operations and one of adopted protocols, both
 * behind a single mutex. Lookups climb from the class through its superclasses and stop at the
 * first match, which is how a subclass's entry hides an inherited one.
 */
#include "platform/core/KQClassHooks.h"

#include <map>
#include <mutex>
#include <set>
#include <typeindex>

namespace {

struct Hooks {
    std::mutex mutex;
    std::map<const KQClass*, std::map<std::string, KQClassMethod>> methods;
    std::map<const KQClass*, std::set<std::type_index>> protocols;
};

// Never destroyed: bundles register from static initialisers and may outlive statics.
Hooks& hooks() {
    static Hooks* shared = new Hooks();
    return *shared;
}

}  // namespace

void KQClassHooks::addClassMethod(const KQClass* cls, const KQSelector& selector, KQClassMethod method) {
    if (!cls || selector.isEmpty()) return;
    std::lock_guard lock(hooks().mutex);
    // Registering the same selector again for a class replaces its earlier entry.
    hooks().methods[cls][selector.name()] = std::move(method);
}

// The entry is returned as a copy, so it stays usable after the lock is released, even if the
// table changes. A null class skips the loop and gives an empty function.
KQClassMethod KQClassHooks::classMethodForSelector(const KQClass* cls, const KQSelector& selector) {
    std::lock_guard lock(hooks().mutex);
    for (; cls; cls = cls->superclass()) {
        auto table = hooks().methods.find(cls);
        if (table == hooks().methods.end()) continue;
        auto entry = table->second.find(selector.name());
        if (entry != table->second.end()) return entry->second;
    }
    return {};
}

bool KQClassHooks::classRespondsToSelector(const KQClass* cls, const KQSelector& selector) {
    return bool(classMethodForSelector(cls, selector));
}

KQValue KQClassHooks::performClassSelector(const KQClass* cls, const KQSelector& selector, const KQArray& arguments) {
    auto method = classMethodForSelector(cls, selector);
    // The operation runs with the mutex released. It is not recursive, so a method that itself
    // used these hooks would otherwise deadlock.
    return method ? method(arguments) : KQValue();
}

void KQClassHooks::addProtocol(const KQClass* cls, const std::type_info& protocol) {
    if (!cls) return;
    std::lock_guard lock(hooks().mutex);
    // A set, so adopting a protocol twice changes nothing.
    hooks().protocols[cls].insert(std::type_index(protocol));
}

bool KQClassHooks::conformsToProtocol(const KQClass* cls, const std::type_info& protocol) {
    std::lock_guard lock(hooks().mutex);
    for (; cls; cls = cls->superclass()) {
        auto adopted = hooks().protocols.find(cls);
        if (adopted != hooks().protocols.end() && adopted->second.contains(std::type_index(protocol))) return true;
    }
    return false;
}
