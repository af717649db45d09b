/*
 * Sets the fixed constants of a spring, maps time to progress through its curve, and hands each
 * progress value to the base class and then the delegate before stopping at 1.
 */
#include "weather/citypage/YBAnimation.h"

#include <cmath>

KQ_REGISTER_CLASS(YBAnimation)

std::shared_ptr<YBAnimation> YBAnimation::initWithTarget(std::shared_ptr<KQObject> target)
{
    auto animation = std::shared_ptr<YBAnimation>(new YBAnimation());
    animation->_initWithTarget(std::move(target));
    animation->w0 = std::sqrt(1000.0 / 3.0);
    animation->zeta = 500.0 / (2 * std::sqrt(3000.0));
    animation->wd = 0;
    animation->A = 1.0;
    animation->B = animation->w0;
    return animation;
}

float YBAnimation::eval(float t) const
{
    // initWithTarget sets zeta to about 4.56, so the second branch runs; at t = 0 it gives 1 − 1 =
    // 0.
    double x = zeta < 1 ? std::exp(-zeta * w0 * t) * (A * std::cos(wd * t) + B * std::sin(wd * t))
                        : (A + B * t) * std::exp(-w0 * t);
    return float(1 - x);
}

void YBAnimation::setProgress(float progress)
{
    UXFrameAnimation::setProgress(progress);
    if (auto delegate = delegate_.lock()) delegate->animationDidUpdateProgress(*this, double(progress));
    if (progress >= 1.0f) stopAnimation();
}
