/*
 * Runs the voicemail tab: it picks the root screen, keeps the badge, opens links to single
 * messages, passes the player's progress to the open row and warns as the mailbox fills.
 * Notifications drive most of this, their handlers invalidating the badge, refreshing the root or
 * checking usage. Child screens are built on demand from the voicemail controller held at that
 * moment, so it has to be set before the view loads. The badge record is shared by the class under
 * a lock, answered at once even when stale, and refetched on a background queue that reports back
 * on the main queue.
 */
#include "phone/Voicemail/PHVoicemailNavigationController.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>

#include "phone/PhoneApplication.h"
#include "phone/Voicemail/PHVoicemailLists.h"
#include "phone/Voicemail/PHVoicemailPlayerController.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "phone/voicemail-views/PHVoicemailFormatting.h"
#include "phone/Voicemail/VMVoicemailText.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQUnavailable.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayer.h"

KQ_REGISTER_CLASS(PHVoicemailNoContentViewController)
KQ_REGISTER_CLASS(VMCallVoicemailViewController)
KQ_REGISTER_CLASS(VMNavigationController)
KQ_REGISTER_CLASS(VMContentUnavailableViewController)
KQ_REGISTER_CLASS(PHVoicemailNavigationController)

namespace {



// Null when there is no application object or it is of another class, so callers test the result
// before using it.
std::shared_ptr<PhoneApplication> phoneApplication() { return kq::as<PhoneApplication>(UXApplication::sharedApplication()); }

// The enum is scoped, so its flags have to be joined as integers and cast back.
constexpr auto kFlexibleSize =
    static_cast<UXViewAutoresizing>(uint64_t(UXViewAutoresizing::FlexibleWidth) | uint64_t(UXViewAutoresizing::FlexibleHeight));

// The class's badge: one record and its fresh flag, read by whichever thread
// asks and written by the fetch's hop to the main queue, always under the lock.
struct BadgeCache {
    std::mutex mutex;
    PHBadge record = PHBadgeZero;
    bool fresh = false;
    // Weak, because the record outlives the tab: a fetch that ends after the tab is gone still
    // stores its result and just announces nothing.
    std::weak_ptr<PHVoicemailNavigationController> announcer;
};
BadgeCache& badgeCache() {
    return *KQShared<BadgeCache>::get([] { return std::make_shared<BadgeCache>(); });
}

// Deleted, trashed and blocked messages stay out even when unread, so the badge counts the unread
// part of what the inbox list holds.
bool countsForBadge(const VMVoicemail& message) {
    return !message.isRead() && !message.isDeleted() && !message.isTrashed() && !message.isBlocked();
}

// Runs on the background queue and takes no lock, so a slow answer from the store or the carrier
// can't hold up a thread that is reading the record. A subscribed manager's own count wins;
// otherwise the carrier's indicator is used.
PHBadge fetchBadge() {
    auto services = XNApplicationServices::sharedInstance();
    auto manager = services ? services->voicemailManager() : nullptr;
    if (manager && manager->isSubscribed()) {
        uint64_t count = manager->countOfVoicemailsPassingTest(countsForBadge);
        // The first field says whether the count can be relied on. Offline with a message waiting
        // and 3 counted gives {false, 3}, since more may be on the server; online, or with nothing
        // waiting, the same count gives {true, 3}.
        return {manager->isOnline() || !manager->isMessageWaiting(), count};
    }
    bool available = false;
    int32_t count = 0;
    TLIndicatorsCopyVoicemailStatus(&available, &count);
    KQLogDefault(PHDefaultLog(), "Carrier voicemail indicator available: %d, count: %d", available ? 1 : 0,
                 static_cast<int>(count));
    if (!available) return PHBadgeZero;
    // With the indicator available, a count of 4 gives {true, 4}. Zero or a negative count falls
    // through to {false, 0}, so a negative number never reaches the unsigned cast.
    if (count > 0) return {true, static_cast<uint64_t>(count)};
    return {false, 0};
}

}  // namespace

// The small screens.

std::shared_ptr<PHVoicemailNoContentViewController> PHVoicemailNoContentViewController::init() {
    auto controller = std::shared_ptr<PHVoicemailNoContentViewController>(new PHVoicemailNoContentViewController());
    controller->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return controller;
}

void PHVoicemailNoContentViewController::loadView() {
    auto view = UXContentUnavailableView::initWithFrameTitleStyle({}, VMVoicemailText("VOICEMAIL_OUT_OF_ORDER_TITLE"), 1);
    view->setMessage(VMVoicemailText("VOICEMAIL_OUT_OF_ORDER_SUBTITLE"));
    // The view is created with an empty frame and becomes the screen's own view, so it relies on
    // this mask to follow its container's size.
    view->setAutoresizingMask(kFlexibleSize);
    view->setBackgroundColor(UXColor::whiteColor());
    setView(view);
}

std::shared_ptr<VMCallVoicemailViewController> VMCallVoicemailViewController::initWithManager(VMVoicemailManagerRef manager) {
    auto controller = std::shared_ptr<VMCallVoicemailViewController>(new VMCallVoicemailViewController());
    controller->_initWithManager(std::move(manager));
    return controller;
}

void VMCallVoicemailViewController::viewDidLoad() {
    VMViewController::viewDidLoad();
    navigationItem()->setTitle(VMMainBundleText("VOICEMAILUI_VOICEMAIL_TITLE", "VoicemailUI"));
    view()->setBackgroundColor(UXColor::whiteColor());
    const auto& unavailable = contentUnavailableView();
    unavailable->setButtonTitle(VMVoicemailText("CALL_VOICEMAIL"));
    // The application is looked up at the tap and not captured, so the action holds no reference
    // to it and does nothing if there is none.
    unavailable->setButtonAction([] {
        if (auto app = phoneApplication()) app->dialVoicemail();
    });
    setContentUnavailableAnimated(true, false);
}

std::shared_ptr<VMNavigationController> VMNavigationController::initWithManager(VMVoicemailManagerRef manager) {
    auto controller = std::shared_ptr<VMNavigationController>(new VMNavigationController());
    controller->_initWithManager(std::move(manager));
    return controller;
}

void VMNavigationController::_initWithManager(VMVoicemailManagerRef manager) {
    // The base part is initialized before the manager is stored, and no root screen is given here.
    _initWithRootViewController(nullptr);
    manager_ = std::move(manager);
}

std::shared_ptr<VMNavigationController> VMNavigationController::init() {
    // An object made this way would have no manager, so this initializer and the two below it are
    // routed to the unavailable handler; initWithManager is the way in.
    return KQSelectors::unavailableInitializer<VMNavigationController>("init");
}
std::shared_ptr<VMNavigationController> VMNavigationController::initWithCoder() {
    return KQSelectors::unavailableInitializer<VMNavigationController>("initWithCoder:");
}
std::shared_ptr<VMNavigationController> VMNavigationController::initWithLayoutNameBundle(std::optional<std::string>,
                                                                                       std::shared_ptr<KQObject>) {
    return KQSelectors::unavailableInitializer<VMNavigationController>("initWithLayoutName:bundle:");
}

std::shared_ptr<VMContentUnavailableViewController> VMContentUnavailableViewController::initWithStyle(uint64_t style) {
    auto controller = std::shared_ptr<VMContentUnavailableViewController>(new VMContentUnavailableViewController());
    controller->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // Has to be set before the first call of contentUnavailableView(), which passes the style on
    // when it creates the view.
    controller->style_ = style;
    return controller;
}
std::shared_ptr<VMContentUnavailableViewController> VMContentUnavailableViewController::initWithCoder() {
    return KQSelectors::unavailableInitializer<VMContentUnavailableViewController>("initWithCoder:");
}
std::shared_ptr<VMContentUnavailableViewController> VMContentUnavailableViewController::initWithLayoutNameBundle(
    std::optional<std::string>, std::shared_ptr<KQObject>) {
    return KQSelectors::unavailableInitializer<VMContentUnavailableViewController>("initWithLayoutName:bundle:");
}

const std::shared_ptr<UXContentUnavailableView>& VMContentUnavailableViewController::contentUnavailableView() {
    // Created on the first call and kept, so the title and style used are the ones held at that
    // moment. It may be called before the view loads; loadView then adds the same object.
    if (!view_)
        view_ = UXContentUnavailableView::initWithFrameTitleStyleIncludeBackdrop({}, title_, static_cast<int64_t>(style_),
                                                                                 false);
    return view_;
}

void VMContentUnavailableViewController::loadView() {
    // The base class supplies the plain view here and the message view is added inside it, unlike
    // PHVoicemailNoContentViewController, which makes the message view its whole view.
    UXViewController::loadView();
    auto base = view();
    base->setBackgroundColor(UXColor::whiteColor());
    const auto& unavailable = contentUnavailableView();
    // Left on, the autoresizing mask would be turned into constraints that conflict with the four
    // below. The subview is also added before they are activated, because a constraint needs both
    // its views in one hierarchy.
    unavailable->setTranslatesAutoresizingMaskIntoConstraints(false);
    base->addSubview(unavailable);
    UXLayoutConstraint::activateConstraints({
        unavailable->bottomAnchor().constraintEqualToAnchor(base->bottomAnchor()),
        unavailable->leadingAnchor().constraintEqualToAnchor(base->leadingAnchor()),
        unavailable->topAnchor().constraintEqualToAnchor(base->topAnchor()),
        unavailable->trailingAnchor().constraintEqualToAnchor(base->trailingAnchor()),
    });
}

// The tab.

std::shared_ptr<PHVoicemailNavigationController> PHVoicemailNavigationController::init() {
    // The object is owned by a shared pointer before anything else runs, because
    // addNotificationObservers calls self(), which relies on shared_from_this.
    auto controller = std::shared_ptr<PHVoicemailNavigationController>(new PHVoicemailNavigationController());
    // No root yet: _updateUIStateForce chooses one once the view has loaded.
    controller->_initWithRootViewController(nullptr);
    PhoneViewController::initializeIconAndTitle(*controller);
    controller->active_ = true;
    controller->addNotificationObservers();
    {
        auto& cache = badgeCache();
        std::lock_guard lock(cache.mutex);
        // The latest tab created is the one announced for fetched badge changes; an earlier one is
        // replaced.
        cache.announcer = controller;
    }
    return controller;
}

// The telephony centre knows this object by its raw address, so the registration must not outlive
// it.
PHVoicemailNavigationController::~PHVoicemailNavigationController() { removeNotificationObservers(); }

// Needs a live shared owner, so it can't be used in the constructor or the destructor.
std::shared_ptr<PHVoicemailNavigationController> PHVoicemailNavigationController::self() {
    return kq::as<PHVoicemailNavigationController>(shared_from_this());
}

std::optional<UXImageRef> PHVoicemailNavigationController::tabBarIconImage() const {
    return UXImageCallwrightAdditions::phImageNamed(tabBarIconImageNameForClass());
}

std::optional<std::string> PHVoicemailNavigationController::tabBarIconName() const {
    return VMMainBundleText("VOICEMAIL", "General");
}

// Each handler captures the tab weakly: a strong capture would keep it alive through its own
// registrations, and the destructor that removes them would never run. A notification that arrives
// after the tab has gone is dropped.
void PHVoicemailNavigationController::addNotificationObservers() {
    std::weak_ptr<PHVoicemailNavigationController> weak = self();
    auto& centre = KQNotificationCenter::defaultCenter();
    auto add = [&](const char* name, void (PHVoicemailNavigationController::*handler)(const KQNotification&)) {
        // The tokens are kept because removeNotificationObservers needs them to undo each
        // registration.
        observers_.push_back(centre.addObserverForName(name, nullptr, nullptr, [weak, handler](const KQNotification& n) {
            if (auto self = weak.lock()) ((*self).*handler)(n);
        }));
    };
    add(PhoneApplicationActivatedNotification, &PHVoicemailNavigationController::_handlePhoneActivationChangedNotification);
    add(PhoneApplicationDeactivatedNotification, &PHVoicemailNavigationController::_handlePhoneActivationChangedNotification);
    add(VMVoicemailVoicemailsChangedNotification, &PHVoicemailNavigationController::_handleVoicemailsChangedNotification);
    add(VMVoicemailSubscriptionStateStatusChangedNotification,
        &PHVoicemailNavigationController::_handleVoicemailSubscriptionStatusChangedNotification);
    add(VMVoicemailManagerStorageUsageChangedNotification,
        &PHVoicemailNavigationController::_handleStorageUsageChangedNotification);
    add(UXApplicationWillEnterForegroundNotification, &PHVoicemailNavigationController::_handleApplicationResumeNotification);
    add(VMVoicemailManagerAccountsDidChangeNotification,
        &PHVoicemailNavigationController::_handleVMVoicemailManagerAccountsDidChangeNotification);
    // The raw pointer is just the key used for removal; the callback reaches the tab through the
    // weak reference.
    WXAddTelephonyCenterObserver(
        this, WXTelephonyCenterVoicemailIndicatorChangedNotification,
        [weak](const std::string& name, const KQValue& object, const KQDictionary& userInfo) {
            (void)object;
            // The telephony centre's callback has its own shape, so name and user info are
            // repacked for a handler like the others; the object is left out.
            KQNotification notification;
            notification.name = name;
            notification.userInfo = userInfo;
            if (auto self = weak.lock()) self->_handleCarrierVoicemailIndicatorNotification(notification);
        },
        WXTelephonyCenterSuspensionBehavior::DeliverImmediately);
    observesTelephonyCenter_ = true;
}

// Can be called again without effect, since the flag and the token list are both cleared.
void PHVoicemailNavigationController::removeNotificationObservers() {
    if (observesTelephonyCenter_) WXRemoveEveryTelephonyCenterObserver(this);
    observesTelephonyCenter_ = false;
    auto& centre = KQNotificationCenter::defaultCenter();
    for (const auto& token : observers_) centre.removeObserver(token);
    observers_.clear();
}

// Null until a voicemail controller has been set; the usage check and link handling give up in
// that case, and the root choice counts it as not subscribed.
VMVoicemailManagerRef PHVoicemailNavigationController::voicemailManager() const {
    return voicemailController_ ? voicemailController_->voicemailManager() : nullptr;
}

// Children.

std::shared_ptr<XNVoicemailTableViewController> PHVoicemailNavigationController::inboxViewController() {
    // The list takes the voicemail controller held now. A controller set later doesn't reach a
    // list already built through this path, which holds for the trash and blocked lists too.
    if (!inbox_) inbox_ = PHVoicemailInboxListViewController::initWithNavigationControllerVoicemailController(self(), voicemailController_);
    return inbox_;
}

std::shared_ptr<XNVoicemailTableViewController> PHVoicemailNavigationController::trashViewController() {
    // Built again after popToRootViewControllerAnimated has let go of an empty list.
    if (!trash_) trash_ = PHVoicemailTrashListViewController::initWithNavigationControllerVoicemailController(self(), voicemailController_);
    return trash_;
}

std::shared_ptr<XNVoicemailTableViewController> PHVoicemailNavigationController::blockedViewController() {
    if (!blocked_)
        blocked_ = PHVoicemailBlockedListViewController::initWithNavigationControllerVoicemailController(self(), voicemailController_);
    return blocked_;
}

const std::shared_ptr<PHVoicemailNoContentViewController>& PHVoicemailNavigationController::noContentViewController() {
    if (!noContent_) noContent_ = PHVoicemailNoContentViewController::init();
    return noContent_;
}

const std::shared_ptr<VMCallVoicemailViewController>& PHVoicemailNavigationController::callVoicemailViewController() {
    if (!callVoicemail_) callVoicemail_ = VMCallVoicemailViewController::initWithManager(voicemailManager());
    return callVoicemail_;
}

const std::shared_ptr<VMAccountProvisioningViewController>& PHVoicemailNavigationController::accountProvisioningViewController() {
    if (!provisioning_) {
        provisioning_ = VMAccountProvisioningViewController::initWithManager(voicemailManager());
        // The delegate call is how the tab learns that provisioning is finished; see
        // accountsViewControllerDidFinish.
        provisioning_->setDelegate(std::static_pointer_cast<VMAccountsViewControllerDelegate>(self()));
    }
    return provisioning_;
}

const VMPlayerControllerRef& PHVoicemailNavigationController::playerController() {
    // Made on first use, and again whenever the member has been emptied.
    if (!player_) {
        player_ = VMPlayerController::init();
        player_->setDelegate(std::static_pointer_cast<VMPlayerControllerDelegate>(self()));
    }
    return player_;
}

// View life and navigation.

void PHVoicemailNavigationController::viewDidLoad() {
    PhoneNavigationController::viewDidLoad();
    // Forced, because the remembered provisioning and subscription states don't yet describe any
    // screen and could happen to equal the current ones.
    _updateUIStateForce(true);
    _checkMailboxUsage();
}

// Sub-lists with nothing left to show are let go after the pop, so the next visit builds new ones.
// This waits for the transaction to complete, so that a list still sliding off the screen isn't
// released under the animation.
std::vector<std::shared_ptr<UXViewController>> PHVoicemailNavigationController::popToRootViewControllerAnimated(bool animated) {
    std::weak_ptr<PHVoicemailNavigationController> weak = self();
    UXTransaction::begin();
    UXTransaction::setCompletionBlock([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->trash_ && !self->trash_->hasContentToDisplay()) self->trash_.reset();
        if (self->blocked_ && !self->blocked_->hasContentToDisplay()) self->blocked_.reset();
    });
    auto popped = UXNavigationController::popToRootViewControllerAnimated(animated);
    UXTransaction::commit();
    return popped;
}

// A screen found anywhere in the stack counts as installed, not just at the root. With the Deleted
// list open above the inbox, a refresh therefore leaves the user where they are.
void PHVoicemailNavigationController::installRootIfAbsent(const std::shared_ptr<UXViewController>& screen) {
    const auto& stack = viewControllers();
    if (std::find(stack.begin(), stack.end(), screen) != stack.end()) return;
    setViewControllers({screen});
}

bool PHVoicemailNavigationController::isAccountProvisioningRequired() const {
    return VMAccountProvisioningViewController::isProvisioningRequired(voicemailManager(), VMProvisioningScope::EveryAccount);
}

// Chooses between four roots: the call-voicemail screen without enhanced voicemail, the
// provisioning screen if an account still needs it, then the inbox if subscribed or the no-content
// screen if not. The two preferences force the first or the second of these, the call screen
// winning if both are set.
void PHVoicemailNavigationController::_updateUIStateForce(bool force) {
    // Nothing is lost by leaving early, because viewDidLoad makes a forced pass.
    if (!isViewLoaded()) return;
    bool fakeSetup = PHPreferencesGetValue("FakeVoicemailSetup").boolValue();
    bool fakeCall = PHPreferencesGetValue("FakeCallVoicemail").boolValue();
    auto app = phoneApplication();
    auto manager = voicemailManager();
    auto subscribedNow = [&] { return (manager && manager->isSubscribed()) || (app && app->launchedToTest()); };
    bool provisioning = isAccountProvisioningRequired();
    bool subscribed = subscribedNow();
    // Unforced calls come with each store change, so they stop here unless one of the two states
    // has moved. The setup preference skips this test.
    if (!force && provisioning == previousProvisioning_ && subscribed == previousSubscribed_ && !fakeSetup) return;
    if (fakeCall || !(app && app->hasEnhancedVoicemail())) {
        const auto& stack = viewControllers();
        if (!callVoicemail_ || std::find(stack.begin(), stack.end(), callVoicemail_) == stack.end()) {
            // A call screen that isn't on the stack is discarded, so the replacement is built with
            // the manager of this moment.
            callVoicemail_.reset();
            setViewControllers({callVoicemailViewController()});
        }
    } else if (!provisioning && !fakeSetup) {
        // Asked again, so that the root chosen below and the value remembered at the end rest on
        // the same answer.
        subscribed = subscribedNow();
        if (subscribed)
            installRootIfAbsent(inboxViewController());
        else
            installRootIfAbsent(noContentViewController());
    } else {
        const auto& stack = viewControllers();
        if (!provisioning_ || std::find(stack.begin(), stack.end(), provisioning_) == stack.end()) {
            // As with the call screen, one that has left the stack isn't reused, and its successor
            // gets the current manager and the delegate.
            provisioning_.reset();
            setViewControllers({accountProvisioningViewController()});
        }
    }
    previousProvisioning_ = provisioning;
    previousSubscribed_ = subscribed;
}

void PHVoicemailNavigationController::accountsViewControllerDidFinish(VMAccountsViewController& controller) {
    // A finish from any controller other than the current provisioning screen is ignored, so a
    // late call from an old one can't change the root.
    if (!provisioning_ || provisioning_.get() != &controller) return;
    setAccountProvisioningViewController(nullptr);
    // Forced, since the states may equal the remembered ones although the screen has to change.
    _updateUIStateForce(true);
}

// Links.

std::optional<int64_t> PHVoicemailNavigationController::messageNumberForURL(const KQURL& url) {
    std::string text = url.absoluteString();
    auto colon = text.find(':');
    std::string specifier = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    // The largest int64_t, 9223372036854775807, has 19 digits. Any 19-digit number also fits in an
    // unsigned 64-bit value, so std::stoull below can't throw for range.
    if (specifier.empty() || specifier.size() > 19) return std::nullopt;
    // The unsigned char parameter matters: std::isdigit is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    if (!std::all_of(specifier.begin(), specifier.end(), [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
    unsigned long long value = std::stoull(specifier);
    // Nineteen nines pass the length test but exceed the signed range, so they are refused here,
    // as is zero.
    if (value == 0 || value > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(value);
}

void PHVoicemailNavigationController::handleURL(const KQURL& url) {
    auto manager = voicemailManager();
    if (!manager || !manager->isSubscribed()) return;
    KQLogDefault(PHDefaultLog(), "Handling voicemail URL %@", url.absoluteString());
    // The stack is reset before the message is looked up, so a link with a bad or unknown number
    // still ends at the inbox.
    setViewControllers({inboxViewController()});
    VMVoicemailRef message;
    if (auto number = messageNumberForURL(url); number && voicemailController_)
        message = voicemailController_->messageForIdentifier(static_cast<uint64_t>(*number));
    if (!message) return;
    if (message->isBlocked())
        pushViewControllerAnimated(blockedViewController(), false);
    else if (message->isTrashed())
        pushViewControllerAnimated(trashViewController(), false);
    // By now the top screen is the list chosen above, the inbox if nothing was pushed, and that
    // list is asked to play the message.
    if (auto list = kq::as<XNVoicemailTableViewController>(topViewController())) list->playMessage(message);
}

VMVoicemailRef PHVoicemailNavigationController::selectedMessage() {
    auto list = kq::as<XNVoicemailTableViewController>(topViewController());
    // The selected message is the one whose row is open in the top list; no open row means no
    // selection.
    if (!list || !list->detailIndexPath()) return nullptr;
    return list->messageAtIndex(list->detailIndexPath()->row);
}

// The pointer is borrowed, as nothing here keeps the cell alive: use it at once and don't store
// it. Null if the top screen isn't a message list, no row is open or the row has no message cell.
// The player callbacks below then have nothing to update.
XNVoicemailMessageTableViewCell* PHVoicemailNavigationController::selectedMessageTableViewCell() {
    auto list = kq::as<XNVoicemailTableViewController>(topViewController());
    if (!list || !list->detailIndexPath()) return nullptr;
    return dynamic_cast<XNVoicemailMessageTableViewCell*>(list->tableView()->cellForRowAtIndexPath(*list->detailIndexPath()).get());
}

// The player.

void PHVoicemailNavigationController::playerControllerDidChangeToCurrentTime(VMPlayerController&, float time) {
    auto* cell = selectedMessageTableViewCell();
    if (!cell) return;
    cell->playerControlsView()->setElapsedTime(time);
    auto message = selectedMessage();
    if (!message || !VMVoicemailVoicemailUI::shouldMarkAsReadForPlaybackCurrentTime(*message, time)) return;
    // Hidden at once on the cell itself, without waiting for the store to confirm the message as
    // read.
    cell->unreadIndicatorImageView()->setAlpha(0);
    // The list keeps its unread copy while the row is open (no reload then), so the request goes once per
    // message until the store next reports a change, not on every tick.
    if (markedRead_.insert(message->identifier()).second && voicemailController_)
        voicemailController_->markMessagesAsRead({message});
}

void PHVoicemailNavigationController::playerControllerDidChangeToDuration(VMPlayerController& controller, double duration) {
    auto* cell = selectedMessageTableViewCell();
    if (!cell) return;
    const auto& controls = cell->playerControlsView();
    controls->timelineSlider->setDuration(duration);
    // The slider takes its length from any report, but the elapsed time is put back to zero and
    // the controls are enabled just when the player's status is 1, the same status that enables
    // them in the status callback.
    if (controller.status() != 1) return;
    controls->setDuration(controller.duration());
    controls->setElapsedTime(0);
    controls->setEnabled(true);
}

void PHVoicemailNavigationController::playerControllerDidChangeToStatus(VMPlayerController&, int64_t status) {
    auto* cell = selectedMessageTableViewCell();
    if (!cell) return;
    // This scale differs from the time-control one below: 2 here lets the screen sleep again,
    // while 2 there keeps it awake.
    if (status == 2) {
        if (auto app = UXApplication::sharedApplication()) app->setIdleTimerDisabled(false);
    } else if (status == 1) {
        cell->playerControlsView()->setEnabled(true);
    } else if (status == 0) {
        cell->playerControlsView()->setEnabled(false);
    }
}

void PHVoicemailNavigationController::playerControllerDidChangeToTimeControlStatus(VMPlayerController&, int64_t status) {
    auto* cell = selectedMessageTableViewCell();
    if (!cell) return;
    auto app = UXApplication::sharedApplication();
    const auto& controls = cell->playerControlsView();
    switch (status) {
        // Statuses 2 and 1 show the same control state, but 1 leaves the idle timer as it was.
        // Moving from 2 to 1 therefore keeps the screen awake until 0 arrives.
        case 2:
            controls->setStateAnimated(1, true);
            if (app) app->setIdleTimerDisabled(true);
            break;
        case 1: controls->setStateAnimated(1, true); break;
        case 0:
            controls->setStateAnimated(2, true);
            if (app) app->setIdleTimerDisabled(false);
            break;
        default: break;
    }
}

void PHVoicemailNavigationController::playerControllerDidSeekToTime(VMPlayerController&, float time) {
    if (auto* cell = selectedMessageTableViewCell()) cell->playerControlsView()->setElapsedTimeAnimated(time, true);
}

void PHVoicemailNavigationController::playerControllerDidReset(VMPlayerController&) { setPlayerController(nullptr); }

// Notifications.

void PHVoicemailNavigationController::_handlePhoneActivationChangedNotification(const KQNotification& notification) {
    if (notification.name == PhoneApplicationActivatedNotification) {
        active_ = true;
    } else if (notification.name == PhoneApplicationDeactivatedNotification) {
        PHVoicemailPlayerController::sharedPlayerController()->pause();
        active_ = false;
    } else {
        KQLogError(PHDefaultLog(), "Received active notification I don't understand: %@", notification.name);
    }
}

void PHVoicemailNavigationController::_handleVoicemailsChangedNotification(const KQNotification& notification) {
    std::weak_ptr<PHVoicemailNavigationController> weak = self();
    // The change may be posted from another thread, so the work moves to the main one and the
    // poster waits for it. The tab is locked inside the block, after the hop, and the name is
    // copied because the block outlives no borrowed reference that way.
    WXGuaranteeExecutionOnMainThreadSync([weak, name = notification.name] {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(PHDefaultLog(), "_handleVoicemailsChangedNotification: %@", name);
        // A request the client lost is asked again once the store has spoken.
        self->markedRead_.clear();
        self->_invalidateBadge();
        self->_updateUIState();
    });
}

void PHVoicemailNavigationController::_handleVoicemailSubscriptionStatusChangedNotification(const KQNotification& notification) {
    std::weak_ptr<PHVoicemailNavigationController> weak = self();
    WXGuaranteeExecutionOnMainThreadSync([weak, name = notification.name] {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(PHDefaultLog(), "%@ is handling: %@", self->className(), name);
        // The badge's source depends on the subscription, so the old record can't stand after this
        // change.
        self->_invalidateBadge();
        self->_updateUIState();
    });
}

void PHVoicemailNavigationController::_handleStorageUsageChangedNotification(const KQNotification&) { _checkMailboxUsage(); }

// Messages may have come or gone while the application was in the background, so the next badge
// read fetches again.
void PHVoicemailNavigationController::_handleApplicationResumeNotification(const KQNotification&) { _invalidateBadge(); }

void PHVoicemailNavigationController::_handleCarrierVoicemailIndicatorNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@ is handling %@: invalidating the badge", className(), notification.name);
    _invalidateBadge();
}

void PHVoicemailNavigationController::_handleVMVoicemailManagerAccountsDidChangeNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@ is handling %@", className(), notification.name);
    // Accounts affect which root is needed, so this refreshes the screen and leaves the badge
    // record alone.
    _updateUIState();
}

// The badge.

PHBadge PHVoicemailNavigationController::classBadge() {
    // Never waits for a fetch. With a stale {true, 3} the caller gets 3 now; if the fetch finds 4,
    // the tab announces a change and whoever asks again gets 4. Each call made while the record is
    // stale starts a fetch of its own.
    auto& cache = badgeCache();
    std::lock_guard lock(cache.mutex);
    if (cache.fresh) {
        KQLogDefault(PHDefaultLog(), "+[VoicemailNavigationController badge] returning cached value");
        return cache.record;
    }
    // Queued without waiting while the lock is held. Waiting here would deadlock, because the
    // fetch's last step takes the same lock.
    KQQueue::global(KQQoS::Utility)->async([] {
        KQLogDefault(PHDefaultLog(), "+[VoicemailNavigationController badge] fetching fresh value");
        PHBadge fetched = fetchBadge();
        KQQueue::main()->sync([fetched] {
            std::shared_ptr<PHVoicemailNavigationController> announcer;
            bool changed = false;
            {
                auto& state = badgeCache();
                std::lock_guard held(state.mutex);
                // Compared with the record held now, so fetches that overlap announce one change, not one each.
                changed = fetched != state.record;
                state.fresh = true;
                state.record = fetched;
                announcer = state.announcer.lock();
            }
            // Announced after the lock is released: a listener that answers by asking for the
            // badge would otherwise block on a mutex its own thread already holds.
            if (changed && announcer) PhoneBadgeChanged(announcer.get());
        });
    });
    // An inexact stale record isn't shown again: {false, 3} becomes PHBadgeZero, and the running
    // fetch is then compared with that instead of the old value.
    if (!cache.record.exact) cache.record = PHBadgeZero;
    return cache.record;
}

void PHVoicemailNavigationController::_invalidateBadge() {
    {
        auto& cache = badgeCache();
        std::lock_guard lock(cache.mutex);
        cache.fresh = false;
    }
    // Outside the lock for the same reason as in the fetch. It is announced even if the count
    // turns out the same, since it is the next read that starts the fetch.
    PhoneBadgeChanged(this);
}

void PHVoicemailNavigationController::_resetBadgeCacheForTesting() {
    auto& cache = badgeCache();
    std::lock_guard lock(cache.mutex);
    cache.fresh = false;
    cache.record = PHBadgeZero;
}

// Mailbox usage.

void PHVoicemailNavigationController::_checkMailboxUsage() {
    // The presenter is tested as well as the alert, so one that was dismissed without its button
    // doesn't block later checks.
    if (mailboxAlert_ && mailboxAlert_->presentingViewController()) {
        KQLogDefault(PHDefaultLog(),
                     "_checkMailboxUsage - deferring mailbox usage check, since we're already showing a mailbox alert");
        return;
    }
    auto manager = voicemailManager();
    if (!manager) return;
    uint64_t usage = manager->storageUsage();
    const std::string domain = WXBundleIdentifierCallwrightApplication;
    KQValue last = PHPreferencesGetValueInDomain(VMVoicemailLastWarnedUsageKey, domain);
    KQLogDefault(PHDefaultLog(), "_checkMailboxUsage - hasLastWarnedValue = %@, current mailbox usage = %lu",
                 last.isNumber() ? "YES" : "NO", static_cast<unsigned long>(usage));
    if (usage < kMailboxWarningLevel) {
        // An empty value erases the last warning, so the next rise to the level warns again
        // whatever was stored before.
        PHPreferencesSetValueInDomain(VMVoicemailLastWarnedUsageKey, KQValue(), domain);
        return;
    }
    if (!last.isNumber() || last.integerValue() < static_cast<int64_t>(usage)) {
        auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            VMVoicemailText("WARNING"),
            KQFormat(VMVoicemailText("VOICEMAIL_ERROR_TITLE_CAPACITY_%lu_WARNING"), static_cast<unsigned long>(usage)),
            UXAlertControllerStyle::Alert);
        mailboxAlert_ = alert;
        std::weak_ptr<PHVoicemailNavigationController> weak = self();
        // The tab holds the alert and the alert holds this handler, so a strong capture of the tab
        // would form a cycle.
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
            VMVoicemailText("OK"), UXAlertActionStyle::Default, [weak, usage, domain](const UXAlertAction&) {
                auto self = weak.lock();
                if (!self) return;
                // Stores the level the user was shown, not the current one, so growth while the
                // alert was up still counts as new.
                PHPreferencesSetValueInDomain(VMVoicemailLastWarnedUsageKey, KQValue(static_cast<int64_t>(usage)), domain);
                self->dismissViewControllerAnimatedCompletion(true, {});
                // Cleared before the check is repeated; the alert may still be going away, and the
                // check would then take it as showing and put itself off.
                self->mailboxAlert_.reset();
                self->_checkMailboxUsage();
            }));
        presentViewControllerAnimatedCompletion(alert, true, {});
        return;
    }
    if (static_cast<int64_t>(usage) < last.integerValue())
        PHPreferencesSetValueInDomain(VMVoicemailLastWarnedUsageKey, KQValue(), domain);
}

// The tab bar's maker.

std::shared_ptr<PHVoicemailNavigationController> XNMakeVoicemailTab() {
    // The shared services have to exist before this is called, as they are used without a test for
    // null.
    auto services = XNApplicationServices::sharedInstance();
    auto model = XNVoicemailController::initWithManagerContactStore(services->voicemailManager(), services->contactStore());
    model->setCallProviderManager(services->callProviderManager());
    model->setSuggestedContactStore(services->suggestedContactStore());
    model->setMetadataCache(services->metadataCache());
    auto tab = PHVoicemailNavigationController::init();
    // Set before the tab is handed out, so that the view can't load and build its lists without a
    // controller. Notifications that arrive between init and this line find no manager and no
    // loaded view, and change no screen.
    tab->setVoicemailController(model);
    return tab;
}
