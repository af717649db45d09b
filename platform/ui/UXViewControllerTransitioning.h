#pragma once

// Custom transitions between two controllers of a container (a navigation
// push or pop): an animation controller runs one, an interaction controller
// drives one by progress, both through the context the container hands them.
// The container ends the transition when the context is completed: kept
// when it completed, undone when not. Main thread only.

#include <functional>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"

class UXView;
class UXViewController;

// The views of a transition's two ends (viewForKey).
enum class UXTransitionContextViewKey : int { From = 0, To = 1 };

enum class UXNavigationControllerOperation : int64_t { None = 0, Push = 1, Pop = 2 };

class UXViewControllerContextTransitioning : public KQObject {
    KQ_CLASS(UXViewControllerContextTransitioning, KQObject)

public:
    using Completion = std::function<void(bool didComplete)>;
    static std::shared_ptr<UXViewControllerContextTransitioning> initWithContainerView(
        std::shared_ptr<UXView> containerView, std::shared_ptr<UXViewController> from,
        std::shared_ptr<UXViewController> to, bool interactive, Completion completion);

    // Where the animation controller puts the destination's view.
    const std::shared_ptr<UXView>& containerView() const { return containerView_; }
    const std::shared_ptr<UXViewController>& fromViewController() const { return from_; }
    const std::shared_ptr<UXViewController>& toViewController() const { return to_; }
    // The view that moves for that end: the one set for it, else the controller's view.
    std::shared_ptr<UXView> viewForKey(UXTransitionContextViewKey key) const;
    void _setViews(std::shared_ptr<UXView> from, std::shared_ptr<UXView> to);
    // Where the destination's view ends: the frame set for it, else its current frame.
    GRRect finalFrameForViewController(const UXViewController& controller) const;
    void _setFinalFrameOfDestination(GRRect frame) { finalFrame_ = frame; hasFinalFrame_ = true; }
    bool isAnimated() const { return true; }
    bool isInteractive() const { return interactive_; }

    // The interactive part: progress reports, then finish or cancel.
    void updateInteractiveTransition(double percentComplete);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();
    double percentComplete() const { return percent_; }
    bool transitionWasCancelled() const { return cancelled_; }
    int _progressUpdates() const { return updates_; }
    bool _interactionFinished() const { return interactionEnded_ && !cancelled_; }

    // The end: only the first call counts; the container keeps the change when it completed.
    void completeTransition(bool didComplete);
    bool _isComplete() const { return complete_; }
    bool _didComplete() const { return didComplete_; }

protected:
    UXViewControllerContextTransitioning() = default;

private:
    std::shared_ptr<UXView> containerView_;
    std::shared_ptr<UXViewController> from_, to_;
    Completion completion_;
    std::shared_ptr<UXView> fromView_, toView_;
    GRRect finalFrame_;
    bool hasFinalFrame_ = false;
    double percent_ = 0;
    int updates_ = 0;
    bool interactive_ = false;
    bool interactionEnded_ = false;
    bool cancelled_ = false;
    bool complete_ = false;
    bool didComplete_ = false;
};

using UXTransitionContextRef = std::shared_ptr<UXViewControllerContextTransitioning>;

class UXViewControllerAnimatedTransitioning {
public:
    virtual ~UXViewControllerAnimatedTransitioning() = default;
    virtual double transitionDuration(const UXTransitionContextRef& context) = 0;
    // Runs the transition and completes the context when it is over.
    virtual void animateTransition(const UXTransitionContextRef& context) = 0;
};

class UXViewControllerInteractiveTransitioning {
public:
    virtual ~UXViewControllerInteractiveTransitioning() = default;
    // In place of the animation controller's animateTransition.
    virtual void startInteractiveTransition(const UXTransitionContextRef& context) = 0;
};
