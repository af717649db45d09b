#pragma once

// The phone app's tab bar: up to five tabs (Favorites, Recents, Contacts,
// Keypad, Voicemail) as the application's answers and the contacts
// authorisation allow, the default and the last tab, switching on URLs and
// continued activities, the app's user activity, and the tabs' badges. The
// root view controller makes it by class name.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "phone/PHBadge.h"
#include "phone/PhoneBaseViewController.h"
#include "phone/shared/PhoneViewController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

inline constexpr const char PhoneApplicationDidChangeTabBarSelectionNotification[] =
    "PhoneApplicationDidChangeTabBarSelectionNotification";
inline constexpr const char PHPhoneUserActivityType[] = "com.orvane.callwright";
inline constexpr const char PHViewingCardActivityType[] = "com.orvane.Contacts.ViewingCard";

class PhoneTabBarController : public UXTabBarController,
                              public UXTabBarControllerDelegate,
                              public PhoneBaseViewController,
                              public PhoneTabBarControlling {
    KQ_CLASS(PhoneTabBarController, UXTabBarController)

public:
    static std::shared_ptr<PhoneTabBarController> init();
    ~PhoneTabBarController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void showTabs(bool favorites, bool recents, bool contacts, bool keypad, bool voicemail);
    void _updateBottomTabs();
    int64_t defaultTabViewType() const;
    void switchToTab(int64_t tabViewType) override;
    int64_t currentTabViewType() const override;
    int64_t tabTypeForViewController(const std::shared_ptr<UXViewController>& controller) const;
    std::shared_ptr<UXViewController> viewControllerForTabViewType(int64_t tabViewType) const;
    // The selection with the tab bar's own steps (pops, bar look, the user activity).
    void selectViewController(const std::shared_ptr<UXViewController>& controller);
    void popCurrentNavigationControllerToRootViewControllerIfAppropriate();
    bool tabBarControllerShouldSelectViewController(const std::shared_ptr<UXViewController>& controller);
    // The bar is its own delegate: a tap on a tab asks the tab first and then runs the selection's own steps.
    bool tabBarControllerShouldSelectViewController(UXTabBarController&,
                                                    const std::shared_ptr<UXViewController>& controller) override
    {
        return tabBarControllerShouldSelectViewController(controller);
    }
    void tabBarControllerDidSelectViewController(UXTabBarController&, const std::shared_ptr<UXViewController>&) override
    {
        didSelectViewController();
    }
    void switchToMostRecentlyUsedTabType();
    void updateUserActivityState(UXUserActivity& activity) const;
    const std::shared_ptr<UXUserActivity>& userActivity() const { return userActivity_; }
    // Whether the bar is see-through (the Keypad's look with interface style 0).
    bool isBarTransparent() const { return barTransparent_; }
    void _willAppearInRemoteViewController();
    std::optional<std::string> contactsPrompt() const { return contactsPrompt_; }

    // PhoneBaseViewController.
    void resetViewController() override { popCurrentNavigationControllerToRootViewControllerIfAppropriate(); }
    bool respondsToHandleURL() const override { return true; }
    void handleURL(const KQURL& url) override;
    bool handleUserActivityContinuation(const UXUserActivity& activity) override;
    // The shown tab's screen's answers; the launch image is the one the selected tab's class names.
    bool shouldSnapshot() const override;
    void prepareForSnapshot() override;
    std::optional<std::string> defaultPNGName() const override;
    // 1 (light content) under interface style 2, else 0; the bar's preferred style is the class's.
    static int64_t statusBarStyle();
    int64_t preferredStatusBarStyle() const override { return statusBarStyle(); }
    bool shouldDisableEdgeClip() const override { return false; }
    // Sent when a tab transition is over (here at once: the toolkit's tab changes do not animate): passed on
    // to the selected screen when it answers "transitionCompleted".
    void transitionCompleted();
    void applicationWillSuspend() override;
    void applicationDidResume() override;

    // PhoneTabBarControlling.
    std::shared_ptr<UXViewController> selectedViewController() const override
    {
        return UXTabBarController::selectedViewController();
    }
    std::shared_ptr<PhoneContactsScreen> contactsScreen() const override;
    std::shared_ptr<UXTableView> recentsTableView() const override;

    // Badges.
    void _startListeningForBadgeChangedNotifications(const std::shared_ptr<UXViewController>& controller);
    void _stopListeningForBadgeChangedNotifications(const std::shared_ptr<UXViewController>& controller);
    void registerForBadgeUpdateNotification();
    void _badgeChanged();
    void _updateAllBadges(bool deferred);
    std::shared_ptr<UXTabBarItem> itemForTabViewType(int64_t tabViewType) const;

protected:
    PhoneTabBarController() = default;

private:
    void didSelectViewController();
    void applyBarLook();
    void installTabs(const std::vector<std::shared_ptr<UXViewController>>& controllers);

    std::shared_ptr<PhoneNavigationController> favoritesNavigationController_, recentsNavigationController_;
    std::shared_ptr<UXViewController> favoritesViewController_, recentsViewController_, contactsViewController_,
        keypadViewController_, voicemailViewController_;
    bool shouldSwitchToMostRecentViewType_ = true;
    bool barTransparent_ = false;
    std::shared_ptr<UXUserActivity> userActivity_;
    std::map<int64_t, std::shared_ptr<UXTabBarItem>> items_;
    std::map<const UXViewController*, KQObserverToken> badgeObservers_;
    std::optional<std::string> contactsPrompt_;
    KQObserverToken carrierObserver_;
    bool observesCarrierSettings_ = false;
};
