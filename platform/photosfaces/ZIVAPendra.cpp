/*
 * Reads a sidecar folder's record, and serves an album's photos from a fetch result that library
 * changes replace. The fetch result is shared between readers and the library's change callback,
 * so each access after creation takes the mutex. Handlers and notifications run after the mutex is
 * released.
 */
#include "platform/photosfaces/ZIVAPendra.h"

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(ZIVAPendra)

const char* const ZIVAPendraDidChangeNotification = "ZIVAPendraDidChangeNotification";

ZIVASidecarPhoto ZIVASidecarPhoto::initWithPath(const std::string& path) {
    ZIVASidecarPhoto photo;
    photo.path = path;
    const std::string record = path + "/Sidecar.plist";
    auto attributes = KQFileManager::defaultManager()->attributesOfItemAtPath(record);
    // The size is checked before the record is parsed; a record of exactly 65536 bytes is still
    // read. Each early return leaves the path set and the other fields none.
    if (!attributes || attributes->get(KQFileSize).unsignedValue() > 65536) return photo;
    KQValue d = KQPlist::read(record);
    if (!d.isDictionary()) return photo;
    KQDictionary values = d.dictionaryValue();
    if (values.get("identifier").isString()) photo.identifier = values.get("identifier").stringValue();
    if (values.get("modificationDate").isDate()) photo.modificationDate = values.get("modificationDate").dateValue();
    return photo;
}

std::shared_ptr<ZIVAPendra> ZIVAPendra::initWithAssetCollection(const PXAssetCollectionRef& album) {
    auto set = std::shared_ptr<ZIVAPendra>(new ZIVAPendra());
    // Without an album the set is never registered as an observer, and its count stays 0.
    if (album) {
        set->photos_ = PXAsset::fetchAssetsInAssetCollectionOptions(*album, nullptr);
        PXPhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(
            std::static_pointer_cast<PXPhotoLibraryChangeObserver>(set));
    }
    return set;
}

// Peeks: a destructor that made the library would load it from disk only to find no observer.
ZIVAPendra::~ZIVAPendra() {
    if (auto library = KQShared<PXPhotoLibrary>::peek()) library->unregisterChangeObserver(this);
}

size_t ZIVAPendra::numberOfTotalPhotos() const {
    std::lock_guard lock(mutex_);
    return photos_ ? photos_->count() : 0;
}

void ZIVAPendra::loadPhotoAtIndexHandler(size_t index, const std::function<void(const ZIVASidecarPhoto*)>& handler) const {
    PXAssetRef asset;
    {
        // Held only while the asset is picked. The mutex is not recursive, so a handler that asked
        // this set for its count under the lock would deadlock.
        std::lock_guard lock(mutex_);
        if (photos_) asset = photos_->at<PXAsset>(index);
    }
    if (!asset) {
        handler(nullptr);
        return;
    }
    ZIVASidecarPhoto photo;
    photo.asset = asset;
    photo.identifier = asset->localIdentifier();
    photo.modificationDate = asset->modificationDate();
    // The photo lives on this stack frame, so a handler that needs it later must copy it, not keep
    // the pointer.
    handler(&photo);
}

void ZIVAPendra::photoLibraryDidChange(const PXChangeRef& change) {
    {
        std::lock_guard lock(mutex_);
        if (!photos_) return;
        auto details = change->changeDetailsForFetchResult(photos_);
        if (!details) return;
        // The next change is compared with this newer result, so it has to be stored before the
        // lock is released.
        photos_ = details->fetchResultAfterChanges;
    }
    KQNotificationCenter::defaultCenter().postNotificationName(ZIVAPendraDidChangeNotification, this);
}
