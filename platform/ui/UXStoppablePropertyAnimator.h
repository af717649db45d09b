#pragma once

// A property animator that can be stopped where it stands. Starting runs the
// animation blocks as a spring view animation of the animator's duration and
// damping (the view layer applies their end state at once) and keeps the
// animator running on the frame clock for that duration; when it reaches its
// end the completions run once, in order, with the end position. Stopping
// without finishing drops the completions: they never run, so work such as
// removing a view on completion does not happen after a reversal. Main thread.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/UXFrameAnimation.h"
#include "platform/ui/UXViewPropertyAnimator.h"

class UXStoppablePropertyAnimator : public UXFrameAnimation {
    KQ_CLASS(UXStoppablePropertyAnimator, UXFrameAnimation)

public:
    using Animations = std::function<void()>;
    using PositionCompletion = std::function<void(UXViewAnimatingPosition position)>;

    static std::shared_ptr<UXStoppablePropertyAnimator> initWithDurationDampingRatioAnimations(double duration, double dampingRatio,
                                                                                              Animations animations);
    double dampingRatio() const { return dampingRatio_; }
    void addAnimations(Animations animations);
    void addCompletion(PositionCompletion completion);

    // Runs the animation blocks once; a second start while running does nothing.
    void startAnimation();
    // Without finishing: the completions are dropped. Finishing: they run with the end position.
    void stopAnimation(bool withoutFinishing);
    double fractionComplete() const { return progress(); }

protected:
    UXStoppablePropertyAnimator() = default;

private:
    double dampingRatio_ = 1.0;
    std::vector<Animations> animations_;
    std::vector<PositionCompletion> completions_;
};

using UXStoppablePropertyAnimatorRef = std::shared_ptr<UXStoppablePropertyAnimator>;
