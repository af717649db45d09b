#pragma once

// The graph view's answer to the app's internal scroll performance test: the
// harness's scroll test on that view (the options carry nothing it reads).

#include <cstdint>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/kits/healthinterface/charts/XJGraphView.h"
#include "platform/ui/UXPerformanceTesting.h"

inline void XJGraphViewTestScrollPerformance(XJGraphView& graphView, const std::string& name, int32_t iterations, double delta,
                                             const KQDictionary& /*options*/) {
    UXPerformScrollTest(graphView, name, iterations, static_cast<int64_t>(delta));
}
