#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBCalendarAttributes.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBSourceID.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// One calendar that was added or changed.
class ZAVPBCalendarWrapper : public WPCodable {
    KQ_CLASS(ZAVPBCalendarWrapper, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBCalendarWrapper)

    ZAV_PB_MESSAGE(ZAVPBSourceID, sourceIdentifier, SourceIdentifier)
    ZAV_PB_STRING(calendarIdentifier, CalendarIdentifier)
    ZAV_PB_MESSAGE(ZAVPBCalendarAttributes, attributes, Attributes)
    ZAV_PB_SCALAR(bool, isDefaultTaskCalendar, IsDefaultTaskCalendar)
    ZAV_PB_SCALAR(bool, isDefaultEventCalendar, IsDefaultEventCalendar)
    ZAV_PB_STRING(oldCalendarIdentifier, OldCalendarIdentifier)

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBCalendarWrapper() = default;
};
