#pragma once

// Installation changes of applications, as the default application
// workspace reports them: lists of application records, to observers on a
// global queue. The test face posts them.

#include <memory>
#include <string>
#include <vector>

struct KQApplicationRecord {
    std::string applicationIdentifier;
};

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

    struct Access;
};

namespace KQApplicationWorkspaceTesting {
void postInstalled(const std::vector<std::string>& applicationIdentifiers);
void postUninstalled(const std::vector<std::string>& applicationIdentifiers);
size_t observerCount();
void reset();
}  // namespace KQApplicationWorkspaceTesting
