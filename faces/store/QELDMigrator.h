#pragma once
// The steps that run once after the system's build version changed.
#include <functional>

#include "platform/core/KQObject.h"

class QELDMigrator : public KQObject {
    KQ_CLASS(QELDMigrator, KQObject)
public:
    static void runPreMigrator();
    // Renders every snapshot again and records the build as migrated.
    static void runPostMigrator();
};

// The snapshot renderer's entry the migrator calls; the renderer registers
// its work here when it is made. Until then a request is only counted.
class QELDFaceSnapshotCoordinator {
public:
    static void updateAllSnapshots();
    static void setUpdateAllSnapshotsHandler(std::function<void()> handler);
    static unsigned updateAllSnapshotsRequestCount();
    // The face snapshot service; nothing is served until the renderer exists.
    static void runSnapshotServer() {}
};
