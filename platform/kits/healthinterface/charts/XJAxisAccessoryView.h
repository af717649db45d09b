#pragma once

// A view a series shows beside its y axis (the activity chart's day ring):
// the graph view asks the series' delegate at each layout for the view of the
// actual visible range at its zoom, places it at the trailing side of the
// series' stack, centred on the stack, inside the insets, and tells the
// delegate when new data arrives for the series. Main thread only.

#include <memory>

#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/ui/UXView.h"

class XJGraphSeries;

class XJAxisAccessoryViewDelegate {
public:
    virtual ~XJAxisAccessoryViewDelegate() = default;
    virtual GRSize accessoryViewSizeForSeries(const XJGraphSeries&) { return {}; }
    virtual UXEdgeInsets accessoryViewEdgeInsetsForSeries(const XJGraphSeries&) { return {}; }
    // None: no view for the range.
    virtual std::shared_ptr<UXView> seriesAccessoryViewForDateRangeTimeScope(const XJGraphSeries&, const XJValueRangeRef&, XJTimeScope) {
        return nullptr;
    }
    virtual void accessoryViewForSeriesHasUpdateWithNewData(const std::shared_ptr<UXView>&, const XJGraphSeries&, bool) {}
};
