#pragma once

// The spring curve that drives the page / list transition: a frame-driven
// animation whose progress follows 1 − (A + B·t)·e^(−w0·t) (its fixed fields
// make it critically shaped: it rises from 0 without overshoot), told to a
// delegate on every frame, and stopped once the progress reaches 1.

#include <memory>

#include "platform/ui/UXFrameAnimation.h"

class YBAnimation;

class YBAnimationDelegate {
public:
    virtual ~YBAnimationDelegate() = default;
    virtual void animationDidUpdateProgress(YBAnimation&, double) {}
};

class YBAnimation : public UXFrameAnimation {
    KQ_CLASS(YBAnimation, UXFrameAnimation)

public:
    static std::shared_ptr<YBAnimation> initWithTarget(std::shared_ptr<KQObject> target);

    // The curve at t seconds.
    float eval(float t) const;
    float progressForFraction(float fraction) override { return eval(float(animationDuration * fraction)); }
    void setProgress(float progress) override;

    std::shared_ptr<YBAnimationDelegate> yb_delegate() const { return delegate_.lock(); }
    void setYb_delegate(const std::shared_ptr<YBAnimationDelegate>& delegate) { delegate_ = delegate; }

    double w0 = 0, zeta = 0, wd = 0, A = 0, B = 0;
    double animationDuration = 0;

protected:
    YBAnimation() = default;

private:
    std::weak_ptr<YBAnimationDelegate> delegate_;
};
