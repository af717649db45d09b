/*
 * Answers questions about the paired watches and the install from process-wide atomic flags, which
 * start as false and are written by the testing setters. Two answers come from elsewhere: the
 * minimum-version check asks the paired-device registry, and the demo-database check reads the
 * daemon's preference domain. Each flag is atomic by itself, so a reader on another thread may see
 * a setter's call half applied.
 */
#include "platform/stores/health/XJBehavior.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/prefs/KQPreferences.h"

namespace {

struct Behavior {
    std::atomic<bool> coaching{false};
    std::atomic<bool> motionActive{false};
    std::atomic<bool> motionAll{false};
    std::atomic<bool> internal{false}, futureMigrations{false}, demo{false}, testing{false}, paired{false};
};

Behavior& behavior() {
    // Allocated once and never deleted, so the reference stays valid until the process ends. The
    // reset hook changes the flags in place for the same reason.
    static Behavior* b = [] {
        auto* made = new Behavior();
        kq::detail::addTestResetHook([made] {
            made->coaching = false;
            made->motionActive = false;
            made->motionAll = false;
            // Assigning to an atomic returns the plain value, so this chain passes false along
            // from right to left.
            made->internal = made->futureMigrations = made->demo = made->testing = made->paired = false;
        });
        return made;
    }();
    return *b;
}

}  // namespace

bool XJBehavior::activePairedWatchHasSmartFitnessCoaching() { return behavior().coaching; }
bool XJBehavior::activePairedWatchSupportsHeartRateMotionContexts() { return behavior().motionActive; }
bool XJBehavior::allPairedWatchesSupportHeartRateMotionContexts() { return behavior().motionAll; }
bool XJBehavior::hasPairedWatch() { return behavior().paired; }

bool _XJBehavior::currentlyPairedWatchMeetsMinimumVersion(int64_t version) {
    // The registry answers 0 without an active watch or a readable version: no watch meets any minimum.
    const uint32_t packed = VXBriselVersionForRemoteDevice(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice());
    // The major version sits above the low 16 bits: 0x000A0200 gives 10, which meets a minimum of
    // 10 but not 11.
    const int64_t major = packed >> 16;
    // Without the first test, a minimum of 0 or less would pass with no watch at all.
    return major > 0 && major >= version;
}

bool XJBehavior::isOrvaneInternalInstall() { return behavior().internal; }
bool XJBehavior::futureMigrationsEnabled() { return behavior().futureMigrations; }
bool XJBehavior::isRunningStoreDemoMode() { return behavior().demo; }
bool XJBehavior::isTestingDevice() { return behavior().testing; }

bool _XJDaemonPreferences::usingDemoDataDatabase() {
    return _daemonUserDefaultValueForKey(XJDaemonPreferencesUsingDemoDataDatabaseKey).boolValue();
}

KQValue _XJDaemonPreferences::_daemonUserDefaultValueForKey(const std::string& key) {
    return KQPreferences::sharedInstance()->valueForKey(XJDaemonPreferencesDomain, key);
}

namespace XJHealthStoreTesting {

void setInstallBehavior(bool internalInstall, bool futureMigrations, bool storeDemoMode, bool testingDevice) {
    behavior().internal = internalInstall;
    behavior().futureMigrations = futureMigrations;
    behavior().demo = storeDemoMode;
    behavior().testing = testingDevice;
}

void setSmartFitnessCoaching(bool coaching) { behavior().coaching = coaching; }
void setPairedWatch(bool paired) { behavior().paired = paired; }

void setHeartRateMotionContexts(bool activeWatch, bool allWatches) {
    behavior().motionActive = activeWatch;
    behavior().motionAll = allWatches;
}

}  // namespace XJHealthStoreTesting
