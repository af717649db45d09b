#pragma once

// A look at health records by category, posted under 0x470003.
// Wire layout (ours), field number: name (type)
//   1 type (uint32; 0: a timeline was viewed, 1: a record was opened),
//   2 categoryId (int64; only with the user's data-collection opt-in).

#include <cstdint>

#include "platform/proto/WPCodable.h"
#include "platform/proto/WPFieldAccessors.h"

inline constexpr uint32_t RecordsCategoryInteractionMetricIdentifier = 0x470003;

class RecordsCategoryInteractionMetricEvent : public WPCodable {
    KQ_CLASS(RecordsCategoryInteractionMetricEvent, WPCodable)
    WP_MESSAGE_FACTORIES(RecordsCategoryInteractionMetricEvent)

    WP_SCALAR_FIELD(uint32_t, type, Type)
    WP_SCALAR_FIELD(int64_t, categoryId, CategoryId)

    const WPFieldTable& fieldTable() const override;

protected:
    RecordsCategoryInteractionMetricEvent() = default;
};
