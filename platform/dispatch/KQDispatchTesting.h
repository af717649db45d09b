#pragma once
// Test face of the dispatch layer: the deterministic scheduler and its virtual clocks.
// Test targets only.
//
// Under the deterministic scheduler every block still runs on a real thread, but only the
// holder of a single baton runs. The test body runs on the main thread and holds the baton;
// queue work (and main-queue work, on the main thread) runs only while the test pumps or
// waits in a layer primitive. A wait by the test thread with nothing runnable jumps virtual
// time to the next deadline (timer or wait time-out).
//
// Deadlocks: a wait by the test thread that nothing can end any more (nothing runnable, no
// deadline within a day of virtual time) throws KQDeadlockError, whose text names every
// blocked thread, the queues it runs and what it waits for. A sync that would wait for
// itself, or closes a cycle of sync waits, is a KQFatal naming the queues. A failure thrown
// inside a block on a worker (e.g. KQAssertionFailure) is rethrown from the test's next pump
// or wait.

#include "platform/core/KQException.h"
#include "platform/dispatch/KQClock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* KQDeadlockErrorName = "KQDeadlockError";

class KQDeadlockError : public KQException {
 public:
  explicit KQDeadlockError(std::string reason) : KQException(KQDeadlockErrorName, std::move(reason)) {}
};

class KQDispatchTesting {
 public:
  static constexpr double kDefaultQuietLimit = 24 * 3600.0;

  // Before any queue work (or after a reset); a test binary may switch back and forth.
  static void installDeterministicScheduler();
  static void installThreadedScheduler();
  static bool isDeterministic();

  // Drops pending work and timers, unwinds blocks parked in waits, restores the clocks.
  static void reset();

  // Runs all ready work, main queue included, without moving time.
  static void runUntilIdle();
  // Runs ready work and jumps to each next deadline while nothing is runnable, until no
  // deadline is left or `limitSeconds` of virtual time have passed.
  static void runUntilQuiet(double limitSeconds = kDefaultQuietLimit);
  // Moves wall, uptime and continuous clocks, running what falls due in deadline order.
  static void advance(double seconds);
  // Device sleep: moves wall and continuous clocks only. Continuous and wall timers fire;
  // uptime timers and time-outs wait and keep their remaining time.
  static void sleep(double seconds);

  static void setWallTime(double secondsSinceReferenceDate);
  // nullopt makes KQClock::kernelBootTime() fail.
  static void setBootTime(std::optional<KQBootTime> bootTime);
  // Runs the handlers of resumed KQSignalSources of `signal`.
  static void deliverSignal(int signal);
  // Runs the handlers of resumed KQMemoryPressureSources whose mask holds `level`.
  static void deliverMemoryPressure(uint64_t level);
  // Each blocked thread, the queues it runs and what it waits for.
  static std::vector<std::string> blockedWaits();
};
