#pragma once
// The sidecar photo set of an album: its photos as the photos interface
// hands them to the watch faces, kept current with the photo library. When
// the album's photos change it posts ZIVAPendraDidChangeNotification (the
// set is the notification's object) in the default centre, on the library's
// change queue.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/stores/photos/PXPhotoLibrary.h"

extern const char* const ZIVAPendraDidChangeNotification;  // "ZIVAPendraDidChangeNotification"

// A photo of the set, or one made into a sidecar folder for a face (a JPEG
// and "Sidecar.plist": {"identifier", "modificationDate"}).
class ZIVASidecarPhoto {
public:
    PXAssetRef asset;  // the library asset the photo shows (photos of the set)
    std::optional<std::string> identifier;
    std::optional<KQDate> modificationDate;
    std::optional<std::string> path;  // the sidecar folder
    // The sidecar folder's photo; its identifier and date are none when the folder holds no readable record.
    static ZIVASidecarPhoto initWithPath(const std::string& path);
};

class ZIVAPendra : public KQObject, public PXPhotoLibraryChangeObserver {
    KQ_CLASS(ZIVAPendra, KQObject)
public:
    // A set of nothing for no album.
    static std::shared_ptr<ZIVAPendra> initWithAssetCollection(const PXAssetCollectionRef& album);
    ~ZIVAPendra() override;
    size_t numberOfTotalPhotos() const;
    // Calls the handler before returning: the photo, or none past the end.
    void loadPhotoAtIndexHandler(size_t index, const std::function<void(const ZIVASidecarPhoto*)>& handler) const;
    void photoLibraryDidChange(const PXChangeRef& change) override;

protected:
    ZIVAPendra() = default;

private:
    mutable std::mutex mutex_;
    PXFetchResultRef photos_;
};
