#include "platform/kits/healthinterface/charts/XJGraphViewTesting.h"

#include <cmath>

void XJGraphViewTesting::scrollBySteps(XJGraphView& view, const std::vector<double>& stepSeconds) {
    if (view.disableScrolling()) return;
    for (double step : stepSeconds) view._scrollActiveRangeBy(step, XJGraphViewChangeContextUserScrolling);
    if (auto delegate = view.delegate()) delegate->graphViewDidFinishUserScrollingToValueRange(view, view.effectiveVisibleRangeActive());
}

std::vector<XJGraphViewPointSelectionContext> XJGraphViewTesting::touchAtScreenX(XJGraphView& view, double screenX) {
    std::vector<XJGraphViewPointSelectionContext> contexts;
    if (view.disableSelection()) return contexts;
    auto delegate = view.delegate();
    if (delegate) delegate->graphViewDidBeginSelection(view);
    for (int64_t offset = 0; offset < view.stackCount(); ++offset) {
        for (const auto& series : view.seriesForStackOffset(offset)) {
            if (!series->allowsSelection()) continue;
            std::optional<XJGraphViewPointSelectionContext> nearest;
            view.enumerateVisibleCoordinatesForSeries(series, [&](const XJChartPointRef& point, GRPoint at) {
                if (!nearest || std::fabs(at.x - screenX) < std::fabs(nearest->screenPoint.x - screenX))
                    nearest = XJGraphViewPointSelectionContext{series, point, at, offset};
            });
            if (nearest) contexts.push_back(*nearest);
        }
    }
    if (delegate && !contexts.empty()) delegate->graphViewDidUpdateSelectedPoint(view, contexts);
    return contexts;
}

void XJGraphViewTesting::endTouch(XJGraphView& view) {
    if (auto delegate = view.delegate()) delegate->graphViewDidEndSelection(view);
}

void XJGraphViewTesting::tapYAxis(XJGraphView& view) {
    if (auto delegate = view.delegate()) delegate->graphViewDidTapYAxis(view);
}

void XJGraphViewTesting::newDataArrivedForSeries(XJGraphView& view, const XJGraphSeriesRef& series) {
    if (auto delegate = view.delegate()) delegate->graphViewDidUpdateSeriesNewDataArrived(view, series, true);
}
