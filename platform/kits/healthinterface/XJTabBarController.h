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
    // The user's tap, as the base's; then a tab root that is an XJTabBarTapObserver
    // hears a tap on its own selected icon, and the root left behind hears the change.
    bool _tapTabAtIndex(size_t index);

protected:
    XJTabBarController() = default;
    void _initXJTabBarController();
};
