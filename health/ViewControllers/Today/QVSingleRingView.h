#pragma once

// One activity ring (1 move, 2 exercise, 3 stand) filled to the day's part of
// its goal, with the ring's arrow glyph at its centre. Any other type shows
// no ring and no glyph. Main thread only.

#include <memory>

#include "platform/kits/healthinterface/XJRingsView.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXView.h"

class QVSingleRingView : public UXView {
    KQ_CLASS(QVSingleRingView, UXView)

public:
    static std::shared_ptr<QVSingleRingView> initWithType(uint64_t type);
    uint64_t type() const { return type_; }
    const XJActivitySummaryRef& activitySummary() const { return activitySummary_; }
    void setActivitySummary(XJActivitySummaryRef summary) { setActivitySummaryAnimated(std::move(summary), false); }
    void setActivitySummaryAnimated(XJActivitySummaryRef summary, bool animated);

    const XJRingsViewRef& ringView() const { return ringView_; }
    // None for a type without a glyph.
    const std::shared_ptr<UXImageView>& imageView() const { return imageView_; }
    // The type's colour set; none for a type other than 1 to 3.
    static XJUIMetricColorsRef metricColorsForType(uint64_t type);
    void layoutSubviews() override;

protected:
    QVSingleRingView() = default;

private:
    XJRingsViewRef ringView_;
    std::shared_ptr<UXImageView> imageView_;
    uint64_t type_ = 0;
    XJActivitySummaryRef activitySummary_;
};
