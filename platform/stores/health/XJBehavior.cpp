#include "platform/stores/health/XJBehavior.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/prefs/KQPreferences.h"

namespace {

struct Behavior {
    std::atomic<bool> coaching{false};
    std::atomic<bool> motionActive{false};
    std::atomic<bool> motionAll{false};
    std::atomic<bool> internal{false}, futureMigrations{false}, demo{false}, testing{false}, paired{false};
    // The paired watch's major version; 0 without one.
    std::atomic<int64_t> watchVersion{0};
};

Behavior& behavior() {
    static Behavior* b = [] {
        auto* made = new Behavior();
        kq::detail::addTestResetHook([made] {
            made->coaching = false;
            made->motionActive = false;
            made->motionAll = false;
            made->internal = made->futureMigrations = made->demo = made->testing = made->paired = false;
            made->watchVersion = 0;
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
    const int64_t watch = behavior().watchVersion;
    return watch > 0 && watch >= version;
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
void setPairedWatchVersion(int64_t version) {
    behavior().watchVersion = version;
    behavior().paired = version > 0;
}

void setHeartRateMotionContexts(bool activeWatch, bool allWatches) {
    behavior().motionActive = activeWatch;
    behavior().motionAll = allWatches;
}

}  // namespace XJHealthStoreTesting
