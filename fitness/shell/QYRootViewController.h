#pragma once

// The window's root: hosts the tab bar controller as its only child and,
// while the store restores health data from the cloud, lays a progress
// panel full-width on top of the tab bar. Portrait only, light status bar.
// Also the start-up wait's plain controller and the global bar appearances.
// Main thread.

#include <memory>

#include "platform/core/KQProgress.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXInterfaceOrientationMask.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXViewController.h"

// The global navigation bar appearance's bar style ("barStyle" of UXNavigationBar).
void SetNavigationBarAppearanceStyle(int64_t barStyle);
void SetNavigationBarAppearanceDark();
void SetNavigationBarAppearanceDefault();
// The global tab bar appearance: style 1 (black), translucent ("barStyle",
// "translucent" of the tab bar's view class).
void SetTabBarAppearanceDark();

class QYTabBarController : public UXTabBarController {
    KQ_CLASS(QYTabBarController, UXTabBarController)

public:
    static std::shared_ptr<QYTabBarController> init();
    bool shouldAutorotate() const { return false; }
    UXInterfaceOrientationMask supportedInterfaceOrientations() const { return UXInterfaceOrientationMask::Portrait; }

protected:
    QYTabBarController() = default;
};

class QYLightContentStatusBarViewController : public UXViewController {
    KQ_CLASS(QYLightContentStatusBarViewController, UXViewController)

public:
    static std::shared_ptr<QYLightContentStatusBarViewController> init();
    int64_t preferredStatusBarStyle() const override { return 1; }

protected:
    QYLightContentStatusBarViewController() = default;
};

// Answers the window's orientation query itself, so no tab's screen can turn the app.
class QYRootViewController : public UXViewController, public UXInterfaceOrientationSource {
    KQ_CLASS(QYRootViewController, UXViewController)

public:
    // Starts listening for the cloud restore at once.
    static std::shared_ptr<QYRootViewController> initWithTabBarControllerHealthStoreQueryManager(
        std::shared_ptr<UXTabBarController> tabBarController, const std::shared_ptr<XJHealthStore>& healthStore,
        std::shared_ptr<_XJAnchoredObjectQueryManager> queryManager);

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    int64_t preferredStatusBarStyle() const override { return 1; }
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }
    bool shouldAutorotate() const { return true; }
    // For performance tests; the app never calls it.
    const std::shared_ptr<UXTabBarController>& _ppt_tabBarController() const { return tabBarController_; }

    void beginListeningForCloudStatusUpdates();
    void _setupCloudRestoreUI();
    void showCloudStatusWithProgress(const std::shared_ptr<KQProgress>& progress);
    void completeCloudRestore();

    bool shouldCheckCloudStatus() const { return shouldCheckCloudStatus_; }
    const std::shared_ptr<UXStackView>& cloudRestoreStackView() const { return cloudRestoreStackView_; }
    const std::shared_ptr<UXProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<_XJAnchoredObjectQueryManager>& queryManager() const { return queryManager_; }

protected:
    QYRootViewController() = default;

private:
    void _setupGlobalAppearanceProxies();
    void _fitTabBarControllerView();

    std::shared_ptr<UXTabBarController> tabBarController_;
    std::weak_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<_XJAnchoredObjectQueryManager> queryManager_;
    bool shouldCheckCloudStatus_ = true;
    std::shared_ptr<UXStackView> cloudRestoreStackView_;
    std::shared_ptr<UXProgressView> progressView_;
};

// The nearest QYRootViewController among the parents; none without one.
std::shared_ptr<QYRootViewController> qy_rootViewController(const UXViewController& controller);
