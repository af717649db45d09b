#pragma once

// The health-records metrics' identifiers and step values, beside their
// schemas (RecordsOnboardingMetricEvent.proto, RecordsCategoryInteractionMetricEvent.proto).

#include <cstdint>

inline constexpr uint32_t RecordsOnboardingMetricIdentifier = 0x470002;
inline constexpr uint32_t RecordsOnboardingMetricStepLoginCancelled = 3;
inline constexpr uint32_t RecordsCategoryInteractionMetricIdentifier = 0x470003;
