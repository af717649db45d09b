#pragma once

// Decides when the paired-sync coordinator may sync with the active watch
// and publishes it as the state of the okay-to-sync notification (1: sync
// now, 0: not now; only a 1 is also posted). It learns from the coordinator,
// through the initial-sync-state observer, which syncs the active watch
// still needs, tells observers inside the daemon, and holds a keep-alive
// while that status is unknown or sync work is outstanding.
//
// Sync status number: none while unknown or without an active watch; else
// the bits of the work outstanding (1 initial sync, 2 reunion sync, 4
// initial non-migration sync), 0 when nothing is needed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/twinsync/XTYInitialSyncStateObserver.h"

class VXOSTransaction;
class VXTwinSyncAdvisor;

inline constexpr uint64_t VXTwinSyncStatusInitialSyncNeeded = 1;
inline constexpr uint64_t VXTwinSyncStatusSyncNeeded = 2;
inline constexpr uint64_t VXTwinSyncStatusInitialNonMigrationSyncNeeded = 4;

// What the advisor's observers adopt.
class VXTwinSyncAdvisorObserverProtocol {
public:
    virtual ~VXTwinSyncAdvisorObserverProtocol() = default;
    // Optional: an observer that does not want the call answers NO here.
    virtual bool respondsToSyncStatusMayHaveChanged() const { return true; }
    virtual void twinSyncAdvisorSyncStatusMayHaveChangedTo(const std::shared_ptr<VXTwinSyncAdvisor>& advisor,
                                                           std::optional<uint64_t> syncStatus) {
        (void)advisor, (void)syncStatus;
    }
};

// One registration: the observer (weak), its queue, and whether it answers.
class VXTwinSyncAdvisorObserver : public KQObject {
    KQ_CLASS(VXTwinSyncAdvisorObserver, KQObject)

public:
    static std::shared_ptr<VXTwinSyncAdvisorObserver> initWithObserverQueue(
        const std::shared_ptr<VXTwinSyncAdvisorObserverProtocol>& observer, KQQueueRef queue);
    std::shared_ptr<VXTwinSyncAdvisorObserverProtocol> observer() const { return observer_.lock(); }
    const KQQueueRef& queue() const { return queue_; }
    bool respondsToSyncStatusMayHaveChanged() const { return responds_; }
    void notifySyncStatusMayHaveChanged(const std::shared_ptr<VXTwinSyncAdvisor>& advisor, std::optional<uint64_t> status) const;

protected:
    VXTwinSyncAdvisorObserver() = default;

private:
    std::weak_ptr<VXTwinSyncAdvisorObserverProtocol> observer_;
    KQQueueRef queue_;
    bool responds_ = false;
};

// The inputs of the decision rule.
struct VXTwinSyncAdvisorDecisionInputs {
    bool isSyncStatusKnown = false;
    bool isConnected = false;
    bool isFirstUnlockComplete = false;
    bool isSyncCompleteForActiveDevice = false;
    bool hasActiveDevice = false;
    uint16_t compatibilityState = 0;
};

class VXTwinSyncAdvisor : public KQObject, public XTYInitialSyncStateObserverDelegate {
    KQ_CLASS(VXTwinSyncAdvisor, KQObject)

public:
    static std::shared_ptr<VXTwinSyncAdvisor> sharedInstance();
    ~VXTwinSyncAdvisor() override;

    std::optional<uint64_t> syncStatus();
    std::optional<bool> advising();
    std::optional<KQUUID> activeDeviceID();
    void setActiveDeviceIDIsArchived(std::optional<KQUUID> pairingID, bool isArchived);
    // Does nothing: the archived flag is part of every change.
    void setActiveDeviceID(std::optional<KQUUID> pairingID) { (void)pairingID; }
    uint16_t compatibilityState();
    // Waits for its transition.
    void setCompatibilityState(uint16_t state);
    bool isConnected();
    void setIsConnected(bool connected);
    bool isFirstUnlockComplete();
    void setIsFirstUnlockComplete(bool complete);
    void refreshTwinSyncStatus();
    void forceRefreshTwinSyncStatus();
    // On the caller's thread: publishes the last decision again.
    void adviseSyncIfNeeded();
    // No queue: the main queue.
    void addObserverWithQueue(const std::shared_ptr<VXTwinSyncAdvisorObserverProtocol>& observer, KQQueueRef queue);
    void removeObserver(const std::shared_ptr<VXTwinSyncAdvisorObserverProtocol>& observer);

    const std::shared_ptr<XTYInitialSyncStateObserver>& syncStateObserver() const { return syncStateObserver_; }
    const KQQueueRef& queue() const { return queue_; }

    // The decision rule: none while the status is unknown.
    static std::optional<bool> advisingFor(const VXTwinSyncAdvisorDecisionInputs& inputs);
    // The text the observer log line inserts for a status number.
    static std::string syncStatusDescription(std::optional<uint64_t> syncStatus);

    void initialSyncStateObserverClientCanRetryFailedRequests(const std::shared_ptr<XTYInitialSyncStateObserver>& observer) override;
    void initialSyncStateObserverSyncDidCompleteForPairingIdentifier(const std::shared_ptr<XTYInitialSyncStateObserver>& observer,
                                                                     const KQUUID& pairingIdentifier) override;
    void initialSyncStateObserverSyncDidResetForPairingIdentifier(const std::shared_ptr<XTYInitialSyncStateObserver>& observer,
                                                                  const KQUUID& pairingIdentifier) override;
    void initialSyncStateObserverInitialSyncDidCompleteForPairingIdentifier(
        const std::shared_ptr<XTYInitialSyncStateObserver>& observer, const KQUUID& pairingIdentifier) override;

protected:
    VXTwinSyncAdvisor();

private:
    struct QueryResult;
    std::shared_ptr<VXTwinSyncAdvisor> self();
    // Queue side.
    void _setActiveDeviceIDIsArchived(std::optional<KQUUID> pairingID, bool isArchived);
    void _setCompatibilityState(uint16_t state);
    void _setIsConnected(bool connected);
    void _setIsFirstUnlockComplete(bool complete);
    void _refreshTwinSyncStatus();
    void _statusSignalForPairingIdentifier(const KQUUID& pairingIdentifier);
    std::optional<bool> _advising() const;
    std::optional<uint64_t> _syncStatus() const;
    void _adviseSyncIfNeeded();
    void set_shouldAdviseSync(bool advise);
    void set_isSyncStatusKnown(bool known);
    void set_isSyncCompleteForActiveDevice(bool complete);
    void _querySyncStateForActiveDevice();
    void removeObserverLocked(const std::weak_ptr<VXTwinSyncAdvisorObserverProtocol>& observer);
    void _evaluateQuery(const std::shared_ptr<QueryResult>& result);
    void _createOrDeleteSyncAdvisorKeepAliveFile();
    void _notify_syncStatusMayHaveChanged(std::optional<uint64_t> status);
    void _adviseTwinSyncToSync(bool advise);
    void updateNotifyTokenWithValueWithNotificationName(int32_t token, uint64_t value, const char* name);

    KQQueueRef queue_;
    std::shared_ptr<XTYInitialSyncStateObserver> syncStateObserver_;
    int32_t syncAdviceNotifyToken_ = -1;
    bool blockSyncTestMode_ = false;
    std::atomic<bool> shouldAdviseSync_{false};

    // On the queue.
    std::vector<std::pair<std::weak_ptr<VXTwinSyncAdvisorObserverProtocol>, std::shared_ptr<VXTwinSyncAdvisorObserver>>>
        syncObservers_;
    bool activeDeviceIsArchived_ = false;
    bool isConnected_ = false;
    bool isFirstUnlockComplete_ = false;
    bool isSyncStatusKnown_ = false;
    bool isSyncCompleteForActiveDevice_ = false;
    bool isInitialSyncCompleteForActiveDevice_ = false;
    bool isInitialNonMigrationSyncCompleteForActiveDevice_ = false;
    uint16_t compatibilityState_ = 0;
    std::optional<KQUUID> activeDeviceID_;
    std::optional<KQUUID> queryInFlight_;
    // A query was asked for while one was out: owed once that one fails.
    bool queryAskedInFlight_ = false;
    std::shared_ptr<VXOSTransaction> keepAlive_;
};
