#pragma once

// Per watch: whether its initial sync completed, and the switch index and
// migration count of its last completed sync. Kept in the watch's synced
// domain "com.orvane.twinsync" (keys "hasCompletedInitialSync",
// "syncSwitchIndex", "migrationCount"), cached here, and served to other
// processes on the initial-sync-state service, which needs no entitlement
// (it only reads) and takes strictly an array of UUIDs.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYDeviceSyncStateEntry.h"
#include "platform/kits/twinsync/XTYInterfaces.h"

class QEJDomainAccessor;

class XTDSyncStateManager : public KQObject, public KQQIPCListenerDelegate, public XTYSyncStateProviderInterface {
    KQ_CLASS(XTDSyncStateManager, KQObject)

public:
    using EntryRef = std::shared_ptr<XTYDeviceSyncStateEntry>;

    static std::shared_ptr<XTDSyncStateManager> sharedSyncStateManager();
    static std::shared_ptr<XTDSyncStateManager> init();
    ~XTDSyncStateManager() override;

    void _updateMigrationCounter();
    // Asynchronous; `block` runs on the queue when done.
    void setSyncCompleteForPairingIDWithBlock(const std::optional<KQUUID>& pairingID, std::function<void()> block);
    // Wait for the queue: never call them on it.
    bool isSyncCompleteForPairingID(const std::optional<KQUUID>& pairingID);
    bool isInitialSyncCompleteForPairingID(const std::optional<KQUUID>& pairingID);
    EntryRef _queue_deviceSyncStateEntryForPairingID(const KQUUID& pairingID);
    std::shared_ptr<QEJDomainAccessor> domainAccessorForPairingID(const KQUUID& pairingID);

    void setupListener();
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    void connectionInterrupted(const std::shared_ptr<KQQIPCConnection>& connection);

    void requestDeviceSyncStateEntriesForPairingIDsCompletion(KQArray pairingIDs,
                                                              std::function<void(KQDictionary)> completion) override;
    void registerSyncStateObserverIfNeeded() override {}
    void _queue_tellRemoteObserversDidCompleteSyncForPairingID(const KQUUID& pairingID);

    void _loadLegacySyncStateAndMigrateIfNeeded();
    KQURL syncStatePersistentURL() const;

    const KQQueueRef& queue() const { return queue_; }
    size_t activeConnectionCount();

protected:
    XTDSyncStateManager();

private:
    KQQueueRef queue_;
    std::map<KQUUID, EntryRef> syncStateCache_;                       // queue only
    std::vector<std::shared_ptr<KQQIPCConnection>> activeConnections_;  // queue only
    std::shared_ptr<KQQIPCListener> listener_;
};
