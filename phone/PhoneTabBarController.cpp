/*
 * Builds the phone's tab bar, decides which tabs exist, and keeps selection, bar look, badges,
 * user activity and the remembered tab in step. Tabs are identified by an integer type: showTabs
 * creates or drops the controllers, installTabs pairs them with cached bar items, and switchToTab
 * turns a type back into a built controller. Selections made here end in didSelectViewController,
 * which refreshes whatever depends on the current tab. Favorites and Recents each have two
 * controllers, a navigation controller that sits in the bar and a content controller inside it, so
 * lookups differ in which of the two they return. The last tab is written on suspend and read back
 * at launch and on resume.
 */
#include "phone/PhoneTabBarController.h"

#include <algorithm>
#include <cctype>

#include "phone/PhoneApplication.h"
#include "phone/PhoneApplicationState.h"
#include "phone/PhoneRootViewController.h"
#include "phone/PhoneTabStandIns.h"
#include "phone/Voicemail/PHVoicemailNavigationController.h"
#include "phone/shared/PHPreferences.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQSelector.h"
#include "platform/fs/KQBundle.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(PhoneTabBarController)

namespace {

// The callers in this file test the result for null before using it, and new callers should do the
// same.
std::shared_ptr<PhoneApplication> phoneApplication() { return kq::as<PhoneApplication>(UXApplication::sharedApplication()); }

bool authorizedToUseContactStore() { return PhoneApplication::authorizedToUseContactStore(); }

}  // namespace

// Creation goes through this factory because the setup steps take weak references to the
// controller, which exist only once a shared_ptr owns it. The tabs must be built before a tab is
// switched to, since switchToTab selects only controllers already in the bar.
std::shared_ptr<PhoneTabBarController> PhoneTabBarController::init() {
    auto controller = std::shared_ptr<PhoneTabBarController>(new PhoneTabBarController());
    controller->_initTabBarController();
    controller->setDelegate(controller);
    controller->shouldSwitchToMostRecentViewType_ = true;
    controller->_updateBottomTabs();
    // New carrier settings may hide or show the Voicemail tab.
    std::weak_ptr<PhoneTabBarController> weak = controller;
    // The controller's raw address is only the observer key, and the destructor removes by the
    // same address. The handler holds a weak reference, so the registration does not keep the
    // controller alive.
    WXAddTelephonyCenterObserver(
        controller.get(), WXTelephonyCenterNewCarrierSettingsNotification,
        [weak](const std::string&, const KQValue&, const KQDictionary&) {
            if (auto self = weak.lock()) self->_updateBottomTabs();
        },
        WXTelephonyCenterSuspensionBehavior::DeliverImmediately);
    controller->observesCarrierSettings_ = true;
    // Called directly instead of waiting for applicationDidResume: installing the first tabs
    // already ran didSelectViewController, which clears shouldSwitchToMostRecentViewType_.
    controller->switchToMostRecentlyUsedTabType();
    return controller;
}

PhoneTabBarController::~PhoneTabBarController() {
    auto& centre = KQNotificationCenter::defaultCenter();
    // The map's keys are raw controller addresses used only for lookup, so this loop needs just
    // the tokens and never touches the controllers.
    for (const auto& [controller, token] : badgeObservers_) centre.removeObserver(token);
    centre.removeObserver(carrierObserver_);
    if (observesCarrierSettings_) WXRemoveEveryTelephonyCenterObserver(this);
}

void PhoneTabBarController::viewDidLoad() {
    UXTabBarController::viewDidLoad();
    view()->setBackgroundColor(UXColor::clearColor());
    view()->setOpaque(false);
}

void PhoneTabBarController::viewWillAppear(bool animated) {
    UXTabBarController::viewWillAppear(animated);
    applyBarLook();
    auto app = phoneApplication();
    // Enhanced voicemail can be unavailable while the Voicemail tab is still selected, so the bar
    // moves to the default tab before it is shown.
    if (currentTabViewType() == PhoneTabViewTypeVoicemail && app && !app->hasEnhancedVoicemail())
        switchToTab(defaultTabViewType());
}

void PhoneTabBarController::viewDidAppear(bool animated) {
    UXTabBarController::viewDidAppear(animated);
    KQNotificationCenter::defaultCenter().postNotificationName(PHPhoneTabBarControllerViewDidAppearNotification, this);
}

// Building.

void PhoneTabBarController::showTabs(bool favorites, bool recents, bool contacts, bool keypad, bool voicemail) {
    auto& factory = PhoneTabFactories();
    auto app = phoneApplication();
    std::vector<std::shared_ptr<UXViewController>> tabs;
    if (favorites) {
        if (!favoritesViewController_) {
            favoritesViewController_ = factory.favorites();
            // Badge notifications are observed on the content controller, not on the navigation
            // controller around it, because the content controller is the registered sender.
            _startListeningForBadgeChangedNotifications(favoritesViewController_);
        }
        if (!favoritesNavigationController_) {
            favoritesNavigationController_ = PhoneNavigationController::initWithLayoutNameBundle(std::nullopt, nullptr);
            favoritesNavigationController_->setViewControllers({favoritesViewController_});
        }
        tabs.push_back(favoritesNavigationController_);
    } else {
        favoritesNavigationController_ = nullptr;
        // The observer has to go before the pointer is cleared. The lookup uses the controller's
        // address, and a null argument returns early, which would leave the registration behind.
        _stopListeningForBadgeChangedNotifications(favoritesViewController_);
        favoritesViewController_ = nullptr;
    }
    if (recents) {
        if (!recentsViewController_) {
            recentsViewController_ = factory.recents();
            _startListeningForBadgeChangedNotifications(recentsViewController_);
        }
        if (!recentsNavigationController_) {
            recentsNavigationController_ = PhoneNavigationController::initWithLayoutNameBundle(std::nullopt, nullptr);
            recentsNavigationController_->setViewControllers({recentsViewController_});
        }
        tabs.push_back(recentsNavigationController_);
    } else {
        recentsNavigationController_ = nullptr;
        _stopListeningForBadgeChangedNotifications(recentsViewController_);
        recentsViewController_ = nullptr;
    }
    if (contacts) {
        // Without contact access no controller is made and the tab is left out, even though it was
        // requested. A controller built earlier is kept without asking again.
        if (!contactsViewController_ && authorizedToUseContactStore()) {
            contactsViewController_ = factory.contacts();
            _startListeningForBadgeChangedNotifications(contactsViewController_);
        }
        if (contactsViewController_) tabs.push_back(contactsViewController_);
    } else {
        _stopListeningForBadgeChangedNotifications(contactsViewController_);
        contactsViewController_ = nullptr;
    }
    // The keypad takes part in no badge observation, so dropping it only means clearing the
    // pointer.
    if (keypad && app && app->showsPhoneDialer()) {
        if (!keypadViewController_) keypadViewController_ = factory.keypad();
        tabs.push_back(keypadViewController_);
    } else {
        keypadViewController_ = nullptr;
    }
    if (voicemail) {
        if (!voicemailViewController_) {
            voicemailViewController_ = factory.voicemail();
            _startListeningForBadgeChangedNotifications(voicemailViewController_);
        }
        tabs.push_back(voicemailViewController_);
    } else {
        _stopListeningForBadgeChangedNotifications(voicemailViewController_);
        voicemailViewController_ = nullptr;
    }
    // Registration comes before installTabs, but its position is not critical: _updateAllBadges
    // asks again and a second request does nothing.
    registerForBadgeUpdateNotification();
    installTabs(tabs);
}

// The controllers must already be stored in this object's members, because their types are found
// by comparing against those members. Items and controllers are parallel lists: the item at index
// 2 belongs to the controller at index 2.
void PhoneTabBarController::installTabs(const std::vector<std::shared_ptr<UXViewController>>& controllers) {
    // Read before setViewControllers, which changes the selection. The old value decides
    // afterwards whether to restore it and whether the selection really changed.
    auto selected = UXTabBarController::selectedViewController();
    std::vector<std::shared_ptr<UXTabBarItem>> items;
    for (const auto& controller : controllers) {
        int64_t type = tabTypeForViewController(controller);
        // Items are cached by tab type, not by controller, so a tab that is removed and later
        // rebuilt gets the same item back. The reference points into the map, so assigning to it
        // below fills the cache.
        auto& item = items_[type];
        if (!item) {
            // The screen's own item once it set one (system item, image or title); else one named after the tab.
            auto* navigation = dynamic_cast<PhoneNavigationController*>(controller.get());
            auto screen = navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front()
                                                                                : controller;
            auto own = screen->tabBarItem();
            if (own->systemItem() || own->image() || !own->title().empty()) {
                item = own;
            } else {
                item = UXTabBarItem::initWithTitleImage(PhoneTabTitle(type), nullptr);
                item->setInternalTitle(PhoneTabTitle(type));
            }
        }
        items.push_back(item);
    }
    setViewControllers(controllers, items);
    // Installing selects the first tab; a selection that survives the rebuild stays.
    if (selected && std::find(controllers.begin(), controllers.end(), selected) != controllers.end())
        UXTabBarController::setSelectedViewController(selected);
    // Runs after the loop has filled items_, because badges are written to the items found there.
    // A tab without an item would be skipped.
    _updateAllBadges(false);
    // The first tab taken by the install (at launch, or when the shown tab went away) is a selection like any
    // other: the app's user activity follows it.
    if (auto now = UXTabBarController::selectedViewController(); now && now != selected) didSelectViewController();
}

// Rebuilds the bar while trying to stay on the same tab. If Voicemail is showing and has just been
// hidden, its type is remembered, the rebuild drops its controller, and switchToTab then falls
// back to the default tab. If the tab survived, installTabs has already restored it and the final
// switch changes nothing.
void PhoneTabBarController::_updateBottomTabs() {
    // An empty bar has no selected controller, and a null controller would match the first tab
    // that is also null. Zero stands for no current tab and skips the switch below.
    int64_t current = viewControllers().empty() ? 0 : currentTabViewType();
    bool authorised = authorizedToUseContactStore();
    showTabs(authorised, true, authorised, true, !PHShouldHideVoicemailUI());
    if (current) switchToTab(current);
}

// Sets the bar up for use inside a remote view controller: no Voicemail tab, Contacts in front,
// and a prompt above the contact list. Without contact access there is no Contacts controller, so
// no prompt is set and switchToTab falls back to the default tab.
void PhoneTabBarController::_willAppearInRemoteViewController() {
    bool authorised = authorizedToUseContactStore();
    showTabs(authorised, true, authorised, true, false);
    auto bundle = KQBundle::mainBundle();
    // Without a main bundle the key itself serves as the prompt, so contactsPrompt_ holds a value
    // when it is dereferenced below.
    contactsPrompt_ = bundle ? bundle->localizedStringForKey("CREATE_NEW_CALL", {}, "General") : std::string("CREATE_NEW_CALL");
    // The bar shows the contact list's item, not the navigation controller's own.
    auto contacts = contactsScreen();
    auto item = contacts ? contacts->listNavigationItem() : nullptr;
    if (!item && contactsViewController_) item = contactsViewController_->navigationItem();
    if (item) item->setPrompt(*contactsPrompt_);
    switchToTab(PhoneTabViewTypeContacts);
}

// Recents comes last because it depends on neither the dialer nor contact access, and both
// showTabs calls in this class ask for it. The first two conditions mirror those under which
// showTabs builds Keypad and Contacts.
int64_t PhoneTabBarController::defaultTabViewType() const {
    auto app = phoneApplication();
    if (app && app->showsPhoneDialer()) return PhoneTabViewTypeKeypad;
    if (authorizedToUseContactStore()) return PhoneTabViewTypeContacts;
    return PhoneTabViewTypeRecents;
}

// Accepts any integer, including stale stored values and numbers from another device's activity.
// An unknown type maps to null and takes the same fallback as a tab that is not built. For
// example, a stored Voicemail type with that tab hidden leads to Keypad when the dialer is shown.
void PhoneTabBarController::switchToTab(int64_t tabViewType) {
    KQLogDefault(PHDefaultLog(), "-[PhoneTabBarController switchToTab:%d]", static_cast<int>(tabViewType));
    // Returns the controller that sits in the bar, so Favorites and Recents give their navigation
    // controllers. viewControllerForTabViewType gives the content controllers instead, and those
    // two would fail the membership test below.
    auto controllerFor = [this](int64_t type) -> std::shared_ptr<UXViewController> {
        switch (type) {
        case PhoneTabViewTypeFavorites: return favoritesNavigationController_;
        case PhoneTabViewTypeRecents: return recentsNavigationController_;
        case PhoneTabViewTypeContacts: return contactsViewController_;
        case PhoneTabViewTypeKeypad: return keypadViewController_;
        case PhoneTabViewTypeVoicemail: return voicemailViewController_;
        default: return nullptr;
        }
    };
    auto built = [this](const std::shared_ptr<UXViewController>& c) {
        return c && std::find(viewControllers().begin(), viewControllers().end(), c) != viewControllers().end();
    };
    auto target = controllerFor(tabViewType);
    // One fallback to the default tab; a missing default selects nothing.
    if (!built(target)) {
        int64_t fallback = defaultTabViewType();
        target = controllerFor(fallback);
        if (!built(target)) {
            KQLogError(PHDefaultLog(), "Neither tab %d nor the default tab %d is built; selecting nothing",
                       static_cast<int>(tabViewType), static_cast<int>(fallback));
            return;
        }
    }
    // Asking for the tab already shown does nothing, so its navigation stack is not popped and no
    // new activity update is queued.
    if (target != UXTabBarController::selectedViewController()) selectViewController(target);
}

int64_t PhoneTabBarController::tabTypeForViewController(const std::shared_ptr<UXViewController>& controller) const {
    // By identity, in tab order: a missing controller matches a missing tab.
    if (controller == favoritesNavigationController_) return PhoneTabViewTypeFavorites;
    if (controller == recentsNavigationController_) return PhoneTabViewTypeRecents;
    if (controller == contactsViewController_) return PhoneTabViewTypeContacts;
    if (controller == keypadViewController_) return PhoneTabViewTypeKeypad;
    if (controller == voicemailViewController_) return PhoneTabViewTypeVoicemail;
    KQHandleInternalInconsistency(KQFormat("Unknown view controller: %@", controller ? controller->description() : std::string()));
    return 0;
}

// Meaningful only while something is selected, because a null selection is compared like any other
// pointer and can match a tab that is not built.
int64_t PhoneTabBarController::currentTabViewType() const {
    return tabTypeForViewController(UXTabBarController::selectedViewController());
}

// Returns the screen itself, never the navigation controller around it, so callers can cast the
// result to the screen interfaces. The result is null for a known tab that is not built.
std::shared_ptr<UXViewController> PhoneTabBarController::viewControllerForTabViewType(int64_t tabViewType) const {
    switch (tabViewType) {
    case PhoneTabViewTypeNone: return nullptr;
    case PhoneTabViewTypeFavorites: return favoritesViewController_;
    case PhoneTabViewTypeRecents: return recentsViewController_;
    case PhoneTabViewTypeContacts: return contactsViewController_;
    case PhoneTabViewTypeKeypad: return keypadViewController_;
    case PhoneTabViewTypeVoicemail: return voicemailViewController_;
    default:
        KQHandleInternalInconsistency(KQFormat("Unknown tab type: %u", static_cast<unsigned>(tabViewType)));
        return nullptr;
    }
}

// Selecting.

void PhoneTabBarController::selectViewController(const std::shared_ptr<UXViewController>& controller) {
    UXTabBarController::setSelectedViewController(controller);
    didSelectViewController();
}

// The common end of a selection, reached from selectViewController and from installTabs when the
// install changed the selected tab. It relies on the base class already holding the new selection,
// since each step reads the current tab from there.
void PhoneTabBarController::didSelectViewController() {
    popCurrentNavigationControllerToRootViewControllerIfAppropriate();
    applyBarLook();
    int64_t tab = currentTabViewType();
    // The type is captured by value, so the background block never touches the controller.
    KQQueue::global()->async([tab] {
        KQLogDefault(PHDefaultLog(), "Activity continuity - Activity needs saving as the tab bar tab changed to %d",
                     static_cast<int>(tab));
    });
    // An interface object: made, marked current and updated on the main queue.
    std::weak_ptr<PhoneTabBarController> weak = kq::weakSelf(this);
    // The block may run after the controller is gone, hence the weak reference. It saves the tab
    // selected when it runs, so two quick switches both record the later tab.
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (!self->userActivity_) {
            self->userActivity_ = std::make_shared<UXUserActivity>(PHPhoneUserActivityType, KQDictionary{});
            UXUserActivityStore::sharedStore().becomeCurrent(self->userActivity_);
        }
        self->updateUserActivityState(*self->userActivity_);
    });
    // A selection made between suspend and resume, such as one from a link, clears the flag, so
    // applicationDidResume does not replace it with the stored tab.
    shouldSwitchToMostRecentViewType_ = false;
    transitionCompleted();
}

void PhoneTabBarController::updateUserActivityState(UXUserActivity& activity) const {
    int64_t tab = currentTabViewType();
    KQLogDefault(PHDefaultLog(), "Activity continuity - Saving out currentTabType %d", static_cast<int>(tab));
    // The selected screen's title, already in the user's language: the title its tab shows.
    auto item = itemForTabViewType(tab);
    // The visible title wins, and the internal title stands in when it is empty, as it can be for
    // an item with only an image. Without an item the title is empty.
    activity.title.format = !item ? std::string() : !item->title().empty() ? item->title() : item->internalTitle();
    // handleUserActivityContinuation reads this same key and accepts only an integer, so key and
    // value type must change together.
    activity.userInfo = KQDictionary{{KQValue(PHLastTabTypeKey), KQValue(tab)}};
}

// Only Favorites and Recents own a navigation controller here, so the other tabs keep whatever
// they were showing. The pop is not animated, as it happens while the tab is changing or the app
// is resuming.
void PhoneTabBarController::popCurrentNavigationControllerToRootViewControllerIfAppropriate() {
    int64_t tab = currentTabViewType();
    if (tab == PhoneTabViewTypeFavorites && favoritesNavigationController_)
        favoritesNavigationController_->popToRootViewControllerAnimated(false);
    if (tab == PhoneTabViewTypeRecents && recentsNavigationController_)
        recentsNavigationController_->popToRootViewControllerAnimated(false);
}

void PhoneTabBarController::applyBarLook() {
    auto app = phoneApplication();
    // A nonzero interface style leaves the bar and barTransparent_ untouched.
    if (!app || app->userInterfaceStyle() != 0) return;
    barTransparent_ = currentTabViewType() == PhoneTabViewTypeKeypad;
    // The Keypad's pad shows through its bar; every other tab has the standard bar.
    const auto& bar = tabBar();
    // Both branches set the same properties except translucency, because one bar serves all tabs
    // and would otherwise carry the keypad's look to the next tab. A property added to one branch
    // needs its counterpart in the other.
    if (barTransparent_) {
        bar->setBackgroundImage(UXImage::imageWithOperations({1, 1}, 1, false, {}));
        bar->setBarTintColor(UXColor::clearColor());
        bar->setTranslucent(true);
        bar->_setHidesShadow(true);
    } else {
        bar->setBarTintColor(nullptr);
        bar->_setHidesShadow(false);
        bar->setBackgroundImage(nullptr);
    }
}

// The target screen can veto the selection, and then no notification is sent. Tapping the tab
// already shown is allowed but posts nothing, since the base class still reports the old selection
// here and the two are equal.
bool PhoneTabBarController::tabBarControllerShouldSelectViewController(const std::shared_ptr<UXViewController>& controller) {
    if (auto* tab = dynamic_cast<PhoneTabViewController*>(controller.get());
        tab && !tab->tabBarControllerShouldSelectViewController(*this))
        return false;
    if (controller != UXTabBarController::selectedViewController())
        KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationDidChangeTabBarSelectionNotification,
                                                                  controller.get());
    return true;
}

// Suspension.

void PhoneTabBarController::applicationWillSuspend() {
    int64_t tab = currentTabViewType();
    PHPreferencesSetValueInDomain(PHLastTabTypeKey, KQValue(tab), std::string(WXBundleIdentifierCallwrightApplication));
    KQLogDefault(PHDefaultLog(), "Wrote out last tab type: %d", static_cast<int>(tab));
    shouldSwitchToMostRecentViewType_ = true;
}

void PhoneTabBarController::applicationDidResume() {
    // Popping comes first so that it applies to the tab that was showing at suspend, even if the
    // next line then switches to another.
    popCurrentNavigationControllerToRootViewControllerIfAppropriate();
    if (shouldSwitchToMostRecentViewType_) switchToMostRecentlyUsedTabType();
}

void PhoneTabBarController::switchToMostRecentlyUsedTabType() {
    int64_t tab = defaultTabViewType();
    KQValue stored = PHPreferencesGetValueInDomain(PHLastTabTypeKey, std::string(WXBundleIdentifierCallwrightApplication));
    // With nothing stored, or a value that is not a number, the default tab stays. The number is
    // not range-checked here because switchToTab handles unknown types.
    if (stored.isNumber()) tab = stored.integerValue();
    KQLogDefault(PHDefaultLog(), "Resuming to tab type: %d", static_cast<int>(tab));
    switchToTab(tab);
}

// URLs and activities.

void PhoneTabBarController::handleURL(const KQURL& url) {
    std::string scheme = url.scheme();
    // Schemes are compared in lower case, so VMShow matches vmshow. The lambda takes unsigned char
    // because std::tolower is undefined for negative values other than EOF.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    std::shared_ptr<UXViewController> tab;
    if (scheme == "search") {
        tab = contactsViewController_;
    } else if (scheme == "vmshow") {
        auto app = phoneApplication();
        if (!app || !app->hasEnhancedVoicemail()) return;
        auto* dashlo = dynamic_cast<PhoneDashloManaging*>(CallwrightApplication::dashloManager().get());
        if (dashlo && dashlo->dashloWindow()) {
            // Any app may send this link: only a plain message number reaches the car screen.
            if (auto number = PHVoicemailNavigationController::messageNumberForURL(url))
                KQNotificationCenter::defaultCenter().postNotificationName(
                    PHDashloVoicemailViewControllerPlayVoicemailEventNotification, nullptr,
                    {{KQValue(kPHDashloVoicemailViewControllerVoicemailIDKey), KQValue(*number)}});
            // While the dashlo window exists the link ends here, with or without a usable number,
            // and the phone's own tab stays as it is.
            return;
        }
        tab = voicemailViewController_;
    } else if (scheme == "callwright-recents") {
        tab = recentsNavigationController_;
    } else if (scheme == "callwright-favorites") {
        tab = favoritesNavigationController_;
    }
    if (!tab) return;
    switchToTab(tabTypeForViewController(tab));
    // For Recents and Favorites the variable tab is the navigation controller, so the type is used
    // to reach the content controller that can take the link.
    auto content = viewControllerForTabViewType(tabTypeForViewController(tab));
    if (auto* screen = dynamic_cast<PhoneTabViewController*>(content.get()); screen && screen->respondsToHandleURL())
        screen->handleURL(url);
}

// Returns false when the activity cannot be used, leaving the tab unchanged. A contact card is
// checked first, then an attached interaction, and otherwise a saved tab type is expected in the
// user info.
bool PhoneTabBarController::handleUserActivityContinuation(const UXUserActivity& activity) {
    std::string type = activity.activityType, viewing = PHViewingCardActivityType;
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    int64_t tab = 0;
    if (lower(type) == lower(viewing)) {
        KQLogDefault(PHDefaultLog(), "Activity continuity - com.orvane.Contacts.ViewingCard activity");
        auto app = phoneApplication();
        auto cardfile = app ? app->cardfile() : nullptr;
        // The person is looked up before any tab switch, so a failed match leaves the user where
        // they were.
        auto person = cardfile ? cardfile->personMatchingUserActivityUserInfo(activity.userInfo) : nullptr;
        if (!person) {
            KQLogError(PHDefaultLog(),
                       "Unable to open a ViewingCard activity, as KDCardfileFindPersonMatchingUserActivityUserInfo returned nil for %@",
                       KQValue(activity.userInfo).description());
            return false;
        }
        KQLogDefault(PHDefaultLog(), "Activity continuity - Resuming to person: %d", static_cast<int>(person->legacyIdentifier()));
        switchToTab(PhoneTabViewTypeContacts);
        if (auto contacts = contactsScreen()) contacts->showCardForContactAnimated(person, false);
        return true;
    }
    if (activity.interaction) {
        // The intent class is found by name: where the platform has none, no intent is one.
        const KQClass* playVoicemail = KQClass::named("UXPlayVoicemailIntent");
        const auto& intent = activity.interaction->intent;
        if (!playVoicemail || !intent || !intent->isKindOfClass(playVoicemail)) return false;
        KQLogDefault(PHDefaultLog(), "Activity continuity - Play voicemail activity");
        tab = PhoneTabViewTypeVoicemail;
    } else {
        KQLogDefault(PHDefaultLog(), "Activity continuity - Phone activity");
        KQValue stored = activity.userInfo.get(KQValue(PHLastTabTypeKey));
        tab = stored.isInteger() ? stored.integerValue() : 0;
        // Zero covers a missing key, a value that is not an integer and a stored zero. Any other
        // number goes to switchToTab, which falls back to the default tab if it is unknown.
        if (tab == 0) return false;
    }
    KQLogDefault(PHDefaultLog(), "Activity continuity - Resuming to tab type: %d", static_cast<int>(tab));
    switchToTab(tab);
    return true;
}

// Asks the content controller, so Recents and Favorites are judged by the screen inside their
// navigation controller. A screen without PhoneSnapshotting counts as no.
bool PhoneTabBarController::shouldSnapshot() const {
    auto content = viewControllerForTabViewType(currentTabViewType());
    auto* screen = dynamic_cast<const PhoneSnapshotting*>(content.get());
    return screen && screen->shouldSnapshot();
}

void PhoneTabBarController::prepareForSnapshot() {
    auto content = viewControllerForTabViewType(currentTabViewType());
    if (auto* screen = dynamic_cast<PhoneSnapshotting*>(content.get())) screen->prepareForSnapshot();
}

int64_t PhoneTabBarController::statusBarStyle() {
    auto app = phoneApplication();
    return app && app->userInterfaceStyle() == 2 ? 1 : 0;
}

// Unlike shouldSnapshot, this asks the controller that sits in the bar. Without PhoneSnapshotting
// there is no name at all, which differs from an empty one.
std::optional<std::string> PhoneTabBarController::defaultPNGName() const {
    auto selected = UXTabBarController::selectedViewController();
    auto* screen = dynamic_cast<const PhoneSnapshotting*>(selected.get());
    if (!screen) return std::nullopt;
    return screen->defaultPNGName();
}

void PhoneTabBarController::transitionCompleted() {
    auto selected = UXTabBarController::selectedViewController();
    // The call is made by selector name, so a screen needs no shared interface to be told and one
    // that lacks the method is skipped.
    if (selected && KQSelectors::respondsToSelector(selected.get(), "transitionCompleted"))
        KQSelectors::perform(selected, "transitionCompleted");
}

std::shared_ptr<PhoneContactsScreen> PhoneTabBarController::contactsScreen() const {
    return std::dynamic_pointer_cast<PhoneContactsScreen>(contactsViewController_);
}

// Null if Recents is not built, is not a PhoneTabViewController, or its scroll view is not a
// table. Each cast passes null along.
std::shared_ptr<UXTableView> PhoneTabBarController::recentsTableView() const {
    auto recents = std::dynamic_pointer_cast<PhoneTabViewController>(recentsViewController_);
    return recents ? std::dynamic_pointer_cast<UXTableView>(recents->scrollViewForTesting()) : nullptr;
}

// Badges.

void PhoneTabBarController::_startListeningForBadgeChangedNotifications(const std::shared_ptr<UXViewController>& controller) {
    // One observer per controller: a second start for the same address is ignored, so an existing
    // token is never overwritten and lost.
    if (!controller || badgeObservers_.count(controller.get())) return;
    std::weak_ptr<PhoneTabBarController> weak = kq::weakSelf(this);
    badgeObservers_[controller.get()] = KQNotificationCenter::defaultCenter().addObserver<PhoneTabBarController>(
        weak, PHBadgeChangedNotification, controller.get(), nullptr,
        [](PhoneTabBarController& self, const KQNotification&) { self._badgeChanged(); });
}

void PhoneTabBarController::_stopListeningForBadgeChangedNotifications(const std::shared_ptr<UXViewController>& controller) {
    if (!controller) return;
    auto found = badgeObservers_.find(controller.get());
    if (found == badgeObservers_.end()) return;
    KQNotificationCenter::defaultCenter().removeObserver(found->second);
    badgeObservers_.erase(found);
}

// The token lives in the state shared through phoneProcessState, not in this object, so one
// registration serves that whole state and later calls return at once.
void PhoneTabBarController::registerForBadgeUpdateNotification() {
    auto& state = phoneProcessState();
    if (state.localeBadgeObserver) return;
    std::weak_ptr<PhoneTabBarController> weak = kq::weakSelf(this);
    // If no shared_ptr owns the controller, nothing is stored, so a later call can still register.
    if (weak.expired()) return;
    state.localeBadgeObserver = KQNotificationCenter::defaultCenter().addObserver<PhoneTabBarController>(
        weak, PhoneApplicationLocaleChangedNotification, nullptr, nullptr,
        [](PhoneTabBarController& self, const KQNotification&) { self._badgeChanged(); });
}

void PhoneTabBarController::_badgeChanged() {
    KQLogDefault(PHDefaultLog(), "PhoneTabBarController badge changed notification %@", className());
    _updateAllBadges(false);
}

std::shared_ptr<UXTabBarItem> PhoneTabBarController::itemForTabViewType(int64_t tabViewType) const {
    auto found = items_.find(tabViewType);
    return found == items_.end() ? nullptr : found->second;
}

// Rewrites the Recents and Voicemail badges from their screens, then announces the change. With
// deferred set, the badges are written now and again on a later main-queue turn through
// _badgeChanged. That second pass is not deferred, so the cycle ends there and the notification is
// posted once, by the second pass.
void PhoneTabBarController::_updateAllBadges(bool deferred) {
    registerForBadgeUpdateNotification();
    auto setBadge = [this](int64_t type, const std::shared_ptr<UXViewController>& controller) {
        auto* badgeable = dynamic_cast<const PhoneBadgeable*>(controller.get());
        auto item = itemForTabViewType(type);
        // A screen that reports no badge, or a tab whose item is not cached yet, is passed over
        // and its item left as it was.
        if (!badgeable || !item) return;
        PHBadge badge = badgeable->badge();
        item->setBadgeValue(PHBadgeString(badge.exact, badge.count));
    };
    if (recentsViewController_) setBadge(PhoneTabViewTypeRecents, recentsViewController_);
    if (voicemailViewController_) setBadge(PhoneTabViewTypeVoicemail, voicemailViewController_);
    if (deferred) {
        std::weak_ptr<PhoneTabBarController> weak = kq::weakSelf(this);
        KQQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->_badgeChanged();
        });
        return;
    }
    KQNotificationCenter::defaultCenter().postNotificationName(PHRootViewControllerApplicationBadgeChangedNotification);
}
