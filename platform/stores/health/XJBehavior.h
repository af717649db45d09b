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

// The app's internal settings (in its standard defaults): the first-run flow
// completed, and the internal switch that shows it at every launch (ours).
inline constexpr const char kXJInternalSettingsKeyCompletePathmate[] = "XJInternalSettingsCompletePathmate";
inline constexpr const char kXJInternalSettingsKeyForcePathmate[] = "XJInternalSettingsForcePathmate";

// The same answers under the names the app's screens use, with the health app's launch questions:
// whether the first-run flow shows (until it is completed, or while the internal switch forces it),
// the device's telephony and any paired watch's emergency-SOS mode.
class _XJBehavior : public XJBehavior {
public:
    // Whether the registry client's active paired watch has a major system
    // version of at least `version` (asks the registry: not on its queues).
    static bool currentlyPairedWatchMeetsMinimumVersion(int64_t version);
    static bool shouldShowPathmate();
    static void disableForcePathmate();
    static bool hasTelephonyCapability();
    static bool anyPairedWatchHasSOSModeCapability();
    // Whether any watch the registry client lists as paired has XJFlightsClimbedWatchCapability.
    static bool anyPairedWatchHasFlightsClimbedCapability();
};

// The registry capability of a watch that counts flights climbed.
inline constexpr const char XJFlightsClimbedWatchCapability[] = "6B3B8C2E-5F4A-4C1D-9E2B-7A0D3F1C5E88";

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
void setInstallBehavior(bool internalInstall, bool futureMigrations, bool storeDemoMode, bool testingDevice);
// Reset to no.
void setPairedWatchSOSMode(bool sosMode);
}  // namespace XJHealthStoreTesting
