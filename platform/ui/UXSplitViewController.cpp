/*
 * Shows a primary and a secondary controller as child controllers, in that order, and switches
 * between placing them side by side and showing the primary alone. Appearance and trait changes
 * lead to _followHorizontalSizeClass, which calls _collapse or _separate; these move the secondary
 * between the child list and a navigation primary's stack. The layout pass then reads the child
 * list, collapsed_ and displayMode() to place the views. The object has to be owned by a
 * shared_ptr before children are set, since shared_from_this supplies their parent.
 */
#include "platform/ui/UXSplitViewController.h"

#include <algorithm>

KQ_REGISTER_CLASS(UXSplitViewController)

std::shared_ptr<UXSplitViewController> UXSplitViewController::init() {
    auto split = std::shared_ptr<UXSplitViewController>(new UXSplitViewController());
    split->_initSplitViewController();
    return split;
}

void UXSplitViewController::_initSplitViewController() { _initWithLayoutNameBundle(std::nullopt, nullptr); }

void UXSplitViewController::_removeChild(const std::shared_ptr<UXViewController>& child) {
    // The child hears that it is leaving while it is still attached. A view that was never loaded
    // is left alone instead of being asked for just to be removed.
    child->willMoveToParentViewController(nullptr);
    if (child->isViewLoaded()) child->view()->removeFromSuperview();
    child->removeFromParentViewController();
}

void UXSplitViewController::_setSecondary(const std::shared_ptr<UXViewController>& secondary) {
    // A copy, because _removeChild changes the child list while still using the pointer it was
    // passed.
    const auto children = childViewControllers();
    if (children.size() > 1) _removeChild(children[1]);
    if (!secondary) return;
    // The controller may still sit in another container, such as a navigation stack, and has to
    // leave it before it gets a new parent here. A navigation controller removes it through its
    // own method so that its stack stays in step.
    if (auto parent = secondary->parentViewController()) {
        if (auto navigation = std::dynamic_pointer_cast<UXNavigationController>(parent))
            navigation->removeViewController(secondary);
        else
            secondary->removeFromParentViewController();
    }
    addChildViewController(secondary);
    view()->addSubview(secondary->view());
    secondary->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
}

void UXSplitViewController::setViewControllers(const std::vector<std::shared_ptr<UXViewController>>& controllers) {
    // Walks a copy, as each removal shortens the live list.
    for (const auto& old : std::vector<std::shared_ptr<UXViewController>>(childViewControllers())) _removeChild(old);
    auto self = std::static_pointer_cast<UXViewController>(shared_from_this());
    for (const auto& controller : controllers) {
        if (!controller) continue;
        addChildViewController(controller);
        view()->addSubview(controller->view());
        controller->didMoveToParentViewController(self);
    }
}

void UXSplitViewController::setPreferredDisplayMode(UXSplitViewControllerDisplayMode mode) {
    preferredMode_ = mode;
    // Replaces a mode picked with the button; passing Automatic makes displayMode() follow the
    // view's shape again.
    shownMode_ = mode;
}

UXSplitViewControllerDisplayMode UXSplitViewController::displayMode() const {
    if (shownMode_ != UXSplitViewControllerDisplayMode::Automatic) return shownMode_;
    // Without a loaded view the size is empty, which, like a square, is not wider than tall and
    // gives PrimaryHidden; 1024 by 768 gives AllVisible.
    const GRSize size = viewIfLoaded() ? viewIfLoaded()->bounds().size : GRSize{};
    return size.width > size.height ? UXSplitViewControllerDisplayMode::AllVisible
                                    : UXSplitViewControllerDisplayMode::PrimaryHidden;
}

const std::shared_ptr<UXBarButtonItem>& UXSplitViewController::displayModeButtonItem() {
    if (!displayModeButton_) {
        // The split view owns the button and the button holds this action, so a strong capture
        // would keep both alive forever.
        std::weak_ptr<UXSplitViewController> weak = std::static_pointer_cast<UXSplitViewController>(shared_from_this());
        displayModeButton_ = UXBarButtonItem::initWithTitleStyleAction("", UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
            if (auto self = weak.lock()) self->_performDisplayModeButtonAction();
        });
    }
    return displayModeButton_;
}

void UXSplitViewController::_performDisplayModeButtonAction() {
    if (collapsed_) return;
    auto target = UXSplitViewControllerDisplayMode::Automatic;
    if (auto delegate = delegate_.lock()) target = delegate->targetDisplayModeForActionInSplitViewController(*this);
    // PrimaryHidden and PrimaryOverlay both toggle to AllVisible. The result is explicit, so later
    // changes of the view's shape no longer alter the mode, while preferredMode_ keeps its value.
    if (target == UXSplitViewControllerDisplayMode::Automatic)
        target = displayMode() == UXSplitViewControllerDisplayMode::AllVisible ? UXSplitViewControllerDisplayMode::PrimaryHidden
                                                                                 : UXSplitViewControllerDisplayMode::AllVisible;
    shownMode_ = target;
}

void UXSplitViewController::showDetailViewControllerSender(const std::shared_ptr<UXViewController>& controller,
                                                           const std::shared_ptr<KQObject>& sender) {
    if (!controller) return;
    // Holds the split view alive in case the delegate drops the last other reference during the
    // call.
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock();
        delegate && delegate->splitViewControllerShowDetailViewControllerSender(*this, controller, sender))
        return;
    const auto& children = childViewControllers();
    if (!collapsed_) return _setSecondary(controller);
    auto primary = children.empty() ? nullptr : std::dynamic_pointer_cast<UXNavigationController>(children.front());
    if (primary) primary->pushViewControllerAnimated(controller, true);
}

void UXSplitViewController::_collapse() {
    if (collapsed_) return;
    // Set before the early return, so a split view with fewer than two children also counts as
    // collapsed and a later detail is pushed, not placed beside the primary.
    collapsed_ = true;
    // The references below point into this copy, so they outlive the removal of the secondary from
    // the live list.
    const auto children = childViewControllers();
    if (children.size() < 2) return;
    auto keep = shared_from_this();
    const auto& primary = children[0];
    const auto& secondary = children[1];
    auto delegate = delegate_.lock();
    const bool handled =
        delegate && delegate->splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(*this, secondary, primary);
    // The secondary leaves the split view before the push, so it never has two parents at once.
    _setSecondary(nullptr);
    if (handled) return;
    if (auto navigation = std::dynamic_pointer_cast<UXNavigationController>(primary))
        navigation->pushViewControllerAnimated(secondary, false);
}

void UXSplitViewController::_separate() {
    if (!collapsed_) return;
    collapsed_ = false;
    const auto children = childViewControllers();
    if (children.empty()) return;
    auto keep = shared_from_this();
    const auto& primary = children[0];
    std::shared_ptr<UXViewController> secondary;
    if (auto delegate = delegate_.lock())
        secondary = delegate->splitViewControllerSeparateSecondaryViewControllerFromPrimaryViewController(*this, primary);
    if (!secondary)
        if (auto navigation = std::dynamic_pointer_cast<UXNavigationController>(primary))
            secondary = navigation->popViewControllerAnimated(false);
    // The delegate may return a controller that is still on the primary's stack; _setSecondary
    // takes it off before adding it here.
    if (secondary && children.size() < 2) _setSecondary(secondary);
}

void UXSplitViewController::_followHorizontalSizeClass() {
    // Any class other than Regular collapses, an unspecified one included.
    if (traitCollection().horizontalSizeClass == UXUserInterfaceSizeClass::Regular)
        _separate();
    else
        _collapse();
}

void UXSplitViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    // collapsed_ starts out false, so a split view that first appears in a compact width collapses
    // here without waiting for a trait change.
    _followHorizontalSizeClass();
}

void UXSplitViewController::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXViewController::traitCollectionDidChange(previous);
    if (previous.horizontalSizeClass != traitCollection().horizontalSizeClass) _followHorizontalSizeClass();
}

void UXSplitViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    const auto& children = childViewControllers();
    if (children.empty()) return;
    const GRRect bounds = view()->bounds();
    const auto& primary = children[0];
    if (collapsed_ || children.size() < 2) {
        if (primary->isViewLoaded()) primary->view()->setFrame(bounds);
        return;
    }
    // In a 1024-point-wide view the column is 320 and the visible secondary gets x 320 and width
    // 704. A view 300 wide caps the column at 300, so the secondary's width is 0, never negative.
    const double column = std::min(kPrimaryColumnWidth, bounds.width());
    const auto mode = displayMode();
    // These starting frames already suit PrimaryOverlay: the primary at the left edge over a
    // full-size secondary. AllVisible narrows the secondary and PrimaryHidden shifts the primary
    // left by its own width.
    GRRect primaryFrame{0, 0, column, bounds.height()}, secondaryFrame = bounds;
    if (mode == UXSplitViewControllerDisplayMode::AllVisible) secondaryFrame = {column, 0, bounds.width() - column, bounds.height()};
    else if (mode == UXSplitViewControllerDisplayMode::PrimaryHidden) primaryFrame.origin.x = -column;
    primary->view()->setFrame(primaryFrame);
    children[1]->view()->setFrame(secondaryFrame);
}
