/*
 * Carries the state of one transition from set-up to a single completion callback. Progress,
 * finish and cancel calls only record values for others to read; none of them ends the transition.
 * completeTransition does that, and afterwards all four calls return without effect. The view and
 * frame lookups prefer values set explicitly and fall back on the controllers.
 */
#include "platform/ui/UXViewControllerTransitioning.h"

#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

KQ_REGISTER_CLASS(UXViewControllerContextTransitioning)

std::shared_ptr<UXViewControllerContextTransitioning> UXViewControllerContextTransitioning::initWithContainerView(
    std::shared_ptr<UXView> containerView, std::shared_ptr<UXViewController> from, std::shared_ptr<UXViewController> to,
    bool interactive, Completion completion)
{
    auto made = std::shared_ptr<UXViewControllerContextTransitioning>(new UXViewControllerContextTransitioning());
    made->containerView_ = std::move(containerView);
    made->from_ = std::move(from);
    made->to_ = std::move(to);
    made->interactive_ = interactive;
    made->completion_ = std::move(completion);
    return made;
}

void UXViewControllerContextTransitioning::updateInteractiveTransition(double percentComplete)
{
    if (complete_) return;
    percent_ = percentComplete;
    ++updates_;
}

void UXViewControllerContextTransitioning::finishInteractiveTransition()
{
    if (complete_) return;
    interactionEnded_ = true;
}

// Cancelling wins over finishing in either order: cancelled_ is never cleared, so a finish
// followed by a cancel leaves _interactionFinished() false.
void UXViewControllerContextTransitioning::cancelInteractiveTransition()
{
    if (complete_) return;
    interactionEnded_ = true;
    cancelled_ = true;
}

void UXViewControllerContextTransitioning::completeTransition(bool didComplete)
{
    if (complete_) return;
    // Set before the callback runs, so a nested completeTransition call returns at the guard
    // above.
    complete_ = true;
    didComplete_ = didComplete;
    // The callback may drop the last outside reference to this context; keep holds it until the
    // function returns.
    auto keep = shared_from_this();
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(didComplete);
}

std::shared_ptr<UXView> UXViewControllerContextTransitioning::viewForKey(UXTransitionContextViewKey key) const
{
    const bool from = key == UXTransitionContextViewKey::From;
    if (const auto& set = from ? fromView_ : toView_) return set;
    const auto& controller = from ? from_ : to_;
    return controller ? controller->view() : nullptr;
}

void UXViewControllerContextTransitioning::_setViews(std::shared_ptr<UXView> from, std::shared_ptr<UXView> to)
{
    fromView_ = std::move(from);
    toView_ = std::move(to);
}

GRRect UXViewControllerContextTransitioning::finalFrameForViewController(const UXViewController& controller) const
{
    // The set frame answers for the destination only, matched by identity.
    if (hasFinalFrame_ && &controller == to_.get()) return finalFrame_;
    auto view = const_cast<UXViewController&>(controller).viewIfLoaded();
    return view ? view->frame() : GRRect{};
}
