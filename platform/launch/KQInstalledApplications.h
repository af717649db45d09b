#pragma once

// What the phone knows of its installed apps beyond their containers: the
// store item an app came from and whether it is a beta build. Nothing is
// installed here; the test face adds records.

#include <optional>
#include <string>

struct KQInstalledApplicationRecord {
    std::string bundleIdentifier{};
    // The store's item identifier; none for an app that did not come from the store.
    std::optional<std::string> storeItemIdentifier{};
    bool isBetaBuild = false;
    // The name the phone shows for it.
    std::string localizedName{};
    // Kept from the user by a restriction.
    bool isRestricted = false;
};

namespace KQInstalledApplications {
// None when no such app is installed.
std::optional<KQInstalledApplicationRecord> recordForBundleIdentifier(const std::string& bundleIdentifier);
// A phone app that comes with the system and that the user removed.
bool isRemovedSystemApp(const std::string& bundleIdentifier);
}  // namespace KQInstalledApplications

namespace KQInstalledApplicationsTesting {
// Replaces the record of its identifier. Dropped by the test reset.
void install(const KQInstalledApplicationRecord& record);
void uninstall(const std::string& bundleIdentifier);
// The user removed (or restored) a system app.
void setSystemAppRemoved(const std::string& bundleIdentifier, bool removed);
}  // namespace KQInstalledApplicationsTesting
