#pragma once

// Installation changes of applications, as the default application
// workspace reports them: lists of application records, to observers on a
// global queue. The test face posts them.
//
// The record of an installed application (KQApplicationLauncher's list)
// names its data container, "/var/owner/Library/AppContainers/<ID>"
// under the state root, when that folder exists.

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct KQApplicationRecord {
    std::string applicationIdentifier;
    // Absolute path of the data container; none when it has none.
    std::optional<std::string> dataContainerPath;
    // "System" for the system's own applications, "User" otherwise.
    std::string applicationType = "User";
    std::string localizedName;
};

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

    struct Access;
};

namespace KQApplicationWorkspaceTesting {
void postInstalled(const std::vector<std::string>& applicationIdentifiers);
void postUninstalled(const std::vector<std::string>& applicationIdentifiers);
size_t observerCount();
// Creates the application's data container folder; its path, none for a
// bundle identifier that cannot name a folder.
std::optional<std::string> createDataContainer(const std::string& bundleIdentifier);
// The type and localised name that the application's record reports.
void setApplicationTypeAndName(const std::string& bundleIdentifier, const std::string& type, const std::string& name);
void reset();
}  // namespace KQApplicationWorkspaceTesting
