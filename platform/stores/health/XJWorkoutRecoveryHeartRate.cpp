#include "platform/stores/health/XJWorkoutRecoveryHeartRate.h"

#include <cmath>

std::map<int64_t, XJQuantitySampleRef> _XJWorkoutRecoveryHeartRateQueryUtility::perMinuteWorkoutRecoveryHeartRateFromHeartRatesWorkoutEndDate(
    const std::vector<XJQuantitySampleRef>& samples, const KQDate& workoutEndDate) {
    std::map<int64_t, XJQuantitySampleRef> byMinute;
    for (const auto& sample : samples) {
        if (!sample) continue;
        double after = sample->startDate().timeIntervalSinceDate(workoutEndDate);
        if (!(after >= 0)) continue;
        auto minute = int64_t(std::floor(after / 60));
        if (minute >= kXJWorkoutHeartRateRecoveryIntervalInMinutes) continue;
        auto found = byMinute.find(minute);
        if (found == byMinute.end() || sample->startDate() < found->second->startDate()) byMinute[minute] = sample;
    }
    return byMinute;
}
