#include "platform/settingskit/XTRootNavigationController.h"

#include "platform/settingskit/XTSplitViewController.h"

KQ_REGISTER_CLASS(XTRootNavigationController)

std::shared_ptr<XTRootNavigationController> XTRootNavigationController::init() {
    auto root = std::shared_ptr<XTRootNavigationController>(new XTRootNavigationController());
    root->_initWithRootViewController(nullptr);
    return root;
}

void XTRootNavigationController::popRecursivelyToRootController() {
    XTPopRecursivelyToRootController(std::static_pointer_cast<UXNavigationController>(shared_from_this()));
}
