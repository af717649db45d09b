#include "registry/devicelink/wire/VXPBWatchMigrationCompletionRequest.h"

KQ_REGISTER_CLASS(VXPBWatchMigrationCompletionRequest)

const WPFieldTable& VXPBWatchMigrationCompletionRequest::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Int32, &VXPBWatchMigrationCompletionRequest::_status>(1, "status"),
    };
    return table;
}
