/*
 * Runs one transition of the card: the flag given at creation picks the incoming or the outgoing
 * view, sets its starting state and hands the end state to a property animator. Each path through
 * animateTransition ends by reporting to the transition context, at once when there is no view and
 * otherwise from the animator's completion. A dismissal only fades, since its starting and final
 * transforms are both the identity.
 */
#include "health/ViewControllers/QVCustomModalPresentationAnimator.h"

#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"
#include "platform/ui/UXViewPropertyAnimator.h"

KQ_REGISTER_CLASS(QVCustomModalPresentationAnimator)

std::shared_ptr<QVCustomModalPresentationAnimator> QVCustomModalPresentationAnimator::initForPresenting(bool presenting) {
    auto made = std::shared_ptr<QVCustomModalPresentationAnimator>(new QVCustomModalPresentationAnimator());
    made->presenting_ = presenting;
    return made;
}

double QVCustomModalPresentationAnimator::transitionDuration(const UXTransitionContextRef&) { return kDuration; }

void QVCustomModalPresentationAnimator::animateTransition(const UXTransitionContextRef& context) {
    const bool presenting = presenting_;
    auto animated = context->viewForKey(presenting ? UXTransitionContextViewKey::To : UXTransitionContextViewKey::From);
    if (!animated) {
        context->completeTransition(false);
        return;
    }
    if (presenting) {
        // The frame is set while the view is still unscaled, because a view's frame is not a
        // dependable value once a transform is applied.
        animated->setFrame(context->finalFrameForViewController(*context->toViewController()));
        context->containerView()->addSubview(animated);
        animated->setTransform(GRAffineTransform::scale(kPresentingStartScale, kPresentingStartScale));
        animated->setAlpha(0);
    } else {
        animated->setTransform(GRAffineTransform::identity());
        animated->setAlpha(1);
    }
    auto animator = UXViewPropertyAnimator::initWithDurationDampingRatioAnimations(
        transitionDuration(context), kDampingRatio, [animated, presenting] {
            animated->setTransform(presenting ? GRAffineTransform::identity() : GRAffineTransform::scale(1.0, 1.0));
            animated->setAlpha(presenting ? 1 : 0);
        });
    // The block holds the view and the context until the animation finishes. The outgoing view
    // leaves the hierarchy before the context is told, and stopping anywhere but the end reports
    // false.
    animator->addCompletion([animated, presenting, context](UXViewAnimatingPosition position) {
        if (!presenting) animated->removeFromSuperview();
        context->completeTransition(position == UXViewAnimatingPosition::End);
    });
    animator->startAnimation();
}
