#pragma once

// The health interface kit's tab bar controller: the toolkit's tabs. It has
// no delegate handling of its own, so a subclass that is its own delegate
// answers every tap itself.

#include <memory>

#include "platform/ui/UXTabBarController.h"

class XJTabBarController : public UXTabBarController {
    KQ_CLASS(XJTabBarController, UXTabBarController)

public:
    static std::shared_ptr<XJTabBarController> init();

protected:
    XJTabBarController() = default;
    void _initXJTabBarController();
};
