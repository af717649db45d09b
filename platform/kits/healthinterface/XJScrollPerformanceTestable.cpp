/*
 * Records each scroll test in a process-wide list before handing it to the toolkit's harness.
 */
#include "platform/kits/healthinterface/XJScrollPerformanceTestable.h"

#include "platform/ui/UXPerformanceTesting.h"

std::vector<XJScrollTestRequest>& XJScrollTestRequests() {
    static std::vector<XJScrollTestRequest> requests;
    return requests;
}

void XJPerformScrollTest(UXScrollView& scrollView, const std::string& testName, int32_t iterations, double delta) {
    XJScrollTestRequests().push_back({testName, iterations, delta, &scrollView});
    // The cast drops the fraction: 12.7 runs as 12, while the record keeps 12.7.
    UXPerformScrollTest(scrollView, testName, iterations, static_cast<int64_t>(delta));
}
