#include "platform/photosfaces/QELPhotosFaces.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/graphics/GRImage.h"
#include "platform/kits/faces/QELFaceBuilder.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/photosfaces/ZIVAPendra.h"
#include "platform/plist/KQPlist.h"

const char* const QELPhotosImageListFileName = "Images.plist";
const char* const QELPhotosFaceMemoryCapability = "B88B6795-0FF5-4FCB-82FA-07E09D904414";
const char* const QELPhotosFaceCapability = "5C6D2E1A-7B3F-4E90-A1D8-3F2C4B6E9A07";

namespace {

// A plain name inside the folder: no separators, no "." or "..".
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.size() <= 255;
}

// Image lists are small; anything larger is not ours.
constexpr uint64_t kMaxImageListBytes = 1u << 20;

struct EditorTesting {
    std::mutex mutex;
    std::set<std::string> failing;
};
std::shared_ptr<EditorTesting> editorTesting() {
    return KQShared<EditorTesting>::get([] { return std::make_shared<EditorTesting>(); });
}

std::optional<QELPhotosContent> photosContent(const std::shared_ptr<QELFace>& face) {
    if (!face || face->faceStyle() != QELFaceStylePhotos) return std::nullopt;
    auto option = face->selectedOptionForCustomEditModeSlot(QELCustomEditModePhotosContent, std::nullopt);
    if (!option) return std::nullopt;
    const std::string prefix = std::string(QELPhotosContentEditOption.name()) + ":";
    if (option->rfind(prefix, 0) != 0) return std::nullopt;
    try {
        return static_cast<QELPhotosContent>(std::stoll(option->substr(prefix.size())));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

bool QELPhotosPhoto::isEqualToAsset(const PXAsset& asset) const {
    return localIdentifier == asset.localIdentifier() && modificationDate == asset.modificationDate() &&
           isPhotoGlimra == asset.isPhotoGlimra();
}

KQDictionary QELPhotosPhoto::encodeAsDictionary() const {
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
    if (!d.get("localIdentifier").isString() || !d.get("imageURL").isString()) return std::nullopt;
    photo.localIdentifier = d.get("localIdentifier").stringValue();
    photo.imageFile = d.get("imageURL").stringValue();
    if (!isPlainName(photo.imageFile)) return std::nullopt;
    if (d.get("modificationDate").isDate()) photo.modificationDate = d.get("modificationDate").dateValue();
    photo.isPhotoGlimra = d.get("isPhotoGlimra").boolValue();
    KQValue crop = d.get("crop");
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
    if (!attributes || attributes->get(KQFileSize).unsignedValue() > kMaxImageListBytes) return nullptr;
    KQValue list = KQPlist::read(path);
    if (!list.isDictionary()) return nullptr;
    auto reader = std::make_shared<QELPhotosReader>();
    reader->directory_ = *directory;
    KQDictionary d = list.dictionaryValue();
    if (d.get("assetCollection").isString()) reader->assetCollection_ = d.get("assetCollection").stringValue();
    for (const auto& entry : d.get("imageList").arrayValue())
        if (auto photo = QELPhotosPhoto::decodeFromDictionary(entry)) reader->photos_.push_back(*photo);
    return reader;
}

std::optional<std::string> QELPhotosCreateResourceDirectory() {
    auto fm = KQFileManager::defaultManager();
    return fm->createUniqueDirectory(fm->temporaryDirectory() + "/PhotosFace-XXXXXX");
}

QELPhotosCrop QELPhotosDefaultCropForAsset(const PXAsset&, const std::shared_ptr<ZLVDevice>&) {
    // The watch's screen is 4:5; assets carry no size here, so the crop is the centred 4:5 band of a square.
    return {0.1, 0, 0.8, 1};
}

bool QELPhotosWriteImageListForAssetCollection(const KQArray& imageList, const std::optional<std::string>& assetCollection,
                                               const std::string& directory) {
    KQDictionary d{{"imageList", imageList}};
    if (assetCollection) d.set("assetCollection", *assetCollection);
    auto data = KQPlist::dataFromValue(d, KQPlistFormat::XML);
    return data && KQFileManager::defaultManager()->writeData(*data, directory + "/" + QELPhotosImageListFileName);
}

std::optional<QELPhotosPhoto> QELCompanionResourceDirectoryEditor::_transcodeAssetWithCropIntoPreviewOnly(
    const PXAsset& asset, const QELPhotosCrop& crop, const std::string& directory, bool previewOnly) {
    const std::string uuid = PXObject::uuidFromLocalIdentifier(asset.localIdentifier());
    {
        auto testing = editorTesting();
        std::lock_guard lock(testing->mutex);
        if (testing->failing.count(uuid)) return std::nullopt;
    }
    if (asset.mediaType() != PXAssetMediaType::Image || !isPlainName(uuid + ".jpg")) return std::nullopt;
    // The library keeps no originals: the photo's pixels come from the asset's identity, cropped and
    // encoded at the watch's size through the image codecs.
    const size_t side = 200;
    const size_t seed = std::hash<std::string>{}(asset.localIdentifier());
    KQData rgb(side * side * 3);
    for (size_t i = 0; i < side * side; ++i) {
        rgb[i * 3] = static_cast<uint8_t>(seed);
        rgb[i * 3 + 1] = static_cast<uint8_t>((seed >> 8) + i / side);
        rgb[i * 3 + 2] = static_cast<uint8_t>((seed >> 16) + i % side);
    }
    const size_t x0 = static_cast<size_t>(std::clamp(crop.x, 0.0, 1.0) * side);
    const size_t y0 = static_cast<size_t>(std::clamp(crop.y, 0.0, 1.0) * side);
    const size_t w = std::max<size_t>(1, std::min(side - x0, static_cast<size_t>(std::clamp(crop.width, 0.0, 1.0) * side)));
    const size_t h = std::max<size_t>(1, std::min(side - y0, static_cast<size_t>(std::clamp(crop.height, 0.0, 1.0) * side)));
    KQData cropped;
    cropped.reserve(w * h * 3);
    for (size_t y = y0; y < y0 + h; ++y)
        cropped.insert(cropped.end(), rgb.begin() + static_cast<long>((y * side + x0) * 3),
                       rgb.begin() + static_cast<long>((y * side + x0 + w) * 3));
    auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
    auto image = GRImage::createWithRGBPixels(w, h, std::move(cropped));
    if (!destination || !image) return std::nullopt;
    GRImageDestinationOptions options;
    options.maxPixelSize = previewOnly ? 100.0 : 200.0;
    destination->addImage(image, options);
    const std::string file = uuid + ".jpg";
    if (!destination->finalize() || !KQFileManager::defaultManager()->writeData(destination->data(), directory + "/" + file))
        return std::nullopt;
    QELPhotosPhoto photo;
    photo.localIdentifier = asset.localIdentifier();
    photo.modificationDate = asset.modificationDate();
    photo.isPhotoGlimra = asset.isPhotoGlimra();
    photo.imageFile = file;
    photo.crop = crop;
    return photo;
}

std::optional<std::string> QELCompanionResourceDirectoryEditor::_createResourceDirectoryWithAssetForDevicePreviewOnly(
    const PXAsset& asset, const std::shared_ptr<ZLVDevice>& device, bool previewOnly) {
    auto directory = QELPhotosCreateResourceDirectory();
    if (!directory) return std::nullopt;
    auto photo = _transcodeAssetWithCropIntoPreviewOnly(asset, QELPhotosDefaultCropForAsset(asset, device), *directory,
                                                        previewOnly);
    if (!photo || !QELPhotosWriteImageListForAssetCollection(KQArray{photo->encodeAsDictionary()}, std::nullopt, *directory)) {
        KQFileManager::defaultManager()->removeItemAtPath(*directory);
        return std::nullopt;
    }
    return directory;
}

void QELCompanionResourceDirectoryEditor::setFailingAssetsForTesting(std::set<std::string> uuids) {
    auto testing = editorTesting();
    std::lock_guard lock(testing->mutex);
    testing->failing = std::move(uuids);
}

bool QELPhotosIsMemoryPhotosFace(const std::shared_ptr<QELFace>& face) {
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
    if (!deviceUUID) return nullptr;
    for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getAllDevices())
        if (device && device->pairingID() == deviceUUID) return device;
    return nullptr;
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
    if (!out.path || !photo.asset) return out;
    auto device = deviceUUID ? ZLVDevice::deviceForVXDeviceUUID(*deviceUUID) : ZLVDevice::currentDevice();
    auto made = QELCompanionResourceDirectoryEditor::_transcodeAssetWithCropIntoPreviewOnly(
        *photo.asset, QELPhotosDefaultCropForAsset(*photo.asset, device), *out.path, false);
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
    return setPhoto.identifier != sidecarPhoto.identifier || setPhoto.modificationDate != sidecarPhoto.modificationDate;
}
