#include "platform/stores/health/XJBehavior.h"

#include <atomic>

#include "platform/core/KQShared.h"

namespace {

struct Behavior {
    std::atomic<bool> coaching{false};
    std::atomic<bool> motionActive{false};
    std::atomic<bool> motionAll{false};
    std::atomic<bool> paired{false};
    std::atomic<bool> demo{false};
    std::atomic<bool> internal{false};
};

Behavior& behavior() {
    static Behavior* b = [] {
        auto* made = new Behavior();
        kq::detail::addTestResetHook([made] {
            made->coaching = false;
            made->motionActive = false;
            made->motionAll = false;
            made->paired = false;
            made->demo = false;
            made->internal = false;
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
bool XJBehavior::isRunningStoreDemoMode() { return behavior().demo; }
bool XJBehavior::isOrvaneInternalInstall() { return behavior().internal; }

namespace XJHealthStoreTesting {

void setSmartFitnessCoaching(bool coaching) { behavior().coaching = coaching; }

void setHeartRateMotionContexts(bool activeWatch, bool allWatches) {
    behavior().motionActive = activeWatch;
    behavior().motionAll = allWatches;
}

void setPairedWatch(bool paired) { behavior().paired = paired; }
void setStoreDemoMode(bool demo) { behavior().demo = demo; }
void setInternalInstall(bool internal) { behavior().internal = internal; }

}  // namespace XJHealthStoreTesting
