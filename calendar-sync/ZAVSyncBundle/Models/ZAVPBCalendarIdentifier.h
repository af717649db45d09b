#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// The identity of a calendar: the default local calendar by its flag alone, any other by identifier.
class ZAVPBCalendarIdentifier : public WPCodable {
    KQ_CLASS(ZAVPBCalendarIdentifier, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBCalendarIdentifier)

    ZAV_PB_STRING(identifier, Identifier)
    ZAV_PB_SCALAR(bool, isDefaultLocalCalendar, IsDefaultLocalCalendar)

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBCalendarIdentifier() = default;
};
