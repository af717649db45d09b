#include "faces/sync/QELDSyncController.h"

#include <algorithm>

#include "faces/store/QELDActivityTracker.h"
#include "faces/sync/QELDFaceArchive.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/faces/QELDaemonEnvironment.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELSyncSinks.h"
#include "platform/kits/faces/ZLVDevice.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(QELDSyncController)

namespace {

KQLogHandle logSync() { return QELLoggingObjectForDomain(5); }
std::shared_ptr<KQFileManager> files() { return KQFileManager::defaultManager(); }

const char* const kBusyTransaction = "com.orvane.qeld.synccontroller.busy";
const char* const kOutgoingSessionTransaction = "com.orvane.qeld.synccontroller.outgoingsession";
const char* const kIncomingSessionTransaction = "com.orvane.qeld.synccontroller.incomingsession";
const char* const kLibraryValidationTransaction = "com.orvane.qeld.synccontroller.libraryvalidation";
const char* const kGuardTransaction = "com.orvane.qeld.synccontroller.outgoingsessionrequested";
const char* const kGuardActivity = "outgoing-sync-session-activity";

const char* const kOutgoingFile = "outgoing-messages.plist";
const char* const kIncomingFile = "incoming-messages.plist";
const char* const kStoreStatusFile = "store-status.plist";
const char* const kComplicationStatusFile = "complication-store-status.plist";

// Watches older than this are not synced.
constexpr uint32_t kFirstSyncedVersion = 0x30000;

std::string uuidText(const std::optional<KQUUID>& uuid) { return uuid ? uuid->UUIDString() : std::string("(null)"); }

std::shared_ptr<QELDSyncMessage> faceMessage(int64_t type, const KQUUID& uuid) {
    return QELDSyncMessage::messageOfTypeWithFaceUUID(type, uuid);
}

void removeFolder(const std::optional<std::string>& folder) {
    if (folder) files()->removeItemAtPath(*folder);
}

}  // namespace

// ---- creation ------------------------------------------------------------------------------

QELDSyncController::QELDSyncController() : queue_(KQQueue::serial("com.orvane.qeld.synccontroller")) {}

std::shared_ptr<QELDSyncController> QELDSyncController::init() {
    auto controller = std::shared_ptr<QELDSyncController>(new QELDSyncController());
    controller->setUp();
    return controller;
}

std::shared_ptr<QELDSyncController> QELDSyncController::sharedInstance() {
    return KQShared<QELDSyncController>::get([] { return init(); });
}

std::shared_ptr<QELDSyncController> QELDSyncController::self() {
    return std::static_pointer_cast<QELDSyncController>(shared_from_this());
}

void QELDSyncController::setUp() {
    auto me = self();
    tandemlinkWrapper_ = QELDTandemlinkWrapper::initAsMaster(false);
    tandemlinkWrapper_->setDelegate(std::weak_ptr<QELDSyncDelegate>(std::shared_ptr<QELDSyncDelegate>(me)));
    loadPersistedState();
    QELDCollectionCoordinator::sharedInstance()->addCollectionLifecycleObserver(me);
    QELDComplicationStoreCoordinator::sharedInstance()->addComplicationCollectionLifecycleObserver(me);
    _onQueue_async([me] {
        me->_queue_applyIncomingMessageLists();
        me->tandemlinkWrapper_->resume();
        me->_queue_requestSyncIfNecessary();
    });
}

std::string QELDSyncController::syncDirectoryForDeviceUUID(const DeviceKey& deviceUUID) {
    return QELHomeDirectory() + "/Sync/" + (deviceUUID ? deviceUUID->UUIDString() : std::string("Global"));
}

void QELDSyncController::loadPersistedState() {
    const std::string root = QELHomeDirectory() + "/Sync";
    auto names = files()->contentsOfDirectoryAtPath(root);
    if (!names) return;
    for (const auto& name : *names) {
        DeviceKey key;
        if (name != "Global") {
            key = KQUUID::initWithUUIDString(name);
            if (!key) continue;
        }
        const std::string folder = root + "/" + name;
        auto load = [&](const char* file, auto& table, auto open) {
            const std::string path = folder + "/" + file;
            if (files()->fileExistsAtPath(path)) table[key] = open(path);
        };
        load(kOutgoingFile, outgoingMessageLists_, [](const std::string& p) { return QELDMessageList::initWithPersistencePath(p); });
        load(kIncomingFile, incomingMessageLists_, [](const std::string& p) { return QELDMessageList::initWithPersistencePath(p); });
        load(kStoreStatusFile, storeStatuses_, [](const std::string& p) { return QELDStoreStatus::initWithPersistencePath(p); });
        load(kComplicationStatusFile, complicationStoreStatuses_,
             [](const std::string& p) { return QELDStoreStatus::initWithPersistencePath(p); });
    }
}

void QELDSyncController::cleanupOrphanedSyncDirectoriesWithCurrentDeviceUUIDs(const std::set<KQUUID>& uuids) {
    KQLogDefault(logSync(), "Cleaning up orphaned sync directories...");
    const std::string root = QELHomeDirectory() + "/Sync";
    auto names = files()->contentsOfDirectoryAtPath(root);
    if (!names) return;
    for (const auto& name : *names) {
        auto uuid = KQUUID::initWithUUIDString(name);
        if (!uuid || uuids.count(*uuid)) continue;
        KQLogDefault(logSync(), "...deleting sync data for device uuid %@", uuid->UUIDString());
        const std::string folder = root + "/" + name;
        // Clearing deletes the lists' payload files, which live outside the folder.
        QELDMessageList::initWithPersistencePath(folder + "/" + kIncomingFile)->clearAllMessages();
        QELDMessageList::initWithPersistencePath(folder + "/" + kOutgoingFile)->clearAllMessages();
        files()->removeItemAtPath(folder);
    }
}

// ---- queue, guard, lists, statuses and stores ------------------------------------------------

void QELDSyncController::_onQueue_async(std::function<void()> block) {
    QELDAsyncInTransaction(queue_, kBusyTransaction, std::move(block));
}

void QELDSyncController::_queue_beginGuardingOutgoingSessionRequest() {
    if (guardingOutgoingSessionRequest_) return;
    QELDBeginTransaction(kGuardTransaction);
    QELDActivityTracker::sharedInstance()->beginActivity(kGuardActivity);
    guardingOutgoingSessionRequest_ = true;
}

void QELDSyncController::_queue_endGuardingOutgoingSessionRequest() {
    if (!guardingOutgoingSessionRequest_) return;
    QELDEndTransaction(kGuardTransaction);
    QELDActivityTracker::sharedInstance()->endActivity(kGuardActivity);
    guardingOutgoingSessionRequest_ = false;
}

namespace {

template <class Table, class Open>
auto entryFor(Table& table, const QELDSyncController::DeviceKey& key, const char* file, Open open) {
    auto it = table.find(key);
    if (it != table.end()) return it->second;
    const std::string folder = QELDSyncController::syncDirectoryForDeviceUUID(key);
    files()->createDirectoryAtPath(folder, true, {});
    auto entry = open(folder + "/" + file);
    table[key] = entry;
    return entry;
}

}  // namespace

std::shared_ptr<QELDMessageList> QELDSyncController::_queue_outgoingMessageListForDeviceUUID(const DeviceKey& key) {
    return entryFor(outgoingMessageLists_, key, kOutgoingFile,
                    [](const std::string& p) { return QELDMessageList::initWithPersistencePath(p); });
}

std::shared_ptr<QELDMessageList> QELDSyncController::_queue_incomingMessageListForDeviceUUID(const DeviceKey& key) {
    return entryFor(incomingMessageLists_, key, kIncomingFile,
                    [](const std::string& p) { return QELDMessageList::initWithPersistencePath(p); });
}

std::shared_ptr<QELDStoreStatus> QELDSyncController::_queue_storeStatusForDeviceUUID(const DeviceKey& key) {
    return entryFor(storeStatuses_, key, kStoreStatusFile,
                    [](const std::string& p) { return QELDStoreStatus::initWithPersistencePath(p); });
}

std::shared_ptr<QELDStoreStatus> QELDSyncController::_queue_complicationStoreStatusForDeviceUUID(const DeviceKey& key) {
    return entryFor(complicationStoreStatuses_, key, kComplicationStatusFile,
                    [](const std::string& p) { return QELDStoreStatus::initWithPersistencePath(p); });
}

namespace {

template <class Store>
std::shared_ptr<Store> held(const std::map<QELDSyncController::DeviceKey, std::weak_ptr<Store>>& table,
                            const QELDSyncController::DeviceKey& key) {
    auto it = table.find(key);
    return it == table.end() ? nullptr : it->second.lock();
}

// Waits, without a limit, for the coordinator's handler (it runs on the coordinator's callout queue).
template <class Store, class Request>
std::shared_ptr<Store> waitForStore(const Request& request) {
    auto ready = KQSemaphore::create(0);
    std::shared_ptr<Store> store;
    request([&store, ready](const std::shared_ptr<Store>& s) {
        store = s;
        ready->signal();
    });
    ready->wait();
    return store;
}

}  // namespace

QELDCollectionStoreRef QELDSyncController::_queue_checkoutLibraryStoreForDeviceUUID(const DeviceKey& key) {
    auto coordinator = QELDCollectionCoordinator::sharedInstance();
    if (auto store = held(stores_, key)) {
        coordinator->checkoutStore(store);
        return store;
    }
    auto store = waitForStore<QELDCollectionStore>([&](QELDCollectionCoordinator::CheckoutHandler handler) {
        coordinator->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(QELCollectionIdentifierLibraryFaces, key,
                                                                               std::move(handler));
    });
    if (store) stores_[key] = store;
    return store;
}

QELDComplicationStoreRef QELDSyncController::_queue_checkoutComplicationStoreForDeviceUUID(const DeviceKey& key) {
    auto coordinator = QELDComplicationStoreCoordinator::sharedInstance();
    if (auto store = held(complicationStores_, key)) {
        coordinator->checkoutStore(store);
        return store;
    }
    auto store = waitForStore<QELDComplicationStore>([&](QELDComplicationStoreCoordinator::CheckoutHandler handler) {
        coordinator->checkoutStoreForComplicationCollectionIdentifierDeviceUUIDWithHandler(
            QELComplicationColletionIdentiferRemoteComplications, key, std::move(handler));
    });
    if (store) complicationStores_[key] = store;
    return store;
}

// ---- store lifecycle ---------------------------------------------------------------------------

void QELDSyncController::collectionStoreHasBeenCreated(const QELDCollectionStoreRef& store) {
    // Gallery collections are not synced.
    if (!store || store->collectionIdentifier() != QELCollectionIdentifierLibraryFaces) return;
    auto me = self();
    _onQueue_async([me, store] {
        me->stores_[store->deviceUUID()] = store;
        store->setSyncObserverWithSeqId(me, me->_queue_storeStatusForDeviceUUID(store->deviceUUID())->seqId());
    });
}

void QELDSyncController::collectionStoreWillBePurged(const QELDCollectionStoreRef& store) {
    if (!store || store->collectionIdentifier() != QELCollectionIdentifierLibraryFaces) return;
    queue_->sync([&] {
        store->clearSyncObserver();
        stores_.erase(store->deviceUUID());
    });
}

void QELDSyncController::complicationCollectionStoreHasBeenCreated(const QELDComplicationStoreRef& store) {
    if (!store) return;
    auto me = self();
    _onQueue_async([me, store] {
        me->complicationStores_[store->deviceUUID()] = store;
        store->setSyncObserverWithSeqId(me, me->_queue_complicationStoreStatusForDeviceUUID(store->deviceUUID())->seqId());
    });
}

void QELDSyncController::complicationCollectionStoreWillBePurged(const QELDComplicationStoreRef& store) {
    if (!store) return;
    queue_->sync([&] {
        store->clearSyncObserver();
        complicationStores_.erase(store->deviceUUID());
    });
}

// ---- store changes -----------------------------------------------------------------------------

void QELDSyncController::recordSeqId(const DeviceKey& key, bool complication, uint64_t seqId) {
    auto status = complication ? _queue_complicationStoreStatusForDeviceUUID(key) : _queue_storeStatusForDeviceUUID(key);
    status->setSeqId(seqId);
}

void QELDSyncController::listChange(const DeviceKey& key, bool complication,
                                    std::vector<std::shared_ptr<QELDSyncMessage>> messages, uint64_t seqId,
                                    QELDAcknowledge acknowledge) {
    auto me = self();
    _onQueue_async([me, key, complication, messages = std::move(messages), seqId, acknowledge] {
        auto list = me->_queue_outgoingMessageListForDeviceUUID(key);
        for (const auto& message : messages) list->enqueueMessage(message);
        me->recordSeqId(key, complication, seqId);
        me->_queue_requestSyncIfNecessary();
        if (acknowledge) acknowledge();
    });
}

void QELDSyncController::collectionStoreLoadOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdAcknowledge(
    const QELDCollectionStoreRef& store, const std::vector<KQUUID>&, const std::optional<KQUUID>&, const QELDFacesByUUID&,
    uint64_t seqId, QELDAcknowledge acknowledge) {
    KQLogDefault(logSync(), "collectionStore (seqId = %@) did full reload -- will request reset sync", std::to_string(seqId));
    auto me = self();
    const DeviceKey key = store->deviceUUID();
    _onQueue_async([me, key, seqId, acknowledge] {
        auto status = me->_queue_storeStatusForDeviceUUID(key);
        status->setNeedsResetSync(true);
        status->setSeqId(seqId);
        me->_queue_requestSyncIfNecessary();
        if (acknowledge) acknowledge();
    });
}

void QELDSyncController::collectionStoreDidUpdateSelectedUUIDSeqId(const QELDCollectionStoreRef& store,
                                                                   const std::optional<KQUUID>& uuid, uint64_t seqId) {
    KQLogDefault(logSync(), "collectionStore (seqId = %@) did update selected uuid: %@", std::to_string(seqId), uuidText(uuid));
    listChange(store->deviceUUID(), false, {QELDSyncMessage::messageOfType(QELDSyncMessageTypeSelectedFace)}, seqId);
}

void QELDSyncController::collectionStoreDidUpdateOrderedUUIDsSeqId(const QELDCollectionStoreRef& store,
                                                                   const std::vector<KQUUID>&, uint64_t seqId) {
    KQLogDefault(logSync(), "collectionStore (seqId = %@) did update ordered uuids", std::to_string(seqId));
    listChange(store->deviceUUID(), false, {QELDSyncMessage::messageOfType(QELDSyncMessageTypeFaceOrder)}, seqId);
}

void QELDSyncController::collectionStoreDidUpdateFaceForUUIDWithConfigurationSeqId(
    const QELDCollectionStoreRef& store, const KQUUID& uuid, const std::shared_ptr<QELFaceConfiguration>& configuration,
    uint64_t seqId) {
    KQLogDefault(logSync(), "collectionStore (seqId = %@) did update face for uuid '%@' with configuration: %@",
                 std::to_string(seqId), uuid.UUIDString(), configuration ? configuration->description() : "(null)");
    listChange(store->deviceUUID(), false, {faceMessage(QELDSyncMessageTypeFaceConfiguration, uuid)}, seqId);
}

void QELDSyncController::collectionStoreDidUpdateFaceForUUIDWithResourceDirectorySeqIdAcknowledge(
    const QELDCollectionStoreRef& store, const KQUUID& uuid, const std::optional<std::string>& resourceDirectory,
    uint64_t seqId, QELDAcknowledge acknowledge) {
    KQLogDefault(logSync(), "collectionStore (seqId = %@) did update face for uuid '%@' with resource directory: %@",
                 std::to_string(seqId), uuid.UUIDString(), resourceDirectory.value_or("(null)"));
    listChange(store->deviceUUID(), false, {faceMessage(QELDSyncMessageTypeFaceResources, uuid)}, seqId,
               std::move(acknowledge));
}

void QELDSyncController::collectionStoreDidAddFaceForUUIDSeqId(const QELDCollectionStoreRef& store,
                                                               const std::shared_ptr<QELFace>& face, const KQUUID& uuid,
                                                               uint64_t seqId) {
    KQLogDefault(logSync(), "collectionStore (seqId = %@) did add face for uuid '%@': %@", std::to_string(seqId),
                 uuid.UUIDString(), face ? face->description() : "(null)");
    listChange(store->deviceUUID(), false,
               {faceMessage(QELDSyncMessageTypeAddFace, uuid), QELDSyncMessage::messageOfType(QELDSyncMessageTypeFaceOrder)},
               seqId);
}

void QELDSyncController::collectionStoreDidRemoveFaceOfStyleForUUIDSeqIdAcknowledge(const QELDCollectionStoreRef& store,
                                                                                    int64_t faceStyle, const KQUUID& uuid,
                                                                                    uint64_t seqId,
                                                                                    QELDAcknowledge acknowledge) {
    KQLogDefault(logSync(), "collectionStore (seqId = %@) did remove face of style %@ for uuid '%@'", std::to_string(seqId),
                 std::to_string(faceStyle), uuid.UUIDString());
    listChange(store->deviceUUID(), false, {faceMessage(QELDSyncMessageTypeRemoveFace, uuid)}, seqId,
               std::move(acknowledge));
}

void QELDSyncController::collectionStoreDidUpgradeFaceForUUIDSeqId(const QELDCollectionStoreRef& store,
                                                                   const std::shared_ptr<QELFace>& face,
                                                                   const KQUUID& uuid, uint64_t seqId) {
    KQLogDefault(logSync(), "collectionStore (seqId = %@) did upgrade face for uuid '%@': %@", std::to_string(seqId),
                 uuid.UUIDString(), face ? face->description() : "(null)");
    listChange(store->deviceUUID(), false, {faceMessage(QELDSyncMessageTypeUpgradeFace, uuid)}, seqId);
}

void QELDSyncController::collectionStoreDidSuppressNotificationForSeqId(const QELDCollectionStoreRef& store,
                                                                        uint64_t seqId) {
    KQLogDefault(logSync(), "collectionStore seqId = %@", std::to_string(seqId));
    auto me = self();
    const DeviceKey key = store->deviceUUID();
    _onQueue_async([me, key, seqId] { me->recordSeqId(key, false, seqId); });
}

void QELDSyncController::complicationStoreLoadFullCollectionWithLocalizableSampleTemplatesSeqId(
    const QELDComplicationStoreRef& store, const QELDSampleDataByClient&, uint64_t seqId) {
    KQLogDefault(logSync(), "complicationStore did full reload -- will request reset sync");
    auto me = self();
    const DeviceKey key = store->deviceUUID();
    _onQueue_async([me, key, seqId] {
        auto status = me->_queue_complicationStoreStatusForDeviceUUID(key);
        status->setNeedsResetSync(true);
        status->setSeqId(seqId);
        me->_queue_requestSyncIfNecessary();
    });
}

void QELDSyncController::complicationStoreDidUpdateLocalizableSampleTemplateForClientIdentifierFamilySeqId(
    const QELDComplicationStoreRef& store, const std::shared_ptr<ZLVComplicationTemplate>&,
    const std::string& clientIdentifier, ZLVComplicationFamily family, uint64_t seqId) {
    KQLogDefault(logSync(), "complicationStore did update template of family %@ for client '%@'",
                 ZLVStringForComplicationFamily(family), clientIdentifier);
    listChange(store->deviceUUID(), true,
               {QELDSyncMessage::messageOfTypeWithComplicationClientIdFamily(QELDSyncMessageTypeComplicationTemplate,
                                                                            clientIdentifier, static_cast<int64_t>(family))},
               seqId);
}

void QELDSyncController::complicationStoreDidRemoveComplicationForClientIdentifierSeqId(
    const QELDComplicationStoreRef& store, const std::string& clientIdentifier, uint64_t seqId) {
    KQLogDefault(logSync(), "complicationStore did remove complication for client '%@'", clientIdentifier);
    listChange(store->deviceUUID(), true,
               {QELDSyncMessage::messageOfTypeWithComplicationClientIdFamily(QELDSyncMessageTypeRemoveComplicationClient,
                                                                            clientIdentifier, std::nullopt)},
               seqId);
}

void QELDSyncController::complicationStoreDidSuppressNotificationForSeqId(const QELDComplicationStoreRef& store,
                                                                          uint64_t seqId) {
    KQLogDefault(logSync(), "complicationStore seqId is now %@", std::to_string(seqId));
    auto me = self();
    const DeviceKey key = store->deviceUUID();
    _onQueue_async([me, key, seqId] { me->recordSeqId(key, true, seqId); });
}

// ---- sync requests -------------------------------------------------------------------------------

void QELDSyncController::_queue_requestSyncIfNecessaryAndForceDeltaRequestOtherwise(bool force) {
    auto device = QELDActivePairedDevice();
    // Without an active watch there is nothing to sync with, and no build to follow.
    if (!device) return;
    const uint32_t version = ZLVDeviceVXProductVersionForVXDevice(device);
    const DeviceKey key = ZLVDeviceUUIDForVXDevice(device);
    if (version < kFirstSyncedVersion) {
        if (key && buildObservedDevices_.insert(*key).second)
            device->addPropertyObserverForPropertyChanges(self(), {VXDevicePropertySystemBuildVersion});
        KQLogDefault(logSync(), "sync request ignored because active trovik is older than Sunvar - Brisel=%u", version);
        return;
    }
    const bool collectionNeedsReset = _queue_storeStatusForDeviceUUID(key)->needsResetSync();
    const bool complicationNeedsReset = _queue_complicationStoreStatusForDeviceUUID(key)->needsResetSync();
    if (collectionNeedsReset || complicationNeedsReset) {
        KQLogDefault(logSync(), "requesting reset sync (needed for collection: %@, complication: %@)",
                     KQString::yesNo(collectionNeedsReset), KQString::yesNo(complicationNeedsReset));
        tandemlinkWrapper_->requestResetSync();
        if (tandemlinkWrapper_->isMaster()) _queue_beginGuardingOutgoingSessionRequest();
    } else if (_queue_outgoingMessageListForDeviceUUID(key)->hasMessages() || force) {
        tandemlinkWrapper_->requestDeltaSync();
        _queue_beginGuardingOutgoingSessionRequest();
    }
}

void QELDSyncController::devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>&,
                                                          const std::string& property, const KQValue&) {
    if (property != VXDevicePropertySystemBuildVersion) return;
    KQLogDefault(logSync(), "VXDevicePropertySystemBuildVersion did change. enqueuing sync request");
    auto me = self();
    _onQueue_async([me] { me->_queue_requestSyncIfNecessary(); });
}

// ---- outgoing sessions ---------------------------------------------------------------------------

void QELDSyncController::clearSessionFields() {
    sessionMessageList_.reset();
    sessionStoreStatus_.reset();
    sessionComplicationStoreStatus_.reset();
    sessionStore_.reset();
    sessionComplicationStore_.reset();
    sessionIsResetSync_ = false;
    outgoingSessionMessageEnumerator_.reset();
}

void QELDSyncController::outgoingSyncSessionDidStart(bool isResetSync) {
    queue_->sync([&] {
        QELDBeginTransaction(kOutgoingSessionTransaction);
        const DeviceKey key = ZLVDeviceUUIDForVXDevice(tandemlinkWrapper_->pairedDevice());
        KQLogDefault(logSync(), "outgoing session (reset=%@) did start for device with UUID: %@", KQString::yesNo(isResetSync),
                     uuidText(key));
        sessionStore_ = _queue_checkoutLibraryStoreForDeviceUUID(key);
        sessionComplicationStore_ = _queue_checkoutComplicationStoreForDeviceUUID(key);
        sessionStoreStatus_ = _queue_storeStatusForDeviceUUID(key);
        sessionComplicationStoreStatus_ = _queue_complicationStoreStatusForDeviceUUID(key);
        sessionIsResetSync_ = isResetSync;
        if (isResetSync) {
            _queue_outgoingMessageListForDeviceUUID(key)->clearAllMessages();
            auto list = QELDMessageList::initWithPersistencePath(std::nullopt);
            if (sessionStore_)
                for (const auto& uuid : sessionStore_->orderedUUIDs()) list->enqueueMessage(faceMessage(QELDSyncMessageTypeAddFace, uuid));
            list->enqueueMessage(QELDSyncMessage::messageOfType(QELDSyncMessageTypeFaceOrder));
            list->enqueueMessage(QELDSyncMessage::messageOfType(QELDSyncMessageTypeSelectedFace));
            if (sessionComplicationStore_)
                for (const auto& client : sessionComplicationStore_->clients())
                    list->enqueueMessage(QELDSyncMessage::messageOfTypeWithComplicationClientIdFamily(
                        QELDSyncMessageTypeComplicationSampleData, client, std::nullopt));
            sessionMessageList_ = list;
        } else {
            sessionMessageList_ = _queue_outgoingMessageListForDeviceUUID(key);
        }
        estimatedNumberOfMessagesToSend_ = sessionMessageList_->count();
        countOfSentMessages_ = 0;
        KQLogDefault(logSync(), "estimated number of messages to send: %lu",
                     static_cast<unsigned long>(estimatedNumberOfMessagesToSend_));
        sessionMessageList_->suspendCoalescing();
        outgoingSessionMessageEnumerator_ = sessionMessageList_->messageEnumerator();
    });
}

std::shared_ptr<QELDSyncMessage> QELDSyncController::outgoingSyncSessionGetNextMessage() {
    std::shared_ptr<QELDSyncMessage> message;
    queue_->sync([&] {
        if (outgoingSessionMessageEnumerator_) message = outgoingSessionMessageEnumerator_->nextObject();
        if (message) {
            ++countOfSentMessages_;
            if (estimatedNumberOfMessagesToSend_ > 0) {
                const double progress = std::min(
                    static_cast<double>(countOfSentMessages_) / static_cast<double>(estimatedNumberOfMessagesToSend_), 1.0);
                message->setProgress(progress);
                KQLogDefault(logSync(), "progress: %lu / %lu => %f", static_cast<unsigned long>(countOfSentMessages_),
                             static_cast<unsigned long>(estimatedNumberOfMessagesToSend_), progress);
            }
            _queue_addPayloadToMessageWithFaceStoreComplicationStore(message, sessionStore_, sessionComplicationStore_);
        }
        KQLogDefault(logSync(), "outgoing session get next message: returning %@",
                     message ? message->description() : std::string("(null)"));
    });
    return message;
}

void QELDSyncController::outgoingSyncSessionDidEndWithError(bool success, const KQErrorRef&) {
    KQLogDefault(logSync(), "outgoing session end (success=%@)", KQString::yesNo(success));
    auto me = self();
    _onQueue_async([me, success] {
        if (success) {
            if (me->sessionIsResetSync_) {
                if (me->sessionStoreStatus_) me->sessionStoreStatus_->setNeedsResetSync(false);
                if (me->sessionComplicationStoreStatus_) me->sessionComplicationStoreStatus_->setNeedsResetSync(false);
            }
            if (me->sessionMessageList_) me->sessionMessageList_->clearMessageCount(me->countOfSentMessages_);
            me->_queue_endGuardingOutgoingSessionRequest();
        } else {
            me->_queue_requestSyncIfNecessary();
        }
        me->outgoingSessionMessageEnumerator_.reset();
        if (me->sessionMessageList_) me->sessionMessageList_->resumeCoalescing();
        if (me->sessionStore_) QELDCollectionCoordinator::sharedInstance()->relinquishStore(me->sessionStore_);
        if (me->sessionComplicationStore_) QELDComplicationStoreCoordinator::sharedInstance()->relinquishStore(me->sessionComplicationStore_);
        me->clearSessionFields();
        QELDEndTransaction(kOutgoingSessionTransaction);
    });
}

void QELDSyncController::_queue_addPayloadToMessageWithFaceStoreComplicationStore(
    const std::shared_ptr<QELDSyncMessage>& message, const QELDCollectionStoreRef& store,
    const QELDComplicationStoreRef& complicationStore) {
    auto face = [&] { return store ? store->faceForUUID(message->faceUUID()) : nullptr; };
    switch (message->messageType()) {
    case QELDSyncMessageTypeAddFace:
    case QELDSyncMessageTypeUpgradeFace:
        if (auto f = face()) message->setPayloadData(QELDSyncEncodeFaceArchive(f));
        break;
    case QELDSyncMessageTypeFaceConfiguration:
        if (auto f = face()) message->setPayloadData(QELDSyncEncodeFaceJSON(f));
        break;
    case QELDSyncMessageTypeFaceResources: {
        auto f = face();
        message->setPayloadData(QELDSyncEncodeResourceArchive(f ? f->resourceDirectory() : std::nullopt));
        break;
    }
    case QELDSyncMessageTypeSelectedFace:
        if (auto selected = store ? store->selectedUUID() : std::nullopt) message->setPayloadData(QELDSyncEncodeSelectedUUID(*selected));
        break;
    case QELDSyncMessageTypeFaceOrder:
        if (store) message->setPayloadData(QELDSyncEncodeUUIDList(store->orderedUUIDs()));
        break;
    case QELDSyncMessageTypeComplicationSampleData:
        if (complicationStore)
            message->setPayloadData(
                QELDSyncEncodeSampleData(complicationStore->complicationSampleDataForClientID(message->complicationClientID())));
        break;
    case QELDSyncMessageTypeComplicationTemplate:
        if (complicationStore && message->complicationClientID() && message->complicationFamily())
            message->setPayloadData(QELDSyncEncodeTemplate(complicationStore->sampleTemplateForClientIdentifierFamily(
                *message->complicationClientID(), static_cast<ZLVComplicationFamily>(*message->complicationFamily()))));
        break;
    default:
        break;
    }
}

// ---- incoming sessions ---------------------------------------------------------------------------

void QELDSyncController::incomingSyncSessionDidStart(bool isResetSync) {
    queue_->sync([&] {
        QELDBeginTransaction(kIncomingSessionTransaction);
        const DeviceKey key = ZLVDeviceUUIDForVXDevice(tandemlinkWrapper_->pairedDevice());
        KQLogDefault(logSync(), "incoming session (reset=%@) did start for device with UUID: %@", KQString::yesNo(isResetSync),
                     uuidText(key));
        sessionStore_ = _queue_checkoutLibraryStoreForDeviceUUID(key);
        sessionComplicationStore_ = _queue_checkoutComplicationStoreForDeviceUUID(key);
        sessionStoreStatus_ = _queue_storeStatusForDeviceUUID(key);
        sessionComplicationStoreStatus_ = _queue_complicationStoreStatusForDeviceUUID(key);
        sessionMessageList_ = _queue_incomingMessageListForDeviceUUID(key);
        sessionIsResetSync_ = isResetSync;
    });
}

bool QELDSyncController::incomingSyncSessionResetDataStoreWithError(KQErrorRef*) {
    bool listed = false;
    queue_->sync([&] {
        KQLogDefault(logSync(), "incoming session: enqueuing request to reset data store");
        if (sessionMessageList_) listed = sessionMessageList_->enqueueMessage(QELDSyncMessage::messageOfType(QELDSyncMessageTypeReset));
    });
    return listed;
}

bool QELDSyncController::incomingSyncSessionApplyMessage(const std::shared_ptr<QELDSyncMessage>& message) {
    KQLogDefault(logSync(), "incoming session, enqueuing message: %@", message ? message->description() : "(null)");
    bool listed = false;
    // A message that could not be persisted fails the session: the watch sends it again.
    queue_->sync([&] { listed = message && sessionMessageList_ && sessionMessageList_->enqueueMessage(message); });
    return listed;
}

void QELDSyncController::incomingSyncSessionDidEndWithError(bool success, const KQErrorRef&) {
    KQLogDefault(logSync(), "incoming session end (success=%@)", KQString::yesNo(success));
    auto me = self();
    _onQueue_async([me, success] {
        if (me->sessionMessageList_) {
            if (success) {
                if (me->sessionIsResetSync_) {
                    me->sessionStoreStatus_->setNeedsResetSync(false);
                    me->sessionComplicationStoreStatus_->setNeedsResetSync(false);
                }
                me->_queue_applyIncomingMessageListCollectionStoreComplicationStoreStoreStatus(
                    me->sessionMessageList_, me->sessionStore_, me->sessionComplicationStore_, me->sessionStoreStatus_);
            } else {
                KQLogDefault(logSync(), "clearing incoming message list after unsuccessful sync session");
                me->sessionMessageList_->clearAllMessages();
                me->_queue_requestSyncIfNecessaryAndForceDeltaRequestOtherwise(true);
            }
        }
        if (me->sessionStore_) QELDCollectionCoordinator::sharedInstance()->relinquishStore(me->sessionStore_);
        if (me->sessionComplicationStore_) QELDComplicationStoreCoordinator::sharedInstance()->relinquishStore(me->sessionComplicationStore_);
        me->clearSessionFields();
        QELDEndTransaction(kIncomingSessionTransaction);
    });
}

// ---- applying received lists -----------------------------------------------------------------------

void QELDSyncController::_queue_applyIncomingMessageLists() {
    KQLogDefault(logSync(), "applying incoming message lists");
    for (const auto& [key, list] : incomingMessageLists_) {
        if (!list->hasMessages()) continue;
        KQLogDefault(logSync(), "incoming message list for device uuid '%@' has messages; will apply...",
                     key ? key->UUIDString() : std::string("Global"));
        auto store = _queue_checkoutLibraryStoreForDeviceUUID(key);
        auto complicationStore = _queue_checkoutComplicationStoreForDeviceUUID(key);
        _queue_applyIncomingMessageListCollectionStoreComplicationStoreStoreStatus(list, store, complicationStore,
                                                                                   _queue_storeStatusForDeviceUUID(key));
        QELDCollectionCoordinator::sharedInstance()->relinquishStore(store);
        QELDComplicationStoreCoordinator::sharedInstance()->relinquishStore(complicationStore);
    }
}

void QELDSyncController::_queue_applyIncomingMessageListCollectionStoreComplicationStoreStoreStatus(
    const std::shared_ptr<QELDMessageList>& list, const QELDCollectionStoreRef& store,
    const QELDComplicationStoreRef& complicationStore, const std::shared_ptr<QELDStoreStatus>& status) {
    auto first = list->firstMessage();
    if (first && first->messageType() == QELDSyncMessageTypeReset) {
        if (!_queue_applyResetMessageListCollectionStoreComplicationStore(list, store, complicationStore)) {
            status->setNeedsResetSync(true);
            _queue_requestSyncIfNecessary();
        }
    } else {
        _queue_applyDeltaMessageListCollectionStoreComplicationStore(list, store, complicationStore);
    }
}

bool QELDSyncController::_queue_applyResetMessageListCollectionStoreComplicationStore(
    const std::shared_ptr<QELDMessageList>& list, const QELDCollectionStoreRef& store,
    const QELDComplicationStoreRef& complicationStore) {
    KQLogDefault(logSync(), "building up reset state from reset message list");
    QELDFacesByUUID faces;
    QELDSampleDataByClient sampleData;
    std::vector<std::string> unpacked;
    std::optional<KQUUID> selected;
    std::optional<std::vector<KQUUID>> ordered;
    const DeviceKey device = store ? store->deviceUUID() : std::nullopt;
    list->suspendCoalescing();
    auto enumerator = list->messageEnumerator();
    while (auto message = enumerator->nextObject()) {
        KQLogDefault(logSync(), "processing incoming message (part of reset): %@", message->description());
        const auto& payload = message->payloadData();
        switch (message->messageType()) {
        case QELDSyncMessageTypeReset:
            break;
        case QELDSyncMessageTypeAddFace: {
            if (!payload) break;
            auto [face, folder] = QELDSyncDecodeFaceArchive(*payload, device);
            if (message->faceUUID() && face) faces[*message->faceUUID()] = face;
            if (folder) unpacked.push_back(*folder);
            break;
        }
        case QELDSyncMessageTypeSelectedFace:
            selected = payload ? QELDSyncDecodeSelectedUUID(*payload) : std::nullopt;
            break;
        case QELDSyncMessageTypeFaceOrder:
            ordered = payload ? QELDSyncDecodeUUIDList(*payload) : std::nullopt;
            break;
        case QELDSyncMessageTypeComplicationSampleData: {
            auto data = payload ? QELDSyncDecodeSampleData(*payload) : nullptr;
            if (message->complicationClientID() && data) sampleData[*message->complicationClientID()] = data;
            break;
        }
        default:
            KQLogError(logSync(), "unexpected message in reset message list: %@", message->description());
            break;
        }
    }
    list->resumeCoalescing();
    bool applied = false;
    if (ordered && !faces.empty() && store) {
        store->withoutNotifyingSyncObserverResetWithFacesOrderedUUIDsSelectedUUID(faces, *ordered, selected);
        store->synchronize();
        if (complicationStore) {
            for (const auto& [client, data] : sampleData)
                complicationStore->withoutNotifyingSyncObserverSetComplicationSampleDataForClientIdentifier(data, client);
            complicationStore->synchronize();
        }
        applied = true;
    } else {
        KQLogDefault(logSync(), "unsuccessful reset sync! no faces added. not applying changes, will request new reset sync.");
    }
    list->clearAllMessages();
    for (const auto& folder : unpacked) removeFolder(folder);
    return applied;
}

bool QELDSyncController::_queue_applyDeltaMessageListCollectionStoreComplicationStore(
    const std::shared_ptr<QELDMessageList>& list, const QELDCollectionStoreRef& store,
    const QELDComplicationStoreRef& complicationStore) {
    const DeviceKey device = store ? store->deviceUUID() : std::nullopt;
    while (auto message = list->firstMessage()) {
        KQLogDefault(logSync(), "applying incoming message: %@", message->description());
        std::optional<std::string> unpacked;
        const auto& payload = message->payloadData();
        const auto& uuid = message->faceUUID();
        const auto& client = message->complicationClientID();
        switch (message->messageType()) {
        case QELDSyncMessageTypeAddFace:
        case QELDSyncMessageTypeUpgradeFace: {
            if (!payload || !store) break;
            auto [face, folder] = QELDSyncDecodeFaceArchive(*payload, device);
            unpacked = folder;
            if (!uuid || !face) break;
            if (message->messageType() == QELDSyncMessageTypeAddFace)
                store->withoutNotifyingSyncObserverAddFaceForUUID(face, *uuid);
            else
                store->withoutNotifyingSyncObserverUpgradeFaceForUUID(face, *uuid);
            break;
        }
        case QELDSyncMessageTypeFaceConfiguration: {
            auto configuration = payload ? QELDSyncDecodeFaceJSON(*payload, device) : nullptr;
            if (uuid && configuration && store) store->withoutNotifyingSyncObserverUpdateFaceForUUIDWithConfiguration(*uuid, configuration);
            break;
        }
        case QELDSyncMessageTypeFaceResources: {
            auto folder = payload ? QELDSyncDecodeResourceArchive(*payload) : std::nullopt;
            if (uuid && store)
                store->withoutNotifyingSyncObserverUpdateFaceForUUIDWithResourceDirectory(*uuid, folder);
            else
                removeFolder(folder);
            break;
        }
        case QELDSyncMessageTypeRemoveFace:
            if (uuid && store) store->withoutNotifyingSyncObserverRemoveFaceForUUID(*uuid);
            break;
        case QELDSyncMessageTypeSelectedFace: {
            auto selected = payload ? QELDSyncDecodeSelectedUUID(*payload) : std::nullopt;
            if (selected && store) store->withoutNotifyingSyncObserverSetSelectedUUID(selected);
            break;
        }
        case QELDSyncMessageTypeFaceOrder: {
            auto ordered = payload ? QELDSyncDecodeUUIDList(*payload) : std::nullopt;
            if (ordered && store) store->withoutNotifyingSyncObserverSetOrderedUUIDs(*ordered);
            break;
        }
        case QELDSyncMessageTypeComplicationSampleData: {
            auto data = payload ? QELDSyncDecodeSampleData(*payload) : nullptr;
            if (client && data && complicationStore)
                complicationStore->withoutNotifyingSyncObserverSetComplicationSampleDataForClientIdentifier(data, client);
            break;
        }
        case QELDSyncMessageTypeRemoveComplicationClient:
            if (client && complicationStore) complicationStore->withoutNotifyingSyncObserverRemoveComplicationForClientIdentifier(*client);
            break;
        case QELDSyncMessageTypeComplicationTemplate: {
            auto sampleTemplate = payload ? QELDSyncDecodeTemplate(*payload) : nullptr;
            auto family = message->complicationFamily();
            if (client && sampleTemplate && family && complicationStore)
                complicationStore->withoutNotifyingUpdateLocalizableSampleDataTemplateForClientIdentifierFamily(
                    sampleTemplate, *client, static_cast<ZLVComplicationFamily>(*family));
            break;
        }
        case QELDSyncMessageTypeReset:
            KQLogError(logSync(), "unexpected reset marker in delta message list: %@", message->description());
            break;
        default:
            break;
        }
        // The message leaves the persisted list only once its effect is written.
        if (store) store->synchronize();
        if (complicationStore) complicationStore->synchronize();
        list->dequeueFirstMessage();
        removeFolder(unpacked);
    }
    return true;
}

// ---- library validation --------------------------------------------------------------------------

void QELDSyncController::_queue_executeIfSyncQueuesAreEmpty(const std::function<void()>& block) {
    const DeviceKey key = QELDActivePairingID();
    if (_queue_outgoingMessageListForDeviceUUID(key)->hasMessages() ||
        _queue_incomingMessageListForDeviceUUID(key)->hasMessages()) {
        KQLogDefault(logSync(), "ignoring library store validation attempt -- sync messages currently enqueued");
        return;
    }
    block();
}

void QELDSyncController::incomingLibraryValidationMessage(const std::string& watchHash) {
    auto me = self();
    queue_->sync([&] {
        QELDBeginTransaction(kLibraryValidationTransaction);
        const DeviceKey key = QELDActivePairingID();
        _queue_executeIfSyncQueuesAreEmpty([&] {
            KQLogDefault(logSync(), "validating library store for device UUID: %@", uuidText(key));
            auto store = _queue_checkoutLibraryStoreForDeviceUUID(key);
            if (!store) return;
            store->flushAndComputeValidationHashWithObserverCallback([me, watchHash](const std::string& phoneHash) {
                me->_onQueue_async([me, watchHash, phoneHash] {
                    me->_queue_executeIfSyncQueuesAreEmpty([&] {
                        const bool matched = phoneHash == watchHash;
                        if (matched) {
                            KQLogDefault(logSync(),
                                         "library store validation succeeded -- hash matches between trovik and companion: %@",
                                         phoneHash);
                        } else if (QELInternalBuild() &&
                                   KQPreferences::sharedInstance()->boolForKey(QELFacePreferencesDomain,
                                                                               "EnableSyncFailureAlerts")) {
                            KQLogDefault(logSync(), "library store validation hashes differ: %@, %@", phoneHash, watchHash);
                            QELDPromptToFileBugReport("Validation Failure",
                                                      "The watch's face library differs from the phone's.",
                                                      "Face library validation failure");
                        } else {
                            KQLogDefault(logSync(), "library store validation hashes differ: %@, %@ -- requesting reset sync",
                                         phoneHash, watchHash);
                            me->tandemlinkWrapper_->requestResetSync();
                            me->_queue_beginGuardingOutgoingSessionRequest();
                        }
                        QELSubmitClockFacesValidation(matched);
                    });
                });
            });
            QELDCollectionCoordinator::sharedInstance()->relinquishStore(store);
        });
        QELDEndTransaction(kLibraryValidationTransaction);
    });
}
