#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// Request from the watch: snooze an alarm of a reminder or an event.
class ZAVPBSetAlarmSnooze : public WPCodable {
    KQ_CLASS(ZAVPBSetAlarmSnooze, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBSetAlarmSnooze)

    ZAV_PB_SCALAR(double, snoozeAmount, SnoozeAmount)
    ZAV_PB_STRING(calendarName, CalendarName)
    ZAV_PB_STRING(reminderTitle, ReminderTitle)
    ZAV_PB_STRING(externalIdentifier, ExternalIdentifier)
    ZAV_PB_STRING(alarmIdentifier, AlarmIdentifier)
    ZAV_PB_STRING(itemIdentifier, ItemIdentifier)
    ZAV_PB_STRING(storeIdentifier, StoreIdentifier)

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBSetAlarmSnooze() = default;
};
