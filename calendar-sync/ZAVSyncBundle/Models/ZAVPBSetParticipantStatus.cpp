#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBSetParticipantStatus.h"

KQ_REGISTER_CLASS(ZAVPBSetParticipantStatus)

const WPFieldTable& ZAVPBSetParticipantStatus::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::UInt32, &ZAVPBSetParticipantStatus::_status>(1, "status"),
        wpField<K::UInt32, &ZAVPBSetParticipantStatus::_span>(2, "span"),
        wpField<K::String, &ZAVPBSetParticipantStatus::_itemIdentifier>(3, "itemIdentifier"),
        wpField<K::String, &ZAVPBSetParticipantStatus::_storeIdentifier>(4, "storeIdentifier"),
    };
    return table;
}
