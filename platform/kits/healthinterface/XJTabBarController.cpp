#include "platform/kits/healthinterface/XJTabBarController.h"

std::shared_ptr<XJTabBarController> XJTabBarController::init() {
    auto controller = std::shared_ptr<XJTabBarController>(new XJTabBarController());
    controller->_initXJTabBarController();
    return controller;
}

void XJTabBarController::_initXJTabBarController() {
    _initTabBarController();
}
