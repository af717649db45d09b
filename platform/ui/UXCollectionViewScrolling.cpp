// The collection view's scrolling by finger: the pan, the landing point and
// the deceleration, told to the delegate in the toolkit's order.

#include <algorithm>
#include <cmath>

#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewLayout.h"
#include "platform/ui/UXFrameAnimation.h"
#include "platform/ui/UXGestureRecognizer.h"

namespace {

// Eases out towards the landing point, moving the offset every frame.
class UXDecelerationAnimation : public UXFrameAnimation {
    KQ_CLASS(UXDecelerationAnimation, UXFrameAnimation)

public:
    static std::shared_ptr<UXDecelerationAnimation> make(const std::shared_ptr<UXCollectionView>& view, GRPoint from,
                                                         GRPoint to)
    {
        auto made = std::shared_ptr<UXDecelerationAnimation>(new UXDecelerationAnimation());
        made->_initWithTarget(view);
        made->from_ = from, made->to_ = to;
        made->setDuration(UXCollectionView::kDecelerationDuration);
        return made;
    }
    float progressForFraction(float fraction) override { return 1 - (1 - fraction) * (1 - fraction); }
    void setProgress(float progress) override
    {
        UXFrameAnimation::setProgress(progress);
        auto view = std::dynamic_pointer_cast<UXCollectionView>(target());
        if (!view) return;
        const double p = progress >= 1 ? 1.0 : double(progress);
        view->setContentOffset({from_.x + (to_.x - from_.x) * p, from_.y + (to_.y - from_.y) * p});
    }

protected:
    UXDecelerationAnimation() = default;

private:
    GRPoint from_, to_;
};

}  // namespace

UXScrollViewDelegate* UXCollectionView::scrollDelegate() const
{
    return dynamic_cast<UXScrollViewDelegate*>(delegate().get());
}

const std::shared_ptr<UXPanGestureRecognizer>& UXCollectionView::panGestureRecognizer()
{
    if (pan_) return pan_;
    std::weak_ptr<UXCollectionView> weak = std::static_pointer_cast<UXCollectionView>(shared_from_this());
    pan_ = UXPanGestureRecognizer::initWithAction([weak](UXGestureRecognizer& pan) {
        if (auto self = weak.lock()) self->panned(static_cast<UXPanGestureRecognizer&>(pan));
    });
    addGestureRecognizer(pan_);
    return pan_;
}

GRPoint UXCollectionView::clampedOffset(GRPoint offset) const
{
    GRSize content = const_cast<UXCollectionView*>(this)->contentSize();
    const GRSize size = bounds().size;
    const double maxX = std::max(0.0, content.width - size.width), maxY = std::max(0.0, content.height - size.height);
    return {std::clamp(offset.x, 0.0, maxX), std::clamp(offset.y, 0.0, maxY)};
}

GRPoint UXCollectionView::landingOffset(GRPoint translation) const
{
    GRPoint offset = clampedOffset(contentOffset_);
    if (!pagingEnabled_) return offset;
    const GRSize size = bounds().size;
    const double page = scrollsHorizontally() ? size.width : size.height;
    if (page <= 0) return offset;
    const double at = scrollsHorizontally() ? contentOffset_.x : contentOffset_.y;
    const double start = std::round((scrollsHorizontally() ? dragStart_.x : dragStart_.y) / page);
    const double moved = -(scrollsHorizontally() ? translation.x : translation.y);
    double target = std::round(at / page);
    if (moved >= kPagingFlickDistance) target = start + 1;
    else if (moved <= -kPagingFlickDistance) target = start - 1;
    GRPoint landing = scrollsHorizontally() ? GRPoint{target * page, contentOffset_.y} : GRPoint{contentOffset_.x, target * page};
    return clampedOffset(landing);
}

void UXCollectionView::stopDeceleration()
{
    if (!deceleration_) return;
    auto running = std::move(deceleration_);
    running->setCompletion({});
    running->stopAnimation();
}

void UXCollectionView::decelerateTo(GRPoint target)
{
    decelerating_ = true;
    deceleration_ = UXDecelerationAnimation::make(std::static_pointer_cast<UXCollectionView>(shared_from_this()),
                                                  contentOffset_, target);
    std::weak_ptr<UXCollectionView> weak = std::static_pointer_cast<UXCollectionView>(shared_from_this());
    deceleration_->setCompletion([weak, target](bool) {
        auto self = weak.lock();
        if (!self) return;
        self->deceleration_.reset();
        self->setContentOffset(target);
        self->decelerating_ = false;
        if (auto delegate = self->scrollDelegate()) delegate->scrollViewDidEndDecelerating(*self);
    });
    deceleration_->startAnimation();
}

void UXCollectionView::panned(UXPanGestureRecognizer& pan)
{
    auto keep = shared_from_this();
    const GRPoint translation = pan.translationInView(this);
    switch (pan.state()) {
    case UXGestureRecognizerState::Began: {
        // The delegate still sees the deceleration that the finger interrupts.
        stopDeceleration();
        if (auto delegate = scrollDelegate()) delegate->scrollViewWillBeginDragging(*this);
        decelerating_ = false;
        dragging_ = true;
        dragStart_ = contentOffset_;
        [[fallthrough]];
    }
    case UXGestureRecognizerState::Changed: {
        GRPoint wanted = dragStart_;
        if (scrollsHorizontally()) wanted.x -= translation.x;
        else wanted.y -= translation.y;
        const GRPoint inside = clampedOffset(wanted);
        const GRSize content = contentSize();
        const bool bounce = bounces_ && (scrollsHorizontally() ? alwaysBounceHorizontal_ || content.width > bounds().width()
                                                     : alwaysBounceVertical_ || content.height > bounds().height());
        // Past an end the content follows at half the finger's speed.
        GRPoint offset = bounce ? GRPoint{inside.x + (wanted.x - inside.x) / 2, inside.y + (wanted.y - inside.y) / 2} : inside;
        setContentOffset(offset);
        break;
    }
    case UXGestureRecognizerState::Ended: {
        GRPoint target = landingOffset(translation);
        const GRPoint velocity{scrollsHorizontally() ? -translation.x : 0, scrollsHorizontally() ? 0 : -translation.y};
        if (layout_) target = layout_->targetContentOffsetForProposedContentOffsetWithScrollingVelocity(target, velocity);
        if (auto delegate = scrollDelegate())
            delegate->scrollViewWillEndDraggingWithVelocityTargetContentOffset(*this, velocity, target);
        dragging_ = false;
        const bool decelerate = target != contentOffset_;
        if (auto delegate = scrollDelegate()) delegate->scrollViewDidEndDraggingWillDecelerate(*this, decelerate);
        if (decelerate) decelerateTo(target);
        break;
    }
    case UXGestureRecognizerState::Cancelled: {
        setContentOffset(dragStart_);
        dragging_ = false;
        if (auto delegate = scrollDelegate()) delegate->scrollViewDidEndDraggingWillDecelerate(*this, false);
        break;
    }
    default: break;
    }
}

KQ_REGISTER_CLASS(UXDecelerationAnimation)
