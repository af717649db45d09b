#pragma once

// The companion face screens as recording models: the navigation controller,
// the face detail screen whose Add puts the face into the active watch's
// library through the face daemon, the live face view and its container, the
// three gallery-preview editors, the interface constants, the rendering
// context with its active device, and library assets by local identifier.

#include <functional>
#include <mutex>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/faces/QELFace.h"
#include "platform/kits/faces/ZLVDevice.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

class PXAsset;

// Posted on the main queue once the detail screen's face is in the library;
// the object is the screen.
extern const char* const QELCFaceDetailViewControllerDidAddFace;

// -1 for the small screens, 0 otherwise.
int64_t QELCScreenStyle();
void QELCSetScreenStyleForTesting(int64_t style);
double QELCScreenEdgeMargin();
UXColorRef QELCActionColor();
UXColorRef QELCSeparatorColor();

// The device the phone renders faces for: the active paired watch, else the
// framework's current device. Setting another (as the registry's
// active-device change does) posts ZLVActiveDeviceChangedNotification.
class ZLVRenderingContext : public KQObject {
    KQ_CLASS(ZLVRenderingContext, KQObject)
public:
    static std::shared_ptr<ZLVRenderingContext> sharedRenderingContext();
    std::shared_ptr<ZLVDevice> device() const;
    void setDevice(std::shared_ptr<ZLVDevice> device);

protected:
    ZLVRenderingContext() = default;

private:
    mutable std::mutex mutex_;
    mutable std::shared_ptr<ZLVDevice> device_;
    std::shared_ptr<class KQNotificationObserver> activeObserver_;
};

// The screen bounds of a device, in points.
GRRect ZLVDeviceScreenBounds(const ZLVDevice& device);

class QELCNavigationController : public UXNavigationController {
    KQ_CLASS(QELCNavigationController, UXNavigationController)
public:
    static std::shared_ptr<QELCNavigationController> initWithLayoutNameBundle();

protected:
    QELCNavigationController() = default;
};

// The live face: the face's preview as the watch would show it, drawn in
// pictures of the window from the first photo of the face's resource folder
// (read again whenever the folder changes). The photos face shows the photo
// filling the screen with the time over it; the kaleidoscope face the whole photo
// mirrored into the four quarters of a round pattern; a face without
// photos its black screen.
class QELCFaceView : public UXView {
    KQ_CLASS(QELCFaceView, UXView)
public:
    static std::shared_ptr<QELCFaceView> initWithFace(std::shared_ptr<QELFace> face);
    const std::shared_ptr<QELFace>& face() const { return face_; }
    // The photo the preview is made of; none while the folder has none.
    UXImageRef previewPhoto() const;
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    QELCFaceView() = default;

private:
    std::shared_ptr<QELFace> face_;
    mutable std::optional<std::string> photoDirectory_;
    mutable UXImageRef photo_;
};

class QELCompanionFaceViewController : public UXViewController {
    KQ_CLASS(QELCompanionFaceViewController, UXViewController)
public:
    static std::shared_ptr<QELCompanionFaceViewController> initWithFace(std::shared_ptr<QELFace> face);
    const std::shared_ptr<QELFace>& face() const { return face_; }
    // The view is the face's QELCFaceView.
    void loadView() override;

protected:
    QELCompanionFaceViewController() = default;

private:
    std::shared_ptr<QELFace> face_;
};

class QELCFaceContainerView : public UXView {
    KQ_CLASS(QELCFaceContainerView, UXView)
public:
    static std::shared_ptr<QELCFaceContainerView> initWithFaceSizeStyle(GRSize size, int64_t style);
    GRSize faceSize() const { return faceSize_; }
    int64_t style() const { return style_; }
    void setFaceView(std::shared_ptr<UXView> view);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

protected:
    QELCFaceContainerView() = default;

private:
    GRSize faceSize_{};
    int64_t style_ = 0;
    bool highlighted_ = false;
    std::shared_ptr<UXView> faceView_;
};

// The gallery-preview editors: they gather a face's content and write it to
// a resource directory in the photos faces' form: the photos (library
// assets transcoded at the watch's size, images encoded as JPEG) with their
// image list, and "Content.plist" (the editor and what it was given).
class QELCompanionPreviewEditor : public KQObject {
    KQ_CLASS(QELCompanionPreviewEditor, KQObject)
public:
    void addAssetsFromAssetList(const std::vector<std::shared_ptr<const PXAsset>>& assets);
    void addImageList(const std::vector<std::shared_ptr<const KQObject>>& images);
    void setAssetCompletion(std::shared_ptr<const PXAsset> asset, std::function<void()> completion);
    void setRawImageCompletion(std::shared_ptr<const KQObject> image, std::function<void()> completion);
    // The directory, or none when it could not be written.
    void generateGalleryPreviewResourceDirectoryWithCompletion(std::function<void(std::optional<std::string>)> completion);
    const std::shared_ptr<ZLVDevice>& device() const { return device_; }
    size_t assetCount() const { return assets_.size(); }
    size_t imageCount() const { return images_.size(); }

protected:
    QELCompanionPreviewEditor() = default;
    template <class T>
    static std::shared_ptr<T> make(std::optional<std::string> directory, std::shared_ptr<ZLVDevice> device) {
        auto editor = std::shared_ptr<T>(new T());
        editor->directory_ = std::move(directory);
        editor->device_ = std::move(device);
        return editor;
    }

private:
    std::optional<std::string> directory_;
    std::shared_ptr<ZLVDevice> device_;
    std::vector<std::shared_ptr<const PXAsset>> assets_;
    std::vector<std::shared_ptr<const KQObject>> images_;
};

#define QELC_PREVIEW_EDITOR(Name)                                                                                  \
    class Name : public QELCompanionPreviewEditor {                                                                \
        KQ_CLASS(Name, QELCompanionPreviewEditor)                                                                  \
    public:                                                                                                        \
        static std::shared_ptr<Name> initWithResourceDirectoryForDevice(std::optional<std::string> directory,      \
                                                                        std::shared_ptr<ZLVDevice> device) {       \
            return make<Name>(std::move(directory), std::move(device));                                            \
        }                                                                                                          \
        friend class QELCompanionPreviewEditor;                                                                    \
    protected:                                                                                                     \
        Name() = default;                                                                                          \
    };
QELC_PREVIEW_EDITOR(QELCompanionCustomPhotosEditor)
QELC_PREVIEW_EDITOR(QELCompanionTransientCustomPhotosEditor)
QELC_PREVIEW_EDITOR(QELCompanionKaleidoscopeEditor)
#undef QELC_PREVIEW_EDITOR

// A screen showing a face made from external assets, with an Add button
// (right bar item "Add") that adds it to the active watch's library.
class QELCFaceDetailViewController : public UXViewController {
    KQ_CLASS(QELCFaceDetailViewController, UXViewController)
public:
    static std::shared_ptr<QELCFaceDetailViewController> initWithFaceExternalAssets(
        std::shared_ptr<QELFace> face, std::vector<std::shared_ptr<const KQObject>> assets);
    const std::shared_ptr<QELFace>& face() const { return face_; }
    const std::vector<std::shared_ptr<const KQObject>>& externalAssets() const { return assets_; }
    // A black page that shows the face's preview, with Add on the right of the bar.
    void viewDidLoad() override;
    // The preview centred across the page, under the bar, larger than a chooser's.
    void viewDidLayoutSubviews() override;
    // What the Add button does.
    void _addFace();

protected:
    QELCFaceDetailViewController() = default;

private:
    std::shared_ptr<QELFace> face_;
    std::vector<std::shared_ptr<const KQObject>> assets_;
    std::shared_ptr<QELCFaceView> preview_;
    bool adding_ = false;
};

// Adds the face to the library faces of the device through the face
// daemon's collection service; the completion (main queue) tells whether the
// daemon confirmed it.
using QELCAddFaceHandler = std::function<void(std::shared_ptr<QELFace> face, std::shared_ptr<ZLVDevice> device,
                                              std::function<void(bool added)> completion)>;
void QELCAddFaceToLibrary(std::shared_ptr<QELFace> face, std::shared_ptr<ZLVDevice> device,
                          std::function<void(bool added)> completion);
// Tests put an in-process handler in the daemon's place; nullptr restores it.
void QELCSetAddFaceHandlerForTesting(QELCAddFaceHandler handler);

// The name of a face style as the face daemon gives it (its collection
// service); once known it is kept for the process. The completion runs on
// the main queue, with none when the daemon does not name the style, is not
// there or does not answer within 5 s.
void QELCFaceNameForStyle(int64_t faceStyle, std::function<void(std::optional<std::string> name)> completion);
// Tests put these names in the daemon's place; an empty map restores it.
void QELCSetFaceNamesForTesting(std::map<int64_t, std::string> names);

// Warm-up of the framework: the remote complication provider exists once
// asked for, and the commit coordinator runs the handlers waiting for the
// current transaction (count of those run).
class QELRemoteComplicationProvider : public KQObject {
    KQ_CLASS(QELRemoteComplicationProvider, KQObject)
protected:
    QELRemoteComplicationProvider() = default;
    friend std::shared_ptr<QELRemoteComplicationProvider> QELSharedRemoteComplicationProvider();
};
std::shared_ptr<QELRemoteComplicationProvider> QELSharedRemoteComplicationProvider();
class QELTransactionCommitCoordinator {
public:
    static void addCommitHandler(std::function<void()> handler);
    static size_t flushCommitHandlers();
};

// The library's assets for the local identifiers, in the library's order.
std::vector<std::shared_ptr<const KQObject>> QELPHAssetsForLocalIdentifiers(const std::vector<std::string>& identifiers);
