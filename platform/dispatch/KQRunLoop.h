#pragma once
// The main run loop drains the main queue (and so run-loop timers) on the main thread.
// Threaded scheduler: run() parks the main thread for good (daemon entry), runUntil() until
// an uptime deadline. Deterministic scheduler: run() pumps until the world is quiet (or
// stop()), runUntil() advances virtual time to the deadline while pumping.

#include "platform/dispatch/KQTimerSource.h"

#include <atomic>
#include <functional>
#include <memory>

class KQRunLoop {
 public:
  static KQRunLoop& main();

  // Virtual time, for programs that replay a scripted session: one thread runs at a time
  // and the clocks move only while the loop runs for a span (runFor, runUntil). Call from
  // the main thread before any queue work; a second call does nothing.
  static void useVirtualTime();
  static bool usesVirtualTime();

  void run();
  // Deadline in seconds on the uptime clock (KQClock::now(KQClockKind::Uptime)).
  void runUntil(double uptimeDeadline);
  void runFor(double seconds);
  // The running loop returns after the current block.
  void stop();
  bool isRunning() const { return depth_.load() > 0; }

 private:
  KQRunLoop() = default;
  std::atomic<bool> stop_{false};
  std::atomic<int> depth_{0};
};

class KQTimer;
using KQTimerRef = std::shared_ptr<KQTimer>;

// A timer of the main run loop, on the uptime clock. A scheduled timer stays alive until it
// is invalidated (a one-shot invalidates itself after firing). Use from the main thread.
class KQTimer : public std::enable_shared_from_this<KQTimer> {
  struct PrivateTag {};

 public:
  using Block = std::function<void(const KQTimerRef&)>;

  static KQTimerRef scheduledTimer(double interval, bool repeats, Block block);

  void invalidate();
  bool isValid() const { return valid_.load(); }
  // Fires the block now; a one-shot timer is then invalidated.
  void fire();
  // Uptime seconds of the next fire.
  double fireDate() const;
  void setFireDate(double uptimeSeconds);
  double timeInterval() const { return interval_; }
  bool repeats() const { return repeats_; }

  KQTimer(PrivateTag, double interval, bool repeats, Block block);

 private:
  void fired();
  double interval_;
  bool repeats_;
  Block block_;
  KQTimerSourceRef source_;
  std::atomic<bool> valid_{true};
  std::atomic<double> fireDate_{0};
};
