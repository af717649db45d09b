#include "platform/ui/UXAppearance.h"

#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct Entry {
    const KQClass* cls;
    std::vector<const KQClass*> containers;
    std::string key;
    KQValue value;
};

struct Table {
    std::mutex mutex;
    std::vector<Entry> entries;
};

Table& table() {
    static Table shared;
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] {
            std::lock_guard lock(shared.mutex);
            shared.entries.clear();
        });
        return true;
    }();
    (void)hooked;
    return shared;
}

// Whether the containers enclose the object in that order.
bool encloses(const std::vector<const KQClass*>& containers, const std::vector<const KQClass*>& enclosing) {
    size_t at = 0;
    for (const KQClass* container : containers) {
        while (at < enclosing.size() && !(enclosing[at] && enclosing[at]->isSubclassOfClass(container))) ++at;
        if (at == enclosing.size()) return false;
        ++at;
    }
    return true;
}

int distance(const KQClass* cls, const KQClass* ancestor) {
    int steps = 0;
    for (; cls; cls = cls->superclass(), ++steps)
        if (cls == ancestor) return steps;
    return -1;
}

}  // namespace

void UXAppearance::setValueForKey(const KQClass* cls, const std::vector<const KQClass*>& containers,
                                  const std::string& key, KQValue value) {
    if (!cls) return;
    std::lock_guard lock(table().mutex);
    auto& entries = table().entries;
    std::erase_if(entries, [&](const Entry& e) { return e.cls == cls && e.containers == containers && e.key == key; });
    entries.push_back({cls, containers, key, std::move(value)});
}

KQValue UXAppearance::valueForKey(const KQClass* cls, const std::vector<const KQClass*>& enclosing,
                                  const std::string& key) {
    std::lock_guard lock(table().mutex);
    const Entry* best = nullptr;
    int bestDistance = 0;
    for (const Entry& e : table().entries) {
        if (e.key != key) continue;
        const int d = distance(cls, e.cls);
        if (d < 0 || !encloses(e.containers, enclosing)) continue;
        if (best && (e.containers.size() < best->containers.size() ||
                     (e.containers.size() == best->containers.size() && d > bestDistance)))
            continue;
        best = &e;
        bestDistance = d;
    }
    return best ? best->value : KQValue();
}
