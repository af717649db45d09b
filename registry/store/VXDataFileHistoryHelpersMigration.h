#pragma once

// The routing slip of an interrupted phone migration and the "Class A file"
// marker, written with complete protection so it exists only once the phone
// has been unlocked.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/kits/registry/VXDataFileHistoryHelpers.h"

class VXDataFileHistoryHelpersMigration : public VXDataFileHistoryHelpers {
public:
    // A "KWRoutingSlip".
    static bool archiveMigrationRoutingSlip(const std::shared_ptr<KQObject>& routingSlip);
    static std::shared_ptr<KQObject> unarchiveMigrationRoutingSlip();
    static bool removeMigrationRoutingSlip();

    // Whether the marker exists afterwards.
    static bool createClassAFile();
    static bool hasClassAFile();
};
