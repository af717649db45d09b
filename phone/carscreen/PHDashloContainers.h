#pragma once

// The frame of the car-screen interface: the root controller of the car
// window wraps a navigation controller whose first controller is the main
// menu; the menu is a tab controller with one tab per menu item, each
// item's controller made from its class name.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

inline constexpr const char kPHDashloMenuItemTitle[] = "kPHDashloMenuItemTitle";
inline constexpr const char kPHDashloMenuIconImageName[] = "kPHDashloMenuIconImageName";
inline constexpr const char kPHDashloMenuItemControllerName[] = "kPHDashloMenuItemControllerName";
inline constexpr const char kPHDashloMenuItemControllerInstance[] = "kPHDashloMenuItemControllerInstance";
inline constexpr const char PHDashloStringTable[] = "PHDashlo";

// One menu item; the controller is made when the menu's view loads.
struct PHDashloMenuItem {
    std::string title;
    std::string iconImageName;
    std::string controllerName;
    std::shared_ptr<UXViewController> controllerInstance;
};

// The localised text of a key in the "PHDashlo" table (empty when missing).
std::string PHDashloLocalizedString(const std::string& key);

class PHDashloMainMenuContainerViewController : public UXViewController,
                                                public UXTabBarControllerDelegate,
                                                public UXTableViewDelegate,
                                                public UXTableViewDataSource {
    KQ_CLASS(PHDashloMainMenuContainerViewController, UXViewController)

public:
    static std::shared_ptr<PHDashloMainMenuContainerViewController> init();

    void loadView() override;
    bool tabBarControllerShouldSelectViewController(UXTabBarController& tabBarController,
                                                    const std::shared_ptr<UXViewController>& controller) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void _initializeRootViewControllerDictionaries();
    // The selected tab's navigation item (what a screen pushed over the menu names as the way back);
    // the container's own while there is none.
    const std::shared_ptr<UXNavigationItem>& navigationItem() override;
    std::vector<std::shared_ptr<UXResponder>> preferredFocusEnvironments() override;

    std::vector<PHDashloMenuItem>& rootViewControllerDictionaries() { return items_; }
    const std::shared_ptr<UXView>& centralAreaContainerView() const { return centralArea_; }
    // The tab controller, despite its name.
    const std::shared_ptr<UXTabBarController>& selectedViewController() const { return tabs_; }

protected:
    PHDashloMainMenuContainerViewController() = default;

private:
    std::vector<PHDashloMenuItem> items_;
    std::shared_ptr<UXView> centralArea_;
    std::shared_ptr<UXTabBarController> tabs_;
};

class PHDashloRootContainerViewController : public UXViewController, public UXNavigationControllerDelegate {
    KQ_CLASS(PHDashloRootContainerViewController, UXViewController)

public:
    static std::shared_ptr<PHDashloRootContainerViewController> init();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void navigationControllerWillShowViewControllerAnimated(UXNavigationController& navigationController,
                                                            const std::shared_ptr<UXViewController>& shown,
                                                            bool animated) override;
    std::vector<std::shared_ptr<UXResponder>> preferredFocusEnvironments() override;

    const std::shared_ptr<UXNavigationController>& wrapperNavigationController() const { return wrapper_; }
    const std::shared_ptr<PHDashloMainMenuContainerViewController>& mainMenuContainerViewController() const { return menu_; }

protected:
    PHDashloRootContainerViewController() = default;

private:
    std::shared_ptr<UXNavigationController> wrapper_;
    std::shared_ptr<PHDashloMainMenuContainerViewController> menu_;
};
