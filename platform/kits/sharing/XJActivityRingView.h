#pragma once

// The activity sharing framework's ring view: today's three rings of an
// activity summary, set at once or animated (the completion runs when the
// animation ends), and a still picture of them.

#include <functional>
#include <memory>
#include <vector>

#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXView.h"

class XJActivityRingView : public UXView {
    KQ_CLASS(XJActivityRingView, UXView)

public:
    static constexpr double kAnimationDuration = 1.0;

    static std::shared_ptr<XJActivityRingView> initWithFrame(GRRect frame);

    void _setActivityRingViewBackgroundTransparent(bool transparent);
    void _setActivityRingViewBackgroundColor(UXColorRef color) { setBackgroundColor(std::move(color)); }
    void _setShouldBypassApplicationStateChecking(bool bypass) { bypassesStateChecking_ = bypass; }
    bool shouldBypassApplicationStateChecking() const { return bypassesStateChecking_; }

    const XJActivitySummaryRef& activitySummary() const { return summary_; }
    void setActivitySummaryAnimated(XJActivitySummaryRef summary, bool animated);
    void _setActivitySummaryAnimatedCompletion(XJActivitySummaryRef summary, bool animated, std::function<void()> completion);
    bool isAnimating() const { return animations_ > 0; }

    // A still image of the view at its size, standing in for the rings while idle: three
    // concentric rings (move outermost, then exercise, then stand), each a dim whole track
    // under an arc from the top, clockwise, for the share of its goal reached (at most one lap).
    UXImageRef _snapshotImage() const;
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    XJActivityRingView() = default;

private:
    struct Arc {
        double radius, width, fraction;
        UXColorRef color;
    };
    std::vector<Arc> ringArcs() const;
    std::vector<GRPoint> arcPoints(const Arc& arc) const;
    std::vector<UXDrawOperation> ringOperations() const;
    XJActivitySummaryRef summary_;
    bool bypassesStateChecking_ = false;
    int animations_ = 0;
};
