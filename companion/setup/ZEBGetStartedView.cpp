/*
 * Shows the start page of watch pairing: a greeting that follows the time of day, a status line, a
 * banner and the buttons that lead on. initWithFrame builds the views and registers the observers
 * and timer that the destructor takes down. Bluetooth, reachability and busy changes all arrive in
 * updateContinueState, which refreshes radioState_ unless pairing is busy. The start and
 * automation taps read that stored state to choose between going on and asking the delegate for a
 * connectivity alert. layoutSubviews has two arrangements, chosen by mode_. A hairline separator
 * view with faded ends is also defined here.
 */
#include "companion/setup/ZEBGetStartedView.h"

#include <array>
#include <cmath>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPillButton.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBReachabilityMonitor.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTMigration.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQString.h"
#include "platform/core/KQURL.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XTRadioSettingsDetails.h"
#include "platform/settingskit/ZEBSetupPageViewController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBGetStartedView)
KQ_REGISTER_CLASS(ZEBSetupSeparatorView)

namespace {

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

double screenValue(const std::array<double, 5>& values) { return XKTScreenValueGetRelevantValue(values); }

std::shared_ptr<UXLabel> greetingLabel(double fontSize) {
    auto label = UXLabel::initWithFrame({});
    label->setBackgroundColor(UXColor::clearColor());
    label->setTextColor(UXColor::whiteColor());
    label->setFont(ZEBSetupFontWithSize(fontSize));
    label->setNumberOfLines(0);
    label->setTextAlignment(UXTextAlignment::Center);
    return label;
}

int64_t currentHour() {
    return KQGregorianCalendar::currentCalendar()->component(KQCalendarUnitHour, KQDate::now());
}

// An explicit Forbidden is what turns pairing off; any other answer leaves it allowed.
bool pairingForcedOff() {
    return KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting(KQDeviceManagementSettingAllowPairedWatch) ==
           KQRestrictionValue::Forbidden;
}

std::shared_ptr<UXButton> systemButton() {
    auto button = UXButton::initWithFrame({});
    button->_setButtonType(UXButtonType::System);
    return button;
}

// Takes the size from the current frame, so a button read this way must already be sized when
// layoutSubviews runs.
GRSize naturalSize(const std::shared_ptr<UXButton>& button) { return button->frame().size; }

// Strict comparisons mean that touching edges don't count: a rectangle ending at y 200 doesn't
// meet one starting at y 200.
bool meets(const GRRect& a, const GRRect& b) {
    return a.x() < b.maxX() && b.x() < a.maxX() && a.y() < b.maxY() && b.y() < a.maxY();
}

}  // namespace

// Hour 1 is still night, 2 to 11 morning, 12 to 16 day, and 17 onwards night again. The number
// beside the key identifies the period, so that updateWelcomeText can detect a change without
// comparing texts.
std::pair<std::string, uint64_t> ZEBGetStartedView::welcomeKeyForHour(int64_t hour) {
    if (hour >= 2 && hour <= 11) return {"WELCOME_MORNING", 0};
    if (hour >= 12 && hour <= 16) return {"WELCOME_DAY", 1};
    return {"WELCOME_NIGHT", 2};
}

std::shared_ptr<ZEBGetStartedView> ZEBGetStartedView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<ZEBGetStartedView>(new ZEBGetStartedView());
    view->_initWithFrame(frame);
    // The callbacks below capture this weak reference. The view owns its buttons, so a strong
    // capture in their actions would form a cycle and the destructor, which removes the observers,
    // would not run.
    std::weak_ptr<ZEBGetStartedView> weak = view;
    view->radioState_ = 0;
    view->setBackgroundColor(UXColor::blackColor());

    auto banner = UXImage::imageNamedInBundleScale("MarketingBanner-9-2018", nullptr, UXScreen::mainScreen()->scale());
    view->marketingBannerImage_ = UXImageView::initWithImage(banner);
    view->addSubview(view->marketingBannerImage_);

    const auto [key, timeOfDay] = welcomeKeyForHour(currentHour());
    view->timeOfDay_ = timeOfDay;
    view->welcomeLabel_ = greetingLabel(screenValue({25, 27, 27, 27, 27}));
    view->welcomeLabel_->setText(localized(key));
    view->addSubview(view->welcomeLabel_);
    view->titleLabel_ = greetingLabel(screenValue({15, 18, 18, 18, 18}));
    view->titleLabel_->setText(localized("READY_TO_START"));
    view->addSubview(view->titleLabel_);

    const double pillWidth = screenValue({288, 288, 270, 270, 270});
    // The list is read once, here. It decides both whether migrationButton_ exists and which title
    // acceptButton_ gets.
    view->showMigrationLayout_ = !XKTMigrationDevices().empty();
    if (view->showMigrationLayout_) {
        view->migrationButton_ = UXButton::initWithFrame({});
        zeb_setTitlePillButtonWidth(*view->migrationButton_, localized("MIGRATION_START"), pillWidth);
        view->migrationButton_->setTintColor(UXColor::whiteColor());
            view->addSubview(view->migrationButton_);
    }
    view->acceptButton_ = UXButton::initWithFrame({});
    zeb_setTitlePillButtonWidth(*view->acceptButton_,
                               localized(view->showMigrationLayout_ ? "MIGRATION_START_NEW_PAIRING" : "YES_START"), pillWidth);
    view->acceptButton_->setTintColor(UXColor::whiteColor());
    view->addSubview(view->acceptButton_);

    view->observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        KQDeviceManagementEffectiveSettingsChangedNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->profileConnectionDidReceiveEffectiveSettingsChangedNotification();
        }));
    view->acceptButton_->setEnabled(!(ZEBShouldSuppressUIForSim() || pairingForcedOff()));

    if (KQDeviceAnswers::isInternalInstall()) {
        view->submitSnagbookButton_ = UXButton::initWithFrame({});
        auto glyph = UXImage::imageNamedInBundleScale("SnagbookGlyph", nullptr, UXScreen::mainScreen()->scale());
        view->submitSnagbookButton_->setImageForState(glyph, UXControlState::Normal);
        // Layout reads this button's size from its frame, so the frame has to take the glyph's
        // size now. Without a glyph it stays empty.
        if (glyph) view->submitSnagbookButton_->setFrame({0, 0, glyph->size().width, glyph->size().height});
        view->submitSnagbookButton_->setTintColor(UXColor::whiteColor());
        view->addSubview(view->submitSnagbookButton_);
    }
    view->automationUIEnabled_ = ZEBShouldShowInternalAutomationUI();
    if (view->automationUIEnabled_ && !ZEBShouldSuppressUIForSim()) {
        view->automationButton_ = systemButton();
        zeb_setTitlePillButtonWidth(*view->automationButton_, "Automation", pillWidth);
        view->automationButton_->setTitleForState(std::string("Automation"), UXControlState::Highlighted);
        view->automationButton_->setTintColor(UXColor::whiteColor());
        view->addSubview(view->automationButton_);
    }
    view->learnMoreButton_ = systemButton();
    view->learnMoreButton_->setTitleForState(localized("LEARN_MORE"), UXControlState::Normal);
    view->learnMoreButton_->setTitleColorForState(XKTSetupTintColor(), UXControlState::Normal);
    // The layout for a nonzero mode_ takes this button's size from its frame and doesn't measure
    // it again.
    view->learnMoreButton_->sizeToFit();
    view->addSubview(view->learnMoreButton_);

    using Action = void (ZEBGetStartedView::*)();
    const std::pair<std::shared_ptr<UXButton>, Action> actions[] = {
        {view->acceptButton_, &ZEBGetStartedView::tappedStart},
        {view->migrationButton_, &ZEBGetStartedView::tappedMigrate},
        {view->submitSnagbookButton_, &ZEBGetStartedView::tappedSubmitSnagbook},
        {view->automationButton_, &ZEBGetStartedView::_tappedInternalManualMode},
        {view->learnMoreButton_, &ZEBGetStartedView::learnMoreTapped},
    };
    // Buttons that weren't created above are null in the table and get skipped.
    for (const auto& [button, action] : actions)
        if (button)
            button->addActionForControlEvents(
                [weak, action](UXControl&) {
                    if (auto self = weak.lock()) (self.get()->*action)();
                },
                UXControlEvents::TouchUpInside);

    // Delivered on the main queue, since updateContinueState changes a label and requests layout.
    // The token is kept apart from observers_ because it is cancelled through KQKelpra.
    view->bluetoothToken_ = KQKelpra::registerDispatch(ZEBBluetoothPowerChangedNotification, KQQueue::main(), [weak](int) {
        if (auto self = weak.lock()) self->updateContinueState();
    });
    // Without this observer, reachability is read again only when something else leads to
    // updateProblemState.
    if (!ZEBShouldSkipReachabilityChecks())
        view->observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
            ZEBReachabilityMonitorChangedNotification, nullptr, nullptr, [weak](const KQNotification&) {
                if (auto self = weak.lock()) self->updateRadioStateForNotification();
            }));
    view->startUpdatingWelcomeText();
    // Fills radioState_ before the first tap can come, because tappedStart trusts the stored bits.
    // The status line already has its text from above.
    view->updateProblemState();
    return view;
}

// The weak references in the callbacks have expired by now, so one that fires during this teardown
// finds no view and does nothing.
ZEBGetStartedView::~ZEBGetStartedView() {
    stopUpdatingWelcomeText();
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    if (bluetoothToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(bluetoothToken_);
}

// Zero selects the centred, stacked layout; any other value selects the one with the banner on the
// left. Setting the current mode again costs no layout.
void ZEBGetStartedView::setMode(uint64_t mode) {
    if (mode == mode_) return;
    mode_ = mode;
    setNeedsLayout();
}

// There is no early return for an unchanged value, so a repeated false still refreshes the radio
// bits and the status line.
void ZEBGetStartedView::setPairingInfrastructureIsBusy(bool busy) {
    busy_ = busy;
    KQLogDefault(zeb_log(), "setPairingInfrastructureIsBusy: %d ", int64_t(busy));
    updateContinueState();
}

// ---- greeting

void ZEBGetStartedView::startUpdatingWelcomeText() {
    // Stopping first makes a second call replace the observers and the timer instead of doubling
    // them.
    stopUpdatingWelcomeText();
    // shared_from_this needs a shared owner, so this can't be called from the constructor;
    // initWithFrame calls it once its shared_ptr holds the view.
    std::weak_ptr<ZEBGetStartedView> weak = std::static_pointer_cast<ZEBGetStartedView>(shared_from_this());
    auto update = [weak](const KQNotification&) {
        if (auto self = weak.lock()) self->updateWelcomeText();
    };
    auto& center = KQNotificationCenter::defaultCenter();
    // With the timer alone, an outdated greeting could stay up until the next tick after the app
    // returns or the clock jumps.
    for (const char* name : {UXApplicationWillEnterForegroundNotification, UXApplicationDidBecomeActiveNotification,
                             KQSignificantTimeChangeNotification})
        welcomeObservers_.push_back(center.addObserverForName(name, nullptr, nullptr, update));
    welcomeTextUpdater_ = KQTimer::scheduledTimer(kWelcomeTextInterval, true, [weak](const KQTimerRef&) {
        if (auto self = weak.lock()) self->updateWelcomeText();
    });
}

void ZEBGetStartedView::stopUpdatingWelcomeText() {
    for (const auto& token : welcomeObservers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    welcomeObservers_.clear();
    // The check covers the first call from startUpdatingWelcomeText, when there is no timer yet.
    if (welcomeTextUpdater_) welcomeTextUpdater_->invalidate();
    welcomeTextUpdater_.reset();
}

void ZEBGetStartedView::updateWelcomeText() {
    const auto [key, timeOfDay] = welcomeKeyForHour(currentHour());
    // Going from 9 to 10 o'clock stays in period 0 and ends here. Going from 11 to 12 changes 0 to
    // 1, sets the new text and requests layout, since that text may need a different height.
    if (timeOfDay == timeOfDay_) return;
    timeOfDay_ = timeOfDay;
    welcomeLabel_->setText(localized(key));
    setNeedsLayout();
}

// ---- connectivity and status line

void ZEBGetStartedView::updateProblemState() {
    // The bits are rebuilt from zero, so a problem that has gone away drops out. Both bits can be
    // set together.
    radioState_ = 0;
    if (!XTBluetoothSettingsDetail::isEnabled()) {
        KQLogDefault(zeb_log(), "Bluetooth NOT available!");
        radioState_ |= kRadioBluetoothOff;
    }
    if (!ZEBReachabilityMonitor::sharedMonitor()->isNetworkReachable()) {
        KQLogDefault(zeb_log(), "Network NOT available!");
        radioState_ |= kRadioNetworkDown;
    }
    _logConnectionDescription();
}

void ZEBGetStartedView::_logConnectionDescription() {
    // Reads the live state and not radioState_. When Bluetooth and the network are both down, the
    // key logged is PROBLEM_NO_REACHABILITY, because the network decides between the two.
    const bool bluetoothOff = !XTBluetoothSettingsDetail::isEnabled();
    const bool networkUp = ZEBReachabilityMonitor::sharedMonitor()->isNetworkReachable();
    if (!bluetoothOff && networkUp) return;
    KQLogDefault(zeb_log(), "Showing Problem Message: (%{public}@)",
                 std::string(networkUp ? "PROBLEM_NO_BT" : "PROBLEM_NO_REACHABILITY"));
}

void ZEBGetStartedView::updateRadioStateForNotification() { updateContinueState(); }

void ZEBGetStartedView::setStatusKey(const std::string& key) { titleLabel_->setText(localized(key)); }

void ZEBGetStartedView::updateContinueState() {
    // While busy, radioState_ keeps the bits of the last update. If Bluetooth goes off in that
    // time, the bit is set once setPairingInfrastructureIsBusy(false) comes back through here.
    // When not busy, the line reads READY_TO_START whatever the bits are; a radio problem comes up
    // on the tap.
    if (busy_) {
        setStatusKey("WAITING_FOR_VX");
    } else {
        updateProblemState();
        setStatusKey("READY_TO_START");
    }
    // The new status text may wrap to another number of lines, which changes the title's height.
    setNeedsLayout();
}

// ---- actions

void ZEBGetStartedView::tappedStart() {
    _logConnectionDescription();
    // The state of the last update decides, as the status line shows it.
    if (radioState_ == 0)
        _prepareForSetupAndDismiss();
    else if (auto d = delegate())
        d->showConnectivityAlert();
}

void ZEBGetStartedView::_prepareForSetupAndDismiss() {
    auto app = ZEBPreferencesAppController::shared();
    // The transaction begins before the delegate hears of the tap, so whatever the delegate starts
    // comes after it. Without an app or controller this step is skipped and the delegate is still
    // told.
    if (auto controller = app ? app->zizaziController() : nullptr) controller->beginSetupTransaction();
    _dismiss();
}

// The view doesn't remove itself; leaving the page is up to the delegate.
void ZEBGetStartedView::_dismiss() {
    if (auto d = delegate()) d->userTappedStart();
}

void ZEBGetStartedView::tappedMigrate() {
    // radioState_ isn't consulted here, unlike in tappedStart; whether migration can start is left
    // to the app controller.
    if (auto app = ZEBPreferencesAppController::shared()) app->presentMigrationFlowIfPossible();
}

void ZEBGetStartedView::_tappedInternalManualMode() {
    _logConnectionDescription();
    auto d = delegate();
    if (!d) return;
    // Follows the same radio rule as tappedStart, but goes straight to the delegate without
    // beginning a setup transaction here.
    if (radioState_ != 0)
        d->showConnectivityAlert();
    else
        d->tappedStartInternal();
}

void ZEBGetStartedView::tappedSubmitSnagbook() {
    if (auto d = delegate()) d->userTappedSubmitSnagbook();
}

void ZEBGetStartedView::learnMoreTapped() {
    if (auto app = UXApplication::sharedApplication()) 
        if (auto url = KQURL::URLWithString(ZEBWatchMarketingURL())) app->openURLOptionsCompletionHandler(*url, {});
}

void ZEBGetStartedView::profileConnectionDidReceiveEffectiveSettingsChangedNotification() {
    acceptButton_->setEnabled(!pairingForcedOff());
}

double ZEBGetStartedView::detailTextSidePadding() { return screenValue({36, 50, 70, 40, 70}); }

// ---- layout

void ZEBGetStartedView::layoutSubviews() {
    const double width = bounds().width();
    const double height = bounds().height();
    const double padding = detailTextSidePadding();
    const auto banner = marketingBannerImage_->image();
    // A missing banner gives a zero size, which the width check below keeps out of the division.
    const GRSize image = banner ? banner->size() : GRSize{};
    const GRSize start = naturalSize(acceptButton_);
    if (mode_ == 0) {
        welcomeLabel_->setTextAlignment(UXTextAlignment::Center);
        titleLabel_->setTextAlignment(UXTextAlignment::Center);
        // Scales the banner to the full width in proportion: a 640 by 400 image on a width of 320
        // becomes 200 tall.
        const double bannerHeight = image.width > 0 ? image.height * width / image.width : 0;
        // A third of the height the banner leaves free in its slot serves as the spacing unit.
        // With the third value of the lists and a banner of 200, m is floor(110 / 3) = 36, the
        // banner starts at 192 + 72 = 264 and ends at 464, and the start button goes to 464 + 30 +
        // 36 = 530. A banner taller than the slot makes m negative and pulls both upwards.
        const double m = std::floor((screenValue({260, 288, 310, 310, 310}) - bannerHeight) / 3);
        const GRRect bannerFrame{0, screenValue({112, 175, 192, 192, 232}) + 2 * m, width, bannerHeight};
        marketingBannerImage_->setFrame(bannerFrame);
        const double titleY = screenValue({99, 111, 129, 129, 129});
        // The height of 1e6 stands for no limit, so the label reports the height of all its
        // wrapped lines.
        GRRect title{padding, titleY, width - 2 * padding, titleLabel_->sizeThatFits({width - 2 * padding, 1e6}).height};
        // A long translation can wrap down into the banner. Margins of 5 then replace the padding
        // to get fewer lines: at width 375 with a padding of 70, the text width grows from 235 to
        // 365.
        if (meets(title, bannerFrame))
            title = {5, titleY, width - 10, titleLabel_->sizeThatFits({width - 10, 1e6}).height};
        titleLabel_->setFrame(title);
        welcomeLabel_->setFrame({25, screenValue({64, 70, 90, 90, 90}), width - 50,
                                 welcomeLabel_->sizeThatFits({width - 50, 1e6}).height});
        const GRRect startFrame{std::floor((width - start.width) / 2),
                                bannerFrame.maxY() + screenValue({0, 20, 30, 30, 40}) + m, start.width, start.height};
        acceptButton_->setFrame(startFrame);
        if (migrationButton_) {
            const GRSize size = naturalSize(migrationButton_);
            // Stacked upwards from the start button, so its presence doesn't move the start button
            // or anything below it. With the start button at 530 and a height of 44, it goes to
            // 476.
            migrationButton_->setFrame({std::floor((width - size.width) / 2), startFrame.y() - 10 - size.height, size.width,
                                        size.height});
        }
        const GRSize more = learnMoreButton_->sizeThatFits({width - 2 * padding, 1e6});
        learnMoreButton_->setFrame({std::floor((width - more.width) / 2), startFrame.maxY() + screenValue({20, 20, 35, 35, 35}),
                                    more.width, more.height});
        if (automationButton_) {
            const GRSize size = automationButton_->sizeThatFits({width - 50, 1e6});
            automationButton_->setFrame({std::floor((width - size.width) / 2), startFrame.maxY() + 8, size.width, size.height});
        }
    } else {
        // Text lines up with the side where reading starts, so the labels share an edge with the
        // button column in either direction.
        const UXTextAlignment reading = UXIsRightToLeft() ? UXTextAlignment::Right : UXTextAlignment::Left;
        welcomeLabel_->setTextAlignment(reading);
        titleLabel_->setTextAlignment(reading);
        // The banner keeps its own size here and isn't scaled to the view.
        const GRRect bannerFrame{40, 35, image.width, image.height};
        marketingBannerImage_->setFrame(bannerFrame);
        const double right = bannerFrame.maxX();
        // Centres the button in the space to the right of the banner. With width 667, a banner 300
        // wide and a button 270 wide, right is 340 and x is 340 + floor(57 / 2) = 368.
        const GRRect startFrame{right + std::floor((width - right - start.width) / 2), 220, start.width, start.height};
        acceptButton_->setFrame(startFrame);
        if (automationButton_) {
            const GRSize size = automationButton_->sizeThatFits({width - 50, 1e6});
            automationButton_->setFrame({startFrame.x(), startFrame.maxY() + 2, size.width, size.height});
        }
        const double greetingHeight = welcomeLabel_->sizeThatFits({startFrame.width(), 1e6}).height;
        // Both labels take the start button's x and width, so they form one column with it. This
        // frame must be set before the title's, which is placed 12 below its bottom edge.
        welcomeLabel_->setFrame({startFrame.x(), 94, startFrame.width(), greetingHeight});
        titleLabel_->setFrame({startFrame.x(), welcomeLabel_->frame().maxY() + 12, startFrame.width(),
                               titleLabel_->sizeThatFits({startFrame.width(), 1e6}).height});
        const GRSize more = naturalSize(learnMoreButton_);
        // In right-to-left layout the right edges are lined up instead of the left ones.
        const double moreX = UXIsRightToLeft() ? startFrame.maxX() - more.width : startFrame.x();
        learnMoreButton_->setFrame({moreX, startFrame.maxY() + 25, more.width, more.height});
    }
    // Placed the same way in both modes: 8 from the right edge and 58 above the bottom. A 30 by 30
    // glyph in a view of 375 by 667 goes to x 337, y 579.
    if (submitSnagbookButton_) {
        const GRSize size = naturalSize(submitSnagbookButton_);
        submitSnagbookButton_->setFrame({width - (size.width + 8), height - (size.height + 8 + 50), size.width, size.height});
    }
}

// ---- separator

std::shared_ptr<ZEBSetupSeparatorView> ZEBSetupSeparatorView::init() { return initWithFrame({}); }

std::shared_ptr<ZEBSetupSeparatorView> ZEBSetupSeparatorView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<ZEBSetupSeparatorView>(new ZEBSetupSeparatorView());
    view->_initWithFrame(frame);
    view->gradient_ = UXGradientLayer::layer();
    // A horizontal line, transparent at its two ends.
    view->gradient_->setColors({UXColor::colorWithWhiteAlpha(0.44, 0), UXColor::colorWithWhiteAlpha(0.44, 1),
                                UXColor::colorWithWhiteAlpha(0.44, 1), UXColor::colorWithWhiteAlpha(0.44, 0)});
    // One stop for each colour above: the line is at full strength from 7% to 93% of its width and
    // fades out over the rest. On a width of 300 each fade is 21 points long.
    view->gradient_->setLocations({0, 0.07, 0.93, 1});
    view->gradient_->setStartPoint({0, 0});
    view->gradient_->setEndPoint({1, 0});
    view->gradient_->setFrame({0, 0, frame.width(), frame.height()});
    view->layer()->addSublayer(view->gradient_);
    return view;
}

void ZEBSetupSeparatorView::layoutSubviews() {
    UXView::layoutSubviews();
    // A view made by init() starts with an empty gradient frame, so the line gets its extent here
    // and follows later size changes.
    gradient_->setFrame(bounds());
}

// The offered size is ignored. The result is the screen width less 30 and a height of one device
// pixel: 345 by a third of a point on a screen 375 wide at scale 3.
GRSize ZEBSetupSeparatorView::sizeThatFits(GRSize) const {
    auto screen = UXScreen::mainScreen();
    return {screen->bounds().width() - 30, 1 / screen->scale()};
}
