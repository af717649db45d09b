/*
 * Runs time-based animations from one shared repeating timer. Starting an animation stamps its
 * start time and adds it to the animator, whose frame() turns elapsed time into a fraction and
 * passes the curve's value to setProgress. Reaching the end and an early stop both go through
 * stopAnimation, which unlists the animation before its completion runs.
 */
#include "platform/ui/UXFrameAnimation.h"

#include <algorithm>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"

KQ_REGISTER_CLASS(UXFrameAnimation)

std::shared_ptr<UXFrameAnimation> UXFrameAnimation::initWithTarget(std::shared_ptr<KQObject> target)
{
    auto animation = std::shared_ptr<UXFrameAnimation>(new UXFrameAnimation());
    animation->_initWithTarget(std::move(target));
    return animation;
}

void UXFrameAnimation::startAnimation()
{
    if (running_) return;
    running_ = true;
    reachedEnd_ = false;
    start_ = KQClock::now(KQClockKind::Uptime);
    UXAnimator::sharedAnimator().addAnimation(kq::as<UXFrameAnimation>(shared_from_this()));
}

void UXFrameAnimation::stopAnimation()
{
    if (!running_) return;
    // Cleared first, so a stop called again from the completion returns at once.
    running_ = false;
    // Keep this alive while the animator lets go of it and the completion runs.
    auto self = shared_from_this();
    UXAnimator::sharedAnimator().removeAnimation(this);
    // Moved out before the call, so it runs once and may itself set a new completion and restart.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(reachedEnd_);
}

UXAnimator& UXAnimator::sharedAnimator()
{
    static UXAnimator* animator = [] {
        auto* made = new UXAnimator();
        kq::detail::addTestResetHook([made] {
            if (made->timer_) made->timer_->invalidate();
            made->timer_.reset();
            made->animations_.clear();
            made->frames_ = 0;
        });
        return made;
    }();
    return *animator;
}

void UXAnimator::addAnimation(const std::shared_ptr<UXFrameAnimation>& animation)
{
    animations_.push_back(animation);
    if (!timer_)
        timer_ = KQTimer::scheduledTimer(kFrameInterval, true, [this](const KQTimerRef&) { frame(); });
}

void UXAnimator::removeAnimation(const UXFrameAnimation* animation)
{
    std::erase_if(animations_, [animation](const auto& a) { return a.get() == animation; });
    // The timer lives only while something is listed; the next addAnimation makes a new one.
    if (animations_.empty() && timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void UXAnimator::frame()
{
    ++frames_;
    double now = KQClock::now(KQClockKind::Uptime);
    // A copy: animations stop themselves (and others) from setProgress.
    auto running = animations_;
    for (const auto& animation : running) {
        // An earlier animation in this frame may have stopped this one, which the copy still
        // lists.
        if (!animation->running_) continue;
        // With a duration of 0.25, 0.1 s elapsed gives 0.4; a zero or negative duration ends on
        // its first frame.
        double fraction = animation->duration_ > 0 ? (now - animation->start_) / animation->duration_ : 1;
        fraction = std::clamp(fraction, 0.0, 1.0);
        animation->setProgress(animation->progressForFraction(float(fraction)));
        if (fraction >= 1 && animation->running_) {
            animation->reachedEnd_ = true;
            animation->stopAnimation();
        }
    }
}
