/*
 * Turns touch callbacks into swipe, long press, tap and pan recognitions, and driver calls into
 * pinches. A subclass stores the touch with track(), measures movement from where the finger went
 * down, and reports through setState, which consults the delegate and rival recognisers before a
 * start and then runs the actions. Those checks apply only when leaving Possible, so each
 * recogniser has to be reset before its next recognition. Recognisers learn of one another through
 * the touch object they claimed when they started.
 */
#include "platform/ui/UXGestureRecognizer.h"

#include <cmath>

#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXView.h"

namespace {
double distance(GRPoint a, GRPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

// MARK: - Base

void UXGestureRecognizer::setState(UXGestureRecognizerState state)
{
    // Swipes and taps jump from Possible straight to Ended, so that counts as a start too. Ended
    // after Began does not: a gesture under way is not checked again when it finishes.
    const bool starting = state_ == UXGestureRecognizerState::Possible &&
                          (state == UXGestureRecognizerState::Began || state == UXGestureRecognizerState::Ended);
    if (starting) {
        if (auto delegate = delegate_.lock(); delegate && !delegate->gestureRecognizerShouldBegin(*this))
            state = UXGestureRecognizerState::Failed;
        else if (excludesOnTouch_ && excludedOnTouch(state == UXGestureRecognizerState::Ended))
            state = UXGestureRecognizerState::Failed;
        else if (excludesOnTouch_)
            claimed_ = touch_;
    }
    state_ = state;
    if (state == UXGestureRecognizerState::Possible || state == UXGestureRecognizerState::Failed) return;
    // An action may drop the last reference to this recogniser or add further actions, so both the
    // object and the list are held for the loop.
    auto keep = shared_from_this();
    auto actions = actions_;
    for (auto& action : actions) action(*this);
}

// Two tiers: a claim by a required recogniser blocks any start, while claims by others block only
// a recognition at the end of a touch, and only if neither delegate allows both.
bool UXGestureRecognizer::excludedOnTouch(bool recognising) const
{
    // Without this, an empty claim would compare equal to a null touch and every idle recogniser
    // would seem to be a rival.
    if (!touch_) return false;
    auto claimedSame = [this](const UXGestureRecognizer& other) { return other.claimed_.lock() == touch_; };
    for (const auto& weak : required_)
        if (auto other = weak.lock(); other && other.get() != this && claimedSame(*other)) return true;
    if (!recognising) return false;
    auto simultaneous = [this](const UXGestureRecognizer& other) {
        auto mine = delegate_.lock();
        auto theirs = other.delegate_.lock();
        return (mine && mine->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other)) ||
               (theirs && theirs->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this));
    };
    // Rivals are sought on the touched view and all its ancestors, since a parent's recogniser can
    // claim the same touch.
    for (auto view = touch_->view(); view; view = view->superview())
        for (const auto& other : view->gestureRecognizers())
            if (other.get() != this && claimedSame(*other) && !simultaneous(*other)) return true;
    return false;
}

// An empty set keeps the previous touch, so locationInView still has a position to report.
void UXGestureRecognizer::track(const UXTouchSet& touches)
{
    if (!touches.empty()) touch_ = touches.front();
}

void UXGestureRecognizer::reset() { state_ = UXGestureRecognizerState::Possible; }

void UXGestureRecognizer::fail()
{
    state_ = UXGestureRecognizerState::Failed;
    // Dropping the claim lets other recognisers start on this touch. reset() leaves the claim in
    // place, so a finished swipe still blocks a later tap on the same touch.
    claimed_.reset();
}

void UXGestureRecognizer::cancel()
{
    if (state_ != UXGestureRecognizerState::Began && state_ != UXGestureRecognizerState::Changed) return;
    setState(UXGestureRecognizerState::Cancelled);
    // Failed rather than Possible, so the rest of this touch does not pass for a fresh start.
    state_ = UXGestureRecognizerState::Failed;
}

bool UXGestureRecognizer::_receivesTouches(const UXTouchSet& touches, UXTouchPhase phase)
{
    if (phase == UXTouchPhase::Began && !touches.empty()) {
        auto delegate = delegate_.lock();
        // The delegate is asked once, as the touch goes down, and its answer holds for the later
        // phases.
        ignoringTouch_ = delegate && !delegate->gestureRecognizerShouldReceiveTouch(*this, *touches.front());
    }
    // Read before the flag is cleared, so a refused touch has its end withheld as well.
    const bool receives = !ignoringTouch_;
    if (phase == UXTouchPhase::Ended || phase == UXTouchPhase::Cancelled) ignoringTouch_ = false;
    return receives;
}

GRPoint UXGestureRecognizer::locationInView(const UXView* view) const
{
    return touch_ ? touch_->locationInView(view) : GRPoint{};
}

void UXView::addGestureRecognizer(const std::shared_ptr<UXGestureRecognizer>& recognizer)
{
    if (!recognizer) return;
    // A recogniser belongs to one view at a time; leaving the old one first also stops that view
    // from feeding it. Adding it again to the same view moves it to the end.
    if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer);
    recognizer->_setView(std::static_pointer_cast<UXView>(shared_from_this()));
    gestureRecognizers_.push_back(recognizer);
    addTouchObserver(recognizer);
}

void UXView::removeGestureRecognizer(const std::shared_ptr<UXGestureRecognizer>& recognizer)
{
    // A recogniser that is not on this view is left alone, so its link to another view survives.
    if (std::erase(gestureRecognizers_, recognizer) == 0) return;
    removeTouchObserver(recognizer.get());
    recognizer->_setView(nullptr);
}

// MARK: - Swipe

std::shared_ptr<UXSwipeGestureRecognizer> UXSwipeGestureRecognizer::initWithAction(Action action)
{
    auto r = std::shared_ptr<UXSwipeGestureRecognizer>(new UXSwipeGestureRecognizer());
    if (action) r->addAction(std::move(action));
    return r;
}

void UXSwipeGestureRecognizer::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    // A disabled recogniser marks the touch as settled, so enabling it midway does not start a
    // swipe.
    done_ = !isEnabled() || !touch();
    if (touch()) start_ = touch()->locationInView(nullptr);
}

// Settles the touch at the first position at least 30 points away along the larger axis. A move of
// (40, -12) is horizontal with a travel of 40, hence Right; equal distances count as vertical.
void UXSwipeGestureRecognizer::evaluate(bool lifted)
{
    if (done_ || !touch()) return;
    GRPoint now = touch()->locationInView(nullptr);
    double dx = now.x - start_.x, dy = now.y - start_.y;
    bool horizontal = std::fabs(dx) > std::fabs(dy);
    double travel = horizontal ? std::fabs(dx) : std::fabs(dy);
    if (travel < kMinimumDistance) {
        if (lifted) done_ = true;
        return;
    }
    auto way = horizontal ? (dx > 0 ? UXSwipeGestureRecognizerDirection::Right : UXSwipeGestureRecognizerDirection::Left)
                          : (dy > 0 ? UXSwipeGestureRecognizerDirection::Down : UXSwipeGestureRecognizerDirection::Up);
    // Set whether or not the direction is wanted, so a touch that first goes the wrong way cannot
    // turn into a swipe later.
    done_ = true;
    // The mask may combine directions: 3 accepts Right (1) and Left (2), and rejects Up (4).
    if (direction_ & static_cast<uint64_t>(way)) {
        setState(UXGestureRecognizerState::Ended);
        reset();
    }
}

void UXSwipeGestureRecognizer::touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    evaluate(false);
}

void UXSwipeGestureRecognizer::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    evaluate(true);
}

void UXSwipeGestureRecognizer::touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    done_ = true;
}

// MARK: - Long press

std::shared_ptr<UXLongPressGestureRecognizer> UXLongPressGestureRecognizer::initWithAction(Action action)
{
    auto r = std::shared_ptr<UXLongPressGestureRecognizer>(new UXLongPressGestureRecognizer());
    if (action) r->addAction(std::move(action));
    return r;
}

void UXLongPressGestureRecognizer::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    if (!isEnabled() || !touch()) return;
    start_ = touch()->locationInView(nullptr);
    pressing_ = true;
    // The delayed block is not withdrawn when a press ends, so it carries the number of its press.
    // If press 1 lifts early, finish() makes the number 2 and the next press makes it 3; the first
    // block then finds 3 instead of 1 and does nothing.
    uint64_t generation = ++generation_;
    // Held weakly, so a waiting block does not keep a discarded recogniser alive.
    std::weak_ptr<KQObject> weak = weak_from_this();
    KQQueue::main()->after(minimumPressDuration_, [weak, generation] {
        auto self = std::static_pointer_cast<UXLongPressGestureRecognizer>(weak.lock());
        if (!self || self->generation_ != generation || !self->pressing_) return;
        self->setState(UXGestureRecognizerState::Began);
        // Refused by its delegate: the press is over for this touch.
        if (self->state() == UXGestureRecognizerState::Failed) {
            self->pressing_ = false;
            self->reset();
        }
    });
}

// Common exit for every press that ends. The state is reported only if the press had begun; one
// that moved or lifted too soon goes back to Possible without running an action.
void UXLongPressGestureRecognizer::finish(UXGestureRecognizerState state)
{
    ++generation_;
    pressing_ = false;
    bool began = this->state() == UXGestureRecognizerState::Began || this->state() == UXGestureRecognizerState::Changed;
    if (began) setState(state);
    reset();
}

void UXLongPressGestureRecognizer::cancel()
{
    // Unlike the base version, this also drops a press still waiting for its time, silently.
    if (pressing_) finish(UXGestureRecognizerState::Cancelled);
}

void UXLongPressGestureRecognizer::touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    if (!pressing_) return;
    // The movement limit applies only while waiting; once begun, the finger may go any distance.
    if (state() == UXGestureRecognizerState::Possible) {
        if (distance(touch()->locationInView(nullptr), start_) > allowableMovement_) finish(UXGestureRecognizerState::Failed);
        return;
    }
    setState(UXGestureRecognizerState::Changed);
}

void UXLongPressGestureRecognizer::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    if (pressing_) finish(UXGestureRecognizerState::Ended);
}

void UXLongPressGestureRecognizer::touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    if (pressing_) finish(UXGestureRecognizerState::Cancelled);
}

// MARK: - Tap

std::shared_ptr<UXTapGestureRecognizer> UXTapGestureRecognizer::initWithAction(Action action)
{
    auto r = std::shared_ptr<UXTapGestureRecognizer>(new UXTapGestureRecognizer());
    if (action) r->addAction(std::move(action));
    return r;
}

void UXTapGestureRecognizer::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    if (!isEnabled() || !touch()) return;
    start_ = touch()->locationInView(nullptr);
    moved_ = false;
    // The gap runs from the last lift to this touch going down: a lift at 1.00 and a touch at 1.40
    // are 0.40 s apart, over the 0.35 limit, so counting starts afresh.
    if (taps_ > 0 && touch()->timestamp() - lastLift_ > kMaximumTapInterval) taps_ = 0;
}

void UXTapGestureRecognizer::touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    // Stays set for the rest of the touch, so a finger that wanders off and comes back is not a
    // tap.
    if (touch() && distance(touch()->locationInView(nullptr), start_) > kAllowableMovement) moved_ = true;
}

void UXTapGestureRecognizer::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    if (!isEnabled() || !touch() || touchesRequired_ != 1) return;
    // The lift position is checked as well, since it may differ from the last move.
    if (moved_ || distance(touch()->locationInView(nullptr), start_) > kAllowableMovement) {
        taps_ = 0;
        return;
    }
    lastLift_ = touch()->timestamp();
    // For a double tap, the first lift makes the count 1 and returns; the second makes it 2 and
    // goes on.
    if (++taps_ < tapsRequired_) return;
    taps_ = 0;
    setState(UXGestureRecognizerState::Ended);
    reset();
}

bool UXTapGestureRecognizer::_recognizeTapOfTouches(int64_t touches)
{
    if (!isEnabled() || touches != touchesRequired_ || tapsRequired_ != 1) return false;
    auto keep = shared_from_this();
    // touch_ may still be the finger of an earlier touch, whose claims have no bearing on this
    // tap.
    excludesOnTouch_ = false;
    setState(UXGestureRecognizerState::Ended);
    excludesOnTouch_ = true;
    reset();
    return true;
}

void UXTapGestureRecognizer::touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    taps_ = 0;
}

// MARK: - Pan

std::shared_ptr<UXPanGestureRecognizer> UXPanGestureRecognizer::initWithAction(Action action)
{
    auto r = std::shared_ptr<UXPanGestureRecognizer>(new UXPanGestureRecognizer());
    if (action) r->addAction(std::move(action));
    return r;
}

GRPoint UXPanGestureRecognizer::translationInView(const UXView*) const
{
    if (!touch()) return {};
    GRPoint now = touch()->locationInView(nullptr);
    return {now.x - start_.x, now.y - start_.y};
}

// Shifts the starting point so that the current position reads as the given translation. With the
// finger at x 130, setting 20 moves the start to 110; setting zero makes later readings count from
// here.
void UXPanGestureRecognizer::setTranslationInView(GRPoint translation, const UXView*)
{
    GRPoint now = touch() ? touch()->locationInView(nullptr) : GRPoint{};
    start_ = {now.x - translation.x, now.y - translation.y};
}

void UXPanGestureRecognizer::cancel()
{
    // A pan that has not begun is left tracking and can still begin on this touch.
    if (!tracking_ || state() == UXGestureRecognizerState::Possible) return;
    tracking_ = false;
    setState(UXGestureRecognizerState::Cancelled);
    reset();
}

void UXPanGestureRecognizer::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    tracking_ = isEnabled() && touch();
    if (tracking_) start_ = touch()->locationInView(nullptr);
}

void UXPanGestureRecognizer::touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    if (!tracking_) return;
    // Being switched off takes effect at the next move; the actions hear Cancelled only if the pan
    // had begun.
    if (!isEnabled()) {
        tracking_ = false;
        if (state() != UXGestureRecognizerState::Possible) setState(UXGestureRecognizerState::Cancelled);
        reset();
        return;
    }
    if (state() == UXGestureRecognizerState::Possible) {
        const GRPoint now = touch()->locationInView(nullptr);
        if (distance(now, start_) < kMinimumDistance) return;
        const double along = std::fabs(axis_ == Axis::Vertical ? now.y - start_.y : now.x - start_.x);
        const double across = std::fabs(axis_ == Axis::Vertical ? now.x - start_.x : now.y - start_.y);
        // A horizontal pan moved by (6, 9) has gone about 10.8 points, but 9 across exceeds 6
        // along, so the touch is given up. Equal distances still begin.
        if (axis_ != Axis::Both && across > along) {
            tracking_ = false;
            return;
        }
        // The starting point stays where the finger went down, so the first translation already
        // includes the distance needed to begin.
        setState(UXGestureRecognizerState::Began);
        // A refused pan ignores the remaining moves; the end of the touch then resets it.
        if (state() == UXGestureRecognizerState::Failed) tracking_ = false;
        return;
    }
    setState(UXGestureRecognizerState::Changed);
}

void UXPanGestureRecognizer::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    if (tracking_ && state() != UXGestureRecognizerState::Possible) setState(UXGestureRecognizerState::Ended);
    tracking_ = false;
    reset();
}

void UXPanGestureRecognizer::touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    track(touches);
    if (tracking_ && state() != UXGestureRecognizerState::Possible) setState(UXGestureRecognizerState::Cancelled);
    tracking_ = false;
    reset();
}

// MARK: - Pinch

std::shared_ptr<UXPinchGestureRecognizer> UXPinchGestureRecognizer::initWithAction(Action action)
{
    auto made = std::shared_ptr<UXPinchGestureRecognizer>(new UXPinchGestureRecognizer());
    if (action) made->addAction(std::move(action));
    return made;
}

void UXPinchGestureRecognizer::report(double scale)
{
    // Needs the old scale, so it comes before the assignment: going from 1 to 1.02 in 1/60 s is
    // 1.2 per second.
    velocity_ = (scale - scale_) / kReportInterval;
    scale_ = scale;
}

void UXPinchGestureRecognizer::_pinchBegan(const std::shared_ptr<UXTouch>& centre, double scale)
{
    pinching_ = isEnabled() && centre;
    if (!pinching_) return;
    track({centre});
    // Any scale left from an earlier pinch would distort the first velocity, which is measured
    // from 1.
    scale_ = 1;
    report(scale);
    setState(UXGestureRecognizerState::Began);
    // The owner may have failed it from its action.
    pinching_ = state() == UXGestureRecognizerState::Began;
    // Reset here because _pinchEnded does nothing once pinching_ is false.
    if (!pinching_) reset();
}

void UXPinchGestureRecognizer::_pinchChanged(double scale)
{
    if (!pinching_) return;
    report(scale);
    setState(UXGestureRecognizerState::Changed);
    // An action can fail or cancel the pinch during this report; later reports are then ignored.
    pinching_ = state() == UXGestureRecognizerState::Changed;
    if (!pinching_) reset();
}

void UXPinchGestureRecognizer::_pinchEnded(bool cancelled)
{
    if (!pinching_) return;
    pinching_ = false;
    // The closing action reads a velocity of 0 but still sees the last scale.
    velocity_ = 0;
    setState(cancelled ? UXGestureRecognizerState::Cancelled : UXGestureRecognizerState::Ended);
    reset();
}
