#pragma once

// The settings split view: the toolkit's split view whose container
// navigation controller is where the list's pages are pushed; the navigation
// delegate hears when it popped back to its root, and pairs split views with
// settings roots.

#include <memory>

#include "platform/ui/UXSplitViewController.h"

class XTRootNavigationController;
class XTSplitViewController;

class XTSplitViewControllerNavigationDelegate {
public:
    virtual ~XTSplitViewControllerNavigationDelegate() = default;
    virtual void splitViewControllerDidPopToRootController(XTSplitViewController& splitView) { (void)splitView; }
    // Which split view shows a settings root, and which settings root a split view shows; none when not known.
    virtual std::shared_ptr<XTSplitViewController> _splitViewControllerForRootController(
        const std::shared_ptr<XTRootNavigationController>& rootController) {
        (void)rootController;
        return nullptr;
    }
    virtual std::shared_ptr<XTRootNavigationController> _rootControllerForSplitViewController(
        const std::shared_ptr<XTSplitViewController>& splitView) {
        (void)splitView;
        return nullptr;
    }
};

class XTSplitViewController : public UXSplitViewController {
    KQ_CLASS(XTSplitViewController, UXSplitViewController)

public:
    static std::shared_ptr<XTSplitViewController> init();

    const std::shared_ptr<UXNavigationController>& containerNavigationController() const { return container_; }
    void setContainerNavigationController(std::shared_ptr<UXNavigationController> container) {
        container_ = std::move(container);
    }
    void setNavigationDelegate(std::weak_ptr<XTSplitViewControllerNavigationDelegate> delegate) {
        navigationDelegate_ = std::move(delegate);
    }
    bool extendedLayoutIncludesOpaqueBars() const { return extendedLayout_; }
    void setExtendedLayoutIncludesOpaqueBars(bool on) { extendedLayout_ = on; }
    // Settings split views use the light-content status bar.
    int64_t preferredStatusBarStyle() const override { return 1; }

    // The container navigation controller popped back to its root.
    void _didPopToRoot();
    // A page chosen in the primary list becomes the detail: pushed when
    // collapsed (alone, when the container is not on the list's side), else on
    // top of the container's root in place of what was shown.
    void showInitialViewController(const std::shared_ptr<UXViewController>& controller);

protected:
    XTSplitViewController() = default;

private:
    std::shared_ptr<UXNavigationController> container_;
    std::weak_ptr<XTSplitViewControllerNavigationDelegate> navigationDelegate_;
    bool extendedLayout_ = false;
};

// Pops the navigation controller to its root, and each navigation controller
// on the way back to theirs.
void XTPopRecursivelyToRootController(const std::shared_ptr<UXNavigationController>& navigationController);
