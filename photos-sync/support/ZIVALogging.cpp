/*
 * Provides three log handles under one subsystem and a clock that scales machine ticks to seconds.
 */
#include "photos-sync/support/ZIVALogging.h"

#include "platform/dispatch/KQClock.h"

namespace {
constexpr const char kSubsystem[] = "com.orvane.VeskaPhotos";
}

// Function-local statics: made once, also under concurrent first calls, never released.
KQ_LOG_HANDLE(veskaphotos_log_app, kSubsystem, "app")

KQ_LOG_HANDLE(veskaphotos_log_sync, kSubsystem, "sync")

KQ_LOG_HANDLE(veskaphotos_log_zizazi, kSubsystem, "zizazi")

double veskaphotos_monotonic_seconds() {
    static const double factor = [] {
        KQTimebase timebase = KQClock::timebase();
        // numer / denom turns ticks into nanoseconds, and 1e-9 those into seconds: with 125/3,
        // 24,000,000 ticks are 1.0 s.
        return static_cast<double>(timebase.numer) / static_cast<double>(timebase.denom) * 1e-9;
    }();
    return static_cast<double>(KQClock::machTicks()) * factor;
}
