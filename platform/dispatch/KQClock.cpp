#include "platform/dispatch/KQClock.h"

#include "platform/core/KQDate.h"
#include "platform/dispatch/KQDispatchEngine.h"

using kq::detail::Engine;

int64_t KQClock::nanoseconds(KQClockKind kind) { return Engine::shared().now(kind); }

double KQClock::now(KQClockKind kind) {
  return double(nanoseconds(kind)) / double(kq::detail::kNanosPerSecond);
}

std::optional<KQBootTime> KQClock::kernelBootTime() { return Engine::shared().bootTime(); }

uint64_t KQClock::machTicks() { return uint64_t(nanoseconds(KQClockKind::Uptime)); }

KQTimebase KQClock::timebase() { return KQTimebase{1, 1}; }

namespace {
double wallNow() { return KQClock::now(KQClockKind::Wall); }

// KQDate::now() reads our wall clock, virtual under the deterministic scheduler.
struct WallClockHook {
  WallClockHook() { kq::detail::setWallClockSource(&wallNow); }
} wallClockHook;
}  // namespace
