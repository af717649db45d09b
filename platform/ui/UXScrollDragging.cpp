/*
 * Turns the states of a pan into content offsets and callbacks on the Host. Began notes the
 * starting offset and Changed places the content from that start and the whole translation. Ended
 * picks a landing point and, if the content is not there yet, hands it to a
 * UXDecelerationAnimation that moves the offset through the same Host call. The order of callbacks
 * and flag changes matters, because the Host may query the drag while it is being told.
 */
#include "platform/ui/UXScrollDragging.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UXFrameAnimation.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXView.h"

namespace {

double& along(GRPoint& p, int axis) { return axis == 0 ? p.x : p.y; }
double along(const GRPoint& p, int axis) { return axis == 0 ? p.x : p.y; }
double along(const GRSize& s, int axis) { return axis == 0 ? s.width : s.height; }

// Eases out towards the landing point, moving the offset every frame while its view lives.
class UXDecelerationAnimation : public UXFrameAnimation {
    KQ_CLASS(UXDecelerationAnimation, UXFrameAnimation)

public:
    static std::shared_ptr<UXDecelerationAnimation> make(UXScrollDragging::Host& host, GRPoint from, GRPoint to)
    {
        auto made = std::shared_ptr<UXDecelerationAnimation>(new UXDecelerationAnimation());
        made->_initWithTarget(host._dragView().shared_from_this());
        made->host_ = &host;
        made->from_ = from, made->to_ = to;
        made->setDuration(UXScrollDragging::kDecelerationDuration);
        return made;
    }
    // Quadratic ease-out: half the time covers 1 - 0.5 * 0.5 = 0.75 of the way, so the content
    // slows as it nears the target.
    float progressForFraction(float fraction) override { return 1 - (1 - fraction) * (1 - fraction); }
    void setProgress(float progress) override
    {
        UXFrameAnimation::setProgress(progress);
        // The host is the target view (or lives in it): gone with it.
        if (!target()) return;
        // Capped at 1 so the content cannot pass the landing point. From 100 to 300, a progress of
        // 0.75 gives 250.
        const double p = progress >= 1 ? 1.0 : double(progress);
        host_->_dragSetContentOffset({from_.x + (to_.x - from_.x) * p, from_.y + (to_.y - from_.y) * p});
    }

protected:
    UXDecelerationAnimation() = default;

private:
    UXScrollDragging::Host* host_ = nullptr;
    GRPoint from_, to_;
};

}  // namespace

// The running animation's completion holds a bare pointer to this object, so it has to be cleared
// before the object goes.
UXScrollDragging::~UXScrollDragging() { stopDeceleration(); }

GRPoint UXScrollDragging::clampedOffset(GRPoint offset)
{
    const GRSize content = host_._dragContentSize();
    const GRSize size = host_._dragView().bounds().size;
    const UXEdgeInsets inset = host_._dragContentInset();
    const double leading[2] = {inset.left, inset.top}, trailing[2] = {inset.right, inset.bottom};
    for (int axis = 0; axis < 2; ++axis) {
        if (!host_._dragScrollsAlong(axis)) continue;
        const double low = -leading[axis];
        // Content of 1000 in a view of 600 with insets 20 leading and 30 trailing may rest from
        // -20 to 430. Content of 200 would give -370, so the max lifts the end to -20; std::clamp
        // needs low not above high. Axes that do not scroll pass through unchanged.
        const double high = std::max(low, along(content, axis) - along(size, axis) + trailing[axis]);
        along(offset, axis) = std::clamp(along(offset, axis), low, high);
    }
    return offset;
}

GRPoint UXScrollDragging::landingOffset(GRPoint translation)
{
    const GRPoint at = host_._dragContentOffset();
    GRPoint landing = at;
    if (host_._dragPages()) {
        const GRSize size = host_._dragView().bounds().size;
        for (int axis = 0; axis < 2; ++axis) {
            const double page = along(size, axis);
            // An axis without extent is skipped, as the page size is a divisor below.
            if (!host_._dragScrollsAlong(axis) || page <= 0) continue;
            const double start = std::round(along(dragStart_, axis) / page);
            const double moved = -along(translation, axis);
            double target = std::round(along(at, axis) / page);
            // With pages of 320 and a drag begun at 320 (page 1), a translation of -45 is enough
            // for page 2 and lands at 640. A translation of -30 leaves the offset at 350, whose
            // nearest page is 1, so it returns to 320.
            if (moved >= kPagingFlickDistance) target = start + 1;
            else if (moved <= -kPagingFlickDistance) target = start - 1;
            along(landing, axis) = target * page;
        }
    }
    return clampedOffset(landing);
}

void UXScrollDragging::stopDeceleration()
{
    if (!deceleration_) return;
    // Moved out first, so deceleration_ is already empty while the animation stops. Dropping the
    // completion keeps the stop from jumping to the target or reporting an end; decelerating_ is
    // left for the caller to clear.
    auto running = std::move(deceleration_);
    running->setCompletion({});
    running->stopAnimation();
}

void UXScrollDragging::decelerateTo(GRPoint target)
{
    decelerating_ = true;
    host_._dragWillBeginDecelerating();
    // The start is read after the callback above, so an offset the view changes there is where the
    // movement begins.
    deceleration_ = UXDecelerationAnimation::make(host_, host_._dragContentOffset(), target);
    std::weak_ptr<KQObject> view = host_._dragView().shared_from_this();
    // Holds the view weakly and does nothing once it is gone, since this object and its host go
    // with it. Otherwise it sets the exact target and clears the flag before the view hears of the
    // end.
    deceleration_->setCompletion([this, view, target](bool) {
        auto keep = view.lock();
        if (!keep) return;
        deceleration_.reset();
        host_._dragSetContentOffset(target);
        decelerating_ = false;
        host_._dragDidEndDecelerating();
    });
    deceleration_->startAnimation();
}

void UXScrollDragging::panned(UXPanGestureRecognizer& pan)
{
    // Keeps the view alive to the end of this call, even if a callback drops the last other
    // reference to it.
    auto keep = host_._dragView().shared_from_this();
    const GRPoint translation = pan.translationInView(&host_._dragView());
    switch (pan.state()) {
    case UXGestureRecognizerState::Began: {
        // The view still hears of the deceleration that the finger interrupts.
        stopDeceleration();
        host_._dragWillBegin();
        decelerating_ = false;
        dragging_ = true;
        dragStart_ = host_._dragContentOffset();
        // Falls through so that the translation already made when the pan is recognised moves the
        // content at once.
        [[fallthrough]];
    }
    case UXGestureRecognizerState::Changed: {
        // Worked out from the start each time, not added to the current offset, so a half-speed
        // stretch past an end never accumulates. With a range from 0 and a start at 0, a
        // translation of 60 wants -60, is held to 0 and, when bouncing, shows -30.
        GRPoint wanted = dragStart_;
        for (int axis = 0; axis < 2; ++axis)
            if (host_._dragScrollsAlong(axis)) along(wanted, axis) -= along(translation, axis);
        const GRPoint inside = clampedOffset(wanted);
        GRPoint offset = inside;
        // Past an end the content follows at half the finger's speed.
        for (int axis = 0; axis < 2; ++axis)
            if (host_._dragBouncesAlong(axis)) along(offset, axis) += (along(wanted, axis) - along(inside, axis)) / 2;
        host_._dragSetContentOffset(offset);
        break;
    }
    case UXGestureRecognizerState::Ended: {
        GRPoint velocity;
        for (int axis = 0; axis < 2; ++axis)
            if (host_._dragScrollsAlong(axis)) along(velocity, axis) = -along(translation, axis);
        // The landing point is clamped before the host sees it; what the host and then
        // _dragWillEnd make of it is used as it stands.
        GRPoint target = host_._dragTargetOffset(landingOffset(translation), velocity);
        host_._dragWillEnd(velocity, target);
        dragging_ = false;
        // Compared after _dragWillEnd, which may have changed the target. When the content already
        // lies there, the drag ends without any deceleration callbacks.
        const bool decelerate = target != host_._dragContentOffset();
        host_._dragDidEnd(decelerate);
        if (decelerate) decelerateTo(target);
        break;
    }
    case UXGestureRecognizerState::Cancelled: {
        host_._dragSetContentOffset(dragStart_);
        dragging_ = false;
        host_._dragDidEnd(false);
        break;
    }
    default: break;
    }
}

KQ_REGISTER_CLASS(UXDecelerationAnimation)
