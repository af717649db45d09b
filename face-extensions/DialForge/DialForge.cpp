/*
 * Takes the images shared with the extension, turns them into watch faces and lets the user add
 * one. The principal controller starts on a loading screen, gathers attachments in the background
 * and, back on the main queue, swaps in the next screen once both the assets and its view are
 * ready. With fewer than two assets that is a chooser of a photos and a kaleidoscope face; with
 * more it is the photos detail screen. A notification that a face was added completes the
 * extension request, and the cancel buttons end it with an error. Views are placed by
 * hand-computed frames that must agree with the constraints kept beside them.
 */
#include "face-extensions/DialForge/DialForge.h"

#include <algorithm>

#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/fs/KQBundle.h"
#include "platform/graphics/GRImage.h"
#include "platform/kits/faces/QELDaemonEnvironment.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELFaceBuilder.h"
#include "platform/log/KQLog.h"
#include "platform/photosfaces/QELPhotosFaces.h"
#include "platform/stores/photos/PXObject.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(QELEDialForgeViewController)
KQ_REGISTER_CLASS(QELELoadingWatchFaceViewController)
KQ_REGISTER_CLASS(QELEChooseWatchFaceViewController)
KQ_REGISTER_CLASS(_QELEFaceChoice)
KQ_REGISTER_CLASS(_QELEFaceChoiceHighlightButton)

namespace {

// The watch-face framework's handle of the extension's own domain.
KQLogHandle logExtension() { return QELLoggingObjectForDomain(24); }

// Looks the key up in the bundle that holds the principal controller's class, not the main bundle.
// Without a bundle the key itself is returned, so a title would read CHOOSE_WATCH_FACE.
std::string localized(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(QELEDialForgeViewController::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}) : key;
}

// Reads the current setting on each call, so the size-change handlers get the new category just by
// calling it again.
bool isAccessibilitySize() {
    return UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory());
}

// The chooser's vertical gaps: guide top to the photos choice, between the
// choices, the kaleidoscope choice to the guide's bottom.
constexpr double kChooserTopGap = 14, kChooserChoiceGap = 30, kChooserBottomGap = 14;
// Axis argument of the hugging and compression-resistance calls; the horizontal axis is passed as
// 0.
constexpr int kVertical = 1;

// The device the chooser was last built for, process-wide.
KQUnfairLock gDeviceLock;
// Weak, so remembering a device does not keep it alive. Once it is gone, lock() gives null, which
// differs from any live device and so counts as a change. Read and write it under gDeviceLock.
std::weak_ptr<ZLVDevice> gShownDevice;

// Shared by the direct route for several assets and by a tap in the chooser, so both reach the
// same screen with the same title.
std::shared_ptr<QELCFaceDetailViewController> detailScreen(std::shared_ptr<QELFace> face, const QELEAssetList& assets) {
    auto detail = QELCFaceDetailViewController::initWithFaceExternalAssets(std::move(face), assets);
    detail->navigationItem()->setTitle(localized("DIALFORGE"));
    return detail;
}

// Replaces the whole stack by one controller.
void replaceStack(UXNavigationController& navigation, const std::shared_ptr<UXViewController>& controller) {
    // The old stack is copied before the push, so the loop removes the earlier controllers and
    // spares the new one. Pushing first also means the stack does not become empty on the way.
    auto old = navigation.viewControllers();
    navigation.pushViewControllerAnimated(controller, false);
    for (const auto& previous : old) navigation.removeViewController(previous);
}

}  // namespace

// Builds the default face of a style for the current device and points its custom edit slot at
// user-supplied content. Gives null when there is no default face; a style other than the two
// handled here comes back with its default options.
std::shared_ptr<QELFace> QELEFaceOfStyle(int64_t style) {
    // The watch the phone works with now: the active one, when there is one.
    auto face = QELFace::defaultFaceOfStyle(style, ZLVRenderingContext::sharedRenderingContext()->device());
    if (!face) return nullptr;
    if (style == QELEPhotosFaceStyle)
        face->selectOptionForCustomEditModeSlot(
            QELEditOption::optionOfClassValue(QELPhotosContentEditOption, static_cast<int64_t>(QELPhotosContent::Custom),
                                              std::nullopt),
            QELECustomEditMode, std::nullopt);
    else if (style == QELEKaleidoscopeFaceStyle)
        face->selectOptionForCustomEditModeSlot(
            QELKaleidoscopeCustomAssetOption.optionWithAsset(QELKaleidoscopeCustomAssetValue, face->device()), QELECustomEditMode, std::nullopt);
    return face;
}

// Walks from the controller itself up through its parents to the principal controller, which holds
// the request's context. The result is null when no principal controller is on that path, for
// example for a screen not yet put in the stack.
std::shared_ptr<UXExtensionContext> QELEExtensionContextOf(const UXViewController& controller) {
    for (const UXViewController* c = &controller; c;) {
        if (auto dial = dynamic_cast<const QELEDialForgeViewController*>(c)) return dial->extensionContext();
        auto parent = c->parentViewController();
        c = parent.get();
        if (!c) break;
    }
    return nullptr;
}

// ---- cancel

std::shared_ptr<UXBarButtonItem> UXViewControllerExtensionContext::qele_cancelExtensionBarButton(
    const std::shared_ptr<UXViewController>& controller) {
    // The item ends up on this same controller's navigation item, so a strong capture would make
    // the controller keep itself alive through its own button.
    std::weak_ptr<UXViewController> weak = controller;
    auto item = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Cancel, [weak](UXBarButtonItem&) {
        if (auto strong = weak.lock()) _qele_cancelExtension(*strong);
    });
    item->setTitle("Cancel");
    return item;
}

void UXViewControllerExtensionContext::_qele_cancelExtension(UXViewController& controller) {
    // The context is looked up at the moment of the tap, not when the button is made. The button
    // can therefore be created before the request has begun or the controller has a parent; with
    // no context the tap does nothing.
    if (auto context = QELEExtensionContextOf(controller))
        context->cancelRequestWithError(KQError::make(KQBaseErrorDomain, KQUserCancelledError));
}

// ---- highlight button and face choice

std::shared_ptr<_QELEFaceChoiceHighlightButton> _QELEFaceChoiceHighlightButton::buttonWithType(UXButtonType type) {
    auto button = std::shared_ptr<_QELEFaceChoiceHighlightButton>(new _QELEFaceChoiceHighlightButton());
    button->_setButtonType(type);
    return button;
}

// The base class goes first, so the button's own state is already up to date when the delegate
// hears of the change.
void _QELEFaceChoiceHighlightButton::setHighlighted(bool highlighted) {
    UXButton::setHighlighted(highlighted);
    if (auto delegate = delegate_.lock()) delegate->buttonDidHighlight(*this, highlighted);
}

// Builds one tappable choice: the face preview, the title under it and a button over each. The
// face must be stored before _addAssets, which reads its style and device. The title is filled
// twice, first without a name and again when the face's name arrives.
std::shared_ptr<_QELEFaceChoice> _QELEFaceChoice::initWithFaceAssets(std::shared_ptr<QELFace> face, const QELEAssetList& assets) {
    auto choice = std::shared_ptr<_QELEFaceChoice>(new _QELEFaceChoice());
    choice->face_ = std::move(face);
    choice->_addAssets(assets);

    choice->faceVC_ = QELCompanionFaceViewController::initWithFace(choice->face_);
    // Screen style -1 gets a fixed preview of 114 by 142.5, a ratio of 0.8; other styles use the
    // screen size of the current device.
    const GRSize size = QELCScreenStyle() == -1
                            ? GRSize{114, 142.5}
                            : ZLVDeviceScreenBounds(*ZLVRenderingContext::sharedRenderingContext()->device()).size;
    choice->faceContainer_ = QELCFaceContainerView::initWithFaceSizeStyle(size, 2);
    choice->faceContainer_->setFaceView(choice->faceVC_->view());
    choice->addSubview(choice->faceContainer_);

    choice->title_ = UXLabel::initWithFrame(GRRect{});
    choice->title_->setTextColor(QELCActionColor());
    choice->title_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    choice->title_->setAdjustsFontForContentSizeCategory(true);
    choice->title_->setNumberOfLines(0);
    choice->title_->setTextAlignment(UXTextAlignment::Center);
    choice->addSubview(choice->title_);

    std::weak_ptr<_QELEFaceChoice> weak = choice;
    choice->faceButton_ = _QELEFaceChoiceHighlightButton::buttonWithType(UXButtonType::System);
    choice->titleButton_ = _QELEFaceChoiceHighlightButton::buttonWithType(UXButtonType::Custom);
    // Both buttons report to the choice and trigger the same selection, so pressing the face or
    // its title highlights both parts. The choice owns the buttons, hence the weak captures.
    for (const auto& button : {choice->faceButton_, choice->titleButton_}) {
        button->setDelegate(weak);
        button->addActionForControlEvents(
            [weak](UXControl&) {
                if (auto strong = weak.lock()) strong->_selected();
            },
            UXControlEvents::TouchUpInside);
        choice->addSubview(button);
    }
    choice->faceContainer_->setContentHuggingPriorityForAxis(UXLayoutPriorityRequired, 0);
    choice->faceContainer_->setContentHuggingPriorityForAxis(UXLayoutPriorityRequired, kVertical);
    choice->faceContainer_->setContentCompressionResistancePriorityForAxis(UXLayoutPriorityRequired, 0);
    choice->faceContainer_->setContentCompressionResistancePriorityForAxis(UXLayoutPriorityRequired, kVertical);
    // Kept as data: layoutSubviews places the views by the same numbers.
    auto& container = *choice->faceContainer_;
    auto& title = *choice->title_;
    // Made with no offset; _updateTitle sets the constant, so it must not run before this
    // constraint exists.
    choice->titleBaselineConstraint_ = title.firstBaselineAnchor().constraintEqualToAnchor(container.bottomAnchor());
    UXLayoutConstraint::activateConstraints({container.topAnchor().constraintEqualToAnchor(choice->topAnchor()),
                                             container.centerXAnchor().constraintEqualToAnchor(choice->centerXAnchor()),
                                             title.centerXAnchor().constraintEqualToAnchor(choice->centerXAnchor()),
                                             choice->titleBaselineConstraint_,
                                             title.bottomAnchor().constraintEqualToAnchor(choice->bottomAnchor())});
    choice->sizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<_QELEFaceChoice>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](_QELEFaceChoice& me, const KQNotification&) { me._fontSizeDidChange(); });
    choice->_updateTitle();
    // The name may come after the choice has been released, so the callback holds it weakly. A
    // missing name leaves the title as it was.
    QELCFaceNameForStyle(choice->face_->faceStyle(), [weak](std::optional<std::string> name) {
        auto strong = weak.lock();
        if (!strong || !name) return;
        strong->faceName_ = std::move(name);
        strong->_updateTitle();
    });
    return choice;
}

// The notification centre would otherwise keep the registration after the view is gone.
_QELEFaceChoice::~_QELEFaceChoice() { KQNotificationCenter::defaultCenter().removeObserver(sizeObserver_); }

// Feeds the assets to an editor that suits the face's style, then has it write a preview resource
// directory, which is handed to the face when ready. Other styles are left untouched.
void _QELEFaceChoice::_addAssets(const QELEAssetList& assets) {
    // The first asset decides for the whole list: either library assets or raw images. An empty
    // list counts as raw images.
    const bool libraryAssets = !assets.empty() && std::dynamic_pointer_cast<const PXAsset>(assets.front());
    auto device = face_->device();
    if (face_->faceStyle() == QELEKaleidoscopeFaceStyle) {
        auto editor = QELCompanionKaleidoscopeEditor::initWithResourceDirectoryForDevice(std::nullopt, device);
        editor_ = editor;
        // The completion is handed to the editor itself, so it refers to the editor weakly to
        // avoid a cycle. editor_ keeps the editor alive; if the choice goes away first, preview
        // generation is not started. The face is held strongly because the result is written to
        // it.
        std::weak_ptr<QELCompanionKaleidoscopeEditor> weakEditor = editor;
        auto face = face_;
        auto done = [weakEditor, face] {
            if (auto strong = weakEditor.lock())
                strong->generateGalleryPreviewResourceDirectoryWithCompletion(
                    [face](std::optional<std::string> directory) { face->setResourceDirectory(std::move(directory)); });
        };
        if (assets.empty()) return done();  // the preview of an empty face, as the photos face gets
        // The kaleidoscope uses just the first asset, and the preview must wait for the completion
        // because the image is set asynchronously.
        if (libraryAssets) editor->setAssetCompletion(std::dynamic_pointer_cast<const PXAsset>(assets.front()), done);
        else editor->setRawImageCompletion(assets.front(), done);
    } else if (face_->faceStyle() == QELEPhotosFaceStyle) {
        std::shared_ptr<QELCompanionPreviewEditor> editor;
        if (libraryAssets) {
            editor = QELCompanionCustomPhotosEditor::initWithResourceDirectoryForDevice(std::nullopt, device);
            std::vector<std::shared_ptr<const PXAsset>> list;
            // Entries that are not library assets are skipped, which matters if a list starts with
            // one but is mixed further on.
            for (const auto& a : assets)
                if (auto asset = std::dynamic_pointer_cast<const PXAsset>(a)) list.push_back(asset);
            editor->addAssetsFromAssetList(list);
        } else {
            editor = QELCompanionTransientCustomPhotosEditor::initWithResourceDirectoryForDevice(std::nullopt, device);
            editor->addImageList(assets);
        }
        // Stored before generation starts, so the editor has an owner while it works.
        editor_ = editor;
        auto face = face_;
        editor->generateGalleryPreviewResourceDirectoryWithCompletion(
            [face](std::optional<std::string> directory) { face->setResourceDirectory(std::move(directory)); });
    }
}

void _QELEFaceChoice::_fontSizeDidChange() { _updateTitle(); }

// Sets the text and its distance below the face together, since both depend on the text size. Runs
// at creation, when the name arrives and when the size category changes.
void _QELEFaceChoice::_updateTitle() {
    const std::string name = faceName_.value_or("");
    // At accessibility sizes the bare name replaces the longer formatted phrase, and the baseline
    // moves down to 44 to make room for taller letters.
    if (isAccessibilitySize()) {
        title_->setText(name);
        titleBaselineConstraint_->setConstant(44);
    } else {
        auto bundle = KQBundle::bundleForClass(QELEDialForgeViewController::kqClass());
        // Until the name is known this stays empty, and so does the title, rather than showing the
        // phrase with a gap in it.
        const std::string text = bundle && faceName_ ? bundle->localizedStringWithFormat("FORMAT_WATCH_FACE", "", name) : "";
        // A table whose format does not fit still shows the face's name.
        title_->setText(text.empty() ? name : text);
        titleBaselineConstraint_->setConstant(QELCScreenStyle() == -1 ? 30 : 36);
    }
    // Frames are set by hand, so the new text and baseline take effect only when layoutSubviews
    // runs again.
    setNeedsLayout();
}

// Height from the face's top to the title's bottom. With a face 142.5 high, a baseline offset of
// 30, an ascender of 15 and text 20 high, it is 142.5 + 30 - 15 + 20 = 177.5. Must stay in step
// with layoutSubviews, or titles get cut off or gaps grow.
double _QELEFaceChoice::fittingHeight() const {
    // The face's width is the lower limit, so a choice without bounds still measures sensibly. The
    // height of 10000 stands for no limit, letting the title wrap to as many lines as it needs.
    const auto fit = title_->sizeThatFits(GRSize{std::max(bounds().size.width, faceContainer_->faceSize().width), 10000});
    // Empty text has no ascender to take off, which leaves the face height plus the baseline
    // offset.
    const double ascender = fit.height > 0 && title_->font() ? title_->font()->ascender() : 0;
    return faceContainer_->faceSize().height + titleBaseline() - ascender + fit.height;
}

void _QELEFaceChoice::layoutSubviews() {
    const GRRect b = bounds();
    const GRSize face = faceContainer_->faceSize();
    faceContainer_->setFrame(GRRect{{(b.size.width - face.width) / 2, 0}, face});
    const auto fit = title_->sizeThatFits(GRSize{b.size.width, 10000});
    // Sized first, so that its first baseline can be read and put where the constraint says.
    title_->setFrame(GRRect{{(b.size.width - fit.width) / 2, 0}, fit});
    GRRect titleFrame = title_->frame();
    // The first baseline is measured from the label's top, so subtracting it lands the baseline at
    // the wanted offset. With a face 142.5 high, an offset of 30 and a baseline at 15, the label
    // starts at 157.5.
    titleFrame.origin.y = face.height + titleBaseline() - title_->firstBaseline();
    title_->setFrame(titleFrame);
    // The buttons copy the final frames, so this has to come after both views are placed.
    faceButton_->setFrame(faceContainer_->frame());
    titleButton_->setFrame(title_->frame());
}

// Pressing dims the title at once, while releasing fades it back over 0.2 seconds. Starting from
// the current state avoids a jump when a release follows an earlier fade that is still running.
void _QELEFaceChoice::buttonDidHighlight(_QELEFaceChoiceHighlightButton&, bool highlighted) {
    faceContainer_->setHighlighted(highlighted);
    if (highlighted) {
        title_->setAlpha(0.2);
        return;
    }
    std::weak_ptr<UXLabel> title = title_;
    UXView::animateWithDurationDelayOptions(0.2, 0, UXViewAnimationOptions::BeginFromCurrentState, [title] {
        if (auto strong = title.lock()) strong->setAlpha(1);
    });
}

void _QELEFaceChoice::_selected() {
    if (auto delegate = delegate_.lock()) delegate->didChooseFace(face_);
}

// ---- loading screen

std::shared_ptr<QELELoadingWatchFaceViewController> QELELoadingWatchFaceViewController::init() {
    return std::shared_ptr<QELELoadingWatchFaceViewController>(new QELELoadingWatchFaceViewController());
}

void QELELoadingWatchFaceViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    // Lets the user back out while attachments are still loading.
    navigationItem()->setLeftBarButtonItemAnimated(
        UXViewControllerExtensionContext::qele_cancelExtensionBarButton(
            std::static_pointer_cast<UXViewController>(shared_from_this())),
        false);
    auto spinner = UXActivityIndicatorView::initWithFrame(GRRect{{0, 0}, {37, 37}});
    spinner->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::WhiteLarge);
    spinner->setTintColor(QELCSeparatorColor());
    spinner->startAnimating();
    const GRRect b = view()->bounds();
    spinner->setCenter(GRPoint{b.size.width / 2, b.size.height / 2});
    view()->addSubview(spinner);
}

// ---- chooser

std::shared_ptr<UXViewController> QELEChooseWatchFaceViewController::viewControllerWithAssets(const QELEAssetList& assets) {
    // None or one asset leaves a choice between two faces. Two or more go straight to the photos
    // face, as the kaleidoscope takes a single image. Whichever screen results becomes the root,
    // so it gets the cancel button.
    std::shared_ptr<UXViewController> controller;
    if (assets.size() < 2) controller = initWithAssets(assets);
    else controller = detailScreen(QELEFaceOfStyle(QELEPhotosFaceStyle), assets);
    controller->navigationItem()->setLeftBarButtonItemAnimated(
        UXViewControllerExtensionContext::qele_cancelExtensionBarButton(controller), false);
    return controller;
}

std::shared_ptr<QELEChooseWatchFaceViewController> QELEChooseWatchFaceViewController::initWithAssets(QELEAssetList assets) {
    auto chooser = std::shared_ptr<QELEChooseWatchFaceViewController>(new QELEChooseWatchFaceViewController());
    chooser->assets_ = std::move(assets);
    chooser->navigationItem()->setTitle(localized("CHOOSE_WATCH_FACE"));
    // Belongs to the chooser, but its title appears on the back button of the detail screen pushed
    // above it.
    chooser->navigationItem()->setBackBarButtonItem(
        UXBarButtonItem::initWithTitleStyleAction(localized("CHOOSE_WATCH_FACE_BACK"), UXBarButtonItemStyle::Plain, {}));
    std::weak_ptr<QELEChooseWatchFaceViewController> weak = chooser;
    chooser->sizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QELEChooseWatchFaceViewController>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QELEChooseWatchFaceViewController& me, const KQNotification&) { me._fontSizeDidChange(); });
    return chooser;
}

QELEChooseWatchFaceViewController::~QELEChooseWatchFaceViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(sizeObserver_);
}

void QELEChooseWatchFaceViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    view()->setBackgroundColor(UXColor::blackColor());
    scrollView_ = UXScrollView::initWithFrame(view()->bounds());
    scrollView_->setDelegate(std::dynamic_pointer_cast<UXScrollViewDelegate>(shared_from_this()));
    view()->addSubview(scrollView_);
    contentView_ = UXView::initWithFrame(GRRect{});
    scrollView_->addSubview(contentView_);
    std::weak_ptr<_QELEFaceChoiceDelegate> delegate = std::dynamic_pointer_cast<_QELEFaceChoiceDelegate>(shared_from_this());
    // The order matters: the layout code below takes entry 0 as the photos choice and entry 1 as
    // the kaleidoscope, and frames are stacked in this order.
    for (int64_t style : {QELEPhotosFaceStyle, QELEKaleidoscopeFaceStyle}) {
        auto choice = _QELEFaceChoice::initWithFaceAssets(QELEFaceOfStyle(style), assets_);
        choice->setDelegate(delegate);
        choice->setContentHuggingPriorityForAxis(UXLayoutPriorityRequired, kVertical);
        choice->setContentCompressionResistancePriorityForAxis(UXLayoutPriorityRequired, kVertical);
        contentView_->addSubview(choice);
        choices_.push_back(choice);
    }

    // Kept as data: viewDidLayoutSubviews and _adjustContentHeight place the views by the same numbers.
    auto& content = *contentView_;
    auto& photos = *choices_[0];
    auto& kaleidoscope = *choices_[1];
    const auto& contentGuide = scrollView_->contentLayoutGuide();
    contentGuide_ = UXLayoutGuide::init();
    view()->addLayoutGuide(contentGuide_);
    // Starts at zero; _adjustContentHeight supplies the real height once the visible area and the
    // choices' heights are known.
    contentViewHeightConstraint_ = content.heightAnchor().constraintEqualToConstant(0);
    leadingMarginConstraint_ = photos.leadingAnchor().constraintGreaterThanOrEqualToAnchor(contentGuide_->leadingAnchor());
    trailingMarginConstraint_ = photos.trailingAnchor().constraintLessThanOrEqualToAnchor(contentGuide_->trailingAnchor());
    UXLayoutConstraint::activateConstraints({
        content.topAnchor().constraintEqualToAnchor(contentGuide->topAnchor()),
        content.bottomAnchor().constraintEqualToAnchor(contentGuide->bottomAnchor()),
        content.leadingAnchor().constraintEqualToAnchor(contentGuide->leadingAnchor()),
        content.trailingAnchor().constraintEqualToAnchor(contentGuide->trailingAnchor()),
        content.widthAnchor().constraintEqualToAnchor(scrollView_->widthAnchor()),
        contentViewHeightConstraint_,
        contentGuide_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor()),
        contentGuide_->trailingAnchor().constraintEqualToAnchor(content.trailingAnchor()),
        contentGuide_->centerYAnchor().constraintEqualToAnchor(content.centerYAnchor()),
        photos.topAnchor().constraintEqualToAnchor(contentGuide_->topAnchor(), kChooserTopGap),
        kaleidoscope.topAnchor().constraintEqualToAnchor(photos.bottomAnchor(), kChooserChoiceGap),
        kaleidoscope.bottomAnchor().constraintEqualToAnchor(contentGuide_->bottomAnchor(), -kChooserBottomGap),
        photos.centerXAnchor().constraintEqualToAnchor(contentGuide_->centerXAnchor()),
        kaleidoscope.centerXAnchor().constraintEqualToAnchor(photos.centerXAnchor()),
        kaleidoscope.leadingAnchor().constraintEqualToAnchor(photos.leadingAnchor()),
        kaleidoscope.trailingAnchor().constraintEqualToAnchor(photos.trailingAnchor()),
        leadingMarginConstraint_,
        trailingMarginConstraint_,
    });
    // Must follow the creation of the margin constraints, because the method returns early while
    // they are missing.
    _updateEdgeMargins();
}

void QELEChooseWatchFaceViewController::_fontSizeDidChange() { _updateEdgeMargins(); }

void QELEChooseWatchFaceViewController::_updateEdgeMargins() {
    // The size observer is registered at init, so a change can arrive before the view has loaded.
    // viewDidLoad then applies the margins itself.
    if (!leadingMarginConstraint_) return;
    // Large text gets the full width, so titles wrap less. The trailing constant is negated
    // because that edge is measured inward from the guide's right side.
    const double margin = isAccessibilitySize() ? 0 : QELCScreenEdgeMargin();
    leadingMarginConstraint_->setConstant(margin);
    trailingMarginConstraint_->setConstant(-margin);
    view()->setNeedsLayout();
}

// Insets change the visible height but not the widths, so titles need no new measuring and only
// the centring is redone.
void QELEChooseWatchFaceViewController::scrollViewDidChangeAdjustedContentInset(UXView&) { _adjustContentHeight(); }

// Stacks the choices from the top and records the total height. Two choices 177.5 high sit at 14
// and 221.5, and the guide is 14 + 177.5 + 30 + 177.5 + 14 = 413 high. _adjustContentHeight then
// shifts them as a block.
void QELEChooseWatchFaceViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    if (!scrollView_) return;
    scrollView_->setFrame(view()->bounds());
    // The choices' frames within the guide; _adjustContentHeight moves them with it.
    const double width = scrollView_->bounds().size.width;
    const double margin = edgeMargin();
    double y = kChooserTopGap;
    for (size_t i = 0; i < choices_.size(); ++i) {
        const auto& choice = choices_[i];
        // Its width first: the title's lines depend on it.
        choice->setFrame(GRRect{{margin, y}, {std::max(0.0, width - 2 * margin), 0}});
        const double height = choice->fittingHeight();
        choice->setFrame(GRRect{{margin, y}, {choice->frame().size.width, height}});
        y += height + (i + 1 < choices_.size() ? kChooserChoiceGap : kChooserBottomGap);
    }
    contentGuideHeight_ = y;
    // The frames were just set relative to a guide at the top, so the remembered shift must be
    // cleared or the next adjustment would move them by too little.
    guideTop_ = 0;
    _adjustContentHeight();
}

// Makes the content at least as tall as the visible area and centres the choices in it. With 413
// of choices and 500 visible, the height is 500 and the shift 43.5; with 350 visible, the height
// is 413, the shift 0, and the content scrolls.
void QELEChooseWatchFaceViewController::_adjustContentHeight() {
    if (!scrollView_) return;
    const UXEdgeInsets insets = scrollView_->adjustedContentInset();
    const double visible = scrollView_->frame().size.height - insets.top - insets.bottom;
    const double height = std::max(visible, contentGuideHeight_);
    contentViewHeightConstraint_->setConstant(height);
    contentView_->setFrame(GRRect{{0, 0}, {scrollView_->bounds().size.width, height}});
    // The guide is centred in the content view, so the choices centre when they fit.
    const double guideTop = (height - contentGuideHeight_) / 2;
    for (const auto& choice : choices_) {
        GRRect f = choice->frame();
        // Moves by the difference from the last shift, so repeated calls do not add up: going from
        // 43.5 to 0 moves each choice up 43.5, and a second call with the same sizes moves
        // nothing.
        f.origin.y += guideTop - guideTop_;
        choice->setFrame(f);
    }
    guideTop_ = guideTop;
    scrollView_->setContentSize(GRSize{scrollView_->bounds().size.width, height});
}

// The chosen face goes on to the detail screen with the same assets the chooser was given. The
// chooser stays in the stack, so the user can go back and pick the other face.
void QELEChooseWatchFaceViewController::didChooseFace(const std::shared_ptr<QELFace>& face) {
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(detailScreen(face, assets_), true);
}

// ---- principal

std::shared_ptr<QELEDialForgeViewController> QELEDialForgeViewController::initWithLayoutNameBundle(
    std::optional<std::string> layoutName, std::shared_ptr<KQBundle> bundle) {
    (void)layoutName, (void)bundle;
    KQLogDefault(logExtension(), "initWithLayoutName:bundle:");
    auto controller = std::shared_ptr<QELEDialForgeViewController>(new QELEDialForgeViewController());
    // The loading screen joins the view hierarchy when the view loads, so
    // loading can end before that.
    controller->addChildViewController(QELELoadingWatchFaceViewController::init());
    std::weak_ptr<QELEDialForgeViewController> weak = controller;
    auto& center = KQNotificationCenter::defaultCenter();
    controller->addedObserver_ = center.addObserver<QELEDialForgeViewController>(
        weak, QELCFaceDetailViewControllerDidAddFace, nullptr, KQQueue::main(),
        [](QELEDialForgeViewController& me, const KQNotification& n) { me._faceAdded(n); });
    controller->deviceObserver_ = center.addObserver<QELEDialForgeViewController>(
        weak, ZLVActiveDeviceChangedNotification, nullptr, KQQueue::main(),
        [](QELEDialForgeViewController& me, const KQNotification&) { me._deviceDidBecomeActive(); });
    QELCompanionAppLibrary::sharedAppLibrary();
    QELSharedRemoteComplicationProvider();
    QELTransactionCommitCoordinator::flushCommitHandlers();
    return controller;
}

QELEDialForgeViewController::~QELEDialForgeViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(addedObserver_);
    KQNotificationCenter::defaultCenter().removeObserver(deviceObserver_);
}

void QELEDialForgeViewController::viewDidLoad() {
    QELCNavigationController::viewDidLoad();
    KQLogDefault(logExtension(), "viewDidLoad (assetsLoaded? %d)", assetsLoaded_ ? 1 : 0);
    view()->setBackgroundColor(UXColor::blackColor());
    // Adds the view of the loading screen that joined as a child at init. The superview check
    // prevents adding it a second time if the base class has already done so.
    if (auto top = topViewController(); top && top->view()->superview().get() != view().get()) {
        top->view()->setFrame(view()->bounds());
        view()->addSubview(top->view());
        top->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    }
    // Covers loading that finished before the view existed. If it is still going on,
    // _finishedLoadingAssets shows the chooser later.
    if (assetsLoaded_) _displayChooser();
}

// The context must be stored first, since _loadImages reads its input items.
void QELEDialForgeViewController::beginRequestWithExtensionContext(std::shared_ptr<UXExtensionContext> context) {
    context_ = std::move(context);
    _loadImages();
}

// Collects images from the attachments without blocking the main thread. Each image attachment is
// tried as a string, then as data, then as an image object, and the group is left exactly once
// whichever step ends it. A missing leave would keep the loading screen up for good; an extra one
// would unbalance the group.
void QELEDialForgeViewController::_loadImages() {
    // Shared by the callbacks rather than owned by the controller, so late results have somewhere
    // to go if the controller is gone. The mutex is there because callbacks may run at the same
    // time on different threads.
    struct Results {
        std::mutex mutex;
        std::vector<std::string> identifiers;
        QELEAssetList images;
    };
    auto results = std::make_shared<Results>();
    auto group = KQGroup::create();
    auto items = context_ ? context_->inputItems() : std::vector<std::shared_ptr<UXExtensionItem>>();
    std::weak_ptr<QELEDialForgeViewController> weak =
        std::static_pointer_cast<QELEDialForgeViewController>(shared_from_this());
    // The group is entered here, before the work is queued, so it cannot look empty before it starts.
    group->enter();
    KQQueue::global(KQQoS::UserInitiated)->async([items, results, group] {
        for (const auto& item : items) {
            for (const auto& provider : item->attachments()) {
                KQLogDefault(logExtension(), "item %@ attachment %@", item->description(), provider->description());
                // Skipped before entering the group, so other kinds of attachment need no matching
                // leave.
                if (!provider->hasItemConformingToTypeIdentifier(kFTTypeImage)) continue;
                KQLogDefault(logExtension(), "conforms to %@", std::string(kFTTypeImage));
                // Entered before the load is requested, so a callback that comes quickly cannot
                // leave first.
                group->enter();
                // A string is taken as a photo library identifier and resolved to an asset after
                // loading. A failure here is not reported, because the data step follows.
                provider->loadStringForTypeIdentifier(kFTTypeImage, {}, [provider, results, group](std::optional<std::string> text, KQErrorRef) {
                    if (text) {
                        KQLogDefault(logExtension(), "attachment converted to KQString: %@", *text);
                        std::lock_guard lock(results->mutex);
                        results->identifiers.push_back(*text);
                        group->leave();
                        return;
                    }
                    provider->loadDataForTypeIdentifier(kFTTypeImage, {}, [provider, results, group](std::optional<KQData> data, KQErrorRef) {
                        if (data) {
                            KQLogDefault(logExtension(), "attachment converted to KQData: %p (%ld bytes)",
                                         static_cast<const void*>(data->data()), static_cast<long>(data->size()));
                            // Only JPEG and PNG under the pixel cap; no image size, no scale.
                            auto source = GRImageSource::createWithData(*data);
                            GRImageRef image;
                            // Zero sizes are ruled out before the divisions below.
                            if (source && source->pixelWidth() > 0 && source->pixelHeight() > 0) {
                                // The smaller ratio follows the longer side. An image four times
                                // the target width and twice its height gives min(0.25, 0.5) =
                                // 0.25, from which the subsampling factor is derived, so decoding
                                // need not produce the full-size picture.
                                const double scale = std::min(QELEImageTargetSide / static_cast<double>(source->pixelWidth()),
                                                              QELEImageTargetSide / static_cast<double>(source->pixelHeight()));
                                const int64_t factor = QELCompanionResourceDirectoryEditor::_subsampleFactorForScale(scale);
                                image = QELCompanionResourceDirectoryEditor::_subsampledImageWithDataOrientationSubsampleFactor(
                                    *data, QELImageOrientationForImageSource(*source), factor);
                            }
                            if (image) {
                                std::lock_guard lock(results->mutex);
                                results->images.push_back(image);
                            } else {
                                KQLogError(logExtension(), "attachment data does not decode as an image");
                            }
                            // Data that was delivered but does not decode ends this attachment;
                            // the image-object step is tried only when no data came. The other
                            // attachments go on regardless.
                            group->leave();
                            return;
                        }
                        provider->loadImageForTypeIdentifier(kFTTypeImage, {}, [results, group](std::shared_ptr<const KQObject> image, KQErrorRef error) {
                            if (image) {
                                KQLogDefault(logExtension(), "attachment converted to UXImage: %@", image->description());
                                std::lock_guard lock(results->mutex);
                                results->images.push_back(image);
                            } else {
                                KQLogError(logExtension(), "attachment could not be converted; error == %@",
                                           error ? error->description() : std::string("(null)"));
                            }
                            group->leave();
                        });
                    });
                });
            }
        }
        // Matches the enter made before the work was queued. From here on the group waits only for
        // outstanding attachment callbacks.
        group->leave();
    });
    group->notify(KQQueue::main(), [weak, results] {
        auto strong = weak.lock();
        if (!strong) return;
        KQLogDefault(logExtension(), "all images loaded");
        std::lock_guard lock(results->mutex);
        // Identifiers take precedence: if at least one attachment gave one, the raw images are
        // left out, so the list holds one kind, as _addAssets expects from its first entry. Order
        // follows the callbacks' completion, not the attachments.
        strong->assets_ = results->identifiers.empty() ? results->images : QELPHAssetsForLocalIdentifiers(results->identifiers);
        KQLogDefault(logExtension(), "found assets: %@",
                     KQArray(std::vector<KQValue>(strong->assets_.begin(), strong->assets_.end())));
        strong->_finishedLoadingAssets();
    });
}

// Loading and the view can be ready in either order. Whichever comes second shows the chooser:
// this method if the view is loaded, otherwise viewDidLoad by way of the flag.
void QELEDialForgeViewController::_finishedLoadingAssets() {
    if (isViewLoaded()) {
        _displayChooser();
        return;
    }
    KQLogDefault(logExtension(), "waiting for viewDidLoad");
    assetsLoaded_ = true;
}

// Replaces the loading screen without conditions. After that it rebuilds only when the current
// device differs from the remembered one, so a repeated notification for the same device does not
// throw away the user's place in the stack.
void QELEDialForgeViewController::_displayChooser() {
    const bool loading = !viewControllers().empty() &&
                         std::dynamic_pointer_cast<QELELoadingWatchFaceViewController>(viewControllers().front());
    // Capturing this is fine because the lambda runs only inside this call.
    auto show = [this] { replaceStack(*this, QELEChooseWatchFaceViewController::viewControllerWithAssets(assets_)); };
    if (loading) {
        show();
        return;
    }
    // The decision is made under the lock, but the rebuild waits until it is released, so building
    // screens does not hold up other users of the lock or try to take it again.
    bool rebuild = false;
    {
        std::lock_guard lock(gDeviceLock);
        auto current = ZLVRenderingContext::sharedRenderingContext()->device();
        if (gShownDevice.lock() != current) {
            gShownDevice = current;
            rebuild = true;
        }
    }
    if (rebuild) show();
}

// Ends the request successfully, handing the input items back unchanged. Without a context there
// is no request to complete.
void QELEDialForgeViewController::_faceAdded(const KQNotification&) {
    if (context_) context_->completeRequestReturningItemsCompletionHandler(context_->inputItems());
}

// Nothing is needed before the view loads, since screens built later ask for the device that is
// current then.
void QELEDialForgeViewController::_deviceDidBecomeActive() {
    if (isViewLoaded()) _displayChooser();
}
