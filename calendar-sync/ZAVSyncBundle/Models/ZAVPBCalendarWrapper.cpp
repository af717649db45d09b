#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBCalendarWrapper.h"

KQ_REGISTER_CLASS(ZAVPBCalendarWrapper)

const WPFieldTable& ZAVPBCalendarWrapper::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Message, &ZAVPBCalendarWrapper::_sourceIdentifier>(1, "sourceIdentifier"),
        wpField<K::String, &ZAVPBCalendarWrapper::_calendarIdentifier>(2, "calendarIdentifier"),
        wpField<K::Message, &ZAVPBCalendarWrapper::_attributes>(3, "attributes"),
        wpField<K::Bool, &ZAVPBCalendarWrapper::_isDefaultTaskCalendar>(4, "isDefaultTaskCalendar"),
        wpField<K::Bool, &ZAVPBCalendarWrapper::_isDefaultEventCalendar>(5, "isDefaultEventCalendar"),
        wpField<K::String, &ZAVPBCalendarWrapper::_oldCalendarIdentifier>(6, "oldCalendarIdentifier"),
    };
    return table;
}
