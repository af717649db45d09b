#pragma once

// The navigation controller at the root of a settings tree (the list page
// at a tree's root is XTRootController). Apps derive their settings root
// from it; it pops back through nested navigation and hears wake and lock.

#include <memory>

#include "platform/ui/UXNavigationController.h"

class XTRootNavigationController : public UXNavigationController {
    KQ_CLASS(XTRootNavigationController, UXNavigationController)

public:
    static std::shared_ptr<XTRootNavigationController> init();
    // This stack, and each navigation controller on it, back to their roots.
    void popRecursivelyToRootController();
    // The system woke (logged "didWake"), or the screen locked; subclasses react.
    virtual void didWake();
    virtual void handleLock() {}
    // The app was suspended under the lock screen, and is being unlocked;
    // each is logged ("didLock", "willUnlock", "didUnlock"), didLock also runs handleLock.
    virtual void didLock();
    virtual void willUnlock();
    virtual void didUnlock();

protected:
    XTRootNavigationController() = default;
};
