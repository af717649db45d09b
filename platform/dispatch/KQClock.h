#pragma once
// Clocks of the dispatch layer. Under the deterministic scheduler every clock is virtual
// and moves only when a test advances it (see KQDispatchTesting.h).

#include <cstdint>
#include <optional>

enum class KQClockKind {
  Wall,        // seconds since 2001-01-01 UTC; can jump
  Uptime,      // stops while the device sleeps; `after`, plain timers and wait time-outs
  Continuous,  // keeps counting during sleep; persistent timers, background activities
};

// Kernel boot time as seconds and microseconds since 1970.
struct KQBootTime {
  int64_t seconds = 0;
  int64_t microseconds = 0;
  bool operator==(const KQBootTime&) const = default;
};

// Ticks of machTicks() times numer / denom give nanoseconds.
struct KQTimebase {
  uint32_t numer = 1;
  uint32_t denom = 1;
};

class KQClock {
 public:
  static double now(KQClockKind kind);
  static int64_t nanoseconds(KQClockKind kind);
  // nullopt when the kernel does not answer.
  static std::optional<KQBootTime> kernelBootTime();
  // Monotonic ticks (the uptime clock).
  static uint64_t machTicks();
  static KQTimebase timebase();
  // Replaces the timebase until cleared (none: the real one again).
  static void setTimebaseForTesting(std::optional<KQTimebase> timebase);
};

// The host tick clock of audio code: monotonic nanoseconds, 1e9 ticks per
// second (the uptime clock, so virtual under the deterministic scheduler).
// A test may pin it to a value and move it by hand.
class KQHostClock {
 public:
  static uint64_t ticks();
  static constexpr double ticksPerSecond() { return 1e9; }
  static void setTicksForTesting(uint64_t ticks);
  static void clearTicksForTesting();
};
