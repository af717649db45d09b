/*
 * Keeps one current monitor for the main display and fans published layouts out to its observers.
 * The observer list and the valid flag sit behind the monitor's own mutex, while the current
 * monitor sits behind the one in LayoutState. Publishing copies both out under their locks and
 * then queues one block per list entry, so no lock is held while an observer runs. The low-power
 * flag is an atomic and needs neither mutex.
 */
#include "platform/device/KQDisplayLayout.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

// The monitor's constructor is private, so std::make_shared cannot reach it; this friend calls new
// itself.
struct KQDisplayLayoutAccess {
    static std::shared_ptr<KQDisplayLayoutMonitor> make() {
        return std::shared_ptr<KQDisplayLayoutMonitor>(new KQDisplayLayoutMonitor());
    }
    static std::vector<std::weak_ptr<KQDisplayLayoutObserver>> observers(KQDisplayLayoutMonitor& m) {
        std::lock_guard lock(m.mutex_);
        return m.valid_ ? m.observers_ : std::vector<std::weak_ptr<KQDisplayLayoutObserver>>{};
    }
};

namespace {

struct LayoutState {
    std::mutex mutex;
    std::shared_ptr<KQDisplayLayoutMonitor> monitor;
    std::atomic<bool> lowPower{false};
};

LayoutState& state() {
    // Allocated once and never deleted, so calls during program exit still find it; the reset hook
    // is registered in the same one-time step.
    static LayoutState* s = [] {
        auto* made = new LayoutState();
        kq::detail::addTestResetHook([] { KQDisplayLayoutTesting::reset(); });
        return made;
    }();
    return *s;
}

}  // namespace

std::shared_ptr<KQDisplayLayoutMonitor> KQDisplayLayoutMonitor::sharedMonitorForMainDisplay() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // isValid() takes the monitor's mutex while the state's is held, so code holding a monitor's
    // mutex must not take the state's.
    if (!s.monitor || !s.monitor->isValid()) s.monitor = KQDisplayLayoutAccess::make();
    return s.monitor;
}

void KQDisplayLayoutMonitor::addObserver(std::weak_ptr<KQDisplayLayoutObserver> observer) {
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(observer));
}

void KQDisplayLayoutMonitor::removeObserver(const KQDisplayLayoutObserver* observer) {
    std::lock_guard lock(mutex_);
    // An observer added twice loses both entries, and entries whose observer is gone are swept out
    // too.
    std::erase_if(observers_, [observer](const std::weak_ptr<KQDisplayLayoutObserver>& o) {
        auto strong = o.lock();
        return !strong || strong.get() == observer;
    });
}

void KQDisplayLayoutMonitor::invalidate() {
    std::lock_guard lock(mutex_);
    valid_ = false;
    observers_.clear();
}

bool KQDisplayLayoutMonitor::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

bool KQLowPowerMode::isLowPowerModeEnabled() { return state().lowPower.load(); }

void KQDisplayLayoutTesting::publishLayout(const KQDisplayLayout& layout) {
    std::shared_ptr<KQDisplayLayoutMonitor> monitor;
    {
        std::lock_guard lock(state().mutex);
        monitor = state().monitor;
    }
    if (!monitor) return;
    for (const auto& weak : KQDisplayLayoutAccess::observers(*monitor))
        KQQueue::global()->async([weak, monitor, layout] {
            // The observer is locked only when the block runs, so one that died after the publish
            // is skipped.
            if (auto observer = weak.lock()) observer->layoutMonitorDidUpdateDisplayLayoutWithContext(monitor, layout, {});
        });
}

size_t KQDisplayLayoutTesting::observerCount() {
    std::shared_ptr<KQDisplayLayoutMonitor> monitor;
    {
        std::lock_guard lock(state().mutex);
        monitor = state().monitor;
    }
    size_t count = 0;
    if (monitor)
        for (const auto& o : KQDisplayLayoutAccess::observers(*monitor)) count += o.lock() ? 1 : 0;
    return count;
}

void KQDisplayLayoutTesting::setLowPowerMode(bool enabled) { state().lowPower = enabled; }

void KQDisplayLayoutTesting::reset() {
    // Declared outside the locked block, so a last reference is dropped after the mutex is
    // released.
    std::shared_ptr<KQDisplayLayoutMonitor> dropped;
    {
        std::lock_guard lock(state().mutex);
        dropped.swap(state().monitor);
    }
    state().lowPower = false;
}

KQDisplayLayout KQDisplayLayoutTesting::homeScreen() { return {{{KQDisplayLayoutElementHomeScreenIdentifier}}}; }
KQDisplayLayout KQDisplayLayoutTesting::lockScreen() {
    return {{{KQDisplayLayoutElementHomeScreenIdentifier}, {KQDisplayLayoutElementLockScreenIdentifier}}};
}
KQDisplayLayout KQDisplayLayoutTesting::appInFront() { return {{{std::nullopt}, {std::string("com.orvane.SomeApp")}}}; }
