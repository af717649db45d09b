#pragma once

// Property animators: a set of view changes with a duration and a timing (a
// spring's damping ratio here), started when asked. Like every view
// animation of the model they apply their end state at once and are recorded
// in the animation journal (UXAnimationTesting.h); the completions hear where
// the animation ended: at its end when it ran out, at its current position
// when it was interrupted. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQObject.h"

enum class UXViewAnimatingPosition : int64_t { End = 0, Start = 1, Current = 2 };
enum class UXViewAnimatingState : int64_t { Inactive = 0, Active = 1, Stopped = 2 };

class UXViewPropertyAnimator : public KQObject {
    KQ_CLASS(UXViewPropertyAnimator, KQObject)

public:
    using Animations = std::function<void()>;
    using Completion = std::function<void(UXViewAnimatingPosition position)>;

    static std::shared_ptr<UXViewPropertyAnimator> initWithDurationDampingRatioAnimations(double duration,
                                                                                       double dampingRatio,
                                                                                       Animations animations);
    void addAnimations(Animations animations);
    void addCompletion(Completion completion);
    // Runs the changes as one spring animation; a second start does nothing.
    void startAnimation();

    double duration() const { return duration_; }
    std::optional<double> dampingRatio() const { return dampingRatio_; }
    UXViewAnimatingState state() const { return state_; }
    bool isRunning() const { return state_ == UXViewAnimatingState::Active && running_; }

protected:
    UXViewPropertyAnimator() = default;

private:
    double duration_ = 0;
    std::optional<double> dampingRatio_;
    std::vector<Animations> animations_;
    std::vector<Completion> completions_;
    UXViewAnimatingState state_ = UXViewAnimatingState::Inactive;
    bool running_ = false;
};
