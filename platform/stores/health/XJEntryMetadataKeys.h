#pragma once

// Metadata keys the entry forms write. The delivery-reason, cycle-start and
// meal-time keys double as keys of the interface kit's string table (the
// titles of their rows), so their values are fixed.

#include <cstdint>

#include "platform/stores/health/XJObject.h"

// 1 basal, 2 bolus.
inline constexpr const char XJMetadataKeyInsulinDeliveryReason[] = "XJInsulinDeliveryReason";
inline constexpr int64_t XJInsulinDeliveryReasonBasal = 1;
inline constexpr int64_t XJInsulinDeliveryReasonBolus = 2;
// The row of the meal-time wheel; not written when unspecified.
inline constexpr const char XJMetadataKeyBloodGlucoseMealTime[] = "XJBloodGlucoseMealTime";
inline constexpr int64_t _XJBloodGlucoseMealTimeUnspecified = 0;
// YES used, NO not used; absent when the user did not say.
inline constexpr const char XJMetadataKeySexualActivityProtectionUsed[] = "XJSexualActivityProtectionUsed";
