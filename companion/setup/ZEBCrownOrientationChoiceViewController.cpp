/*
 * Shows the setup page that asks on which side the watch's crown sits, and saves the answer for
 * the active watch. The buttons, a tap on the watch picture and the automation actions all lead to
 * selectedCrownOnRight, which saves the choice and tells the delegate that the page is done. If
 * the watch has no pairing data store path yet, the page keeps the choice, observes that property
 * and saves when the path arrives. Text sizes follow the system's content size category, and the
 * larger categories turn the page into a scrolling one.
 */
#include "companion/setup/ZEBCrownOrientationChoiceViewController.h"

#include <cmath>

#include "companion/internal/ZEBInternalUserStudyDataManager.h"
#include "companion/setup/ZEBPathmatePostPairLayout.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPillButton.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/shell/ZEBWatchView.h"
#include "platform/core/KQClassHooks.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"

KQ_REGISTER_CLASS(ZEBCrownOrientationChoiceViewController)
KQ_REGISTER_CONFORMANCE(ZEBCrownOrientationChoiceViewController, XKTPathmateController)
KQ_REGISTER_CLASS_METHOD(ZEBCrownOrientationChoiceViewController, UXAutomationDocumentationDescriptionSelector,
                         [](const KQArray&) {
                             return KQValue(std::string("Crown Orientation selection screen.  This screen is only "
                                                        "accessible if we choose to put the watch on the right wrist"));
                         })
KQ_REGISTER_CLASS_METHOD(ZEBCrownOrientationChoiceViewController, UXAutomationViewsAndActionsSelector, [](const KQArray&) {
    // The names leftButton and rightButton must match those viewDidAppear binds to actions; both
    // are declared as leading to the next view.
    return KQValue(KQDictionary{
        {QDRZizaziDefaultView,
         KQDictionary{{QDRZizaziButtonsKey, KQDictionary{{"leftButton", QDRZizaziKeywordView(QDRZizaziNextView, 1)},
                                                         {"rightButton", QDRZizaziKeywordView(QDRZizaziNextView, 1)}}},
                      {QDRZizaziTextFieldsKey, KQArray{}}}}});
})
KQ_REGISTER_CLASS_METHOD(ZEBCrownOrientationChoiceViewController, UXAutomationSubViewsSelector, [](const KQArray&) {
    // Class name and view name here are the two parts that viewDidAppear joins with a colon to
    // form its view path.
    return KQValue(KQArray{KQArray{std::string("ZEBCrownOrientationChoiceViewController"), std::string(QDRZizaziDefaultView)}});
})
KQ_REGISTER_CLASS_METHOD(ZEBCrownOrientationChoiceViewController, UXAutomationSnagbookComponentSelector,
                         [](const KQArray&) { return KQValue(std::string("THIS IS THE SNAGBOOK COMPONENT")); })

namespace {
std::string localized(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }
// Used for log text only.
const char* side(bool right) { return right ? "Right" : "Left"; }
std::shared_ptr<UXLabel> makeLabel(const std::string& key) {
    auto label = UXLabel::initWithFrame({});
    label->setBackgroundColor(UXColor::clearColor());
    label->setTextColor(UXColor::whiteColor());
    // Zero lifts the line limit, so long translations wrap and the layout can ask for the full
    // height at a given width.
    label->setNumberOfLines(0);
    label->setTextAlignment(UXTextAlignment::Center);
    label->setText(localized(key));
    return label;
}
}  // namespace

std::shared_ptr<ZEBCrownOrientationChoiceViewController> ZEBCrownOrientationChoiceViewController::init() {
    auto page = std::shared_ptr<ZEBCrownOrientationChoiceViewController>(new ZEBCrownOrientationChoiceViewController());
    KQLogDefault(zeb_log(), "%p CrownOrientationChoiceViewController Init!!!!!", page.get());
    // The page owns its recognizer and the notification centre keeps the observer block, so both
    // capture the page weakly; a strong capture would keep it from ever being destroyed.
    std::weak_ptr<ZEBCrownOrientationChoiceViewController> weak = page;
    page->crownChoiceView_ = ZEBWatchView::initWithStyle(4);
    // Zero means that no behavior is known; the picture then keeps the look it got from its
    // initial style.
    if (const uint64_t behavior = QDRZizaziWatchAttributeController::sharedDeviceController()->hardwareBehavior()) {
        page->crownChoiceView_->setScreenImageName(
            ZEBDeviceAssetPath(ZEBEditionResourceName("OverlaySideBySide", int64_t(behavior))));
        page->crownChoiceView_->setScreenStyle(1);
    }
    page->crownTapRecognizer_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->tappedCrownImage(recognizer);
    });
    page->crownChoiceView_->addGestureRecognizer(page->crownTapRecognizer_);
    page->scrollView_ = UXScrollView::initWithFrame({});
    page->crownTitleLabel_ = makeLabel("CROWN_CHOICE");
    page->crownTitleDetailLabel_ = makeLabel("CROWN_CHOICE_TITLE_DETAIL");
    page->crownDetailLabel_ = makeLabel("CROWN_CHOICE_DETAIL");
    page->leftCrownButton_ = UXButton::initWithFrame({});
    page->rightCrownButton_ = UXButton::initWithFrame({});
    // Both buttons share one action, which tells them apart by the sender's address.
    for (const auto& button : {page->leftCrownButton_, page->rightCrownButton_})
        button->addTargetActionForControlEvents(page, &ZEBCrownOrientationChoiceViewController::madeCrownSelection,
                                                UXControlEvents::TouchUpInside);
    page->_applyFonts();
    // The returned token is kept because the destructor needs it to remove this block.
    page->sizeObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXContentSizeCategoryDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->contentSizeCategoryDidChange();
        });
    return page;
}

// The registry holds its property observers weakly: a page that goes stops observing with it.
ZEBCrownOrientationChoiceViewController::~ZEBCrownOrientationChoiceViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(sizeObserver_);
}

// Runs at creation and again whenever the content size category changes. The button titles are set
// here as well, so that they are rebuilt at the new size with the layout's fixed width.
void ZEBCrownOrientationChoiceViewController::_applyFonts() {
    crownTitleLabel_->setFont(XKTFontWithSize(ZEBPathmatePostPairLayout::titleFontSize()));
    crownTitleDetailLabel_->setFont(XKTFontWithSize(ZEBPathmatePostPairLayout::detailFontSize()));
    crownDetailLabel_->setFont(XKTFontWithSize(ZEBPathmatePostPairLayout::detailFontSize()));
    const double width = ZEBPathmatePostPairLayout::buttonWidth();
    zeb_setTitlePillButtonWidth(*leftCrownButton_, localized("LEFT_CROWN"), width);
    zeb_setTitlePillButtonWidth(*rightCrownButton_, localized("RIGHT_CROWN"), width);
}

void ZEBCrownOrientationChoiceViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    view()->addSubview(scrollView_);
    for (const std::shared_ptr<UXView>& sub :
         std::vector<std::shared_ptr<UXView>>{crownChoiceView_, crownDetailLabel_, crownTitleDetailLabel_,
                                              crownTitleLabel_, leftCrownButton_, rightCrownButton_})
        scrollView_->addSubview(sub);
}

void ZEBCrownOrientationChoiceViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    auto automation = UXAutomationManager::sharedManager();
    // Outside automated tests nothing is registered, and the page reacts to touches alone.
    if (!automation->isAutomatedTesting()) return;
    std::weak_ptr<ZEBCrownOrientationChoiceViewController> weak =
        std::static_pointer_cast<ZEBCrownOrientationChoiceViewController>(shared_from_this());
    // The left button chooses the crown on the right (worn on the right wrist), the right one on the left.
    automation->executeBlockFromViewPath(
        {{"leftButton", [weak] { if (auto self = weak.lock()) self->selectedCrownOnRight(true); }},
         {"rightButton", [weak] { if (auto self = weak.lock()) self->selectedCrownOnRight(false); }}},
        className() + ":" + QDRZizaziDefaultView);
}

void ZEBCrownOrientationChoiceViewController::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    // A selection disables both buttons; enabling them once the page has left the screen lets a
    // user who comes back choose again.
    leftCrownButton_->setEnabled(true);
    rightCrownButton_->setEnabled(true);
}

void ZEBCrownOrientationChoiceViewController::contentSizeCategoryDidChange() {
    _applyFonts();
    // Asks only for a view that is already loaded, since a text size change is no reason to load
    // one. The frames depend on the fonts just set, so a new layout pass has to follow.
    if (auto v = viewIfLoaded()) v->setNeedsLayout();
}

void ZEBCrownOrientationChoiceViewController::madeCrownSelection(UXControl& sender) {
    selectedCrownOnRight(&sender == rightCrownButton_.get());
}

// Splits the picture at its middle, rounded down, with the middle itself counting as left. At a
// width of 201 the limit is 100, so x = 100 chooses left and x = 101 chooses right.
bool ZEBCrownOrientationChoiceViewController::tapChoosesRightCrown(double x) const {
    return x > std::floor(float(crownChoiceView_->bounds().size.width * 0.5f));
}

void ZEBCrownOrientationChoiceViewController::tappedCrownImage(UXGestureRecognizer& recognizer) {
    // The location is taken in the picture's own coordinates because the limit comes from its
    // bounds, not from its place on the page.
    selectedCrownOnRight(tapChoosesRightCrown(recognizer.locationInView(crownChoiceView_.get()).x));
}

// Saves at once if the active watch has a pairing ID and a store path, waits for the path if only
// that is missing, and otherwise just logs. On each of these ways the buttons are disabled and the
// delegate is told, so setup moves on without waiting for the save.
void ZEBCrownOrientationChoiceViewController::selectedCrownOnRight(bool right) {
    KQLogDefault(zeb_log(), "Selected Crown on %@", std::string(side(right)));
    // Stored first because devicePropertyDidChangeFromValue reads it when the save has to wait.
    selectedRightCrown_ = right;
    auto app = ZEBPreferencesAppController::shared();
    auto watch = app ? app->activeWatch() : nullptr;
    const KQValue pairingID = watch ? watch->valueForProperty(VXDevicePropertyPairingID) : KQValue();
    const KQValue store = watch ? watch->valueForProperty(VXDevicePropertyLocalPairingDataStorePath) : KQValue();
    // Tested before the watch, because in this mode the choice goes to the study manager and no
    // watch is needed.
    if (ZEBIsCameraUserTesting()) {
        _selectedCrownOnRight(right, watch);
    } else if (watch && pairingID.isUUID()) {
        if (store.isString() && !store.stringValue().empty()) {
            _selectedCrownOnRight(right, watch);
        } else {
            KQLogError(zeb_log(), "Crown Choice: Unexpected missing pairing data store! device: (%@)", watch->description());
            // Ends any earlier observation before a new one starts, so that choosing twice does
            // not register the page twice. It must precede the assignment below, as it unregisters
            // from observedDevice_ and then clears it.
            _stopObserving();
            observedDevice_ = watch;
            watch->addPropertyObserverForPropertyChanges(
                std::static_pointer_cast<ZEBCrownOrientationChoiceViewController>(shared_from_this()),
                {VXDevicePropertyLocalPairingDataStorePath});
        }
    } else {
        KQLogError(zeb_log(), "Crown Choice: Unexpected error! device: (%@); pairingID: (%@)",
                   watch ? watch->description() : std::string("(null)"), pairingID.description());
    }
    // Comes before the delegate call: if the delegate took the page off the screen at once,
    // viewDidDisappear would enable the buttons, and disabling them afterwards would leave them
    // dead on return.
    leftCrownButton_->setEnabled(false);
    rightCrownButton_->setEnabled(false);
    if (QDRZizaziPerformanceMonitor::isRecordingMetrics())
        QDRZizaziPerformanceMonitor::beginActivity("ZEBPostWristChoiceUserWaitPhase");
    if (auto d = delegate()) d->pathmateControllerDone(shared_from_this());
}

// Carries out a choice, either directly from selectedCrownOnRight or later from the property
// observer. The watch may be null only in user testing, which returns before using it.
void ZEBCrownOrientationChoiceViewController::_selectedCrownOnRight(bool right,
                                                                   const std::shared_ptr<const VXDevice>& watch) {
    KQLogDefault(zeb_log(), "Selected Crown on %@", std::string(side(right)));
    if (ZEBIsCameraUserTesting()) {
        // Right is passed as 0 and left as 1, the same coding as in the call to the zizazi
        // controller below.
        ZEBInternalUserStudyDataManager::sharedManager()->setCrownChoice(right ? 0 : 1);
        return;
    }
    auto app = ZEBPreferencesAppController::shared();
    // Without the app controller neither the message is sent nor the setting written.
    if (!app) return;
    if (auto zizazi = app->zizaziController()) zizazi->tellTrovikToSeCrownOrientationRight(right ? 0 : 1);
    // The flag is the opposite of the choice: crown on the left writes true, crown on the right
    // writes false. It goes to the watch passed in, so a delayed save reaches the watch that was
    // observed even if another has become active.
    ZEBWriteWatchBool(watch, ZEBInvertUIKey, !right);
}

// Writes one flag into the preferences domain of a single watch, found by its pairing ID and store
// path. If the watch, a valid ID or a non-empty path is missing, it returns without writing or
// reporting anything, so callers that need the value stored must check these first, as
// selectedCrownOnRight does.
void ZEBWriteWatchBool(const std::shared_ptr<const VXDevice>& watch, const char* key, bool value) {
    if (!watch) return;
    const KQValue pairingID = watch->valueForProperty(VXDevicePropertyPairingID);
    const KQValue store = watch->valueForProperty(VXDevicePropertyLocalPairingDataStorePath);
    if (!pairingID.isUUID() || !store.isString() || store.stringValue().empty()) return;
    auto domain = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(ZEBVeskaDomain, pairingID.uuidValue(),
                                                                           store.stringValue());
    if (!domain) return;
    domain->setBoolForKey(value, key);
    // Pushes the new value out right away instead of leaving it to a later synchronization.
    domain->synchronize();
}

void ZEBCrownOrientationChoiceViewController::devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device,
                                                                               const std::string& property,
                                                                               const KQValue&) {
    // Watches are matched by pairing ID rather than by pointer, so a different object for the same
    // watch is accepted. With no observation running, the call is ignored.
    if (!device || !observedDevice_ || device->pairingID() != observedDevice_->pairingID() ||
        property != VXDevicePropertyLocalPairingDataStorePath)
        return;
    const KQValue store = device->valueForProperty(VXDevicePropertyLocalPairingDataStorePath);
    // A change to an empty path leaves the observation in place, so a later change can still
    // complete the save.
    if (!store.isString() || store.stringValue().empty()) return;
    KQLogDefault(zeb_log(), "VXDevice propertyDidChange %@ %@", device->description(), store.stringValue());
    // Stops before saving, so further changes of the path do not write the choice again.
    _stopObserving();
    _selectedCrownOnRight(selectedRightCrown_, device);
}

// Does nothing when no watch is observed, so it can be called at any time. The property list must
// be the one used when registering.
void ZEBCrownOrientationChoiceViewController::_stopObserving() {
    if (!observedDevice_) return;
    observedDevice_->removePropertyObserverForPropertyChanges(
        std::static_pointer_cast<ZEBCrownOrientationChoiceViewController>(shared_from_this()),
        {VXDevicePropertyLocalPairingDataStorePath});
    observedDevice_.reset();
}

// Places everything from top to bottom, and the order matters: the picture, the lower text and the
// buttons each take their position from frames set before them.
void ZEBCrownOrientationChoiceViewController::viewWillLayoutSubviews() {
    UXViewController::viewWillLayoutSubviews();
    const GRRect bounds = view()->bounds();
    const double W = bounds.size.width, H = bounds.size.height;
    const std::string category = UXApplication::sharedApplication()->preferredContentSizeCategory();
    // Extra small to large fit without scrolling; any other category, such as extra large,
    // scrolls.
    const bool scrolling = category != UXContentSizeCategoryExtraSmall && category != UXContentSizeCategorySmall &&
                           category != UXContentSizeCategoryMedium && category != UXContentSizeCategoryLarge;
    scrollView_->setScrollEnabled(scrolling);
    scrollView_->setFrame(bounds);
    const double p = ZEBPathmatePostPairLayout::detailEdgePadding();
    const double content = W - 2 * p;
    // Height a label needs at the content width, with practically no limit on height. With a page
    // width of 375 and a padding of 16, the text wraps at 343.
    auto fitted = [content](UXLabel& label) { return label.sizeThatFits({content, 1e9}).height; };
    const double titleTop = ZEBPathmatePostPairLayout::verticalTitleInset();
    const double titleHeight = fitted(*crownTitleLabel_);
    // This first frame gives the label its final size so that its first baseline can be read; the
    // second frame below moves it.
    crownTitleLabel_->setFrame({p, titleTop, content, titleHeight});
    const double baseline = XKTScreenValueGetRelevantValue({90, 95, 114, 120, 120});
    // Puts the first line of text on a fixed baseline whatever the font size. With a baseline of
    // 114 and a first baseline 30 below the label's top, the label starts at 84.
    crownTitleLabel_->setFrame({p, baseline - crownTitleLabel_->firstBaseline(), content, titleHeight});
    // Measured from the title inset and not from the title's moved frame, so changing the baseline
    // values above does not shift this text.
    const double detailTop = titleTop + titleHeight + XKTScreenValueGetRelevantValue({5, 5, 5, 5, 15});
    crownTitleDetailLabel_->setFrame({p, detailTop, content, fitted(*crownTitleDetailLabel_)});
    const GRSize watch = crownChoiceView_->sizeThatFits(bounds.size);
    // Rounded down to a whole point: a picture 200 wide on a page of 375 gives 87.5, so x is 87.
    const double x = std::floor(float((W - watch.width) / 2));
    // When scrolling, the picture follows the text, which may be tall. Otherwise it keeps a fixed
    // distance from the bottom: with H 667, a picture 200 high and the value 220, y is 247 and the
    // picture ends at 447, 220 above the edge.
    const double y = scrolling ? crownTitleDetailLabel_->frame().maxY() + 5
                               : H - watch.height - XKTScreenValueGetRelevantValue({171, 225, 220, 250, 330});
    crownChoiceView_->setFrame({x, y, watch.width, watch.height});
    crownDetailLabel_->setFrame({p, crownChoiceView_->frame().maxY() + XKTScreenValueGetRelevantValue({47, 75.5, 70, 70, 70}),
                                 content, fitted(*crownDetailLabel_)});
    const GRSize left = leftCrownButton_->sizeThatFits(bounds.size);
    const GRSize right = rightCrownButton_->sizeThatFits(bounds.size);
    const double buttonsY =
        crownDetailLabel_->frame().maxY() + ZEBPathmatePostPairLayout::leftRightButtonInsetFromBottomDetailLabel();
    leftCrownButton_->setFrame({ZEBPathmatePostPairLayout::buttonEdgePadding(), buttonsY, left.width, left.height});
    // Starts from the left button's right edge, so the left frame has to be set first; both share
    // the same top.
    rightCrownButton_->setFrame({leftCrownButton_->frame().maxX() + ZEBPathmatePostPairLayout::interButtonHorizontalGap(),
                                 buttonsY, right.width, right.height});
    // Set last, as the content ends 20 below the right button, whose position depends on all the
    // heights above.
    scrollView_->setContentSize({W, rightCrownButton_->frame().maxY() + 20});
}
