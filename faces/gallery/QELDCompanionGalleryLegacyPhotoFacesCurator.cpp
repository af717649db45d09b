#include "faces/gallery/QELDCompanionGalleryLegacyPhotoFacesCurator.h"

#include <set>

#include "faces/store/QELDActivityTracker.h"
#include "faces/store/QELDStoreFiles.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELFaceBuilder.h"

KQ_REGISTER_CLASS(QELDLegacyPhotoFacesCuratorStore)
KQ_REGISTER_CLASS(QELDCompanionGalleryLegacyPhotoFacesCurator)

namespace {

const char* const kTransaction = "com.orvane.qeld.gallerylegacyphotofacecurator.asyncwork";
constexpr int64_t kAlbumFaceStyle = 13;
constexpr int64_t kPhotoFaceStyle = 5;

KQLogHandle logCurator() { return QELLoggingObjectForDomain(3); }
KQLogHandle logFaceErrors() { return QELLoggingObjectForDomain(6); }

}  // namespace

// ---- curator ------------------------------------------------------------------------------------

std::shared_ptr<QELDCompanionGalleryLegacyPhotoFacesCurator> QELDCompanionGalleryLegacyPhotoFacesCurator::sharedInstance() {
    return KQShared<QELDCompanionGalleryLegacyPhotoFacesCurator>::get([] {
        auto curator = std::shared_ptr<QELDCompanionGalleryLegacyPhotoFacesCurator>(new QELDCompanionGalleryLegacyPhotoFacesCurator());
        QELDCollectionCoordinator::sharedInstance()->registerCuratorForCollectionIdentifier(
            curator, QELCollectionIdentifierLegacyPhotoFaces);
        return curator;
    });
}

void QELDCompanionGalleryLegacyPhotoFacesCurator::curateCollectionStoreCompletion(const QELDCollectionStoreRef& store,
                                                                                   std::function<void()> completion) {
    const auto& uuid = store->deviceUUID();
    if (!ZLVDeviceIsVXDevicePaired(uuid)) {
        KQLogDefault(logCurator(), "QELDCompanionGalleryLegacyPhotoFacesCurator: %@-%@ is not from a paired watch; skipping",
                     store->collectionIdentifier(), qeld::uuidText(uuid));
        completion();
        return;
    }
    if (QELPhotosDeviceHasPhotosFaceCapability(uuid)) {
        KQLogDefault(logCurator(),
                     "QELDCompanionGalleryLegacyPhotoFacesCurator: %@-%@ no longer cares about legacy photo faces; skipping",
                     store->collectionIdentifier(), qeld::uuidText(uuid));
        completion();
        return;
    }
    auto& worker = stores_[{store->collectionIdentifier(), uuid}];
    if (worker) {
        KQLogDefault(logCurator(), "already curating %@", store->description());
        completion();
        return;
    }
    worker = QELDLegacyPhotoFacesCuratorStore::initWithStore(store);
    worker->initialCurationWithCompletion(std::move(completion));
}

// ---- worker -------------------------------------------------------------------------------------

std::shared_ptr<QELDLegacyPhotoFacesCuratorStore> QELDLegacyPhotoFacesCuratorStore::initWithStore(
    const QELDCollectionStoreRef& store) {
    auto worker = std::shared_ptr<QELDLegacyPhotoFacesCuratorStore>(new QELDLegacyPhotoFacesCuratorStore());
    worker->workQ_ = QELFirstUnlockQueue::legacyPhotoFacesCuratorQueue();
    worker->store_ = store;
    return worker;
}

std::shared_ptr<QELDLegacyPhotoFacesCuratorStore> QELDLegacyPhotoFacesCuratorStore::self() {
    return std::static_pointer_cast<QELDLegacyPhotoFacesCuratorStore>(shared_from_this());
}

void QELDLegacyPhotoFacesCuratorStore::initialCurationWithCompletion(std::function<void()> completion) {
    auto me = self();
    QELDBeginTransaction(kTransaction);
    workQ_->async([me, completion = std::move(completion)] {
        me->_setStoreDataForStore(me->store_);
        me->_setAlbumDataForStore(me->store_);
        me->_syncStoreWithPendra();
        me->store_->markInitialSetupComplete();
        QELDEndTransaction(kTransaction);
        completion();
    });
}

void QELDLegacyPhotoFacesCuratorStore::_setStoreDataForStore(const QELDCollectionStoreRef& store) {
    KQ_ASSERT_ON_QUEUE(workQ_->queue());
    albumPhotoUUID_.reset();
    userPhotos_.clear();
    bool removed = false;
    const auto ordered = store->orderedUUIDs();
    for (size_t position = 0; position < ordered.size(); ++position) {
        const KQUUID& uuid = ordered[position];
        const int64_t style = store->faceStyleForUUID(uuid);
        if (position == 0) {
            if (style == kAlbumFaceStyle) {
                albumPhotoUUID_ = uuid;
            } else {
                store->removeFaceForUUID(uuid);
                removed = true;
            }
            continue;
        }
        std::optional<ZIVASidecarPhoto> photo;
        if (userPhotos_.size() < kMaxUserPhotos && style == kPhotoFaceStyle) {
            auto face = store->faceForUUID(uuid);
            if (face && face->resourceDirectory()) photo = _userPhotoForFace(face);
        }
        if (photo) {
            userPhotos_[uuid] = *photo;
        } else {
            store->removeFaceForUUID(uuid);
            removed = true;
        }
    }
    if (removed) store->synchronize();
}

void QELDLegacyPhotoFacesCuratorStore::_setAlbumDataForStore(const QELDCollectionStoreRef& store) {
    KQ_ASSERT_ON_QUEUE(workQ_->queue());
    std::weak_ptr<QELDLegacyPhotoFacesCuratorStore> weak = self();
    album_.start(
        store,
        [weak](std::function<void()> block) {
            auto me = weak.lock();
            if (!me) return;
            QELDAsyncInTransaction(me->workQ_->queue(), kTransaction, [weak, block = std::move(block)] {
                if (weak.lock()) block();
            });
        },
        [this] { _syncStoreWithPendra(); }, "album preference change ignored; wasn't our store (%@)");
}

void QELDLegacyPhotoFacesCuratorStore::_syncStoreWithPendra() {
    KQ_ASSERT_ON_QUEUE(workQ_->queue());
    _updateWithAlbumPhotoUserPhotos(_fetchAlbumPhoto(), _fetchUserPhotos());
}

std::optional<ZIVASidecarPhoto> QELDLegacyPhotoFacesCuratorStore::_fetchAlbumPhoto() {
    std::optional<ZIVASidecarPhoto> out;
    if (auto pendra = album_.pendra())
        pendra->loadPhotoAtIndexHandler(0, [&](const ZIVASidecarPhoto* photo) {
            if (photo) out = *photo;
        });
    return out;
}

std::vector<ZIVASidecarPhoto> QELDLegacyPhotoFacesCuratorStore::_fetchUserPhotos() {
    std::vector<ZIVASidecarPhoto> out;
    auto pendra = album_.pendra();
    if (!pendra) return out;
    const size_t n = pendra->numberOfTotalPhotos();
    for (size_t i = n > kMaxUserPhotos ? n - kMaxUserPhotos : 0; i < n; ++i)
        pendra->loadPhotoAtIndexHandler(i, [&](const ZIVASidecarPhoto* photo) {
            if (photo) out.push_back(*photo);
        });
    return out;
}

bool QELDLegacyPhotoFacesCuratorStore::_sidecarPhotoIsUpToDateWith(const std::optional<ZIVASidecarPhoto>& sidecar,
                                                                   const std::optional<ZIVASidecarPhoto>& photo) {
    if (!sidecar || !photo) return !sidecar && !photo;
    return !LegacyQELPhotosNewPhotoHasChanged(*photo, *sidecar);
}

bool QELDLegacyPhotoFacesCuratorStore::_isPhotoStillPresentIn(const ZIVASidecarPhoto& sidecar,
                                                              const std::vector<ZIVASidecarPhoto>& photos) {
    for (const auto& photo : photos)
        if (!LegacyQELPhotosNewPhotoHasChanged(photo, sidecar)) return true;
    return false;
}

std::optional<ZIVASidecarPhoto> QELDLegacyPhotoFacesCuratorStore::_userPhotoForFace(const std::shared_ptr<QELFace>& face) {
    if (!face || !face->resourceDirectory()) return std::nullopt;
    auto photo = ZIVASidecarPhoto::initWithPath(*face->resourceDirectory());
    if (!photo.identifier || !photo.modificationDate) return std::nullopt;
    return photo;
}

std::optional<ZIVASidecarPhoto> QELDLegacyPhotoFacesCuratorStore::_createSidecarPhotoFor(const ZIVASidecarPhoto& photo) {
    auto sidecar = QELCreateSidecarFor(photo, store_->deviceUUID());
    if (sidecar.identifier && sidecar.modificationDate) return sidecar;
    QELDRemoveTemporaryFolder(sidecar.path);
    return std::nullopt;
}

void QELDLegacyPhotoFacesCuratorStore::_curateAlbumFace(const std::optional<ZIVASidecarPhoto>& albumPhoto) {
    std::shared_ptr<QELFace> face = albumPhotoUUID_ ? store_->faceForUUID(albumPhotoUUID_) : nullptr;
    const bool isNew = !face;
    const KQUUID uuid = face ? *albumPhotoUUID_ : KQUUID::UUID();
    std::optional<ZIVASidecarPhoto> current;
    if (face && face->resourceDirectory()) current = ZIVASidecarPhoto::initWithPath(*face->resourceDirectory());
    if (!face) face = QELFace::defaultFaceOfStyle(kAlbumFaceStyle, ZLVDevice::deviceForVXDeviceUUID(*store_->deviceUUID()));
    if (_sidecarPhotoIsUpToDateWith(current, albumPhoto)) {
        if (isNew) {
            store_->addFaceForUUID(face, uuid);
            store_->synchronize();
        }
    } else {
        std::optional<ZIVASidecarPhoto> sidecar;
        if (albumPhoto) {
            sidecar = _createSidecarPhotoFor(*albumPhoto);
            if (!sidecar)
                KQLogError(logFaceErrors(), "_QELDLegacyPhotoFacesCuratorStore:      *** CANNOT CREATE SIDECAR FOR ALBUM PHOTO (%@) ***",
                           albumPhoto->identifier.value_or("(null)"));
        }
        const std::optional<std::string> path = sidecar ? sidecar->path : std::nullopt;
        if (isNew) {
            if (path) face->setResourceDirectory(path);
            store_->addFaceForUUID(face, uuid);
        } else {
            store_->updateFaceForUUIDWithResourceDirectory(uuid, path);
        }
        store_->synchronize();
        QELDRemoveTemporaryFolder(path);
    }
    albumPhotoUUID_ = uuid;
}

void QELDLegacyPhotoFacesCuratorStore::_updateComplicationsForFaceShowComplications(const KQUUID& uuid, bool show) {
    auto face = store_->faceForUUID(uuid);
    if (!face) return;
    auto complication = QELComplication::anyComplicationOfType(show ? 12 : 0);
    face->enumerateComplicationSlotsWithBlock(
        [&](const std::string& slot, bool&) { face->setComplicationForSlot(complication, slot); });
    store_->updateFaceForUUIDWithConfiguration(uuid, face->configuration());
}

void QELDLegacyPhotoFacesCuratorStore::_updateWithAlbumPhotoUserPhotos(const std::optional<ZIVASidecarPhoto>& albumPhoto,
                                                                        const std::vector<ZIVASidecarPhoto>& userPhotos) {
    _curateAlbumFace(albumPhoto);
    std::vector<KQUUID> order{*albumPhotoUUID_};

    std::map<std::string, KQUUID> valid;
    std::set<KQUUID> invalid;
    for (const auto& [uuid, sidecar] : userPhotos_) {
        if (sidecar.identifier && _isPhotoStillPresentIn(sidecar, userPhotos))
            valid[*sidecar.identifier] = uuid;
        else
            invalid.insert(uuid);
    }
    bool changed = false;
    const auto device = ZLVDevice::deviceForVXDeviceUUID(*store_->deviceUUID());
    for (size_t i = 0; i < userPhotos.size(); ++i) {
        const auto& photo = userPhotos[i];
        if (auto found = photo.identifier ? valid.find(*photo.identifier) : valid.end(); found != valid.end()) {
            order.push_back(found->second);
            continue;
        }
        auto sidecar = _createSidecarPhotoFor(photo);
        if (!sidecar) {
            KQLogError(logFaceErrors(), "_QELDLegacyPhotoFacesCuratorStore:      *** CANNOT CREATE SIDECAR FOR %ld (%@) ***",
                       static_cast<long>(i), photo.identifier.value_or("(null)"));
            continue;
        }
        KQUUID uuid;
        if (!invalid.empty()) {
            uuid = *invalid.begin();
            invalid.erase(invalid.begin());
            store_->updateFaceForUUIDWithResourceDirectory(uuid, sidecar->path);
        } else {
            uuid = KQUUID::UUID();
            auto face = QELFace::defaultFaceOfStyle(kPhotoFaceStyle, device);
            face->setResourceDirectory(sidecar->path);
            store_->addFaceForUUID(face, uuid);
        }
        store_->synchronize();
        QELDRemoveTemporaryFolder(sidecar->path);
        userPhotos_[uuid] = *sidecar;
        changed = true;
        order.push_back(uuid);
    }
    for (const auto& uuid : invalid) {
        store_->removeFaceForUUID(uuid);
        userPhotos_.erase(uuid);
        changed = true;
    }
    if (changed)
        for (size_t position = 0; position < order.size(); ++position)
            _updateComplicationsForFaceShowComplications(order[position], position % 2 == 0);
    store_->setOrderedUUIDs(order);
    store_->synchronize();
}
