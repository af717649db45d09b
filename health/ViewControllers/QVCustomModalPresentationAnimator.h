#pragma once

// Scales and fades the card of a custom presentation in (from 1.2 and
// transparent) or fades it out, with one spring animation.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/ui/UXViewControllerTransitioning.h"

class QVCustomModalPresentationAnimator : public KQObject, public UXViewControllerAnimatedTransitioning {
    KQ_CLASS(QVCustomModalPresentationAnimator, KQObject)

public:
    static constexpr double kDuration = 0.808;
    // As the animation is defined: a ratio of 600, not 0.6.
    static constexpr double kDampingRatio = 600;
    static constexpr double kPresentingStartScale = 1.2;

    static std::shared_ptr<QVCustomModalPresentationAnimator> initForPresenting(bool presenting);
    bool isPresenting() const { return presenting_; }

    double transitionDuration(const UXTransitionContextRef& context) override;
    void animateTransition(const UXTransitionContextRef& context) override;

protected:
    QVCustomModalPresentationAnimator() = default;

private:
    bool presenting_ = false;
};
