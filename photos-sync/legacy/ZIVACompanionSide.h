#pragma once

// The photos daemon the program creates: the current protocol for watches of
// operating-system major version 4 or later, and the legacy protocol for
// older ones. On the legacy protocol the phone announces a changed photo
// list (message 3); the watch asks for the list (1), fetches each photo (2)
// and live-photo video (6, answered by the file 7) and reports its end (4).
// The legacy handlers stay bound whatever the connected watch speaks.

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "photos-sync/daemon/ZIVATandemlinkDaemon.h"
#include "photos-sync/legacy/ZIVALegacyRecords.h"
#include "platform/notify/KQNotificationCenter.h"

class ZIVACompanionSide : public ZIVATandemlinkDaemon {
    KQ_CLASS(ZIVACompanionSide, ZIVATandemlinkDaemon)

public:
    static std::shared_ptr<ZIVACompanionSide> init();
    ~ZIVACompanionSide() override;

    void _legacyConfigureSyncQueue(const KQQueueRef& queue) override;
    void _legacyConfigureMessageCenter(const std::shared_ptr<ZEKMessageCenter>& center) override;
    void _legacyConfigureSyncCoordinator(const std::shared_ptr<XTYSyncCoordinator>& coordinator) override;

    void _scheduleSync() override;
    void _beginSync() override;
    // Any thread; at most one scheduling waits on the sync queue in the process.
    void scheduleSync();
    // The sync queue only.
    void _scheduleSyncWithCompletion(std::function<void()> completion);
    void _coalesceScheduleSyncWithRequestTimeCompletion(double requestTime, std::function<void()> completion);
    void _sendSyncNeededMessageNowIfNeededWithCompletion(std::function<void()> completion);
    void _sendSyncNeededMessageNow();
    void _syncCacheChanged(const KQNotification& notification);

    void photoLibraryDidChange(const PXChangeRef& change) override;
    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                         const std::shared_ptr<XTYServiceSyncSession>& session) override;
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                 const std::shared_ptr<XTYServiceSyncSession>& session) override;
    void syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>& coordinator) override;
    bool messageCenterDidChangeConnectedState(ZEKMessageCenter& center, bool connected) override;
    bool messageCenterDidReceiveUnknownRequest(ZEKMessageCenter& center, const std::shared_ptr<ZEKIncomingRequest>& request) override;

    PXAssetCollectionRef syncedAlbum();
    // The sync queue only.
    ZIVALegacyFullSyncRef _currentFullSync();
    bool _hasSyncRestriction();

    void handleSyncNeededRequestError(const KQErrorRef& error);
    void handleAssetRequest(const std::shared_ptr<ZEKIncomingRequest>& request);
    void handleAssetResponseError(const KQErrorRef& error);
    void handleSyncRequest(const std::shared_ptr<ZEKIncomingRequest>& request);
    void handleSyncResponseError(const KQErrorRef& error);
    void _handleSyncError(const KQErrorRef& error);
    void _checkSyncFinished();
    void handleSyncFinished(const std::shared_ptr<ZEKIncomingRequest>& request);
    void handleDiskPressure(const std::shared_ptr<ZEKIncomingRequest>& request);
    void handleGlimraVideoRequest(const std::shared_ptr<ZEKIncomingRequest>& request);

    // Tests.
    bool connectedDeviceIsRunningQuorvelOrGreater() const { return _CONNECTED_DEVICE_IS_RUNNING_QUORVEL_OR_GREATER; }
    ZIVALegacyFullSyncRef lastSync() const { return _lastSync; }
    int64_t assetsRemaining() const { return _assetsRemaining; }
    bool hasLegacySyncTransaction();

protected:
    ZIVACompanionSide() = default;

private:
    void _legacyInit();
    // "lastsync": the list's encoding, in one atomic step.
    void writeLastSync(const ZIVALegacyFullSync& list);
    PXAssetRef fetchAssetWithUUID(const KQUUID& uuid);
    // The photo of the current list with that UUID; none (logged) when unlisted or gone.
    PXAssetRef listedAssetWithUUID(const KQUUID& uuid);
    // Runs `work` on the sync queue holding the request's transaction.
    void onSyncQueueForRequest(const char* transactionName,
                               std::function<void(ZIVACompanionSide&, const std::shared_ptr<ZIVATransaction>&)> work);
    std::weak_ptr<ZIVACompanionSide> weakSide() { return std::static_pointer_cast<ZIVACompanionSide>(shared_from_this()); }
    void setSyncTransaction(std::shared_ptr<ZIVATransaction> transaction);
    void syncTransactionNeedsMoreTime();

    std::shared_ptr<ZEKMessageCenter> _messageCenter;
    KQQueueRef _syncQ;
    PXFetchResultRef _lastFetch;
    std::shared_mutex _lastFetchLock;
    ZIVALegacyFullSyncRef _lastSync;
    std::set<KQUUID> _lastSyncedUUIDSet;
    double _lastSyncNeededMessageSentTime = 0;
    double _lastSyncNeededMessageScheduledTime = 0;
    std::shared_ptr<XTYSyncCoordinator> _syncCoordinator;
    std::atomic<int64_t> _assetsRemaining{0};
    std::mutex _syncTransactionLock;
    std::shared_ptr<ZIVATransaction> _syncTransaction;
    std::atomic<bool> _CONNECTED_DEVICE_IS_RUNNING_QUORVEL_OR_GREATER{false};
    KQObserverToken _cacheObserver;
};
