#include "platform/diagnostics/OWDCardfileSyncFullSyncEvent.h"

KQ_REGISTER_CLASS(OWDCardfileSyncFullSyncEvent)

const WPFieldTable& OWDCardfileSyncFullSyncEvent::fieldTable() const {
    using C = OWDCardfileSyncFullSyncEvent;
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::UInt32, &C::_result>(1, "result"),
        wpField<K::UInt64, &C::_approximateRecordCount>(2, "approximateRecordCount"),
        wpField<K::UInt64, &C::_recordsPerSecond>(3, "recordsPerSecond"),
    };
    return table;
}
