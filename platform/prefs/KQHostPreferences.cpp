#include "platform/prefs/KQHostPreferences.h"

#include <filesystem>

#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/prefs/KQPreferences.h"

namespace {

constexpr const char kHostFolder[] = "/var/owner/Library/Preferences/ByHost";

struct HostStore {
    std::shared_ptr<KQPreferences> store = KQPreferences::initWithDirectory(KQRoot::resolve(kHostFolder));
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

bool KQHostPreferencesSetValueOwnerOnly(const std::string& key, const KQValue& value, const std::string& domain) {
    if (!KQHostPreferencesSetValue(key, value, domain)) return false;
    std::error_code error;
    std::filesystem::permissions(KQRoot::resolve(kHostFolder) + "/" + domain + ".plist",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, error);
    return !error;
}
