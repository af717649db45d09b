#pragma once

// The graph view as the chart pages read it so far: the visible range it
// shows (active), the range its data actually covers on screen (nil while
// it has none), its x-axis zoom and its primary series. Set by its
// controller. Main thread only.

#include <memory>

#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/ui/UXView.h"

class XJGraphView : public UXView {
    KQ_CLASS(XJGraphView, UXView)

public:
    static std::shared_ptr<XJGraphView> initWithFrame(GRRect frame);
    const XJValueRangeRef& activeVisibleRange() const { return activeVisibleRange_; }
    void setActiveVisibleRange(XJValueRangeRef range) { activeVisibleRange_ = std::move(range); }
    const XJValueRangeRef& actualVisibleRange() const { return actualVisibleRange_; }
    void setActualVisibleRange(XJValueRangeRef range) { actualVisibleRange_ = std::move(range); }
    XJTimeScope xAxisDateZoom() const { return xAxisDateZoom_; }
    void setXAxisDateZoom(XJTimeScope zoom) { xAxisDateZoom_ = zoom; }
    const XJGraphSeriesRef& primarySeries() const { return primarySeries_; }
    void setPrimarySeries(XJGraphSeriesRef series) { primarySeries_ = std::move(series); }

protected:
    XJGraphView() = default;

private:
    XJValueRangeRef activeVisibleRange_;
    XJValueRangeRef actualVisibleRange_;
    XJTimeScope xAxisDateZoom_ = XJTimeScopeWeek;
    XJGraphSeriesRef primarySeries_;
};
using XJGraphViewRef = std::shared_ptr<XJGraphView>;
