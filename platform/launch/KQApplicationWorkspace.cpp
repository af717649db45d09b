#include "platform/launch/KQApplicationWorkspace.h"

#include <mutex>

#include <filesystem>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/launch/KQApplicationLauncher.h"

namespace {

struct WorkspaceState {
    std::mutex mutex;
    std::vector<std::weak_ptr<KQApplicationWorkspaceObserver>> observers;
};

WorkspaceState& state() {
    static WorkspaceState* s = [] {
        auto* made = new WorkspaceState();
        kq::detail::addTestResetHook([] { KQApplicationWorkspaceTesting::reset(); });
        return made;
    }();
    return *s;
}

void post(const std::vector<std::string>& identifiers, bool installed) {
    std::vector<KQApplicationRecord> records;
    for (const auto& id : identifiers) records.push_back({id, std::nullopt});
    std::vector<std::weak_ptr<KQApplicationWorkspaceObserver>> observers;
    {
        std::lock_guard lock(state().mutex);
        observers = state().observers;
    }
    for (const auto& weak : observers)
        KQQueue::global()->async([weak, records, installed] {
            auto observer = weak.lock();
            if (!observer) return;
            if (installed)
                observer->applicationsDidInstall(records);
            else
                observer->applicationsDidUninstall(records);
        });
}

}  // namespace

std::shared_ptr<KQApplicationWorkspace> KQApplicationWorkspace::defaultWorkspace() {
    static auto workspace = std::make_shared<KQApplicationWorkspace>();
    return workspace;
}

void KQApplicationWorkspace::addObserver(std::weak_ptr<KQApplicationWorkspaceObserver> observer) {
    std::lock_guard lock(state().mutex);
    state().observers.push_back(std::move(observer));
}

namespace {
std::optional<std::string> containerPath(const std::string& bundleIdentifier) {
    return KQRoot::joinConfined(KQRoot::resolve(KQApplicationDataContainersPath), bundleIdentifier);
}
}  // namespace

std::optional<KQApplicationRecord> KQApplicationWorkspace::applicationRecordWithBundleIdentifier(
    const std::string& bundleIdentifier) const {
    if (!KQApplicationLauncher::isApplicationInstalled(bundleIdentifier)) return std::nullopt;
    KQApplicationRecord record{bundleIdentifier, std::nullopt};
    auto path = containerPath(bundleIdentifier);
    std::error_code ec;
    if (path && std::filesystem::is_directory(*path, ec)) record.dataContainerPath = *path;
    return record;
}

std::optional<std::string> KQApplicationWorkspaceTesting::createDataContainer(const std::string& bundleIdentifier) {
    auto path = containerPath(bundleIdentifier);
    if (!path) return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(*path, ec);
    if (ec) return std::nullopt;
    return path;
}

void KQApplicationWorkspace::removeObserver(const KQApplicationWorkspaceObserver* observer) {
    std::lock_guard lock(state().mutex);
    std::erase_if(state().observers, [observer](const std::weak_ptr<KQApplicationWorkspaceObserver>& o) {
        auto strong = o.lock();
        return !strong || strong.get() == observer;
    });
}

void KQApplicationWorkspaceTesting::postInstalled(const std::vector<std::string>& ids) { post(ids, true); }
void KQApplicationWorkspaceTesting::postUninstalled(const std::vector<std::string>& ids) { post(ids, false); }

size_t KQApplicationWorkspaceTesting::observerCount() {
    std::lock_guard lock(state().mutex);
    size_t count = 0;
    for (const auto& o : state().observers) count += o.lock() ? 1 : 0;
    return count;
}

void KQApplicationWorkspaceTesting::reset() {
    std::lock_guard lock(state().mutex);
    state().observers.clear();
}
