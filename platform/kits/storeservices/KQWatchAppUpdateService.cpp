#include "platform/kits/storeservices/KQWatchAppUpdateService.h"

#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct Script {
    std::mutex mutex;
    std::vector<std::string> requests;
    KQErrorRef error;
};

Script& script() {
    static Script* made = [] {
        auto* s = new Script();
        kq::detail::addTestResetHook([s] {
            std::lock_guard lock(s->mutex);
            s->requests.clear();
            s->error.reset();
        });
        return s;
    }();
    return *made;
}

}  // namespace

bool KQWatchAppUpdateService::updateBundleIDsUserInitiatedError(const std::vector<std::string>& bundleIDs, bool userInitiated,
                                                                KQErrorRef* error) {
    auto& s = script();
    std::lock_guard lock(s.mutex);
    std::string joined;
    for (const auto& id : bundleIDs) joined += (joined.empty() ? "" : ",") + id;
    s.requests.push_back(joined + (userInitiated ? " user" : " auto"));
    if (error) *error = s.error;
    return !s.error;
}

std::vector<std::string> KQWatchAppUpdateServiceTesting::requests() {
    auto& s = script();
    std::lock_guard lock(s.mutex);
    return s.requests;
}

void KQWatchAppUpdateServiceTesting::setError(KQErrorRef error) {
    auto& s = script();
    std::lock_guard lock(s.mutex);
    s.error = std::move(error);
}
