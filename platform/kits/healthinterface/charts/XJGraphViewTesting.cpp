/*
 * Drives a graph view the way a finger would, by calling its internal scroll and selection methods
 * directly and its delegate where the view has no step of its own to run. A touch is
 * touchAtScreenX, then any number of dragToScreenX calls, then endTouch.
 */
#include "platform/kits/healthinterface/charts/XJGraphViewTesting.h"

#include <cmath>

void XJGraphViewTesting::scrollBySteps(XJGraphView& view, const std::vector<double>& stepSeconds) {
    // Returning here also skips the finish message, so the delegate hears of no scroll at all.
    if (view.disableScrolling()) return;
    for (double step : stepSeconds) view._scrollActiveRangeBy(step, XJGraphViewChangeContextUserScrolling);
    // Sent once after all steps, even for an empty list, with the range the steps left active.
    if (auto delegate = view.delegate()) delegate->graphViewDidFinishUserScrollingToValueRange(view, view.effectiveVisibleRangeActive());
}

std::vector<XJGraphViewPointSelectionContext> XJGraphViewTesting::touchAtScreenX(XJGraphView& view, double screenX) {
    return view._selectAtScreenX(screenX, true);
}

std::vector<XJGraphViewPointSelectionContext> XJGraphViewTesting::dragToScreenX(XJGraphView& view, double screenX) {
    return view._selectAtScreenX(screenX, false);
}

void XJGraphViewTesting::endTouch(XJGraphView& view) { view._endSelection(); }

void XJGraphViewTesting::tapYAxis(XJGraphView& view) {
    if (auto delegate = view.delegate()) delegate->graphViewDidTapYAxis(view);
}

void XJGraphViewTesting::newDataArrivedForSeries(XJGraphView& view, const XJGraphSeriesRef& series) {
    if (auto delegate = view.delegate()) delegate->graphViewDidUpdateSeriesNewDataArrived(view, series, true);
}
