#pragma once

// Split views: a primary side (a list) beside a secondary side (its detail)
// while the width is regular; collapsed onto the primary side while it is
// compact. The split view follows its own horizontal size class, a parent's
// trait override included: compact collapses it, regular separates it. Each
// change asks the delegate first; without an answer a navigation primary
// takes the secondary onto its stack, and gives its top back on separation.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/UXNavigationController.h"

class UXSplitViewController;

// 0 automatic, 1 primary hidden, 2 all visible, 3 primary overlay.
enum class UXSplitViewControllerDisplayMode : int64_t {
    Automatic = 0,
    PrimaryHidden = 1,
    AllVisible = 2,
    PrimaryOverlay = 3,
};

class UXSplitViewControllerDelegate {
public:
    virtual ~UXSplitViewControllerDelegate() = default;
    // YES: the delegate dealt with the secondary side and it is dropped; NO:
    // the split view pushes it onto a navigation primary.
    virtual bool splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(
        UXSplitViewController& splitView, const std::shared_ptr<UXViewController>& secondary,
        const std::shared_ptr<UXViewController>& primary) {
        (void)splitView, (void)secondary, (void)primary;
        return false;
    }
    // The secondary side after a separation; none lets the split view pop it
    // off a navigation primary.
    virtual std::shared_ptr<UXViewController> splitViewControllerSeparateSecondaryViewControllerFromPrimaryViewController(
        UXSplitViewController& splitView, const std::shared_ptr<UXViewController>& primary) {
        (void)splitView, (void)primary;
        return nullptr;
    }
    // YES: handled; NO: the split view shows the detail itself.
    virtual bool splitViewControllerShowDetailViewControllerSender(UXSplitViewController& splitView,
                                                                  const std::shared_ptr<UXViewController>& controller,
                                                                  const std::shared_ptr<KQObject>& sender) {
        (void)splitView, (void)controller, (void)sender;
        return false;
    }
    // The mode the display-mode button moves to; automatic lets the split view choose.
    virtual UXSplitViewControllerDisplayMode targetDisplayModeForActionInSplitViewController(UXSplitViewController& splitView) {
        (void)splitView;
        return UXSplitViewControllerDisplayMode::Automatic;
    }
};

class UXSplitViewController : public UXViewController {
    KQ_CLASS(UXSplitViewController, UXViewController)

public:
    static std::shared_ptr<UXSplitViewController> init();

    // Primary first, then the secondary side when there is one.
    const std::vector<std::shared_ptr<UXViewController>>& viewControllers() const { return childViewControllers(); }
    void setViewControllers(const std::vector<std::shared_ptr<UXViewController>>& controllers);
    void setDelegate(std::weak_ptr<UXSplitViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<UXSplitViewControllerDelegate> delegate() const { return delegate_.lock(); }

    UXSplitViewControllerDisplayMode preferredDisplayMode() const { return preferredMode_; }
    // Also the mode shown from now on.
    void setPreferredDisplayMode(UXSplitViewControllerDisplayMode mode);
    // Never automatic: that resolves to all visible for a view wider than
    // tall, else primary hidden.
    UXSplitViewControllerDisplayMode displayMode() const;
    bool isCollapsed() const { return collapsed_; }

    // A bar item whose action is _performDisplayModeButtonAction; made on first use.
    const std::shared_ptr<UXBarButtonItem>& displayModeButtonItem();
    // Moves to the delegate's target mode, or toggles all visible and primary
    // hidden; does nothing while collapsed.
    void _performDisplayModeButtonAction();

    // Asks the delegate; unhandled, a collapsed split view pushes the
    // controller onto a navigation primary (animated), a separated one makes
    // it the secondary side.
    void showDetailViewControllerSender(const std::shared_ptr<UXViewController>& controller,
                                        const std::shared_ptr<KQObject>& sender);

    // The size-class changes, also callable directly; each is a no-op when
    // already in that state.
    void _collapse();
    void _separate();

    void viewWillAppear(bool animated) override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    // Collapsed, or without a secondary side, the primary fills the view; all visible, the
    // primary is the leading kPrimaryColumnWidth points and the secondary the rest; otherwise the
    // secondary fills it (the primary overlays it, or waits off screen when hidden).
    static constexpr double kPrimaryColumnWidth = 320;
    void viewDidLayoutSubviews() override;

protected:
    UXSplitViewController() = default;
    void _initSplitViewController();

private:
    void _followHorizontalSizeClass();
    void _setSecondary(const std::shared_ptr<UXViewController>& secondary);
    void _removeChild(const std::shared_ptr<UXViewController>& child);

    std::weak_ptr<UXSplitViewControllerDelegate> delegate_;
    UXSplitViewControllerDisplayMode preferredMode_ = UXSplitViewControllerDisplayMode::Automatic;
    UXSplitViewControllerDisplayMode shownMode_ = UXSplitViewControllerDisplayMode::Automatic;
    std::shared_ptr<UXBarButtonItem> displayModeButton_;
    bool collapsed_ = false;
};
