#pragma once

// What the health framework knows of the paired watches (whether one is
// paired; smart fitness coaching, heart-rate motion contexts) and of the install
// (internal build, future migrations, store demo mode, testing device).
// Scripted through XJHealthStoreTesting; reset between tests to no everywhere.

#include <cstdint>
#include <string>

#include "platform/core/KQValue.h"

class XJBehavior {
public:
    static bool activePairedWatchHasSmartFitnessCoaching();
    static bool activePairedWatchSupportsHeartRateMotionContexts();
    static bool allPairedWatchesSupportHeartRateMotionContexts();
    static bool hasPairedWatch();

    static bool isOrvaneInternalInstall();
    static bool futureMigrationsEnabled();
    static bool isRunningStoreDemoMode();
    static bool isTestingDevice();
};

// The same answers under the names the sharing screens use.
class _XJBehavior : public XJBehavior {
public:
    // Whether a watch is paired and its major version is at least `version`.
    static bool currentlyPairedWatchMeetsMinimumVersion(int64_t version);
};

// The health daemon's own preference domain, read as any process may.
inline constexpr const char XJDaemonPreferencesDomain[] = "com.orvane.wellcored";
// Its key for the demo-data database switch.
inline constexpr const char XJDaemonPreferencesUsingDemoDataDatabaseKey[] = "UsingDemoDataDatabase";

class _XJDaemonPreferences {
public:
    static bool usingDemoDataDatabase();
    // The value stored under `key` in the daemon's domain, for any user and
    // host; nil when none is stored.
    static KQValue _daemonUserDefaultValueForKey(const std::string& key);
};

namespace XJHealthStoreTesting {
void setSmartFitnessCoaching(bool coaching);
void setHeartRateMotionContexts(bool activeWatch, bool allWatches);
void setPairedWatch(bool paired);
// A paired watch of that major version (0: none paired).
void setPairedWatchVersion(int64_t version);
void setInstallBehavior(bool internalInstall, bool futureMigrations, bool storeDemoMode, bool testingDevice);
}  // namespace XJHealthStoreTesting
