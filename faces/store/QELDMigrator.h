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
