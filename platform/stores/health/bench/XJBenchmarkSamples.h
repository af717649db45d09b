#pragma once

// Heart-rate samples for the health store's benchmarks: `count` of them from
// `start`, `step` seconds apart, each an instant.

#include <vector>

#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJQuantity.h"

inline std::vector<XJSampleRef> benchmarkSamples(size_t count, double start, double step) {
    auto type = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    auto unit = XJUnit::countPerMinuteUnit();
    std::vector<XJSampleRef> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        KQDate end(start + double(i) * step);
        out.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            type, XJQuantity::quantityWithUnitDoubleValue(unit, 60 + double(i % 40)), end, end));
    }
    return out;
}
