#pragma once

// The seams between the application object, the root view controller and
// the screens that later screens of the app bind:
//
// - PhoneBaseViewController: what the root and the application ask of the
//   screen the root holds (the tab bar controller in the phone app).
// - PhoneTabBarControlling: what the quick actions and continued activities
//   need of the tab bar: its tabs, and the Contacts and Recents screens.
// - PhoneLocalVideoControlling: the local camera preview behind the tabs.
//
// The base view controller and the local video preview are made by class
// name ("PhoneTabBarController", "PHLocalVideoViewController") once such a
// class is registered, or by a maker set here (tests); none otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQURL.h"
#include "platform/stores/contacts/PCContact.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXUserActivity.h"
#include "platform/ui/UXViewController.h"

// Tab numbers: 0 none, 1 Favorites, 2 Recents, 3 Contacts, 4 Keypad, 5 Voicemail.
enum PhoneTabViewType : int64_t {
    PhoneTabViewTypeNone = 0,
    PhoneTabViewTypeFavorites = 1,
    PhoneTabViewTypeRecents = 2,
    PhoneTabViewTypeContacts = 3,
    PhoneTabViewTypeKeypad = 4,
    PhoneTabViewTypeVoicemail = 5,
};

// Posted by the tab bar controller, with itself as object, when its view has appeared.
inline constexpr const char PHPhoneTabBarControllerViewDidAppearNotification[] =
    "PHPhoneTabBarControllerViewDidAppearNotification";

class PhoneBaseViewController {
public:
    virtual ~PhoneBaseViewController() = default;
    virtual void resetViewController() {}
    // Whether the controller takes URLs at all, then the URL itself.
    virtual bool respondsToHandleURL() const { return false; }
    virtual void handleURL(const KQURL& url) { (void)url; }
    virtual bool handleUserActivityContinuation(const UXUserActivity& activity)
    {
        (void)activity;
        return false;
    }
    virtual bool shouldSnapshot() const { return false; }
    virtual void prepareForSnapshot() {}
    virtual bool shouldDisableEdgeClip() const { return false; }
    // The launch image the controller's class names; none for none.
    virtual std::optional<std::string> defaultPNGName() const { return std::nullopt; }
    // The application moves to the background, or back.
    virtual void applicationWillSuspend() {}
    virtual void applicationDidResume() {}
};

// What the launch-image snapshot asks of a tab's screen: whether it may be pictured now, getting it ready
// (the tab bar forwards both to the shown tab's screen), and the image its class names.
class PhoneSnapshotting {
public:
    virtual ~PhoneSnapshotting() = default;
    virtual bool shouldSnapshot() const = 0;
    virtual void prepareForSnapshot() {}
    virtual std::string defaultPNGName() const { return "Default"; }
};

// What a tab's screen answers the tab bar.
class PhoneTabViewController {
public:
    virtual ~PhoneTabViewController() = default;
    virtual int64_t tabViewType() const = 0;
    virtual bool respondsToHandleURL() const { return false; }
    virtual void handleURL(const KQURL& url) { (void)url; }
    // Asked before the tab bar selects this tab (a tap, the tab already shown included); no keeps the selection.
    virtual bool tabBarControllerShouldSelectViewController(class UXTabBarController& tabBar)
    {
        (void)tabBar;
        return true;
    }
    // The list the scroll test scrolls: its collection view, else its table; none without one.
    virtual std::shared_ptr<class UXScrollView> scrollViewForTesting() const { return nullptr; }
};

// The car-screen manager's window; none while no car screen is connected.
class PhoneDashloManaging {
public:
    virtual ~PhoneDashloManaging() = default;
    virtual std::shared_ptr<class UXWindow> dashloWindow() const = 0;
};

// Posted by the tab bar when a voicemail link asks the car screen to play a message.
inline constexpr const char PHDashloVoicemailViewControllerPlayVoicemailEventNotification[] =
    "PHDashloVoicemailViewControllerPlayVoicemailEventNotification";
inline constexpr const char kPHDashloVoicemailViewControllerVoicemailIDKey[] = "kPHDashloVoicemailViewControllerVoicemailIDKey";

// The Favorites list's answer to the favourites test: its first entry, none when empty.
class PhoneFavoritesScreen {
public:
    virtual ~PhoneFavoritesScreen() = default;
    virtual std::shared_ptr<class PCFavoritesEntry> firstFavoritesEntry() const = 0;
};

class PhoneContactsScreen {
public:
    virtual ~PhoneContactsScreen() = default;
    virtual void addContactAnimated(const PCContactRef& contact, bool animated) = 0;
    virtual void popToRootViewControllerAnimated(bool animated) = 0;
    // The contact list starts searching.
    virtual void startSearching() = 0;
    virtual void showCardForContactAnimated(const PCContactRef& contact, bool animated)
    {
        (void)contact;
        (void)animated;
    }
    // The item the bar shows over the contact list; none: the screen's own.
    virtual std::shared_ptr<class UXNavigationItem> listNavigationItem() const { return nullptr; }
};

class PhoneTabBarControlling {
public:
    virtual ~PhoneTabBarControlling() = default;
    virtual int64_t currentTabViewType() const = 0;
    virtual void switchToTab(int64_t tabViewType) = 0;
    virtual std::shared_ptr<UXViewController> selectedViewController() const = 0;
    virtual std::shared_ptr<PhoneContactsScreen> contactsScreen() const = 0;
    // The Recents list's table; none before the tab exists.
    virtual std::shared_ptr<UXTableView> recentsTableView() const = 0;
};

class PhoneLocalVideoControlling {
public:
    virtual ~PhoneLocalVideoControlling() = default;
    virtual void startPreview() = 0;
    virtual void stopPreview() = 0;
    virtual void updateViewControllerForOrientation(int64_t orientation) = 0;
    // Fades the preview in or out.
    virtual void fadeInAnimated(bool animated) = 0;
    virtual void fadeOutAnimated(bool animated) = 0;
};

using PhoneViewControllerMaker = std::function<std::shared_ptr<UXViewController>()>;

// The seams' makers; an empty maker goes back to the class-name lookup.
void PhoneSetBaseViewControllerMaker(PhoneViewControllerMaker maker);
void PhoneSetLocalVideoViewControllerMaker(PhoneViewControllerMaker maker);
std::shared_ptr<UXViewController> PhoneMakeBaseViewController();
std::shared_ptr<UXViewController> PhoneMakeLocalVideoViewController();

inline PhoneBaseViewController* PhoneBaseViewControllerOf(const std::shared_ptr<UXViewController>& controller)
{
    return dynamic_cast<PhoneBaseViewController*>(controller.get());
}
