/*
 * Keeps a preference domain's values in memory, loaded once at construction and written back only
 * by synchronizeDefaults. Properties reach the store through their bindings, and one mutex guards
 * both.
 */
#include "platform/prefs/KQDefaultsDomain.h"

#include "platform/prefs/KQPreferences.h"


KQDefaultsDomain::KQDefaultsDomain(std::string domain) : domain_(std::move(domain)) {
    store_ = KQPreferences::sharedInstance()->copyDomain(domain_);
}

void KQDefaultsDomain::bindProperty(const std::string& property, const std::string& key, const KQValue& defaultValue,
                                    uint32_t options) {
    std::lock_guard lock(mutex_);
    bindings_.push_back({property, key, defaultValue, options});
}

// Callers must hold mutex_ for as long as they use the pointer, because adding a binding can move
// the vector's elements. If a property is bound twice, the first binding wins.
const KQDefaultsDomain::Binding* KQDefaultsDomain::binding(const std::string& property) const {
    for (const auto& b : bindings_)
        if (b.property == property) return &b;
    return nullptr;
}

KQValue KQDefaultsDomain::valueForProperty(const std::string& property) const {
    std::lock_guard lock(mutex_);
    const Binding* b = binding(property);
    if (!b) return {};
    KQValue v = store_.get(b->key);
    return v.isNil() ? b->defaultValue : v;
}

void KQDefaultsDomain::setValueForProperty(const KQValue& value, const std::string& property) {
    // The key is copied out so the lock can be released; setValueForKey takes the same
    // non-recursive mutex and would deadlock otherwise.
    std::string key;
    {
        std::lock_guard lock(mutex_);
        const Binding* b = binding(property);
        if (!b) return;
        key = b->key;
    }
    setValueForKey(value, key);
}

KQValue KQDefaultsDomain::valueForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return store_.get(key);
}

void KQDefaultsDomain::setValueForKey(const KQValue& value, const std::string& key) {
    std::lock_guard lock(mutex_);
    if (value.isNil())
        store_.remove(key);
    else
        store_.set(key, value);
}

bool KQDefaultsDomain::synchronizeDefaults() {
    // Copying under the lock lets other threads use the store during the write.
    KQDictionary snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = store_;
    }
    return KQPreferences::sharedInstance()->replaceDomain(domain_, snapshot);
}
