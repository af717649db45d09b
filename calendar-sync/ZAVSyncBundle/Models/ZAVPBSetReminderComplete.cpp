#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBSetReminderComplete.h"

KQ_REGISTER_CLASS(ZAVPBSetReminderComplete)

const WPFieldTable& ZAVPBSetReminderComplete::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bool, &ZAVPBSetReminderComplete::_isComplete>(1, "isComplete"),
        wpField<K::String, &ZAVPBSetReminderComplete::_calendarName>(2, "calendarName"),
        wpField<K::String, &ZAVPBSetReminderComplete::_reminderTitle>(3, "reminderTitle"),
        wpField<K::String, &ZAVPBSetReminderComplete::_externalIdentifier>(4, "externalIdentifier"),
    };
    return table;
}
