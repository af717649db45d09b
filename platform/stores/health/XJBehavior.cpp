#include "platform/stores/health/XJBehavior.h"

#include <atomic>

#include "platform/core/KQShared.h"

namespace {

struct Behavior {
    std::atomic<bool> coaching{false};
    std::atomic<bool> motionActive{false};
    std::atomic<bool> motionAll{false};
};

Behavior& behavior() {
    static Behavior* b = [] {
        auto* made = new Behavior();
        kq::detail::addTestResetHook([made] {
            made->coaching = false;
            made->motionActive = false;
            made->motionAll = false;
        });
        return made;
    }();
    return *b;
}

}  // namespace

bool XJBehavior::activePairedWatchHasSmartFitnessCoaching() { return behavior().coaching; }
bool XJBehavior::activePairedWatchSupportsHeartRateMotionContexts() { return behavior().motionActive; }
bool XJBehavior::allPairedWatchesSupportHeartRateMotionContexts() { return behavior().motionAll; }

namespace XJHealthStoreTesting {

void setSmartFitnessCoaching(bool coaching) { behavior().coaching = coaching; }

void setHeartRateMotionContexts(bool activeWatch, bool allWatches) {
    behavior().motionActive = activeWatch;
    behavior().motionAll = allWatches;
}

}  // namespace XJHealthStoreTesting
