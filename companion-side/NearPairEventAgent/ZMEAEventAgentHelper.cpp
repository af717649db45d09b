/*
 * Starts a timed search for a nearby watch when the display goes from the lock screen straight to
 * the home screen. The init function builds one helper and stores it in a mutex-guarded slot. The
 * helper listens for app installs and, while the notifier wants scanning, for display layout
 * changes. Observer callbacks only copy their arguments and hop to the helper's serial queue,
 * where the lock and unlock flags are read and written, so those flags need no lock.
 */
#include "companion-side/NearPairEventAgent/ZMEAEventAgentHelper.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/kits/proximity/ZMNearbyWatchNotifier.h"
#include "platform/log/KQLog.h"

namespace {

KQ_LOG_HANDLE(agentLog, "com.orvane.NearPairEventAgent", "agent")

std::mutex& helperMutex() {
    static std::mutex m;
    return m;
}
// Call with helperMutex held: the reference returned is to the shared slot itself.
std::shared_ptr<ZMEAEventAgentHelper>& helperSlot() {
    static std::shared_ptr<ZMEAEventAgentHelper> helper;
    // Between tests the helper goes, as shared instances do; it is released outside the lock.
    static const bool resets = [] {
        kq::detail::addTestResetHook([] {
            // Declared before the lock, so it is destroyed after the unlock and the helper's
            // destructor never runs under the mutex.
            std::shared_ptr<ZMEAEventAgentHelper> dropped;
            std::lock_guard lock(helperMutex());
            dropped.swap(helper);
        });
        return true;
    }();
    (void)resets;
    return helper;
}

bool namesCompanionApp(const std::vector<KQApplicationRecord>& records) {
    for (const auto& r : records)
        if (r.applicationIdentifier == ZMCompanionAppIdentifier) return true;
    return false;
}

}  // namespace

// Setup is kept out of the constructor because weak_from_this works only once a shared_ptr owns
// the object. The queued block holds a weak reference, so a helper dropped before it runs is not
// revived.
std::shared_ptr<ZMEAEventAgentHelper> ZMEAEventAgentHelper::init() {
    auto helper = std::shared_ptr<ZMEAEventAgentHelper>(new ZMEAEventAgentHelper());
    KQQueueAttributes attributes = KQQueueAttributes::autoreleasing();
    attributes.qos = KQQoS::UserInteractive;
    helper->queue_ = KQQueue::serial(ZMEAQueueLabel, attributes);
    std::weak_ptr<ZMEAEventAgentHelper> weak = helper;
    helper->queue_->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->zizaziIsRemoved_ = ZMNearbyWatchNotifier::sharedNotifier()->isWatchAppRemoved();
        self->_beginObservingAppInstallChangesIfNeeded();
        self->_beginObservingUnlockChangesIfNeeded();
    });
    return helper;
}

// Blocks on the queue hold a strong reference while they use the helper, so none is still running
// here. Weak references have expired by now, which is why observers are removed by raw pointer.
ZMEAEventAgentHelper::~ZMEAEventAgentHelper() {
    _stopObservingUnlockChanges();
    _stopObservingAppInstallChanges();
}

void ZMEAEventAgentHelper::_beginObservingAppInstallChangesIfNeeded() {
    if (workspace_) return;
    workspace_ = KQApplicationWorkspace::defaultWorkspace();
    workspace_->addObserver(weak_from_this());
}

void ZMEAEventAgentHelper::_stopObservingAppInstallChanges() {
    if (!workspace_) return;
    workspace_->removeObserver(this);
    workspace_.reset();
}

// A set layoutMonitor_ also marks that observation is on, so repeated calls register once.
void ZMEAEventAgentHelper::_beginObservingUnlockChangesIfNeeded() {
    if (!ZMNearbyWatchNotifier::sharedNotifier()->shouldScanForNearbyDevices() || layoutMonitor_) return;
    layoutMonitor_ = KQDisplayLayoutMonitor::sharedMonitorForMainDisplay();
    layoutMonitor_->addObserver(weak_from_this());
}

void ZMEAEventAgentHelper::_stopObservingUnlockChanges() {
    if (!layoutMonitor_) return;
    layoutMonitor_->removeObserver(this);
    layoutMonitor_->invalidate();
    layoutMonitor_.reset();
}

void ZMEAEventAgentHelper::applicationsDidInstall(const std::vector<KQApplicationRecord>& records) {
    auto self = shared_from_this();
    // The records are copied because the block can outlive the caller's vector.
    queue_->async([self, records] {
        if (!namesCompanionApp(records)) return;
        self->zizaziIsRemoved_ = false;
        self->_stopObservingUnlockChanges();
    });
}

void ZMEAEventAgentHelper::applicationsDidUninstall(const std::vector<KQApplicationRecord>& records) {
    auto self = shared_from_this();
    queue_->async([self, records] {
        if (!namesCompanionApp(records)) return;
        self->zizaziIsRemoved_ = true;
        self->_beginObservingUnlockChangesIfNeeded();
    });
}

void ZMEAEventAgentHelper::layoutMonitorDidUpdateDisplayLayoutWithContext(const std::shared_ptr<KQDisplayLayoutMonitor>&,
                                                                          const KQDisplayLayout& layout, const KQValue&) {
    auto self = shared_from_this();
    queue_->async([self, layout] { self->_layoutChanged(layout); });
}

// Lock screen, then home: the first update sets wasLocked_, the second starts discovery and clears
// it, so a further home update starts nothing. Lock screen, app, home: the app update clears
// wasLocked_, so no discovery starts.
void ZMEAEventAgentHelper::_layoutChanged(const KQDisplayLayout& layout) {
    auto notifier = ZMNearbyWatchNotifier::sharedNotifier();
    if (!notifier->shouldScanForNearbyDevices()) return;
    bool home = false;
    bool lock = false;
    for (const auto& element : layout.elements) {
        if (!element.identifier) continue;
        if (*element.identifier == KQDisplayLayoutElementHomeScreenIdentifier)
            home = true;
        else if (*element.identifier == KQDisplayLayoutElementLockScreenIdentifier)
            lock = true;
    }
    // The lock screen wins when both elements are present; a layout with neither counts as having
    // left home.
    if (lock || !home) {
        notifier->cancelDiscovery();
        wasUnlockedToHomeScreen_ = false;
        wasLocked_ = lock;
        return;
    }
    if (!wasLocked_) {
        wasUnlockedToHomeScreen_ = true;  // reached from an app, not from the lock screen
        return;
    }
    if (wasUnlockedToHomeScreen_) {
        wasLocked_ = false;
        return;
    }
    const double seconds = KQLowPowerMode::isLowPowerModeEnabled() ? ZMEALowPowerDiscoverySeconds : ZMEADiscoverySeconds;
    // The result is ignored and the flags change regardless, so a failed search is not repeated
    // until the next unlock.
    notifier->discoverForTimeIntervalSignalLimitCompletion(seconds, ZMEASignalLimit, [](KQErrorRef, bool) {});
    wasUnlockedToHomeScreen_ = true;
    wasLocked_ = false;
}

void ZMEAInitProximityModule() {
    if (!KQDeviceAnswers::hasCapability(KQDeviceCapabilityWatchCompanion)) {
        KQLogError(agentLog(), "Error: ZMEAEventAgent running on unsupported HW!");
        return;
    }
    auto helper = ZMEAEventAgentHelper::init();
    // Outlives the lock scope, so a replaced helper is released after the mutex is free.
    std::shared_ptr<ZMEAEventAgentHelper> earlier;
    {
        std::lock_guard lock(helperMutex());
        earlier = std::exchange(helperSlot(), helper);
    }
}

// Returns a copy that keeps the helper alive for the caller, or null when none is stored.
std::shared_ptr<ZMEAEventAgentHelper> ZMEACurrentHelper() {
    std::lock_guard lock(helperMutex());
    return helperSlot();
}
