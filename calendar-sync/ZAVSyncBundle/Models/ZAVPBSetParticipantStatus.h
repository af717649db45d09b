#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// Request from the watch: set the user's participant status on an event.
class ZAVPBSetParticipantStatus : public WPCodable {
    KQ_CLASS(ZAVPBSetParticipantStatus, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBSetParticipantStatus)

    ZAV_PB_SCALAR(uint32_t, status, Status)
    ZAV_PB_SCALAR(uint32_t, span, Span)
    ZAV_PB_STRING(itemIdentifier, ItemIdentifier)
    ZAV_PB_STRING(storeIdentifier, StoreIdentifier)

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBSetParticipantStatus() = default;
};
