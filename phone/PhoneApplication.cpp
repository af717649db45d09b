/*
 * Carries the phone app from launch through activation, suspension and calls, and leaves to
 * subclasses which kinds of call are shown. Launch registers for services and notifications once,
 * then builds a window around a root controller that is created on demand. State that must outlive
 * one app object, such as the number formatter, the call history controller and the run-once
 * flags, sits in a shared process state. Notification handlers arrive on the main queue and mostly
 * pass the event to the root's base controller or to the history controller.
 */
#include "phone/PhoneApplication.h"

#include <algorithm>
#include <cctype>

#include "phone/PhoneApplicationState.h"
#include "phone/PhoneRootViewController.h"
#include "phone/Ringset/Calls/PHCanAttemptCall.h"
#include "phone/incall/PHInCallViewController.h"
#include "phone/Ringset/Recents/PHRecentsController.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/devicelink/QLXServiceAvailability.h"
#include "platform/device/WXCallCapabilities.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/launch/KQSystemServiceClient.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXNetworkUnavailableAlert.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(PhoneApplication)

std::shared_ptr<PhoneProcessState> phoneProcessStateRef() {
    // Built on the first request and then shared by all callers until it is reset.
    return KQShared<PhoneProcessState>::get([] { return std::make_shared<PhoneProcessState>(); });
}

// Drops the run-once flags together with the cached values, so the next request starts from fresh
// state and each one-time block can run again.
void PhoneApplication::_resetProcessState() { KQShared<PhoneProcessState>::reset(); }

// True only when a record is found and says the app was removed. A missing record class or a
// missing record counts as not removed.
bool PHIsOcutelAppRemoved() {
    // The registry's record class is only weakly there.
    if (!KQClass::named("KQAppRecord")) return false;
    auto record = KQAppRecord::recordForBundleIdentifier(WXBundleIdentifierOcutelApplication);
    return record && record->isRemovedSystemApp();
}

PhoneApplication::PhoneApplication() {
    // The app becomes its own delegate only at launch. That needs a shared owner, and while the
    // constructor runs there is none yet.
    setDelegate(nullptr);
    preloadContactStoreIfNecessary();
    // Every recents model reads the app's own history controller, coalesced as the app chose.
    PHRecentsController::setCallHistoryControllerSource([] {
        // Resolved on each request and not captured, so the source never holds on to one app
        // object. When the running application is not a PhoneApplication, the shared history
        // controller stands in.
        auto application = std::dynamic_pointer_cast<PhoneApplication>(UXApplication::sharedApplication());
        return application ? application->callHistoryController() : WXCallHistoryController::sharedController();
    });
    // The toolkit's defaults hook: this process's writes.
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        KQUserDefaultsDidChangeNotification, nullptr, KQQueue::main(), [this](const KQNotification& n) {
            // This handler holds a plain this, unlike the launch observers with their weak
            // references, so its token has to be removed before the object is gone.
            userDefaultsDidChange(n.object);
        }));
}

PhoneApplication::~PhoneApplication() {
    _releaseCardfile();
    // Takes down a screen presented over the root but leaves an alert standing. The member is read
    // directly, because rootViewController() would create a controller during destruction.
    if (rootController_)
        if (auto presented = rootController_->presentedViewController(); presented && !kq::isKindOf<UXAlertController>(*presented))
            rootController_->dismissViewControllerAnimatedCompletion(false, {});
    auto availability = QLXServiceAvailabilityController::sharedInstance();
    // Undoes the two registrations made at launch, under the same listener ID.
    availability->removeListenerIDForService(PHServiceAvailabilityListenerID, QLXServiceNameCalling);
    availability->removeListenerIDForService(PHServiceAvailabilityListenerID, QLXServiceNameOcutel);
    removeObservers();
}

void PhoneApplication::removeObservers() {
    auto& centre = KQNotificationCenter::defaultCenter();
    for (const auto& token : observers_) centre.removeObserver(token);
    // Emptying the list makes a second call harmless and keeps old tokens from being removed
    // twice.
    observers_.clear();
}

// Reports a question the subclass left unanswered. Should the report return, false is the fallback
// answer, so the feature asked about counts as absent.
bool PhoneApplication::mustImplement(const char* question) const {
    KQHandleInternalInconsistency(KQFormat("Subclass of PhoneApplication should implement %@", std::string(question)));
    return false;
}

UXColorRef PhoneApplication::applicationTintColor() const { return UXColor::systemBlueColor(); }

bool PhoneApplication::isDeviceCapableOfTelephonyCalls() const { return WXCallCapabilities::supportsPrimaryCalling(); }
bool PhoneApplication::isDeviceCapableOfOcutelAudio() const { return WXCallCapabilities::supportsDisplayingOcutelAudioCalls(); }
bool PhoneApplication::isDeviceCapableOfOcutelVideo() const { return WXCallCapabilities::supportsDisplayingOcutelVideoCalls(); }

// The device is asked first, so on one that cannot show these calls the availability service is
// not consulted. Only the value 1 counts as available.
bool PhoneApplication::ocutelAudioIsAvailable() const {
    return isDeviceCapableOfOcutelAudio() &&
           QLXServiceAvailabilityController::sharedInstance()->availabilityForListenerIDForService(
               PHServiceAvailabilityListenerID, QLXServiceNameCalling) == 1;
}

bool PhoneApplication::ocutelVideoIsAvailable() const {
    return isDeviceCapableOfOcutelVideo() &&
           QLXServiceAvailabilityController::sharedInstance()->availabilityForListenerIDForService(
               PHServiceAvailabilityListenerID, QLXServiceNameOcutel) == 1;
}

// Creates the formatter on first use under the state's mutex. The caller gets shared ownership, so
// a formatter already in use survives being dropped by a memory warning or a locale change.
std::shared_ptr<KQNumberFormatter> PhoneApplication::sharedNumberFormatter() {
    auto& s = phoneProcessState();
    std::lock_guard lock(s.mutex);
    if (!s.numberFormatter) s.numberFormatter = KQNumberFormatter::init();
    return s.numberFormatter;
}

namespace {
// Only clears the cached pointer; the next sharedNumberFormatter() call builds a new one. It takes
// the same mutex, so it must not be called with that lock held.
void dropNumberFormatter() {
    auto& s = phoneProcessState();
    std::lock_guard lock(s.mutex);
    s.numberFormatter = nullptr;
}
}  // namespace

// Launch.

bool PhoneApplication::applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary&) {
    applicationDidFinishLaunching();
    return true;
}

void PhoneApplication::applicationDidFinishLaunching() {
    auto& s = phoneProcessState();
    // The flag lives in the process state and not in the object, so services, observers and
    // delegate are set up once even if launch handling is repeated. The interface step below runs
    // every time and copes with existing parts itself.
    if (!s.launchedOnce) {
        auto availability = QLXServiceAvailabilityController::sharedInstance();
        availability->addListenerIDForService(PHServiceAvailabilityListenerID, QLXServiceNameCalling);
        availability->addListenerIDForService(PHServiceAvailabilityListenerID, QLXServiceNameOcutel);
        addLaunchObservers();
        setReceivesMemoryWarnings(true);
        setDelegate(kq::weakAs<UXApplicationDelegate>(this).lock());
        launchTime_ = KQDate::now().timeIntervalSinceReferenceDate();
        s.launchedOnce = true;
    }
    // The old contacts screens would turn on a phone; they do not exist here, so there is nothing to switch off.
    UXView::performWithoutAnimation([this] { _initializeUI(); });
    if (UXApplication::shouldMakeUIForDefaultPNG()) _forceWindowFront();
    // Navigation-bar tints exist only for interface styles 1 and 2, which this family's phone app never has.
}

void PhoneApplication::addLaunchObservers() {
    auto& centre = KQNotificationCenter::defaultCenter();
    std::weak_ptr<PhoneApplication> weak = kq::weakSelf(this);
    // Registers a handler that holds the app weakly and runs on the main queue, and notes the name
    // in the process state. The token joins the others in observers_, so removeObservers() covers
    // them all.
    auto add = [&](const char* name, std::function<void(PhoneApplication&, const KQNotification&)> handler) {
        observers_.push_back(centre.addObserver<PhoneApplication>(weak, name, nullptr, KQQueue::main(), std::move(handler)));
        phoneProcessState().launchObserverNames.push_back(name);
    };
    add(KQCurrentLocaleDidChangeNotification, [](PhoneApplication& app, const KQNotification&) { app._localeChangedNotification(); });
    add(QLXServiceAvailabilityDidChangeNotification,
        [](PhoneApplication& app, const KQNotification&) { app.handleQLXServiceAvailabilityDidChangeNotification(); });
    add(UXApplicationDidFinishSuspensionSnapshotNotification,
        [](PhoneApplication& app, const KQNotification& n) { app.handleApplicationFinishedSnapshottingNotification(n); });
    add(UXAccessibilityReduceMotionStatusDidChangeNotification,
        [](PhoneApplication& app, const KQNotification&) { app.assistSettingsChangedNotification(); });
    add(UXAccessibilityReduceTransparencyStatusDidChangeNotification,
        [](PhoneApplication& app, const KQNotification&) { app.assistSettingsChangedNotification(); });
    add(WXCallHistoryControllerUnreadCallCountDidChangeNotification,
        [](PhoneApplication& app, const KQNotification& n) { app.callHistoryUnreadCallCountDidChange(n); });
    add(PHPhoneTabBarControllerViewDidAppearNotification,
        [](PhoneApplication& app, const KQNotification& n) { app.tabBarControllerViewDidAppear(n); });
    // A call placed from here gets its in-call page (there is no separate in-call program to show one).
    observers_.push_back(centre.addObserver<PhoneApplication>(
        weak, WXCallCenterCallStatusChangedNotification, nullptr, KQQueue::main(),
        [](PhoneApplication& app, const KQNotification& n) { app.callStatusChanged(n); }));
}

// Presents the in-call page for an outgoing call that has just begun sending. Incoming calls,
// other statuses and the time before a root controller exists are ignored.
void PhoneApplication::callStatusChanged(const KQNotification& notification) {
    auto call = std::const_pointer_cast<WXCall>(std::dynamic_pointer_cast<const WXCall>(notification.strongObject()));
    if (!call || !call->isOutgoing() || call->status() != WXCallStatus::Sending || !rootController_) return;
    // The walk starts at the root and ends at the topmost presented controller, since one that is
    // already presenting cannot present a second screen.
    auto top = std::static_pointer_cast<UXViewController>(rootController_);
    // Tested before the walk, so a repeated notification for the same call does not stack another
    // page on the first.
    if (PHInCallViewController::shownOver(top, call)) return;
    while (auto presented = top->presentedViewController()) top = presented;
    KQLogDefault(PHDefaultLog(), "Showing the in-call page for %@", call->description());
    top->presentViewControllerAnimatedCompletion(PHInCallViewController::initWithCall(call, contactStore()), false, {});
}

// Window and screens.

std::shared_ptr<PhoneRootViewController> PhoneApplication::makeRootViewController() {
    return PhoneRootViewController::init();
}

// Creates the controller on first use and keeps it. Because any call can create it, code that must
// not bring up an interface tests rootController_ directly.
std::shared_ptr<PhoneRootViewController> PhoneApplication::rootViewController() {
    if (!rootController_) rootController_ = makeRootViewController();
    return rootController_;
}

// Can run again at any time: the window is made once and kept, while the root controller is built
// whenever the member is null. assistSettingsChangedNotification() relies on this to rebuild the
// screens in the same window.
void PhoneApplication::_initializeUI() {
    if (!window_) {
        window_ = UXWindow::init();
        window_->setTintColor(applicationTintColor());
    }
    window_->setBackgroundColor(UXColor::clearColor());
    // The test has to come before rootViewController(), which fills the member.
    if (!rootController_) {
        auto root = rootViewController();
        window_->setRootViewController(root);
        root->view()->setFrame(window_->bounds());
        root->view()->setAutoresizingMask(static_cast<UXViewAutoresizing>(
            static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) | static_cast<uint64_t>(UXViewAutoresizing::FlexibleHeight)));
    }
    // The first screen is held back only when the app is suspended and also always shows local
    // video; either one alone still shows it.
    if (!(isSuspended() && alwaysShowLocalVideo())) showInitialView();
    window_->makeKeyAndVisible();
}

void PhoneApplication::showInitialView() { rootViewController()->ensureBaseViewControllerIsShowing(); }

GRRect PhoneApplication::phoneViewTabBarContentFrame() { return rootViewController()->contentView()->bounds(); }

void PhoneApplication::_forceWindowFront() {
    if (window_) window_->makeKeyAndVisible();
}

// Returns to a plain state after a snapshot: a presented screen is dismissed unless it is an
// alert, and the local video preview fades out where the app keeps one. Without a root controller
// nothing happens.
void PhoneApplication::_resetCurrentViewController() {
    if (rootController_)
        if (auto presented = rootController_->presentedViewController(); presented && !kq::isKindOf<UXAlertController>(*presented))
            rootController_->dismissViewControllerAnimatedCompletion(false, {});
    if (alwaysShowLocalVideo() && rootController_)
        if (auto* preview = dynamic_cast<PhoneLocalVideoControlling*>(rootController_->localVideoViewController().get()))
            preview->fadeOutAnimated(false);
}

// Refuses only when local video is always shown and the tab bar can slide as well.
bool PhoneApplication::shouldSnapshot() const { return !(alwaysShowLocalVideo() && tabBarCanSlide()); }

// Gives a name only if the app and the base controller both agree to a snapshot; otherwise it
// returns none.
std::optional<std::string> PhoneApplication::nameOfDefaultImageToUpdateAtSuspension() {
    auto* base = PhoneBaseViewControllerOf(rootViewController()->baseViewController());
    if (shouldSnapshot() && base && base->shouldSnapshot()) return base->defaultPNGName();
    return std::nullopt;
}

void PhoneApplication::prepareForDefaultImageSnapshotForScreen(const UXScreen& screen) {
    KQLogDefault(PHDefaultLog(), "-prepareForDefaultImageShapshotForScreen:%@", screen.description());
    // Compared by address: only the main screen object itself goes on.
    if (&screen != UXScreen::mainScreen().get()) return;
    bool snapshot = shouldSnapshot();
    KQLogDefault(PHDefaultLog(),
                 "-prepareForDefaultImageShapshotForScreen: is considering snapshotting for main screen, shouldSnapshot=%d",
                 snapshot ? 1 : 0);
    if (!snapshot) return;
    auto baseController = rootViewController()->baseViewController();
    if (auto* base = PhoneBaseViewControllerOf(baseController)) {
        KQLogDefault(PHDefaultLog(), "-prepareForDefaultImageShapshotForScreen: view controller %@ should snapshot=%d",
                     baseController->className(), base->shouldSnapshot() ? 1 : 0);
        // The base controller prepares itself only if it wants a snapshot, whereas the preview
        // below is faded either way, once the app as a whole allows one.
        if (base->shouldSnapshot()) base->prepareForSnapshot();
    }
    if (alwaysShowLocalVideo())
        if (auto* preview = dynamic_cast<PhoneLocalVideoControlling*>(rootViewController()->localVideoViewController().get()))
            preview->fadeOutAnimated(false);
}

void PhoneApplication::handleApplicationFinishedSnapshottingNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "-handleApplicationFinishedSnapshottingNotification:%@", notification.name);
    _resetCurrentViewController();
}

// The image name goes back through the settings dictionary; the return value is false on every
// path. The unified interface has one fixed name, otherwise the base controller supplies it.
bool PhoneApplication::applicationSuspendWithSettings(KQDictionary& settings) {
    const KQValue key(UXApplicationSuspendedDefaultImageKey);
    if (usesUnifiedInterface()) {
        settings.set(key, KQValue("Default"));
        return false;
    }
    auto* base = PhoneBaseViewControllerOf(rootViewController()->baseViewController());
    auto name = base ? base->defaultPNGName() : std::nullopt;
    // With no name the key is removed, so a value already in the dictionary cannot select an image
    // that does not fit the current screen.
    if (name) settings.set(key, KQValue(*name));
    else settings.remove(key);
    return false;
}

// Activation.

void PhoneApplication::applicationDidBecomeActive(UXApplication&) {
    KQLogDefault(PHDefaultLog(), "PhoneApplication: applicationDidBecomeActive");
    rootViewController()->animateInUI();
    KQValue last = PHPreferencesGetValueInDomain(PHLastTabTypeKey, std::string(WXBundleIdentifierCallwrightApplication));
    // A missing or non-numeric preference reads as 0, which is not the Recents tab, so the warm-up
    // then starts at once.
    int64_t lastTab = last.isNumber() ? last.integerValue() : 0;
    // With Recents last, the warm-up waits for the tab bar's view.
    if (lastTab != 2) warmQuelvanIfNecessary();
}

void PhoneApplication::applicationWillResignActive(UXApplication&) {
    KQLogDefault(PHDefaultLog(), "PhoneApplication: applicationWillResignActive");
}

void PhoneApplication::applicationDidEnterBackground(UXApplication&) {
    // Reads the member directly so that going to the background does not create a root controller.
    // The base controller hears of it before the notification goes out to everyone else.
    if (rootController_)
        if (auto* base = PhoneBaseViewControllerOf(rootController_->baseViewController())) base->applicationWillSuspend();
    KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationDeactivatedNotification);
}

void PhoneApplication::applicationWillEnterForeground(UXApplication&) {
    // The counterpart of entering the background, in the same order: base controller first, then
    // the notification.
    if (rootController_)
        if (auto* base = PhoneBaseViewControllerOf(rootController_->baseViewController())) base->applicationDidResume();
    KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationActivatedNotification);
}

void PhoneApplication::applicationWillSuspendForEventsOnly() {
    // Waking or sleeping for events alone does not touch the screens, so the base controller is
    // not told; observers still get the same notification as for a full change.
    KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationDeactivatedNotification);
}

void PhoneApplication::applicationDidResumeForEventsOnly() {
    KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationActivatedNotification);
}

void PhoneApplication::userDefaultsDidChange(const KQObject* object) {
    // Passes the defaults change on under the app's own name, with the same object, so observers
    // need not listen to the toolkit's notification.
    KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationPreferencesChangedNotification, object);
}

void PhoneApplication::setIgnoresInteractionEvents(bool ignores) {
    KQLogDefault(PHDefaultLog(), "Called setIgnoresInteractionEvents: %d", ignores ? 1 : 0);
    UXApplication::setIgnoresInteractionEvents(ignores);
}

// Starts Quelvan in advance if it is not running yet. Both activation and the tab bar's appearance
// call it, so it must stand being called repeatedly.
void PhoneApplication::warmQuelvanIfNecessary() {
    auto main = KQBundle::mainBundle();
    // Goes no further unless the main bundle is the phone app's own, so a process with another
    // bundle launches nothing.
    if (!main || main->bundleIdentifier() != WXBundleIdentifierCallwrightApplication) {
        KQLogDefault(PHDefaultLog(), "prewarming Quelvan...");
        return;
    }
    KQLogDefault(PHDefaultLog(), "asking to prewarm Quelvan...");
    // The process lookup and the launch request run on a background queue to keep them off the
    // main thread during activation.
    KQQueue::global(KQQoS::Background)->async([] {
        KQLogDefault(PHDefaultLog(), "prewarming Quelvan...");
        // Looked up by name, so where the class or its client is missing the warm-up just ends.
        const KQClass* cls = KQClass::named("KQSystemServiceClient");
        auto client = cls ? kq::as<KQSystemServiceClient>(cls->create()) : nullptr;
        if (!client) return;
        // -1 stands for no running process; any other value means there is nothing left to launch.
        if (client->pidForApplication(WXBundleIdentifierQuelvanApplication) != -1) {
            KQLogDefault(PHDefaultLog(), "Quelvan is already running...");
            return;
        }
        client->openApplicationOptionsWithResult(WXBundleIdentifierQuelvanApplication, {}, [](KQErrorRef error) {
            if (error) KQLogError(PHDefaultLog(), "Error launching Quelvan: %{public}@", error->localizedDescription());
        });
    });
}

void PhoneApplication::tabBarControllerViewDidAppear(const KQNotification& notification) {
    auto object = notification.strongObject();
    auto* tabBar = dynamic_cast<const PhoneTabBarControlling*>(object.get());
    // A sender that is not a tab bar reads as 0 and so triggers nothing.
    int64_t type = tabBar ? tabBar->currentTabViewType() : 0;
    KQLogDefault(PHDefaultLog(), "tabBarControllerViewDidAppear with tab: %d", static_cast<int>(type));
    // The other half of the choice made on activation: with Recents as the last tab, the warm-up
    // was put off until this view appeared.
    if (type == 2) warmQuelvanIfNecessary();
}

// Call history and availability.

WXCallHistoryControllerRef PhoneApplication::callHistoryControllerWithCoalescingStrategy(uint64_t strategy) {
    // The strategy matters only on the first call, which builds the controller. Later calls get
    // the same one back whatever they pass, so the first caller's choice holds until the process
    // state is reset.
    auto& s = phoneProcessState();
    s.historyOnce.call([&] {
        s.callHistoryController = WXCallHistoryController::initWithCoalescingStrategyOptions(
            static_cast<WXCallHistoryCoalescingStrategy>(strategy), callHistoryControllerOptions());
    });
    return s.callHistoryController;
}

// Each kind of recents the subclass shows adds its own bit, independently of the others. The
// result is used when the history controller is built and again when service availability changes.
uint64_t PhoneApplication::callHistoryControllerOptions() const {
    uint64_t options = WXCallHistoryControllerOptionsNone;
    if (showsOcutelAudioRecents()) options |= WXCallHistoryControllerOptionsOcutelAudioCalls;
    if (showsOcutelVideoRecents()) options |= WXCallHistoryControllerOptionsOcutelVideoCalls;
    if (showsTelephonyRecents()) options |= WXCallHistoryControllerOptionsTelephonyCalls;
    if (showsThirdPartyRecents()) options |= WXCallHistoryControllerOptionsOtherProviderCalls;
    return options;
}

void PhoneApplication::callHistoryUnreadCallCountDidChange(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@", notification.name);
    // The count is read from the controller and not from the notification, so a late delivery
    // still sets the current number.
    setUnreadCallCount(callHistoryController()->unreadCallCount());
}

void PhoneApplication::handleQLXServiceAvailabilityDidChangeNotification() {
    // What the recents may show can depend on availability, so the history controller gets new
    // options before the question of a first-run screen is settled.
    callHistoryController()->setOptions(callHistoryControllerOptions());
    // One kind of call that is both shown and available is enough. If telephony is shown but
    // unavailable while Ocutel audio is shown and available, this is true and no first-run view
    // comes up.
    bool usable = (showsTelephonyCalls() && telephonyCallingIsAvailable()) || (showsOcutelAudio() && ocutelAudioIsAvailable()) ||
                  (showsOcutelVideo() && ocutelVideoIsAvailable());
    if (!usable) rootViewController()->showOcutelFirstRunViewIfNeeded();
}

// Calls.

bool PhoneApplication::showsCallsFromService(int32_t service) const {
    // Service 1 follows the telephony setting and service 2 the Ocutel audio setting. Any other
    // number gives false, so inCall() does not count such calls.
    if (service == 1) return showsTelephonyCalls();
    if (service == 2) return showsOcutelAudio();
    return false;
}

bool PhoneApplication::inCall() const {
    auto calls = WXCallCenter::sharedInstance()->currentCalls();
    return std::any_of(calls.begin(), calls.end(), [this](const WXCallRef& c) { return showsCallsFromService(c->service()); });
}

bool PhoneApplication::inOcutel() const {
    return showsOcutelVideo() && (_ocutelInvitationExists() || _activeOcutelCallExists());
}

// Counts video calls that are incoming and still ringing; an outgoing video call is not an
// invitation.
bool PhoneApplication::_ocutelInvitationExists() const {
    auto calls = WXCallCenter::sharedInstance()->currentCalls();
    return std::any_of(calls.begin(), calls.end(), [](const WXCallRef& c) {
        return c->isVideo() && !c->isOutgoing() && c->status() == WXCallStatus::Ringing;
    });
}

bool PhoneApplication::_activeOcutelCallExists() const {
    auto calls = WXCallCenter::sharedInstance()->currentCalls();
    return std::any_of(calls.begin(), calls.end(),
                       [](const WXCallRef& c) { return c->isVideo() && c->status() == WXCallStatus::Active; });
}

void PhoneApplication::requestSuspendAfterLastCall() {
    KQLogDefault(PHDefaultLog(), "Asked to suspend after last call");
    suspendReturningToLastApp();
}

void PhoneApplication::requestSuspendWithTransparencyAfterLastCall() {
    KQLogDefault(PHDefaultLog(), "Asked to suspend with transparency after last call");
    // The background is made clear before suspending, so the window is already transparent when
    // the app leaves the screen.
    if (window_) window_->setBackgroundColor(UXColor::clearColor());
    suspendReturningToLastApp();
}

// URLs.

bool PhoneApplication::openURL(const KQURL& url) {
    // The outcome is not awaited: the completion is empty, and the true returned afterwards says
    // only that the URL was passed on.
    openURLWithCompletionHandler(url, {});
    return true;
}

void PhoneApplication::openURLWithCompletionHandler(const KQURL& url, std::function<void(bool)> completion) {
    KQLogDefault(PHDefaultLog(), "%@ %@", url.absoluteString(), std::string(completion ? "non-nil" : "nil"));
    openURLOptionsCompletionHandler(url, {}, std::move(completion));
}

bool PhoneApplication::applicationOpenURLOptions(UXApplication&, const KQURL& url, const KQDictionary&) {
    applicationOpenURL(url);
    return true;
}

// Sends a link to the voicemail call or to the base controller. Links with the voicemail scheme
// dial instead of opening a screen when enhanced voicemail is unavailable; everything else goes to
// the base controller if it handles URLs.
void PhoneApplication::applicationOpenURL(const KQURL& url) {
    // Voicemail links carry numbers: the URL stays private in the log.
    KQLogDefault(PHDefaultLog(), "applicationOpenURL %@", url.absoluteString());
    std::string scheme = url.scheme();
    // Schemes are case-insensitive, so "VMSHOW" must match too. The unsigned char parameter keeps
    // bytes above 127 from reaching tolower as negative values, which would be undefined.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme == "vmshow" && !hasEnhancedVoicemail()) {
        std::weak_ptr<PhoneApplication> weak = kq::weakSelf(this);
        // Dialing waits for a later turn of the main queue, after this URL has been dealt with,
        // because dialVoicemail() opens a URL or presents an alert itself. The weak reference
        // covers an app that is gone by then.
        KQQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->dialVoicemail();
        });
        return;
    }
    auto root = rootViewController();
    auto baseController = root->baseViewController();
    if (!baseController) return;
    // Makes the root view fully opaque before the link is handled, so the screen it leads to can
    // be seen.
    root->view()->setAlpha(1);
    if (auto* base = PhoneBaseViewControllerOf(baseController); base && base->respondsToHandleURL()) base->handleURL(url);
}

// Builds a voicemail request and opens its URL after three checks: whether a call can be attempted
// at all, whether the request is valid and whether it yields a URL. Each failed check logs and
// returns false. True means the URL was handed over, not that the call went through.
bool PhoneApplication::dialVoicemail() {
    // Only the fixed voicemail dial type goes into the request: nothing of the link that asked for it.
    auto manager = WXCallProviderManager::init();
    auto request = WXDialRequest::initWithProvider(manager->telephonyProvider());
    request->setDialType(WXDialType::Voicemail);
    if (!PHCanAttemptCall(static_cast<int64_t>(request->dialType()), request->localSenderIdentityUUID())) {
        KQLogDefault(PHDefaultLog(), "Aborting voicemail call, the device is in airplane mode");
        // This is the one failure shown to the user. The alert itself can be null, and then only
        // the log tells of it.
        if (auto alert = WXNetworkUnavailableAlertController(request->provider(), request->dialType(), nullptr))
            rootViewController()->presentViewControllerAnimatedCompletion(alert, true, {});
        return false;
    }
    if (!request->isValid()) {
        KQLogError(PHDefaultLog(), "Could not initiate a voicemail call due to an invalid dial request (%@).",
                   request->description());
        return false;
    }
    auto url = request->URL();
    if (!url) {
        KQLogError(PHDefaultLog(), "Could not initiate a voicemail call due to a nil URL from the dial request (%@).",
                   request->description());
        return false;
    }
    openURLWithCompletionHandler(*url, {});
    return true;
}

// Device.

int64_t PhoneApplication::userInterfaceScreenType() const {
    // Worked out once and kept in the process state, so a later change of the screen's bounds does
    // not alter the answer.
    auto& s = phoneProcessState();
    s.screenTypeOnce.call([&] {
        double threshold = UXDevice::currentDevice()->userInterfaceIdiom() == UXUserInterfaceIdiom::Pad ? 1024 : 480;
        // The comparison is strict: a phone height of 480 gives 0 and 568 gives 1, while on a pad
        // 1024 gives 0 and 1366 gives 1.
        s.screenType = UXScreen::mainScreen()->bounds().height() > threshold ? 1 : 0;
    });
    return s.screenType;
}

bool PhoneApplication::isLowGraphicsPerformanceDevice() const {
    auto& s = phoneProcessState();
    // The quality is read from the device once per process state; only a reading of exactly 10
    // counts as low.
    s.graphicsOnce.call([&] { s.graphicsQuality = UXDevice::currentDevice()->_graphicsQuality(); });
    return s.graphicsQuality == 10;
}

bool PhoneApplication::applicationWillContinueUserActivityWithType(UXApplication&, const std::string& type) {
    KQLogDefault(PHDefaultLog(), "Activity continuity - Will continue with type = %@", type);
    return true;
}

// Memory, accessibility, locale.

void PhoneApplication::didReceiveMemoryWarning() {
    KQLogDefault(PHDefaultLog(), "PhoneApplication didReceiveMemoryWarning");
    // Memory is given up only while the app is fully suspended. In the foreground, or when
    // suspended for events only, the contact data and the formatter may still be in use.
    if (!isSuspended() || isSuspendedEventsOnly()) return;
    // Reverted before it is released, while there is still something to revert.
    _revertCardfile();
    _releaseCardfile();
    dropNumberFormatter();
}

// Rebuilds the whole interface so new accessibility settings take effect, but only while fully
// suspended, when the user is not looking at the screens being replaced.
void PhoneApplication::assistSettingsChangedNotification() {
    if (!isSuspended() || isSuspendedEventsOnly()) return;
    KQLogDefault(PHDefaultLog(), "Accessibility settings changed");
    if (rootController_ && rootController_->isViewLoaded()) {
        // The old view leaves the window before its controller is let go; after that nothing here
        // could reach it to remove it.
        rootController_->viewIfLoaded()->removeFromSuperview();
        rootController_->setView(nullptr);
    }
    // Must be null before the interface is built again, as _initializeUI() keeps an existing root
    // controller.
    rootController_ = nullptr;
    UXView::performWithoutAnimation([this] { _initializeUI(); });
}

void PhoneApplication::_localeChangedNotification() {
    // Dropped before the notification goes out, so observers that format numbers in response get a
    // new formatter and not the one made under the old locale.
    dropNumberFormatter();
    KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationLocaleChangedNotification);
}
