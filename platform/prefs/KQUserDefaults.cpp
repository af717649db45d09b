#include "platform/prefs/KQUserDefaults.h"

#include <errno.h>

#include <mutex>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/prefs/KQPreferences.h"

namespace {

std::mutex gRegisteredMutex;
KQDictionary gRegistered;
bool gResetHookAdded = false;

KQValue registeredValue(const std::string& key) {
    std::lock_guard lock(gRegisteredMutex);
    return gRegistered.get(key);
}

}  // namespace

std::shared_ptr<KQUserDefaults> KQUserDefaults::standardUserDefaults() {
    return KQShared<KQUserDefaults>::get([] {
        auto bundle = KQBundle::mainBundle();
        std::string domain = bundle ? bundle->bundleIdentifier() : std::string();
        if (!KQPreferences::isValidDomainName(domain)) domain = program_invocation_short_name;
        if (!KQPreferences::isValidDomainName(domain)) domain = "unnamed";
        return std::shared_ptr<KQUserDefaults>(new KQUserDefaults(domain));
    });
}

std::shared_ptr<KQUserDefaults> KQUserDefaults::initWithSuiteName(const std::string& name) {
    if (!KQPreferences::isValidDomainName(name)) return nullptr;
    return std::shared_ptr<KQUserDefaults>(new KQUserDefaults(name));
}

void KQUserDefaults::registerDefaults(const KQDictionary& defaults) {
    std::lock_guard lock(gRegisteredMutex);
    if (!gResetHookAdded) {
        gResetHookAdded = true;
        kq::detail::addTestResetHook([] {
            std::lock_guard lock(gRegisteredMutex);
            gRegistered.removeAll();
        });
    }
    gRegistered.addEntries(defaults);
}

KQValue KQUserDefaults::objectForKey(const std::string& key) const {
    bool exists = false;
    KQValue value = KQPreferences::sharedInstance()->valueForKey(domain_, key, &exists);
    return exists ? value : registeredValue(key);
}

namespace {
// Set once by a module above this one; kept across test resets.
std::function<void()>& changeHandler() {
    static auto* handler = new std::function<void()>();
    return *handler;
}
}  // namespace

void KQUserDefaults::setChangeHandler(std::function<void()> handler) { changeHandler() = std::move(handler); }

void KQUserDefaults::setObjectForKey(const KQValue& value, const std::string& key) {
    KQErrorRef error;
    if (!KQPreferences::sharedInstance()->setValueForKey(domain_, key, value, &error)) {
        kq::detail::report(KQReportLevel::Error,
                           "Could not save default " + key + " in " + domain_ + ": " + error->description());
        return;
    }
    if (changeHandler()) changeHandler()();
}

void KQUserDefaults::removeObjectForKey(const std::string& key) { setObjectForKey(KQValue(), key); }

std::optional<std::string> KQUserDefaults::stringForKey(const std::string& key) const {
    KQValue value = objectForKey(key);
    if (value.isString() || (value.isNumber() && !value.isBool())) return value.stringValue();
    return std::nullopt;
}

bool KQUserDefaults::synchronize() { return KQPreferences::sharedInstance()->synchronize(domain_); }

bool KQUserDefaults::boolForKeyKeyExistsAndHasValidFormat(const std::string& key, bool* keyExistsAndHasValidFormat) const {
    KQValue value = objectForKey(key);
    if (keyExistsAndHasValidFormat) *keyExistsAndHasValidFormat = value.isNumber();
    return value.isNumber() && value.boolValue();
}

KQDictionary KQUserDefaults::persistentDomainForName(const std::string& name) const {
    if (!KQPreferences::isValidDomainName(name)) return {};
    return KQPreferences::sharedInstance()->copyDomain(name);
}
