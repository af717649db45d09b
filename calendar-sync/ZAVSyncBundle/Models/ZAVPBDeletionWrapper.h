#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// Deletion of one source, calendar, reminder or event.
class ZAVPBDeletionWrapper : public WPCodable {
    KQ_CLASS(ZAVPBDeletionWrapper, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBDeletionWrapper)

    ZAV_PB_STRING(syncId, SyncId)
    // 0 none, 1 source, 2 calendar, 3 reminder, 4 event; anything above names no kind.
    ZAV_PB_SCALAR(uint32_t, type, Type)
    ZAV_PB_STRING(calendarIdentifier, CalendarIdentifier)

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBDeletionWrapper() = default;
};
