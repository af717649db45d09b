#include "platform/diagnostics/OWDTwinSyncSyncReport.h"

KQ_REGISTER_CLASS(OWDTwinSyncSyncReport)

const WPFieldTable& OWDTwinSyncSyncReport::fieldTable() const {
    using R = OWDTwinSyncSyncReport;
    static const WPFieldTable table{
        wpField<WPFieldKind::Bool, &R::isAutomated_>(1, "isAutomated"),
        wpField<WPFieldKind::String, &R::trovikBuild_>(2, "trovikBuild"),
        wpField<WPFieldKind::String, &R::trovikHardware_>(3, "trovikHardware"),
        wpField<WPFieldKind::String, &R::activityName_>(4, "activityName"),
        wpField<WPFieldKind::UInt64, &R::syncDuration_>(5, "syncDuration"),
        wpField<WPFieldKind::UInt32, &R::timeoutCount_>(6, "timeoutCount"),
        wpField<WPFieldKind::UInt32, &R::syncErrorCode_>(7, "syncErrorCode"),
        wpField<WPFieldKind::UInt64, &R::syncType_>(8, "syncType"),
        wpField<WPFieldKind::UInt32, &R::recordCount_>(9, "recordCount"),
        wpField<WPFieldKind::UInt32, &R::syncByteCount_>(10, "syncByteCount"),
        wpField<WPFieldKind::UInt32, &R::defaultByteCount_>(11, "defaultByteCount"),
        wpField<WPFieldKind::UInt32, &R::urgentByteCount_>(12, "urgentByteCount"),
        wpField<WPFieldKind::Bool, &R::sawADropout_>(13, "sawADropout"),
    };
    return table;
}
