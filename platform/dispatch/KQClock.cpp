/*
 * Serves the clock calls from the shared dispatch engine, so real and virtual time take the same
 * path. Tests can replace the timebase, under a mutex, or pin the host clock, through two atomics.
 * Loading this code also makes KQDate read the wall clock here.
 */
#include "platform/dispatch/KQClock.h"

#include <mutex>

#include <atomic>

#include "platform/core/KQDate.h"
#include "platform/dispatch/KQDispatchEngine.h"

using kq::detail::Engine;

int64_t KQClock::nanoseconds(KQClockKind kind) { return Engine::shared().now(kind); }

double KQClock::now(KQClockKind kind) {
  // 1500000000 ns gives 1.5. A present-day wall reading is rounded to about a tenth of a
  // microsecond, so exact arithmetic needs nanoseconds().
  return double(nanoseconds(kind)) / double(kq::detail::kNanosPerSecond);
}

std::optional<KQBootTime> KQClock::kernelBootTime() { return Engine::shared().bootTime(); }

uint64_t KQClock::machTicks() { return uint64_t(nanoseconds(KQClockKind::Uptime)); }

namespace {
std::mutex gTimebaseMutex;
std::optional<KQTimebase> gTimebaseForTesting;
}  // namespace

KQTimebase KQClock::timebase() {
  std::lock_guard<std::mutex> lock(gTimebaseMutex);
  // Ticks are already nanoseconds, hence 1/1 unless a test has set another ratio.
  return gTimebaseForTesting.value_or(KQTimebase{1, 1});
}

void KQClock::setTimebaseForTesting(std::optional<KQTimebase> timebase) {
  std::lock_guard<std::mutex> lock(gTimebaseMutex);
  gTimebaseForTesting = timebase;
}

namespace {
double wallNow() { return KQClock::now(KQClockKind::Wall); }

// KQDate::now() reads our wall clock, virtual under the deterministic scheduler.
struct WallClockHook {
  WallClockHook() { kq::detail::setWallClockSource(&wallNow); }
} wallClockHook;
}  // namespace

namespace {
std::atomic<bool> hostClockPinned{false};
std::atomic<uint64_t> hostClockPinnedTicks{0};
}  // namespace

uint64_t KQHostClock::ticks() {
  if (hostClockPinned.load(std::memory_order_acquire)) return hostClockPinnedTicks.load(std::memory_order_relaxed);
  return KQClock::machTicks();
}

void KQHostClock::setTicksForTesting(uint64_t ticks) {
  // The value goes in before the flag's release store, so a reader that sees the flag also sees
  // these ticks.
  hostClockPinnedTicks.store(ticks, std::memory_order_relaxed);
  hostClockPinned.store(true, std::memory_order_release);
}

void KQHostClock::clearTicksForTesting() { hostClockPinned.store(false, std::memory_order_release); }
