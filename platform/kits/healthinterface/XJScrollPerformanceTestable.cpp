#include "platform/kits/healthinterface/XJScrollPerformanceTestable.h"

#include "platform/log/KQLog.h"

std::vector<XJScrollTestRequest>& XJScrollTestRequests() {
    static std::vector<XJScrollTestRequest> requests;
    return requests;
}

void XJPerformScrollTest(UXScrollView& scrollView, const std::string& testName, int32_t iterations, double delta) {
    KQLogDefault(KQLogDefaultHandle(), "Scroll test %{public}@: %d iterations of %f points", testName, iterations, delta);
    XJScrollTestRequests().push_back({testName, iterations, delta, &scrollView});
}
