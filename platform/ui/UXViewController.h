#pragma once

// View controllers: a root view made on first access, layout callbacks
// around the root view's layout pass, child containment, and size
// transitions with a coordinator. Everything runs on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXResponder.h"
#include "platform/ui/UXView.h"

class UXViewControllerTransitionCoordinator;
class UXNavigationItem;
class UXNavigationController;
class UXTabBarItem;
using UXTransitionCoordinatorRef = std::shared_ptr<UXViewControllerTransitionCoordinator>;

class UXViewController : public UXResponder {
    KQ_CLASS(UXViewController, UXResponder)

public:
    static std::shared_ptr<UXViewController> init();
    // No layout files exist here: the name and bundle are kept, the view is made by loadView.
    static std::shared_ptr<UXViewController> initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                   std::shared_ptr<KQObject> bundle);
    ~UXViewController() override;

    // Loads the view on first access: loadView, then viewDidLoad.
    const std::shared_ptr<UXView>& view();
    std::shared_ptr<UXView> viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(const std::shared_ptr<UXView>& view);
    void loadViewIfNeeded() { (void)view(); }
    const std::optional<std::string>& layoutName() const { return layoutName_; }

    // A plain view the size of the main screen.
    virtual void loadView();
    virtual void viewDidLoad() {}
    // Around every layoutSubviews of the root view.
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // The least margins the system keeps around the root view's content: 16 points at either side.
    UXView::DirectionalEdgeInsets systemMinimumLayoutMargins() const { return {0, 16, 0, 16}; }

    // Appearance, in pairs: will then did. Containers call them on their
    // children; by default a controller forwards its own to every child
    // whose view is loaded and inside its view. The window tells its root
    // controller when it is made key and visible, and when the root changes.
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    // True while an appeared child disappears because it is removed from its parent.
    bool isMovingFromParentViewController() const { return movingFromParent_; }
    // Runs viewWill…; a repeat of the current direction does nothing.
    void beginAppearanceTransition(bool appearing, bool animated);
    // Runs the matching viewDid….
    void endAppearanceTransition();
    // Whether this controller's appearance calls reach its children by themselves.
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    // Between viewDidAppear and viewWillDisappear.
    bool _isAppeared() const { return appearance_ == Appearance::Appeared; }
    // 0 disappeared, 1 appearing, 2 appeared, 3 disappearing.
    int64_t _appearState() const { return static_cast<int64_t>(appearance_); }
    // Told by a tab controller when this controller's tab is selected; what it answers is the controller's own.
    virtual bool _viewControllerWasSelected() { return false; }
    // Where focus should go first in this controller, preferred first (none: the toolkit's choice).
    virtual std::vector<std::shared_ptr<UXResponder>> preferredFocusEnvironments() { return {}; }

    // Containment. Adding calls willMoveToParentViewController(parent); the
    // caller adds the child's view and then calls didMoveToParentViewController.
    // Removing is the other way round: the caller calls willMove(nullptr),
    // removeFromParentViewController calls didMove(nullptr).
    std::shared_ptr<UXViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<UXViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<UXViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<UXViewController>& parent) { (void)parent; }
    virtual void didMoveToParentViewController(const std::shared_ptr<UXViewController>& parent) { (void)parent; }

    // Called before the root view takes `size`; the default forwards to each
    // child with sizeForChildContentContainerWithParentContainerSize.
    virtual void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size,
                                                                  const UXTransitionCoordinatorRef& coordinator);
    // The size the controller would like its container to give it (an
    // extension host reads it); zero until set.
    GRSize preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(GRSize size) { preferredContentSize_ = size; }
    // The parent's size by default.
    virtual GRSize sizeForChildContentContainerWithParentContainerSize(const UXViewController& child,
                                                                       GRSize parentSize) const;

    // The traits of the window the view is in (out of every window, the main
    // screen's size and the application's text size), with the size classes the
    // parents override for their children.
    UXTraitCollection traitCollection() const;
    // Size classes left unspecified in `traits` are not overridden; none removes the override.
    void setOverrideTraitCollectionForChildViewController(std::optional<UXTraitCollection> traits,
                                                          const std::shared_ptr<UXViewController>& child);
    std::optional<UXTraitCollection> overrideTraitCollectionForChildViewController(
        const std::shared_ptr<UXViewController>& child) const;
    // Told when the traits differ from the ones last seen (an override, a window size change, a
    // text-size change), before the views of its tree are.
    virtual void traitCollectionDidChange(const UXTraitCollection& previous) { (void)previous; }
    // Compares the traits of this controller, its children and what it presents with the ones last
    // seen, and tells each that changed: the controller, then its view's tree
    // (UXView::_tellTraitChangeDownTree) and the views it shows over it (`_forEachViewForAppearance`).
    void _traitCollectionMayHaveChanged();
    // Pictures of the window: what the controller's kind draws over its root
    // view's tree, in the root view's coordinates (a navigation controller's bar).
    virtual void _drawOverViewInContext(UXGraphicsContext& context) { (void)context; }
    // Views the kind shows over its root view outside any tree (a bar's title
    // view and custom buttons), each with the point of the root view's
    // coordinates that the shown view's frame is measured from.
    virtual void _forEachViewOverViewForPicture(const UXView::DetachedSubviewVisitor& visit) { (void)visit; }
    // Appearance values (UXAppearanceApplying.h): told just before they reach the root view's tree,
    // with the classes that enclose the controller (outermost first), so a controller that styles its
    // views from values of its own class reads them; and the views it shows over its root view outside
    // the tree (a navigation controller's bar), which take them, and trait changes, as the root view's
    // subviews do.
    virtual void _appearanceWillApply(const std::vector<const KQClass*>& enclosing) { (void)enclosing; }
    virtual void _forEachViewForAppearance(const std::function<void(UXView&)>& visit) { (void)visit; }
    // How far in from each edge of the root view the container's bars cover the views inside it
    // (the root view's own safe area aside); none by default.
    virtual UXEdgeInsets _barInsetsOverContent() { return {}; }
    // A bar the kind draws over its root view, for the view tree of reports and pictures:
    // "navigation", "toolbar" or "tab", its rectangle in the root view's coordinates (the
    // background it draws, the status bar's room included), and the view that is the bar
    // when it is one of the root view's subviews.
    struct PictureBar {
        std::string kind;
        GRRect frame;
        std::shared_ptr<UXView> view;
    };
    // The bars shown now, as the picture draws them.
    virtual std::vector<PictureBar> _barsForPicture() { return {}; }
    // Asked by the application when this is the key window's root controller (0 default, 1 light content).
    virtual int64_t preferredStatusBarStyle() const { return 0; }
    virtual bool prefersStatusBarHidden() const { return false; }

    // Navigation and modal presentation (UXNavigationController.h). The
    // navigation item is made on first use (a container may answer a child's
    // instead); the navigation controller is the nearest one among the parents.
    virtual const std::shared_ptr<UXNavigationItem>& navigationItem();
    // The item a tab bar shows for this controller: an empty one made on first use.
    const std::shared_ptr<UXTabBarItem>& tabBarItem();
    void setTabBarItem(std::shared_ptr<UXTabBarItem> item) { tabBarItem_ = std::move(item); }
    std::shared_ptr<UXNavigationController> navigationController() const;
    // Presents over this controller, its view on top of this one's window (a
    // form sheet centred, 540 × 620 at most, in a window of regular width; other
    // styles, and any sheet in a compact window, fill it); the completion runs on the next main-queue
    // turn. While it presents another, a second presentation is refused (one
    // error line, no completion).
    void presentViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>& controller, bool animated,
                                                 std::function<void()> completion);
    // Dismisses what this controller presents, or this controller when it is the presented one.
    void dismissViewControllerAnimatedCompletion(bool animated, std::function<void()> completion);
    std::shared_ptr<UXViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<UXViewController> presentingViewController() const { return presenting_.lock(); }
    // An animated presentation or dismissal runs until its completion (the
    // next main-queue turn); its coordinator is seen by both controllers.
    // Else a parent's running transition, or none.
    virtual UXTransitionCoordinatorRef transitionCoordinator() const;
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    // 0 full screen, 1 page sheet, 2 form sheet; other styles are kept as data. A full-screen page covers the
    // page it is presented over (the topmost controller of that one's parents): that page is told it
    // disappears as the presentation begins and ends, and appears again as the dismissal does, as the
    // platform's controllers are. Sheets, alerts and custom presentations leave it in sight.
    int64_t modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(int64_t style) { modalPresentationStyle_ = style; }

    // The root view's superview, else the parent controller.
    std::shared_ptr<UXResponder> nextResponder() const override;
    std::shared_ptr<UXWindow> _responderWindow() const override;

protected:
    UXViewController() = default;
    // Initialiser body that subclass factories chain to.
    void _initWithLayoutNameBundle(std::optional<std::string> layoutName, std::shared_ptr<KQObject> bundle);
    // addChildViewController, placed at `index` of the children.
    void _insertChildViewControllerAtIndex(const std::shared_ptr<UXViewController>& child, size_t index);

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    std::vector<std::shared_ptr<UXViewController>> forwardedChildren() const;

    Appearance appearance_ = Appearance::Disappeared;
    bool animatedAppearance_ = false;
    bool movingFromParent_ = false;
    std::shared_ptr<UXView> view_;
    std::optional<std::string> layoutName_;
    std::shared_ptr<KQObject> bundle_;
    std::weak_ptr<UXViewController> parent_;
    std::vector<std::shared_ptr<UXViewController>> children_;
    std::shared_ptr<UXNavigationItem> navigationItem_;
    std::shared_ptr<UXTabBarItem> tabBarItem_;
    GRSize preferredContentSize_;
    std::shared_ptr<UXViewController> presented_;
    std::weak_ptr<UXViewController> presenting_;
    int64_t modalPresentationStyle_ = 0;
    // Presented full screen: the page this one covers, told it disappeared, to be told it appears again.
    std::weak_ptr<UXViewController> covered_;
    UXTransitionCoordinatorRef presentationCoordinator_;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    std::vector<std::pair<std::weak_ptr<UXViewController>, UXTraitCollection>> childTraitOverrides_;
    std::optional<UXTraitCollection> lastTraits_;
};

// One size transition: blocks to run alongside its animation and after it.
// The blocks get the coordinator itself as their context.
class UXViewControllerTransitionCoordinator : public KQObject {
    KQ_CLASS(UXViewControllerTransitionCoordinator, KQObject)

public:
    using Block = std::function<void(const UXViewControllerTransitionCoordinator& context)>;

    static UXTransitionCoordinatorRef initWithContainerViewDuration(const std::shared_ptr<UXView>& containerView,
                                                                    double duration);

    // Always true: every transition here is animated.
    bool animateAlongsideTransitionCompletion(Block alongside, Block completion);

    std::shared_ptr<UXView> containerView() const { return containerView_; }
    double transitionDuration() const { return duration_; }
    bool isAnimated() const { return duration_ > 0; }
    bool isCancelled() const { return false; }
    // The rotation the container goes through (identity for a plain resize); set by whoever makes the transition.
    const GRAffineTransform& targetTransform() const { return targetTransform_; }
    void _setTargetTransform(const GRAffineTransform& transform) { targetTransform_ = transform; }

    // Runs the alongside blocks and then `changes` (the new size and its layout)
    // inside one animation of the transition's duration; the completions run when it completes (the next
    // main-queue turn). Zero-duration animations inside take its timing.
    void performTransition(const std::function<void()>& changes);

protected:
    UXViewControllerTransitionCoordinator() = default;

private:
    std::shared_ptr<UXView> containerView_;
    double duration_ = 0;
    GRAffineTransform targetTransform_;
    std::vector<Block> alongside_;
    std::vector<Block> completions_;
};
