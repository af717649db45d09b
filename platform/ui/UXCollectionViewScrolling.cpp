// The collection view's scrolling by finger (UXScrollDragging.h): its axis,
// its layout's landing point, and its delegate told in the toolkit's order.

#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewLayout.h"
#include "platform/ui/UXGestureRecognizer.h"

// Null when there is no delegate or when it does not implement UXScrollViewDelegate, so every
// caller tests it. The pointer carries no ownership and is meant for immediate use.
UXScrollViewDelegate* UXCollectionView::scrollDelegate() const
{
    return dynamic_cast<UXScrollViewDelegate*>(delegate().get());
}

// Made and attached on the first request, then returned unchanged. It calls shared_from_this, so
// the view must already be owned by a shared_ptr; a constructor is too early.
const std::shared_ptr<UXPanGestureRecognizer>& UXCollectionView::panGestureRecognizer()
{
    if (pan_) return pan_;
    // The view holds the recognizer and the recognizer holds this action, so a strong capture
    // would keep both alive for good.
    std::weak_ptr<UXCollectionView> weak = std::static_pointer_cast<UXCollectionView>(shared_from_this());
    pan_ = UXPanGestureRecognizer::initWithAction([weak](UXGestureRecognizer& pan) {
        if (auto self = weak.lock()) self->drag_.panned(static_cast<UXPanGestureRecognizer&>(pan));
    });
    // The drag is no touch of what it drags.
    pan_->setCancelsTouchesInView(true);
    addGestureRecognizer(pan_);
    return pan_;
}

// Axis 0 is horizontal, any other value vertical. Exactly one of the two scrolls: with
// scrollsHorizontally() false, axis 0 gives false and axis 1 true.
bool UXCollectionView::_dragScrollsAlong(int axis) { return (axis == 0) == scrollsHorizontally(); }

bool UXCollectionView::_dragBouncesAlong(int axis)
{
    // The cross axis never bounces, whatever the alwaysBounce settings say.
    if (!bounces_ || !_dragScrollsAlong(axis)) return false;
    const GRSize content = contentSize();
    // The comparison is strict: content 400 wide in a view 320 wide bounces, content of exactly
    // 320 does so only with alwaysBounceHorizontal_.
    return axis == 0 ? alwaysBounceHorizontal_ || content.width > bounds().width()
                     : alwaysBounceVertical_ || content.height > bounds().height();
}

// The layout has the first say on where a drag lands; without one the proposal stands.
GRPoint UXCollectionView::_dragTargetOffset(GRPoint proposed, GRPoint velocity)
{
    return layout_ ? layout_->targetContentOffsetForProposedContentOffsetWithScrollingVelocity(proposed, velocity) : proposed;
}

void UXCollectionView::_dragWillBegin()
{
    if (auto delegate = scrollDelegate()) delegate->scrollViewWillBeginDragging(*this);
}

// The target is the caller's own variable, passed straight on, so a delegate that takes it by
// reference can move the landing point.
void UXCollectionView::_dragWillEnd(GRPoint velocity, GRPoint& target)
{
    if (auto delegate = scrollDelegate()) delegate->scrollViewWillEndDraggingWithVelocityTargetContentOffset(*this, velocity, target);
}

void UXCollectionView::_dragDidEnd(bool willDecelerate)
{
    if (auto delegate = scrollDelegate()) delegate->scrollViewDidEndDraggingWillDecelerate(*this, willDecelerate);
}

void UXCollectionView::_dragWillBeginDecelerating()
{
    if (auto delegate = scrollDelegate()) delegate->scrollViewWillBeginDecelerating(*this);
}

void UXCollectionView::_dragDidEndDecelerating()
{
    if (auto delegate = scrollDelegate()) delegate->scrollViewDidEndDecelerating(*this);
}
