#pragma once

// What the health framework knows of the device and its paired watches:
// whether a watch is paired, smart fitness coaching, heart-rate motion
// contexts, the store demo mode and an internal install. Scripted through
// XJHealthStoreTesting; reset between tests to no everywhere.

class XJBehavior {
public:
    static bool activePairedWatchHasSmartFitnessCoaching();
    static bool activePairedWatchSupportsHeartRateMotionContexts();
    static bool allPairedWatchesSupportHeartRateMotionContexts();
    static bool hasPairedWatch();
    static bool isRunningStoreDemoMode();
    static bool isOrvaneInternalInstall();
};

namespace XJHealthStoreTesting {
void setSmartFitnessCoaching(bool coaching);
void setHeartRateMotionContexts(bool activeWatch, bool allWatches);
void setPairedWatch(bool paired);
void setStoreDemoMode(bool demo);
void setInternalInstall(bool internal);
}  // namespace XJHealthStoreTesting
