#pragma once

// Heart-rate recovery after a workout: how long after the end it is shown,
// in how many minutes it is read, and the readings grouped by minute.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/stores/health/XJObject.h"

// Seconds after the workout's end that a recovery chart spans.
inline constexpr double kXJWorkoutHeartRateRecoveryDisplayInterval = 180;
// Minutes 0 … N−1 after the end, each with at most one reading.
inline constexpr int64_t kXJWorkoutHeartRateRecoveryIntervalInMinutes = 3;

class _XJWorkoutRecoveryHeartRateQueryUtility {
public:
    // Minute m holds the first sample (by start date) that starts in
    // [end + m minutes, end + m + 1 minutes), for m from 0 to N−1; samples
    // before the end or after the last minute are left out.
    static std::map<int64_t, XJQuantitySampleRef> perMinuteWorkoutRecoveryHeartRateFromHeartRatesWorkoutEndDate(
        const std::vector<XJQuantitySampleRef>& samples, const KQDate& workoutEndDate);
};
