#pragma once

// Frame-driven animations: an animation with a target, a duration, a curve
// (progressForFraction) and a completion, run by the shared animator. While
// any animation runs, the animator fires every 1/60 s of the main run loop's
// clock (virtual under the deterministic scheduler and in sessions); each
// frame asks every animation for its progress at the elapsed fraction of its
// duration and hands it to setProgress. An animation whose fraction reaches
// 1 is stopped after that frame.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQRunLoop.h"

class UXFrameAnimation : public KQObject {
    KQ_CLASS(UXFrameAnimation, KQObject)

public:
    using Completion = std::function<void(bool finished)>;
    static std::shared_ptr<UXFrameAnimation> initWithTarget(std::shared_ptr<KQObject> target);

    std::shared_ptr<KQObject> target() const { return target_.lock(); }
    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    void setCompletion(Completion completion) { completion_ = std::move(completion); }

    // The curve: linear unless a subclass says otherwise.
    virtual float progressForFraction(float fraction) { return fraction; }
    virtual void setProgress(float progress) { progress_ = progress; }
    float progress() const { return progress_; }

    void startAnimation();
    // Ends it (finished: it reached its end) and runs the completion once.
    void stopAnimation();
    bool isRunning() const { return running_; }

protected:
    UXFrameAnimation() = default;
    void _initWithTarget(std::shared_ptr<KQObject> target) { target_ = target; }

private:
    friend class UXAnimator;
    std::weak_ptr<KQObject> target_;
    double duration_ = 0.25;
    double start_ = 0;
    float progress_ = 0;
    bool running_ = false;
    bool reachedEnd_ = false;
    Completion completion_;
};

class UXAnimator {
public:
    static UXAnimator& sharedAnimator();
    static constexpr double kFrameInterval = 1.0 / 60;
    void addAnimation(const std::shared_ptr<UXFrameAnimation>& animation);
    void removeAnimation(const UXFrameAnimation* animation);
    size_t runningCount() const { return animations_.size(); }
    int _frames() const { return frames_; }

private:
    void frame();
    std::vector<std::shared_ptr<UXFrameAnimation>> animations_;
    KQTimerRef timer_;
    int frames_ = 0;
};
