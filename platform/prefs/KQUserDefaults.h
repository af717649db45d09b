#pragma once

// App defaults: a thin face over one KQPreferences domain, with registered
// values answering for keys the domain does not hold.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// Posted on the default notification centre after this process changes a
// value through any KQUserDefaults (the interface toolkit posts it through
// the change handler below; prefs sits below the notification centre).
inline constexpr const char* KQUserDefaultsDidChangeNotification = "KQUserDefaultsDidChangeNotification";

class KQUserDefaults : public KQObject {
    KQ_CLASS(KQUserDefaults, KQObject)

public:
    // Runs after every set or remove, on the writer's thread; one per process.
    static void setChangeHandler(std::function<void()> handler);

    // Domain: the main bundle's identifier, else the executable's name.
    static std::shared_ptr<KQUserDefaults> standardUserDefaults();
    // nil when name is not a valid domain name.
    static std::shared_ptr<KQUserDefaults> initWithSuiteName(const std::string& name);

    const std::string& domain() const { return domain_; }

    // Registered values are process-wide and never written to disk; later
    // registrations replace earlier ones key by key.
    void registerDefaults(const KQDictionary& defaults);

    KQValue objectForKey(const std::string& key) const;
    // nil removes.
    void setObjectForKey(const KQValue& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    bool boolForKey(const std::string& key) const { return objectForKey(key).boolValue(); }
    int64_t integerForKey(const std::string& key) const { return objectForKey(key).integerValue(); }
    double doubleForKey(const std::string& key) const { return objectForKey(key).doubleValue(); }
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Registered values count; only a boolean or number is a valid format.
    bool boolForKeyKeyExistsAndHasValidFormat(const std::string& key, bool* keyExistsAndHasValidFormat) const;

    // Every stored key and value of the domain `name` (registered values not
    // included); empty for an unknown or invalid domain.
    KQDictionary persistentDomainForName(const std::string& name) const;

    bool synchronize();

protected:
    explicit KQUserDefaults(std::string domain) : domain_(std::move(domain)) {}

private:
    std::string domain_;
};
