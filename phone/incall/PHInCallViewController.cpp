/*
 * Builds the full-screen page for one call: a private view lays out two labels and an end button,
 * and the controller fills them from the call. Status notifications arrive on the main queue and
 * lead to _callStatusChanged, which notes when the call turned active, starts a one-second tick
 * for the running time, rewrites the text and dismisses the page once the call is disconnected. A
 * tap on the end button only asks the call centre to disconnect; the page itself leaves on the
 * status change. The static text helpers work from their arguments alone, so they need no page.
 */
#include "phone/incall/PHInCallViewController.h"

#include <algorithm>
#include <cmath>

#include "phone/incall/PHBottomBarButton.h"
#include "phone/incall/PHBottomBarButtonConfiguration.h"
#include "phone/shared/Keypad/DialerController.h"
#include "phone/shared/PHPreferences.h"
#include "platform/core/KQDate.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQDateComponentsFormatter.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(PHInCallViewController)

namespace {

std::string inCallText(const char* key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "InCall"); }

// The page's own view places the callee and the state in the upper part and the end button low, centred, as
// the in-call screens stand them on every phone size.
class PHInCallView : public UXView {
    KQ_CLASS(PHInCallView, UXView)

public:
    // The zero frame is enough here, since layoutSubviews works out every position from the bounds
    // the view has by then.
    static std::shared_ptr<PHInCallView> make(std::shared_ptr<UXLabel> callee, std::shared_ptr<UXLabel> status,
                                              std::shared_ptr<UXView> end) {
        auto view = std::shared_ptr<PHInCallView>(new PHInCallView());
        view->_initWithFrame({0, 0, 0, 0});
        view->callee_ = std::move(callee);
        view->status_ = std::move(status);
        view->end_ = std::move(end);
        view->addSubview(view->callee_);
        view->addSubview(view->status_);
        view->addSubview(view->end_);
        return view;
    }

    // In a view of 390 by 844 the labels are 342 wide, the callee starts at 118.16 and the status
    // at 165.16. A 72-point button gets x = 159 and y = 844 - 173.28 = 670.72.
    void layoutSubviews() override {
        const GRRect box = bounds();
        const double inset = 24, width = std::max(0.0, box.width() - 2 * inset);
        // The floor of 64 takes over once the view is lower than about 457 points.
        const double calleeTop = std::max(64.0, box.height() * 0.14);
        callee_->setFrame({inset, calleeTop, width, 41});
        status_->setFrame({inset, calleeTop + 47, width, 22});
        const GRSize button = end_->_layoutContentSize().value_or(GRSize{72, 72});
        // This is the distance from the view's bottom edge up to the button's top, so it includes
        // the button's own height. At least 24 points stay free below the button.
        const double bottom = std::max(button.height + 24, box.height() * 0.12 + button.height);
        end_->setFrame({(box.width() - button.width) / 2, box.height() - bottom, button.width, button.height});
    }

private:
    PHInCallView() = default;
    std::shared_ptr<UXLabel> callee_, status_;
    std::shared_ptr<UXView> end_;
};

KQ_REGISTER_CLASS(PHInCallView)

}  // namespace

// The sources are tried from most to least telling, and each one that yields nothing falls through
// to the next. The mailbox is checked first, so a contact that holds its number can't rename it.
std::string PHInCallViewController::calleeTextForCall(const WXCall& call, const PCContactStoreRef& store) {
    if (call.isVoicemail()) return inCallText("VOICEMAIL");
    const std::string number = call.destinationID();
    std::optional<std::string> prefix;
    // The prefix comes from the phone's own number. When that is unknown it stays empty and the
    // contact lookup runs without it.
    if (auto own = WXCopyMobileSubscriberNumber()) prefix = KQPhoneNumberDialingPrefix(*own, WXCountryCodeForIncomingCall(true));
    auto contact = PHContactResultForPhoneNumber(store, number, prefix);
    if (contact.localizedName && !contact.localizedName->empty()) return *contact.localizedName;
    // Only handles that are phone numbers go through the formatter; another kind of handle, or a
    // number it can't format, ends at the display name.
    if (call.handle() && call.handle()->type() == WXHandleType::PhoneNumber)
        if (auto formatted = WXFormattedPhoneNumber(number, WXCountryCodeForIncomingCall(true)))
            return *formatted;
    return call.displayName();
}

std::shared_ptr<PHInCallViewController> PHInCallViewController::shownOver(std::shared_ptr<UXViewController> root,
                                                                          const WXCallRef& call) {
    // The walk starts at what root presents, so root itself is never tested. A null root skips the
    // loop, and without a call the first in-call page in the chain is returned.
    for (auto top = root ? root->presentedViewController() : nullptr; top; top = top->presentedViewController())
        if (auto page = kq::as<PHInCallViewController>(top); page && (!call || page->call() == call)) return page;
    return nullptr;
}

std::shared_ptr<PHInCallViewController> PHInCallViewController::initWithCall(WXCallRef call,
                                                                             const PCContactStoreRef& store) {
    auto controller = std::shared_ptr<PHInCallViewController>(new PHInCallViewController());
    controller->call_ = std::move(call);
    // The callee's text is worked out once, here, and kept; loadView and the log lines reuse it.
    // Without a call it stays empty.
    if (controller->call_) controller->callee_ = calleeTextForCall(*controller->call_, store);
    // The page covers the whole screen, over whatever the app showed.
    controller->setModalPresentationStyle(0);
    return controller;
}

PHInCallViewController::~PHInCallViewController() {
    // The token is set in loadView, so a page whose view was never loaded has nothing to remove.
    if (statusObserver_) KQNotificationCenter::defaultCenter().removeObserver(statusObserver_);
}

void PHInCallViewController::loadView() {
    calleeLabel_ = UXLabel::initWithFrame({0, 0, 0, 0});
    calleeLabel_->setFont(UXFont::systemFontOfSizeWeight(34, UXFontWeight::Light));
    calleeLabel_->setTextColor(UXColor::whiteColor());
    calleeLabel_->setTextAlignment(UXTextAlignment::Center);
    calleeLabel_->setAdjustsFontSizeToFitWidth(true);
    // A long name may shrink from 34 points to 17 to fit the width.
    calleeLabel_->setMinimumScaleFactor(0.5);
    calleeLabel_->setText(callee_);
    statusLabel_ = UXLabel::initWithFrame({0, 0, 0, 0});
    statusLabel_->setFont(UXFont::systemFontOfSize(17));
    statusLabel_->setTextColor(UXColor::colorWithWhiteAlpha(0.78, 1));
    statusLabel_->setTextAlignment(UXTextAlignment::Center);
    endButton_ = PHBottomBarButton::initWithConfiguration(
        PHBottomBarButtonConfiguration::initWithAction(PHBottomBarActionEndCall));
    // The controller owns the button and the button owns this action, so a strong reference here
    // would keep both alive for good.
    std::weak_ptr<PHInCallViewController> weak = kq::weakSelf(this);
    endButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto strong = weak.lock()) strong->_endTapped();
        },
        UXControlEvents::TouchUpInside);
    auto view = PHInCallView::make(calleeLabel_, statusLabel_, endButton_);
    view->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(0.11, 0.11, 0.13, 1));
    setView(view);
    // Passing the call as the object limits this to its own notifications, and the main queue is
    // needed because the handler touches the labels.
    statusObserver_ = KQNotificationCenter::defaultCenter().addObserver<PHInCallViewController>(
        weak, WXCallCenterCallStatusChangedNotification, call_.get(), KQQueue::main(),
        [](PHInCallViewController& self, const KQNotification&) { self._callStatusChanged(); });
    // The call may have changed before the observer existed, so the handler runs once by hand.
    // This also gives the status label its first text.
    _callStatusChanged();
}

void PHInCallViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    // The keypad puts its call button back once the in-call screen is up.
    WXTelephonyCenterPostNotification(PHInCallScreenDidShowNotification);
}

std::string PHInCallViewController::statusText() const { return statusTextForCall(call_, connectedAt_); }

std::string PHInCallViewController::statusTextForCall(const WXCallRef& call, std::optional<double> connectedAt) {
    if (!call) return inCallText("CALL_ENDED");
    switch (call->status()) {
        case WXCallStatus::Active: {
            // The clamp keeps the time at zero if the clock is set back behind connectedAt. A
            // start at 1000 and a present of 1075.8 give 75 whole seconds.
            const double seconds =
                std::floor(connectedAt ? std::max(0.0, KQDate::now().timeIntervalSinceReferenceDate() - *connectedAt) : 0);
            // Minutes and seconds, and the hours in front once there are any.
            auto formatter = KQDateComponentsFormatter::init();
            // Up to 3599 seconds the units are narrowed to these two; from 3600 on the formatter
            // keeps its own set.
            if (seconds < 3600) formatter->setAllowedUnits(KQCalendarUnitMinute | KQCalendarUnitSecond);
            return formatter->stringFromTimeInterval(seconds).value_or("");
        }
        case WXCallStatus::Held: return inCallText("ON_HOLD");
        case WXCallStatus::Sending:
        case WXCallStatus::Ringing: return inCallText("CALLING");
        case WXCallStatus::Disconnecting: return inCallText("ENDING");
        default: return inCallText("CALL_ENDED");
    }
}

void PHInCallViewController::_refreshStatus() {
    // Status changes can be handled before the label exists, hence the check.
    if (statusLabel_) statusLabel_->setText(statusText());
}

void PHInCallViewController::_callStatusChanged() {
    // A page without a call is treated as one whose call is over.
    const auto status = call_ ? call_->status() : WXCallStatus::Disconnected;
    KQLogDefault(PHDefaultLog(), "In-call page: %@ status %d", callee_, static_cast<int>(status));
    // The start is the moment this page first sees the call active, and it is set only once, so a
    // later change back to active doesn't restart the time at zero.
    if (status == WXCallStatus::Active && !connectedAt_) {
        connectedAt_ = KQDate::now().timeIntervalSinceReferenceDate();
        _scheduleDurationTick();
    }
    _refreshStatus();
    // The text is refreshed before this check, so the label already shows the end of the call
    // while the page slides away. The flag keeps a repeated disconnect notification from
    // dismissing twice.
    if (status != WXCallStatus::Disconnected || dismissing_) return;
    dismissing_ = true;
    if (endButton_) endButton_->setEnabled(false);
    if (presentingViewController()) dismissViewControllerAnimatedCompletion(true, {});
}

// Each tick books the next one, so there is one chain per page. It stops by itself when the page
// is gone or the call is no longer active, and the weak reference keeps a pending tick from
// holding the page.
void PHInCallViewController::_scheduleDurationTick() {
    std::weak_ptr<PHInCallViewController> weak = kq::weakSelf(this);
    KQQueue::main()->after(1, [weak] {
        auto strong = weak.lock();
        if (!strong || !strong->call_ || strong->call_->status() != WXCallStatus::Active) return;
        strong->_refreshStatus();
        strong->_scheduleDurationTick();
    });
}

void PHInCallViewController::_endTapped() {
    // Once dismissal has begun there is no call left to end, so a late tap does nothing.
    if (!call_ || dismissing_) return;
    KQLogDefault(PHDefaultLog(), "In-call page: ending the call to %@", callee_);
    WXCallCenter::sharedInstance()->disconnectCall(call_, 0);
}
