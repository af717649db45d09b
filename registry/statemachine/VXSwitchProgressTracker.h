#pragma once

// Follows one switch of the active watch at a time through its progress
// values, tells observers of every change and, when the switch ends, submits
// a switch report with the time spent in its first stages. It does not drive
// the switch: the daemon controller reports the outside events to it.

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/twinsync/XTYInitialSyncStateObserver.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VXRegistryServer;
class VXSwitchProgressTracker;

using VXSwitchProgress = uint64_t;
inline constexpr VXSwitchProgress VXSwitchProgressIdle = 0;
inline constexpr VXSwitchProgress VXSwitchProgressStartingSwitch = 1;
inline constexpr VXSwitchProgress VXSwitchProgressSwitching = 2;
inline constexpr VXSwitchProgress VXSwitchProgressConnecting = 3;
inline constexpr VXSwitchProgress VXSwitchProgressPendingUnlock = 4;
inline constexpr VXSwitchProgress VXSwitchProgressSyncing = 5;

// One progress change of a switch.
class VXSwitchEvent : public KQObject {
    KQ_CLASS(VXSwitchEvent, KQObject)

public:
    static std::shared_ptr<VXSwitchEvent> initWithProgress(VXSwitchProgress progress);
    const KQDate& transitionTime() const { return transitionTime_; }
    VXSwitchProgress progress() const { return progress_; }

protected:
    VXSwitchEvent() = default;

private:
    KQDate transitionTime_;
    VXSwitchProgress progress_ = VXSwitchProgressIdle;
};

// What observers hear; every operation is optional.
class VXSwitchProgressTrackerObserving {
public:
    virtual ~VXSwitchProgressTrackerObserving() = default;
    virtual void switchProgressTrackerDidStartSwitch(const std::shared_ptr<VXSwitchProgressTracker>&, const KQUUID&) {}
    virtual void switchProgressTrackerDidChangeProgressToForSwitchID(const std::shared_ptr<VXSwitchProgressTracker>&,
                                                                     VXSwitchProgress, const KQUUID&) {}
    virtual void switchProgressTrackerDidFinishSwitch(const std::shared_ptr<VXSwitchProgressTracker>&, const KQUUID&) {}
    virtual void switchProgressTrackerDidAbortSwitch(const std::shared_ptr<VXSwitchProgressTracker>&, const KQUUID&) {}
};

// The registration of one observer: delivers on the observer's queue, taking
// the weak observer at delivery time, or directly when it gave none.
class VXSwitchProgressTrackerObserver : public KQObject, public VXSwitchProgressTrackerObserving {
    KQ_CLASS(VXSwitchProgressTrackerObserver, KQObject)

public:
    static std::shared_ptr<VXSwitchProgressTrackerObserver> initWithObserverWithQueue(
        std::weak_ptr<VXSwitchProgressTrackerObserving> observer, KQQueueRef queue);

    void switchProgressTrackerDidStartSwitch(const std::shared_ptr<VXSwitchProgressTracker>&, const KQUUID&) override;
    void switchProgressTrackerDidChangeProgressToForSwitchID(const std::shared_ptr<VXSwitchProgressTracker>&,
                                                             VXSwitchProgress, const KQUUID&) override;
    void switchProgressTrackerDidFinishSwitch(const std::shared_ptr<VXSwitchProgressTracker>&, const KQUUID&) override;
    void switchProgressTrackerDidAbortSwitch(const std::shared_ptr<VXSwitchProgressTracker>&, const KQUUID&) override;

    std::shared_ptr<VXSwitchProgressTrackerObserving> observer() const { return observer_.lock(); }
    void setObserver(std::weak_ptr<VXSwitchProgressTrackerObserving> observer) { observer_ = std::move(observer); }

protected:
    VXSwitchProgressTrackerObserver() = default;

private:
    void deliver(std::function<void(VXSwitchProgressTrackerObserving&)> call);

    std::weak_ptr<VXSwitchProgressTrackerObserving> observer_;
    KQQueueRef queue_;
};

class VXSwitchProgressTracker : public KQObject,
                                public VXSwitchProgressTrackerObserving,
                                public XTYInitialSyncStateObserverDelegate {
    KQ_CLASS(VXSwitchProgressTracker, KQObject)

public:
    static constexpr const char* kQueueLabel = "com.orvane.veskaregistry.switchprogresstracker";

    // What the report of an ended switch carries, in seconds.
    struct SwitchReport {
        KQUUID switchToDevice;
        uint32_t switchType = 0;
        double switchDuration = 0;
        double qlxSwitchDuration = 0;
        double daemonDisableDuration = 0;
        double daemonEnableDuration = 0;
    };
    // Submits inside the registry's history read; replaceable in tests.
    using ReportSubmitter = std::function<void(const std::shared_ptr<VXRegistryServer>& registry, const SwitchReport&)>;
    static void submitSwitchReport(const std::shared_ptr<VXRegistryServer>& registry, const SwitchReport& report);

    static std::shared_ptr<VXSwitchProgressTracker> sharedInstance();
    // Without a sync observer the first-sync report comes from the caller alone.
    static std::shared_ptr<VXSwitchProgressTracker> init(bool observeSync = true);
    ~VXSwitchProgressTracker() override;

    // Public events: enqueued, they return at once.
    void receivedUserSwitchRequestWithDeviceIDWithSwitchToDeviceIDSwitchType(const KQUUID& deviceID,
                                                                              const KQUUID& switchToDeviceID,
                                                                              uint32_t switchType);
    void calledQLXSwitchWithDeviceID(const KQUUID& deviceID);
    void receivedQLXSwitchCompletion();
    void setFirstUnlocked(bool firstUnlocked);
    void receivedCompatibilityStateNormalNotificationWithDeviceID(const KQUUID& deviceID);
    void receivedQLXDevicesChangedNotificationWithDPDDeviceID(const KQUUID& deviceID);
    void receivedQLXConnectedNotificationWithDPDDeviceID(const KQUUID& deviceID);
    void initialSyncStateObserverSyncDidCompleteForPairingIdentifier(
        const std::shared_ptr<XTYInitialSyncStateObserver>& observer, const KQUUID& pairingIdentifier) override;

    void addObserverWithQueue(std::weak_ptr<VXSwitchProgressTrackerObserving> observer, KQQueueRef queue);
    // Waits for the tracker's queue.
    void removeObserver(const std::shared_ptr<VXSwitchProgressTrackerObserving>& observer);

    static std::optional<std::string> switchProgressString(VXSwitchProgress progress);

    // On the tracker's queue only.
    void setProgress(VXSwitchProgress progress);
    void _openSwitchWithDeviceIDWithSwitchToDeviceIDSwitchType(const KQUUID& deviceID, const KQUUID& switchToDeviceID,
                                                               uint32_t switchType);
    void _closeSwitchWithDidAbort(bool didAbort);
    void _checkForSwitchCompletionWithDeviceID(const KQUUID& deviceID);
    double _durationOfProgress(VXSwitchProgress progress) const;
    void _logSwitch();
    void switchProgressTrackerDidChangeProgressToForSwitchID(const std::shared_ptr<VXSwitchProgressTracker>& tracker,
                                                             VXSwitchProgress progress, const KQUUID& switchID) override;

    // Read on the tracker's queue.
    const std::optional<KQUUID>& switchID() const { return switchID_; }
    VXSwitchProgress progress() const { return progress_; }
    bool firstUnlocked() const { return firstUnlocked_; }
    const std::vector<std::shared_ptr<VXSwitchEvent>>& switchEventLog() const { return switchEventLog_; }
    bool qlxSwitchFlag_APIComplete() const { return apiComplete_; }
    bool qlxSwitchFlag_DevicesChangedNotification() const { return devicesChanged_; }
    bool qlxSwitchFlag_DeviceConnectedNotification() const { return deviceConnected_; }
    bool switchFlag_compatibilityStateNormalNotification() const { return compatibilityNormal_; }
    const std::optional<KQUUID>& switchDeviceRequested() const { return switchDeviceRequested_; }
    const KQQueueRef& queue() const { return queue_; }
    const std::shared_ptr<XTYInitialSyncStateObserver>& syncObserver() const { return syncObserver_; }

    std::shared_ptr<VXRegistryServer> registry() const { return registry_.lock(); }
    void setRegistry(std::weak_ptr<VXRegistryServer> registry);
    void setReportSubmitter(ReportSubmitter submitter);

protected:
    VXSwitchProgressTracker() = default;

private:
    using Record = std::shared_ptr<VXSwitchProgressTrackerObserver>;
    std::shared_ptr<VXSwitchProgressTracker> self();
    void onQueue(std::function<void(VXSwitchProgressTracker&)> work);
    bool matches(const KQUUID& deviceID) const;
    void _enumerateObserversWithBlock(const std::function<void(const Record&)>& block);
    void clearSwitchFlags();

    KQQueueRef queue_;
    std::shared_ptr<XTYInitialSyncStateObserver> syncObserver_;
    std::weak_ptr<VXRegistryServer> registry_;
    ReportSubmitter submitter_ = &submitSwitchReport;
    // Weak keys: an observer that goes away is dropped at the next enumeration.
    std::vector<std::pair<std::weak_ptr<VXSwitchProgressTrackerObserving>, Record>> progressObservers_;
    std::vector<std::shared_ptr<VXSwitchEvent>> switchEventLog_;
    std::optional<KQUUID> switchID_;
    std::optional<KQUUID> switchDeviceRequested_;
    KQUUID switchToDevice_;
    uint32_t switchType_ = 0;
    VXSwitchProgress progress_ = VXSwitchProgressIdle;
    bool firstUnlocked_ = false;
    bool apiComplete_ = false;
    bool devicesChanged_ = false;
    bool deviceConnected_ = false;
    bool compatibilityNormal_ = false;
};
