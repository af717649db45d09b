#pragma once

// The photos daemon's log handles (subsystem "com.orvane.VeskaPhotos") and
// its monotonic clock. Each handle is made once per process.

#include "platform/core/KQBundleExport.h"
#include "platform/log/KQLog.h"

// Exported by the photos settings pane, which builds them in.
KQ_BUNDLE_EXPORT KQLogHandle veskaphotos_log_app();
KQ_BUNDLE_EXPORT KQLogHandle veskaphotos_log_sync();
KQ_BUNDLE_EXPORT KQLogHandle veskaphotos_log_zizazi();

// Seconds since an arbitrary fixed point of this boot; only differences mean anything.
double veskaphotos_monotonic_seconds();

// The trace line "%s (%s:%d)" on the sync handle.
#define ZIVA_TRACE(name) KQLogDebug(veskaphotos_log_sync(), "%s (%s:%d)", name, __FILE__, __LINE__)
// The same line at default level: the sync daemon's entry points.
#define ZIVA_ENTRY(name) KQLogDefault(veskaphotos_log_sync(), "%s (%s:%d)", name, __FILE__, __LINE__)
