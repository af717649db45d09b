#include "platform/settingskit/XTSplitViewController.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(XTSplitViewController)

std::shared_ptr<XTSplitViewController> XTSplitViewController::init() {
    auto split = std::shared_ptr<XTSplitViewController>(new XTSplitViewController());
    split->_initSplitViewController();
    return split;
}

void XTSplitViewController::_didPopToRoot() {
    if (auto delegate = navigationDelegate_.lock()) delegate->splitViewControllerDidPopToRootController(*this);
}

void XTPopRecursivelyToRootController(const std::shared_ptr<UXNavigationController>& navigationController) {
    if (!navigationController) return;
    for (const auto& controller : navigationController->viewControllers())
        if (auto nested = std::dynamic_pointer_cast<UXNavigationController>(controller)) XTPopRecursivelyToRootController(nested);
    navigationController->popToRootViewControllerAnimated(false);
}

void XTSplitViewController::showInitialViewController(const std::shared_ptr<UXViewController>& controller) {
    if (!controller || !container_) return;
    if (!isCollapsed()) container_->popToRootViewControllerAnimated(false);
    // Collapsed, a container that is not on the list's side holds only pages the user went back from:
    // the page chosen starts its stack again, so its back button names the list.
    if (isCollapsed() && !container_->parentViewController() && container_->topViewController() != controller) {
        container_->setViewControllersAnimated({controller}, true);
        return;
    }
    if (container_->topViewController() != controller) container_->pushViewControllerAnimated(controller, isCollapsed());
}
