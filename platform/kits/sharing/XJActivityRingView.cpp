#include "platform/kits/sharing/XJActivityRingView.h"

#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(XJActivityRingView)

std::shared_ptr<XJActivityRingView> XJActivityRingView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<XJActivityRingView>(new XJActivityRingView());
    view->_initWithFrame(frame);
    view->setBackgroundColor(UXColor::blackColor());
    return view;
}

void XJActivityRingView::_setActivityRingViewBackgroundTransparent(bool transparent) {
    setBackgroundColor(transparent ? UXColor::clearColor() : UXColor::blackColor());
}

void XJActivityRingView::setActivitySummaryAnimated(XJActivitySummaryRef summary, bool animated) {
    _setActivitySummaryAnimatedCompletion(std::move(summary), animated, {});
}

void XJActivityRingView::_setActivitySummaryAnimatedCompletion(XJActivitySummaryRef summary, bool animated,
                                                               std::function<void()> completion) {
    summary_ = std::move(summary);
    setNeedsDisplay();
    if (!animated) {
        if (completion) completion();
        return;
    }
    ++animations_;
    std::weak_ptr<XJActivityRingView> weak = std::static_pointer_cast<XJActivityRingView>(shared_from_this());
    KQQueue::main()->after(kAnimationDuration, [weak, completion] {
        if (auto view = weak.lock()) --view->animations_;
        if (completion) completion();
    });
}

UXImageRef XJActivityRingView::_snapshotImage() const {
    std::vector<UXDrawOperation> rings;
    return UXImage::imageWithOperations(bounds().size, 2, false, rings);
}
