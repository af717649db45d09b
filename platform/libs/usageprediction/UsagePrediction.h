#pragma once

// The usage-prediction library's C entries. The connectivity daemon opens
// the library by path at run time and looks each symbol up by name, so the
// names and signatures are fixed C. A budget object meters the complication
// pushes of each app (by bundle identifier): every admitted push uses one
// of the app's pushes, kUsagePredictionComplicationPushLimit a day.

#include <stdbool.h>
#include <stdint.h>

#if defined(__cplusplus)
extern "C" {
#endif

#define USAGE_PREDICTION_EXPORT __attribute__((visibility("default")))

enum { kUsagePredictionComplicationPushLimit = 50 };

// Name of the system-wide notification posted when the push limits reset.
USAGE_PREDICTION_EXPORT extern const char* const kComplicationPushLimitsResetNotification;

typedef struct ULComplicationBudget ULComplicationBudget;

// The budget class's entries.
USAGE_PREDICTION_EXPORT ULComplicationBudget* ULComplicationBudgetInitializeForAdmissionChecking(bool admissionChecking);
USAGE_PREDICTION_EXPORT void ULComplicationBudgetRelease(ULComplicationBudget* budget);
// True when the push is admitted (and counted). A refusal without an error
// leaves *errorCode 0; 1 means a bundle identifier was missing.
USAGE_PREDICTION_EXPORT bool ULComplicationBudgetAdmissionCheck(ULComplicationBudget* budget, const char* bundleID,
                                                                bool remote, int32_t* errorCode);
USAGE_PREDICTION_EXPORT int32_t ULComplicationBudgetRemaining(ULComplicationBudget* budget, const char* bundleID);
USAGE_PREDICTION_EXPORT void ULComplicationBudgetMeteringStarted(ULComplicationBudget* budget, const char* bundleID,
                                                                 double date);
USAGE_PREDICTION_EXPORT void ULComplicationBudgetMeteringStopped(ULComplicationBudget* budget, const char* bundleID,
                                                                 double date);
// How many of the app's meterings are running.
USAGE_PREDICTION_EXPORT int32_t ULComplicationBudgetMeteringCount(ULComplicationBudget* budget, const char* bundleID);

#if defined(__cplusplus)
}
#endif
