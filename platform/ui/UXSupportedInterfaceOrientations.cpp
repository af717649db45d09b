/*
 * Walks down recursively through navigation and tab containers until a delegate or a plain
 * controller settles the mask.
 */
#include "platform/ui/UXSupportedInterfaceOrientations.h"

#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

UXInterfaceOrientationMask UXSupportedInterfaceOrientationsOfController(const std::shared_ptr<UXViewController>& controller) {
    // Also ends the recursion when a container has no top or selected controller.
    if (!controller) return UXInterfaceOrientationMask::All;
    // Containers are tested before UXInterfaceOrientationSource, so one that also implements that
    // interface is not asked for its own answer.
    if (auto navigation = std::dynamic_pointer_cast<UXNavigationController>(controller)) {
        if (auto answers = std::dynamic_pointer_cast<UXNavigationControllerOrientationDelegate>(navigation->delegate()))
            return answers->navigationControllerSupportedInterfaceOrientations(*navigation);
        return UXSupportedInterfaceOrientationsOfController(navigation->topViewController());
    }
    if (auto tabs = std::dynamic_pointer_cast<UXTabBarController>(controller))
        return UXSupportedInterfaceOrientationsOfController(tabs->selectedViewController());
    if (auto own = std::dynamic_pointer_cast<UXInterfaceOrientationSource>(controller)) return own->supportedInterfaceOrientations();
    return UXInterfaceOrientationMask::All;
}
