#include "photos-sync/support/ZIVALogging.h"

#include "platform/dispatch/KQClock.h"

namespace {
constexpr const char kSubsystem[] = "com.orvane.VeskaPhotos";
}

// Function-local statics: made once, also under concurrent first calls, never released.
KQLogHandle veskaphotos_log_app() {
    static const KQLogHandle handle = KQLogCreate(kSubsystem, "app");
    return handle;
}

KQLogHandle veskaphotos_log_sync() {
    static const KQLogHandle handle = KQLogCreate(kSubsystem, "sync");
    return handle;
}

KQLogHandle veskaphotos_log_zizazi() {
    static const KQLogHandle handle = KQLogCreate(kSubsystem, "zizazi");
    return handle;
}

double veskaphotos_monotonic_seconds() {
    static const double factor = [] {
        KQTimebase timebase = KQClock::timebase();
        return static_cast<double>(timebase.numer) / static_cast<double>(timebase.denom) * 1e-9;
    }();
    return static_cast<double>(KQClock::machTicks()) * factor;
}
