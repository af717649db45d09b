#pragma once

// The user info of an activity chart point: the summary it came from and the
// activity value it shows (0 move, 1 exercise, 2 stand bars; 3-5 their goal
// lines). Whether it has a goal and met it is read from the summary.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/charts/XJChartPoint.h"
#include "platform/stores/health/XJObject.h"

class XJInteractiveChartActivityData : public KQObject, public XJGraphSeriesBlockCoordinateInfo {
    KQ_CLASS(XJInteractiveChartActivityData, KQObject)

public:
    static std::shared_ptr<XJInteractiveChartActivityData> initWithActivitySummaryActivityValue(XJActivitySummaryRef summary,
                                                                                                int64_t activityValue);
    const XJActivitySummaryRef& activitySummary() const { return summary_; }
    int64_t activityValue() const { return activityValue_; }
    // A bar of a day whose summary has the goal quantity (any value); an hour
    // or a goal line has none.
    bool hasGoal() const;
    // With a goal above 0 that the value reaches (equal counts).
    bool goalMet() const;

protected:
    XJInteractiveChartActivityData() = default;

private:
    XJActivitySummaryRef summary_;
    int64_t activityValue_ = 0;
};
using XJInteractiveChartActivityDataRef = std::shared_ptr<XJInteractiveChartActivityData>;
