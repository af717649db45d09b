/*
 * Collects animation and completion blocks, then hands the former to a spring view animation and
 * ties the latter to the end of the inherited frame animation. Both lists are emptied when used,
 * so a restart runs just what was added since.
 */
#include "platform/ui/UXStoppablePropertyAnimator.h"

#include "platform/ui/UXView.h"

KQ_REGISTER_CLASS(UXStoppablePropertyAnimator)

std::shared_ptr<UXStoppablePropertyAnimator> UXStoppablePropertyAnimator::initWithDurationDampingRatioAnimations(double duration,
                                                                                                              double dampingRatio,
                                                                                                              Animations animations)
{
    auto animator = std::shared_ptr<UXStoppablePropertyAnimator>(new UXStoppablePropertyAnimator());
    animator->setDuration(duration);
    animator->dampingRatio_ = dampingRatio;
    if (animations) animator->animations_.push_back(std::move(animations));
    return animator;
}

void UXStoppablePropertyAnimator::addAnimations(Animations animations)
{
    if (animations) animations_.push_back(std::move(animations));
}

void UXStoppablePropertyAnimator::addCompletion(PositionCompletion completion)
{
    if (completion) completions_.push_back(std::move(completion));
}

void UXStoppablePropertyAnimator::startAnimation()
{
    if (isRunning()) return;
    auto blocks = std::move(animations_);
    animations_.clear();
    UXView::animateWithDurationDelayUsingSpringWithDampingInitialSpringVelocityOptions(
        duration(), 0, dampingRatio_, 0, UXViewAnimationOptions{}, [&blocks] {
            for (const auto& block : blocks) block();
        });
    // The animator stores this completion itself; a strong capture would be a cycle.
    std::weak_ptr<UXStoppablePropertyAnimator> weak = kq::as<UXStoppablePropertyAnimator>(shared_from_this());
    setCompletion([weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        // Taken out of the member before running, so a completion that calls addCompletion does
        // not change the list being walked.
        auto completions = std::move(self->completions_);
        self->completions_.clear();
        for (const auto& completion : completions) completion(UXViewAnimatingPosition::End);
    });
    UXFrameAnimation::startAnimation();
}

void UXStoppablePropertyAnimator::stopAnimation(bool withoutFinishing)
{
    if (withoutFinishing) {
        // Both are cleared before the base class stops, so nothing is left to call if stopping
        // reports an end. The next start installs the completion again.
        completions_.clear();
        setCompletion(nullptr);
    }
    UXFrameAnimation::stopAnimation();
}
