/*
 * Builds the settings row for a watch app and carries out its install and stop buttons. The
 * install state lives in the row's specifier, not in the cell, as a number: 1 installing, 2
 * installed, 4 uninstalling, anything else offers the install. A tap first writes the new state
 * there, then asks the device connection for the work and refreshes the row, so texts and progress
 * follow in the refresh and the visible control follows in the next layout. Progress arrives by
 * notification and is also cached by app ID, so a newly made cell can pick up a running install.
 */
#include "companion/update-and-apps/ZEBApplicationLinkCell.h"

#include <cmath>

#include "companion/settings/ZEBSettingsListController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/update-and-apps/ZEBAppInstallButton.h"
#include "companion/update-and-apps/ZEBLaurexAppCell.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQException.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/kits/storeservices/KQWatchAppUpdateService.h"
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXRotationAnimation.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBApplicationLabelAccessoryView)
KQ_REGISTER_CLASS(ZEBInstallSpinnerButton)
KQ_REGISTER_CLASS(ZEBApplicationLinkCell)

namespace {

// The alpha of disabled content.
constexpr double kDisabledContentAlpha = 0.35;
// Used both between the badge and the title and between the title and the trailing button or text.
constexpr double kBadgeGap = 6;

std::string localizable(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

// Flips a frame inside a row of the given width. At width 320, a frame at x 15 that is 40 wide
// moves to 320 - 15 - 40 = 265. A second flip restores the first frame, so the same function
// converts into left-to-right coordinates and back.
GRRect mirrored(GRRect frame, double width, bool rtl) {
    if (rtl) frame.origin.x = width - frame.origin.x - frame.size.width;
    return frame;
}

}  // namespace

// Gives an empty string for a null row and for one without section info.
std::string ZEBWatchAppIDOfRow(const XTSpecifierRef& row) {
    auto section = row ? row->propertyForKey(ZEBNotificationAppPWSectionInfo).objectAs<KQBulletinSectionInfo>() : nullptr;
    return section ? section->sectionID : std::string();
}

// With the darker colours setting on, cuts red, green and blue to three quarters and keeps alpha,
// so a faded disabled colour stays just as faded. A null colour comes back as null.
UXColorRef ZEBHighContrastColor(const UXColorRef& color) {
    if (!color || !UXAccessibility::isDarkerSystemColorsEnabled()) return color;
    return UXColor::colorWithRedGreenBlueAlpha(color->red() * 0.75, color->green() * 0.75, color->blue() * 0.75, color->alpha());
}

// ---- badge

std::shared_ptr<ZEBApplicationLabelAccessoryView> ZEBApplicationLabelAccessoryView::initWithLabelAccessoryType(int64_t type) {
    // Type 1 draws the dot; other types give an empty 8 by 8 view, which still takes up its place
    // in a layout.
    auto view = std::shared_ptr<ZEBApplicationLabelAccessoryView>(new ZEBApplicationLabelAccessoryView());
    view->setFrame({0, 0, 8, 8});
    view->layer()->setAllowsGroupBlending(false);
    view->type_ = type;
    if (type == 1) {
        // Tinted once, on first use, and then shared by later badges.
        static const UXImageRef dot = UXImageFlatImageWithColor(
            UXImage::imageNamedInBundleScale("IconNewDot", nullptr, UXScreen::mainScreen()->scale()),
            UXColor::colorWithRedGreenBlueAlpha(0.992, 0.51, 0.031, 0.85));
        view->dot_ = UXImageView::initWithImage(dot);
        view->addSubview(view->dot_);
    }
    return view;
}

// Ignores the frame it is given: the result is the dotless 8 by 8 view of type 0.
std::shared_ptr<ZEBApplicationLabelAccessoryView> ZEBApplicationLabelAccessoryView::initWithFrame(GRRect) {
    return initWithLabelAccessoryType(0);
}

std::shared_ptr<ZEBApplicationLabelAccessoryView> ZEBApplicationLabelAccessoryView::initWithCoder() {
    throw KQException::exceptionWithName(KQInternalInconsistencyException,
                                         "This class does not support unarchiving from a layout file");
}

// ---- spinner button

UXImageRef ZEBInstallSpinnerButton::applicationSpinnerView() {
    // The ring is drawn once and the image is shared by the spinner buttons.
    static const UXImageRef image = [] {
        UXGraphicsContext context({27, 27}, false, UXScreen::mainScreen()->scale());
        context.setFillColor(UXColor::systemOrangeColor());
        // A 1-point ring on the ellipse in (1, 1, 25, 25).
        context.fillPathWithHoleEvenOdd(UXBezierPath::bezierPathWithRoundedRectCornerRadius({0.5, 0.5, 26, 26}, 13),
                                        UXBezierPath::bezierPathWithRoundedRectCornerRadius({1.5, 1.5, 24, 24}, 12));
        context.setFillColor(UXColor::clearColor());
        // Spans x 13 to 27 and y 10 to 15.5, so it meets the ring on its right side and nowhere
        // else.
        context.fillRect({13, 10, 14, 5.5});
        return UXImage::imageWithOperations(context.size(), context.scale(), false, context.operations());
    }();
    return image;
}

// Makes the rotating ring and the stop square. The progress circle is left out until a progress
// above zero arrives, so other methods must expect it to be null.
std::shared_ptr<ZEBInstallSpinnerButton> ZEBInstallSpinnerButton::initWithFrame(GRRect frame) {
    auto button = std::shared_ptr<ZEBInstallSpinnerButton>(new ZEBInstallSpinnerButton());
    button->setFrame(frame);
    button->spinnerView_ = UXImageView::initWithImage(applicationSpinnerView());
    button->addSubview(button->spinnerView_);
    // The zero frame is a placeholder; layoutSubviews sizes and centres the square from the
    // button's bounds.
    button->squareView_ = UXView::initWithFrame(GRRect::zero());
    button->squareView_->setBackgroundColor(UXColor::systemOrangeColor());
    button->addSubview(button->squareView_);
    return button;
}

// The spinner sticks out half a point on each side, so 26-point bounds show the 27-point image at
// its natural size. The square is 20 points smaller than the button and sits on the centre of the
// progress circle once there is one. Before that it uses the fixed point 14.5, 14.5, the middle of
// a 29-point button: there the square is 9 points wide and starts at 10, 10.
void ZEBInstallSpinnerButton::layoutSubviews() {
    UXButton::layoutSubviews();
    const GRRect b = bounds();
    spinnerView_->setFrame({b.origin.x - 0.5, b.origin.y - 0.5, b.size.width + 1, b.size.height + 1});
    const GRSize square{b.size.width - 20, b.size.height - 20};
    GRPoint centre{14.5, 14.5};
    if (progressIndicator_) {
        const GRRect f = progressIndicator_->frame();
        centre = {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    }
    squareView_->setFrame({centre.x - square.width / 2, centre.y - square.height / 2, square.width, square.height});
}

// Chooses between the two displays: a progress circle that has left zero wins and ends the
// spinner, otherwise the ring rotates and the circle is hidden.
void ZEBInstallSpinnerButton::showProgressAnimation() {
    if (progressIndicator_ && progressIndicator_->progress() != 0) {
        stopSpinnerView();
        return;
    }
    if (progressIndicator_) progressIndicator_->setHidden(true);
    // The cell calls this on each layout pass while installing, so an animation already running
    // under the key is left alone; adding it again would restart the rotation.
    if (!UXRotationAnimationForKey(spinnerView_->layer(), ZEBRotationAnimationKey)) {
        UXRotationAnimation rotation;
        rotation.keyPath = "transform.rotation.z";
        // Two full turns in two seconds, which is one turn per second.
        rotation.toValue = 4 * M_PI;
        rotation.duration = 2;
        // Each repeat continues from the angle the last one ended on.
        rotation.cumulative = true;
        rotation.repeatsForever = true;
        rotation.removedOnCompletion = false;
        rotation.frameInterval = 1.0 / 30;
        UXAddRotationAnimation(spinnerView_->layer(), rotation, ZEBRotationAnimationKey);
    }
    spinnerView_->setHidden(false);
    showingSpinner_ = true;
}

// Also works when no spinner is showing: the animation removal is skipped, but the ring is still
// hidden and the progress circle, if there is one, shown again after showProgressAnimation hid it.
void ZEBInstallSpinnerButton::stopSpinnerView() {
    if (showingSpinner_) {
        showingSpinner_ = false;
        UXRemoveRotationAnimation(spinnerView_->layer(), ZEBRotationAnimationKey);
    }
    spinnerView_->setHidden(true);
    if (progressIndicator_) progressIndicator_->setHidden(false);
}

// Creates the progress circle on the first call and does nothing on later ones.
void ZEBInstallSpinnerButton::prepareProgressIndicatorIfNeeded() {
    if (progressIndicator_) return;
    progressIndicator_ = UXCircularProgressView::initWithFrame(bounds());
    // layoutSubviews never sets the circle's frame, so this mask is what makes it follow the
    // button when its size changes.
    progressIndicator_->setAutoresizingMask(static_cast<UXViewAutoresizing>(static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) |
                                                                         static_cast<uint64_t>(UXViewAutoresizing::FlexibleHeight)));
    progressIndicator_->setBackgroundColor(UXColor::clearColor());
    // Touches must pass through to the button underneath, which carries the stop action.
    progressIndicator_->setUserInteractionEnabled(false);
    addSubview(progressIndicator_);
}

// The first value above zero swaps the spinner for the progress circle. A zero creates no circle,
// so an install with no known progress keeps spinning; if a circle exists already, the zero is
// passed on to it.
void ZEBInstallSpinnerButton::setProgressAnimated(double progress, bool animated) {
    if (progress > 0) {
        if (showingSpinner_) stopSpinnerView();
        prepareProgressIndicatorIfNeeded();
    }
    if (progressIndicator_) progressIndicator_->setProgressAnimated(progress, animated);
}

// ---- app row cell

KQDictionary& ZEBApplicationLinkCell::cachedInstalledProgressByAppID() {
    // The dictionary is allocated once and never deleted, so the returned reference stays valid
    // for the life of the process. The test hook empties this same object instead of replacing it,
    // for the same reason.
    static KQDictionary* cache = [] {
        auto* made = new KQDictionary();
        kq::detail::addTestResetHook([made] { *made = KQDictionary(); });
        return made;
    }();
    return *cache;
}

std::shared_ptr<ZEBApplicationLinkCell> ZEBApplicationLinkCell::initWithStyleReuseIdentifierSpecifier(
    UXTableViewCellStyle style, std::string reuseIdentifier, const XTSpecifierRef& specifier) {
    auto cell = std::shared_ptr<ZEBApplicationLinkCell>(new ZEBApplicationLinkCell());
    cell->_initWithSpecifier(style, std::move(reuseIdentifier), specifier);
    // The badge is decided once, here; a later refresh with another specifier does not add or
    // remove it.
    if (specifier && specifier->propertyForKey(ZEBApplicationIsBeta).boolValue()) {
        cell->labelAccessoryView_ = ZEBApplicationLabelAccessoryView::initWithLabelAccessoryType(1);
        cell->contentView()->addSubview(cell->labelAccessoryView_);
    }
    const std::string section = ZEBWatchAppIDOfRow(specifier);
    // appID_ is what progress notifications are matched against and what the progress cache is
    // keyed by; "none" takes the place of an empty ID.
    cell->appID_ = section.empty() ? "none" : section;
    // Any value under this key turns the inline button on, even a false one, because the test is
    // for presence.
    cell->useInlineInstallButtonUI_ = specifier && !specifier->propertyForKey(ZEBHandmoteAppSectionKey).isNil();
    // Rows without the inline button stop here with both button pointers null, which is why the
    // refresh and progress code test them before use.
    if (!cell->useInlineInstallButtonUI_) return cell;

    auto orange = UXColor::systemOrangeColor();
    cell->enabledColor_ = orange;
    cell->disabledColor_ = UXColor::colorWithRedGreenBlueAlpha(orange->red(), orange->green(), orange->blue(), kDisabledContentAlpha);
    auto button = UXButton::initWithFrame(GRRect::zero());
    button->_setButtonType(UXButtonType::System);
    button->layer()->setBorderWidth(1);
    button->layer()->setCornerRadius(3);
    button->setTitleForState(localizable("INSTALL_SUGGESTED_APP_BUTTON"), UXControlState::Normal);
    button->setTitleColorForState(cell->enabledColor_, UXControlState::Normal);
    button->setTitleColorForState(cell->disabledColor_, UXControlState::Disabled);
    button->setTitleEdgeInsets({5, 5, 5, 5});
    button->setAlpha(1);
    button->titleLabel()->setFont(UXFont::systemFontOfSize(14));
    // The cell owns its buttons and the buttons own these actions, so a strong capture would form
    // a cycle and the cell would never be freed.
    std::weak_ptr<ZEBApplicationLinkCell> weak = cell;
    button->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->installApp();
        },
        UXControlEvents::TouchUpInside);
    cell->installButton_ = button;
    cell->contentView()->addSubview(button);

    cell->installSpinnerButton_ = ZEBInstallSpinnerButton::initWithFrame(GRRect::zero());
    cell->installSpinnerButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->stopInstallation();
        },
        UXControlEvents::TouchUpInside);
    cell->contentView()->addSubview(cell->installSpinnerButton_);

    // Progress left from an earlier install is dropped unless an install is running, so the next
    // one starts with the spinner and not at, say, 0.7.
    if (cell->installState() != 1) cachedInstalledProgressByAppID().remove(cell->appID_);
    return cell;
}

// The notification center holds the observer by its token, so it is taken out when the cell goes
// away.
ZEBApplicationLinkCell::~ZEBApplicationLinkCell() {
    if (progressObserver_) KQNotificationCenter::defaultCenter().removeObserver(*progressObserver_);
}

// Without a specifier the state is 0, which the refresh and layout code treat as an app on offer.
int64_t ZEBApplicationLinkCell::installState() const {
    return specifier() ? specifier()->propertyForKey(ZEBHandmoteInstallationState).integerValue() : 0;
}

// Prefers the watch the preferences app has active and falls back to the global active device when
// there is no app controller.
VXPairedDeviceRegistry::DeviceRef ZEBApplicationLinkCell::device() const {
    auto app = ZEBPreferencesAppController::shared();
    return app ? app->activeWatch() : ZEBActiveDevice();
}

// Runs on each refresh of an installing row, so the earlier observer is removed first; otherwise
// one notification would be handled several times.
void ZEBApplicationLinkCell::observeProgress() {
    auto& center = KQNotificationCenter::defaultCenter();
    if (progressObserver_) center.removeObserver(*progressObserver_);
    std::weak_ptr<ZEBApplicationLinkCell> weak = std::static_pointer_cast<ZEBApplicationLinkCell>(shared_from_this());
    progressObserver_ = center.addObserverForName(ZEBInstallProgressNotificationName, nullptr, nullptr, [weak](const KQNotification& n) {
        if (auto self = weak.lock()) self->updateProgress(n);
    });
}

// Brings texts, button colours and progress in line with the row's state. It does not show or hide
// the buttons: that is up to layoutSubviews, so callers that change the state also ask for a
// layout.
void ZEBApplicationLinkCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    ZEBLinkCell::refreshCellContentsWithSpecifier(specifier, value);
    if (installButton_) {
        const bool enabled = specifier && specifier->isEnabled();
        installButton_->setEnabled(enabled);
        // A layer border has one colour and no variant per control state, so the enabled or
        // disabled colour is picked by hand. The colours are worked out again on each refresh,
        // which lets a changed contrast setting take effect.
        installButton_->layer()->setBorderColor(ZEBHighContrastColor(enabled ? enabledColor_ : disabledColor_));
        installButton_->setTitleColorForState(ZEBHighContrastColor(enabledColor_), UXControlState::Normal);
        installButton_->setTitleColorForState(ZEBHighContrastColor(disabledColor_), UXControlState::Disabled);
    }
    switch (installState()) {
        case 1: {
            // Inline rows leave the text empty because the spinner button fills that space.
            setDetailText(useInlineInstallButtonUI_ ? std::string() : localizable("TROVIK_APP_INSTALLING"));
            observeProgress();
            // Restores the last known progress without animation: with 0.4 in the cache, a cell
            // made during the install shows the circle at 0.4 at once. With no number cached it
            // passes 0, which creates no circle.
            const KQValue cached = cachedInstalledProgressByAppID().get(appID_);
            if (installSpinnerButton_) installSpinnerButton_->setProgressAnimated(cached.isNumber() ? cached.doubleValue() : 0, false);
            break;
        }
        case 4:
            // Shown on inline rows too, since both buttons are hidden in this state.
            setDetailText(localizable("TROVIK_APP_UNINSTALLING"));
            break;
        case 2:
            setDetailText(useInlineInstallButtonUI_ ? std::string() : localizable("INSTALLED"));
            break;
        default:
            setDetailText("");
            break;
    }
}

// A notification without user info asks for nothing but a new layout. Otherwise it must name this
// cell's app and carry a numeric progress; if not, both the display and the cache stay as they
// are.
void ZEBApplicationLinkCell::updateProgress(const KQNotification& notification) {
    if (notification.userInfo.empty()) {
        setNeedsLayout();
        return;
    }
    const KQValue app = notification.userInfo.get("appid");
    // The observer is not tied to a sender, so progress for other apps arrives here too and is
    // dropped.
    if (!app.isString() || app.stringValue() != appID_) return;
    const KQValue progress = notification.userInfo.get("progress");
    if (!progress.isNumber()) return;
    if (installSpinnerButton_) installSpinnerButton_->setProgressAnimated(progress.doubleValue(), true);
    cachedInstalledProgressByAppID().set(appID_, progress);
}

// Marks the row as installing before any request goes out, so the refresh at the end shows the
// spinner without waiting for the device. On devices with the app migration capability, the
// installed apps are fetched first to see whether the app can be installed as it stands; otherwise
// the install is requested directly.
void ZEBApplicationLinkCell::installApp() {
    KQLogDefault(zeb_log(), "%s", "-[ZEBApplicationLinkCell installApp]");
    // Kept by value, as the completions below use it when the cell may already show another row.
    const std::string appID = ZEBWatchAppIDOfRow(specifier());
    auto watch = device();
    if (specifier()) specifier()->setPropertyForKey(int64_t(1), ZEBHandmoteInstallationState);
    if (XKTDeviceHasCapabilityForString(XKTAppMigrationCapabilityKey)) {
        KQLogDefault(zeb_log(), "Check if app %@ needs update for %@", appID,
                     watch && watch->pairingID() ? watch->pairingID()->UUIDString() : std::string("(null)"));
        std::weak_ptr<ZEBApplicationLinkCell> weak = std::static_pointer_cast<ZEBApplicationLinkCell>(shared_from_this());
        KQAppConduitDeviceConnection::sharedDeviceConnection()->fetchInstalledApplicationsWithDeviceWithErrorCompletion(
            watch, [weak, appID, watch](const std::optional<KQDictionary>& apps, const KQErrorRef& error) {
                if (error || !apps) {
                    KQLogError(zeb_log(), "determineArchitectureCompatibility failed with error %@",
                               error ? error->description() : std::string("(null)"));
                    return;
                }
                for (const auto& [key, value] : *apps) {
                    const KQDictionary record = value.dictionaryValue();
                    const KQValue bundle = record.get(KQAppConduitWatchAppBundleIDKey);
                    // A record counts as this app if either its bundle ID entry or its key in the
                    // dictionary matches.
                    if (!(bundle.isString() && bundle.stringValue() == appID) && key.stringValue() != appID) continue;
                    const int64_t compatibility = record.get(KQAppConduitArchitectureCompatibilityKey).integerValue();
                    const std::string container = record.get(KQAppConduitContainerBundleIDKey).stringValue();
                    const bool beta = record.get(KQAppConduitIsBetaKey).boolValue();
                    // With compatibility 2 on an app that is not a beta, an update of the
                    // containing companion app is requested, and no install request is sent for
                    // this record.
                    if (compatibility == 2 && !beta) {
                        KQLogDefault(zeb_log(), "App (%@) requires update! Requesting update for companion app (%@)", appID, container);
                        KQErrorRef failure;
                        if (!KQWatchAppUpdateService::updateBundleIDsUserInitiatedError({container}, true, &failure))
                            KQLogError(zeb_setup_log(), "Error forcing updates: %@",
                                       failure ? failure->description() : std::string("(null)"));
                        else
                            KQLogDefault(zeb_setup_log(), "Companion app (%@) queued for update.", container);
                        continue;
                    }
                    if (beta) KQLogDefault(zeb_log(), "Beta App (%@) doesn't get updated", appID);
                    else KQLogDefault(zeb_log(), "App (%@) does not require update.", appID);
                    // Moves to the main queue before going back to the cell and its row, whichever
                    // queue the fetch answers on.
                    KQQueue::main()->async([weak, appID, watch] {
                        if (auto self = weak.lock()) self->installVeskaBundleForDevice(appID, watch);
                    });
                }
            });
    } else {
        KQLogDefault(zeb_log(), "app update check not needed");
        installVeskaBundleForDevice(appID, watch);
    }
    refreshCellContentsWithSpecifier(specifier(), KQValue());
    setNeedsLayout();
}

// Sends the install request and, when it fails, puts the row back on offer. The row is held apart
// from the cell, both weakly, so the state can be corrected even when the cell is gone.
void ZEBApplicationLinkCell::installVeskaBundleForDevice(const std::string& bundleID, const VXPairedDeviceRegistry::DeviceRef& watch) {
    KQLogDefault(zeb_log(), "%s", "-[ZEBApplicationLinkCell installVeskaBundle:forDevice:]");
    std::weak_ptr<ZEBApplicationLinkCell> weak = std::static_pointer_cast<ZEBApplicationLinkCell>(shared_from_this());
    std::weak_ptr<XTSpecifier> row = specifier();
    KQAppConduitDeviceConnection::sharedDeviceConnection()->installApplicationOnDeviceWithCompletion(
        bundleID, watch, [bundleID, weak, row](bool, const KQErrorRef& error) {
            KQLogDefault(zeb_log(), "installApplication %@ error: (%@)", bundleID, error ? error->description() : std::string("(null)"));
            if (!error) return;
            // A failed install leaves the app's record as it was, so the list finds nothing to change and the
            // row would go on showing the install: it is offered again here.
            KQQueue::main()->async([bundleID, weak, row] {
                auto failed = row.lock();
                // The state may have changed while the request was running. After a tap on stop it
                // is 4, for example, and a late install error must not overwrite that.
                if (!failed || failed->propertyForKey(ZEBHandmoteInstallationState).integerValue() != 1) return;
                failed->setPropertyForKey(int64_t(KQAppConduitInstallState::NotInstalled), ZEBHandmoteInstallationState);
                // Without this the next attempt would open at the progress the failed one had
                // reached.
                cachedInstalledProgressByAppID().remove(bundleID);
                // The cell may have moved to another row by now; it is redrawn only if it still
                // shows the one that failed.
                if (auto self = weak.lock(); self && self->specifier() == failed) {
                    self->refreshCellContentsWithSpecifier(failed, KQValue());
                    self->setNeedsLayout();
                }
            });
        });
}

// Stopping is handled as a removal: the row goes to state 4, so it shows the uninstalling text
// with both buttons hidden, and the device is asked to remove the app.
void ZEBApplicationLinkCell::stopInstallation() {
    if (specifier()) specifier()->setPropertyForKey(int64_t(4), ZEBHandmoteInstallationState);
    KQAppConduitDeviceConnection::sharedDeviceConnection()->removeApplicationFromDeviceWithCompletion(ZEBWatchAppIDOfRow(specifier()), device(),
                                                                                                    [](bool, const KQErrorRef&) {});
    refreshCellContentsWithSpecifier(specifier(), KQValue());
    setNeedsLayout();
}

// Starts from the frames the base class sets, then makes room for the badge, places the inline
// controls, picks the trailing element and shortens the title where the two would meet. The
// title's new frame is collected in titleFrame and written once at the end, so title->frame()
// still gives the base class's result until then.
void ZEBApplicationLinkCell::layoutSubviews() {
    ZEBLinkCell::layoutSubviews();
    const bool rtl = UXIsRightToLeft();
    const double width = bounds().size.width;
    auto title = textLabel();
    // Frames below are worked out left to right and mirrored at the end for right-to-left.
    GRRect titleFrame = mirrored(title->frame(), width, rtl);
    if (labelAccessoryView_) {
        GRRect badge = labelAccessoryView_->frame();
        badge.origin.y = std::floor(titleFrame.origin.y + (titleFrame.size.height - badge.size.height) / 2);
        const double contentRight = contentView()->frame().origin.x + contentView()->frame().size.width;
        // The badge takes over the title's left edge and the title moves right by 8 + 6 = 14
        // points: from x 60 to 74, with the badge at 60. The title's width shrinks by the same 14
        // only when it would otherwise reach the content's right edge.
        if (!rtl) {
            badge.origin.x = titleFrame.origin.x;
            titleFrame.origin.x += badge.size.width + kBadgeGap;
            if (titleFrame.origin.x + titleFrame.size.width >= contentRight) titleFrame.size.width -= badge.size.width + kBadgeGap;
            labelAccessoryView_->setFrame(badge);
        } else {
            // Right-to-left works in real coordinates: the badge goes to the left of the icon with
            // the usual gap, and the moved title is flipped back so that the later steps can go on
            // in left-to-right terms.
            const GRRect icon = imageView()->frame();
            badge.origin.x = icon.origin.x - (badge.size.width + kBadgeGap);
            const GRRect titleReal = title->frame();
            GRRect moved = titleReal;
            moved.origin.x -= kBadgeGap;
            if (moved.origin.x + moved.size.width >= contentRight) moved.size.width += kBadgeGap;
            labelAccessoryView_->setFrame(badge);
            titleFrame = mirrored(moved, width, rtl);
        }
    }
    const int64_t state = installState();
    std::shared_ptr<UXView> trailing;
    double w = 0, margin = 35;
    if (useInlineInstallButtonUI_) {
        GRSize fit = installButton_->titleLabel()->sizeThatFits({1e6, 1e6});
        fit.width += 10, fit.height += 10;  // the 5-point content insets
        // A title label of 50 by 17 becomes 60 by 27 with the insets and then a button of 65 by
        // 23. In a row 320 wide it starts at 320 - 65 - 15 = 240.
        GRRect button{0, 0, fit.width + 5, fit.height - 4};
        button.origin.y = std::floor((bounds().size.height - button.size.height) / 2);
        button.origin.x = width - button.size.width - 15;
        installButton_->setFrame(mirrored(button, width, rtl));
        const GRSize spin = imageView()->frame().size;
        // The spinner has the icon's size, shares the button's right edge and is centred on its
        // height: with a 29-point icon and the button at 240 to 305, it starts at 276.
        GRRect spinner{button.origin.x + button.size.width - spin.width, button.origin.y + (button.size.height - spin.height) / 2,
                       spin.width, spin.height};
        installSpinnerButton_->setFrame(mirrored(spinner, width, rtl));
        if (state == 2 || state == 4) {
            installButton_->setHidden(true);
            installSpinnerButton_->setHidden(true);
        } else if (state == 1) {
            installButton_->setHidden(true);
            installSpinnerButton_->setHidden(false);
            installSpinnerButton_->showProgressAnimation();
        } else {
            installButton_->setHidden(false);
            installSpinnerButton_->setHidden(true);
            installSpinnerButton_->stopProgressAnimation();
        }
        // Whichever control is showing takes the accessory's place and becomes the trailing
        // element, 15 points from the edge. Installed and uninstalling rows fall through to the
        // detail text below.
        if (state != 2 && state != 4) {
            setAccessoryType(UXTableViewCellAccessoryType::None);
            trailing = state == 1 ? std::shared_ptr<UXView>(installSpinnerButton_) : std::shared_ptr<UXView>(installButton_);
            w = trailing->frame().size.width;
            margin = 15;
        }
    }
    // The fitted text width is used rather than the label's frame, because the frame need not
    // match what the text requires. Empty text that measures zero leaves the title alone.
    if (!trailing) {
        trailing = detailTextLabel();
        w = detailTextLabel()->sizeThatFits({1e6, 1e6}).width;
        margin = 35;
    }
    if (w > 0) {
        GRRect element = mirrored(trailing->frame(), width, rtl);
        if (!rtl) {
            const double titleRight = titleFrame.origin.x + titleFrame.size.width;
            // How far the title, with its gap, runs into the trailing element. A title from 60 to
            // 260 against a button from 240 to 305 gives 260 + 6 - 240 = 26, so the title shrinks
            // from 200 to 174 and ends 6 points before the button.
            const double shortfall = titleRight + kBadgeGap - (element.origin.x + element.size.width - w);
            if (shortfall > 0) {
                element.origin.x = width - (margin + w);
                element.size.width = w;
                titleFrame.size.width -= shortfall;
                trailing->setFrame(element);
            }
        } else {
            // In real coordinates: the element's right edge against the title's left edge.
            const GRRect real = trailing->frame();
            GRRect titleReal = mirrored(titleFrame, width, rtl);
            // The overlap d moves the title's left edge and takes the same amount off its width,
            // so its right edge stays put. With the element ending at 80 and a title at 70 that is
            // 180 wide, d is 10: the title moves to 86, becomes 164 wide and still ends at 250.
            const double d = real.origin.x + real.size.width - titleReal.origin.x;
            if (d > 0) {
                titleReal.origin.x += d + kBadgeGap;
                titleReal.size.width -= d + kBadgeGap;
                titleFrame = mirrored(titleReal, width, rtl);
            }
        }
    }
    title->setFrame(mirrored(titleFrame, width, rtl));
}

// Makes the cell for the class name stored in the specifier. The result is null for a null
// specifier, a name that is not a string and a class other than these two, so callers must check
// it. The link cell needs the Value1 style for its detail label, which its layout reads.
std::shared_ptr<XTTableCell> ZEBAppInstallCellForSpecifier(const XTSpecifierRef& specifier) {
    if (!specifier) return nullptr;
    const KQValue name = specifier->propertyForKey(XTCellClassKey);
    if (!name.isString()) return nullptr;
    if (name.stringValue() == "ZEBApplicationLinkCell")
        return ZEBApplicationLinkCell::initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle::Value1, "ZEBApplicationLinkCell",
                                                                             specifier);
    if (name.stringValue() == "ZEBLaurexAppCell")
        return ZEBLaurexAppCell::initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle::Default, "ZEBLaurexAppCell", specifier);
    return nullptr;
}
