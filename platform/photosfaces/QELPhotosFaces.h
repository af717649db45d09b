#pragma once
// What the photos faces are made of in the watch-face framework: a face's
// resource folder holds its photos (JPEG files) and an image list
// ("Images.plist": {"assetCollection": memory's local identifier or absent,
// "imageList": [photo]}) where each photo names the library asset it came from
// (local identifier, modification date, live or not), its file and its crop.
// Also the three photos-face kinds and the watch's memory capability.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/graphics/GRImage.h"
#include "platform/kits/faces/QELFace.h"
#include "platform/kits/faces/QELFaceBuilder.h"
#include "platform/kits/faces/ZLVDevice.h"
#include "platform/stores/photos/PXObject.h"

inline constexpr int64_t QELFaceStylePhotos = 22;
inline constexpr int64_t QELCustomEditModePhotosContent = 12;
enum class QELPhotosContent : int64_t { SyncedAlbum = 0, Custom = 1, Memory = 2 };

extern const char* const QELPhotosImageListFileName;  // "Images.plist"

// A crop in the photo's unit square.
struct QELPhotosCrop {
    double x = 0, y = 0, width = 1, height = 1;
    friend bool operator==(const QELPhotosCrop&, const QELPhotosCrop&) = default;
};

class QELPhotosPhoto {
public:
    std::string localIdentifier;
    std::optional<KQDate> modificationDate;
    bool isPhotoGlimra = false;
    std::string imageFile;  // a name inside the resource folder
    QELPhotosCrop crop;

    // Same library asset, same modification, same liveness.
    bool isEqualToAsset(const PXAsset& asset) const;
    KQDictionary encodeAsDictionary() const;
    // None for a dictionary that is not a photo (the file must be one plain name).
    static std::optional<QELPhotosPhoto> decodeFromDictionary(const KQValue& dictionary);
};

class QELPhotosReader {
public:
    // None when the folder has no readable image list.
    static std::shared_ptr<QELPhotosReader> readerForResourceDirectory(const std::optional<std::string>& directory);
    size_t count() const { return photos_.size(); }
    const QELPhotosPhoto* objectAtIndex(size_t index) const { return index < photos_.size() ? &photos_[index] : nullptr; }
    const QELPhotosPhoto* firstObject() const { return objectAtIndex(0); }
    const std::optional<std::string>& assetCollection() const { return assetCollection_; }
    const std::string& resourceDirectory() const { return directory_; }

private:
    std::string directory_;
    std::vector<QELPhotosPhoto> photos_;
    std::optional<std::string> assetCollection_;
};

// A fresh, empty folder of mode 0700 in the temporary directory; none when it cannot be made.
std::optional<std::string> QELPhotosCreateResourceDirectory();
// The centred band of the photo in the watch's screen proportions (4:5).
QELPhotosCrop QELPhotosDefaultCropForAsset(const PXAsset& asset, const std::shared_ptr<ZLVDevice>& device);
// A file of a face's resource folder (the user's pictures, their list):
// written in one step, readable only once the phone has been unlocked after
// it started (protection complete until first user authentication).
bool QELPhotosWriteResourceFile(const KQData& data, const std::string& path);
// Writes the image list (photos' dictionaries) into the folder in one step.
bool QELPhotosWriteImageListForAssetCollection(const KQArray& imageList, const std::optional<std::string>& assetCollection,
                                               const std::string& directory);

class QELCompanionResourceDirectoryEditor {
public:
    // A new folder holding the asset's photo and an image list without a memory; none on failure.
    static std::optional<std::string> _createResourceDirectoryWithAssetForDevicePreviewOnly(
        const PXAsset& asset, const std::shared_ptr<ZLVDevice>& device, bool previewOnly);
    // The asset's full-size image (from the library's image manager), cropped and encoded at the
    // watch's size, as "<asset UUID>.jpg" in the folder; none when it has no image that decodes.
    static std::optional<QELPhotosPhoto> _transcodeAssetWithCropIntoPreviewOnly(const PXAsset& asset,
                                                                                const QELPhotosCrop& crop,
                                                                                const std::string& directory,
                                                                                bool previewOnly);
    // The same with the default crop, from one request for the image.
    static std::optional<QELPhotosPhoto> _transcodeAssetWithDefaultCropForDeviceIntoPreviewOnly(
        const PXAsset& asset, const std::shared_ptr<ZLVDevice>& device, const std::string& directory, bool previewOnly);
    // The power of two (1 to 8) that a decode may divide each side by and still cover `scale`.
    static int64_t _subsampleFactorForScale(double scale);
    // The JPEG or PNG decoded with each side divided by the factor (within the image sources'
    // pixel cap), then turned upright by the EXIF orientation; nil for data that is neither
    // or does not decode.
    static GRImageRef _subsampledImageWithDataOrientationSubsampleFactor(const KQData& data, int64_t orientation,
                                                                        int64_t subsampleFactor);
};

// The EXIF orientation an image source gives (1 when none).
int64_t QELImageOrientationForImageSource(const GRImageSource& source);

// The photos-face kinds: style 22 with that photos content selected.
bool QELPhotosIsMemoryPhotosFace(const std::shared_ptr<QELFace>& face);
bool QELPhotosIsSyncedAlbumPhotosFace(const std::shared_ptr<QELFace>& face);
bool QELPhotosIsCustomPhotosFace(const std::shared_ptr<QELFace>& face);

// Whether the watch shows the photos face's memory (its registry capability).
extern const char* const QELPhotosFaceMemoryCapability;  // "B88B6795-0FF5-4FCB-82FA-07E09D904414"
bool QELPhotosDeviceHasPhotosFaceMemoryCapability(const std::optional<KQUUID>& deviceUUID);

// The legacy photo faces: whether the watch has the photos face (then it
// no longer shows them), a set photo made into a sidecar folder for a face
// of that watch, and whether a set photo differs from a face's sidecar.
extern const char* const QELPhotosFaceCapability;  // "5C6D2E1A-7B3F-4E90-A1D8-3F2C4B6E9A07" (ours)
bool QELPhotosDeviceHasPhotosFaceCapability(const std::optional<KQUUID>& deviceUUID);
class ZIVASidecarPhoto;
// A new folder with the photo and its record; identifier and date are none (the
// folder may still exist) when the photo could not be made.
ZIVASidecarPhoto QELCreateSidecarFor(const ZIVASidecarPhoto& photo, const std::optional<KQUUID>& deviceUUID);
bool LegacyQELPhotosNewPhotoHasChanged(const ZIVASidecarPhoto& setPhoto, const ZIVASidecarPhoto& sidecarPhoto);
// Whether the registry lists the watch as paired.
bool ZLVDeviceIsVXDevicePaired(const std::optional<KQUUID>& deviceUUID);
