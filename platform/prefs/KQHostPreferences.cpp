#include "platform/prefs/KQHostPreferences.h"

#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/prefs/KQPreferences.h"

namespace {

struct HostStore {
    std::shared_ptr<KQPreferences> store =
        KQPreferences::initWithDirectory(KQRoot::resolve("/var/owner/Library/Preferences/ByHost"));
};

std::shared_ptr<KQPreferences> hostStore() {
    return KQShared<HostStore>::get([] { return std::make_shared<HostStore>(); })->store;
}

}  // namespace

KQValue KQHostPreferencesCopyValue(const std::string& key, const std::string& domain) {
    return hostStore()->valueForKey(domain, key);
}

bool KQHostPreferencesSetValue(const std::string& key, const KQValue& value, const std::string& domain) {
    return hostStore()->setValueForKey(domain, key, value);
}

bool KQHostPreferencesSynchronize(const std::string& domain) {
    return hostStore()->synchronize(domain);
}
