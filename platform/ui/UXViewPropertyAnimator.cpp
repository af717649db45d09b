/*
 * Collects change and completion blocks, then hands them to UXView as one spring animation.
 * Starting makes the state Active, and the end handler makes it Inactive again before it calls the
 * completions. The change blocks stay for a later start, while the completions are used up by one
 * run.
 */
#include "platform/ui/UXViewPropertyAnimator.h"

#include "platform/ui/UXView.h"

KQ_REGISTER_CLASS(UXViewPropertyAnimator)

std::shared_ptr<UXViewPropertyAnimator> UXViewPropertyAnimator::initWithDurationDampingRatioAnimations(
    double duration, double dampingRatio, Animations animations) {
    auto made = std::shared_ptr<UXViewPropertyAnimator>(new UXViewPropertyAnimator());
    made->duration_ = duration;
    made->dampingRatio_ = dampingRatio;
    if (animations) made->animations_.push_back(std::move(animations));
    return made;
}

void UXViewPropertyAnimator::addAnimations(Animations animations) {
    if (animations) animations_.push_back(std::move(animations));
}

void UXViewPropertyAnimator::addCompletion(Completion completion) {
    if (completion) completions_.push_back(std::move(completion));
}

void UXViewPropertyAnimator::startAnimation() {
    if (state_ != UXViewAnimatingState::Inactive) return;
    state_ = UXViewAnimatingState::Active;
    running_ = true;
    // Captured by the end handler, so the animator outlives a caller that drops it mid-run.
    auto self = std::static_pointer_cast<UXViewPropertyAnimator>(shared_from_this());
    // A copy: blocks added after this point wait for the next start.
    auto changes = animations_;
    UXView::animateWithDurationDelayUsingSpringWithDampingInitialSpringVelocityOptions(
        duration_, 0, dampingRatio_.value_or(1), 0, UXViewAnimationOptions::None,
        [changes] {
            for (const auto& change : changes) change();
        },
        [self](bool finished) {
            self->running_ = false;
            self->state_ = UXViewAnimatingState::Inactive;
            // Moved to a local first, so a completion may call addCompletion without disturbing
            // the loop below.
            auto completions = std::move(self->completions_);
            self->completions_.clear();
            const auto position = finished ? UXViewAnimatingPosition::End : UXViewAnimatingPosition::Current;
            for (auto& completion : completions) completion(position);
        });
}
