#pragma once

// The graph view's test driver: what a finger would do to it. Scrolls move
// the active range step by step (context 1 each), then end (context 2, told as
// didFinishUserScrollingToValueRange); touches select the visible point
// nearest the touch in each selectable series; taps hit the y axis; new data
// arrives for a series. Drawing hooks take a UXGraphicsContext, which records.

#include <vector>

#include "platform/kits/healthinterface/charts/XJGraphView.h"

class XJGraphViewTesting {
public:
    // Each step moves the active range by that many seconds; nothing when scrolling is disabled.
    static void scrollBySteps(XJGraphView& view, const std::vector<double>& stepSeconds);
    static void setDecelerating(XJGraphView& view, bool decelerating) { view._setDecelerating(decelerating); }
    // Begin a touch at a screen x; answers the contexts told to the delegate.
    static std::vector<XJGraphViewPointSelectionContext> touchAtScreenX(XJGraphView& view, double screenX);
    // Move the touch there: the range from where it began.
    static std::vector<XJGraphViewPointSelectionContext> dragToScreenX(XJGraphView& view, double screenX);
    static void endTouch(XJGraphView& view);
    static void tapYAxis(XJGraphView& view);
    static void newDataArrivedForSeries(XJGraphView& view, const XJGraphSeriesRef& series);
};
