#include "platform/launch/KQWatchAppInstallation.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"

namespace {

std::atomic<int>& cleanups() {
    static std::atomic<int>* count = [] {
        auto* made = new std::atomic<int>(0);
        kq::detail::addTestResetHook([] { KQWatchAppInstallationTesting::reset(); });
        return made;
    }();
    return *count;
}

}  // namespace

void KQWatchAppInstallation::performUninstallationCleanup() {
    ++cleanups();
    static const KQLogHandle handle = KQLogCreate("kq", "watchappinstall");
    KQLogDefault(handle, "watch-app installation: uninstallation clean-up requested");
}

int KQWatchAppInstallationTesting::uninstallationCleanupCount() { return cleanups().load(); }
void KQWatchAppInstallationTesting::reset() { cleanups() = 0; }
