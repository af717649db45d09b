#pragma once

// The synced album: the album the user chose in the photos settings (else
// the favourites), its newest photos up to the "SyncCount" limit, refetched
// and synced whenever either preference changes.

#include <memory>
#include <string>

#include "photos-sync/library/ZIVASyncableCollection.h"
#include "photos-sync/prefs/ZIVAPrefs.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

// The fetch options every collection uses: stills and live photos only, the
// live-photo property set, sorted by creation date; a limit of 0 is none.
PXFetchOptionsRef ZIVASyncableCollectionFetchOptions(bool newestFirst, uint64_t limit, bool excludeHidden);
// "%@ [alb=%@ ttl=%@]" with the object's own description, the collection's identifier and title.
// The collection is read on `workQueue`, where its owner replaces it (at once when already there).
std::string ZIVASyncableCollectionDescription(const KQObject& object, const KQQueueRef& workQueue,
                                              const PXAssetCollectionRef& collection);

class ZIVASyncedAlbum : public KQObject, public ZIVASyncableCollection {
    KQ_CLASS(ZIVASyncedAlbum, KQObject)

public:
    static std::shared_ptr<ZIVASyncedAlbum> initWithSyncDaemon(std::shared_ptr<ZIVASyncDaemon> daemon);

    std::string description() const override;
    int64_t collectionTarget() override { return 1; }
    PXAssetCollectionRef assetCollection() override;
    PXFetchResultRef fetchResult() override;
    std::optional<KQUUID> keyAssetUUID() override { return std::nullopt; }
    bool updateFetchResultWithChange(const PXChangeRef& change) override;
    void _setAssetCollectionAndFetchResult();
    const std::shared_ptr<ZIVASyncDaemon>& syncDaemon() const { return _syncDaemon; }

protected:
    ZIVASyncedAlbum() = default;

private:
    KQQueueRef _workQ;
    PXAssetCollectionRef _assetCollection;
    PXFetchResultRef _fetchResult;
    std::shared_ptr<ZIVANotificationObserver> _syncedAlbumIdentifierPreferenceObserver;
    std::shared_ptr<ZIVANotificationObserver> _syncedPhotosLimitPreferenceObserver;
    std::shared_ptr<ZIVASyncDaemon> _syncDaemon;
};
