#include "platform/settingskit/XTSplitViewController.h"

KQ_REGISTER_CLASS(XTSplitViewController)

std::shared_ptr<XTSplitViewController> XTSplitViewController::init() {
    auto split = std::shared_ptr<XTSplitViewController>(new XTSplitViewController());
    split->_initWithNibNameBundle(std::nullopt, nullptr);
    return split;
}

void XTSplitViewController::setViewControllers(const std::vector<std::shared_ptr<UXViewController>>& controllers) {
    for (auto old : std::vector<std::shared_ptr<UXViewController>>(childViewControllers())) {
        old->willMoveToParentViewController(nullptr);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        old->removeFromParentViewController();
    }
    for (const auto& controller : controllers) {
        addChildViewController(controller);
        view()->addSubview(controller->view());
        controller->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    }
}

void XTSplitViewController::_separate() {
    collapsed_ = false;
    auto delegate = delegate_.lock();
    const auto& children = childViewControllers();
    if (!delegate || children.empty()) return;
    auto secondary =
        delegate->splitViewControllerSeparateSecondaryViewControllerFromPrimaryViewController(*this, children.front());
    if (secondary && children.size() < 2) setViewControllers({children.front(), secondary});
}

void XTSplitViewController::_collapse() {
    collapsed_ = true;
    auto delegate = delegate_.lock();
    const auto children = childViewControllers();
    if (children.size() < 2) return;
    if (delegate &&
        delegate->splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(*this, children[1], children[0]))
        setViewControllers({children[0]});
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
