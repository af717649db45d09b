#pragma once

// The contacts interface's car-screen screens: the contacts list a car
// menu shows as a tab, and the browser (a navigation controller) a car menu
// pushes. Both are made by class name; here they show an empty screen and
// count how often they appeared, for the screens that host them.

#include <memory>

#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXViewController.h"

class PCDravelContactsListViewController : public UXViewController {
    KQ_CLASS(PCDravelContactsListViewController, UXViewController)

public:
    static std::shared_ptr<PCDravelContactsListViewController> init();
    void viewDidAppear(bool animated) override;
    int64_t appearances() const { return appearances_; }

protected:
    PCDravelContactsListViewController() = default;

private:
    int64_t appearances_ = 0;
};

class PCDravelContactsBrowserViewController : public UXNavigationController {
    KQ_CLASS(PCDravelContactsBrowserViewController, UXNavigationController)

public:
    // Its top controller is a contacts list.
    static std::shared_ptr<PCDravelContactsBrowserViewController> init();

protected:
    PCDravelContactsBrowserViewController() = default;
};
