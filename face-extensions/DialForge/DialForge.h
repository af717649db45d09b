#pragma once

// The face creation extension: shared images or library photos become a
// photos or a kaleidoscope face, added to the watch through the face
// detail screen.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQBundleExport.h"
#include "platform/kits/facesinterface/QELCFacesInterface.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXExtensionContext.h"
#include "platform/ui/UXExtensionMain.h"
#include "platform/ui/UXInterfaceOrientationMask.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXScrollViewDelegate.h"

// Either only library assets (PXAsset) or only images.
using QELEAssetList = std::vector<std::shared_ptr<const KQObject>>;

inline constexpr int64_t QELEPhotosFaceStyle = 22;
inline constexpr int64_t QELEKaleidoscopeFaceStyle = 23;
inline constexpr int64_t QELECustomEditMode = 12;
// The longest side shared images are shrunk towards.
inline constexpr double QELEImageTargetSide = 768;

// The two faces offered, with their content options selected.
std::shared_ptr<QELFace> QELEFaceOfStyle(int64_t style);

class UXViewControllerExtensionContext {
public:
    // A system Cancel item whose action is `_qele_cancelExtension` of the controller.
    static std::shared_ptr<UXBarButtonItem> qele_cancelExtensionBarButton(const std::shared_ptr<UXViewController>& controller);
    // Cancels the request of the controller's extension context with the user-cancelled error.
    static void _qele_cancelExtension(UXViewController& controller);
};

class _QELEFaceChoice;
class _QELEFaceChoiceHighlightButton;

class _QELEFaceChoiceDelegate {
public:
    virtual ~_QELEFaceChoiceDelegate() = default;
    virtual void didChooseFace(const std::shared_ptr<QELFace>& face) = 0;
};

class _QELEFaceChoiceHighlightButtonDelegate {
public:
    virtual ~_QELEFaceChoiceHighlightButtonDelegate() = default;
    virtual void buttonDidHighlight(_QELEFaceChoiceHighlightButton& button, bool highlighted) = 0;
};

class _QELEFaceChoiceHighlightButton : public UXButton {
    KQ_CLASS(_QELEFaceChoiceHighlightButton, UXButton)
public:
    static std::shared_ptr<_QELEFaceChoiceHighlightButton> buttonWithType(UXButtonType type);
    void setDelegate(std::weak_ptr<_QELEFaceChoiceHighlightButtonDelegate> delegate) { delegate_ = std::move(delegate); }
    void setHighlighted(bool highlighted) override;

protected:
    _QELEFaceChoiceHighlightButton() = default;

private:
    std::weak_ptr<_QELEFaceChoiceHighlightButtonDelegate> delegate_;
};

class _QELEFaceChoice : public UXView, public _QELEFaceChoiceHighlightButtonDelegate {
    KQ_CLASS(_QELEFaceChoice, UXView)
public:
    static std::shared_ptr<_QELEFaceChoice> initWithFaceAssets(std::shared_ptr<QELFace> face, const QELEAssetList& assets);
    ~_QELEFaceChoice() override;
    const std::shared_ptr<QELFace>& face() const { return face_; }
    void setDelegate(std::weak_ptr<_QELEFaceChoiceDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<QELCFaceContainerView>& faceContainer() const { return faceContainer_; }
    const std::shared_ptr<UXLabel>& title() const { return title_; }
    const std::shared_ptr<_QELEFaceChoiceHighlightButton>& faceButton() const { return faceButton_; }
    const std::shared_ptr<_QELEFaceChoiceHighlightButton>& titleButton() const { return titleButton_; }
    // The title's first baseline below the container's bottom.
    const UXLayoutConstraintRef& titleBaselineConstraint() const { return titleBaselineConstraint_; }
    double titleBaseline() const { return titleBaselineConstraint_->constant(); }
    // The height the choice needs: the container, the baseline gap and the title below its baseline.
    double fittingHeight() const;

    void layoutSubviews() override;
    void buttonDidHighlight(_QELEFaceChoiceHighlightButton& button, bool highlighted) override;
    void _selected();
    // The text size setting changed.
    void _fontSizeDidChange();
    // The title names the face as the face daemon does (QELCFaceNameForStyle);
    // it stays empty until that name arrives.
    void _updateTitle();
    const std::optional<std::string>& faceName() const { return faceName_; }

protected:
    _QELEFaceChoice() = default;

private:
    void _addAssets(const QELEAssetList& assets);

    std::shared_ptr<QELFace> face_;
    std::weak_ptr<_QELEFaceChoiceDelegate> delegate_;
    std::shared_ptr<QELCompanionFaceViewController> faceVC_;
    std::shared_ptr<QELCFaceContainerView> faceContainer_;
    std::shared_ptr<_QELEFaceChoiceHighlightButton> faceButton_;
    std::shared_ptr<UXLabel> title_;
    std::shared_ptr<_QELEFaceChoiceHighlightButton> titleButton_;
    UXLayoutConstraintRef titleBaselineConstraint_;
    std::shared_ptr<QELCompanionPreviewEditor> editor_;
    KQObserverToken sizeObserver_;
    std::optional<std::string> faceName_;
};

class QELELoadingWatchFaceViewController : public UXViewController {
    KQ_CLASS(QELELoadingWatchFaceViewController, UXViewController)
public:
    static std::shared_ptr<QELELoadingWatchFaceViewController> init();
    void viewDidLoad() override;

protected:
    QELELoadingWatchFaceViewController() = default;
};

class QELEChooseWatchFaceViewController : public UXViewController,
                                          public UXScrollViewDelegate,
                                          public _QELEFaceChoiceDelegate {
    KQ_CLASS(QELEChooseWatchFaceViewController, UXViewController)
public:
    // Under 2 assets the chooser; else the photos face's detail screen with all of them.
    static std::shared_ptr<UXViewController> viewControllerWithAssets(const QELEAssetList& assets);
    static std::shared_ptr<QELEChooseWatchFaceViewController> initWithAssets(QELEAssetList assets);
    ~QELEChooseWatchFaceViewController() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void didChooseFace(const std::shared_ptr<QELFace>& face) override;
    const std::vector<std::shared_ptr<_QELEFaceChoice>>& choices() const { return choices_; }
    const std::shared_ptr<UXScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UXView>& contentView() const { return contentView_; }
    const std::shared_ptr<UXLayoutGuide>& contentGuide() const { return contentGuide_; }
    const UXLayoutConstraintRef& contentViewHeightConstraint() const { return contentViewHeightConstraint_; }
    const UXLayoutConstraintRef& leadingMarginConstraint() const { return leadingMarginConstraint_; }
    const UXLayoutConstraintRef& trailingMarginConstraint() const { return trailingMarginConstraint_; }
    double edgeMargin() const { return leadingMarginConstraint_ ? leadingMarginConstraint_->constant() : 0; }
    // The scroll view's adjusted content inset changed: the content follows the visible height.
    void scrollViewDidChangeAdjustedContentInset(UXView& scrollView) override;
    void _updateEdgeMargins();
    void _adjustContentHeight();
    // The text size setting changed.
    void _fontSizeDidChange();

protected:
    QELEChooseWatchFaceViewController() = default;

private:
    QELEAssetList assets_;
    std::shared_ptr<UXScrollView> scrollView_;
    std::shared_ptr<UXView> contentView_;
    std::vector<std::shared_ptr<_QELEFaceChoice>> choices_;
    std::shared_ptr<UXLayoutGuide> contentGuide_;
    UXLayoutConstraintRef contentViewHeightConstraint_, leadingMarginConstraint_, trailingMarginConstraint_;
    double contentGuideHeight_ = 0;
    // Where the guide's top sits in the content view, as last placed.
    double guideTop_ = 0;
    KQObserverToken sizeObserver_;
};

class KQ_BUNDLE_EXPORT QELEDialForgeViewController : public QELCNavigationController, public UXExtensionRequestHandling {
    KQ_CLASS(QELEDialForgeViewController, QELCNavigationController)
public:
    static std::shared_ptr<QELEDialForgeViewController> init() { return initWithLayoutNameBundle(std::nullopt, nullptr); }
    static std::shared_ptr<QELEDialForgeViewController> initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                                 std::shared_ptr<KQBundle> bundle);
    ~QELEDialForgeViewController() override;

    void viewDidLoad() override;
    UXInterfaceOrientationMask supportedInterfaceOrientations() const { return UXInterfaceOrientationMask::Portrait; }
    void beginRequestWithExtensionContext(std::shared_ptr<UXExtensionContext> context) override;
    const std::shared_ptr<UXExtensionContext>& extensionContext() const { return context_; }
    bool assetsLoaded() const { return assetsLoaded_; }
    const QELEAssetList& assets() const { return assets_; }

    void _loadImages();
    void _finishedLoadingAssets();
    void _displayChooser();
    void _faceAdded(const KQNotification& notification);
    void _deviceDidBecomeActive();

protected:
    QELEDialForgeViewController() = default;

private:
    bool assetsLoaded_ = false;
    QELEAssetList assets_;
    std::shared_ptr<UXExtensionContext> context_;
    KQObserverToken addedObserver_, deviceObserver_;
};

// The extension context of the controller or of the navigation controller holding it.
std::shared_ptr<UXExtensionContext> QELEExtensionContextOf(const UXViewController& controller);
