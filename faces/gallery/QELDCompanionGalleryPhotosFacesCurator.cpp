#include "faces/gallery/QELDCompanionGalleryPhotosFacesCurator.h"

#include <algorithm>

#include "faces/store/QELDActivityTracker.h"
#include "faces/store/QELDStoreFiles.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELFaceBuilder.h"

KQ_REGISTER_CLASS(QELDPhotosFacesCuratorStore)
KQ_REGISTER_CLASS(QELDCompanionGalleryPhotosFacesCurator)

namespace {

const char* const kTransaction = "com.orvane.qeld.galleryphotosfacecurator.asyncwork";
constexpr size_t kMaxCustomFaces = 5;
constexpr size_t kMaxCustomPhotos = 5;

KQLogHandle logCurator() { return QELLoggingObjectForDomain(3); }
KQLogHandle logFaceErrors() { return QELLoggingObjectForDomain(6); }

}  // namespace

// ---- curator ------------------------------------------------------------------------------------

std::shared_ptr<QELDCompanionGalleryPhotosFacesCurator> QELDCompanionGalleryPhotosFacesCurator::sharedInstance() {
    return KQShared<QELDCompanionGalleryPhotosFacesCurator>::get([] {
        auto curator = std::shared_ptr<QELDCompanionGalleryPhotosFacesCurator>(new QELDCompanionGalleryPhotosFacesCurator());
        QELDCollectionCoordinator::sharedInstance()->registerCuratorForCollectionIdentifier(curator,
                                                                                           QELCollectionIdentifierPhotosFaces);
        return curator;
    });
}

void QELDCompanionGalleryPhotosFacesCurator::curateCollectionStoreCompletion(const QELDCollectionStoreRef& store,
                                                                             std::function<void()> completion) {
    if (!store->deviceUUID()) {
        KQLogDefault(logCurator(), "QELDCompanionGalleryPhotosFacesCurator: %@-%@ is not from a paired watch; skipping",
                     store->collectionIdentifier(), qeld::uuidText(store->deviceUUID()));
        completion();
        return;
    }
    auto& worker = stores_[{store->collectionIdentifier(), store->deviceUUID()}];
    if (worker) {
        completion();
        return;
    }
    worker = QELDPhotosFacesCuratorStore::initWithStore(store);
    worker->initialCurationWithCompletion(std::move(completion));
}

std::shared_ptr<QELDPhotosFacesCuratorStore> QELDCompanionGalleryPhotosFacesCurator::workerForTesting(
    const QELDCollectionStoreRef& store) {
    auto found = stores_.find({store->collectionIdentifier(), store->deviceUUID()});
    return found == stores_.end() ? nullptr : found->second;
}

// ---- worker -------------------------------------------------------------------------------------

QELDPhotosFacesCuratorStore::ComplicationTable QELDPhotosFacesCuratorStore::complications() {
    return {{QELComplicationSlotTop, {1}}, {QELComplicationSlotBottom, {8, 5, 12}}};
}

std::shared_ptr<QELDPhotosFacesCuratorStore> QELDPhotosFacesCuratorStore::initWithStore(const QELDCollectionStoreRef& store) {
    auto worker = std::shared_ptr<QELDPhotosFacesCuratorStore>(new QELDPhotosFacesCuratorStore());
    worker->workQ_ = QELFirstUnlockQueue::photosFacesCuratorQueue();
    worker->store_ = store;
    return worker;
}

QELDPhotosFacesCuratorStore::~QELDPhotosFacesCuratorStore() {
    PXPhotoLibrary::sharedPhotoLibrary()->unregisterChangeObserver(this);
}

std::shared_ptr<QELDPhotosFacesCuratorStore> QELDPhotosFacesCuratorStore::self() {
    return std::static_pointer_cast<QELDPhotosFacesCuratorStore>(shared_from_this());
}

std::shared_ptr<ZLVDevice> QELDPhotosFacesCuratorStore::device() const {
    return ZLVDevice::deviceForVXDeviceUUID(*store_->deviceUUID());
}

void QELDPhotosFacesCuratorStore::onWorkQueue(std::function<void(QELDPhotosFacesCuratorStore&)> block) {
    std::weak_ptr<QELDPhotosFacesCuratorStore> weak = self();
    QELDAsyncInTransaction(workQ_->queue(), kTransaction, [weak, block = std::move(block)] {
        if (auto me = weak.lock()) block(*me);
    });
}

void QELDPhotosFacesCuratorStore::initialCurationWithCompletion(std::function<void()> completion) {
    auto me = self();
    QELDBeginTransaction(kTransaction);
    workQ_->async([me, completion = std::move(completion)] {
        me->_queue_setStoreDataForStore(me->store_);
        me->_queue_setSyncedAlbumDataForStore(me->store_);
        me->_queue_setMemoryDataForStore(me->store_);
        me->_queue_syncStoreWithMemory();
        me->_queue_syncStoreWithSyncedAlbum();
        me->_queue_syncStoreWithCustomPhotosIfNecessary();
        me->store_->markInitialSetupComplete();
        QELDEndTransaction(kTransaction);
        completion();
    });
}

void QELDPhotosFacesCuratorStore::_queue_setStoreDataForStore(const QELDCollectionStoreRef& store) {
    KQ_ASSERT_ON_QUEUE(workQ_->queue());
    hasMemoryCapability_ = QELPhotosDeviceHasPhotosFaceMemoryCapability(store->deviceUUID());
    memoryPhotosUUID_.reset();
    syncedAlbumPhotosUUID_.reset();
    customPhotos_.clear();
    bool removed = false;
    auto remove = [&](const KQUUID& uuid) {
        store->removeFaceForUUID(uuid);
        removed = true;
    };
    const auto ordered = store->orderedUUIDs();
    for (size_t position = 0; position < ordered.size(); ++position) {
        const KQUUID& uuid = ordered[position];
        auto face = store->faceForUUID(uuid);
        if (hasMemoryCapability_ && position == 0) {
            if (QELPhotosIsMemoryPhotosFace(face))
                memoryPhotosUUID_ = uuid;
            else
                remove(uuid);
            continue;
        }
        if (position == (hasMemoryCapability_ ? 1u : 0u)) {
            if (QELPhotosIsSyncedAlbumPhotosFace(face))
                syncedAlbumPhotosUUID_ = uuid;
            else
                remove(uuid);
            continue;
        }
        if (customPhotos_.size() >= kMaxCustomFaces || store->faceStyleForUUID(uuid) != QELFaceStylePhotos || !face ||
            !face->resourceDirectory() || !QELPhotosIsCustomPhotosFace(face)) {
            remove(uuid);
            continue;
        }
        auto reader = QELPhotosReader::readerForResourceDirectory(face->resourceDirectory());
        if (!reader || reader->count() == 0 || !reader->assetCollection()) {
            remove(uuid);
            continue;
        }
        customPhotos_[*reader->assetCollection()] = {uuid, reader};
    }
    if (removed) store->synchronize();
}

void QELDPhotosFacesCuratorStore::_queue_setSyncedAlbumDataForStore(const QELDCollectionStoreRef& store) {
    KQ_ASSERT_ON_QUEUE(workQ_->queue());
    std::weak_ptr<QELDPhotosFacesCuratorStore> weak = self();
    album_.start(
        store,
        [weak](std::function<void()> block) {
            if (auto me = weak.lock()) me->onWorkQueue([block](QELDPhotosFacesCuratorStore&) { block(); });
        },
        [this] { _queue_syncStoreWithSyncedAlbum(); }, "album changed: ignored; our store (%@) is not for the active device");
}

void QELDPhotosFacesCuratorStore::fetchMemoryKeyAsset() {
    KQValue identifier = ZIVAGlobalPreference::photosFaceMemoryKeyAssetPreference()->value();
    auto library = PXPhotoLibrary::sharedPhotoLibrary();
    if (identifier.isString() && !identifier.stringValue().empty()) {
        auto options = PXFetchOptions::init();
        options->fetchPropertySets.push_back(PXAssetPropertySetPhotoGlimra);
        memoryKeyAssetFetchResult_ = PXAsset::fetchAssetsWithLocalIdentifiersOptions({identifier.stringValue()}, options);
        if (!observingLibrary_) library->registerChangeObserver(std::static_pointer_cast<PXPhotoLibraryChangeObserver>(self()));
        observingLibrary_ = true;
    } else {
        memoryKeyAssetFetchResult_ = nullptr;
        library->unregisterChangeObserver(this);
        observingLibrary_ = false;
    }
}

void QELDPhotosFacesCuratorStore::_queue_setMemoryDataForStore(const QELDCollectionStoreRef& store) {
    KQ_ASSERT_ON_QUEUE(workQ_->queue());
    if (!hasMemoryCapability_) {
        KQLogDefault(logCurator(), "not curating memory face for %@", store->description());
        return;
    }
    std::weak_ptr<QELDPhotosFacesCuratorStore> weak = self();
    memoryKeyAssetPreferenceObserver_ =
        ZIVAGlobalPreference::photosFaceMemoryKeyAssetPreference()->changeObserverInQueueWithBlock(KQQueue::main(), [weak] {
            auto me = weak.lock();
            if (!me) return;
            me->onWorkQueue([](QELDPhotosFacesCuratorStore& worker) {
                worker.fetchMemoryKeyAsset();
                worker._queue_syncStoreWithMemory();
            });
        });
    fetchMemoryKeyAsset();
}

void QELDPhotosFacesCuratorStore::photoLibraryDidChange(const PXChangeRef& change) {
    onWorkQueue([change](QELDPhotosFacesCuratorStore& worker) {
        if (!worker.memoryKeyAssetFetchResult_) return;
        auto details = change->changeDetailsForFetchResult(worker.memoryKeyAssetFetchResult_);
        if (!details) return;
        auto before = std::dynamic_pointer_cast<const PXAsset>(worker.memoryKeyAssetFetchResult_->firstObject());
        worker.memoryKeyAssetFetchResult_ = details->fetchResultAfterChanges;
        auto after = std::dynamic_pointer_cast<const PXAsset>(worker.memoryKeyAssetFetchResult_->firstObject());
        auto objectDetails = before ? change->changeDetailsForObject(before) : nullptr;
        if (objectDetails && objectDetails->assetContentChanged && (!after || !_queue_assetIsSamePhotoAs(*before, *after))) {
            worker._queue_syncStoreWithMemory();
            return;
        }
        KQLogDefault(logCurator(), "memory key asset didn't change");
    });
}

PXAssetRef QELDPhotosFacesCuratorStore::_queue_fetchMemoryLibraryPhoto() {
    return memoryKeyAssetFetchResult_ ? std::dynamic_pointer_cast<const PXAsset>(memoryKeyAssetFetchResult_->firstObject())
                                      : nullptr;
}

PXAssetRef QELDPhotosFacesCuratorStore::_queue_fetchSyncedAlbumLibraryPhoto() {
    PXAssetRef asset;
    if (auto pendra = album_.pendra())
        pendra->loadPhotoAtIndexHandler(0, [&](const ZIVASidecarPhoto* photo) {
            if (photo) asset = photo->asset;
        });
    return asset;
}

void QELDPhotosFacesCuratorStore::_queue_syncStoreWithMemory() {
    KQ_ASSERT_ON_QUEUE(workQ_->queue());
    if (!hasMemoryCapability_) {
        KQLogDefault(logCurator(), "not syncing memory face for %@", store_->description());
        return;
    }
    memoryPhotosUUID_ = _queue_curatePhotosFaceFromAssetForFaceUUIDAndContent(_queue_fetchMemoryLibraryPhoto(),
                                                                              memoryPhotosUUID_, QELPhotosContent::Memory);
    if (memoryPhotosUUID_) _queue_insertInOrderedUUIDsAtIndex(*memoryPhotosUUID_, 0);
}

void QELDPhotosFacesCuratorStore::_queue_syncStoreWithSyncedAlbum() {
    KQ_ASSERT_ON_QUEUE(workQ_->queue());
    syncedAlbumPhotosUUID_ = _queue_curatePhotosFaceFromAssetForFaceUUIDAndContent(
        _queue_fetchSyncedAlbumLibraryPhoto(), syncedAlbumPhotosUUID_, QELPhotosContent::SyncedAlbum);
    if (syncedAlbumPhotosUUID_) _queue_insertInOrderedUUIDsAtIndex(*syncedAlbumPhotosUUID_, hasMemoryCapability_ ? 1 : 0);
}

bool QELDPhotosFacesCuratorStore::_queue_facePhotoIsUpToDateWith(const QELPhotosPhoto* photo, const PXAssetRef& asset) {
    if (!photo || !asset) return !photo && !asset;
    return photo->isEqualToAsset(*asset);
}

std::optional<KQUUID> QELDPhotosFacesCuratorStore::_queue_curatePhotosFaceFromAssetForFaceUUIDAndContent(
    const PXAssetRef& asset, const std::optional<KQUUID>& givenUUID, QELPhotosContent content) {
    std::shared_ptr<QELFace> face = givenUUID ? store_->faceForUUID(givenUUID) : nullptr;
    // A face the store no longer has is made again.
    const bool isNew = !face;
    KQUUID uuid = face ? *givenUUID : KQUUID::UUID();
    std::shared_ptr<QELPhotosReader> reader;
    if (face) {
        reader = QELPhotosReader::readerForResourceDirectory(face->resourceDirectory());
    } else {
        face = _queue_createPhotosFaceWithContent(content);
    }
    const QELPhotosPhoto* current = reader ? reader->firstObject() : nullptr;
    if (_queue_facePhotoIsUpToDateWith(current, asset)) {
        if (isNew) {
            store_->addFaceForUUID(face, uuid);
            store_->synchronize();
        }
        return uuid;
    }
    std::optional<std::string> directory;
    if (asset) {
        directory = QELCompanionResourceDirectoryEditor::_createResourceDirectoryWithAssetForDevicePreviewOnly(*asset, device(), false);
        if (!directory)
            KQLogError(logFaceErrors(), "_QELDPhotosFacesCuratorStore:    *** CANNOT CREATE RESOURCE DIRECTORY FOR LIBRARY PHOTO (%@) ***",
                       asset->localIdentifier());
    }
    if (isNew) {
        if (directory) face->setResourceDirectory(directory);
        store_->addFaceForUUID(face, uuid);
    } else {
        store_->updateFaceForUUIDWithResourceDirectory(uuid, directory);
    }
    store_->synchronize();
    QELDRemoveTemporaryFolder(directory);
    return uuid;
}

void QELDPhotosFacesCuratorStore::_queue_insertInOrderedUUIDsAtIndex(const KQUUID& uuid, size_t index) {
    auto ordered = store_->orderedUUIDs();
    ordered.erase(std::remove(ordered.begin(), ordered.end(), uuid), ordered.end());
    ordered.insert(ordered.begin() + static_cast<long>(std::min(index, ordered.size())), uuid);
    store_->setOrderedUUIDs(ordered);
    store_->synchronize();
}

std::shared_ptr<QELFace> QELDPhotosFacesCuratorStore::_queue_createPhotosFaceWithContent(QELPhotosContent content) {
    auto d = device();
    auto face = QELFace::defaultFaceOfStyle(QELFaceStylePhotos, d);
    face->selectOptionForCustomEditModeSlot(QELPhotosContentEditOption.optionWithPhotosContent(static_cast<int64_t>(content), d),
                                            QELCustomEditModePhotosContent, std::nullopt);
    QELDCompanionGalleryFacesCurator::_setComplicationsOnFace(complications(), face);
    return face;
}

// ---- custom faces -------------------------------------------------------------------------------

std::vector<PXAssetCollectionRef> QELDPhotosFacesCuratorStore::_queue_fetchCustomFaceMemories() {
    auto options = PXFetchOptions::init();
    options->predicate = KQPredicate::predicateWithFormat("score >= %f", {PXMemoryGreatScoreThreshold});
    options->sortDescriptors = {{"creationDate", true}};
    options->excludePendingMemories = true;
    options->excludeRejectedMemories = true;
    auto found = PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(PXAssetCollectionType::Memory,
                                                                                PXAssetCollectionSubtypeAny, options);
    std::vector<PXAssetCollectionRef> out;
    const size_t count = found->count();
    for (size_t i = count - std::min(count, kMaxCustomFaces); i < count; ++i)
        if (auto memory = found->at<PXAssetCollection>(i)) out.push_back(memory);
    return out;
}

void QELDPhotosFacesCuratorStore::_queue_syncStoreWithCustomPhotosIfNecessary() {
    KQ_ASSERT_ON_QUEUE(workQ_->queue());
    _queue_curateCustomPhotosFacesFromMemories(_queue_fetchCustomFaceMemories());
}

void QELDPhotosFacesCuratorStore::_queue_curateCustomPhotosFacesFromMemories(const std::vector<PXAssetCollectionRef>& memories) {
    std::map<std::string, QELDCachedPhotosFaceData> next;
    for (const auto& memory : memories) {
        const std::string& identifier = memory->localIdentifier();
        std::optional<KQUUID> uuid;
        std::shared_ptr<QELPhotosReader> reader;
        if (auto found = customPhotos_.find(identifier); found != customPhotos_.end()) {
            uuid = found->second.uuid;
            reader = found->second.reader;
        }
        const bool made = _queue_curateCustomPhotosFaceReaderFromMemory(uuid, reader, *memory);
        if (uuid && reader) {
            next[identifier] = {*uuid, reader};
            if (made) KQLogDefault(logCurator(), "creating new data for face %@ (for collection %@)", uuid->UUIDString(), identifier);
        }
    }
    bool removed = false;
    for (const auto& [identifier, data] : customPhotos_) {
        const auto& collection = data.reader ? data.reader->assetCollection() : std::nullopt;
        if (collection && next.count(*collection)) continue;
        KQLogDefault(logCurator(), "removing old face %@ (for collection %@)", data.uuid.UUIDString(), identifier);
        store_->removeFaceForUUID(data.uuid);
        removed = true;
    }
    if (removed) store_->synchronize();
    customPhotos_ = std::move(next);
}

PXFetchResultRef QELDPhotosFacesCuratorStore::_queue_fetchAssetsFromMemory(const PXAssetCollection& memory) {
    auto options = PXFetchOptions::init();
    options->predicate = KQPredicate::predicateWithFormat(
        "(mediaType = %ld) && ((playbackStyle = %ld) || (playbackStyle = %ld))", {int64_t(1), int64_t(1), int64_t(3)});
    options->sortDescriptors = {{"creationDate", false}};
    options->fetchLimit = kMaxCustomPhotos;
    options->fetchPropertySets.push_back(PXAssetPropertySetPhotoGlimra);
    options->includeHiddenAssets = false;
    return PXAsset::fetchReducedCuratedAssetsInMemoryOptions(memory, options);
}

bool QELDPhotosFacesCuratorStore::_queue_photosInFetchResultAreAllInReader(const PXFetchResultRef& assets,
                                                                           const QELPhotosReader* reader) {
    const size_t readerCount = reader ? reader->count() : 0;
    const size_t n = std::min(assets ? assets->count() : 0, kMaxCustomPhotos);
    if (n == 0) return readerCount == 0;
    if (n != readerCount) return false;
    for (size_t i = 0; i < n; ++i) {
        auto asset = assets->at<PXAsset>(i);
        if (!asset || !reader->objectAtIndex(i)->isEqualToAsset(*asset)) return false;
    }
    return true;
}

bool QELDPhotosFacesCuratorStore::_queue_curateCustomPhotosFaceReaderFromMemory(std::optional<KQUUID>& uuid,
                                                                                std::shared_ptr<QELPhotosReader>& reader,
                                                                                const PXAssetCollection& memory) {
    auto assets = _queue_fetchAssetsFromMemory(memory);
    if (uuid && reader && _queue_photosInFetchResultAreAllInReader(assets, reader.get())) {
        KQLogDefault(logCurator(), "all custom photos in face %@ (for collection %@) are still good; keeping it",
                     uuid->UUIDString(), memory.localIdentifier());
        return false;
    }
    if (uuid) store_->removeFaceForUUID(*uuid);
    auto fail = [&] {
        uuid.reset();
        reader.reset();
        return false;
    };
    const KQUUID newUUID = KQUUID::UUID();
    auto face = _queue_createPhotosFaceWithContent(QELPhotosContent::Custom);
    auto directory = QELPhotosCreateResourceDirectory();
    if (!directory) return fail();
    KQArray imageList;
    auto d = device();
    for (size_t i = 0; i < assets->count() && imageList.count() < kMaxCustomPhotos; ++i) {
        auto asset = assets->at<PXAsset>(i);
        if (!asset) continue;
        auto photo = QELCompanionResourceDirectoryEditor::_transcodeAssetWithDefaultCropForDeviceIntoPreviewOnly(
            *asset, d, *directory, false);
        if (photo)
            imageList.add(photo->encodeAsDictionary());
        else
            KQLogError(logFaceErrors(), "_QELDPhotosFacesCuratorStore:    - skipping photo %@ (transcoding error)",
                       asset->localIdentifier());
    }
    // Every failure path deletes the temporary folder.
    if (imageList.empty()) {
        KQLogError(logFaceErrors(), "_QELDPhotosFacesCuratorStore:    face cannot be created: no photos in PXAssetCollection %@",
                   memory.localIdentifier());
        QELDRemoveTemporaryFolder(directory);
        return fail();
    }
    if (!QELPhotosWriteImageListForAssetCollection(imageList, memory.localIdentifier(), *directory)) {
        KQLogError(logFaceErrors(), "_QELDPhotosFacesCuratorStore:    face cannot be created: failed to write image list to %@",
                   *directory);
        QELDRemoveTemporaryFolder(directory);
        return fail();
    }
    store_->addFaceForUUID(face, newUUID);
    store_->updateFaceForUUIDWithResourceDirectory(newUUID, directory);
    store_->synchronize();
    QELDRemoveTemporaryFolder(directory);
    uuid = newUUID;
    auto stored = store_->faceForUUID(newUUID);
    reader = QELPhotosReader::readerForResourceDirectory(stored ? stored->resourceDirectory() : std::nullopt);
    return true;
}

bool QELDPhotosFacesCuratorStore::_queue_assetIsSamePhotoAs(const PXAsset& a, const PXAsset& b) {
    return a.localIdentifier() == b.localIdentifier() && a.modificationDate() == b.modificationDate() &&
           a.isPhotoGlimra() == b.isPhotoGlimra();
}

// ---- test face ----------------------------------------------------------------------------------

std::optional<KQUUID> QELDPhotosFacesCuratorStore::memoryPhotosUUIDForTesting() {
    std::optional<KQUUID> out;
    workQ_->queue()->sync([&] { out = memoryPhotosUUID_; });
    return out;
}

std::optional<KQUUID> QELDPhotosFacesCuratorStore::syncedAlbumPhotosUUIDForTesting() {
    std::optional<KQUUID> out;
    workQ_->queue()->sync([&] { out = syncedAlbumPhotosUUID_; });
    return out;
}

bool QELDPhotosFacesCuratorStore::observesLibraryForTesting() {
    bool out = false;
    workQ_->queue()->sync([&] { out = observingLibrary_; });
    return out;
}
