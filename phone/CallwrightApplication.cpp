/*
 * Gives the phone app its root screen and its rules for recents and voicemail, and handles two
 * ways in from outside: shortcut items and continued activities. hasEnhancedVoicemail() governs
 * the voicemail shortcut twice, once when the shortcut list is refreshed and again when the item
 * is chosen. A refresh is asked for at launch and after each subscription change, and its work
 * runs later on the main queue.
 */
#include "phone/PhoneApplication.h"

#include <algorithm>

#include "phone/PhoneApplicationState.h"
#include "phone/PhoneRootViewController.h"
#include "phone/Ringset/Calls/PHCanAttemptCall.h"
#include "phone/shared/PHApplicationServices.h"
#include "platform/devicelink/QLXServiceAvailability.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/voicemail/VMVoicemailManager.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(CallwrightApplication)

std::shared_ptr<CallwrightApplication> CallwrightApplication::init() {
    return std::shared_ptr<CallwrightApplication>(new CallwrightApplication());
}

// The observer is registered for the life of the app object, so its token is given back here.
CallwrightApplication::~CallwrightApplication() { KQNotificationCenter::defaultCenter().removeObserver(subscriptionObserver_); }

std::shared_ptr<PhoneRootViewController> CallwrightApplication::makeRootViewController() { return XNRootViewController::init(); }

bool CallwrightApplication::showSplashScreenOnSignin() const {
    return UXDevice::currentDevice()->userInterfaceIdiom() == UXUserInterfaceIdiom::Pad;
}

// Two conditions must hold: the service answers exactly 1 for the listener ID that
// PhoneApplication registers at launch, and the device can show such calls. Any other availability
// value hides these recents.
bool CallwrightApplication::showsOcutelAudioRecents() const {
    return QLXServiceAvailabilityController::sharedInstance()->availabilityForListenerIDForService(
               PHServiceAvailabilityListenerID, QLXServiceNameCalling) == 1 &&
           isDeviceCapableOfOcutelAudio();
}

bool CallwrightApplication::showsOcutelVideoRecents() const {
    return QLXServiceAvailabilityController::sharedInstance()->availabilityForListenerIDForService(
               PHServiceAvailabilityListenerID, QLXServiceNameOcutel) == 1 &&
           isDeviceCapableOfOcutelVideo();
}

// A launch for testing counts as subscribed, so voicemail paths can run without a real
// subscription. Without a manager the answer is false.
bool CallwrightApplication::hasEnhancedVoicemail() const {
    if (launchedToTest()) return true;
    auto manager = XNApplicationServices::sharedInstance()->voicemailManager();
    return manager && manager->isSubscribed();
}

// The lookup runs once per process state and its outcome is kept, even when it is null: a class
// that appears after the first call is not picked up until the process state is reset.
std::shared_ptr<KQObject> CallwrightApplication::dashloManager() {
    auto& s = phoneProcessState();
    s.dashloOnce.call([&s] {
        // Nothing attaches to a car screen until its manager's class is there.
        if (const KQClass* cls = KQClass::named("PHDashloManager")) s.dashloManager = cls->create();
    });
    return s.dashloManager;
}

void CallwrightApplication::applicationDidFinishLaunching() {
    PhoneApplication::applicationDidFinishLaunching();
    // Called for its side effect: the manager has to exist from launch on, and the returned
    // pointer is not needed here.
    dashloManager();
    // Without a pressure-sensitive screen there are no shortcuts to keep current, so neither the
    // refresh nor the observer is set up.
    if (!UXDevice::currentDevice()->hasPressureSensitiveScreen()) return;
    refreshDynamicApplicationShortcuts();
    // Launch handling can run more than once on the same object; the test keeps it to one observer
    // and so one refresh per change.
    if (!subscriptionObserver_) {
        std::weak_ptr<CallwrightApplication> weak = kq::weakSelf(this);
        subscriptionObserver_ = KQNotificationCenter::defaultCenter().addObserver<CallwrightApplication>(
            weak, VMVoicemailSubscriptionStateStatusChangedNotification, nullptr, KQQueue::main(),
            [](CallwrightApplication& app, const KQNotification&) { app.refreshDynamicApplicationShortcuts(); });
    }
}

// Clears any screen presented over the selected tab, then goes by the item's type. Each path
// reports through complete exactly once: true for contacts and recents, true for voicemail when it
// is available, false for an unknown type.
void CallwrightApplication::applicationPerformActionForShortcutItemCompletionHandler(UXApplication&,
                                                                                    const UXApplicationShortcutItem& item,
                                                                                    std::function<void(bool)> completion) {
    KQLogDefault(PHDefaultLog(), "Performing action for shortcut item: %@", item.type());
    // The completion may be empty, so every path goes through this wrapper. It captures by
    // reference and must not outlive this call.
    auto complete = [&completion](bool handled) {
        if (completion) completion(handled);
    };
    auto base = rootViewController()->baseViewController();
    // A base controller that is not a tab bar gives null, which is why every later use is guarded.
    auto* tabBar = dynamic_cast<PhoneTabBarControlling*>(base.get());
    // Dismissed without animation before the switch; otherwise the presented screen would still be
    // up when the shortcut's tab is selected.
    if (tabBar)
        if (auto selected = tabBar->selectedViewController(); selected && selected->presentedViewController())
            selected->dismissViewControllerAnimatedCompletion(false, {});
    const std::string& type = item.type();
    if (type == PHShortcutItemTypeCreateContact || type == PHShortcutItemTypeSearchContacts) {
        // Groups the tab switch with the change inside the tab. Begin and commit must stay paired,
        // so no return may come between them.
        UXTransaction::begin();
        if (tabBar) {
            tabBar->switchToTab(PhoneTabViewTypeContacts);
            if (auto contacts = tabBar->contactsScreen()) {
                if (type == PHShortcutItemTypeCreateContact) {
                    contacts->addContactAnimated(nullptr, false);
                } else {
                    // Back to the top of the contacts stack first, so the search does not start
                    // beneath a screen pushed earlier.
                    contacts->popToRootViewControllerAnimated(false);
                    contacts->startSearching();
                }
            }
        }
        UXTransaction::commit();
        complete(true);
    } else if (type == PHShortcutItemTypeRecents) {
        UXTransaction::begin();
        if (tabBar) {
            tabBar->switchToTab(PhoneTabViewTypeRecents);
            // Row 0 of section 0 must exist before it can be scrolled to; an empty recents list is
            // left as it is.
            if (auto table = tabBar->recentsTableView(); table && table->numberOfRowsInSection(0) > 0)
                table->scrollToRowAtIndexPathAtScrollPositionAnimated({0, 0}, 1, false);
        }
        UXTransaction::commit();
        complete(true);
    } else if (type == PHShortcutItemTypeVoicemail) {
        // Asked again here because the item can still be on offer after the subscription ends: its
        // removal waits for a notification and a turn of the main queue.
        if (!hasEnhancedVoicemail()) {
            KQLogDefault(PHDefaultLog(), "Voicemail shortcut was selected, but enhanced voicemail is unavailable");
            complete(false);
            return;
        }
        UXTransaction::begin();
        if (tabBar) tabBar->switchToTab(PhoneTabViewTypeVoicemail);
        UXTransaction::commit();
        complete(true);
    } else {
        complete(false);
    }
}

// Brings the voicemail item in line with the subscription. Both facts are read inside the queued
// block, not at the time of the call, so several requests in a row settle on the latest state. The
// weak reference lets the app go away before the block runs.
void CallwrightApplication::refreshDynamicApplicationShortcuts() {
    if (!UXDevice::currentDevice()->hasPressureSensitiveScreen()) return;
    std::weak_ptr<CallwrightApplication> weak = kq::weakSelf(this);
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto items = self->shortcutItems();
        bool found = std::any_of(items.begin(), items.end(),
                                 [](const auto& item) { return item->type() == PHShortcutItemTypeVoicemail; });
        bool enhanced = self->hasEnhancedVoicemail();
        // The list is written back only when the two facts differ. Subscribed without an item adds
        // one, an item without a subscription is removed, and when both or neither hold nothing is
        // touched, so repeated refreshes never add a second item.
        if (!found && enhanced) {
            KQLogDefault(PHDefaultLog(), "Adding voicemail application shortcut");
            auto bundle = KQBundle::mainBundle();
            std::string title = bundle ? bundle->localizedStringForKey("OPEN_VOICEMAIL", {}, "InfoPlist") : std::string();
            items.push_back(UXApplicationShortcutItem::initWithTypeLocalizedTitle(
                PHShortcutItemTypeVoicemail, title, std::nullopt,
                UXApplicationShortcutIcon::iconWithTemplateImageName("VoicemailShortcutIcon")));
            self->setShortcutItems(std::move(items));
        } else if (found && !enhanced) {
            KQLogDefault(PHDefaultLog(), "Removing voicemail application shortcut");
            std::erase_if(items, [](const auto& item) { return item->type() == PHShortcutItemTypeVoicemail; });
            self->setShortcutItems(std::move(items));
        } else {
            KQLogDefault(PHDefaultLog(), "Voicemail application shortcut unchanged");
        }
    });
}

// A call history activity is turned into a dial request and placed directly; every other type is
// offered to the base view controller. False means that nothing took the activity.
bool CallwrightApplication::applicationContinueUserActivityRestorationHandler(UXApplication&, const UXUserActivity& activity,
                                                                             UXRestorationHandler) {
    // The activity's numbers stay private in the log.
    KQLogDefault(PHDefaultLog(), "Activity continuity - Continue with type = %@, title = %@, userInfo = %@",
                 activity.activityType, activity.title.format, KQValue(activity.userInfo).description());
    if (activity.activityType == WXCallPhoneAppHistoryActivityType) {
        auto request = WXDialRequestRingset::dialRequestForUserActivityCallProviderManager(
            activity, XNApplicationServices::sharedInstance()->callProviderManager());
        if (!request) return false;
        // True means the call center returned a call for the request, not that anyone has
        // answered.
        return WXCallCenter::sharedInstance()->dialWithRequest(request) != nullptr;
    }
    auto* base = PhoneBaseViewControllerOf(rootViewController()->baseViewController());
    return base && base->handleUserActivityContinuation(activity);
}

void CallwrightApplication::applicationDidFailToContinueUserActivityWithTypeError(const std::string& type,
                                                                                 const KQErrorRef&) {
    KQLogError(PHDefaultLog(), "Activity continuity - Failed to continue with type = %@", type);
}
