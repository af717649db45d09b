#pragma once

// The tab bar's hide and show with a transition, and the navigation
// controller's bottom toolbar with the items of the controller on top.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

// Transitions the bar moves with; any other code hides or shows without one.
inline constexpr int64_t UXTabBarTransitionHide = 9;
inline constexpr int64_t UXTabBarTransitionShow = 12;

void UXTabBarControllerHideBarWithTransition(UXTabBarController& controller, int64_t transition);
void UXTabBarControllerShowBarWithTransition(UXTabBarController& controller, int64_t transition);
bool UXTabBarControllerIsBarHidden(UXTabBarController& controller);
// The transition of the last hide or show; none before the first.
std::optional<int64_t> UXTabBarControllerLastBarTransition(UXTabBarController& controller);
// The tab bar controller holding `controller` (through its parents); none outside one.
std::shared_ptr<UXTabBarController> UXViewControllerTabBarController(const UXViewController& controller);

void UXViewControllerSetToolbarItems(UXViewController& controller, std::vector<std::shared_ptr<UXBarButtonItem>> items);
std::vector<std::shared_ptr<UXBarButtonItem>> UXViewControllerToolbarItems(UXViewController& controller);
// Hidden until shown.
bool UXNavigationControllerIsToolbarHidden(UXNavigationController& navigation);
void UXNavigationControllerSetToolbarHiddenAnimated(UXNavigationController& navigation, bool hidden, bool animated);
// The items the toolbar shows: the top controller's, none while hidden.
std::vector<std::shared_ptr<UXBarButtonItem>> UXNavigationControllerVisibleToolbarItems(UXNavigationController& navigation);

// The toolbar's stretching gap between items.
inline constexpr auto UXBarButtonSystemItemFlexibleSpace = static_cast<UXBarButtonSystemItem>(5);
