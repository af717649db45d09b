#pragma once

// The scroll test a page starts for the app's performance harness: kept in
// the list of requests, then run through the toolkit's harness
// (UXPerformanceTesting.h), which scrolls the view and times it. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/UXScrollView.h"

struct XJScrollTestRequest {
    std::string testName;
    int32_t iterations = 0;
    double delta = 0;
    const UXScrollView* scrollView = nullptr;
};

void XJPerformScrollTest(UXScrollView& scrollView, const std::string& testName, int32_t iterations, double delta);
std::vector<XJScrollTestRequest>& XJScrollTestRequests();
