/*
 * Keeps bar state beside the controllers, in function-local side tables looked up by controller.
 * Hiding or showing the tab bar changes the bar at once and records the transition code. The
 * toolbar pairs a shown flag per navigation controller with items per view controller, and the two
 * meet when the visible items are asked for.
 */
#include "platform/ui/UXBarVisibility.h"

#include "platform/ui/UXSideState.h"

namespace {

UXSideState<std::optional<int64_t>>& tabBarTransitions() {
    static UXSideState<std::optional<int64_t>> state;
    return state;
}
UXSideState<std::vector<std::shared_ptr<UXBarButtonItem>>>& toolbarItems() {
    static UXSideState<std::vector<std::shared_ptr<UXBarButtonItem>>> state;
    return state;
}
UXSideState<bool>& toolbarShown() {
    static UXSideState<bool> state;
    return state;
}

}  // namespace

void UXTabBarControllerHideBarWithTransition(UXTabBarController& controller, int64_t transition) {
    controller.tabBar()->setHidden(true);
    // No motion starts here; codes other than the two named ones are recorded too.
    tabBarTransitions().of(controller) = transition;
}

void UXTabBarControllerShowBarWithTransition(UXTabBarController& controller, int64_t transition) {
    controller.tabBar()->setHidden(false);
    tabBarTransitions().of(controller) = transition;
}

bool UXTabBarControllerIsBarHidden(UXTabBarController& controller) { return controller.tabBar()->isHidden(); }

std::optional<int64_t> UXTabBarControllerLastBarTransition(UXTabBarController& controller) {
    auto found = tabBarTransitions().find(controller);
    return found ? *found : std::nullopt;
}

std::shared_ptr<UXTabBarController> UXViewControllerTabBarController(const UXViewController& controller) {
    // The walk starts at the parent, so a tab bar controller is not its own answer, and the
    // nearest one wins.
    for (auto parent = controller.parentViewController(); parent; parent = parent->parentViewController())
        if (auto tabs = kq::as<UXTabBarController>(parent)) return tabs;
    return nullptr;
}

void UXViewControllerSetToolbarItems(UXViewController& controller, std::vector<std::shared_ptr<UXBarButtonItem>> items) {
    toolbarItems().of(controller) = std::move(items);
}

std::vector<std::shared_ptr<UXBarButtonItem>> UXViewControllerToolbarItems(UXViewController& controller) {
    auto found = toolbarItems().find(controller);
    return found ? *found : std::vector<std::shared_ptr<UXBarButtonItem>>{};
}

bool UXNavigationControllerIsToolbarHidden(UXNavigationController& navigation) {
    auto found = toolbarShown().find(navigation);
    // The table stores shown, not hidden, so a controller without an entry counts as hidden.
    return !found || !*found;
}

void UXNavigationControllerSetToolbarHiddenAnimated(UXNavigationController& navigation, bool hidden, bool) {
    toolbarShown().of(navigation) = !hidden;
}

std::vector<std::shared_ptr<UXBarButtonItem>> UXNavigationControllerVisibleToolbarItems(UXNavigationController& navigation) {
    // Hidden wins over items: they stay stored with their controller and come back when the
    // toolbar is shown.
    if (UXNavigationControllerIsToolbarHidden(navigation)) return {};
    auto top = navigation.topViewController();
    return top ? UXViewControllerToolbarItems(*top) : std::vector<std::shared_ptr<UXBarButtonItem>>{};
}
