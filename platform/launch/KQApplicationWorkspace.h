#pragma once

// Installation changes of applications, as the default application
// workspace reports them: lists of application records, to observers on a
// global queue. The test face posts them.
//
// The record of an installed application (KQApplicationLauncher's list)
// names its data container, "/var/owner/Library/AppContainers/<ID>"
// under the state root, when that folder exists.
//
// The root's "/etc/installed-applications.plist" lists installed
// applications in order: a bundle identifier alone (a user application), or
// a dictionary {"BundleIdentifier", "ApplicationType" ("System" / "User"),
// "LocalizedName", "InfoDictionary", "RemovedSystemApp", "BundleLocation"} for one with more to say.

#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <functional>
#include <map>

#include "platform/core/KQValue.h"

struct KQApplicationRecord {
    std::string applicationIdentifier;
    // Absolute path of the data container; none when it has none.
    std::optional<std::string> dataContainerPath;
    // "System" for the system's own applications, "User" otherwise.
    std::string applicationType = "User";
    std::string localizedName;
    // What the application's bundle says of itself.
    KQDictionary infoDictionary;
    // Icon bitmaps cached with the record, by icon variant (the list's
    // "CachedIcons" {"<variant>": data}).
    std::map<int64_t, KQData> cachedIconData = {};
    // False when the record's application state is not valid (the list's
    // "ApplicationStateValid").
    bool applicationStateIsValid = true;
    // A system application the user removed (the list's "RemovedSystemApp").
    bool removedSystemApp = false;
    // Where the application's bundle lies, a system path (the list's "BundleLocation").
    std::optional<std::string> bundleLocation = std::nullopt;

    std::optional<KQData> iconDataForVariant(int64_t variant) const {
        auto found = cachedIconData.find(variant);
        if (found == cachedIconData.end()) return std::nullopt;
        return found->second;
    }
    // Nil when the bundle has no such key.
    KQValue objectForInfoDictionaryKey(const std::string& key) const { return infoDictionary.get(key); }
};

// Which applications an enumeration lists.
enum class KQApplicationEnumerationType : int64_t { User = 0, System = 1 };

inline constexpr const char KQApplicationDataContainersPath[] = "/var/owner/Library/AppContainers";

class KQApplicationWorkspaceObserver {
public:
    virtual ~KQApplicationWorkspaceObserver() = default;
    virtual void applicationsDidInstall(const std::vector<KQApplicationRecord>&) {}
    virtual void applicationsDidUninstall(const std::vector<KQApplicationRecord>&) {}
};

class KQApplicationWorkspace {
public:
    static std::shared_ptr<KQApplicationWorkspace> defaultWorkspace();
    void addObserver(std::weak_ptr<KQApplicationWorkspaceObserver> observer);
    void removeObserver(const KQApplicationWorkspaceObserver* observer);
    // None for an application that is not installed.
    std::optional<KQApplicationRecord> applicationRecordWithBundleIdentifier(const std::string& bundleIdentifier) const;
    // The listed applications of that type, in list order; `block` may stop
    // the walk by returning false.
    void enumerateApplicationsOfType(KQApplicationEnumerationType type,
                                     const std::function<bool(const KQApplicationRecord&)>& block) const;

    struct Access;
};

namespace kq::detail {
// The entries of the root's installed-applications list, in order; one
// without a usable bundle identifier is left out.
std::vector<KQApplicationRecord> listedApplications();
}  // namespace kq::detail

namespace KQApplicationWorkspaceTesting {
void postInstalled(const std::vector<std::string>& applicationIdentifiers);
void postUninstalled(const std::vector<std::string>& applicationIdentifiers);
size_t observerCount();
// Creates the application's data container folder; its path, none for a
// bundle identifier that cannot name a folder.
std::optional<std::string> createDataContainer(const std::string& bundleIdentifier);
// The type and localised name that the application's record reports.
void setApplicationTypeAndName(const std::string& bundleIdentifier, const std::string& type, const std::string& name);
// The icon the application's record caches for a variant, and whether its state is valid.
void setCachedIconData(const std::string& bundleIdentifier, int64_t variant, KQData data);
void setApplicationStateValid(const std::string& bundleIdentifier, bool valid);
void reset();
}  // namespace KQApplicationWorkspaceTesting
