/*
 * Counts admitted pushes and running meterings per bundle ID, in memory, behind plain functions on
 * a budget pointer. Those that take a bundle ID accept null arguments and count under the budget's
 * one mutex, so several threads may share a budget. Release must come after all other calls on it.
 */
#include "platform/libs/usageprediction/UsagePrediction.h"

#include <map>
#include <mutex>
#include <string>

#ifndef USAGE_PREDICTION_WITHOUT_PUSH_LIMITS
// Building with the macro set leaves this symbol out, and the client then reports no notification
// name.
const char* const kComplicationPushLimitsResetNotification = "com.orvane.usageprediction.complication-push-limits-reset";
#endif

struct ULComplicationBudget {
    std::mutex mutex;
    bool admissionChecking = false;
    std::map<std::string, int32_t> used;
    std::map<std::string, int32_t> metering;
};

ULComplicationBudget* ULComplicationBudgetInitializeForAdmissionChecking(bool admissionChecking) {
    auto* budget = new ULComplicationBudget();
    budget->admissionChecking = admissionChecking;
    return budget;
}

void ULComplicationBudgetRelease(ULComplicationBudget* budget) { delete budget; }

bool ULComplicationBudgetAdmissionCheck(ULComplicationBudget* budget, const char* bundleID, bool, int32_t* errorCode) {
    if (errorCode) *errorCode = 0;
    if (!budget || !bundleID) {
        if (errorCode) *errorCode = 1;
        return false;
    }
    std::lock_guard lock(budget->mutex);
    int32_t& used = budget->used[bundleID];
    // The check and the count share one lock, so two callers cannot both take the last place. A
    // refusal here leaves the code at 0; 1 means a null argument. With admissionChecking off,
    // pushes are still counted past the limit.
    if (budget->admissionChecking && used >= kUsagePredictionComplicationPushLimit) return false;
    ++used;
    return true;
}

int32_t ULComplicationBudgetRemaining(ULComplicationBudget* budget, const char* bundleID) {
    if (!budget || !bundleID) return 0;
    std::lock_guard lock(budget->mutex);
    auto it = budget->used.find(bundleID);
    int32_t used = it == budget->used.end() ? 0 : it->second;
    // used can pass the limit when checking is off, so the answer is held at 0.
    return used >= kUsagePredictionComplicationPushLimit ? 0 : kUsagePredictionComplicationPushLimit - used;
}

void ULComplicationBudgetMeteringStarted(ULComplicationBudget* budget, const char* bundleID, double) {
    if (!budget || !bundleID) return;
    std::lock_guard lock(budget->mutex);
    ++budget->metering[bundleID];
}

void ULComplicationBudgetMeteringStopped(ULComplicationBudget* budget, const char* bundleID, double) {
    if (!budget || !bundleID) return;
    std::lock_guard lock(budget->mutex);
    auto it = budget->metering.find(bundleID);
    // A stop without a start is ignored, which keeps the count from going below 0; two starts and
    // one stop leave 1.
    if (it != budget->metering.end() && it->second > 0) --it->second;
}

int32_t ULComplicationBudgetMeteringCount(ULComplicationBudget* budget, const char* bundleID) {
    if (!budget || !bundleID) return 0;
    std::lock_guard lock(budget->mutex);
    auto it = budget->metering.find(bundleID);
    return it == budget->metering.end() ? 0 : it->second;
}
