/*
 * Creates the navigation controller first and then runs the base initialiser, so the object
 * already has an owner during set-up.
 */
#include "companion/shell/ZEBNavigationController.h"

KQ_REGISTER_CLASS(ZEBNavigationController)

std::shared_ptr<ZEBNavigationController> ZEBNavigationController::initWithRootViewController(
    const std::shared_ptr<UXViewController>& root) {
    auto navigation = std::shared_ptr<ZEBNavigationController>(new ZEBNavigationController());
    navigation->_initWithRootViewController(root);
    return navigation;
}
