#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBDeleteEvent.h"

KQ_REGISTER_CLASS(ZAVPBDeleteEvent)

const WPFieldTable& ZAVPBDeleteEvent::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::String, &ZAVPBDeleteEvent::_eventIdentifier>(1, "eventIdentifier"),
        wpField<K::String, &ZAVPBDeleteEvent::_eventTitle>(2, "eventTitle"),
        wpField<K::Double, &ZAVPBDeleteEvent::_eventStart>(3, "eventStart"),
        wpField<K::String, &ZAVPBDeleteEvent::_calendarIdentifier>(4, "calendarIdentifier"),
        wpField<K::String, &ZAVPBDeleteEvent::_calendarTitle>(5, "calendarTitle"),
        wpField<K::String, &ZAVPBDeleteEvent::_storeIdentifier>(6, "storeIdentifier"),
        wpField<K::UInt32, &ZAVPBDeleteEvent::_span>(7, "span"),
    };
    return table;
}
