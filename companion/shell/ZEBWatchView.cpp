/*
 * Chooses the picture for the watch illustration's screen and hands it to the screen image view. A
 * device with the customization capability shows its provider's snapshot or, until there is one, a
 * picture from the shared cache; in other cases the picture is read from a file. Setting the
 * device or the file path ends in updateWatchFace, and the provider's callback reaches it through
 * the main queue. setScreenImageName writes to the same image view, so whichever ran last decides
 * what is seen.
 */
#include "companion/shell/ZEBWatchView.h"
#include "companion/shell/ZEBPhoneView.h"

#include <filesystem>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBWatchView)

namespace {

constexpr const char kActiveFacePrefix[] = "ActiveWatchFace";

bool customisable(const VXPairedDeviceRegistry::DeviceRef& device) {
    return device && XKTDeviceHasCapabilityForString(device, XKTHasQELCustomizationCapabilityKey);
}

UXImageRef scaledForScreen(const UXImageRef& image, const ZEBWatchView& view) {
    return XKTThumbnailGenerator::scaledImageForImageDesiredSizeScale(image, view.screenImageSize(),
                                                                      UXScreen::mainScreen()->scale());
}

}  // namespace

// The object is owned by a shared_ptr before _initWithStyle runs, so shared_from_this already
// works during that step.
std::shared_ptr<ZEBWatchView> ZEBWatchView::initWithStyle(int64_t style) {
    auto view = std::shared_ptr<ZEBWatchView>(new ZEBWatchView());
    view->_initWithStyle(style);
    return view;
}

KQCache<std::string, UXImageRef>& ZEBWatchView::_screenCache() {
    // Allocated once and never deleted, so no destructor runs at exit while a view may still use
    // it.
    static auto* cache = new KQCache<std::string, UXImageRef>(VXMaxPairedDeviceCount + 1);
    return *cache;
}

void ZEBWatchView::setAssociatedDevice(VXPairedDeviceRegistry::DeviceRef device) {
    associatedDevice_ = std::move(device);
    if (customisable(associatedDevice_)) {
        if (auto pairingID = associatedDevice_->pairingID()) {
            // The provider has to exist before updateWatchFace below, which asks it for a snapshot
            // straight away.
            snapshotProvider_ = QELLibrarySelectedFaceSnapshotProvider::initWithDeviceUUID(*pairingID);
            snapshotProvider_->setDelegate(std::weak_ptr<QELLibrarySelectedFaceSnapshotProviderDelegate>(
                std::static_pointer_cast<ZEBWatchView>(shared_from_this())));
        }
    }
    updateWatchFace();
}

void ZEBWatchView::setWatchFaceFilePath(std::optional<std::string> path) {
    watchFaceFilePath_ = std::move(path);
    updateWatchFace();
}

void ZEBWatchView::setScreenStyle(uint64_t style) {
    if (style == screenStyle_) return;
    screenStyle_ = style;
    applyScreenStyle();
}

// The filter is cleared for each style other than 1, so going from 1 back to 0 removes the
// multiply blending.
void ZEBWatchView::applyScreenStyle() {
    const auto& screen = watchScreenImageView();
    if (!screen) return;
    if (screenStyle_ == 1)
        screen->layer()->setCompositingFilter(std::string(UXCompositingFilterMultiplyBlendMode));
    else
        screen->layer()->setCompositingFilter(std::nullopt);
}

UXImageRef ZEBWatchView::faceFromFile() const {
    auto files = KQFileManager::defaultManager();
    std::string path;
    // An explicit path wins over the device's store. If it is set but empty, the result is null;
    // the store is not tried.
    if (watchFaceFilePath_) {
        path = *watchFaceFilePath_;
    } else if (associatedDevice_) {
        const KQValue store = associatedDevice_->valueForProperty(VXDevicePropertyLocalPairingDataStorePath);
        if (!store.isString() || store.stringValue().empty()) return nullptr;
        auto names = files->contentsOfDirectoryAtPath(store.stringValue());
        if (!names) return nullptr;
        for (const auto& name : *names) {
            // rfind from position 0 is a starts-with test: "ActiveWatchFace-a" matches,
            // "OldActiveWatchFace" does not. The first match in listing order is taken.
            if (name.rfind(kActiveFacePrefix, 0) == 0) {
                path = (std::filesystem::path(store.stringValue()) / name).string();
                break;
            }
        }
    }
    if (path.empty()) return nullptr;
    auto data = files->contentsAtPath(path);
    if (!data || data->empty()) return nullptr;
    UXImageRef image = UXImage::imageWithDataScale(std::vector<uint8_t>(data->begin(), data->end()), 1);
    // The bitmap reader gets the bytes only when UXImage could not decode them.
    if (!image) {
        if (auto bitmap = KQBitmapFromFileData(data->data(), data->size())) image = UXImage::imageWithBitmap(bitmap);
    }
    return image ? scaledForScreen(image, *this) : nullptr;
}

void ZEBWatchView::updateWatchFace() {
    UXImageRef face;
    if (customisable(associatedDevice_)) {
        const auto pairingID = associatedDevice_->pairingID();
        // Without a pairing ID the key stays empty, which turns off both storing and looking up,
        // so such watches cannot share one entry.
        const std::string key = pairingID ? pairingID->UUIDString() + "." + std::to_string(style()) : std::string();
        auto snapshot = snapshotProvider_ ? snapshotProvider_->snapshotImage() : nullptr;
        if (snapshot) {
            face = scaledForScreen(UXImage::imageWithBitmap(snapshot), *this);
            if (face && !key.empty()) _screenCache().setObjectForKey(face, key);
        } else if (!key.empty()) {
            face = _screenCache().objectForKey(key);
        }
    } else {
        face = faceFromFile();
    }
    // A null face is set too, so the picture of a previous device does not stay on the screen.
    if (const auto& screen = watchScreenImageView()) screen->setImage(face);
    setNeedsLayout();
    applyScreenStyle();
}

XKTVariantSize ZEBWatchView::deviceSize() const {
    if (!associatedDevice_) return XKTWatchView::deviceSize();
    return XKTVariantSizeForProductType(VXDeviceValueForProperty(associatedDevice_, VXDevicePropertyProductType).stringValue());
}

void ZEBWatchView::snapshotImageUpdated(std::shared_ptr<const KQBitmap>) {
    // The bitmap passed in is ignored, as updateWatchFace asks the provider again. The weak
    // pointer lets the view go away before the block runs.
    std::weak_ptr<ZEBWatchView> weak = std::static_pointer_cast<ZEBWatchView>(shared_from_this());
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->updateWatchFace();
    });
}

void ZEBWatchView::setScreenImageName(const std::string& name) {
    screenImageName_ = name;
    watchScreenImageView()->setImage(name.empty() ? nullptr : ZEBAppImageNamed(name));
    setNeedsLayout();
}
