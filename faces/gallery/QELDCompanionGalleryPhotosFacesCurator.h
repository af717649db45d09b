#pragma once
// Fills each watch's photos-face gallery: a memory face (when the watch
// shows memories), a synced-album face, and up to five custom faces from the
// newest great memories. After the first curation of a run it keeps the two
// single faces in step with the photos preferences, the album's sidecar set
// and the photo library; the custom faces follow at the next run.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "faces/gallery/QELDCompanionGalleryFacesCurator.h"
#include "faces/gallery/QELDSyncedAlbumFollower.h"
#include "faces/store/QELDCollectionCoordinator.h"
#include "photos-sync/prefs/ZIVAPrefs.h"
#include "platform/kits/faces/QELFirstUnlockQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/photosfaces/QELPhotosFaces.h"
#include "platform/photosfaces/ZIVAPendra.h"
#include "platform/stores/photos/PXPhotoLibrary.h"

// One custom photos face (the leading underscore of its name is reserved in C++).
struct QELDCachedPhotosFaceData {
    KQUUID uuid;
    std::shared_ptr<QELPhotosReader> reader;
};

// The worker of one curated store; all its state lives on the shared first-unlock queue.
class QELDPhotosFacesCuratorStore : public KQObject, public PXPhotoLibraryChangeObserver {
    KQ_CLASS(QELDPhotosFacesCuratorStore, KQObject)
public:
    using ComplicationTable = QELDCompanionGalleryFacesCurator::ComplicationTable;
    static ComplicationTable complications();
    static std::shared_ptr<QELDPhotosFacesCuratorStore> initWithStore(const QELDCollectionStoreRef& store);
    ~QELDPhotosFacesCuratorStore() override;
    void initialCurationWithCompletion(std::function<void()> completion);
    void photoLibraryDidChange(const PXChangeRef& change) override;

    // Worker-queue operations.
    void _queue_setStoreDataForStore(const QELDCollectionStoreRef& store);
    void _queue_setSyncedAlbumDataForStore(const QELDCollectionStoreRef& store);
    void _queue_setMemoryDataForStore(const QELDCollectionStoreRef& store);
    void _queue_syncStoreWithMemory();
    void _queue_syncStoreWithSyncedAlbum();
    void _queue_syncStoreWithCustomPhotosIfNecessary();
    PXAssetRef _queue_fetchSyncedAlbumLibraryPhoto();
    PXAssetRef _queue_fetchMemoryLibraryPhoto();
    std::vector<PXAssetCollectionRef> _queue_fetchCustomFaceMemories();
    std::optional<KQUUID> _queue_curatePhotosFaceFromAssetForFaceUUIDAndContent(const PXAssetRef& asset,
                                                                                const std::optional<KQUUID>& uuid,
                                                                                QELPhotosContent content);
    void _queue_curateCustomPhotosFacesFromMemories(const std::vector<PXAssetCollectionRef>& memories);
    bool _queue_curateCustomPhotosFaceReaderFromMemory(std::optional<KQUUID>& uuid,
                                                       std::shared_ptr<QELPhotosReader>& reader,
                                                       const PXAssetCollection& memory);
    static bool _queue_photosInFetchResultAreAllInReader(const PXFetchResultRef& assets, const QELPhotosReader* reader);
    PXFetchResultRef _queue_fetchAssetsFromMemory(const PXAssetCollection& memory);
    static bool _queue_facePhotoIsUpToDateWith(const QELPhotosPhoto* photo, const PXAssetRef& asset);
    std::shared_ptr<QELFace> _queue_createPhotosFaceWithContent(QELPhotosContent content);
    static bool _queue_assetIsSamePhotoAs(const PXAsset& a, const PXAsset& b);
    void _queue_insertInOrderedUUIDsAtIndex(const KQUUID& uuid, size_t index);

    // Read on the worker queue (tests).
    std::optional<KQUUID> memoryPhotosUUIDForTesting();
    std::optional<KQUUID> syncedAlbumPhotosUUIDForTesting();
    bool observesLibraryForTesting();

protected:
    QELDPhotosFacesCuratorStore() = default;

private:
    std::shared_ptr<QELDPhotosFacesCuratorStore> self();
    // A block on the worker queue inside the curator's transaction.
    void onWorkQueue(std::function<void(QELDPhotosFacesCuratorStore&)> block);
    void fetchMemoryKeyAsset();
    std::shared_ptr<ZLVDevice> device() const;

    std::shared_ptr<QELFirstUnlockQueue> workQ_;
    QELDSyncedAlbumFollower album_;
    PXFetchResultRef memoryKeyAssetFetchResult_;
    std::shared_ptr<ZIVANotificationObserver> memoryKeyAssetPreferenceObserver_;
    QELDCollectionStoreRef store_;
    bool hasMemoryCapability_ = false;
    std::optional<KQUUID> syncedAlbumPhotosUUID_;
    std::optional<KQUUID> memoryPhotosUUID_;
    std::map<std::string, QELDCachedPhotosFaceData> customPhotos_;
    bool observingLibrary_ = false;
};

class QELDCompanionGalleryPhotosFacesCurator : public KQObject, public QELDCollectionCurator {
    KQ_CLASS(QELDCompanionGalleryPhotosFacesCurator, KQObject)
public:
    static std::shared_ptr<QELDCompanionGalleryPhotosFacesCurator> sharedInstance();
    void curateCollectionStoreCompletion(const QELDCollectionStoreRef& store, std::function<void()> completion) override;
    // The worker of a key, if any (tests; on the coordinator's callout queue in the daemon).
    std::shared_ptr<QELDPhotosFacesCuratorStore> workerForTesting(const QELDCollectionStoreRef& store);

protected:
    QELDCompanionGalleryPhotosFacesCurator() = default;

private:
    std::map<std::pair<std::string, std::optional<KQUUID>>, std::shared_ptr<QELDPhotosFacesCuratorStore>> stores_;
};
