#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBSetAlarmSnooze.h"

KQ_REGISTER_CLASS(ZAVPBSetAlarmSnooze)

const WPFieldTable& ZAVPBSetAlarmSnooze::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Double, &ZAVPBSetAlarmSnooze::_snoozeAmount>(1, "snoozeAmount"),
        wpField<K::String, &ZAVPBSetAlarmSnooze::_calendarName>(2, "calendarName"),
        wpField<K::String, &ZAVPBSetAlarmSnooze::_reminderTitle>(3, "reminderTitle"),
        wpField<K::String, &ZAVPBSetAlarmSnooze::_externalIdentifier>(4, "externalIdentifier"),
        wpField<K::String, &ZAVPBSetAlarmSnooze::_alarmIdentifier>(5, "alarmIdentifier"),
        wpField<K::String, &ZAVPBSetAlarmSnooze::_itemIdentifier>(6, "itemIdentifier"),
        wpField<K::String, &ZAVPBSetAlarmSnooze::_storeIdentifier>(7, "storeIdentifier"),
    };
    return table;
}
