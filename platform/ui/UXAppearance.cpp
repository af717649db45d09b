/*
 * Holds the appearance values in one mutex-guarded list, in the order they were set, and picks the
 * one that applies to an object. Setting a value replaces the entry with the same class,
 * containers and key, then announces the change. Lookups work on a copy with container names
 * resolved, so choosing a value needs no lock.
 */
#include "platform/ui/UXAppearance.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/ui/UXAppearanceApplying.h"

namespace {

struct Entry {
    const KQClass* cls;
    std::vector<const KQClass*> containers;
    std::string key;
    KQValue value;
    std::vector<std::string> containerNames;  // when set, `containers` is resolved from them at lookup

    // The containers now; false while a named one is not registered.
    bool resolve(std::vector<const KQClass*>& out) const {
        // Without names the stored classes are used as they are; they may be empty, which means
        // the value applies everywhere.
        if (containerNames.empty()) {
            out = containers;
            return true;
        }
        out.clear();
        for (const auto& name : containerNames) {
            const KQClass* found = KQClass::named(name);
            if (!found) return false;
            out.push_back(found);
        }
        return true;
    }
};

struct Table {
    std::mutex mutex;
    std::vector<Entry> entries;
};

Table& table() {
    static Table shared;
    // Runs once, on the first use of the table, so the test reset hook is added a single time.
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
    // `at` only moves forward, so one enclosing class cannot stand for two containers. With
    // containers {A, B} and unrelated classes enclosing as {B, A, B}, A matches at 1 and B at 2;
    // {B, A} alone fails.
    size_t at = 0;
    for (const KQClass* container : containers) {
        while (at < enclosing.size() && !(enclosing[at] && enclosing[at]->isSubclassOfClass(container))) ++at;
        if (at == enclosing.size()) return false;
        ++at;
    }
    return true;
}

// Steps up the superclass chain: 0 for the class itself, 1 for its direct superclass, -1 when
// `ancestor` is not on the chain.
int distance(const KQClass* cls, const KQClass* ancestor) {
    int steps = 0;
    for (; cls; cls = cls->superclass(), ++steps)
        if (cls == ancestor) return steps;
    return -1;
}

}  // namespace

namespace {

void store(Entry entry) {
    if (!entry.cls) return;
    {
        // The lock ends with this block, before the change is announced.
        std::lock_guard lock(table().mutex);
        auto& entries = table().entries;
        // Erasing and appending, rather than overwriting in place, moves a value set again to the
        // end, where it wins among equals.
        std::erase_if(entries, [&](const Entry& e) {
            return e.cls == entry.cls && e.containers == entry.containers && e.containerNames == entry.containerNames &&
                   e.key == entry.key;
        });
        entries.push_back(std::move(entry));
    }
    // The views in windows take the new values.
    kq::detail::appearanceValuesChanged();
}

}  // namespace

void UXAppearance::setValueForKey(const KQClass* cls, const std::vector<const KQClass*>& containers,
                                  const std::string& key, KQValue value) {
    store({cls, containers, key, std::move(value), {}});
}

void UXAppearance::setValueForKeyInContainersNamed(const KQClass* cls, const std::vector<std::string>& containers,
                                                   const std::string& key, KQValue value) {
    if (containers.empty()) return setValueForKey(cls, {}, key, std::move(value));
    store({cls, {}, key, std::move(value), containers});
}

KQValue UXAppearance::valueForKey(const KQClass* cls, const std::vector<const KQClass*>& enclosing,
                                  const std::string& key) {
    const auto values = _resolvedValues();
    // `best` points into `values`, so that copy has to outlive its use.
    const Value* best = _bestValue(values, cls, enclosing, key);
    return best ? best->value : KQValue();
}

bool UXAppearance::_isEmpty() {
    std::lock_guard lock(table().mutex);
    return table().entries.empty();
}

std::vector<UXAppearance::Value> UXAppearance::_resolvedValues() {
    std::lock_guard lock(table().mutex);
    std::vector<Value> values;
    values.reserve(table().entries.size());
    std::vector<const KQClass*> containers;
    for (const Entry& e : table().entries)
        if (e.resolve(containers)) values.push_back({e.cls, containers, e.key, e.value});
    return values;
}

const UXAppearance::Value* UXAppearance::_bestValue(const std::vector<Value>& values, const KQClass* cls,
                                                    const std::vector<const KQClass*>& enclosing, const std::string& key) {
    const Value* best = nullptr;
    int bestDistance = 0;
    size_t bestCount = 0;
    for (const Value& v : values) {
        if (v.key != key) continue;
        const int d = distance(cls, v.cls);
        if (d < 0 || !encloses(v.containers, enclosing)) continue;
        const size_t count = v.containers.size();
        // Of equals the last set wins: entries keep the order they were set in.
        if (best && (count < bestCount || (count == bestCount && d > bestDistance))) continue;
        best = &v;
        bestDistance = d;
        bestCount = count;
    }
    return best;
}
