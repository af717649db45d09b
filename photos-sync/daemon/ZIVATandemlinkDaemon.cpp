#include "photos-sync/daemon/ZIVATandemlinkDaemon.h"

#include <unistd.h>

#include <cstdlib>

#include "photos-sync/library/PXFetchResult+MapTable.h"
#include "photos-sync/library/ZIVALibraryChanges.h"
#include "photos-sync/library/ZIVAMemories.h"
#include "photos-sync/library/ZIVASyncedAlbum.h"
#include "photos-sync/support/ZIVALogging.h"
#include "photos-sync/support/ZIVAPairingListener.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQFormat.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchEvents.h"

KQ_REGISTER_CLASS(ZIVATandemlinkDaemon)

namespace {

constexpr const char kSyncTransaction[] = "com.orvane.zivacompaniond.sync";
constexpr const char kSyncResponseTransaction[] = "com.orvane.zivacompaniond.sync-response";
constexpr const char kExportTransaction[] = "com.orvane.zivacompaniond.export-asset";
constexpr const char kSendTransaction[] = "com.orvane.zivacompaniond.send-asset";

// An exported file on its way to the message center: deleted unless the
// center took it (which deletes it when its transfer ends).
struct ExportedFile {
    std::string path;
    bool handedOver = false;
    ~ExportedFile() {
        if (!handedOver && !path.empty()) ::unlink(path.c_str());
    }
};

}  // namespace

// One batch of exports and sends, booked on the sync queue.
struct ZIVATandemlinkDaemon::Batch {
    size_t size = 0;
    std::vector<bool> pending;
    size_t pendingCount = 0, failedCount = 0, completedCount = 0;
    KQErrorRef firstError;
    std::atomic<bool> cancelled{false};
    std::weak_ptr<ZIVATransaction> syncTransaction;
};

std::shared_ptr<ZIVATandemlinkDaemon> ZIVATandemlinkDaemon::init() {
    auto daemon = std::shared_ptr<ZIVATandemlinkDaemon>(new ZIVATandemlinkDaemon());
    daemon->_init();
    return daemon;
}

void ZIVATandemlinkDaemon::_init() {
    ZIVA_ENTRY("-[ZIVATandemlinkDaemon init]");
    ZIVAFirstUnlockProtection::waitUntilFirstUnlock();
    _syncQueue = KQQueue::serial("com.orvane.zivacompaniond.sync");
    _legacyConfigureSyncQueue(_syncQueue);

    _syncCoordinator = XTYSyncCoordinator::syncCoordinatorWithServiceName(ZIVASyncClientServiceName);
    _syncCoordinator->setDelegate(weakSelf());
    _legacyConfigureSyncCoordinator(_syncCoordinator);

    PXPhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(weakSelf());

    if (!ZIVAPrepareTemporaryDirectory()) KQLogError(veskaphotos_log_sync(), "No private temporary directory: exports will fail");
    const std::string store = KQUserCachesDirectory() + "/" + ZIVACacheDirectoryName;
    KQFileManager::defaultManager()->createDirectoryAtPath(store, true, {}, nullptr);
    _messageCenter = ZEKMessageCenter::initWithQLXServiceIdentifierLaunchOnDemandNotification(
        ZIVAPhotosServiceIdentifier, ZIVAPhotosLaunchNotification,
        ZEKMessageCenterEnvironment{veskaphotos_log_sync(), store, [] { ZIVATransaction::_deleteKeepAliveFile(); }});
    _messageCenter->setDelegate(weakSelf());
    _messageCenter->mapPBRequestToResponseMessageID(ZIVASyncRequest::kqClass(), ZIVASyncResponse::kqClass(), ZIVASyncMessageID);
    auto weak = weakSelf();
    _messageCenter->addResponseHandlerForMessageID(
        [weak](const std::shared_ptr<ZEKIncomingResponse>& response) {
            if (auto self = weak.lock()) self->_handleSyncResponse(response);
        },
        ZIVASyncMessageID);
    _legacyConfigureMessageCenter(_messageCenter);
    _messageCenter->resume();
}

ZIVATandemlinkDaemon::~ZIVATandemlinkDaemon() {
    ZIVA_ENTRY("-[ZIVATandemlinkDaemon dealloc]");
    if (auto library = KQShared<PXPhotoLibrary>::peek()) library->unregisterChangeObserver(this);
    if (_syncCoordinator) _syncCoordinator->invalidate();
}

// ---- collections

void ZIVATandemlinkDaemon::addSyncableCollection(const ZIVASyncableCollectionRef& collection) {
    std::lock_guard lock(_collectionsLock);
    KQLogDefault(veskaphotos_log_sync(), "Registering syncable collection %@", std::dynamic_pointer_cast<KQObject>(collection));
    // A set by identity: a collection registered again is still one collection.
    for (const auto& weak : _syncableCollections)
        if (weak.lock() == collection) return;
    _syncableCollections.push_back(collection);
}

void ZIVATandemlinkDaemon::removeSyncableCollection(const ZIVASyncableCollectionRef& collection) {
    std::lock_guard lock(_collectionsLock);
    KQLogDefault(veskaphotos_log_sync(), "Unregistering syncable collection %@", std::dynamic_pointer_cast<KQObject>(collection));
    std::erase_if(_syncableCollections, [&](const std::weak_ptr<ZIVASyncableCollection>& weak) {
        auto live = weak.lock();
        return !live || live == collection;
    });
}

std::vector<ZIVASyncableCollectionRef> ZIVATandemlinkDaemon::_getSyncableCollections() {
    std::lock_guard lock(_collectionsLock);
    std::vector<ZIVASyncableCollectionRef> out;
    for (const auto& weak : _syncableCollections)
        if (auto live = weak.lock()) out.push_back(live);
    return out;
}

bool ZIVATandemlinkDaemon::_syncedAlbumIsMissingFromCollections(const std::vector<ZIVASyncableCollectionRef>& collections) {
    for (const auto& collection : collections) {
        if (collection->collectionTarget() != static_cast<int64_t>(ZIVACollectionTarget::SyncedAlbum)) continue;
        auto assetCollection = collection->assetCollection();
        if (assetCollection && !assetCollection->localIdentifier().empty()) return false;
    }
    return true;
}

PXAssetRef ZIVATandemlinkDaemon::_assetForLocalIdentifier(const std::string& localIdentifier) {
    for (const auto& collection : _getSyncableCollections()) {
        auto result = collection->fetchResult();
        if (!result) continue;
        if (auto asset = std::dynamic_pointer_cast<const PXAsset>(PXFetchResultZivaAssetForLocalIdentifier(*result, localIdentifier)))
            return asset;
    }
    return nullptr;
}

// ---- scheduling

void ZIVATandemlinkDaemon::startSync() {
    ZIVA_ENTRY("-[ZIVATandemlinkDaemon startSync]");
    _scheduleSync();
}

void ZIVATandemlinkDaemon::markSetupComplete() {
    _setupComplete = true;
    if (_syncWasScheduledBeforeSetupComplete) {
        KQLogDefault(veskaphotos_log_sync(), "markSetupComplete: _scheduleSync was called before; do it now instead");
        _scheduleSync();
    }
}

void ZIVATandemlinkDaemon::_scheduleSync() {
    ZIVA_ENTRY("-[ZIVATandemlinkDaemon _scheduleSync]");
    if (!_setupComplete) {
        KQLogDefault(veskaphotos_log_sync(), "_scheduleSync: setup not yet complete, bailing");
        _syncWasScheduledBeforeSetupComplete = true;
        return;
    }
    uint64_t token;
    std::shared_ptr<ZIVATransaction> previous;
    {
        std::lock_guard lock(_syncLock);
        previous = std::move(_syncTransaction);
        _syncTransaction = ZIVATransaction::initWithDescription(kSyncTransaction);
        token = ++_lastSyncRequest;
    }
    previous.reset();
    auto weak = weakSelf();
    _syncQueue->after(1.0, [weak, token] {
        auto self = weak.lock();
        if (!self) return;
        bool current;
        {
            std::lock_guard lock(self->_syncLock);
            current = token == self->_lastSyncRequest;
        }
        if (current) self->_beginSync();
    });
}

void ZIVATandemlinkDaemon::_dropSyncTransaction() {
    std::shared_ptr<ZIVATransaction> dropped;
    std::lock_guard lock(_syncLock);
    dropped = std::move(_syncTransaction);
}

bool ZIVATandemlinkDaemon::hasSyncTransaction() {
    std::lock_guard lock(_syncLock);
    return _syncTransaction != nullptr;
}

void ZIVATandemlinkDaemon::_beginSync() {
    KQ_ASSERT(_syncQueue->isCurrent());
    ZIVA_ENTRY("-[ZIVATandemlinkDaemon _beginSync]");
    _cancelPendingExportAndSendAssets();
    // The restriction holds pushes back while paired sync runs; this client's own
    // session is that sync, so it goes on (else the session could only run out).
    auto session = _syncCoordinator->activeSyncSession();
    if (_syncCoordinator->syncRestriction() != XTYSyncRestriction::None && !session) {
        KQLogDefault(veskaphotos_log_sync(), "Sync restriction in place, bailing");
        _dropSyncTransaction();
        return;
    }
    auto collections = _getSyncableCollections();
    if (_syncedAlbumIsMissingFromCollections(collections)) {
        KQLogError(veskaphotos_log_sync(), "There is no synced album (yet), bailing");
        // Nothing the watch may take: a session waiting for this sync has completed.
        if (session) {
            KQLogDefault(veskaphotos_log_sync(), "Reporting sync complete (no synced album)");
            session->syncDidComplete();
        }
        _dropSyncTransaction();
        return;
    }
    KQLogDefault(veskaphotos_log_sync(), "Syncing %ld syncable collections", static_cast<long>(collections.size()));
    _masterLibrary = ZIVALibrary::initWithSyncableCollections(collections);
    auto targets = ZIVACollectionTargetMap::initWithSyncableCollections(collections);
    auto request = ZIVASyncRequest::init();
    request->setLibrary(_masterLibrary);
    request->setCollectionTargetMap(targets);
    auto outgoing = ZEKOutgoingRequest::requestWithMessageID(ZIVASyncMessageID);
    outgoing->setPbRequest(request);
    outgoing->priority = 2;
    outgoing->queueOnly1 = true;
    outgoing->sendTimeout = QLXMaxMessageTimeout;
    outgoing->responseTimeout = QLXMaxMessageTimeout;
    _messageCenter->sendRequest(outgoing);
}

void ZIVATandemlinkDaemon::_endSync() {
    KQ_ASSERT(_syncQueue->isCurrent());
    ZIVA_ENTRY("-[ZIVATandemlinkDaemon _endSync]");
    _cancelPendingExportAndSendAssets();
    _dropSyncTransaction();
}

// ---- the answer and the batch

void ZIVATandemlinkDaemon::_handleSyncResponse(const std::shared_ptr<ZEKIncomingResponse>& response) {
    ZIVA_ENTRY("-[ZIVATandemlinkDaemon _handleSyncResponse:]");
    KQ_ASSERT(_messageCenter->actionQ()->isCurrent());
    auto transaction = ZIVATransaction::initWithDescriptionUserInfoContext(kSyncResponseTransaction, {}, response->context);
    auto weak = weakSelf();
    _syncQueue->async([weak, response, transaction] {
        auto self = weak.lock();
        if (!self) return;
        auto answer = kq::as<ZIVASyncResponse>(response->pbResponse);
        self->_remoteLibrary = answer ? answer->library() : nullptr;
        std::vector<ZIVAAssetRef> updated;
        if (self->_masterLibrary) {
            auto client = self->_remoteLibrary ? self->_remoteLibrary : ZIVALibrary::init();
            updated = self->_masterLibrary->changesFromLibrary(client)->updatedAssets();
        }
        if (!updated.empty()) {
            self->_scheduleExportAndSendAssetsContext(updated, response->context);
            return;
        }
        KQLogDefault(veskaphotos_log_sync(), "Reporting sync complete (no assets to send)");
        if (auto session = self->_syncCoordinator->activeSyncSession()) session->syncDidComplete();
        self->_dropSyncTransaction();
    });
}

std::shared_ptr<KQOperationQueue> ZIVATandemlinkDaemon::exportAssetsQueue() {
    std::lock_guard lock(_queuesLock);
    if (!_exportAssetsQueue) {
        _exportAssetsQueue = KQOperationQueue::init();
        _exportAssetsQueue->setName("com.orvane.zivacompaniond.export-assets-queue");
        _exportAssetsQueue->setMaxConcurrentOperationCount(3);
    }
    return _exportAssetsQueue;
}

std::shared_ptr<KQOperationQueue> ZIVATandemlinkDaemon::sendAssetsQueue() {
    std::lock_guard lock(_queuesLock);
    if (!_sendAssetsQueue) {
        _sendAssetsQueue = KQOperationQueue::init();
        _sendAssetsQueue->setName("com.orvane.zivacompaniond.send-assets-queue");
        _sendAssetsQueue->setMaxConcurrentOperationCount(2);
    }
    return _sendAssetsQueue;
}

void ZIVATandemlinkDaemon::_cancelPendingExportAndSendAssets() {
    KQ_ASSERT(_syncQueue->isCurrent());
    ZIVA_ENTRY("-[ZIVATandemlinkDaemon _cancelPendingExportAndSendAssets]");
    // A cancelled batch queues no further sends and books nothing.
    if (_currentBatch) _currentBatch->cancelled = true;
    _currentBatch.reset();
    exportAssetsQueue()->cancelAllOperations();
    sendAssetsQueue()->cancelAllOperations();
    exportAssetsQueue()->waitUntilAllOperationsAreFinished();
    sendAssetsQueue()->waitUntilAllOperationsAreFinished();
}

void ZIVATandemlinkDaemon::_scheduleExportAndSendAssetsContext(const std::vector<ZIVAAssetRef>& assets,
                                                                const std::shared_ptr<QLXMessageContext>& context) {
    KQ_ASSERT(_syncQueue->isCurrent());
    ZIVA_ENTRY("-[ZIVATandemlinkDaemon _scheduleExportAndSendAssets:context:]");
    auto batch = std::make_shared<Batch>();
    batch->size = assets.size();
    batch->pending.assign(assets.size(), true);
    batch->pendingCount = assets.size();
    {
        std::lock_guard lock(_syncLock);
        batch->syncTransaction = _syncTransaction;
    }
    _currentBatch = batch;
    DeviceRef device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    auto weak = weakSelf();
    auto sendQueue = sendAssetsQueue();
    for (size_t index = 0; index < assets.size(); ++index) {
        ZIVAAssetRef asset = assets[index];
        const std::string identifier = asset->localIdentifier();
        const KQDictionary userInfo{{"localIdentifier", identifier}};
        auto exportTransaction = ZIVATransaction::initWithDescriptionUserInfoContext(kExportTransaction, userInfo, context);
        auto operation = KQOperation::blockOperationWithBlock([weak, asset, device, index, batch, identifier, userInfo, context,
                                                               sendQueue, exportTransaction]() mutable {
            auto self = weak.lock();
            if (!self) return;
            KQLogDefault(veskaphotos_log_sync(), "Exporting asset %lu/%lu %{public}@", static_cast<unsigned long>(index + 1),
                         static_cast<unsigned long>(batch->size), identifier);
            auto done = KQSemaphore::create(0);
            self->_exportAssetForDeviceCompletionHandler(
                asset, device,
                [weak, index, batch, identifier, userInfo, context, sendQueue, done](const std::optional<KQURL>& url,
                                                                                    const KQDictionary& metadata,
                                                                                    const KQErrorRef& error) {
                    auto file = std::make_shared<ExportedFile>();
                    if (url) file->path = url->path();
                    auto self = weak.lock();
                    if (error || !url) {
                        KQLogError(veskaphotos_log_sync(), "Failed to export asset %{public}@: %@", identifier, error);
                        if (self) self->_bookOutcome(batch, index, error);
                    } else if (self && !batch->cancelled) {
                        auto sendTransaction = ZIVATransaction::initWithDescriptionUserInfoContext(kSendTransaction, userInfo, context);
                        sendQueue->addOperation(KQOperation::blockOperationWithBlock(
                            [weak, index, batch, identifier, file, metadata, sendTransaction]() mutable {
                                auto self = weak.lock();
                                if (!self) return;
                                KQLogDefault(veskaphotos_log_sync(), "Sending asset %lu/%lu %{public}@",
                                             static_cast<unsigned long>(index + 1), static_cast<unsigned long>(batch->size),
                                             identifier);
                                auto sent = KQSemaphore::create(0);
                                file->handedOver = true;
                                const std::string path = file->path;
                                self->_sendAssetResourceAtURLMetadataCompletionHandler(
                                    KQURL::fileURLWithPath(path), metadata,
                                    [weak, index, batch, identifier, path, sent](const std::string&, const KQErrorRef& error) {
                                        if (error) {
                                            KQLogError(veskaphotos_log_sync(), "Failed to send asset %{public}@: %@", identifier, error);
                                            ::unlink(path.c_str());  // whatever the center left behind
                                        }
                                        if (auto self = weak.lock()) self->_bookOutcome(batch, index, error);
                                        if (auto transaction = batch->syncTransaction.lock()) transaction->setNeedsMoreTime();
                                        sent->signal();
                                    });
                                sent->wait();
                                sendTransaction.reset();
                            }));
                    }
                    done->signal();
                });
            done->wait();
            exportTransaction.reset();
        });
        exportAssetsQueue()->addOperation(operation);
    }
}

void ZIVATandemlinkDaemon::_bookOutcome(const std::shared_ptr<Batch>& batch, size_t index, const KQErrorRef& error) {
    auto weak = weakSelf();
    _syncQueue->async([weak, batch, index, error] {
        auto self = weak.lock();
        if (!self || batch->cancelled || index >= batch->size || !batch->pending[index]) return;
        const KQLogHandle log = veskaphotos_log_sync();
        batch->pending[index] = false;
        --batch->pendingCount;
        if (error) {
            ++batch->failedCount;
            if (!batch->firstError) batch->firstError = error;
        } else {
            ++batch->completedCount;
        }
        const double progress = static_cast<double>(batch->completedCount) / static_cast<double>(batch->size);
        KQLogDefault(log, "Reporting sync progress %.0f%%", progress * 100);
        if (auto session = self->_syncCoordinator->activeSyncSession()) session->reportProgress(progress);
        if (batch->completedCount == batch->size) {
            KQLogDefault(log, "Reporting sync complete sending");
            if (auto session = self->_syncCoordinator->activeSyncSession()) session->syncDidCompleteSending();
        }
        if (batch->pendingCount > 0) return;
        if (batch->failedCount > 0) {
            KQLogDefault(log, "Reporting sync failed with error: %@", batch->firstError);
            if (auto session = self->_syncCoordinator->activeSyncSession()) session->syncDidFailWithError(batch->firstError);
        } else {
            KQLogDefault(log, "Reporting sync complete");
            if (auto session = self->_syncCoordinator->activeSyncSession()) session->syncDidComplete();
            self->_dropSyncTransaction();
        }
        if (self->_currentBatch == batch) self->_currentBatch.reset();
    });
}

void ZIVATandemlinkDaemon::_exportAssetForDeviceCompletionHandler(const ZIVAAssetRef& asset, const DeviceRef& device,
                                                                  ZIVAExportHandler handler) {
    PXAssetRef found = _assetForLocalIdentifier(asset->localIdentifier());
    if (!found) {
        KQErrorRef error = KQError::make(
            ZIVAErrorDomain, static_cast<int64_t>(ZIVAErrorCode::UnsupportedMediaType),
            {{KQLocalizedDescriptionKey, KQFormat("Could not find asset to export %@ %@", asset->localIdentifier(), asset)}});
        KQLogError(veskaphotos_log_sync(), "%@", error->localizedDescription());
        if (handler) handler(std::nullopt, {}, error);
        return;
    }
    PXAssetZivaExportForDeviceWithCompletionHandler(found, device, std::move(handler));
}

void ZIVATandemlinkDaemon::_sendAssetResourceAtURLMetadataCompletionHandler(const KQURL& url, const KQDictionary& metadata,
                                                                            SendCompletion handler) {
    auto file = ZEKOutgoingFile::init();
    file->messageID = ZIVAAssetFileMessageID;
    file->URL = url;
    file->metadata = metadata;
    file->unlinkWhenSent = true;
    _messageCenter->sendFileCompletionHandler(file, std::move(handler));
}

// ---- triggers

std::string ZIVATandemlinkDaemon::pairedDeviceName() {
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    return device ? device->valueForProperty(VXDevicePropertyName).stringValue() : std::string();
}

void ZIVATandemlinkDaemon::_logBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                const std::shared_ptr<XTYServiceSyncSession>& session) {
    KQLogDefault(veskaphotos_log_sync(),
                 "Did receive syncCoordinator:beginSyncSession: from coordinator with service name: \"%{public}@\", session type: "
                 "\"%{public}@\", device: \"%@\"",
                 coordinator->serviceName(), KQStringfromXTYSyncSessionType(session->syncSessionType()), pairedDeviceName());
}

void ZIVATandemlinkDaemon::_logInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator) {
    KQLogDefault(veskaphotos_log_sync(),
                 "Did receive syncCoordinator:didInvalidateSyncSession: from coordinator with service name: \"%{public}@\", "
                 "device: \"%@\"",
                 coordinator->serviceName(), pairedDeviceName());
}

void ZIVATandemlinkDaemon::syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                           const std::shared_ptr<XTYServiceSyncSession>& session) {
    auto weak = weakSelf();
    _syncQueue->async([weak, coordinator, session] {
        auto self = weak.lock();
        if (!self) return;
        self->_logBeginSyncSession(coordinator, session);
        self->_scheduleSync();
    });
}

void ZIVATandemlinkDaemon::syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                                   const std::shared_ptr<XTYServiceSyncSession>&) {
    auto weak = weakSelf();
    _syncQueue->async([weak, coordinator] {
        if (auto self = weak.lock()) self->_logInvalidateSyncSession(coordinator);
    });
}

void ZIVATandemlinkDaemon::syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>& coordinator) {
    auto weak = weakSelf();
    _syncQueue->async([weak, coordinator] {
        auto self = weak.lock();
        if (!self) return;
        ZIVA_ENTRY("-[ZIVATandemlinkDaemon syncCoordinatorDidChangeSyncRestriction:]");
        if (coordinator->syncRestriction() != XTYSyncRestriction::None) self->_endSync();
        else self->_scheduleSync();
    });
}

void ZIVATandemlinkDaemon::photoLibraryDidChange(const PXChangeRef& change) {
    ZIVA_ENTRY("-[ZIVATandemlinkDaemon photoLibraryDidChange:]");
    bool changed = false;
    for (const auto& collection : _getSyncableCollections()) {
        if (!collection->updateFetchResultWithChange(change)) continue;
        changed = true;
        auto assetCollection = collection->assetCollection();
        KQLogDefault(veskaphotos_log_sync(), "Photo library did change; collection %{public}@ has changes",
                     assetCollection ? assetCollection->localIdentifier() : std::string("(null)"));
    }
    if (changed) _scheduleSync();
    else KQLogDefault(veskaphotos_log_sync(), "Photo library did change, but we don't care about the changes.");
}

bool ZIVATandemlinkDaemon::messageCenterDidChangeConnectedState(ZEKMessageCenter&, bool connected) {
    KQLogDefault(veskaphotos_log_sync(), "isConnected: %d", connected ? 1 : 0);
    if (connected) _scheduleSync();
    return true;
}

// ---- the program entry's work

void ZIVADaemonStart(const std::function<std::shared_ptr<ZIVATandemlinkDaemon>()>& make) {
    static std::shared_ptr<ZIVATandemlinkDaemon> daemon;
    static std::vector<ZIVASyncableCollectionRef> collections;
    if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({ZIVAPhotosServiceIdentifier}))
        KQLogError(veskaphotos_log_sync(), "No watch simulator: the watch cannot be reached");
    // The wake-ups carry nothing of their own: the message arrives on the link.
    KQLaunchEvents::setHandler("com.kq.devicelink", KQQueue::main(), [](KQValue) {});
    KQLaunchEvents::setHandler("com.orvane.tollerd.matching", KQQueue::main(), [](KQValue) {});
    daemon = make();
    ZIVASyncableCollectionRef album = ZIVASyncedAlbum::initWithSyncDaemon(daemon);
    daemon->addSyncableCollection(album);
    ZIVASyncableCollectionRef memories = ZIVAVerdaxaMemories::initWithSyncDaemon(daemon);
    daemon->addSyncableCollection(memories);
    ZIVASyncableCollectionRef faces = ZIVAPhotosFaceMemories::initWithSyncDaemon(daemon);
    daemon->addSyncableCollection(faces);
    collections = {album, memories, faces};
    daemon->markSetupComplete();
}
