#pragma once

// The abstract defaults-domain base: a named preference domain whose
// subclasses bind properties to keys. Values live in an in-memory store
// loaded from the domain at creation and written out by synchronizeDefaults,
// so a change not yet synchronised is lost if the process dies.

#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class KQDefaultsDomain : public KQObject {
    KQ_CLASS(KQDefaultsDomain, KQObject)

public:
    const std::string& domain() const { return domain_; }

    // A bound property's value: the store's, else its default (nil for none).
    KQValue valueForProperty(const std::string& property) const;
    // Nil removes the key. Unbound properties are ignored.
    void setValueForProperty(const KQValue& value, const std::string& property);

    // Straight to the store by key.
    KQValue valueForKey(const std::string& key) const;
    void setValueForKey(const KQValue& value, const std::string& key);

    // Writes the store out as the whole domain; false when the write failed.
    bool synchronizeDefaults();

protected:
    // Loads the store; subclasses then call setUpDefaults() from their factory.
    explicit KQDefaultsDomain(std::string domain);
    void setUpDefaults() { bindAndRegisterDefaults(); }
    // The set-up hook: bind each property here.
    virtual void bindAndRegisterDefaults() = 0;
    void bindProperty(const std::string& property, const std::string& key, const KQValue& defaultValue,
                      uint32_t options);

private:
    struct Binding {
        std::string property, key;
        KQValue defaultValue;
        uint32_t options = 0;
    };
    const Binding* binding(const std::string& property) const;

    std::string domain_;
    mutable std::mutex mutex_;
    KQDictionary store_;
    std::vector<Binding> bindings_;
};
