#pragma once

// A step of connecting a health-records account, posted under 0x470002.
// Wire layout (ours), field number: name (type)
//   1 stepType (uint32; 3: the user closed the login page),
//   2 gatewayURL (string; only with the user's data-collection opt-in, and
//     then only scheme, host and path).

#include <cstdint>

#include "platform/proto/WPCodable.h"
#include "platform/proto/WPFieldAccessors.h"

inline constexpr uint32_t RecordsOnboardingMetricIdentifier = 0x470002;
inline constexpr uint32_t RecordsOnboardingMetricStepLoginCancelled = 3;

class RecordsOnboardingMetricEvent : public WPCodable {
    KQ_CLASS(RecordsOnboardingMetricEvent, WPCodable)
    WP_MESSAGE_FACTORIES(RecordsOnboardingMetricEvent)

    WP_SCALAR_FIELD(uint32_t, stepType, StepType)
    WP_STRING_FIELD(gatewayURL, GatewayURL)

    const WPFieldTable& fieldTable() const override;

protected:
    RecordsOnboardingMetricEvent() = default;
};
