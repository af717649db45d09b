#include "registry/statemachine/VXSwitchProgressTracker.h"

#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/log/KQLog.h"
#include "registry/store/OWDVeskaRegistrySwitchReport.h"

#include <algorithm>
#include <mutex>

std::shared_ptr<VXSwitchEvent> VXSwitchEvent::initWithProgress(VXSwitchProgress progress) {
    std::shared_ptr<VXSwitchEvent> event(new VXSwitchEvent());
    event->transitionTime_ = KQDate::now();
    event->progress_ = progress;
    return event;
}

// --- observer records

std::shared_ptr<VXSwitchProgressTrackerObserver> VXSwitchProgressTrackerObserver::initWithObserverWithQueue(
    std::weak_ptr<VXSwitchProgressTrackerObserving> observer, KQQueueRef queue) {
    std::shared_ptr<VXSwitchProgressTrackerObserver> record(new VXSwitchProgressTrackerObserver());
    record->observer_ = std::move(observer);
    record->queue_ = std::move(queue);
    return record;
}

void VXSwitchProgressTrackerObserver::deliver(std::function<void(VXSwitchProgressTrackerObserving&)> call) {
    if (!queue_) {
        if (auto observer = observer_.lock()) call(*observer);
        return;
    }
    queue_->async([weak = observer_, call = std::move(call)] {
        if (auto observer = weak.lock()) call(*observer);
    });
}

void VXSwitchProgressTrackerObserver::switchProgressTrackerDidStartSwitch(
    const std::shared_ptr<VXSwitchProgressTracker>& tracker, const KQUUID& switchID) {
    deliver([tracker, switchID](auto& o) { o.switchProgressTrackerDidStartSwitch(tracker, switchID); });
}

void VXSwitchProgressTrackerObserver::switchProgressTrackerDidChangeProgressToForSwitchID(
    const std::shared_ptr<VXSwitchProgressTracker>& tracker, VXSwitchProgress progress, const KQUUID& switchID) {
    deliver([tracker, progress, switchID](auto& o) {
        o.switchProgressTrackerDidChangeProgressToForSwitchID(tracker, progress, switchID);
    });
}

void VXSwitchProgressTrackerObserver::switchProgressTrackerDidFinishSwitch(
    const std::shared_ptr<VXSwitchProgressTracker>& tracker, const KQUUID& switchID) {
    deliver([tracker, switchID](auto& o) { o.switchProgressTrackerDidFinishSwitch(tracker, switchID); });
}

void VXSwitchProgressTrackerObserver::switchProgressTrackerDidAbortSwitch(
    const std::shared_ptr<VXSwitchProgressTracker>& tracker, const KQUUID& switchID) {
    deliver([tracker, switchID](auto& o) { o.switchProgressTrackerDidAbortSwitch(tracker, switchID); });
}

// --- tracker

void VXSwitchProgressTracker::submitSwitchReport(const std::shared_ptr<VXRegistryServer>& registry,
                                                 const SwitchReport& report) {
    if (!registry) return;
    registry->grabHistoryWithReadBlock([&](const auto&...) {
        OWDVeskaRegistrySwitchReport::
            submitWithRegistrySwitchToDeviceIDSwitchTypeSwitchDurationQlxSwitchDurationDaemonDisableDurationDaemonEnableDuration(
                registry, report.switchToDevice, report.switchType, report.switchDuration, report.qlxSwitchDuration,
                report.daemonDisableDuration, report.daemonEnableDuration);
    });
}

std::shared_ptr<VXSwitchProgressTracker> VXSwitchProgressTracker::sharedInstance() {
    static std::once_flag once;
    static std::shared_ptr<VXSwitchProgressTracker> shared;
    std::call_once(once, [] { shared = init(); });
    return shared;
}

std::shared_ptr<VXSwitchProgressTracker> VXSwitchProgressTracker::init(bool observeSync) {
    std::shared_ptr<VXSwitchProgressTracker> tracker(new VXSwitchProgressTracker());
    tracker->queue_ = KQQueue::serial(kQueueLabel, KQQueueAttributes::autoreleasing());
    if (observeSync) {
        tracker->syncObserver_ =
            XTYInitialSyncStateObserver::initWithDelegate(kq::weakAs<XTYInitialSyncStateObserverDelegate>(tracker.get()));
    }
    // The tracker hears its own changes first and directly: it reads the event before the new one.
    tracker->addObserverWithQueue(kq::weakAs<VXSwitchProgressTrackerObserving>(tracker.get()), nullptr);
    return tracker;
}

VXSwitchProgressTracker::~VXSwitchProgressTracker() {
    if (syncObserver_) syncObserver_->invalidate();
}

std::shared_ptr<VXSwitchProgressTracker> VXSwitchProgressTracker::self() {
    return std::static_pointer_cast<VXSwitchProgressTracker>(shared_from_this());
}

void VXSwitchProgressTracker::onQueue(std::function<void(VXSwitchProgressTracker&)> work) {
    queue_->async([tracker = self(), work = std::move(work)] { work(*tracker); });
}

bool VXSwitchProgressTracker::matches(const KQUUID& deviceID) const {
    return switchDeviceRequested_ && *switchDeviceRequested_ == deviceID;
}

void VXSwitchProgressTracker::setRegistry(std::weak_ptr<VXRegistryServer> registry) {
    onQueue([registry = std::move(registry)](VXSwitchProgressTracker& t) { t.registry_ = registry; });
}

void VXSwitchProgressTracker::setReportSubmitter(ReportSubmitter submitter) {
    onQueue([submitter = std::move(submitter)](VXSwitchProgressTracker& t) { t.submitter_ = submitter; });
}

std::optional<std::string> VXSwitchProgressTracker::switchProgressString(VXSwitchProgress progress) {
    switch (progress) {
        case VXSwitchProgressIdle: return "VXSwitchProgressIdle";
        case VXSwitchProgressStartingSwitch: return "VXSwitchProgressStartingSwitch";
        case VXSwitchProgressSwitching: return "VXSwitchProgressSwitching";
        case VXSwitchProgressConnecting: return "VXSwitchProgressConnecting";
        case VXSwitchProgressPendingUnlock: return "VXSwitchProgressPendingUnlock";
        case VXSwitchProgressSyncing: return "VXSwitchProgressSyncing";
        default: return std::nullopt;
    }
}

void VXSwitchProgressTracker::receivedUserSwitchRequestWithDeviceIDWithSwitchToDeviceIDSwitchType(
    const KQUUID& deviceID, const KQUUID& switchToDeviceID, uint32_t switchType) {
    onQueue([=](VXSwitchProgressTracker& t) {
        t._openSwitchWithDeviceIDWithSwitchToDeviceIDSwitchType(deviceID, switchToDeviceID, switchType);
    });
}

void VXSwitchProgressTracker::calledQLXSwitchWithDeviceID(const KQUUID& deviceID) {
    onQueue([deviceID](VXSwitchProgressTracker& t) {
        if (t.matches(deviceID)) t.setProgress(VXSwitchProgressSwitching);
    });
}

void VXSwitchProgressTracker::receivedQLXSwitchCompletion() {
    onQueue([](VXSwitchProgressTracker& t) {
        if (t.progress_ != VXSwitchProgressSwitching) return;
        t.apiComplete_ = true;
        t._checkForSwitchCompletionWithDeviceID(t.switchDeviceRequested_.value_or(KQUUID()));
    });
}

void VXSwitchProgressTracker::setFirstUnlocked(bool firstUnlocked) {
    onQueue([firstUnlocked](VXSwitchProgressTracker& t) {
        t.firstUnlocked_ = firstUnlocked;
        if (t.progress_ == VXSwitchProgressPendingUnlock && t.deviceConnected_) t.setProgress(VXSwitchProgressSyncing);
    });
}

void VXSwitchProgressTracker::receivedCompatibilityStateNormalNotificationWithDeviceID(const KQUUID& deviceID) {
    onQueue([deviceID](VXSwitchProgressTracker& t) {
        if (!t.matches(deviceID)) return;
        t.compatibilityNormal_ = true;
        t._checkForSwitchCompletionWithDeviceID(deviceID);
    });
}

void VXSwitchProgressTracker::receivedQLXDevicesChangedNotificationWithDPDDeviceID(const KQUUID& deviceID) {
    onQueue([deviceID](VXSwitchProgressTracker& t) {
        if (t.progress_ != VXSwitchProgressSwitching || !t.matches(deviceID)) return;
        t.devicesChanged_ = true;
        t._checkForSwitchCompletionWithDeviceID(deviceID);
    });
}

void VXSwitchProgressTracker::receivedQLXConnectedNotificationWithDPDDeviceID(const KQUUID& deviceID) {
    onQueue([deviceID](VXSwitchProgressTracker& t) {
        if (!t.matches(deviceID)) return;
        t.deviceConnected_ = true;
        if (t.progress_ == VXSwitchProgressConnecting) {
            t.setProgress(t.firstUnlocked_ ? VXSwitchProgressSyncing : VXSwitchProgressPendingUnlock);
        }
    });
}

void VXSwitchProgressTracker::initialSyncStateObserverSyncDidCompleteForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) {
    onQueue([pairingIdentifier](VXSwitchProgressTracker& t) {
        if (t.progress_ == VXSwitchProgressSyncing && t.matches(pairingIdentifier)) t._closeSwitchWithDidAbort(false);
    });
}

void VXSwitchProgressTracker::_checkForSwitchCompletionWithDeviceID(const KQUUID&) {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (!apiComplete_ || !devicesChanged_) return;
    if (!deviceConnected_) {
        setProgress(VXSwitchProgressConnecting);
    } else if (firstUnlocked_ && compatibilityNormal_) {
        setProgress(VXSwitchProgressSyncing);
    } else {
        setProgress(VXSwitchProgressPendingUnlock);
    }
}

void VXSwitchProgressTracker::setProgress(VXSwitchProgress progress) {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (progress == progress_) return;
    progress_ = progress;
    // Observers without a queue run now, before the new event joins the log.
    const KQUUID switchID = switchID_.value_or(KQUUID());
    auto tracker = self();
    _enumerateObserversWithBlock([&](const Record& record) {
        record->switchProgressTrackerDidChangeProgressToForSwitchID(tracker, progress, switchID);
    });
    // Closing drops the log; a closed switch logs nothing more.
    if (progress != VXSwitchProgressIdle) switchEventLog_.push_back(VXSwitchEvent::initWithProgress(progress));
}

void VXSwitchProgressTracker::_openSwitchWithDeviceIDWithSwitchToDeviceIDSwitchType(const KQUUID& deviceID,
                                                                                    const KQUUID& switchToDeviceID,
                                                                                    uint32_t switchType) {
    KQ_ASSERT_ON_QUEUE(queue_);
    _closeSwitchWithDidAbort(true);
    switchID_ = KQUUID::random();
    switchDeviceRequested_ = deviceID;
    switchType_ = switchType;
    switchEventLog_.clear();
    switchToDevice_ = switchToDeviceID;
    setProgress(VXSwitchProgressStartingSwitch);
}

void VXSwitchProgressTracker::_closeSwitchWithDidAbort(bool didAbort) {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (progress_ == VXSwitchProgressIdle) return;
    const KQUUID switchID = switchID_.value_or(KQUUID());
    auto tracker = self();
    _enumerateObserversWithBlock([&](const Record& record) {
        if (didAbort) {
            record->switchProgressTrackerDidAbortSwitch(tracker, switchID);
        } else {
            record->switchProgressTrackerDidFinishSwitch(tracker, switchID);
        }
    });
    setProgress(VXSwitchProgressIdle);
}

double VXSwitchProgressTracker::_durationOfProgress(VXSwitchProgress progress) const {
    auto found = std::find_if(switchEventLog_.begin(), switchEventLog_.end(),
                              [&](const auto& event) { return event->progress() == progress; });
    if (found == switchEventLog_.end() || found + 1 == switchEventLog_.end()) return 0;
    return (*(found + 1))->transitionTime().timeIntervalSinceDate((*found)->transitionTime());
}

void VXSwitchProgressTracker::_logSwitch() {
    KQ_ASSERT_ON_QUEUE(queue_);
    const double switching = _durationOfProgress(VXSwitchProgressSwitching);
    const double starting = _durationOfProgress(VXSwitchProgressStartingSwitch);
    SwitchReport report{.switchToDevice = switchToDevice_,
                        .switchType = switchType_,
                        .switchDuration = switching + starting,
                        .qlxSwitchDuration = switching,
                        .daemonDisableDuration = starting,
                        .daemonEnableDuration = 0};
    if (submitter_) submitter_(registry_.lock(), report);
}

void VXSwitchProgressTracker::switchProgressTrackerDidChangeProgressToForSwitchID(
    const std::shared_ptr<VXSwitchProgressTracker>&, VXSwitchProgress progress, const KQUUID& switchID) {
    KQ_ASSERT_ON_QUEUE(queue_);
    const std::shared_ptr<VXSwitchEvent> last = switchEventLog_.empty() ? nullptr : switchEventLog_.back();
    KQLogDefault(vx_daemon_log(), "VXSwitchProgressTracker[%{public}@].progress = %{public}@ (%{public}@ duration %1.3f)",
                 switchID.UUIDString(), KQValue(switchProgressString(progress).value_or("")),
                 last ? KQValue(switchProgressString(last->progress()).value_or("")) : KQValue(),
                 last ? -last->transitionTime().timeIntervalSinceNow() : 0.0);
    if (progress == VXSwitchProgressStartingSwitch || progress == VXSwitchProgressSwitching) clearSwitchFlags();
    if (progress == VXSwitchProgressIdle) {
        _logSwitch();
        switchID_.reset();
        switchEventLog_.clear();
    }
}

void VXSwitchProgressTracker::clearSwitchFlags() {
    apiComplete_ = devicesChanged_ = deviceConnected_ = compatibilityNormal_ = false;
}

void VXSwitchProgressTracker::addObserverWithQueue(std::weak_ptr<VXSwitchProgressTrackerObserving> observer,
                                                   KQQueueRef queue) {
    onQueue([observer = std::move(observer), queue = std::move(queue)](VXSwitchProgressTracker& t) {
        auto record = VXSwitchProgressTrackerObserver::initWithObserverWithQueue(observer, queue);
        for (auto& [key, existing] : t.progressObservers_) {
            if (!key.owner_before(observer) && !observer.owner_before(key)) {
                existing = record;
                return;
            }
        }
        t.progressObservers_.emplace_back(observer, record);
    });
}

void VXSwitchProgressTracker::removeObserver(const std::shared_ptr<VXSwitchProgressTrackerObserving>& observer) {
    std::weak_ptr<VXSwitchProgressTrackerObserving> key = observer;
    queue_->sync([&] {
        std::erase_if(progressObservers_,
                      [&](const auto& entry) { return !entry.first.owner_before(key) && !key.owner_before(entry.first); });
    });
}

void VXSwitchProgressTracker::_enumerateObserversWithBlock(const std::function<void(const Record&)>& block) {
    std::erase_if(progressObservers_, [](const auto& entry) { return entry.first.expired(); });
    const auto copy = progressObservers_;
    for (const auto& [key, record] : copy) block(record);
}
