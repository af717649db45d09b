#pragma once

// The settings split view: the list beside its detail on regular-width
// screens, collapsed to one navigation stack on compact ones. The container
// navigation controller is where the list's pages are pushed; the navigation
// delegate hears when it popped back to its root.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/UXNavigationController.h"

class XTSplitViewController;

class XTSplitViewControllerDelegate {
public:
    virtual ~XTSplitViewControllerDelegate() = default;
    // The new secondary side when the split view separates, or none for the default.
    virtual std::shared_ptr<UXViewController> splitViewControllerSeparateSecondaryViewControllerFromPrimaryViewController(
        XTSplitViewController& splitView, const std::shared_ptr<UXViewController>& primary) {
        (void)splitView, (void)primary;
        return nullptr;
    }
    // YES: the secondary side is discarded when collapsing.
    virtual bool splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(
        XTSplitViewController& splitView, const std::shared_ptr<UXViewController>& secondary,
        const std::shared_ptr<UXViewController>& primary) {
        (void)splitView, (void)secondary, (void)primary;
        return false;
    }
};

class XTSplitViewControllerNavigationDelegate {
public:
    virtual ~XTSplitViewControllerNavigationDelegate() = default;
    virtual void splitViewControllerDidPopToRootController(XTSplitViewController& splitView) { (void)splitView; }
};

// 0 automatic, 1 primary hidden, 2 all visible, 3 primary overlay.
enum class XTSplitViewDisplayMode : int64_t { Automatic = 0, PrimaryHidden = 1, AllVisible = 2, PrimaryOverlay = 3 };

class XTSplitViewController : public UXViewController {
    KQ_CLASS(XTSplitViewController, UXViewController)

public:
    static std::shared_ptr<XTSplitViewController> init();

    const std::vector<std::shared_ptr<UXViewController>>& viewControllers() const { return childViewControllers(); }
    void setViewControllers(const std::vector<std::shared_ptr<UXViewController>>& controllers);
    const std::shared_ptr<UXNavigationController>& containerNavigationController() const { return container_; }
    void setContainerNavigationController(std::shared_ptr<UXNavigationController> container) {
        container_ = std::move(container);
    }
    void setDelegate(std::weak_ptr<XTSplitViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void setNavigationDelegate(std::weak_ptr<XTSplitViewControllerNavigationDelegate> delegate) {
        navigationDelegate_ = std::move(delegate);
    }
    XTSplitViewDisplayMode preferredDisplayMode() const { return displayMode_; }
    void setPreferredDisplayMode(XTSplitViewDisplayMode mode) { displayMode_ = mode; }
    bool extendedLayoutIncludesOpaqueBars() const { return extendedLayout_; }
    void setExtendedLayoutIncludesOpaqueBars(bool on) { extendedLayout_ = on; }
    bool isCollapsed() const { return collapsed_; }
    // Settings split views use the light-content status bar.
    int64_t preferredStatusBarStyle() const override { return 1; }

    // The size-class changes, as the platform drives them: asks the delegate,
    // then applies its answer.
    void _separate();
    void _collapse();
    // The container navigation controller popped back to its root.
    void _didPopToRoot();

protected:
    XTSplitViewController() = default;

private:
    std::shared_ptr<UXNavigationController> container_;
    std::weak_ptr<XTSplitViewControllerDelegate> delegate_;
    std::weak_ptr<XTSplitViewControllerNavigationDelegate> navigationDelegate_;
    XTSplitViewDisplayMode displayMode_ = XTSplitViewDisplayMode::Automatic;
    bool extendedLayout_ = false;
    bool collapsed_ = false;
};

// Pops the navigation controller to its root, and each navigation controller
// on the way back to theirs.
void XTPopRecursivelyToRootController(const std::shared_ptr<UXNavigationController>& navigationController);
