#pragma once

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/twinsync/XTYInitialSyncStateObserver.h"
#include "platform/kits/twinsync/XTYSyncSessionObserver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class VXPowerAssertionActivity;
class VXQueue;
class VXRegistryServer;

// Holds the activities of the sync group: the watch's device link is
// connected, a pairing sync is active, and the phone has been unlocked since
// boot. All state is confined to the registry daemon queue. It follows the
// coordinator's sync sessions too: each activity that finishes renames the
// held power assertion after itself, so what keeps the phone awake shows.
class VXSyncPowerAssertion : public KQObject,
                             public XTYInitialSyncStateObserverDelegate,
                             public XTYSyncSessionObserverDelegate {
    KQ_CLASS(VXSyncPowerAssertion, KQObject)

public:
    using SyncStateReply = std::function<void(bool syncComplete, const KQErrorRef& error)>;
    // Asks the paired-sync service whether the reunion sync of a watch is
    // complete; the reply may come on any thread.
    using SyncStateRequester = std::function<void(const KQUUID& pairingIdentifier, SyncStateReply reply)>;

    // Made on the first call; later calls return it and ignore their arguments.
    // Without a requester it asks the coordinator through an initial-sync-state
    // observer of its own, whose signals it also follows.
    static std::shared_ptr<VXSyncPowerAssertion> sharedInstanceWithRegistryWithQueue(
        const std::shared_ptr<VXRegistryServer>& registry, const std::shared_ptr<VXQueue>& queue,
        SyncStateRequester syncStateRequester = nullptr);
    static std::shared_ptr<VXSyncPowerAssertion> sharedInstanceIfCreated();
    ~VXSyncPowerAssertion() override;

    // On the registry daemon queue.
    void setIsConnected(bool connected);
    void holdSyncPowerAssertionActivityIfSyncIsActive(bool active);
    void _holdSyncPowerAssertionActivityIfSyncIsActive(bool active);
    void checkIfSyncCompleteWithCompletion(std::function<void()> completion);

    // Signals of the paired-sync service's initial-sync-state and progress observers.
    void initialSyncStateObserverClientCanRetryFailedRequests();
    void initialSyncStateObserverSyncDidCompleteForPairingIdentifier(const KQUUID& pairingIdentifier);
    void initialSyncStateObserverInitialSyncDidCompleteForPairingIdentifier(const KQUUID& pairingIdentifier);
    void initialSyncStateObserverClientCanRetryFailedRequests(
        const std::shared_ptr<XTYInitialSyncStateObserver>& observer) override;
    void initialSyncStateObserverSyncDidCompleteForPairingIdentifier(
        const std::shared_ptr<XTYInitialSyncStateObserver>& observer, const KQUUID& pairingIdentifier) override;
    void initialSyncStateObserverInitialSyncDidCompleteForPairingIdentifier(
        const std::shared_ptr<XTYInitialSyncStateObserver>& observer, const KQUUID& pairingIdentifier) override;
    void progressObserverDidFinishActivityWithError(const std::string& activityLabel, const KQErrorRef& error);
    void progressObserverDidChangeProgress() {}
    void progressObserverDidChangeState() {}
    // The progress observer's updates: each newly finished activity is a finished activity above.
    void syncSessionObserverDidReceiveUpdate(const std::shared_ptr<XTYSyncSessionObserver>& observer,
                                             const std::shared_ptr<XTYSyncSessionUpdate>& update) override;

    // Snapshots read on the queue.
    bool holdsConnectedActivity() const;
    bool holdsSyncActiveActivity() const;
    bool holdsFirstUnlockedActivity() const;
    const std::shared_ptr<VXQueue>& queue() const { return queue_; }

protected:
    VXSyncPowerAssertion(const std::shared_ptr<VXRegistryServer>& registry, std::shared_ptr<VXQueue> queue,
                         SyncStateRequester syncStateRequester);

private:
    void start();
    void firstUnlockCheck();
    void endSyncIfActive(const KQUUID& pairingIdentifier);
    bool readFlag(const std::function<bool()>& read) const;

    std::shared_ptr<VXPowerAssertionActivity> connectedAssertion_;
    std::shared_ptr<VXPowerAssertionActivity> firstUnlockedAssertion_;
    std::shared_ptr<VXPowerAssertionActivity> syncActiveAssertion_;
    const std::shared_ptr<VXQueue> queue_;
    // The daemon controller owns this object for the life of the process.
    const std::weak_ptr<VXRegistryServer> registry_;
    SyncStateRequester syncStateRequester_;  // set before the first check, then only read
    std::shared_ptr<XTYInitialSyncStateObserver> syncObserver_;
    std::shared_ptr<XTYSyncSessionObserver> syncSessionObserver_;
    int lockStatusToken_ = -1;
    uint64_t diffObserverToken_ = 0;
};
