#pragma once

// Gesture recognisers, fed by the touch stream of the view they are added
// to (as its touch observers, so the view still gets every touch) and timed
// on the main queue's clock, which is virtual under the deterministic
// scheduler and in sessions.
//
// States follow the toolkit's codes; a recogniser calls its action at
// Began (1), Changed (2), Ended (3, also "recognised") and Cancelled (4),
// never at Possible (0) or Failed (5), and goes back to Possible once the
// touch is over. Only one finger is modelled.
//   swipe: recognised once per touch when the finger has moved at least
//     kMinimumDistance points along one axis and more along it than across,
//     in a direction of the mask; a touch that travels another way fails.
//   long press: begins when the finger has stayed down minimumPressDuration
//     without moving more than allowableMovement from where it went down;
//     moves after that are Changed, the lift Ended; moving too far or
//     lifting first fails.
//   tap: a touch that lifts within allowableMovement is one tap (only when
//     one finger is all it needs); taps
//     count up while each goes down within kMaximumTapInterval of the last
//     lift; reaching numberOfTapsRequired is recognised and starts over.
//   pan: begins once the finger has moved kMinimumDistance points, then
//     Changed on every move, Ended at the lift, Cancelled when the touch is.
//   pinch: two fingers, so never fed by the one-finger stream; the driver's
//     pinch (UXTestDriver::pinch) reports its centre and scales: Began at the
//     first scale, Changed for each later one, then Ended or Cancelled.
// A recogniser switched off (setEnabled(false)) during a pan cancels it; a
// pinch switched off hears nothing.
// A delegate that answers NO to gestureRecognizerShouldBegin turns the
// recogniser's first Began (or a tap's Ended) into Failed: no action runs.
// A recognition at the end of a touch (a tap, a swipe) is exclusive: once
// another recogniser of the touch's views has begun (or been recognised) on
// that touch, it fails instead, unless a delegate of either lets the two
// recognise simultaneously; so a long press lifted in place is not also a tap.
// Continuous recognisers (pans, long presses, pinches) may begin alongside
// others. One that requires another to fail (requireGestureRecognizerToFail)
// fails, whatever it is, once that one has begun on the touch, whatever the
// delegates answer. A recogniser its owner fails holds back no other.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXResponder.h"

class UXView;

enum class UXGestureRecognizerState : int64_t {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
};
inline constexpr UXGestureRecognizerState UXGestureRecognizerStateRecognized = UXGestureRecognizerState::Ended;

class UXGestureRecognizer;

class UXGestureRecognizerDelegate {
public:
    virtual ~UXGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(const UXGestureRecognizer& recognizer) const
    {
        (void)recognizer;
        return true;
    }
    // Asked when a touch goes down: no, and the recogniser sees nothing of that touch.
    virtual bool gestureRecognizerShouldReceiveTouch(const UXGestureRecognizer& recognizer, const UXTouch& touch) const
    {
        (void)recognizer, (void)touch;
        return true;
    }
    // Yes lets both begin on one touch.
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(const UXGestureRecognizer& recognizer,
                                                                                     const UXGestureRecognizer& other) const
    {
        (void)recognizer, (void)other;
        return false;
    }
};

class UXGestureRecognizer : public KQObject, public UXTouchObserver {
    KQ_CLASS(UXGestureRecognizer, KQObject)

public:
    using Action = std::function<void(UXGestureRecognizer&)>;

    // Actions are called in the order added; they capture their target (weakly where it owns the view).
    void addAction(Action action) { actions_.push_back(std::move(action)); }
    UXGestureRecognizerState state() const { return state_; }
    std::shared_ptr<UXView> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Where the touch is (or was last), in `view`'s coordinates; nullptr gives window coordinates.
    GRPoint locationInView(const UXView* view) const;
    std::shared_ptr<UXGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UXGestureRecognizerDelegate>& delegate) { delegate_ = delegate; }

    // The owner ends this recognition (from its action or before it): Failed, no further action, until the
    // touch is over.
    void fail();
    // The owner cancels a recognition under way: its action hears Cancelled, then nothing more of the touch.
    virtual void cancel();
    // This recogniser begins only if `other` has not begun on the same touch.
    void requireGestureRecognizerToFail(const std::shared_ptr<UXGestureRecognizer>& other) { required_.push_back(other); }
    // On: once it has begun on a touch, the touch's view hears it cancelled and nothing more of it
    // (a scroll view's drag is no tap on what it drags). Off unless set: scroll and collection
    // views' pans set it.
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    // Whether it has begun on this touch and goes on with it.
    bool _hasTakenTouch(const UXTouch& touch) const
    {
        return touch_.get() == &touch && (state_ == UXGestureRecognizerState::Began || state_ == UXGestureRecognizerState::Changed);
    }
    // The window asks before feeding a touch of `phase` (its delegate decides at the touch's start).
    bool _receivesTouches(const UXTouchSet& touches, UXTouchPhase phase);

    void _setView(const std::shared_ptr<UXView>& view) { view_ = view; }

protected:
    UXGestureRecognizer() = default;
    void setState(UXGestureRecognizerState state);
    // The touch of this callback, remembered for locationInView.
    void track(const UXTouchSet& touches);
    std::shared_ptr<UXTouch> touch() const { return touch_; }
    // Back to Possible at the end of a touch (after Ended, Cancelled or Failed).
    void reset();
    // A recognition the driver makes without a touch of the stream (several fingers) excludes none.
    bool excludesOnTouch_ = true;

private:
    // Whether another recogniser that began on this recogniser's touch keeps it from starting
    // (`recognising`: a recognition at the end of the touch, not a beginning).
    bool excludedOnTouch(bool recognising) const;
    std::vector<Action> actions_;
    bool cancelsTouchesInView_ = false;
    UXGestureRecognizerState state_ = UXGestureRecognizerState::Possible;
    std::weak_ptr<UXView> view_;
    std::shared_ptr<UXTouch> touch_;
    std::weak_ptr<UXGestureRecognizerDelegate> delegate_;
    bool enabled_ = true;
    bool ignoringTouch_ = false;
    std::vector<std::weak_ptr<UXGestureRecognizer>> required_;
    // The touch this recogniser began (or was recognised) on.
    std::weak_ptr<UXTouch> claimed_;
};

enum class UXSwipeGestureRecognizerDirection : uint64_t { Right = 1, Left = 2, Up = 4, Down = 8 };

class UXSwipeGestureRecognizer : public UXGestureRecognizer {
    KQ_CLASS(UXSwipeGestureRecognizer, UXGestureRecognizer)

public:
    static constexpr double kMinimumDistance = 30;

    static std::shared_ptr<UXSwipeGestureRecognizer> initWithAction(Action action);
    // A mask of UXSwipeGestureRecognizerDirection; right by default.
    uint64_t direction() const { return direction_; }
    void setDirection(uint64_t mask) { direction_ = mask; }

    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;

protected:
    UXSwipeGestureRecognizer() = default;

private:
    void evaluate(bool lifted);
    uint64_t direction_ = static_cast<uint64_t>(UXSwipeGestureRecognizerDirection::Right);
    GRPoint start_;
    bool done_ = false;
};

class UXLongPressGestureRecognizer : public UXGestureRecognizer {
    KQ_CLASS(UXLongPressGestureRecognizer, UXGestureRecognizer)

public:
    static std::shared_ptr<UXLongPressGestureRecognizer> initWithAction(Action action);
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points) { allowableMovement_ = points; }
    // Data only: touches are never held back from the view here.
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool delays) { delaysTouchesBegan_ = delays; }

    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void cancel() override;

protected:
    UXLongPressGestureRecognizer() = default;

private:
    void finish(UXGestureRecognizerState state);
    double minimumPressDuration_ = 0.5;
    double allowableMovement_ = 10;
    bool delaysTouchesBegan_ = false;
    GRPoint start_;
    uint64_t generation_ = 0;
    bool pressing_ = false;
};

class UXTapGestureRecognizer : public UXGestureRecognizer {
    KQ_CLASS(UXTapGestureRecognizer, UXGestureRecognizer)

public:
    static constexpr double kMaximumTapInterval = 0.35;
    static constexpr double kAllowableMovement = 10;

    static std::shared_ptr<UXTapGestureRecognizer> initWithAction(Action action);
    int64_t numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int64_t taps) { tapsRequired_ = taps; }
    // Fingers each tap needs; the one-finger stream recognises only taps of one.
    int64_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int64_t touches) { touchesRequired_ = touches; }
    // A single tap of `touches` fingers at once (the driver's several-finger tap): recognised when
    // enabled and that is what it needs. Whether it was.
    bool _recognizeTapOfTouches(int64_t touches);

    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;

protected:
    UXTapGestureRecognizer() = default;

private:
    int64_t tapsRequired_ = 1;
    int64_t touchesRequired_ = 1;
    int64_t taps_ = 0;
    double lastLift_ = 0;
    GRPoint start_;
    bool moved_ = false;
};

class UXPanGestureRecognizer : public UXGestureRecognizer {
    KQ_CLASS(UXPanGestureRecognizer, UXGestureRecognizer)

public:
    static constexpr double kMinimumDistance = 10;

    static std::shared_ptr<UXPanGestureRecognizer> initWithAction(Action action);
    // A pan for one axis fails when the finger first moves more across it than along it.
    enum class Axis { Both, Horizontal, Vertical };
    Axis axis() const { return axis_; }
    void setAxis(Axis axis) { axis_ = axis; }
    // How far the finger moved since the pan went down, in `view`'s coordinates (translation only).
    GRPoint translationInView(const UXView* view) const;
    void cancel() override;
    void setTranslationInView(GRPoint translation, const UXView* view);

    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;

protected:
    UXPanGestureRecognizer() = default;

private:
    GRPoint start_;
    bool tracking_ = false;
    Axis axis_ = Axis::Both;
};

class UXPinchGestureRecognizer : public UXGestureRecognizer {
    KQ_CLASS(UXPinchGestureRecognizer, UXGestureRecognizer)

public:
    // The driver reports a pinch this often; the velocity is per second over it.
    static constexpr double kReportInterval = 1.0 / 60;

    static std::shared_ptr<UXPinchGestureRecognizer> initWithAction(Action action);
    // 1 when the fingers are as far apart as they went down.
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    // Scale change per second between the last two reports: below 0 pinching in, above 0 spreading.
    double velocity() const { return velocity_; }

    // The two-finger stream; `centre` is a touch at the point between the fingers.
    void _pinchBegan(const std::shared_ptr<UXTouch>& centre, double scale);
    void _pinchChanged(double scale);
    void _pinchEnded(bool cancelled);

    // The one-finger stream says nothing to a pinch.
    void touchesBeganWithEvent(const UXTouchSet&, const UXEvent*) override {}
    void touchesMovedWithEvent(const UXTouchSet&, const UXEvent*) override {}
    void touchesEndedWithEvent(const UXTouchSet&, const UXEvent*) override {}
    void touchesCancelledWithEvent(const UXTouchSet&, const UXEvent*) override {}

protected:
    UXPinchGestureRecognizer() = default;

private:
    void report(double scale);
    double scale_ = 1;
    double velocity_ = 0;
    bool pinching_ = false;
};
