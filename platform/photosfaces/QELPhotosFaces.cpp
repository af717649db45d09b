/*
 * Builds and reads the resource folders of a photos face, which hold cropped JPEGs beside a
 * property list describing them. On the way out an asset's image is fetched, cropped, scaled and
 * written, and the list follows last; QELPhotosReader goes the other way. The sidecar function
 * reuses the transcoding but writes a property list of its own. The remaining functions tell which
 * kind of content a face shows and what a paired device supports. Fetching an image blocks the
 * calling thread until the image manager answers.
 */
#include "platform/photosfaces/QELPhotosFaces.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/graphics/GRImage.h"
#include "platform/kits/faces/QELFaceBuilder.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/photosfaces/ZIVAPendra.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/photos/PXImageManager.h"

const char* const QELPhotosImageListFileName = "Images.plist";
const char* const QELPhotosFaceMemoryCapability = "B88B6795-0FF5-4FCB-82FA-07E09D904414";
const char* const QELPhotosFaceCapability = "5C6D2E1A-7B3F-4E90-A1D8-3F2C4B6E9A07";

namespace {

// A plain name inside the folder: no separators, no "." or "..".
bool isPlainName(const std::string& name) {
    // The name gets appended to a folder path, so it must not lead out of that folder. A NUL is
    // refused because C file calls would end the path there, and 255 is the usual limit for one
    // path component.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.size() <= 255;
}

// Image lists are small; anything larger is not ours.
constexpr uint64_t kMaxImageListBytes = 1u << 20;

// The longest side of a photo on the watch, and of its preview.
constexpr double kWatchPixelSize = 448;
constexpr double kPreviewPixelSize = 224;

// The asset's full-size image through the library's image manager (downloaded when it is only in the
// cloud); none when there is none or it does not decode. Waits for the manager's answer.
GRImageSourceRef imageSourceForAsset(const PXAsset& asset) {
    auto options = PXImageRequestOptions::init();
    options->networkAccessAllowed = true;
    auto done = KQSemaphore::create(0);
    std::optional<KQData> data;
    // The request takes a shared pointer, so the asset must already be owned by one; an asset on
    // the stack will not do.
    auto held = std::static_pointer_cast<const PXAsset>(asset.shared_from_this());
    // The handler writes to a local of this function by reference. That holds because the function
    // does not go on before the handler has signalled.
    PXImageManager::defaultManager()->requestImageDataForAssetOptionsResultHandler(
        held, options, [&data, done](const std::optional<KQData>& bytes, const std::string&, int32_t, const KQDictionary&) {
            data = bytes;
            done->signal();
        });
    // Must not be reached on a queue the manager needs for its answer, since that queue would be
    // waiting for itself.
    done->wait();
    return data ? GRImageSource::createWithData(std::move(*data)) : nullptr;
}

std::optional<QELPhotosContent> photosContent(const std::shared_ptr<QELFace>& face) {
    if (!face || face->faceStyle() != QELFaceStylePhotos) return std::nullopt;
    auto option = face->selectedOptionForCustomEditModeSlot(QELCustomEditModePhotosContent, std::nullopt);
    if (!option) return std::nullopt;
    const std::string prefix = std::string(QELPhotosContentEditOption.name()) + ":";
    // A search limited to position 0 is a starts-with test. The option is expected as the edit
    // option's name, a colon and a number.
    if (option->rfind(prefix, 0) != 0) return std::nullopt;
    try {
        // With the prefix removed, "2" becomes the content kind with value 2. Text that is no
        // number, or one too large, makes std::stoll throw, which ends as no content.
        return static_cast<QELPhotosContent>(std::stoll(option->substr(prefix.size())));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

bool QELPhotosPhoto::isEqualToAsset(const PXAsset& asset) const {
    // The identifier alone is not enough: a photo edited since it was transcoded is told apart by
    // its modification date.
    return localIdentifier == asset.localIdentifier() && modificationDate == asset.modificationDate() &&
           isPhotoGlimra == asset.isPhotoGlimra();
}

KQDictionary QELPhotosPhoto::encodeAsDictionary() const {
    // The imageURL entry holds a plain file name relative to the folder, not a URL. The crop is
    // stored as x, y, width, height, the order in which decodeFromDictionary() reads it back.
    KQDictionary d{{"localIdentifier", localIdentifier},
                   {"isPhotoGlimra", isPhotoGlimra},
                   {"imageURL", imageFile},
                   {"crop", KQArray{crop.x, crop.y, crop.width, crop.height}}};
    if (modificationDate) d.set("modificationDate", *modificationDate);
    return d;
}

std::optional<QELPhotosPhoto> QELPhotosPhoto::decodeFromDictionary(const KQValue& value) {
    if (!value.isDictionary()) return std::nullopt;
    KQDictionary d = value.dictionaryValue();
    QELPhotosPhoto photo;
    // Identifier and image name are required; the date, the flag and the crop may be missing
    // without failing the entry.
    if (!d.get("localIdentifier").isString() || !d.get("imageURL").isString()) return std::nullopt;
    photo.localIdentifier = d.get("localIdentifier").stringValue();
    photo.imageFile = d.get("imageURL").stringValue();
    // The list comes from disk, so the name is checked before anyone joins it to the folder path.
    if (!isPlainName(photo.imageFile)) return std::nullopt;
    if (d.get("modificationDate").isDate()) photo.modificationDate = d.get("modificationDate").dateValue();
    photo.isPhotoGlimra = d.get("isPhotoGlimra").boolValue();
    KQValue crop = d.get("crop");
    // A crop that does not have four elements is ignored and the photo keeps its default crop.
    if (crop.isArray() && crop.arrayValue().count() == 4) {
        KQArray c = crop.arrayValue();
        photo.crop = {c[0].doubleValue(), c[1].doubleValue(), c[2].doubleValue(), c[3].doubleValue()};
    }
    return photo;
}

std::shared_ptr<QELPhotosReader> QELPhotosReader::readerForResourceDirectory(const std::optional<std::string>& directory) {
    if (!directory) return nullptr;
    const std::string path = *directory + "/" + QELPhotosImageListFileName;
    auto attributes = KQFileManager::defaultManager()->attributesOfItemAtPath(path);
    // The size is checked before reading, so an oversized list is never loaded. Exactly 1048576
    // bytes still passes.
    if (!attributes || attributes->get(KQFileSize).unsignedValue() > kMaxImageListBytes) return nullptr;
    KQValue list = KQPlist::read(path);
    if (!list.isDictionary()) return nullptr;
    auto reader = std::make_shared<QELPhotosReader>();
    reader->directory_ = *directory;
    KQDictionary d = list.dictionaryValue();
    if (d.get("assetCollection").isString()) reader->assetCollection_ = d.get("assetCollection").stringValue();
    // Entries that fail to decode are left out, so the reader can hold fewer photos than the list,
    // and an index here need not match one there.
    for (const auto& entry : d.get("imageList").arrayValue())
        if (auto photo = QELPhotosPhoto::decodeFromDictionary(entry)) reader->photos_.push_back(*photo);
    return reader;
}

std::optional<std::string> QELPhotosCreateResourceDirectory() {
    auto fm = KQFileManager::defaultManager();
    return fm->createUniqueDirectory(fm->temporaryDirectory() + "/PhotosFace-XXXXXX");
}

bool QELPhotosWriteResourceFile(const KQData& data, const std::string& path) {
    return KQFileManager::defaultManager()->writeData(data, path,
                                                      KQDataWritingAtomic | KQDataWritingFileProtectionCompleteUntilFirstUserAuthentication);
}

bool QELPhotosWriteImageListForAssetCollection(const KQArray& imageList, const std::optional<std::string>& assetCollection,
                                               const std::string& directory) {
    KQDictionary d{{"imageList", imageList}};
    // Left out when there is no collection, which the reader turns back into an unset one.
    if (assetCollection) d.set("assetCollection", *assetCollection);
    auto data = KQPlist::dataFromValue(d, KQPlistFormat::XML);
    return data && QELPhotosWriteResourceFile(*data, directory + "/" + QELPhotosImageListFileName);
}

namespace {

// The centred band of the watch's 4:5 screen; the whole photo when its size is unknown.
QELPhotosCrop defaultCropForSource(const GRImageSourceRef& source) {
    if (!source || source->pixelWidth() == 0 || source->pixelHeight() == 0) return {};
    const double aspect = static_cast<double>(source->pixelWidth()) / static_cast<double>(source->pixelHeight());
    constexpr double kScreen = 0.8;
    if (aspect > kScreen) {
        // A 4000 by 3000 photo has aspect 1.333, so the width is 0.6 and the crop starts at 0.2: a
        // band of 2400 by 3000 pixels, which is 4:5.
        const double width = kScreen / aspect;
        return {(1 - width) / 2, 0, width, 1};
    }
    // A 3000 by 6000 photo has aspect 0.5, so the height is 0.625 and the crop starts at 0.1875,
    // giving 3000 by 3750 pixels.
    const double height = aspect / kScreen;
    return {0, (1 - height) / 2, 1, height};
}

bool isTranscodable(const PXAsset& asset) {
    // Asked before the image is fetched, as fetching may mean a download. transcodeSource() builds
    // the same file name without checking it again, so the two expressions must stay alike.
    return asset.mediaType() == PXAssetMediaType::Image &&
           isPlainName(PXObject::uuidFromLocalIdentifier(asset.localIdentifier()) + ".jpg");
}

std::optional<QELPhotosPhoto> transcodeSource(const PXAsset& asset, const GRImageSourceRef& source, const QELPhotosCrop& crop,
                                              const std::string& directory, bool previewOnly) {
    const std::string file = PXObject::uuidFromLocalIdentifier(asset.localIdentifier()) + ".jpg";
    auto image = source ? source->createImageAtIndex(0) : nullptr;
    if (!image) return std::nullopt;
    const size_t width = image->width(), height = image->height();
    // Turns a fractional start and length into a pixel range that stays inside the side and has at
    // least one pixel. For a side of 100, start 0.75 and length 0.5 give 75 and 25, not 50; start
    // 1 gives 99 and 1. The side must not be zero, because 1 is subtracted from it.
    auto span = [](double start, double length, size_t side) {
        const size_t from = std::min(side - 1, static_cast<size_t>(std::clamp(start, 0.0, 1.0) * side));
        const size_t count = std::clamp<size_t>(static_cast<size_t>(std::clamp(length, 0.0, 1.0) * side), 1, side - from);
        return std::pair{from, count};
    };
    const auto [x0, w] = span(crop.x, crop.width, width);
    const auto [y0, h] = span(crop.y, crop.height, height);
    KQData cropped;
    cropped.reserve(w * h * 3);
    const KQData& pixels = image->pixels();
    for (size_t y = y0; y < y0 + h; ++y) {
        // Rows are packed at three bytes per pixel, and the step from row to row is the source
        // width, not the cropped one. With width 4000, x0 800 and y 2 the row starts at byte
        // 26400.
        const auto row = pixels.begin() + static_cast<long>((y * width + x0) * 3);
        cropped.insert(cropped.end(), row, row + static_cast<long>(w * 3));
    }
    auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
    auto croppedImage = GRImage::createWithRGBPixels(w, h, std::move(cropped));
    if (!destination || !croppedImage) return std::nullopt;
    GRImageDestinationOptions options;
    options.maxPixelSize = previewOnly ? kPreviewPixelSize : kWatchPixelSize;
    destination->addImage(croppedImage, options);
    // The data is taken after finalize() has succeeded, and the record below is built once the
    // file is on disk, so a returned photo has its file.
    if (!destination->finalize() || !QELPhotosWriteResourceFile(destination->data(), directory + "/" + file)) return std::nullopt;
    QELPhotosPhoto photo;
    photo.localIdentifier = asset.localIdentifier();
    photo.modificationDate = asset.modificationDate();
    photo.isPhotoGlimra = asset.isPhotoGlimra();
    photo.imageFile = file;
    // The crop is in fractions of the original image, while the file already contains just the
    // cropped part.
    photo.crop = crop;
    return photo;
}

}  // namespace

QELPhotosCrop QELPhotosDefaultCropForAsset(const PXAsset& asset, const std::shared_ptr<ZLVDevice>&) {
    // Fetches the full image merely to learn its proportions. The device plays no part, since the
    // screen shape is a constant.
    return defaultCropForSource(imageSourceForAsset(asset));
}

std::optional<QELPhotosPhoto> QELCompanionResourceDirectoryEditor::_transcodeAssetWithCropIntoPreviewOnly(
    const PXAsset& asset, const QELPhotosCrop& crop, const std::string& directory, bool previewOnly) {
    if (!isTranscodable(asset)) return std::nullopt;
    return transcodeSource(asset, imageSourceForAsset(asset), crop, directory, previewOnly);
}

std::optional<QELPhotosPhoto> QELCompanionResourceDirectoryEditor::_transcodeAssetWithDefaultCropForDeviceIntoPreviewOnly(
    const PXAsset& asset, const std::shared_ptr<ZLVDevice>&, const std::string& directory, bool previewOnly) {
    if (!isTranscodable(asset)) return std::nullopt;
    // Fetched once and used for both the crop and the pixels; going through
    // QELPhotosDefaultCropForAsset() would request the image a second time.
    auto source = imageSourceForAsset(asset);
    return transcodeSource(asset, source, defaultCropForSource(source), directory, previewOnly);
}

std::optional<std::string> QELCompanionResourceDirectoryEditor::_createResourceDirectoryWithAssetForDevicePreviewOnly(
    const PXAsset& asset, const std::shared_ptr<ZLVDevice>& device, bool previewOnly) {
    auto directory = QELPhotosCreateResourceDirectory();
    if (!directory) return std::nullopt;
    auto photo = _transcodeAssetWithDefaultCropForDeviceIntoPreviewOnly(asset, device, *directory, previewOnly);
    if (!photo || !QELPhotosWriteImageListForAssetCollection(KQArray{photo->encodeAsDictionary()}, std::nullopt, *directory)) {
        // A failure after the folder was created removes it again, so callers get either a
        // complete folder, which is then theirs to delete, or nothing.
        KQFileManager::defaultManager()->removeItemAtPath(*directory);
        return std::nullopt;
    }
    return directory;
}

bool QELPhotosIsMemoryPhotosFace(const std::shared_ptr<QELFace>& face) {
    // An empty optional never equals a value, so a null face, another face style or an unreadable
    // option answers false here and in the two functions below.
    return photosContent(face) == QELPhotosContent::Memory;
}
bool QELPhotosIsSyncedAlbumPhotosFace(const std::shared_ptr<QELFace>& face) {
    return photosContent(face) == QELPhotosContent::SyncedAlbum;
}
bool QELPhotosIsCustomPhotosFace(const std::shared_ptr<QELFace>& face) {
    return photosContent(face) == QELPhotosContent::Custom;
}

namespace {
VXPairedDeviceRegistry::DeviceRef registryDevice(const std::optional<KQUUID>& deviceUUID) {
    // Without a UUID there is no device, and the three questions below then answer false instead
    // of failing.
    return deviceUUID ? VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(*deviceUUID) : nullptr;
}
}  // namespace

bool QELPhotosDeviceHasPhotosFaceMemoryCapability(const std::optional<KQUUID>& deviceUUID) {
    auto device = registryDevice(deviceUUID);
    return device && device->supportsCapability(QELPhotosFaceMemoryCapability);
}

bool QELPhotosDeviceHasPhotosFaceCapability(const std::optional<KQUUID>& deviceUUID) {
    auto device = registryDevice(deviceUUID);
    return device && device->supportsCapability(QELPhotosFaceCapability);
}

bool ZLVDeviceIsVXDevicePaired(const std::optional<KQUUID>& deviceUUID) {
    auto device = registryDevice(deviceUUID);
    return device && device->isPaired();
}

ZIVASidecarPhoto QELCreateSidecarFor(const ZIVASidecarPhoto& photo, const std::optional<KQUUID>& deviceUUID) {
    ZIVASidecarPhoto out;
    out.path = QELPhotosCreateResourceDirectory();
    // From here on the path is set even when a later step fails. Identifier and date are filled in
    // last, so an identifier that is still unset marks an unfinished sidecar.
    if (!out.path || !photo.asset) return out;
    // Without a UUID the current device is used, unlike the capability questions above, which
    // answer false.
    auto device = deviceUUID ? ZLVDevice::deviceForVXDeviceUUID(*deviceUUID) : ZLVDevice::currentDevice();
    auto made = QELCompanionResourceDirectoryEditor::_transcodeAssetWithDefaultCropForDeviceIntoPreviewOnly(*photo.asset, device, *out.path,
                                                                                                     false);
    if (!made) return out;
    KQDictionary record{{"identifier", photo.asset->localIdentifier()}};
    if (photo.asset->modificationDate()) record.set("modificationDate", *photo.asset->modificationDate());
    auto data = KQPlist::dataFromValue(record, KQPlistFormat::XML);
    if (!data || !KQFileManager::defaultManager()->writeData(*data, *out.path + "/Sidecar.plist")) return out;
    out.identifier = photo.asset->localIdentifier();
    out.modificationDate = photo.asset->modificationDate();
    return out;
}

bool LegacyQELPhotosNewPhotoHasChanged(const ZIVASidecarPhoto& setPhoto, const ZIVASidecarPhoto& sidecarPhoto) {
    // The path is not compared, so the same photo in a different folder counts as unchanged, while
    // a new modification date alone counts as a change.
    return setPhoto.identifier != sidecarPhoto.identifier || setPhoto.modificationDate != sidecarPhoto.modificationDate;
}
