#include "platform/launch/KQInstalledApplications.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/core/KQShared.h"

namespace {

struct Records {
    std::mutex mutex;
    std::map<std::string, KQInstalledApplicationRecord> byIdentifier;
    std::set<std::string> removedSystemApps;
};

Records& records() {
    static Records* made = [] {
        auto* r = new Records();
        kq::detail::addTestResetHook([r] {
            std::lock_guard lock(r->mutex);
            r->byIdentifier.clear();
            r->removedSystemApps.clear();
        });
        return r;
    }();
    return *made;
}

}  // namespace

std::optional<KQInstalledApplicationRecord> KQInstalledApplications::recordForBundleIdentifier(
    const std::string& bundleIdentifier) {
    auto& r = records();
    std::lock_guard lock(r.mutex);
    auto it = r.byIdentifier.find(bundleIdentifier);
    if (it == r.byIdentifier.end()) return std::nullopt;
    return it->second;
}

void KQInstalledApplicationsTesting::install(const KQInstalledApplicationRecord& record) {
    auto& r = records();
    std::lock_guard lock(r.mutex);
    r.byIdentifier[record.bundleIdentifier] = record;
}

void KQInstalledApplicationsTesting::uninstall(const std::string& bundleIdentifier) {
    auto& r = records();
    std::lock_guard lock(r.mutex);
    r.byIdentifier.erase(bundleIdentifier);
}

bool KQInstalledApplications::isRemovedSystemApp(const std::string& bundleIdentifier) {
    auto& r = records();
    std::lock_guard lock(r.mutex);
    return r.removedSystemApps.contains(bundleIdentifier);
}

void KQInstalledApplicationsTesting::setSystemAppRemoved(const std::string& bundleIdentifier, bool removed) {
    auto& r = records();
    std::lock_guard lock(r.mutex);
    if (removed) r.removedSystemApps.insert(bundleIdentifier);
    else r.removedSystemApps.erase(bundleIdentifier);
}
