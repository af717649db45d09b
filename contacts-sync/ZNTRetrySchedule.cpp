#include "contacts-sync/ZNTRetrySchedule.h"

#include <algorithm>
#include <cmath>

#include "contacts-sync/ZNTLog.h"
#include "platform/launch/KQActivityScheduler.h"

namespace {

KQActivityScheduler::Handler retryHandler(ZNTRetrySchedule::FailureCount failureCount,
                                          ZNTRetrySchedule::RequestFullSync requestFullSync) {
    return [failureCount = std::move(failureCount), requestFullSync = std::move(requestFullSync)](const KQActivityRef& activity) {
        if (activity->state() != KQActivityState::Run) return;
        KQLogDefault(ZNTPhoneLog(), "Running scheduled recovery sync check");
        if (failureCount() >= 1)
            requestFullSync("Scheduled retry after failed sync");
        else
            KQLogDefault(ZNTPhoneLog(), "Time for scheduled recovery sync but there are no failures now. Ignoring.");
        activity->setState(KQActivityState::Done);
    };
}

}  // namespace

double ZNTRetrySchedule::nextDelay(int64_t failures) {
    const int64_t exponent = std::clamp<int64_t>(failures - 1, 0, ZNTRetryMaximumExponent);
    return ZNTRetryBaseDelay * std::pow(ZNTRetryGrowth, static_cast<double>(exponent));
}

void ZNTRetrySchedule::scheduleRetrySync(FailureCount failureCount, RequestFullSync requestFullSync) {
    const int64_t failures = failureCount ? failureCount() : 0;
    if (failures <= 0) return;
    const int64_t delay = std::llround(nextDelay(failures));
    KQLogDefault(ZNTPhoneLog(), "Scheduling a retry sync in %d seconds.", static_cast<int>(delay));
    const bool onBattery = failures < ZNTRetryOnBatteryFailureLimit;
    if (onBattery)
        KQLogDefault(ZNTPhoneLog(), "Allowing on-battery retry.");
    else
        KQLogDefault(ZNTPhoneLog(), "Retries exceed allowed on-battery behavior.");
    KQActivityScheduler::registerActivity(
        ZNTRetryActivityIdentifier,
        KQDictionary{{KQActivityDelayKey, delay},
                     {KQActivityRepeatingKey, false},
                     {KQActivityGracePeriodKey, int64_t{0}},
                     {KQActivityPriorityKey, KQActivityPriorityUtility},
                     {KQActivityAllowBatteryKey, onBattery}},
        retryHandler(std::move(failureCount), std::move(requestFullSync)));
}

void ZNTRetrySchedule::checkIn(FailureCount failureCount, RequestFullSync requestFullSync) {
    KQActivityScheduler::registerActivity(ZNTRetryActivityIdentifier, KQActivityCheckIn,
                                          retryHandler(std::move(failureCount), std::move(requestFullSync)));
}
