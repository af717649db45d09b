#pragma once

// The photos sync daemon of the current protocol: in every paired-sync
// session it sends the watch a snapshot of its syncable collections
// (message 8), compares the watch's answer, exports at watch size every
// photo the watch lacks or holds older and sends each as a file (message 9),
// reporting progress and completion to the session.
//
// All sync decisions run on the serial sync queue. A scheduling starts the
// sync one second after the last of a burst. Exports run at most three at
// a time and sends two; a new sync or a restriction cancels what has not
// started, waits for what runs, and the cancelled batch reports nothing.
// The legacy hooks let a subclass keep the queue, center and coordinator.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devicelink-requests/ZEKMessageCenter.h"
#include "photos-sync/export/PXAsset+Export.h"
#include "photos-sync/library/ZIVALibraryRecords.h"
#include "photos-sync/library/ZIVASyncableCollection.h"
#include "photos-sync/support/ZIVATransaction.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"
#include "platform/stores/photos/PXPhotoLibrary.h"

inline constexpr const char ZIVASyncClientServiceName[] = "com.orvane.twinsync.zivacompaniond";
inline constexpr const char ZIVAPhotosServiceIdentifier[] = "com.orvane.private.meltra.photos.proxy";
inline constexpr const char ZIVAPhotosLaunchNotification[] = "com.orvane.veskaphotos.qlxlaunchnotification";

class ZIVATandemlinkDaemon : public KQObject,
                             public ZIVASyncDaemon,
                             public ZEKMessageCenterDelegate,
                             public XTYSyncCoordinatorDelegate,
                             public PXPhotoLibraryChangeObserver {
    KQ_CLASS(ZIVATandemlinkDaemon, KQObject)

public:
    using DeviceRef = ZIVADeviceRef;
    using SendCompletion = std::function<void(const std::string& identifier, const KQErrorRef& error)>;

    // Blocks until the device was unlocked once since boot.
    static std::shared_ptr<ZIVATandemlinkDaemon> init();
    ~ZIVATandemlinkDaemon() override;

    void addSyncableCollection(const ZIVASyncableCollectionRef& collection);
    void removeSyncableCollection(const ZIVASyncableCollectionRef& collection);
    void startSync() override;
    void markSetupComplete();
    // Any thread. A subclass may route it to another protocol.
    virtual void _scheduleSync();
    // The sync queue only.
    virtual void _beginSync();
    void _endSync();
    void _handleSyncResponse(const std::shared_ptr<ZEKIncomingResponse>& response);
    std::shared_ptr<KQOperationQueue> exportAssetsQueue();
    std::shared_ptr<KQOperationQueue> sendAssetsQueue();
    void _cancelPendingExportAndSendAssets();
    void _scheduleExportAndSendAssetsContext(const std::vector<ZIVAAssetRef>& assets, const std::shared_ptr<QLXMessageContext>& context);
    void _exportAssetForDeviceCompletionHandler(const ZIVAAssetRef& asset, const DeviceRef& device, ZIVAExportHandler handler);
    void _sendAssetResourceAtURLMetadataCompletionHandler(const KQURL& url, const KQDictionary& metadata, SendCompletion handler);

    // Paired-sync coordinator delegate (handed on to the sync queue).
    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                         const std::shared_ptr<XTYServiceSyncSession>& session) override;
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                 const std::shared_ptr<XTYServiceSyncSession>& session) override;
    void syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>& coordinator) override;
    void photoLibraryDidChange(const PXChangeRef& change) override;
    bool messageCenterDidChangeConnectedState(ZEKMessageCenter& center, bool connected) override;

    virtual void _legacyConfigureSyncQueue(const KQQueueRef&) {}
    virtual void _legacyConfigureMessageCenter(const std::shared_ptr<ZEKMessageCenter>&) {}
    virtual void _legacyConfigureSyncCoordinator(const std::shared_ptr<XTYSyncCoordinator>&) {}

    std::vector<ZIVASyncableCollectionRef> _getSyncableCollections();
    bool _syncedAlbumIsMissingFromCollections(const std::vector<ZIVASyncableCollectionRef>& collections);
    PXAssetRef _assetForLocalIdentifier(const std::string& localIdentifier);

    const KQQueueRef& syncQueue() const { return _syncQueue; }
    const std::shared_ptr<ZEKMessageCenter>& messageCenter() const { return _messageCenter; }
    const std::shared_ptr<XTYSyncCoordinator>& syncCoordinator() const { return _syncCoordinator; }
    const std::shared_ptr<ZIVALibrary>& masterLibrary() const { return _masterLibrary; }
    bool hasSyncTransaction();

protected:
    ZIVATandemlinkDaemon() = default;
    // The start-up; a subclass's factory calls it once the object is made.
    void _init();
    // The sessions' log lines (on the sync queue).
    void _logBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator, const std::shared_ptr<XTYServiceSyncSession>& session);
    void _logInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator);

private:
    struct Batch;
    void _bookOutcome(const std::shared_ptr<Batch>& batch, size_t index, const KQErrorRef& error);
    void _dropSyncTransaction();
    std::string pairedDeviceName();
    std::weak_ptr<ZIVATandemlinkDaemon> weakSelf() {
        return std::static_pointer_cast<ZIVATandemlinkDaemon>(shared_from_this());
    }

    KQQueueRef _syncQueue;
    uint64_t _lastSyncRequest = 0;
    std::mutex _collectionsLock;  // the daemon's monitor for the collections
    std::vector<std::weak_ptr<ZIVASyncableCollection>> _syncableCollections;
    std::shared_ptr<ZIVALibrary> _masterLibrary;
    std::shared_ptr<ZIVALibrary> _remoteLibrary;
    std::mutex _syncLock;  // the token and the sync transaction
    std::shared_ptr<ZIVATransaction> _syncTransaction;
    std::mutex _queuesLock;
    std::shared_ptr<KQOperationQueue> _exportAssetsQueue;
    std::shared_ptr<KQOperationQueue> _sendAssetsQueue;
    std::shared_ptr<XTYSyncCoordinator> _syncCoordinator;
    std::shared_ptr<ZEKMessageCenter> _messageCenter;
    std::atomic<bool> _setupComplete{false};
    std::atomic<bool> _syncWasScheduledBeforeSetupComplete{false};
    std::shared_ptr<Batch> _currentBatch;  // sync queue
};

// The program entry's work: the daemon (or the subclass `make` gives), its
// three collections, and the setup mark. Kept for the process's life.
void ZIVADaemonStart(const std::function<std::shared_ptr<ZIVATandemlinkDaemon>()>& make);
