#pragma once

// The graph view's answer to the app's internal scroll performance test: the
// harness's scroll test on that view, each step a user's scroll of the
// active range by that many points (the options carry nothing it reads),
// ended as a user's scroll ends.

#include <cstdint>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/kits/healthinterface/charts/XJGraphView.h"
#include "platform/kits/healthinterface/charts/XJGraphViewTesting.h"
#include "platform/ui/UXPerformanceTesting.h"

inline void XJGraphViewTestScrollPerformance(XJGraphView& graphView, const std::string& name, int32_t iterations, double delta,
                                             const KQDictionary& /*options*/) {
    UXPerformScrollTestWithSteps(graphView, name, iterations, static_cast<int64_t>(delta), [&graphView](double points) {
        // Earlier in time as the finger moves right: the points in seconds of the shown range.
        const auto transform = graphView.xAxisTransform();
        if (transform) XJGraphViewTesting::scrollBySteps(graphView, {transform->xForScreenX(0) - transform->xForScreenX(points)});
    });
}
