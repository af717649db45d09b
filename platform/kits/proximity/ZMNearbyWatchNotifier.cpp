/*
 * Decides whether nearby watches are wanted, keeps a record of discovery requests and cancels, and
 * loads proximity plug-ins. The notifier holds no data of its own: the override, the requests and
 * the cancel count live in one process-wide state behind a mutex, which the testing functions read
 * and set. The plug-in host is separate and uses none of it.
 */
#include "platform/kits/proximity/ZMNearbyWatchNotifier.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(ZMNearbyWatchNotifier)

namespace {

struct NotifierState {
    std::mutex mutex;
    std::optional<bool> shouldScan;
    std::vector<ZMDiscoveryRecord> discoveries;
    int cancels = 0;
};

NotifierState& state() {
    // Never freed, so it stays usable until the process ends; the reset hook is added once, with
    // it.
    static NotifierState* s = [] {
        auto* made = new NotifierState();
        kq::detail::addTestResetHook([] { ZMNearbyWatchNotifierTesting::reset(); });
        return made;
    }();
    return *s;
}

KQ_LOG_HANDLE(proximityLog, "com.orvane.pairingproximity", "notifier")

}  // namespace

std::shared_ptr<ZMNearbyWatchNotifier> ZMNearbyWatchNotifier::sharedNotifier() {
    return KQShared<ZMNearbyWatchNotifier>::get(
        [] { return std::shared_ptr<ZMNearbyWatchNotifier>(new ZMNearbyWatchNotifier()); });
}

bool ZMNearbyWatchNotifier::isWatchAppRemoved() const {
    return KQApplicationLauncher::mostElevatedApplicationState(ZMCompanionAppIdentifier) == KQApplicationState::Unknown;
}

bool ZMNearbyWatchNotifier::shouldScanForNearbyDevices() const {
    {
        std::lock_guard lock(state().mutex);
        // A set override wins, even when it is false; the launcher is asked only without one, and
        // outside the lock.
        if (state().shouldScan) return *state().shouldScan;
    }
    return isWatchAppRemoved();
}

void ZMNearbyWatchNotifier::discoverForTimeIntervalSignalLimitCompletion(double seconds, int64_t signalLimit,
                                                                          std::function<void(KQErrorRef, bool)> completion) {
    {
        std::lock_guard lock(state().mutex);
        state().discoveries.push_back({seconds, signalLimit});
    }
    KQLogDefault(proximityLog(), "discovering nearby watches for %.0f s (limit %lld)", seconds,
                 static_cast<long long>(signalLimit));
    // Called before this method returns, with no error and nothing found. The lock is already
    // free, so the completion may call cancelDiscovery.
    if (completion) completion(nullptr, false);
}

void ZMNearbyWatchNotifier::cancelDiscovery() {
    std::lock_guard lock(state().mutex);
    ++state().cancels;
}

void ZMNearbyWatchNotifierTesting::setShouldScan(std::optional<bool> shouldScan) {
    std::lock_guard lock(state().mutex);
    state().shouldScan = shouldScan;
}

std::vector<ZMDiscoveryRecord> ZMNearbyWatchNotifierTesting::discoveries() {
    std::lock_guard lock(state().mutex);
    return state().discoveries;
}

int ZMNearbyWatchNotifierTesting::cancelCount() {
    std::lock_guard lock(state().mutex);
    return state().cancels;
}

void ZMNearbyWatchNotifierTesting::reset() {
    std::lock_guard lock(state().mutex);
    state().shouldScan.reset();
    state().discoveries.clear();
    state().cancels = 0;
}

bool ZMProximityEventHost::loadPlugin(const std::string& path, std::string* error) {
    // RTLD_NOW makes missing functions fail here instead of at a later call; RTLD_LOCAL keeps the
    // plug-in's symbols from libraries loaded after it.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) *error = ::dlerror();
        return false;
    }
    // The plug-in must export this name unmangled, as a function without arguments.
    auto entry = reinterpret_cast<void (*)()>(::dlsym(handle, "init_proximity_module"));
    if (!entry) {
        if (error) *error = "no init_proximity_module";
        ::dlclose(handle);
        return false;
    }
    // The host keeps a loaded plug-in for its whole life.
    entry();
    return true;
}
