#pragma once

// Custom modal presentation: a controller whose presentation style is
// UXModalPresentationStyleCustom and that has a transitioning delegate is
// presented through what the delegate gives: an animation controller for the
// presentation and one for the dismissal, and a presentation controller that
// owns the geometry and the views around the presented one. The presenter's
// window gets a container view (its bounds) for the transition; the
// presentation controller's `presentedView` goes into it, at
// `frameOfPresentedViewInContainerView`. The presentation controller hears
// will-begin and did-end (completed or not) of both transitions; blocks it
// adds alongside the transition (the presented controller's
// transitionCoordinator) run in one animation of the animator's duration. A
// presentation that did not complete is undone (nothing stays presented); a
// dismissal that did not complete leaves the controller presented.
// Without a delegate the style is presented full screen, as any other.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXViewControllerTransitioning.h"

class UXView;
class UXViewController;

inline constexpr int64_t UXModalPresentationStyleCustom = 4;

class UXPresentationController : public KQObject {
    KQ_CLASS(UXPresentationController, KQObject)

public:
    static std::shared_ptr<UXPresentationController> initWithPresentedViewControllerPresentingViewController(
        const std::shared_ptr<UXViewController>& presented, const std::shared_ptr<UXViewController>& presenting);

    std::shared_ptr<UXViewController> presentedViewController() const { return presented_.lock(); }
    std::shared_ptr<UXViewController> presentingViewController() const { return presenting_.lock(); }
    // Set when a presentation begins; none before.
    const std::shared_ptr<UXView>& containerView() const { return containerView_; }
    // The view that the transition animates: the presented controller's by default.
    virtual std::shared_ptr<UXView> presentedView() const;

    virtual void presentationTransitionWillBegin() {}
    virtual void presentationTransitionDidEnd(bool completed) { (void)completed; }
    virtual void dismissalTransitionWillBegin() {}
    virtual void dismissalTransitionDidEnd(bool completed) { (void)completed; }

    // The parent's size by default.
    virtual GRSize sizeForChildContentContainerWithParentContainerSize(const UXViewController& child, GRSize parentSize);
    // The container's bounds by default.
    virtual GRRect frameOfPresentedViewInContainerView();
    // Around every layout pass of the container view.
    virtual void containerViewWillLayoutSubviews() {}
    virtual void containerViewDidLayoutSubviews() {}
    virtual void preferredContentSizeDidChangeForChildContentContainer(const UXViewController& child) { (void)child; }

    void _setContainerView(std::shared_ptr<UXView> view) { containerView_ = std::move(view); }

protected:
    UXPresentationController() = default;
    void _initWithPresentedViewControllerPresentingViewController(const std::shared_ptr<UXViewController>& presented,
                                                                  const std::shared_ptr<UXViewController>& presenting);

private:
    std::weak_ptr<UXViewController> presented_;
    std::weak_ptr<UXViewController> presenting_;
    std::shared_ptr<UXView> containerView_;
};

class UXViewControllerTransitioningDelegate {
public:
    virtual ~UXViewControllerTransitioningDelegate() = default;
    virtual std::shared_ptr<UXViewControllerAnimatedTransitioning>
    animationControllerForPresentedControllerPresentingControllerSourceController(
        const std::shared_ptr<UXViewController>& presented, const std::shared_ptr<UXViewController>& presenting,
        const std::shared_ptr<UXViewController>& source) {
        (void)presented, (void)presenting, (void)source;
        return nullptr;
    }
    virtual std::shared_ptr<UXViewControllerAnimatedTransitioning> animationControllerForDismissedController(
        const std::shared_ptr<UXViewController>& dismissed) {
        (void)dismissed;
        return nullptr;
    }
    virtual std::shared_ptr<UXPresentationController>
    presentationControllerForPresentedViewControllerPresentingViewControllerSourceViewController(
        const std::shared_ptr<UXViewController>& presented, const std::shared_ptr<UXViewController>& presenting,
        const std::shared_ptr<UXViewController>& source) {
        (void)presented, (void)presenting, (void)source;
        return nullptr;
    }
};

// The controller's transitioning delegate, held weakly (a controller may be its own).
void UXViewControllerSetTransitioningDelegate(const UXViewController& controller,
                                              std::weak_ptr<UXViewControllerTransitioningDelegate> delegate);
std::shared_ptr<UXViewControllerTransitioningDelegate> UXViewControllerTransitioningDelegateOf(
    const UXViewController& controller);
// The presentation controller of a custom presentation under way or shown; none otherwise.
std::shared_ptr<UXPresentationController> UXViewControllerPresentationController(const UXViewController& controller);

namespace kq::detail {
void setPresentationController(const UXViewController& presented, std::shared_ptr<UXPresentationController> controller);
}  // namespace kq::detail
