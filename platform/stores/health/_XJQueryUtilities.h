#pragma once

// Totals of sample durations per calendar interval, for lists computed from
// loaded samples.

#include <map>
#include <utility>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/stores/health/XJObject.h"

class _XJQueryUtilities {
public:
    // Seconds of the samples' durations per calendar day (current calendar),
    // for samples starting in [start, end), each counted wholly in the day it
    // starts. Only days holding a sample are keys.
    static std::map<std::pair<KQDate, KQDate>, double> totalDurationsByDay(const std::vector<XJSampleRef>& samples, const KQDate& start,
                                                                            const KQDate& end);
};
