#pragma once

// The contacts daemon's full-sync metric: one good full sync.
// Wire layout (ours), field number: name (type)
//   1 result (uint32: 0 success, 1 failure), 2 approximateRecordCount (uint64),
//   3 recordsPerSecond (uint64).

#include <cstdint>

#include "platform/proto/WPCodable.h"
#include "platform/proto/WPFieldAccessors.h"

class OWDCardfileSyncFullSyncEvent : public WPCodable {
    KQ_CLASS(OWDCardfileSyncFullSyncEvent, WPCodable)
    WP_MESSAGE_FACTORIES(OWDCardfileSyncFullSyncEvent)

    WP_SCALAR_FIELD(uint32_t, result, Result)
    WP_SCALAR_FIELD(uint64_t, approximateRecordCount, ApproximateRecordCount)
    WP_SCALAR_FIELD(uint64_t, recordsPerSecond, RecordsPerSecond)

    const WPFieldTable& fieldTable() const override;

protected:
    OWDCardfileSyncFullSyncEvent() = default;
};
