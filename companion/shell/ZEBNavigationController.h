/*
 * Fixes one answer of the toolkit's navigation controller: no transition controller is used, while
 * the rest is inherited.
 */
#pragma once

// The app's navigation controller: plain push and pop transitions.

#include "platform/ui/UXNavigationController.h"

class ZEBNavigationController : public UXNavigationController {
    KQ_CLASS(ZEBNavigationController, UXNavigationController)

public:
    static std::shared_ptr<ZEBNavigationController> initWithRootViewController(
        const std::shared_ptr<UXViewController>& root);
    bool _usesTransitionController() const override { return false; }

protected:
    ZEBNavigationController() = default;
};
