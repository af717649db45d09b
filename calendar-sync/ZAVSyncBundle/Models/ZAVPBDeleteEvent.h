#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// Request from the watch: delete an event (or one occurrence of it).
class ZAVPBDeleteEvent : public WPCodable {
    KQ_CLASS(ZAVPBDeleteEvent, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBDeleteEvent)

    ZAV_PB_STRING(eventIdentifier, EventIdentifier)
    ZAV_PB_STRING(eventTitle, EventTitle)
    ZAV_PB_SCALAR(double, eventStart, EventStart)
    ZAV_PB_STRING(calendarIdentifier, CalendarIdentifier)
    ZAV_PB_STRING(calendarTitle, CalendarTitle)
    ZAV_PB_STRING(storeIdentifier, StoreIdentifier)
    ZAV_PB_SCALAR(uint32_t, span, Span)

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBDeleteEvent() = default;
};
