#pragma once

// What the health framework knows of the paired watches' fitness features:
// smart fitness coaching and heart-rate motion contexts. Scripted through
// XJHealthStoreTesting; reset between tests to no everywhere.

class XJBehavior {
public:
    static bool activePairedWatchHasSmartFitnessCoaching();
    static bool activePairedWatchSupportsHeartRateMotionContexts();
    static bool allPairedWatchesSupportHeartRateMotionContexts();
};

namespace XJHealthStoreTesting {
void setSmartFitnessCoaching(bool coaching);
void setHeartRateMotionContexts(bool activeWatch, bool allWatches);
}  // namespace XJHealthStoreTesting
