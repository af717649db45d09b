#include "photos-sync/library/ZIVASyncedAlbum.h"

#include "photos-sync/library/PXChange+Sync.h"
#include "photos-sync/support/ZIVALogging.h"
#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(ZIVASyncedAlbum)

PXFetchOptionsRef ZIVASyncableCollectionFetchOptions(bool newestFirst, uint64_t limit, bool excludeHidden) {
    auto options = PXFetchOptions::init();
    options->predicate = KQPredicate::predicateWithFormat(
        "(mediaType = %ld) && ((playbackStyle = %ld) || (playbackStyle = %ld))",
        {static_cast<int64_t>(PXAssetMediaType::Image), static_cast<int64_t>(PXAssetPlaybackStyle::Image),
         static_cast<int64_t>(PXAssetPlaybackStyle::LivePhoto)});
    options->sortDescriptors = {{"creationDate", !newestFirst}};
    options->fetchLimit = limit;
    options->fetchPropertySets = {PXAssetPropertySetPhotoGlimra};
    if (excludeHidden) options->includeHiddenAssets = false;
    return options;
}

std::string ZIVASyncableCollectionDescription(const KQObject& object, const KQQueueRef& workQueue,
                                              const PXAssetCollectionRef& field) {
    PXAssetCollectionRef collection;
    if (!workQueue || workQueue->isCurrent())
        collection = field;
    else
        workQueue->sync([&] { collection = field; });
    return KQFormat("%@ [alb=%@ ttl=%@]", object.KQObject::description(), collection ? collection->localIdentifier() : std::string("(null)"),
                    collection ? collection->localizedTitle() : std::string("(null)"));
}

std::shared_ptr<ZIVASyncedAlbum> ZIVASyncedAlbum::initWithSyncDaemon(std::shared_ptr<ZIVASyncDaemon> daemon) {
    auto album = std::shared_ptr<ZIVASyncedAlbum>(new ZIVASyncedAlbum());
    album->_syncDaemon = std::move(daemon);
    album->_setAssetCollectionAndFetchResult();  // before the object is shared: no queue yet
    album->_workQ = KQQueue::serial("com.orvane.veskaphotos.syncedAlbum");
    std::weak_ptr<ZIVASyncedAlbum> weak = album;
    auto follow = [weak](const char* line) {
        return [weak, line] {
            KQLogDefault(veskaphotos_log_sync(), "%s", line);
            auto self = weak.lock();
            if (!self) return;
            self->_setAssetCollectionAndFetchResult();
            if (self->_syncDaemon) self->_syncDaemon->startSync();
        };
    };
    album->_syncedAlbumIdentifierPreferenceObserver = ZIVAPreference::syncedAlbumIdentifierPreference()->changeObserverInQueueWithBlock(
        album->_workQ, follow("Synced album identifier changed, scheduling sync."));
    album->_syncedPhotosLimitPreferenceObserver = ZIVAPreference::syncedPhotosLimitPreference()->changeObserverInQueueWithBlock(
        album->_workQ, follow("Synced photos limit changed, scheduling sync."));
    return album;
}

std::string ZIVASyncedAlbum::description() const { return ZIVASyncableCollectionDescription(*this, _workQ, _assetCollection); }

PXAssetCollectionRef ZIVASyncedAlbum::assetCollection() {
    PXAssetCollectionRef collection;
    _workQ->sync([&] { collection = _assetCollection; });
    return collection;
}

PXFetchResultRef ZIVASyncedAlbum::fetchResult() {
    PXFetchResultRef fetched;
    _workQ->sync([&] { fetched = _fetchResult; });
    return fetched;
}

void ZIVASyncedAlbum::_setAssetCollectionAndFetchResult() {
    _assetCollection = ZIVAPrefsSyncedAlbum();
    if (!_assetCollection) {
        KQLogError(veskaphotos_log_sync(), "assetCollection for synced album %@ is nil!",
                   ZIVAPrefsIdentifierForSyncedAlbum().value_or("(null)"));
        _fetchResult = nullptr;
        return;
    }
    _fetchResult = PXAsset::fetchAssetsInAssetCollectionOptions(*_assetCollection,
                                                                ZIVASyncableCollectionFetchOptions(true, ZIVAPrefsSyncCount(), true));
}

bool ZIVASyncedAlbum::updateFetchResultWithChange(const PXChangeRef& change) {
    bool changed = false;
    _workQ->sync([&] {
        if (!_fetchResult) {
            KQLogError(veskaphotos_log_sync(), "Photo library did change, but there are no assets for the synced album: %@",
                       _assetCollection ? _assetCollection->description() : std::string("(null)"));
            return;
        }
        auto details = change ? PXChangeZivaRelevantChangeDetailsForFetchResult(*change, _fetchResult) : nullptr;
        if (!details) return;
        _fetchResult = details->fetchResultAfterChanges;
        changed = true;
    });
    return changed;
}
