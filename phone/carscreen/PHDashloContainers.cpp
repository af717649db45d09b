/*
 * Sets up the controllers behind the car window and decides when the navigation bar shows. The
 * menu's item list is filled when the menu is created, and loading its view turns each class name
 * in that list into a live controller and a tab. Items whose class cannot be made are dropped, so
 * list and tabs stay in step. The root controller acts as the navigation controller's delegate and
 * hides the bar whenever the menu itself is on show. The menu can also serve the same items as
 * table rows, where selecting a row pushes that item's controller instead of switching tabs.
 */
#include "phone/carscreen/PHDashloContainers.h"

#include "phone/PhoneApplication.h"
#include "phone/carscreen/PHDashloGenericViewControllers.h"
#include "phone/carscreen/PHDashloVoicemailManager.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "platform/contactsinterface/PCDravelContactsViewControllers.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(PHDashloRootContainerViewController)
KQ_REGISTER_CLASS(PHDashloMainMenuContainerViewController)

namespace {
constexpr UXViewAutoresizing kFlexibleSize =
    UXViewAutoresizing(uint64_t(UXViewAutoresizing::FlexibleWidth) | uint64_t(UXViewAutoresizing::FlexibleHeight));
// Used both to dequeue a cell and to create one; the two must match or no cell is ever reused.
constexpr const char kMenuCellIdentifier[] = "PHDashloMainMenuContainerViewController";

// Ties the named view to all four edges of its superview. In the format strings "|" means the
// superview, so the view must already have been added to one, and container plays no part in the
// result. The name must also be a key of views.
void pin(const std::shared_ptr<UXView>& container, const std::string& name,
         const std::map<std::string, std::shared_ptr<UXView>>& views) {
    std::vector<UXLayoutConstraintRef> constraints;
    // For the name "view" this gives "|[view]|" for left and right and "V:|[view]|" for top and
    // bottom, both without spacing.
    for (const std::string& format : {"|[" + name + "]|", "V:|[" + name + "]|"})
        for (auto& c : UXLayoutConstraint::constraintsWithVisualFormat(format, {}, views)) constraints.push_back(c);
    (void)container;
    UXLayoutConstraint::activateConstraints(constraints);
}
}  // namespace

std::string PHDashloLocalizedString(const std::string& key) {
    // Without a main bundle the result is an empty string, so callers can use it as a title
    // unchecked.
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, std::string(), PHDashloStringTable) : std::string();
}

// MARK: - Root container

std::shared_ptr<PHDashloRootContainerViewController> PHDashloRootContainerViewController::init() {
    // The constructor is protected, so std::make_shared could not call it. Initialisation runs
    // only once a shared_ptr owns the object, because shared_from_this() needs that owner.
    auto made = std::shared_ptr<PHDashloRootContainerViewController>(new PHDashloRootContainerViewController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return made;
}

void PHDashloRootContainerViewController::loadView() {
    auto root = UXView::initWithFrame({0, 0, 200, 120});
    // The 1.0 matters: 1 / 3 in integers would be 0, which is black instead of dark grey.
    root->setBackgroundColor(UXColor::colorWithWhiteAlpha(1.0 / 3, 1));
    setView(root);
    menu_ = PHDashloMainMenuContainerViewController::init();
    auto navigation = UXNavigationController::initWithRootViewController(menu_);
    // Two casts are needed: shared_from_this() yields a base pointer, which goes down to this
    // class first and then across to the delegate interface.
    navigation->setDelegate(std::static_pointer_cast<UXNavigationControllerDelegate>(
        std::static_pointer_cast<PHDashloRootContainerViewController>(shared_from_this())));
    // pin() places this view by constraints; constraints made from its autoresizing mask as well
    // would conflict with them.
    navigation->view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The car's screens are laid out from their view's top (the player by its constraints): an opaque
    // bar puts that top below the bar rather than the content under it.
    navigation->navigationBar()->setTranslucent(false);
    // The car's own dark bar, as its tab bar, with white titles.
    navigation->navigationBar()->setBarStyle(1);
    // The menu's own item: its view may be loaded by now, and its navigation item is then the selected tab's.
    menu_->UXViewController::navigationItem()->setTitle(PHDashloLocalizedString("PHONE"));
    // Asking for the view makes the menu load it if it has not yet done so, which also creates the
    // tabs and their controllers.
    menu_->view()->setAutoresizingMask(kFlexibleSize);
    addChildViewController(navigation);
    root->addSubview(navigation->view());
    wrapper_ = navigation;
    // Has to follow addSubview(), since the constraints refer to the superview.
    pin(root, "view", {{"view", navigation->view()}});
}

void PHDashloRootContainerViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    // wrapper_ is null until loadView() has run. The bar is hidden without animation so that it is
    // not seen sliding away as the window comes up.
    if (wrapper_) wrapper_->setNavigationBarHiddenAnimated(true, false);
}

void PHDashloRootContainerViewController::navigationControllerWillShowViewControllerAnimated(
    UXNavigationController& navigationController, const std::shared_ptr<UXViewController>& shown, bool animated) {
    // The bottom of the stack is the menu, so the test is by identity with the first controller.
    // With the stack [menu, details], showing details brings the bar in with its way back, and
    // returning to the menu hides it again. An empty stack counts as not being the menu.
    const auto& stack = navigationController.viewControllers();
    if (!stack.empty() && stack.front() == shown) {
        KQLogDefault(PHDefaultLog(), "-> Hiding the navigation bar.");
        navigationController.setNavigationBarHiddenAnimated(true, animated);
    } else {
        KQLogDefault(PHDefaultLog(), "-> Showing the navigation bar.");
        navigationController.setNavigationBarHiddenAnimated(false, animated);
    }
}

std::vector<std::shared_ptr<UXResponder>> PHDashloRootContainerViewController::preferredFocusEnvironments() {
    // The navigation controller is the first child added by loadView(), so focus is handed to it
    // and from there to whatever it shows.
    if (!childViewControllers().empty()) return {childViewControllers().front()};
    return UXViewController::preferredFocusEnvironments();
}

// MARK: - Main menu

std::shared_ptr<PHDashloMainMenuContainerViewController> PHDashloMainMenuContainerViewController::init() {
    auto made = std::shared_ptr<PHDashloMainMenuContainerViewController>(new PHDashloMainMenuContainerViewController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // Done at creation because loadView() reads the list to build the tabs; an empty list would
    // give a menu without any.
    made->_initializeRootViewControllerDictionaries();
    return made;
}

void PHDashloMainMenuContainerViewController::_initializeRootViewControllerDictionaries() {
    struct Row {
        const char* key;
        const char* icon;
        const char* controller;
    };
    // The order here is the order of the tabs and rows. Titles are localised when the list is
    // filled, but the controllers stay plain class names until loadView() looks them up, so a
    // misspelt name shows only at run time, as a logged and skipped item.
    static constexpr Row rows[] = {
        {"FAVORITES", "dashlo-menu-favorites", "PHDashloFavoritesViewController"},
        {"RECENTS", "dashlo-menu-recents", "PHDashloRecentsViewController"},
        {"CONTACTS", "dashlo-menu-contacts", "PCDravelContactsListViewController"},
        {"KEYPAD", "dashlo-menu-keypad", "PHDashloDialerViewController"},
        {"VOICEMAIL", "dashlo-menu-voicemail", "PHDashloVoicemailViewController"},
    };
    // A repeated call starts afresh instead of doubling the items, and it also lets go of
    // controllers made earlier.
    items_.clear();
    // Voicemail must stay the last row, because it is left out by stopping one short. A new row
    // means changing both numbers.
    const size_t count = PHShouldHideVoicemailUI() ? 4 : 5;
    for (size_t i = 0; i < count; ++i)
        items_.push_back({PHDashloLocalizedString(rows[i].key), rows[i].icon, rows[i].controller, nullptr});
}

void PHDashloMainMenuContainerViewController::loadView() {
    // Laid out at the size the car reports (its screen's), which the menu's
    // views take as they are made; 400 × 240 only without a car screen.
    const auto car = UXScreen::_carScreen();
    // A car screen that reports a zero width or height is treated like no screen. Only the size is
    // taken; the origin is always 0, 0.
    const GRRect frame = car && car->bounds().width() > 0 && car->bounds().height() > 0
                             ? GRRect{0, 0, car->bounds().width(), car->bounds().height()}
                             : GRRect{0, 0, 400, 240};
    auto root = UXView::initWithFrame(frame);
    root->setBackgroundColor(UXColor::blackColor());
    setView(root);
    centralArea_ = UXView::initWithFrame(frame);
    centralArea_->setAutoresizingMask(kFlexibleSize);
    centralArea_->setBackgroundColor(UXColor::clearColor());
    centralArea_->setOpaque(false);
    root->addSubview(centralArea_);
    tabs_ = UXTabBarController::init();
    // The car's own dark bar under its black screen.
    tabs_->tabBar()->setBarStyle(1);
    tabs_->view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Gives the tab view a size at once, before the first layout pass applies the constraints.
    tabs_->view()->setFrame(centralArea_->bounds());
    auto self = std::static_pointer_cast<PHDashloMainMenuContainerViewController>(shared_from_this());
    addChildViewController(tabs_);
    tabs_->didMoveToParentViewController(self);
    centralArea_->addSubview(tabs_->view());
    // The tab view's superview is centralArea_, so it is that view's edges it is tied to;
    // centralArea_ itself follows root through its autoresizing mask.
    pin(root, "rootView", {{"rootView", tabs_->view()}, {"centerContainer", centralArea_}});

    std::vector<std::shared_ptr<UXViewController>> controllers;
    // By reference, because the new controller is stored back into the item.
    for (auto& item : items_) {
        const KQClass* cls = KQClass::named(item.controllerName);
        // Both an unknown class and a class that is not a view controller end as null here and are
        // skipped below.
        auto instance = cls ? kq::as<UXViewController>(cls->create()) : nullptr;
        if (!instance) {
            KQLogError(PHDefaultLog(), "Dashlo menu item %{public}@ has no controller class %{public}@; skipping it",
                       item.title, item.controllerName);
            continue;
        }
        instance->navigationItem()->setTitle(item.title);
        auto tabItem = UXTabBarItem::initWithTitleImage("", UXImageCallwrightAdditions::phDashloImageNamed(item.iconImageName));
        tabItem->setTag(0);
        tabItem->setTitle(item.title);
        // Only the list screens supply a badge. It is read once, as the tab is made.
        if (auto list = kq::as<PHDashloGenericTableViewController>(instance)) tabItem->setBadgeValue(list->badgeString());
        instance->setTabBarItem(tabItem);
        item.controllerInstance = instance;
        controllers.push_back(instance);
    }
    // Keeps row i and tab i the same item. If the second of five classes were missing, four items
    // would remain and the third would move up to index 1.
    std::erase_if(items_, [](const PHDashloMenuItem& item) { return !item.controllerInstance; });
    tabs_->setViewControllers(controllers);
    tabs_->setDelegate(std::static_pointer_cast<UXTabBarControllerDelegate>(self));
}

bool PHDashloMainMenuContainerViewController::tabBarControllerShouldSelectViewController(
    UXTabBarController&, const std::shared_ptr<UXViewController>& controller) {
    // Returning true lets the tab change. The voicemail tab alone is treated specially, and it is
    // recognised by its exact class name.
    if (!controller || controller->className() != "PHDashloVoicemailViewController") return true;
    if (PHDashloVoicemailManager::sharedVoicemailManager()->isMerrowlyAvailable()) return true;
    KQLogDefault(PHDefaultLog(), "Dashlo Voicemail Tab Selected, but visual voicemail is not available. Calling voicemail instead.");
    auto app = kq::as<PhoneApplication>(UXApplication::sharedApplication());
    const bool started = app && app->dialVoicemail();
    // If the voicemail call started, the current tab stays selected. If it could not start, or the
    // application object is of another type, the voicemail tab opens after all.
    return !started;
}

int64_t PHDashloMainMenuContainerViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) {
    // Before loadView() this counts every configured item, afterwards only those with a
    // controller.
    return static_cast<int64_t>(items_.size());
}

std::shared_ptr<UXTableViewCell> PHDashloMainMenuContainerViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                        UXIndexPath path) {
    if (path.row < 0 || static_cast<size_t>(path.row) >= items_.size()) return nullptr;
    auto cell = kq::as<PHDashloHardwareMenuTableViewCell>(table.dequeueReusableCellWithIdentifier(kMenuCellIdentifier));
    // Reached when there is no cell to reuse or the one returned is of another type.
    if (!cell) cell = PHDashloHardwareMenuTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, kMenuCellIdentifier);
    const auto& item = items_[static_cast<size_t>(path.row)];
    cell->mainLabel()->setText(item.title);
    cell->iconImageView()->setImage(UXImageCallwrightAdditions::phDashloImageNamed(item.iconImageName));
    return cell;
}

void PHDashloMainMenuContainerViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (path.row < 0 || static_cast<size_t>(path.row) >= items_.size()) return;
    const auto& item = items_[static_cast<size_t>(path.row)];
    auto controller = item.controllerInstance;
    // For the contacts browser its current top controller is pushed in its place and keeps its own
    // title; other controllers take the item's title.
    if (auto browser = kq::as<PCDravelContactsBrowserViewController>(controller)) controller = browser->topViewController();
    else if (controller) controller->navigationItem()->setTitle(item.title);
    table.deselectRowAtIndexPathAnimated(path, false);
    // The row is deselected but marked again as highlighted, so it stays visible which item was
    // opened.
    table._highlightRowAtIndexPathAnimatedScrollPosition(path, false, 0);
    // Nothing is pushed before loadView() has made the controllers, or when the menu is not inside
    // a navigation controller.
    if (auto navigation = navigationController(); navigation && controller) navigation->pushViewControllerAnimated(controller, true);
}

const std::shared_ptr<UXNavigationItem>& PHDashloMainMenuContainerViewController::navigationItem() {
    // The result changes with the selected tab, so a title set through it lands on that tab's
    // item. The root controller names the base class explicitly to reach the menu's own item.
    if (tabs_)
        if (const auto& selected = tabs_->selectedViewController()) return selected->navigationItem();
    return UXViewController::navigationItem();
}

std::vector<std::shared_ptr<UXResponder>> PHDashloMainMenuContainerViewController::preferredFocusEnvironments() {
    if (tabs_) return {tabs_};
    return UXViewController::preferredFocusEnvironments();
}
