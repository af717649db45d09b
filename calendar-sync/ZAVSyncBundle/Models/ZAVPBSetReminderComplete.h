#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// Request from the watch: mark a reminder complete or not complete.
class ZAVPBSetReminderComplete : public WPCodable {
    KQ_CLASS(ZAVPBSetReminderComplete, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBSetReminderComplete)

    ZAV_PB_SCALAR(bool, isComplete, IsComplete)
    ZAV_PB_STRING(calendarName, CalendarName)
    ZAV_PB_STRING(reminderTitle, ReminderTitle)
    ZAV_PB_STRING(externalIdentifier, ExternalIdentifier)

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBSetReminderComplete() = default;
};
