/*
 * Describes the date span, the two counts and the alert flag to the WPCodable base class.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBValidationWrapper.h"

KQ_REGISTER_CLASS(ZAVPBValidationWrapper)

const WPFieldTable& ZAVPBValidationWrapper::fieldTable() const {
    using K = WPFieldKind;
    // Built on the first call and shared afterwards; each kind matches its member's type, such as
    // UInt64 for a uint64_t count.
    static const WPFieldTable table{
        wpField<K::Double, &ZAVPBValidationWrapper::_startDate>(1, "startDate"),
        wpField<K::Double, &ZAVPBValidationWrapper::_endDate>(2, "endDate"),
        wpField<K::UInt64, &ZAVPBValidationWrapper::_masterCount>(3, "masterCount"),
        wpField<K::UInt64, &ZAVPBValidationWrapper::_occurrenceCount>(4, "occurrenceCount"),
        wpField<K::Bool, &ZAVPBValidationWrapper::_showAlert>(5, "showAlert"),
    };
    return table;
}
