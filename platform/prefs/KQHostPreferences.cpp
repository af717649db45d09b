/*
 * Reads and writes preference values in a separate store rooted in the CurrentHost folder. The
 * functions all go through one accessor, which obtains the store from KQShared and supplies a
 * factory that opens it on the resolved folder.
 */
#include "platform/prefs/KQHostPreferences.h"

#include <filesystem>

#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/prefs/KQPreferences.h"

namespace {

constexpr const char kHostFolder[] = "/var/owner/Library/Preferences/CurrentHost";

// Needed to exclude the current folder, which also has no dot in its name and would otherwise
// match as the older one.
constexpr const char kHostFolderName[] = "CurrentHost";

// An older layout kept these domains in another folder beside the plain
// domains' files; it is the one folder there whose name has no dot.
std::string hostFolder() {
    // The parent is taken from the resolved path, so the search stays under the same root.
    const std::string path = KQRoot::resolve(kHostFolder);
    const std::string preferences = std::filesystem::path(path).parent_path().string();
    return KQRoot::moveOlderLayoutOnce(path, {preferences, 1, [&](const std::string& name) {
                                                  // With an error code, is_directory answers false
                                                  // instead of throwing when an entry can't be
                                                  // examined.
                                                  std::error_code ignored;
                                                  return name != kHostFolderName && name.find('.') == std::string::npos &&
                                                         std::filesystem::is_directory(preferences + "/" + name, ignored);
                                              }});
}

struct HostStore {
    std::shared_ptr<KQPreferences> store = KQPreferences::initWithDirectory(hostFolder());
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

// Sets the value first, then narrows the domain's file to owner read and write; replace drops all
// other bits, so 0644 becomes 0600. False can also mean that only the second step failed, with the
// value already set.
bool KQHostPreferencesSetValueOwnerOnly(const std::string& key, const KQValue& value, const std::string& domain) {
    if (!KQHostPreferencesSetValue(key, value, domain)) return false;
    std::error_code error;
    std::filesystem::permissions(hostFolder() + "/" + domain + ".plist",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, error);
    return !error;
}
