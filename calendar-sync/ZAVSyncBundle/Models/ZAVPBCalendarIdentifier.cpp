#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBCalendarIdentifier.h"

KQ_REGISTER_CLASS(ZAVPBCalendarIdentifier)

const WPFieldTable& ZAVPBCalendarIdentifier::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::String, &ZAVPBCalendarIdentifier::_identifier>(1, "identifier"),
        wpField<K::Bool, &ZAVPBCalendarIdentifier::_isDefaultLocalCalendar>(2, "isDefaultLocalCalendar"),
    };
    return table;
}
