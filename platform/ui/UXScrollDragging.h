#pragma once

// Scrolling by finger, one piece of code for every scrolling view (scroll
// views, tables among them, and collection views). The pan moves the content
// offset along the axes the view scrolls on, inside the range its content,
// bounds and content inset allow; past either end only while bouncing is
// allowed on that axis, at half the finger's speed. At the lift the landing
// point is the offset itself, or with paging the page the finger moved
// towards (at most one page from where the drag began, once it moved
// kPagingFlickDistance) or else the nearest page, always inside the range;
// the view's own target (a collection layout's) and then the delegate may
// change it. A landing elsewhere decelerates there over kDecelerationDuration
// on the frame animator. A cancelled pan goes straight back to where the drag
// began. A new drag stops a deceleration. The view hears, in the toolkit's
// order: will begin dragging, did scroll (every offset change), will end
// dragging (velocity, target), did end dragging (will decelerate), will begin
// decelerating, did end decelerating. The velocity handed on is the
// translation so far, turned into offset terms, which points the way the
// finger went. Main thread only.

#include <memory>

#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXLayoutConstraint.h"

class UXFrameAnimation;
class UXPanGestureRecognizer;
class UXView;

class UXScrollDragging {
public:
    static constexpr double kPagingFlickDistance = 40;
    static constexpr double kDecelerationDuration = 0.3;

    // What the drag asks of the view it scrolls, and tells it.
    class Host {
    public:
        virtual ~Host() = default;
        // The scrolled view itself.
        virtual UXView& _dragView() = 0;
        virtual GRPoint _dragContentOffset() = 0;
        // Moves the content; the view tells whoever hears its scrolling.
        virtual void _dragSetContentOffset(GRPoint offset) = 0;
        virtual GRSize _dragContentSize() = 0;
        virtual UXEdgeInsets _dragContentInset() = 0;
        // Whether the view scrolls along an axis (0 horizontal, 1 vertical) and bounces past its ends there.
        virtual bool _dragScrollsAlong(int axis) = 0;
        virtual bool _dragBouncesAlong(int axis) = 0;
        virtual bool _dragPages() = 0;
        // Where a drag that would land at `proposed` lands instead.
        virtual GRPoint _dragTargetOffset(GRPoint proposed, GRPoint velocity)
        {
            (void)velocity;
            return proposed;
        }
        virtual void _dragWillBegin() = 0;
        virtual void _dragWillEnd(GRPoint velocity, GRPoint& target) = 0;
        virtual void _dragDidEnd(bool willDecelerate) = 0;
        virtual void _dragWillBeginDecelerating() = 0;
        virtual void _dragDidEndDecelerating() = 0;
    };

    explicit UXScrollDragging(Host& host) : host_(host) {}
    UXScrollDragging(const UXScrollDragging&) = delete;
    UXScrollDragging& operator=(const UXScrollDragging&) = delete;
    ~UXScrollDragging();

    // The pan's action: what its state asks.
    void panned(UXPanGestureRecognizer& pan);
    bool isDragging() const { return dragging_; }
    // Set by a driver that feeds a drag by hand.
    void setDragging(bool dragging) { dragging_ = dragging; }
    bool isDecelerating() const { return decelerating_; }
    void setDecelerating(bool decelerating) { decelerating_ = decelerating; }
    // Stops a deceleration where it is, telling nobody.
    void stopDeceleration();
    // The offsets the content may rest at: from minus the leading insets to the content's far end plus the trailing ones.
    GRPoint clampedOffset(GRPoint offset);

private:
    GRPoint landingOffset(GRPoint translation);
    void decelerateTo(GRPoint target);

    Host& host_;
    GRPoint dragStart_;
    bool dragging_ = false;
    bool decelerating_ = false;
    std::shared_ptr<UXFrameAnimation> deceleration_;
};
