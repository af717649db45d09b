/*
 * Drives a page that offers the next step for a watch's cellular plan, from deciding whether the
 * page runs to leaving it. The shared plan manager holds the plan state: plan notifications,
 * appearances of the view and consent answers lead to updateUIFromCellularPlanItems, which reads
 * the manager afresh and picks at most one Look. show() applies the Look and clears the pills'
 * actions and contexts, so these are attached after it; layout then draws the pill titles and
 * places the controls. A static set of counted events outlives single pages and is dropped in
 * navigateToNextView, the exit shared by Next, Continue and Skip.
 */
#include "companion/optins/ZEBTidoraChoiceViewController.h"

#include <algorithm>
#include <cmath>

#include "companion/optins/ZEBOptinLog.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQString.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/setupsupport/QDRCellularSetUpReporter.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/stores/telephony/QTCellularPlanService.h"

KQ_REGISTER_CLASS(ZEBTidoraChoiceViewController)

namespace {

constexpr const char kTable[] = "Tidora";

// The bool exists so that the registration call runs during static initialization. The lambda
// defers controllerNeedsToRun, which talks to the manager and may count events, until the page
// list asks.
const bool registeredTidora = ZEBRegisterOptinPage<ZEBTidoraChoiceViewController>(
    "ZEBTidoraChoiceViewController", {ZEBOptinAutomationShape::Buttons, "", "", {{QDRZizaziPlaceholderButton, "", QDRZizaziNextView}}},
    "Tidora view controller.  Inherits from OptinViewController", [] { return ZEBTidoraChoiceViewController::controllerNeedsToRun(); });

std::string tidoraText(const std::string& key) { return ZEBOptinString(key, kTable); }

// The text's first "%@" replaced by `value`.
std::string withValue(std::string format, const std::string& value) {
    if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
    return format;
}

std::shared_ptr<KQCellularPlanManager> manager() { return KQCellularPlanManager::sharedInstance(); }

// Holds the events already counted in the current period; nullopt means that nothing has asked for
// the set since the last reset. As a function-local static it is built on first use, whatever the
// order of static initialization.
std::optional<std::set<int64_t>>& eventSet() {
    static std::optional<std::set<int64_t>> events;
    return events;
}

}  // namespace

// Creates the set on demand, so the result is valid even right after a reset. Do not keep the
// reference across setLoggedEvents(nullopt), which destroys the set it points to.
const std::set<int64_t>& ZEBTidoraChoiceViewController::loggedEvents() {
    if (!eventSet()) eventSet() = std::set<int64_t>();
    return *eventSet();
}

void ZEBTidoraChoiceViewController::setLoggedEvents(std::optional<std::set<int64_t>> events) { eventSet() = std::move(events); }

// Two calls with event 1 report it once; after a reset the next call reports it again. The call to
// loggedEvents() also guarantees that the optional holds a set, which the insert below relies on.
void ZEBTidoraChoiceViewController::_logEventOncePerSession(int64_t event) {
    if (loggedEvents().contains(event)) return;
    QDRCellularSetUpReporter::incrementSetUpEvent(event);
    eventSet()->insert(event);
}

// More than a query: it counts event 1 when a plan is to be offered, or event 3 when the watch has
// the capability but there is nothing to offer. Asking again does not count twice, because the set
// is shared with the page.
bool ZEBTidoraChoiceViewController::controllerNeedsToRun() {
    auto watch = ZEBActiveDevice();
    const bool cellular = watch && watch->supportsCapability(ZEBCapabilityTidora);
    if (cellular && manager()->shouldOfferRemotePlan()) {
        _logEventOncePerSession(1);
        return true;
    }
    if (cellular) _logEventOncePerSession(3);
    // With no page to run, navigateToNextView will not be reached, so remote provisioning is
    // finished here instead. This also happens when there is no active watch or it lacks the
    // capability.
    manager()->finishRemoteProvisioning();
    return false;
}

// Builds the controls before the view loads, because a plan notification can reach show() first
// and show() uses them without null checks. Fonts, colours and the view hierarchy wait for
// viewDidLoad.
std::shared_ptr<ZEBTidoraChoiceViewController> ZEBTidoraChoiceViewController::init() {
    auto page = std::shared_ptr<ZEBTidoraChoiceViewController>(new ZEBTidoraChoiceViewController());
    page->_initOptinPageWithStyle(64);
    // The page owns the controls and they own their closures, so a strong capture would form a
    // cycle and the destructor would not run.
    std::weak_ptr<ZEBTidoraChoiceViewController> weak = page;
    page->spinner_ = UXActivityIndicatorView::initWithFrame({});
    page->spinner_->setHidesWhenStopped(true);
    page->spinnerExplanation_ = UXLabel::initWithFrame({});
    page->messageTextLabel_ = UXLabel::initWithFrame({});
    for (const auto& label : {page->spinnerExplanation_, page->messageTextLabel_}) {
        // Zero removes the line limit, so the texts wrap to as many lines as they need; layout
        // measures their height to match.
        label->setNumberOfLines(0);
        label->setTextAlignment(UXTextAlignment::Center);
    }
    page->upperButton_ = UXButton::initWithFrame({});
    page->lowerButton_ = UXButton::initWithFrame({});
    page->lowerSkipButton_ = UXButton::initWithFrame({});
    page->lowerSkipButton_->_setButtonType(UXButtonType::System);
    page->lowerSkipButton_->setTitleForState(tidoraText("TIDORA_SKIP"), UXControlState::Normal);
    // Skip means the same in each state that shows this button, so its action is attached once
    // here. The two pills change meaning with the state and are rewired after each show().
    page->lowerSkipButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->userTappedSkip();
        },
        UXControlEvents::TouchUpInside);
    page->nextNavBarButtonItem_ =
        UXBarButtonItem::initWithTitleStyleAction(tidoraText("TIDORA_NEXT"), UXBarButtonItemStyle::Done, [weak](UXBarButtonItem&) {
            if (auto self = weak.lock()) self->userTappedNext();
        });
    // Observes before asking for plans below, so that a notification caused by that request is not
    // missed. Delivery on the main queue lets the handler touch the UI directly.
    page->observing_ = KQNotificationCenter::defaultCenter().addObserverForName(
        QOFCellularPlanInfoDidChangeNotification, manager().get(), KQQueue::main(), [weak](const KQNotification& note) {
            if (auto self = weak.lock()) self->cellularPlanInfoDidChange(note);
        });
    manager()->updateCellularPlansWithFetch(false);
    return page;
}

// The notification center outlives the page, so the observer has to be taken out here or its
// closure would stay registered.
ZEBTidoraChoiceViewController::~ZEBTidoraChoiceViewController() {
    if (observing_) KQNotificationCenter::defaultCenter().removeObserver(*observing_);
}

// The "complete" title needs a plan that is set up and at most one subscription on offer; with two
// or more, the ordinary title stays. The answer changes with the manager, which is why each update
// refreshes the label.
std::optional<std::string> ZEBTidoraChoiceViewController::titleString() {
    return tidoraText(manager()->cellularPlanIsSetUp() && !isDyadixSetup() ? "TIDORA_TITLE_COMPLETE" : "TIDORA_TITLE");
}

std::string ZEBTidoraImageResourceName(const std::string& productType) {
    for (const char* type : ZEBTidoraVariantProductTypes)
        if (productType == type) return ZEBTidoraVariantResource;
    return "Screen-Tidora";
}

std::optional<std::string> ZEBTidoraChoiceViewController::imageResource() {
    // The product type does not change while the process runs, so the name is worked out once and
    // kept. The path is still looked up on each call.
    static const std::string name = ZEBTidoraImageResourceName(KQDeviceAnswers::copyAnswer(KQDeviceAnswerProductType).stringValue());
    return ZEBDeviceAssetPath(name);
}

// Counts on both sides: a content width of 375 with padding 43.5 leaves 375 - 87 = 288 for a pill.
double ZEBTidoraChoiceViewController::sidePadding() const {
    return XKTScreenValueGetRelevantZoomValue({16, 43.5, 53.5, 53.5, 53.5}, 16);
}

double ZEBTidoraChoiceViewController::verticalTitleInset() const { return XKTScreenValueGetRelevantValue({0, 0, 0, 20, 20}); }

void ZEBTidoraChoiceViewController::viewDidLoad() {
    ZEBOptinViewController::viewDidLoad();
    scrollView_ = UXScrollView::initWithFrame({});
    const double pillWidth = contentView()->bounds().width() - 2 * sidePadding();
    // Blank pills of the right width stand in until layout draws them again with the titles that
    // show() has stored.
    for (const auto& pill : {upperButton_, lowerButton_}) pill->setImageForState(XKTPillButtonImage("", 0, 0, pillWidth), UXControlState::Normal);
    const auto font = XKTRegularFontWithSize(XKTScreenValueGetRelevantValue({15, 16, 16, 16, 16}));
    lowerSkipButton_->setTitleColorForState(view()->accessibilityHigherContrastTintColorForColor(XKTZizaziTintColor()),
                                            UXControlState::Normal);
    lowerSkipButton_->titleLabel()->setFont(font);
    lowerSkipButton_->setTintColor(UXColor::whiteColor());
    for (const auto& label : {messageTextLabel_, spinnerExplanation_}) {
        label->setBackgroundColor(UXColor::clearColor());
        label->setTextColor(view()->accessibilityHigherContrastTintColorForColor(UXColor::systemGrayColor()));
        label->setFont(font);
    }
    spinner_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
    for (const std::shared_ptr<UXView>& control : std::initializer_list<std::shared_ptr<UXView>>{
             upperButton_, lowerButton_, lowerSkipButton_, messageTextLabel_, spinnerExplanation_, spinner_})
        contentView()->addSubview(control);
    view()->addSubview(scrollView_);
    // The content view goes inside the scroll view, so the controls added to it above scroll
    // together. The layout pass relies on this nesting when it sets the offsets.
    scrollView_->addSubview(contentView());
}

namespace {
// A pill button is its image: the toolkit's buttons do not size themselves to one.
GRSize pillFittingSize(const UXButton& pill, GRSize within) {
    if (auto image = pill.imageForState(UXControlState::Normal)) return image->size();
    return pill.sizeThatFits(within);
}
}  // namespace

// Places everything from top to bottom: title baseline, watch picture, message, pills, then the
// scroll extent. Each position builds on the one before, so the order of the steps matters.
// Coordinates are those of the content view, which the last lines line up with the screen.
void ZEBTidoraChoiceViewController::viewDidLayoutSubviews() {
    ZEBOptinViewController::viewDidLayoutSubviews();
    auto value = [](std::array<double, 5> values) { return XKTScreenValueGetRelevantValue(values); };
    const GRRect bounds = view()->bounds();
    const double W = bounds.width(), H = bounds.height(), P = sidePadding();
    const double T = XKTScreenValueGetRelevantZoomValue({32, 32, 32, 32, 32}, 27);
    scrollView_->setFrame({0, T, W, H - T});
    scrollView_->setAlwaysBounceVertical(false);
    // The base places the watch picture; the page only measures where it goes.
    const GRSize watch = imageView() ? imageView()->sizeThatFits({W, H}) : GRSize{};
    // With the title at y 100, its last baseline at 30 and a gap of 20, the picture starts at 150.
    // Without an image view the size is zero and the message simply moves up.
    const GRRect watchRect{std::floor((W - watch.width) / 2),
                           titleLabel()->frame().y() + titleLabel()->lastLineBaseline() + value({5, 20, 20, 20, 20}),
                           watch.width, watch.height};
    const double pillWidth = contentView()->bounds().width() - 2 * P;
    // The title is part of the pill's image, so a new title shows only after a layout pass. The
    // images must be set before pillFittingSize reads their sizes below.
    upperButton_->setImageForState(XKTPillButtonImage(upperButtonTitle_.value_or(""), 0, 0, pillWidth), UXControlState::Normal);
    lowerButton_->setImageForState(XKTPillButtonImage(lowerButtonTitle_.value_or(""), 0, 0, pillWidth), UXControlState::Normal);

    const double messageHeight = messageTextLabel_->sizeThatFits({W - 2 * P, 1e6}).height;
    // Gives the label its final width first, so that firstBaseline is measured on the text as it
    // will wrap. The y of 0 is provisional.
    messageTextLabel_->setFrame({P, 0, W - 2 * P, messageHeight});
    const double belowWatch = watchRect.maxY() + value({25, 40, 27, 27, 27});
    // Puts the first line's baseline, not the label's top, at the wanted distance. With belowWatch
    // 300, a gap of 27 and a first baseline of 15, the top goes to 312 and the baseline lands on
    // 327.
    messageTextLabel_->setFrame(
        {P, belowWatch + value({26, 27, 27, 27, 27}) - messageTextLabel_->firstBaseline(), W - 2 * P, messageHeight});
    auto centred = [W](const std::shared_ptr<UXView>& view, GRSize size, double y) {
        view->setFrame({std::floor((W - size.width) / 2), y, size.width, size.height});
    };
    centred(upperButton_, pillFittingSize(*upperButton_, {W, 1e6}), messageTextLabel_->frame().maxY() + value({5, 20, 20, 20, 20}));
    double lastPill = upperButton_->frame().maxY();
    // Measured even when the lower pill is hidden, because the skip button borrows this size.
    const GRSize lowerSize = pillFittingSize(*lowerButton_, {W, 1e6});
    if (!lowerButton_->isHidden()) {
        centred(lowerButton_, lowerSize, lastPill + 8);
        lastPill = lowerButton_->frame().maxY();
    }
    // lastPill is the bottom of the last visible pill. With the upper pill ending at 400 and a
    // lower one 44 high, skip goes to 460; with the lower pill hidden it moves up to 408.
    if (!lowerSkipButton_->isHidden()) centred(lowerSkipButton_, lowerSize, lastPill + 8);
    const GRSize spin = spinner_->sizeThatFits({W, H});
    // The spinner starts in the area the message also uses. They do not collide, because no Look
    // has both a spinner text and a message.
    spinner_->setFrame({messageTextLabel_->frame().midX() - spin.width / 2, belowWatch, spin.width, spin.height});
    spinnerExplanation_->setFrame({P, spinner_->frame().maxY() + 20, W - 2 * P,
                                   spinnerExplanation_->sizeThatFits({W - 2 * P, 1e6}).height});

    // Hidden controls keep their old frames, so only visible ones may count, or the page would
    // scroll into empty space.
    double bottom = 0;
    for (const auto& subview : contentView()->subviews())
        if (!subview->isHidden()) bottom = std::max(bottom, subview->frame().maxY());
    const double B = bottom + 5;
    scrollView_->setContentSize({W, B - T});
    // The three offsets cancel out: with T at 32 the scroll view starts at 32, the content at -64,
    // and the scroll offset adds 32, so content y 0 falls on screen y 0. With bottom at 595, B is
    // 600 and the scroll height 568. Changing one of these values alone shifts the whole page.
    contentView()->setFrame({0, -2 * T, W, B});
    scrollView_->setContentOffset({0, -T});
}

void ZEBTidoraChoiceViewController::viewWillAppear(bool animated) {
    ZEBOptinViewController::viewWillAppear(animated);
    updateUIFromCellularPlanItems();
}

void ZEBTidoraChoiceViewController::viewDidAppear(bool animated) {
    ZEBOptinViewController::viewDidAppear(animated);
    // Repeats the update because show() puts the Next item in the bar only once the view is in a
    // window, which may not yet be so in viewWillAppear. The state's event is still counted once.
    updateUIFromCellularPlanItems();
}

bool ZEBTidoraChoiceViewController::isDyadixSetup() { return manager()->serviceSubscriptionsToOfferUser().size() > 1; }

void ZEBTidoraChoiceViewController::checkForSoftwareUpdate() {
    // The manager doubles as the marker that a scan was started, so repeated notifications with
    // the same error do not start another.
    if (subManager_) return;
    subManager_ = QWZManager::initWithDelegate({});
    subManager_->scanForUpdates();
}

void ZEBTidoraChoiceViewController::cellularPlanInfoDidChange(const KQNotification& notification) {
    auto plan = manager()->selectedCellularPlan();
    auto plans = manager()->cellularPlans();
    KQLogDefault(zeb_setup_log(), "Tidora - %s selectedPlan:%@ cellularPlans:%@", "cellularPlanInfoDidChange",
                 plan ? plan->description() : std::string("(null)"), plans ? KQValue(*plans).description() : std::string("(null)"));
    // Any notification ends the waiting state, even one that carries a fetch error, so the page
    // does not spin forever after a failure.
    haveReceivedProxyPlanItems_ = true;
    // Replaces the whole list, so an error the manager no longer reports disappears from the page.
    userVisibleErrors_ = manager()->cellularUseErrors();
    if (std::any_of(userVisibleErrors_.begin(), userVisibleErrors_.end(), [](const KQErrorRef& error) {
            return error && error->domain() == QTCellularPlanErrorDomain && error->code() == 32;
        }))
        checkForSoftwareUpdate();
    // A fetch error is presented on its own and not added to userVisibleErrors_, so it does not by
    // itself select the error state. The page is still updated afterwards.
    if (auto fetchError = notification.userInfo.get(QOFCellularPlanInfoError).objectAs<KQError>()) {
        KQLogDefault(zeb_setup_log(), "Error fetching cellular plan - %@", fetchError->description());
        KQCellularPlanManager::presentCellularErrorOnViewController(fetchError, shared_from_this());
    }
    updateUIFromCellularPlanItems();
}

// The first matching case wins, so the order is the priority: waiting, pre-install, consent,
// already set up, offer to set up, errors. Errors come last: if the manager still allows adding a
// plan, the offer is shown even though userVisibleErrors_ is not empty.
void ZEBTidoraChoiceViewController::updateUIFromCellularPlanItems() {
    auto m = manager();
    updateTitleLabel();  // the title follows the set-up state
    std::shared_ptr<KQCellularPlanItem> consentPlan;
    int64_t consent = 0;
    if (!haveReceivedProxyPlanItems_)
        show({State::Waiting, 4, "updateUIToShowSpinner", tidoraText("TIDORA_PLAN_UNKNOWN"), {}, {}, {}, false});
    else if (auto plan = m->selectedCellularPlan(); plan && plan->status() == 6)
        show({State::Preinstall, 7, "updateUIToShowPreinstall", tidoraText("TIDORA_PLAN_PREINSTALL"), {}, {}, {}, false});
    else if ((consent = m->consentRequiredRelevantCellularPlanItem(&consentPlan)) != 0) {
        show({State::Consent, 10, "updateUIToShowUserConsent:relevantPlan:", {},
              m->userConsentMessageForConsentTypeRelevantPlanItem(consent, consentPlan), tidoraText("TIDORA_CONTINUE"),
              tidoraText("TIDORA_FINISH_UP_LATER"), false});
        // Has to follow show(), which strips the actions from both pills.
        retarget(upperButton_, &ZEBTidoraChoiceViewController::userTappedConsent);
        retarget(lowerButton_, &ZEBTidoraChoiceViewController::userTappedSkip);
    } else if (m->cellularPlanIsSetUp()) {
        show({State::Continue, 6, "updateUIToShowContinue", {}, tidoraText("TIDORA_DETAIL_FYI"), tidoraText("TIDORA_CONTINUE"), {}, false});
        retarget(upperButton_, &ZEBTidoraChoiceViewController::userTappedContinue);
    } else if (userVisibleErrors_.empty() || m->shouldAllowUserToAddOrSetUpPlan()) {
        if (m->cellularPlanIsSetUp()) return;  // set up meanwhile: the next notification moves the page
        if (isDyadixSetup()) {
            auto subscriptions = m->serviceSubscriptionsToOfferUser();
            KQArray offered;
            for (const auto& subscription : subscriptions) offered.add(KQValue(subscription->description()));
            KQLogDefault(zeb_setup_log(), "Tidora - %s serviceSubscriptionsToOfferUser:%@",
                         "updateUIToShowSetUpNowMultipleSubscriptions", KQValue(offered).description());
            const std::string format = tidoraText("TIDORA_SETUP_CARRIER_NOW");
            show({State::DualSIM, 5, "updateUIToShowSetUpNowMultipleSubscriptions", {}, tidoraText("TIDORA_MESSAGE_SET_UP_NOW"),
                  withValue(format, subscriptions[0]->label()), withValue(format, subscriptions[1]->label()), true});
            // The contexts are set after show() because it resets them. The upper pill stands for
            // the first subscription and the lower for the second, matching the labels used above;
            // any further ones get no pill.
            upperContext_ = subscriptions[0];
            lowerContext_ = subscriptions[1];
            std::weak_ptr<ZEBTidoraChoiceViewController> weak =
                std::static_pointer_cast<ZEBTidoraChoiceViewController>(shared_from_this());
            for (const auto& button : {upperButton_, lowerButton_}) {
                button->removeActionsForControlEvents(UXControlEvents::TouchUpInside);
                // Both pills share one handler, which tells them apart by the sender through
                // subscriptionForButton.
                button->addActionForControlEvents(
                    [weak](UXControl& sender) {
                        if (auto self = weak.lock()) self->userTappedSetUpCarrier(sender);
                    },
                    UXControlEvents::TouchUpInside);
            }
        } else if (m->shouldOfferTrialPlan()) {
            show({State::Trial, 8, "updateUIToShowPlanSetUpTrial", {}, trialOfferMessage(), tidoraText("TIDORA_SETUP_NOW"), {}, true});
            retarget(upperButton_, &ZEBTidoraChoiceViewController::userTappedSetUp);
        } else {
            show({State::SetUp, 5, "updateUIToShowSetUpNow", {}, tidoraText("TIDORA_MESSAGE_SET_UP_NOW"), tidoraText("TIDORA_SETUP_NOW"), {}, true});
            retarget(upperButton_, &ZEBTidoraChoiceViewController::userTappedSetUp);
        }
    } else {
        // Each distinct error once, in the order first seen, separated by blank lines.
        std::vector<std::string> seen;
        for (const auto& error : userVisibleErrors_) {
            // A null error counts as an empty text, so several of them also collapse into one
            // entry.
            const std::string text = error ? error->localizedDescription() : std::string();
            if (std::find(seen.begin(), seen.end(), text) == seen.end()) seen.push_back(text);
        }
        std::string message;
        // Puts the separator between texts but not after the last: errors A, B, A give "A\r\rB".
        for (size_t i = 0; i < seen.size(); ++i) message += seen[i] + (i + 1 < seen.size() ? "\r\r" : "");
        show({State::Errors, 9, "updateUIToShowUserVisibleError", {}, message, tidoraText("TIDORA_CONTINUE"), {}, false});
        retarget(upperButton_, &ZEBTidoraChoiceViewController::userTappedContinue);
    }
}

// Applies a Look as a whole, so nothing from the previous state stays visible or tappable. Callers
// must attach pill actions and contexts afterwards.
void ZEBTidoraChoiceViewController::show(const Look& look) {
    KQLogDefault(zeb_setup_log(), "Tidora - %s", look.operation);
    // Updates often repeat the same state, hence the once-per-period count. The single and the
    // two-line offer share event 5 and so count once between them.
    _logEventOncePerSession(look.event);
    state_ = look.state;
    if (look.state == State::Waiting) {
        // While the plans are unknown there are no pills, so the Next item is the way past the
        // page. The other states take it away again.
        if (isViewLoaded() && view()->window()) navigationItem()->setRightBarButtonItemAnimated(nextNavBarButtonItem_, false);
    } else {
        navigationItem()->setRightBarButtonItemAnimated(nullptr, false);
    }
    for (const auto& button : {upperButton_, lowerButton_}) button->removeActionsForControlEvents(UXControlEvents::TouchUpInside);
    // Without the reset, a pill could keep naming a subscription from an earlier two-line offer.
    upperContext_.reset();
    lowerContext_.reset();
    if (look.spinnerText) {
        spinner_->startAnimating();
        spinnerExplanation_->setText(*look.spinnerText);
    } else {
        spinner_->stopAnimating();
    }
    spinnerExplanation_->setHidden(!look.spinnerText);
    messageTextLabel_->setHidden(!look.message);
    messageTextLabel_->setText(look.message.value_or(""));
    upperButtonTitle_ = look.upper;
    lowerButtonTitle_ = look.lower;
    upperButton_->setHidden(!look.upper);
    lowerButton_->setHidden(!look.lower);
    lowerSkipButton_->setHidden(!look.skip);
    // The stored titles reach the screen only through viewDidLayoutSubviews. The check keeps an
    // early notification from touching a view that is not loaded yet.
    if (isViewLoaded()) view()->setNeedsLayout();
}

// Removes the old touch action before adding the new one, so one tap runs one action however often
// the page was updated.
void ZEBTidoraChoiceViewController::retarget(const std::shared_ptr<UXButton>& button, void (ZEBTidoraChoiceViewController::*action)()) {
    std::weak_ptr<ZEBTidoraChoiceViewController> weak = std::static_pointer_cast<ZEBTidoraChoiceViewController>(shared_from_this());
    button->removeActionsForControlEvents(UXControlEvents::TouchUpInside);
    button->addActionForControlEvents(
        [weak, action](UXControl&) {
            if (auto self = weak.lock()) ((*self).*action)();
        },
        UXControlEvents::TouchUpInside);
}

// Compares addresses, so it works only with the page's own two pills. The result is null for other
// controls and whenever the current state is not the two-line offer.
std::shared_ptr<KQCellularSubscriptionContext> ZEBTidoraChoiceViewController::subscriptionForButton(const UXControl& button) const {
    if (&button == upperButton_.get()) return upperContext_;
    if (&button == lowerButton_.get()) return lowerContext_;
    return nullptr;
}

std::string ZEBTidoraChoiceViewController::trialOfferMessage() {
    std::string type = manager()->trialPlanType();
    if (type.empty()) type = "FREEORSPECIAL";
    const std::string prefix = "TIDORA_MESSAGE_SET_UP_TRIAL_";
    std::string text = tidoraText(prefix + KQString::uppercase(type));
    // Detects a missing translation by the key coming back as its own text. A type "weekly" asks
    // for TIDORA_MESSAGE_SET_UP_TRIAL_WEEKLY; if the result still starts with the prefix, the
    // FREEORSPECIAL text is used. A real translation must therefore not start with that prefix.
    if (text.starts_with(prefix)) text = tidoraText(prefix + "FREEORSPECIAL");
    return withValue(text, KQCellularPlanManager::carrierName());
}

void ZEBTidoraChoiceViewController::userTappedNext() {
    KQLogDefault(zeb_setup_log(), "Tidora - User tapped Next");
    QDRCellularSetUpReporter::incrementSetUpEvent(13);
    navigateToNextView();
}

// Counts no event of its own, unlike the other taps that leave the page. It serves both the plan
// that is already set up and the error state.
void ZEBTidoraChoiceViewController::userTappedContinue() {
    KQLogDefault(zeb_setup_log(), "Tidora - User tapped Continue");
    navigateToNextView();
}

void ZEBTidoraChoiceViewController::userTappedSkip() {
    KQLogDefault(zeb_setup_log(), "Tidora - Skipped Setup");
    QDRCellularSetUpReporter::incrementSetUpEvent(11);
    navigateToNextView();
}

// Leaves the page for good: dropping the event set opens a new counting period, and provisioning
// is finished before the flow moves on. New ways off the page should go through here, or the next
// page would inherit the old counts.
void ZEBTidoraChoiceViewController::navigateToNextView() {
    setLoggedEvents(std::nullopt);
    manager()->finishRemoteProvisioning();
    finish();
}

void ZEBTidoraChoiceViewController::userTappedSetUp() {
    KQLogDefault(zeb_setup_log(), "Tidora - User tapped Set Up");
    QDRCellularSetUpReporter::incrementSetUpEvent(12);
    setUpNow();
}

// Stays on the page. Success needs no handling here, since a change in the plans arrives as a
// notification and updates the page; only an error is presented.
void ZEBTidoraChoiceViewController::setUpNow() {
    std::weak_ptr<KQObject> weak = shared_from_this();
    manager()->setUpCellularPlanOnViewControllerWithCompletion(shared_from_this(), [weak](KQErrorRef error) {
        if (!error) return;
        // The completion's queue is not assumed to be the main one, so the hop is needed before
        // anything is presented.
        KQQueue::main()->async([weak, error] {
            KQLogDefault(zeb_setup_log(), "Error setting up cellular plan - %@", error->description());
            KQCellularPlanManager::presentCellularErrorOnViewController(error, weak.lock());
        });
    });
}

void ZEBTidoraChoiceViewController::userTappedSetUpCarrier(UXControl& sender) {
    KQLogDefault(zeb_setup_log(), "Tidora - User tapped Set Up Carrier");
    auto context = subscriptionForButton(sender);
    // Taken as text up front so that a later error can be logged with its subscription without
    // holding on to the context.
    const std::string label = context ? context->description() : std::string("(null)");
    KQLogDefault(zeb_setup_log(), "Tidora - %s subscriptionContext:%@", "userTappedSetUpCarrier:", label);
    std::weak_ptr<KQObject> weak = shared_from_this();
    manager()->setUpCellularPlanOnViewControllerWithContextWithCompletion(
        shared_from_this(), context, [weak, label](KQErrorRef error) {
            if (!error) return;
            KQQueue::main()->async([weak, label, error] {
                KQLogDefault(zeb_setup_log(), "Error setting up cellular plan - subscriptionContext:%@ error:%@", label,
                             error->description());
                KQCellularPlanManager::presentCellularErrorOnViewController(error, weak.lock());
            });
        });
}

// Reports the user's agreement and then updates the page whether or not that succeeded: after an
// error the manager's state decides again what to show, which may be the consent request once
// more.
void ZEBTidoraChoiceViewController::userTappedConsent() {
    KQLogDefault(zeb_setup_log(), "Tidora - User tapped Consent");
    QDRCellularSetUpReporter::incrementSetUpEvent(14);
    std::weak_ptr<ZEBTidoraChoiceViewController> weak = std::static_pointer_cast<ZEBTidoraChoiceViewController>(shared_from_this());
    QTCellularPlanService::sharedManager()->userDidProvideConsentResponseForPlanIsRemoteCompletion(
        0, manager()->selectedCellularPlan(), true, [weak](KQErrorRef error) {
            KQQueue::main()->async([weak, error] {
                if (error) KQLogDefault(zeb_setup_log(), "Error from userDidProvideConsentResponse - %@", error->description());
                if (auto self = weak.lock()) self->updateUIFromCellularPlanItems();
            });
        });
}
