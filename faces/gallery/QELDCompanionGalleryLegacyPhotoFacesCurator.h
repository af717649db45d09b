#pragma once
// Fills the legacy photo gallery of each paired watch without the photos
// face: an album face with the synced album's first photo, then one
// single-photo face for each of the album's last eight photos, kept in step
// with the album for as long as the daemon runs.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "faces/gallery/QELDSyncedAlbumFollower.h"
#include "faces/store/QELDCollectionCoordinator.h"
#include "platform/kits/faces/QELFirstUnlockQueue.h"
#include "platform/photosfaces/QELPhotosFaces.h"
#include "platform/photosfaces/ZIVAPendra.h"

// The worker of one curated store (the leading underscore of its name is reserved in C++).
class QELDLegacyPhotoFacesCuratorStore : public KQObject {
    KQ_CLASS(QELDLegacyPhotoFacesCuratorStore, KQObject)
public:
    static constexpr size_t kMaxUserPhotos = 8;
    static std::shared_ptr<QELDLegacyPhotoFacesCuratorStore> initWithStore(const QELDCollectionStoreRef& store);
    void initialCurationWithCompletion(std::function<void()> completion);

    // Worker-queue operations.
    void _setStoreDataForStore(const QELDCollectionStoreRef& store);
    void _setAlbumDataForStore(const QELDCollectionStoreRef& store);
    void _syncStoreWithPendra();
    std::optional<ZIVASidecarPhoto> _fetchAlbumPhoto();
    std::vector<ZIVASidecarPhoto> _fetchUserPhotos();
    void _updateWithAlbumPhotoUserPhotos(const std::optional<ZIVASidecarPhoto>& albumPhoto,
                                         const std::vector<ZIVASidecarPhoto>& userPhotos);
    void _curateAlbumFace(const std::optional<ZIVASidecarPhoto>& albumPhoto);
    void _updateComplicationsForFaceShowComplications(const KQUUID& uuid, bool show);
    std::optional<ZIVASidecarPhoto> _createSidecarPhotoFor(const ZIVASidecarPhoto& photo);
    static bool _sidecarPhotoIsUpToDateWith(const std::optional<ZIVASidecarPhoto>& sidecar,
                                            const std::optional<ZIVASidecarPhoto>& photo);
    static std::optional<ZIVASidecarPhoto> _userPhotoForFace(const std::shared_ptr<QELFace>& face);
    static bool _isPhotoStillPresentIn(const ZIVASidecarPhoto& sidecar, const std::vector<ZIVASidecarPhoto>& photos);

protected:
    QELDLegacyPhotoFacesCuratorStore() = default;

private:
    std::shared_ptr<QELDLegacyPhotoFacesCuratorStore> self();

    std::shared_ptr<QELFirstUnlockQueue> workQ_;
    QELDSyncedAlbumFollower album_;
    QELDCollectionStoreRef store_;
    std::map<KQUUID, ZIVASidecarPhoto> userPhotos_;
    std::optional<KQUUID> albumPhotoUUID_;
};

class QELDCompanionGalleryLegacyPhotoFacesCurator : public KQObject, public QELDCollectionCurator {
    KQ_CLASS(QELDCompanionGalleryLegacyPhotoFacesCurator, KQObject)
public:
    static std::shared_ptr<QELDCompanionGalleryLegacyPhotoFacesCurator> sharedInstance();
    void curateCollectionStoreCompletion(const QELDCollectionStoreRef& store, std::function<void()> completion) override;

protected:
    QELDCompanionGalleryLegacyPhotoFacesCurator() = default;

private:
    std::map<std::pair<std::string, std::optional<KQUUID>>, std::shared_ptr<QELDLegacyPhotoFacesCuratorStore>> stores_;
};
