/*
 * Serves the older, request-driven photo sync to a paired watch and hands over to the base daemon
 * when the connected device runs a newer system. Library, album, cache and session events end in
 * scheduleSync, which after some waiting builds the current photo list and, if it differs from the
 * remembered one, sends a short "sync needed" message (the dirty bit). The watch then asks for the
 * list, for single photos and for videos, and finally reports that it has finished. The list work
 * runs on the sync queue; the last fetch and the sync transaction have locks of their own because
 * other threads reach them.
 */
#include "photos-sync/legacy/ZIVACompanionSide.h"

#include "photos-sync/export/PXAsset+Export.h"
#include "photos-sync/legacy/PXAsset+JilbrookSerialization.h"
#include "photos-sync/legacy/ZIVASyncState.h"
#include "photos-sync/library/KQData+Extras.h"
#include "photos-sync/library/KQURL+JILExtras.h"
#include "photos-sync/library/KQUUID+Extras.h"
#include "photos-sync/library/ZIVASyncedAlbum.h"
#include "photos-sync/prefs/ZIVAPrefs.h"
#include "photos-sync/support/ZIVALogging.h"
#include "photos-sync/support/ZIVAPairingListener.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/fs/KQFileManager.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/media/MDAssetExportSession.h"

KQ_REGISTER_CLASS(ZIVACompanionSide)

namespace {

// One legacy scheduling waits on the sync queue at a time, in the whole process.
std::atomic<int32_t> gSyncScheduled{0};

// Seconds between two decisions about sending, so a burst of library changes does not turn into a
// burst of messages.
constexpr double kDecisionSpacing = 60;
// Half an hour in seconds: how long an unanswered dirty bit may stand before an unchanged list is
// announced again.
constexpr double kDirtyBitResendAge = 1800;
// Three days in seconds (3 × 86400), so the message can wait for a watch that is out of reach for
// long.
constexpr double kSyncNeededSendTimeout = 259200;

// expected is taken by value: compare_exchange_strong overwrites it with the current value on
// failure, and the copy lets callers pass plain numbers.
bool compareAndSwap(std::atomic<int32_t>& flag, int32_t expected, int32_t desired) {
    return flag.compare_exchange_strong(expected, desired);
}

// A UUID has exactly 16 bytes; absent bytes or another length give none, which the request
// handlers treat as a request without a UUID.
std::optional<KQUUID> uuidOfBytes(const std::optional<KQData>& bytes) {
    return bytes && bytes->size() == 16 ? KQUUIDUuidWithData(*bytes) : std::nullopt;
}

}  // namespace

// The object is owned by a shared_ptr before the init steps run, because _legacyInit already hands
// out a weak reference to it.
std::shared_ptr<ZIVACompanionSide> ZIVACompanionSide::init() {
    auto side = std::shared_ptr<ZIVACompanionSide>(new ZIVACompanionSide());
    side->_init();
    side->_legacyInit();
    return side;
}

// Restores the list remembered from the previous run, so that a restart with unchanged photos does
// not announce it again. The UUID set is filled along with it, otherwise photo requests arriving
// before the next list is built would be turned down. Without a readable file both stay empty and
// the next pass counts as a change.
void ZIVACompanionSide::_legacyInit() {
    ZIVA_ENTRY("-[ZIVACompanionSide init]");
    if (auto data = KQFileManager::defaultManager()->contentsAtPath(ZIVALastSyncFilePath())) {
        _lastSync = ZIVALegacyFullSync::initWithData(*data);
        if (_lastSync)
            for (const KQUUID& uuid : _lastSync->assetUUIDArray()) _lastSyncedUUIDSet.insert(uuid);
    }
    _cacheObserver = KQNotificationCenter::defaultCenter().addObserver<ZIVACompanionSide>(
        weakSide(), ZIVASyncCacheDirectoryChangedNotification, nullptr, nullptr,
        [](ZIVACompanionSide& self, const KQNotification& n) { self._syncCacheChanged(n); });
}

ZIVACompanionSide::~ZIVACompanionSide() { KQNotificationCenter::defaultCenter().removeObserver(_cacheObserver); }

void ZIVACompanionSide::_legacyConfigureSyncQueue(const KQQueueRef& queue) { _syncQ = queue; }

void ZIVACompanionSide::_legacyConfigureSyncCoordinator(const std::shared_ptr<XTYSyncCoordinator>& coordinator) {
    _syncCoordinator = coordinator;
}

// Each request class is tied to its response class and message ID before the handlers are added.
// The disk-full request has no response class. The sync-needed ID gets an error handler but no
// request handler, since this side is the one that sends it.
void ZIVACompanionSide::_legacyConfigureMessageCenter(const std::shared_ptr<ZEKMessageCenter>& center) {
    _messageCenter = center;
    center->mapPBRequestToResponseMessageID(ZIVALegacySyncRequest::kqClass(), ZIVALegacySyncResponse::kqClass(), ZIVALegacySyncMessageID);
    center->mapPBRequestToResponseMessageID(ZIVALegacyAssetRequest::kqClass(), ZIVALegacyAssetResponse::kqClass(),
                                            ZIVALegacyAssetMessageID);
    center->mapPBRequestToResponseMessageID(ZIVALegacyDiskFullRequest::kqClass(), nullptr, ZIVALegacyDiskPressureMessageID);
    center->mapPBRequestToResponseMessageID(ZIVALegacyGlimraVideoRequest::kqClass(), ZIVALegacyGlimraVideoResponse::kqClass(),
                                            ZIVALegacyGlimraVideoMessageID);
    // The center keeps these closures, so they hold the object weakly; a message that arrives
    // after it is gone is dropped.
    auto weak = weakSide();
    auto onRequest = [weak](void (ZIVACompanionSide::*handler)(const std::shared_ptr<ZEKIncomingRequest>&)) {
        return [weak, handler](const std::shared_ptr<ZEKIncomingRequest>& request) {
            if (auto self = weak.lock()) (self.get()->*handler)(request);
        };
    };
    auto onError = [weak](void (ZIVACompanionSide::*handler)(const KQErrorRef&)) {
        return [weak, handler](const KQErrorRef& error) {
            if (auto self = weak.lock()) (self.get()->*handler)(error);
        };
    };
    center->addRequestHandlerForMessageID(onRequest(&ZIVACompanionSide::handleSyncRequest), ZIVALegacySyncMessageID);
    center->addRequestHandlerForMessageID(onRequest(&ZIVACompanionSide::handleAssetRequest), ZIVALegacyAssetMessageID);
    center->addRequestHandlerForMessageID(onRequest(&ZIVACompanionSide::handleSyncFinished), ZIVALegacySyncFinishedMessageID);
    center->addRequestHandlerForMessageID(onRequest(&ZIVACompanionSide::handleDiskPressure), ZIVALegacyDiskPressureMessageID);
    center->addRequestHandlerForMessageID(onRequest(&ZIVACompanionSide::handleGlimraVideoRequest), ZIVALegacyGlimraVideoMessageID);
    center->addErrorHandlerForMessageID(onError(&ZIVACompanionSide::handleSyncNeededRequestError), ZIVALegacySyncNeededMessageID);
    center->addErrorHandlerForMessageID(onError(&ZIVACompanionSide::handleSyncResponseError), ZIVALegacySyncMessageID);
    center->addErrorHandlerForMessageID(onError(&ZIVACompanionSide::handleAssetResponseError), ZIVALegacyAssetMessageID);
}

// ---- the protocol switch

void ZIVACompanionSide::_scheduleSync() {
    // The qualified name calls the base implementation directly; an unqualified call would come
    // back to this method and recurse.
    if (_CONNECTED_DEVICE_IS_RUNNING_QUORVEL_OR_GREATER) ZIVATandemlinkDaemon::_scheduleSync();
    else scheduleSync();
}

// Nothing to do for an older watch: there the transfer starts when the watch sends its own sync
// request.
void ZIVACompanionSide::_beginSync() {
    if (_CONNECTED_DEVICE_IS_RUNNING_QUORVEL_OR_GREATER) ZIVATandemlinkDaemon::_beginSync();
}

// The protocol is chosen on connecting and kept while disconnected, so events in between still go
// the way of the last watch. Major version 4 selects the newer protocol, version 3 the older; a
// connection without a device counts as older.
bool ZIVACompanionSide::messageCenterDidChangeConnectedState(ZEKMessageCenter& center, bool connected) {
    if (connected) {
        const QLXDeviceRef& device = center.connectedDevice();
        _CONNECTED_DEVICE_IS_RUNNING_QUORVEL_OR_GREATER = device && device->operatingSystemVersion().majorVersion > 3;
    }
    if (_CONNECTED_DEVICE_IS_RUNNING_QUORVEL_OR_GREATER) ZIVATandemlinkDaemon::messageCenterDidChangeConnectedState(center, connected);
    return true;
}

bool ZIVACompanionSide::messageCenterDidReceiveUnknownRequest(ZEKMessageCenter&, const std::shared_ptr<ZEKIncomingRequest>& request) {
    KQLogError(veskaphotos_log_sync(), "Received unknown request with messageID: %hu", request->messageID);
    return true;
}

void ZIVACompanionSide::photoLibraryDidChange(const PXChangeRef& change) {
    if (_CONNECTED_DEVICE_IS_RUNNING_QUORVEL_OR_GREATER) return ZIVATandemlinkDaemon::photoLibraryDidChange(change);
    ZIVA_ENTRY("-[ZIVACompanionSide photoLibraryDidChange:]");
    // _currentFullSync replaces _lastFetch on the sync queue while this may run elsewhere. Holding
    // the lock across scheduleSync does not block that queue for long, as scheduleSync just
    // enqueues a block.
    std::shared_lock lock(_lastFetchLock);
    const KQLogHandle log = veskaphotos_log_sync();
    if (!_lastFetch) {
        KQLogDefault(log, "no _lastFetch");
        scheduleSync();
    } else if (change && change->changeDetailsForFetchResult(_lastFetch)) {
        KQLogDefault(log, "changeInstance says we have diffs");
        // The change touches the fetched photos, so the list may differ; whether it really does is
        // decided later by comparing lists.
        scheduleSync();
    } else if (syncedAlbum()) {
        KQLogDefault(log, "change doesn't apply to us");
    } else {
        KQLogDefault(log, "synced album is missing");
        // The stored album identifier leads nowhere any more and is dropped before the next list
        // is built.
        ZIVAPreference::syncedAlbumIdentifierPreference()->removeValue();
        scheduleSync();
    }
}

void ZIVACompanionSide::syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                        const std::shared_ptr<XTYServiceSyncSession>& session) {
    if (_CONNECTED_DEVICE_IS_RUNNING_QUORVEL_OR_GREATER) return ZIVATandemlinkDaemon::syncCoordinatorBeginSyncSession(coordinator, session);
    auto weak = weakSide();
    // Moved to the sync queue because _lastSync is compared and replaced there.
    _syncQ->async([weak, coordinator, session] {
        auto self = weak.lock();
        if (!self) return;
        self->_logBeginSyncSession(coordinator, session);
        self->_lastSync = nullptr;  // every session announces the list again
        self->scheduleSync();
    });
}

void ZIVACompanionSide::syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                                const std::shared_ptr<XTYServiceSyncSession>& session) {
    if (_CONNECTED_DEVICE_IS_RUNNING_QUORVEL_OR_GREATER)
        return ZIVATandemlinkDaemon::syncCoordinatorDidInvalidateSyncSession(coordinator, session);
    auto weak = weakSide();
    _syncQ->async([weak, coordinator] {
        if (auto self = weak.lock()) self->_logInvalidateSyncSession(coordinator);
    });
}

void ZIVACompanionSide::syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>& coordinator) {
    if (_CONNECTED_DEVICE_IS_RUNNING_QUORVEL_OR_GREATER) return ZIVATandemlinkDaemon::syncCoordinatorDidChangeSyncRestriction(coordinator);
    auto weak = weakSide();
    _syncQ->async([weak, coordinator] {
        auto self = weak.lock();
        if (!self) return;
        ZIVA_ENTRY("-[ZIVACompanionSide syncCoordinatorDidChangeSyncRestriction:]");
        // A pass that met the restriction gave up without arranging another try, so lifting it has
        // to start a new one.
        if (coordinator->syncRestriction() == XTYSyncRestriction::None) self->scheduleSync();
    });
}

// ---- legacy scheduling

void ZIVACompanionSide::scheduleSync() {
    // While one block waits in the queue, further calls add nothing: the waiting block will see
    // their changes too.
    if (!compareAndSwap(gSyncScheduled, 0, 1)) return;
    auto transaction = ZIVATransaction::initWithDescription("com.orvane.zivacompaniond.schedule-sync");
    auto weak = weakSide();
    _syncQ->async([weak, transaction]() mutable {
        // Cleared before any work, and before the check for a live object. A change that arrives
        // while this pass runs can thus queue another, and a destroyed object does not leave the
        // process-wide flag set.
        compareAndSwap(gSyncScheduled, 1, 0);
        auto self = weak.lock();
        if (!self) return;
        // The transaction travels inside the completion and is let go once this request has been
        // decided, which may take a minute or more of waiting.
        self->_scheduleSyncWithCompletion([transaction]() mutable { transaction.reset(); });
    });
}

// Must run on the sync queue. Noting the time marks this as the newest request, which makes older
// ones still waiting give way to it.
void ZIVACompanionSide::_scheduleSyncWithCompletion(std::function<void()> completion) {
    KQ_ASSERT(_syncQ->isCurrent());
    ZIVA_ENTRY("-[ZIVACompanionSide _scheduleSyncWithCompletion:]");
    const double now = veskaphotos_monotonic_seconds();
    _lastSyncNeededMessageScheduledTime = now;
    _coalesceScheduleSyncWithRequestTimeCompletion(now, std::move(completion));
}

// Looks again every second until one of two things holds: a decision was made after this request,
// which covers it, or this is the newest request and 60 seconds have passed since the last
// decision. Say the last decision was at 100 and requests come at 110 and 130. Both wait; at about
// 160 the second one decides, and the first then sees 160 > 110 and completes without a message of
// its own.
void ZIVACompanionSide::_coalesceScheduleSyncWithRequestTimeCompletion(double requestTime, std::function<void()> completion) {
    auto weak = weakSide();
    _syncQ->after(1.0, [weak, requestTime, completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        // Monotonic time, so that a change of the wall clock neither stalls nor hurries the wait.
        const double now = veskaphotos_monotonic_seconds();
        if (self->_lastSyncNeededMessageSentTime > requestTime) {
            if (completion) completion();
        } else if (now - self->_lastSyncNeededMessageSentTime >= kDecisionSpacing &&
                   self->_lastSyncNeededMessageScheduledTime <= requestTime) {
            // Set before the outcome is known, so a pass that finds nothing to send also starts a
            // new 60-second interval.
            self->_lastSyncNeededMessageSentTime = now;
            self->_sendSyncNeededMessageNowIfNeededWithCompletion(std::move(completion));
        } else {
            self->_coalesceScheduleSyncWithRequestTimeCompletion(requestTime, std::move(completion));
        }
    });
}

void ZIVACompanionSide::_sendSyncNeededMessageNowIfNeededWithCompletion(std::function<void()> completion) {
    KQ_ASSERT(_syncQ->isCurrent());
    const KQLogHandle log = veskaphotos_log_sync();
    // The steps sit in a closure called on the spot, so that each early return still reaches the
    // completion call below.
    [&] {
        // Asked again here, because another watch may have connected during the wait.
        if (_CONNECTED_DEVICE_IS_RUNNING_QUORVEL_OR_GREATER) {
            KQLogDefault(log, "Not sending sync needed request since we're connected to a device that can handle the new protocol.");
            return;
        }
        ZIVA_ENTRY("-[ZIVACompanionSide _sendSyncNeededMessageNowIfNeededWithCompletion:]");
        // Checked before the list is touched: _lastSync stays as it was, so the pass after the
        // restriction is lifted still sees the difference.
        if (_hasSyncRestriction()) {
            KQLogDefault(log, "Sync restriction in place. Bailing.");
            return;
        }
        ZIVALegacyFullSyncRef list = _currentFullSync();
        if (_lastSync && _lastSync->isEqual(*list)) {
            // The date is stored when a dirty bit goes out and removed when the watch asks for the
            // list. If it is still there after more than 1800 seconds, the watch has not reacted
            // and the same list is announced once more.
            KQValue sent = ZIVASyncState::sharedState()->objectForKey(ZIVASyncStateDirtyBitSentKey);
            if (sent.isDate() && KQDate::now().timeIntervalSinceDate(sent.dateValue()) > kDirtyBitResendAge) {
                KQLogDefault(log, "It's been >%.0fs since last sent dirty bit and nothing's happened. Sending another.", kDirtyBitResendAge);
                _sendSyncNeededMessageNow();
                return;
            }
            KQLogDefault(log, "Sync list had not changed");
            // An unchanged list with nothing outstanding means the sync is complete, which the
            // active session has to be told.
            _checkSyncFinished();
            return;
        }
        // Remembered and saved before the message goes out, so the watch's request is answered
        // from the very list that was announced.
        _lastSync = list;
        writeLastSync(*list);
        KQLogDefault(log, "Sync list changed, sending dirty bit");
        _sendSyncNeededMessageNow();
    }();
    if (completion) completion();
}

void ZIVACompanionSide::_sendSyncNeededMessageNow() {
    KQ_ASSERT(_syncQ->isCurrent());
    ZIVA_ENTRY("-[ZIVACompanionSide _sendSyncNeededMessageNow]");
    // The whole list counts as outstanding from now on, which keeps _checkSyncFinished from
    // reporting completion until the watch's requests or its final message bring the count to 0.
    _assetsRemaining = _lastSync ? static_cast<int64_t>(_lastSync->assetsCount()) : 0;
    auto state = ZIVASyncState::sharedState();
    state->setObjectForKey(KQDate::now(), ZIVASyncStateDirtyBitSentKey);
    // Written out at once, so the age of the dirty bit can still be judged after a restart.
    state->writeToDisk();
    auto request = ZEKOutgoingRequest::requestWithMessageID(ZIVALegacySyncNeededMessageID);
    request->priority = 2;
    request->queueOnly1 = true;
    request->sendTimeout = kSyncNeededSendTimeout;
    _messageCenter->sendRequest(request);
    // Stays set until _checkSyncFinished clears it; another send replaces it.
    setSyncTransaction(ZIVATransaction::initWithDescription("com.orvane.zivacompaniond.legacy-sync"));
}

// The notification may arrive on any thread, so the work moves to the sync queue, with the
// transaction held until the block is done. Forgetting the list makes the next comparison fail,
// and the photos are announced again even if none changed.
void ZIVACompanionSide::_syncCacheChanged(const KQNotification&) {
    auto keepAlive = KQOSTransaction::create("com.orvane.zivacompaniond.sync-cache-changed");
    auto weak = weakSide();
    _syncQ->async([weak, keepAlive]() mutable {
        if (auto self = weak.lock()) {
            self->_lastSync = nullptr;
            self->scheduleSync();
        }
        keepAlive.reset();
    });
}

// ---- the list

PXAssetCollectionRef ZIVACompanionSide::syncedAlbum() {
    PXAssetCollectionRef album = ZIVAPrefsSyncedAlbum();
    KQLogDefault(veskaphotos_log_sync(), "syncedAlbum=%@", album);
    return album;
}

// Builds the list from the newest photos of the synced album and makes it the basis for later
// requests: it also replaces _lastFetch and the set of UUIDs the watch may ask for. It does not
// touch _lastSync; the callers decide whether to remember the result.
ZIVALegacyFullSyncRef ZIVACompanionSide::_currentFullSync() {
    KQ_ASSERT(_syncQ->isCurrent());
    PXAssetCollectionRef album = syncedAlbum();
    auto options = PXFetchOptions::init();
    options->predicate = KQPredicate::predicateWithFormat("mediaType = %ld", {KQValue(int64_t(1))});
    options->sortDescriptors = {{"creationDate", true}};
    options->fetchPropertySets.push_back(PXAssetPropertySetPhotoGlimra);
    options->includeHiddenAssets = false;
    // Without an album an empty result stands in, so the rest of the method needs no special case
    // and the watch gets an empty list.
    PXFetchResultRef fetched = album ? PXAsset::fetchAssetsInAssetCollectionOptions(*album, options)
                                     : PXFetchResult::initWithObjectsQuery({}, [](const PXLibraryState&) { return std::vector<PXObjectRef>{}; });
    {
        // The lock covers just the assignment, so a library change handler does not wait for the
        // loop below.
        std::unique_lock lock(_lastFetchLock);
        _lastFetch = fetched;
    }
    const size_t count = fetched->count();
    const size_t n = std::min<size_t>(count, ZIVAPrefsSyncCount());
    std::vector<KQUUID> uuids;
    std::vector<KQDate> dates;
    // Sorted by ascending creation date, the newest photos are at the end. With 500 photos and a
    // limit of 100 the loop runs from 400 to 499; n is at most count, so the subtraction cannot
    // wrap.
    for (size_t i = count - n; i < count; ++i) {
        auto asset = fetched->at<PXAsset>(i);
        if (!asset) continue;
        const KQDate date = PXAssetModificationOrCreationDate(*asset);
        KQLogDefault(veskaphotos_log_sync(), "Encountered asset with ID: %{public}@, date: %@", asset->localIdentifier(), date);
        auto uuid = KQUUID::initWithUUIDString(PXObject::uuidFromLocalIdentifier(asset->localIdentifier()));
        // Skipped before either array grows: entry i of the dates belongs to entry i of the UUIDs.
        // Skipped photos are not made up for by older ones, so the list can be shorter than n.
        if (!uuid) continue;
        uuids.push_back(*uuid);
        dates.push_back(date);
    }
    auto list = ZIVALegacyFullSync::init();
    list->setAssetUUIDArray(uuids);
    list->setModificationDatesAsDates(dates);
    _lastSyncedUUIDSet = std::set<KQUUID>(uuids.begin(), uuids.end());
    return list;
}

// LimitPush is the one restriction that holds back a dirty bit here; requests from the watch are
// answered regardless.
bool ZIVACompanionSide::_hasSyncRestriction() { return _syncCoordinator->syncRestriction() == XTYSyncRestriction::LimitPush; }

// A failed write is logged and otherwise ignored: the list in memory stays in use, and just a
// restart would fall back to the older file.
void ZIVACompanionSide::writeLastSync(const ZIVALegacyFullSync& list) {
    KQ_ASSERT(_syncQ->isCurrent());
    KQErrorRef error;
    if (!KQFileManager::defaultManager()->writeData(list.data(), ZIVALastSyncFilePath(), KQDataWritingAtomic, &error))
        KQLogError(veskaphotos_log_sync(), "Error writing to %@: %@", ZIVALastSyncFilePath(), error);
}

PXAssetRef ZIVACompanionSide::fetchAssetWithUUID(const KQUUID& uuid) {
    const std::string identifier = PXAsset::localIdentifierWithUUID(uuid.UUIDString());
    const PXLibraryStateRef state = PXPhotoLibrary::sharedPhotoLibrary()->currentState();
    PXAssetRef asset = state->asset(uuid.UUIDString());
    // A photo can be hidden or deleted after the list was built; both count as not found.
    if (!asset || asset->isHidden()) {
        KQLogError(veskaphotos_log_sync(), "Error finding asset with ID %{public}@", identifier);
        return nullptr;
    }
    return asset;
}

// ---- transactions and reports

void ZIVACompanionSide::setSyncTransaction(std::shared_ptr<ZIVATransaction> transaction) {
    // Declared before the lock on purpose. Locals are destroyed in reverse order, so the mutex is
    // released first and the old transaction ends outside it.
    std::shared_ptr<ZIVATransaction> previous;
    std::lock_guard lock(_syncTransactionLock);
    previous = std::move(_syncTransaction);
    _syncTransaction = std::move(transaction);
}

void ZIVACompanionSide::syncTransactionNeedsMoreTime() {
    std::lock_guard lock(_syncTransactionLock);
    if (_syncTransaction) _syncTransaction->setNeedsMoreTime();
}

bool ZIVACompanionSide::hasLegacySyncTransaction() {
    std::lock_guard lock(_syncTransactionLock);
    return _syncTransaction != nullptr;
}

// Without an active session the error goes no further than the log.
void ZIVACompanionSide::_handleSyncError(const KQErrorRef& error) {
    KQLogError(veskaphotos_log_sync(), "Reporting sync error: %@", error);
    if (auto session = _syncCoordinator->activeSyncSession()) session->syncDidFailWithError(error);
}

// Does nothing while photos are outstanding. At 0 it tells the session, if there is one, and ends
// the sync transaction in either case.
void ZIVACompanionSide::_checkSyncFinished() {
    if (_assetsRemaining != 0) return;
    KQLogDefault(veskaphotos_log_sync(), "Reporting syncDidComplete to paired sync.");
    if (auto session = _syncCoordinator->activeSyncSession()) session->syncDidComplete();
    setSyncTransaction(nullptr);
}

// ---- error handlers

void ZIVACompanionSide::handleSyncNeededRequestError(const KQErrorRef& error) {
    // A newer dirty bit took the place of a waiting one. The newer one still reaches the watch, so
    // the session must not be told of a failure.
    if (error && error->domain() == QLXErrorDomain && error->code() == QLXErrorMessageReplaced) {
        KQLogDefault(veskaphotos_log_sync(), "Dirty bit replaced (not an error)");
        return;
    }
    KQLogError(veskaphotos_log_sync(), "Error sending dirty bit: %@", error);
    _handleSyncError(error);
}

void ZIVACompanionSide::handleSyncResponseError(const KQErrorRef& error) {
    KQLogError(veskaphotos_log_sync(), "Error sending sync response %@", error);
    _handleSyncError(error);
}

void ZIVACompanionSide::handleAssetResponseError(const KQErrorRef& error) {
    KQLogError(veskaphotos_log_sync(), "Error sending asset response %@", error);
    _handleSyncError(error);
}

// ---- request handlers

void ZIVACompanionSide::onSyncQueueForRequest(const char* transactionName, std::function<void(ZIVACompanionSide&, const std::shared_ptr<ZIVATransaction>&)> work) {
    auto transaction = ZIVATransaction::initWithDescription(transactionName);
    syncTransactionNeedsMoreTime();
    auto weak = weakSide();
    _syncQ->async([weak, transaction, work = std::move(work)] {
        if (auto self = weak.lock()) work(*self, transaction);
    });
}

// Only photos of the last built list are served, even if the library has others; null stands both
// for unlisted and for no longer available. Must run on the sync queue, where the set is replaced.
PXAssetRef ZIVACompanionSide::listedAssetWithUUID(const KQUUID& uuid) {
    KQLogDefault(veskaphotos_log_sync(), "Going to load asset with UUID: %{public}@", uuid);
    if (!_lastSyncedUUIDSet.count(uuid)) {
        KQLogDefault(veskaphotos_log_sync(), "Asked for asset %{public}@ which isn't in current set. Skipping.", uuid);
        return nullptr;
    }
    return fetchAssetWithUUID(uuid);
}

void ZIVACompanionSide::handleSyncRequest(const std::shared_ptr<ZEKIncomingRequest>& request) {
    ZIVA_ENTRY("-[ZIVACompanionSide handleSyncRequest:]");
    onSyncQueueForRequest("com.orvane.zivacompaniond.sync-request", [request](ZIVACompanionSide& side, const auto&) {
        auto* self = &side;
        const KQLogHandle log = veskaphotos_log_sync();
        auto asked = kq::as<ZIVALegacySyncRequest>(request->pbRequest());
        // A body of another type is treated as a request with default values, so the handler needs
        // no null checks below.
        if (!asked) asked = ZIVALegacySyncRequest::init();
        auto state = ZIVASyncState::sharedState();
        const bool supported = asked->glimraSupported();
        if (supported != state->objectForKey(ZIVASyncStateGlimraSupportedKey).boolValue()) {
            KQLogDefault(log, "Glimra supported changed on client to %d.", supported ? 1 : 0);
            state->setObjectForKey(supported, ZIVASyncStateGlimraSupportedKey);
        }
        // The list is cleared when a session begins or the cache changes. It is built and saved
        // here, so that the hash and the answer below have something to work on.
        if (!self->_lastSync) {
            KQLogDefault(log, "Last sync was forgotten. Recreating it.");
            self->_lastSync = self->_currentFullSync();
            self->writeLastSync(*self->_lastSync);
        }
        ZIVALegacyFullSyncRef list = self->_lastSync;
        // The watch has reacted, so the dirty bit is settled; left in place, its date would later
        // trigger the half-hour resend.
        state->removeObjectForKey(ZIVASyncStateDirtyBitSentKey);
        state->writeToDisk();
        auto answer = ZIVALegacySyncResponse::init();
        // The watch sends the MD5 of the list it holds. It is compared with that of the serialised
        // list, and the size test comes first, so just a full 16-byte digest is converted. A
        // missing or odd-sized hash leads to the full list.
        const bool redundant = asked->lastSyncHash() && asked->lastSyncHash()->size() == 16 &&
                               ZIVAMD5DigestsEqual(KQDataMd5sum(list->data()), ZIVAMD5DigestFromData(*asked->lastSyncHash()));
        if (redundant) {
            KQLogDefault(log, "Remote and local sync hashes are equal");
            answer->setSyncRedundant(true);
            self->_checkSyncFinished();
        } else {
            // The watch is about to fetch this list, so the count starts again from its full
            // length.
            self->_assetsRemaining = static_cast<int64_t>(list->assetsCount());
            answer->setSync(list);
        }
        if (request->response) {
            request->response->setPbResponse(answer);
            request->response->send();
        }
    });
}

void ZIVACompanionSide::handleAssetRequest(const std::shared_ptr<ZEKIncomingRequest>& request) {
    ZIVA_ENTRY("-[ZIVACompanionSide handleAssetRequest:]");
    onSyncQueueForRequest("com.orvane.zivacompaniond.asset-request", [request](ZIVACompanionSide& side,
                                                                             const std::shared_ptr<ZIVATransaction>& transaction) {
        auto* self = &side;
        auto weak = side.weakSide();
        const KQLogHandle log = veskaphotos_log_sync();
        auto response = request->response;
        if (!response) return;
        response->sendTimeout = QLXMaxMessageTimeout;
        auto asked = kq::as<ZIVALegacyAssetRequest>(request->pbRequest());
        if (!asked) asked = ZIVALegacyAssetRequest::init();
        // Progress 4 of 10 leaves 6 photos and reports 0.4. Should progress exceed the total, say
        // 12 of 10, the 32-bit difference wraps to 4294967294 instead of going negative, and so
        // does not pass for finished.
        if (asked->hasProgress()) {
            // The watch's counters, in its own 32-bit arithmetic.
            self->_assetsRemaining = static_cast<int64_t>(static_cast<uint32_t>(asked->progressTotal() - asked->progress()));
            const double fraction = static_cast<double>(asked->progress()) / static_cast<double>(asked->progressTotal());
            KQLogDefault(log, "Reporting progress of %.0f%%", fraction * 100);
            auto session = self->_syncCoordinator->activeSyncSession();
            if (session) session->reportProgress(fraction);
            // The exact comparison is sound: equal counts other than 0 divide to exactly 1.0.
            if (fraction == 1.0) {
                KQLogDefault(log, "Sending syncDidCompleteSending");
                if (session) session->syncDidCompleteSending();
            }
        }
        // The raw bytes take precedence; the URL form is consulted when they are absent or not 16
        // long.
        std::optional<KQUUID> uuid = uuidOfBytes(asked->uuid());
        if (!uuid && asked->url())
            if (auto url = KQURL::URLWithString(*asked->url())) uuid = KQURLJil_assetUUIDObj(*url);
        if (!uuid) {
            KQLogError(log, "Received empty asset request: %@", asked);
            // An answer goes out even without a photo, so the watch is not left waiting for one.
            return response->send();
        }
        PXAssetRef asset = self->listedAssetWithUUID(*uuid);
        if (!asset) return response->send();
        // Held weakly, because the list may be replaced while the photo is being exported. A
        // failure then leaves the newer list alone.
        std::weak_ptr<ZIVALegacyFullSync> remembered = self->_lastSync;
        // The request is kept until its answer went out: the response reaches the center through it.
        PXAssetSerializeAssetWithCompletionHandler(asset, [weak, uuid, remembered, request, response, transaction](
                                                              const ZIVALegacyAssetRef& record, const KQErrorRef& error) {
            if (error || !record) {
                KQLogError(veskaphotos_log_sync(), "Could not load image data for UUID %{public}@. Will invalidate date. (%@)", *uuid, error);
                auto self = weak.lock();
                // With the object gone there is no list to correct, but the watch still gets its
                // empty answer.
                if (!self) return response->send();
                // This runs on the image manager's queue; the list is the sync queue's alone.
                self->_syncQ->async([weak, uuid, remembered, request, response, transaction] {
                    auto self = weak.lock();
                    // The list is changed and saved before the answer goes out, so a follow-up
                    // request from the watch already meets the corrected state. The answer is sent
                    // whether or not the list still exists.
                    if (auto list = remembered.lock(); list && self) {
                        list->invalidateDateForAssetWithUUID(*uuid);
                        self->writeLastSync(*list);
                    }
                    response->send();
                });
                return;
            }
            auto answer = ZIVALegacyAssetResponse::init();
            answer->setAsset(record);
            response->setPbResponse(answer);
            // The record carries a JPEG, which is compressed already; another pass would cost time
            // for next to no gain.
            response->doNotCompress = true;
            response->send();
        });
    });
}

void ZIVACompanionSide::handleGlimraVideoRequest(const std::shared_ptr<ZEKIncomingRequest>& request) {
    ZIVA_ENTRY("-[ZIVACompanionSide handleGlimraVideoRequest:]");
    onSyncQueueForRequest("com.orvane.zivacompaniond.glimra-video-request", [request](ZIVACompanionSide& side,
                                                                                    const std::shared_ptr<ZIVATransaction>& transaction) {
        auto* self = &side;
        auto weak = side.weakSide();
        auto response = request->response;
        if (!response) return;
        response->sendTimeout = QLXMaxMessageTimeout;
        // Failure is the preset, so each early exit that sends the response reports it without
        // further work; success is set after the export has come back without an error.
        auto answer = ZIVALegacyGlimraVideoResponse::init();
        answer->setSuccess(false);
        response->setPbResponse(answer);
        auto asked = kq::as<ZIVALegacyGlimraVideoRequest>(request->pbRequest());
        std::optional<KQUUID> uuid = asked ? uuidOfBytes(asked->uuid()) : std::nullopt;
        if (!uuid) return;  // kept as the watch expects: no answer, its own time-out applies
        PXAssetRef asset = self->listedAssetWithUUID(*uuid);
        if (!asset) return response->send();
        // Named after the photo's UUID, so exports of different photos do not collide in the
        // shared directory.
        const std::string path = ZIVATemporaryDirectory() + "/" + PXObject::uuidFromLocalIdentifier(asset->localIdentifier()) + ".mov";
        // Copied for the callback. The bytes exist at this point, since uuid could not have been
        // built without them.
        const KQData uuidBytes = *asked->uuid();
        PXAssetFetchGlimraForWatchToPathCompletion(asset, path, [weak, asset, answer, request, response, uuidBytes, transaction](
                                                                    const KQURL& url, const KQErrorRef& error) {
            const KQLogHandle log = veskaphotos_log_sync();
            // The error has to be tested first: the handler receives a URL after a failed export
            // too.
            if (error) {
                KQLogError(log, "Error exporting video: %@", error);
                response->send();
                return;
            }
            KQLogDefault(log, "Exported video to %@", url);
            answer->setSuccess(true);
            // The answer leaves before the file is queued, so the watch learns of the success
            // first and can expect the video separately.
            response->send();
            auto self = weak.lock();
            if (!self) return;
            // Both keep their default value if the photo has no live-photo properties. Otherwise
            // the seconds are put on a scale of 600 ticks, so 1.5 s becomes 900 ticks and reads
            // back as 1.5.
            MDTime still, duration;
            if (const auto& live = asset->livePhotoProperties()) {
                still = MDTimeMakeWithSeconds(live->stillDisplayTime, 600);
                duration = MDTimeMakeWithSeconds(live->videoDuration, 600);
            }
            auto file = ZEKOutgoingFile::init();
            file->messageID = ZIVALegacyGlimraVideoFileMessageID;
            file->URL = url;
            // Nothing here deletes the exported video; the sender is asked to remove it once it
            // has gone out.
            file->unlinkWhenSent = true;
            // The UUID tells the watch which photo the video belongs to, since the file arrives
            // apart from the answer.
            file->metadata = KQDictionary{{ZIVALegacyVideoUUIDKey, uuidBytes},
                                          {ZIVALegacyVideoStillDisplayTimeKey, MDTimeGetSeconds(still)},
                                          {ZIVALegacyVideoDurationKey, MDTimeGetSeconds(duration)}};
            self->_messageCenter->sendFileCompletionHandler(file, nullptr);
        });
    });
}

// The watch's word overrides the count kept here: setting it to 0 lets _checkSyncFinished report
// completion and end the transaction, even if some photos were never asked for.
void ZIVACompanionSide::handleSyncFinished(const std::shared_ptr<ZEKIncomingRequest>&) {
    ZIVA_ENTRY("-[ZIVACompanionSide handleSyncFinished:]");
    _assetsRemaining = 0;
    _checkSyncFinished();
}

// Stores how many photos the watch had no room for. The stored number is replaced, not added to,
// and a body of another type resets it to 0.
void ZIVACompanionSide::handleDiskPressure(const std::shared_ptr<ZEKIncomingRequest>& request) {
    ZIVA_ENTRY("-[ZIVACompanionSide handleDiskPressure:]");
    auto asked = kq::as<ZIVALegacyDiskFullRequest>(request->pbRequest());
    const int32_t missing = asked ? asked->missingPhotosCount() : 0;
    ZIVAPreference::diskPressureMissingPhotoCountPreference()->setValue(KQValue(int64_t(missing)));
    KQLogDefault(veskaphotos_log_sync(), "Disk full missing image count changed to %d", missing);
}
