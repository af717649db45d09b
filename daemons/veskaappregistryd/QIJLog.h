#pragma once

// The app registry daemon's two log channels.

#include "platform/log/KQLog.h"

inline KQLogHandle QIJWorkspaceLog() {
    static const KQLogHandle log = KQLogCreate("com.orvane.veskaappregistry", "workspace");
    return log;
}

inline KQLogHandle QIJSyncLog() {
    static const KQLogHandle log = KQLogCreate("com.orvane.veskaappregistry", "sync");
    return log;
}
