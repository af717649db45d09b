/*
 * The base controller does the switching; this class adds word to at most one tab root per tap,
 * found by casting it to the observer type.
 */
#include "platform/kits/healthinterface/XJTabBarController.h"

#include "platform/kits/healthinterface/XJTabBarTapObserver.h"

std::shared_ptr<XJTabBarController> XJTabBarController::init() {
    auto controller = std::shared_ptr<XJTabBarController>(new XJTabBarController());
    controller->_initXJTabBarController();
    return controller;
}

void XJTabBarController::_initXJTabBarController() {
    _initTabBarController();
}

bool XJTabBarController::_tapTabAtIndex(size_t index) {
    // Both roots are read before the base call, since that call may move the selection. A tap the
    // base refuses tells nobody.
    const auto before = selectedViewController();
    const auto& tabs = viewControllers();
    const auto tapped = index < tabs.size() ? tabs[index] : nullptr;
    if (!UXTabBarController::_tapTabAtIndex(index)) return false;
    if (tapped == before) {
        if (auto observer = std::dynamic_pointer_cast<XJTabBarTapObserver>(tapped)) observer->didTapTabBarIcon();
    } else if (auto observer = std::dynamic_pointer_cast<XJTabBarTapObserver>(before)) {
        observer->didChangeToAnotherTab();
    }
    return true;
}
