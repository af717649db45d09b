/*
 * Draws watch face previews, writes gallery-preview folders and sends faces to a watch's library
 * over a collection connection. A face's resource folder feeds previewPhoto, whose cached picture
 * the face view clips and draws; the detail screen hosts that view and passes its face to
 * QELCAddFaceToLibrary. Adding and name lookup each open their own connection, race the reply
 * against a timer and settle on the main queue, where an emptied completion slot makes the first
 * result the only one delivered. The process-wide state (test handler, face names, commit
 * handlers) sits behind separate mutexes, and callbacks run outside them.
 */
#include "platform/kits/facesinterface/QELCFacesInterface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

#include "platform/core/KQShared.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/graphics/GRImage.h"
#include "platform/kits/faces/QELCollectionInterfaces.h"
#include "platform/kits/faces/QELDaemonEnvironment.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/photosfaces/QELPhotosFaces.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/photos/PXFetch.h"
#include "platform/stores/photos/PXObject.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphicsPath.h"

const char* const QELCFaceDetailViewControllerDidAddFace = "QELCFaceDetailViewControllerDidAddFace";

namespace {

KQLogHandle logFaces() { return KQLogCreate("com.orvane.veskatimekit", "companion"); }

// Atomic because the setter and the readers share no lock; it stays 0 until the setter is called.
std::atomic<int64_t> gScreenStyle{0};

// Guards gAddHandler, which is copied out under the lock and called after it is released.
std::mutex gAddMutex;
QELCAddFaceHandler gAddHandler;

// The service's pushes are of no interest to a client that only adds; the
// flush answer confirms the add reached the store.
class AddFaceClient : public QELCollectionClient {
public:
    explicit AddFaceClient(std::string flushIdentifier, std::function<void()> flushed)
        : flushIdentifier_(std::move(flushIdentifier)), flushed_(std::move(flushed)) {}
    void loadFullCollectionWithOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdCompletion(KQArray, std::optional<KQUUID>,
                                                                                 KQDictionary, uint64_t,
                                                                                 std::function<void()> done) override {
        // Acknowledged at once although nothing is loaded, so that a sender waiting for the
        // completion is not held up. The other callbacks here that carry a completion do the same.
        if (done) done();
    }
    void updateSelectedFaceUUIDSeqId(std::optional<KQUUID>, uint64_t) override {}
    void updateOrderedFaceUUIDsSeqId(KQArray, uint64_t) override {}
    void updateFaceForUUIDWithConfigurationSeqId(KQUUID, std::shared_ptr<QELFaceConfiguration>, uint64_t) override {}
    void updateFaceForUUIDWithResourceDirectorySeqIdCompletion(KQUUID, std::optional<std::string>, uint64_t,
                                                               std::function<void()> done) override {
        if (done) done();
    }
    void addFaceForUUIDSeqId(std::shared_ptr<QELFace>, KQUUID, uint64_t) override {}
    void removeFaceForUUIDSeqIdCompletion(KQUUID, uint64_t, std::function<void()> done) override {
        if (done) done();
    }
    void upgradeFaceForUUIDSeqID(std::shared_ptr<QELFace>, KQUUID, uint64_t) override {}
    void resetClientCollection() override {}
    void flushCompleteForIdentifier(std::string identifier) override {
        // Answers to other flushes are ignored; only the identifier made for this add counts as
        // its confirmation.
        if (identifier != flushIdentifier_) return;
        std::function<void()> flushed;
        {
            // The callback is taken out under the lock but run after it, so it may take its time
            // or come back into this client without deadlocking on mutex_.
            std::lock_guard lock(mutex_);
            flushed = std::move(flushed_);
        }
        if (flushed) flushed();
    }

private:
    std::mutex mutex_;
    std::string flushIdentifier_;
    std::function<void()> flushed_;
};

}  // namespace

int64_t QELCScreenStyle() { return gScreenStyle.load(); }
void QELCSetScreenStyleForTesting(int64_t style) { gScreenStyle = style; }
double QELCScreenEdgeMargin() { return 16; }
UXColorRef QELCActionColor() { return UXColor::colorWithRedGreenBlueAlpha(1, 0.58, 0, 1); }
UXColorRef QELCSeparatorColor() { return UXColor::colorWithWhiteAlpha(0.3, 1); }

// ---- rendering context

std::shared_ptr<ZLVRenderingContext> ZLVRenderingContext::sharedRenderingContext() {
    return KQShared<ZLVRenderingContext>::get([] {
        auto context = std::shared_ptr<ZLVRenderingContext>(new ZLVRenderingContext());
        // The registry's new active watch becomes the device faces are rendered for.
        context->activeObserver_ = KQNotificationCenter::defaultCenter().addObserver<ZLVRenderingContext>(
            context, VXPairedDeviceRegistryDeviceDidBecomeActive, nullptr, KQQueue::main(),
            [](ZLVRenderingContext& me, const KQNotification& n) {
                // The pairing id may arrive as a UUID or as its text. Any other kind of value
                // leaves uuid empty, and the context then takes the framework's current device.
                auto id = n.userInfo.get(VXPairedDeviceRegistryPairingIDKey);
                std::optional<KQUUID> uuid;
                if (id.isUUID()) uuid = id.uuidValue();
                else if (id.isString()) uuid = KQUUID::initWithUUIDString(id.stringValue());
                me.setDevice(uuid ? ZLVDevice::deviceForVXDeviceUUID(*uuid) : ZLVDevice::currentDevice());
            });
        return context;
    });
}

// Resolves the device on first use and keeps it, without posting a notification. After
// setDevice(nullptr) the next call looks up the active watch again.
std::shared_ptr<ZLVDevice> ZLVRenderingContext::device() const {
    std::lock_guard lock(mutex_);
    if (!device_) {
        auto active = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
        auto uuid = ZLVDeviceUUIDForVXDevice(active);
        device_ = uuid ? ZLVDevice::deviceForVXDeviceUUID(*uuid) : ZLVDevice::currentDevice();
    }
    return device_;
}

void ZLVRenderingContext::setDevice(std::shared_ptr<ZLVDevice> device) {
    {
        std::lock_guard lock(mutex_);
        device_ = std::move(device);
    }
    // Posted from the main queue after the lock is released, so an observer can call device()
    // without deadlocking. The notification carries no device, and setting the same device again
    // posts as well.
    KQQueue::main()->async([] {
        KQNotificationCenter::defaultCenter().postNotificationName(ZLVActiveDeviceChangedNotification);
    });
}

GRRect ZLVDeviceScreenBounds(const ZLVDevice& device) {
    // The larger case unless the model's record says otherwise.
    auto record = device.deviceRecord();
    // Width and height fall back separately: a record with only a ScreenWidth of 162 gives 162 by
    // 195.
    const double width = record.get("ScreenWidth").isNumber() ? record.get("ScreenWidth").doubleValue() : 156;
    const double height = record.get("ScreenHeight").isNumber() ? record.get("ScreenHeight").doubleValue() : 195;
    return GRRect{{0, 0}, {width, height}};
}

// ---- screens

std::shared_ptr<QELCNavigationController> QELCNavigationController::initWithLayoutNameBundle() {
    // Plain new, here and in the other factories, because std::make_shared cannot reach a
    // protected constructor.
    return std::shared_ptr<QELCNavigationController>(new QELCNavigationController());
}

std::shared_ptr<QELCompanionFaceViewController> QELCompanionFaceViewController::initWithFace(std::shared_ptr<QELFace> face) {
    auto controller = std::shared_ptr<QELCompanionFaceViewController>(new QELCompanionFaceViewController());
    controller->face_ = std::move(face);
    return controller;
}

// A null face is allowed: the view then finds no photo and stays black.
void QELCompanionFaceViewController::loadView() { setView(QELCFaceView::initWithFace(face_)); }

// ---- live face

namespace {

constexpr int64_t kKaleidoscopeFaceStyle = 23;
// The time every face preview shows.
constexpr const char kPreviewTime[] = "10:09";

// The decoded photo as the toolkit's opaque pixels.
UXImageRef imageOfPhoto(const GRImage& photo) {
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = static_cast<uint32_t>(photo.width());
    bitmap->height = static_cast<uint32_t>(photo.height());
    bitmap->opaque = true;
    bitmap->pixels.resize(photo.width() * photo.height() * 4);
    const auto& rgb = photo.pixels();
    for (size_t i = 0, n = photo.width() * photo.height(); i < n; ++i) {
        // Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7, so the bytes 255, 128, 0
        // become 0xFFFF8000.
        const uint32_t argb = 0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | uint32_t(rgb[3 * i + 2]);
        // The word is copied in the machine's own byte order; memcpy avoids writing a uint32_t
        // through a byte buffer's pointer.
        std::memcpy(&bitmap->pixels[4 * i], &argb, 4);
    }
    return UXImage::imageWithBitmap(std::move(bitmap));
}

// The rectangle of `photo` that covers `bounds` keeping its proportions, centred.
GRRect aspectFill(GRSize photo, GRRect bounds) {
    // The larger ratio covers both sides, and the excess hangs over equally at either end. A 512
    // by 384 photo in 156 by 195 scales by about 0.508 to 260 by 195 and starts at x = -52. Both
    // photo sides must be above zero, which the drawing code checks first.
    const double scale = std::max(bounds.width() / photo.width, bounds.height() / photo.height);
    const GRSize size{photo.width * scale, photo.height * scale};
    return GRRect(bounds.x() + (bounds.width() - size.width) / 2, bounds.y() + (bounds.height() - size.height) / 2,
                  size.width, size.height);
}

// The clip stays in force until the graphics state is restored, so callers save the state
// beforehand. The mask ~0u sets the bit of every corner, and a radius of 0 gives a plain
// rectangle.
void clipTo(UXGraphicsContext& context, GRRect rect, double radius) {
    UXGraphicsPath path;
    path.addRoundedRectByRoundingCornersCornerRadii(rect, ~0u, {radius, radius});
    context.beginPath();
    context.addPath(path);
    context.clip();
}

}  // namespace

std::shared_ptr<QELCFaceView> QELCFaceView::initWithFace(std::shared_ptr<QELFace> face) {
    auto view = std::shared_ptr<QELCFaceView>(new QELCFaceView());
    // Starts with an empty frame; whoever hosts the view sizes it, and until then drawing returns
    // early.
    view->_initWithFrame({});
    view->face_ = std::move(face);
    view->setBackgroundColor(UXColor::blackColor());
    return view;
}

UXImageRef QELCFaceView::previewPhoto() const {
    const auto directory = face_ ? face_->resourceDirectory() : std::nullopt;
    // The folder path is the cache key. With no folder at first, both sides are empty and the null
    // photo_ is returned without touching the disk.
    if (directory == photoDirectory_) return photo_;
    // The path is recorded before reading, so a folder whose photo is absent or does not decode is
    // remembered as having none and is not read again at each drawing.
    photoDirectory_ = directory;
    photo_ = nullptr;
    auto reader = QELPhotosReader::readerForResourceDirectory(directory);
    const QELPhotosPhoto* first = reader ? reader->firstObject() : nullptr;
    if (!first) return nullptr;
    auto data = KQFileManager::defaultManager()->contentsAtPath(*directory + "/" + first->imageFile);
    auto source = data ? GRImageSource::createWithData(*data) : nullptr;
    // At most a few hundred pixels a side: a preview, never the full photo.
    auto decoded = source ? source->createImageAtIndex(0, 512) : nullptr;
    if (decoded && decoded->width() > 0 && decoded->height() > 0) photo_ = imageOfPhoto(*decoded);
    return photo_;
}

void QELCFaceView::_drawAppearanceInContext(UXGraphicsContext& context) {
    const GRRect bounds{{0, 0}, this->bounds().size};
    auto photo = previewPhoto();
    // Without a photo nothing is drawn, not even the time; only the background colour set in
    // initWithFace shows.
    if (!photo || bounds.width() <= 0 || bounds.height() <= 0) return;
    const GRSize size = photo->size();
    if (size.width <= 0 || size.height <= 0) return;
    context.saveGState();
    if (face_ && face_->faceStyle() == kKaleidoscopeFaceStyle) {
        // A round pattern: the whole photo in the top-left quarter, mirrored into the other three.
        const double side = std::min(bounds.width(), bounds.height()) * 0.9;
        // The circle takes 0.9 of the shorter side, centred. For 156 by 195 the side is 140.4, the
        // square starts at (7.8, 27.3) and its centre is (78, 97.5).
        const GRRect pattern((bounds.width() - side) / 2, (bounds.height() - side) / 2, side, side);
        // The radius is half the side, which turns the rounded square into a circle. The quarters'
        // own clips are added inside this one, so they cannot draw past it.
        clipTo(context, pattern, side / 2);
        const GRPoint centre{pattern.x() + side / 2, pattern.y() + side / 2};
        // Each quarter's photo reaches a pixel (pictures draw a point a pixel) over both centre lines, and
        // the quarter drawn later covers that overlap whole. Quarters that only met on a centre line falling
        // between two pixels would each half-cover that pixel line, and a dark seam would show along it
        // wherever the photo ends there (the sides of a portrait photo, the top and bottom of a landscape one).
        constexpr double kOverlap = 1;
        const GRRect reach(-side / 2, -side / 2, side / 2 + kOverlap, side / 2 + kOverlap);
        const GRRect quarter = aspectFill(size, reach);
        // The signs mirror the same top-left picture about the centre: (1, 1) leaves it in place,
        // (-1, 1) flips it to the right, (1, -1) to the bottom and (-1, -1) to the bottom right.
        for (auto [sx, sy] : {std::pair{1.0, 1.0}, std::pair{-1.0, 1.0}, std::pair{1.0, -1.0}, std::pair{-1.0, -1.0}}) {
            context.saveGState();
            // The origin moves to the centre before scaling, so that the flip turns about the
            // centre. Saving and restoring around each pass keeps one quarter's flip and clip from
            // carrying over to the next.
            context.translateBy(centre.x, centre.y);
            context.scaleBy(sx, sy);
            clipTo(context, reach, 0);
            context.drawImage(photo, quarter);
            context.restoreGState();
        }
    } else {
        clipTo(context, bounds, std::min(bounds.width(), bounds.height()) * 0.18);
        context.drawImage(photo, aspectFill(size, bounds));
    }
    // Drops the photo's clip, so the time below is placed against the whole view.
    context.restoreGState();
    const bool round = face_ && face_->faceStyle() == kKaleidoscopeFaceStyle;
    UXTextAttributes time = UXTextAttributes::withFont(
        UXFont::systemFontOfSizeWeight(std::max(10.0, bounds.height() * 0.14), UXFontWeight::Semibold));
    time.foregroundColor = UXColor::whiteColor();
    if (round) {
        // The round dial's time stands centred in its upper half, inside the circle.
        const double side = std::min(bounds.width(), bounds.height()) * 0.9;
        // The same square as the pattern's, so the time follows the circle. With a side of 140.4
        // the text box runs from y = 46.96 to 77.84, above the centre line at 97.5.
        const GRRect pattern((bounds.width() - side) / 2, (bounds.height() - side) / 2, side, side);
        time.font = UXFont::systemFontOfSizeWeight(std::max(10.0, side * 0.16), UXFontWeight::Semibold);
        time.paragraphStyle = UXParagraphStyle{UXTextAlignment::Center};
        context.drawText(UXAttributedString::initWithString(kPreviewTime, time),
                         GRRect(pattern.x() + side * 0.2, pattern.y() + side * 0.14, side * 0.6, side * 0.22));
        return;
    }
    time.paragraphStyle = UXParagraphStyle{UXTextAlignment::Right};
    // The inset comes from the width and serves both the sides and the top: 156 wide gives 12.48.
    const double inset = bounds.width() * 0.08;
    context.drawText(UXAttributedString::initWithString(kPreviewTime, time),
                     GRRect(inset, inset, bounds.width() - 2 * inset, bounds.height() * 0.2));
}

std::shared_ptr<QELCFaceContainerView> QELCFaceContainerView::initWithFaceSizeStyle(GRSize size, int64_t style) {
    auto view = std::shared_ptr<QELCFaceContainerView>(new QELCFaceContainerView());
    view->setFrame(GRRect{{0, 0}, size});
    view->faceSize_ = size;
    view->style_ = style;
    return view;
}

// Replaces the view shown; null just empties the container. The new view gets faceSize_, not the
// container's current frame, so resizing the container does not change the size given here.
void QELCFaceContainerView::setFaceView(std::shared_ptr<UXView> view) {
    if (faceView_) faceView_->removeFromSuperview();
    faceView_ = std::move(view);
    if (faceView_) {
        faceView_->setFrame(GRRect{{0, 0}, faceSize_});
        addSubview(faceView_);
    }
}

// ---- preview editors

void QELCompanionPreviewEditor::addAssetsFromAssetList(const std::vector<std::shared_ptr<const PXAsset>>& assets) {
    // Appends and skips nulls; duplicates are kept and would each be written.
    for (const auto& asset : assets)
        if (asset) assets_.push_back(asset);
}

void QELCompanionPreviewEditor::addImageList(const std::vector<std::shared_ptr<const KQObject>>& images) {
    for (const auto& image : images)
        if (image) images_.push_back(image);
}

void QELCompanionPreviewEditor::setAssetCompletion(std::shared_ptr<const PXAsset> asset, std::function<void()> completion) {
    // Replaces everything gathered so far, images included, so a null asset leaves the editor
    // empty. The completion is queued in that case too.
    assets_.clear();
    images_.clear();
    if (asset) assets_.push_back(std::move(asset));
    if (completion) KQQueue::main()->async(std::move(completion));
}

void QELCompanionPreviewEditor::setRawImageCompletion(std::shared_ptr<const KQObject> image, std::function<void()> completion) {
    // Clears both lists, as setAssetCompletion does, so the editor ends with this one image or
    // with nothing.
    assets_.clear();
    images_.clear();
    if (image) images_.push_back(std::move(image));
    if (completion) KQQueue::main()->async(std::move(completion));
}

// Works synchronously: the files are written and the completion is called on the caller's thread
// before this returns, unlike the setters' completions, which are queued.
void QELCompanionPreviewEditor::generateGalleryPreviewResourceDirectoryWithCompletion(
    std::function<void(std::optional<std::string>)> completion) {
    const std::string folder =
        directory_.value_or(KQRoot::resolve("/tmp/face-previews/" + KQUUID::random().UUIDString()));
    std::error_code ec;
    // The error_code form does not throw. A failure is held in ec and makes the final result none;
    // a folder that already exists is no error.
    std::filesystem::create_directories(folder, ec);
    KQArray photos;
    // Assets go into the list ahead of images, whatever order they were added in. One that yields
    // no photo is left out without failing the whole.
    for (const auto& asset : assets_)
        if (auto photo = QELCompanionResourceDirectoryEditor::_transcodeAssetWithDefaultCropForDeviceIntoPreviewOnly(
                *asset, device_, folder, true))
            photos.add(photo->encodeAsDictionary());
    size_t index = 0;
    for (const auto& object : images_) {
        auto image = std::dynamic_pointer_cast<const GRImage>(object);
        if (!image) continue;
        auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
        destination->addImage(image, {});
        QELPhotosPhoto photo;
        // Numbering starts at 1. An object that is no GRImage is skipped before this and uses no
        // number, but an image that fails to encode or write does: if Image-2.jpg fails, the next
        // is Image-3.jpg.
        photo.imageFile = "Image-" + std::to_string(++index) + ".jpg";
        if (destination->finalize() && QELPhotosWriteResourceFile(destination->data(), folder + "/" + photo.imageFile))
            photos.add(photo.encodeAsDictionary());
    }
    // The counts are what the editor was given, not what was written: three images of which one is
    // no GRImage give an ImageCount of 3 and at most two image entries in the list.
    const auto content = KQPlist::dataFromValue(KQDictionary{{"Editor", className()},
                                                             {"AssetCount", static_cast<int64_t>(assets_.size())},
                                                             {"ImageCount", static_cast<int64_t>(images_.size())}},
                                                KQPlistFormat::XML);
    // Evaluated left to right, so Content.plist is written only after the folder and the image
    // list have succeeded.
    const bool written = !ec && QELPhotosWriteImageListForAssetCollection(photos, std::nullopt, folder) && content &&
                         QELPhotosWriteResourceFile(*content, folder + "/Content.plist");
    if (completion) completion(written ? std::optional<std::string>(folder) : std::nullopt);
}

// ---- detail screen and adding

std::shared_ptr<QELCFaceDetailViewController> QELCFaceDetailViewController::initWithFaceExternalAssets(
    std::shared_ptr<QELFace> face, std::vector<std::shared_ptr<const KQObject>> assets) {
    auto controller = std::shared_ptr<QELCFaceDetailViewController>(new QELCFaceDetailViewController());
    controller->face_ = std::move(face);
    controller->assets_ = std::move(assets);
    return controller;
}

void QELCFaceDetailViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    view()->setBackgroundColor(UXColor::blackColor());
    if (face_) {
        preview_ = QELCFaceView::initWithFace(face_);
        view()->addSubview(preview_);
    }
    // The button belongs to this screen's navigation item, so a strong capture in its action would
    // make a cycle and keep the screen alive.
    std::weak_ptr<QELCFaceDetailViewController> weak = std::static_pointer_cast<QELCFaceDetailViewController>(shared_from_this());
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction("Add", UXBarButtonItemStyle::Done, [weak](UXBarButtonItem&) {
            if (auto strong = weak.lock()) strong->_addFace();
        }),
        false);
}

void QELCFaceDetailViewController::viewDidLayoutSubviews() {
    if (!preview_) return;
    // The watch screen's proportions (as the chooser's 156 by 195), 1.4 times the chooser's.
    constexpr double kWidth = 156 * 1.4, kHeight = 195 * 1.4;
    const GRRect bounds = view()->bounds();
    const double top = view()->safeAreaInsets().top + 32;
    // The preview is 218.4 by 273. On a page 390 wide it starts at x = 85.8, and a top inset of 88
    // puts it at y = 120.
    preview_->setFrame({(bounds.width() - kWidth) / 2, top, kWidth, kHeight});
}

void QELCFaceDetailViewController::_addFace() {
    // A second tap while an add is under way does nothing. The flag is cleared on success and on
    // failure alike, so a failed add can be tried again.
    if (adding_ || !face_) return;
    adding_ = true;
    std::weak_ptr<QELCFaceDetailViewController> weak = std::static_pointer_cast<QELCFaceDetailViewController>(shared_from_this());
    QELCAddFaceToLibrary(face_, face_->device(), [weak](bool added) {
        auto strong = weak.lock();
        // If the screen has gone, the add itself still runs its course, but no notification is
        // posted.
        if (!strong) return;
        strong->adding_ = false;
        if (!added) {
            KQLogError(logFaces(), "the face could not be added");
            return;
        }
        KQNotificationCenter::defaultCenter().postNotificationName(QELCFaceDetailViewControllerDidAddFace, strong.get());
    });
}

void QELCSetAddFaceHandlerForTesting(QELCAddFaceHandler handler) {
    std::lock_guard lock(gAddMutex);
    gAddHandler = std::move(handler);
}

// Hands the face to the test handler if one is set, otherwise sends it over a new connection and
// waits for the matching flush answer.
void QELCAddFaceToLibrary(std::shared_ptr<QELFace> face, std::shared_ptr<ZLVDevice> device,
                          std::function<void(bool added)> completion) {
    QELCAddFaceHandler handler;
    {
        std::lock_guard lock(gAddMutex);
        handler = gAddHandler;
    }
    if (handler) {
        // The handler takes over the completion along with the face and must call it; no timer
        // runs on this path.
        handler(std::move(face), std::move(device), std::move(completion));
        return;
    }
    QELCompanionAppLibrary::sharedAppLibrary();
    const std::string flush = "add-" + KQUUID::random().UUIDString();
    // Created empty and filled further down, because the client needs finish and finish needs the
    // connection.
    auto connection = std::make_shared<QELCollectionConnection>();
    auto done = std::make_shared<std::function<void(bool)>>(std::move(completion));
    // The flush answer, a failed connect and the timer all end here. Each hops to the main queue,
    // so testing and emptying the shared slot needs no lock, and a later call finds it empty and
    // does nothing.
    auto finish = [connection, done](bool added) {
        KQQueue::main()->async([connection, done, added] {
            if (!*done) return;
            // The slot is emptied and the connection shut before the caller's code runs, so a
            // completion that starts another add begins from a finished one.
            auto fn = std::move(*done);
            *done = nullptr;
            if (connection->connection) connection->connection->invalidate();
            fn(added);
        });
    };
    auto client = std::make_shared<AddFaceClient>(flush, [finish] { finish(true); });
    *connection = QELCollectionConnection::connect(client);
    if (!connection->server) {
        finish(false);
        return;
    }
    // The order matters: register for the collection, add, then flush, so that the flush answer
    // comes after the add. Without a device, or with one that has no UUID, registration names no
    // device.
    connection->server->registerForCollectionIdentifierDeviceUUIDWithSeqId(
        QELCollectionIdentifierLibraryFaces, device ? device->vxDeviceUUID() : std::nullopt, std::nullopt);
    // Each add gets a fresh UUID, so adding the same face twice sends two separate entries.
    connection->server->addFaceForUUID(std::move(face), KQUUID::random());
    connection->server->flushUpdatesWithIdentifier(flush);
    // No answer from the daemon within the patience is a failure, never a silent success.
    KQQueue::main()->after(20.0, [finish] { finish(false); });
}

namespace {
// known holds names the daemon has given, scripted the test's names. While scripted has entries it
// is the only table consulted.
struct FaceNames {
    std::mutex mutex;
    std::map<int64_t, std::string> known, scripted;
};
FaceNames& faceNames() {
    // Never freed, so a reply that arrives while the process is exiting still finds a live mutex
    // and maps.
    static auto* names = new FaceNames();
    return *names;
}
}  // namespace

void QELCSetFaceNamesForTesting(std::map<int64_t, std::string> names) {
    auto& n = faceNames();
    std::lock_guard lock(n.mutex);
    n.scripted = std::move(names);
    // Cached names go too, so after the test names are removed each style is asked for afresh.
    n.known.clear();
}

void QELCFaceNameForStyle(int64_t faceStyle, std::function<void(std::optional<std::string> name)> completion) {
    auto done = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(completion));
    // Only queues the completion, which is why it can be called below with the names locked. The
    // first answer to run empties the slot and later ones do nothing.
    auto answer = [done](std::optional<std::string> name) {
        KQQueue::main()->async([done, name = std::move(name)] {
            if (!*done) return;
            auto fn = std::move(*done);
            *done = nullptr;
            fn(name);
        });
    };
    {
        auto& n = faceNames();
        std::lock_guard lock(n.mutex);
        const auto& table = n.scripted.empty() ? n.known : n.scripted;
        if (auto found = table.find(faceStyle); found != table.end()) return answer(found->second);
        // Test names are final: with only style 23 scripted, asking for 24 answers none without
        // opening a connection.
        if (!n.scripted.empty()) return answer(std::nullopt);
    }
    // The client needs no flush callback here, since the name comes back through the request's own
    // completion.
    auto connection = std::make_shared<QELCollectionConnection>(QELCollectionConnection::connect(std::make_shared<AddFaceClient>("", nullptr)));
    if (!connection->server) return answer(std::nullopt);
    auto finish = [connection, answer](std::optional<std::string> name) {
        KQQueue::main()->async([connection] {
            if (connection->connection) connection->connection->invalidate();
        });
        answer(std::move(name));
    };
    connection->server->faceNamesForStylesCompletion(KQArray{faceStyle}, [finish, faceStyle](KQDictionary names) {
        // The reply is keyed by the style's decimal text, so style 23 is looked up as "23".
        const KQValue name = names.get(std::to_string(faceStyle));
        // A style without a name is not cached, so the next request asks the daemon again.
        if (!name.isString()) return finish(std::nullopt);
        {
            auto& n = faceNames();
            std::lock_guard lock(n.mutex);
            n.known[faceStyle] = name.stringValue();
        }
        finish(name.stringValue());
    });
    // This copy of finish also keeps the connection object alive until the timer fires, even when
    // the name came sooner.
    KQQueue::main()->after(5.0, [finish] { finish(std::nullopt); });
}

std::shared_ptr<QELRemoteComplicationProvider> QELSharedRemoteComplicationProvider() {
    return KQShared<QELRemoteComplicationProvider>::get(
        [] { return std::shared_ptr<QELRemoteComplicationProvider>(new QELRemoteComplicationProvider()); });
}

namespace {
// Guards gCommitHandlers for adding and for the swap; it is not held while handlers run.
std::mutex gCommitMutex;
std::vector<std::function<void()>> gCommitHandlers;
}  // namespace

void QELTransactionCommitCoordinator::addCommitHandler(std::function<void()> handler) {
    std::lock_guard lock(gCommitMutex);
    gCommitHandlers.push_back(std::move(handler));
}

size_t QELTransactionCommitCoordinator::flushCommitHandlers() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(gCommitMutex);
        // The pending list is swapped out before anything runs, so a handler may add another
        // without deadlocking. With two waiting, one of which adds a third, this flush returns 2
        // and the third waits for the next.
        handlers.swap(gCommitHandlers);
    }
    for (auto& handler : handlers)
        if (handler) handler();
    return handlers.size();
}

// No identifiers means no fetch, and a null result gives an empty list. The output follows the
// fetch result, so entry i need not belong to identifier i.
std::vector<std::shared_ptr<const KQObject>> QELPHAssetsForLocalIdentifiers(const std::vector<std::string>& identifiers) {
    std::vector<std::shared_ptr<const KQObject>> out;
    if (identifiers.empty()) return out;
    auto result = PXAsset::fetchAssetsWithLocalIdentifiersOptions(identifiers, nullptr);
    for (size_t i = 0; result && i < result->count(); ++i)
        if (auto asset = result->at<PXAsset>(i)) out.push_back(asset);
    return out;
}
