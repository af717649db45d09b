#pragma once
// Dispatch timers. Every timer names its clock: one on Continuous counts through device
// sleep, one on Uptime does not (after a wake it keeps its remaining time).
//
// A timer starts suspended: resume() delivers its events. The deadline is set at create /
// setTimer time (now + start on the timer's clock); fires that fall while it is suspended
// are delivered, merged into one event, on resume. Late fires of a repeating timer are
// merged too. While armed the timer keeps itself alive; cancel() releases it.
// Leeway is recorded only: timers fire at their deadline.

#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kq::detail {
// Engine side of a repeating or one-shot deadline; called with the engine lock held.
class TimerClient {
 public:
  virtual ~TimerClient() = default;
  // Returns the next deadline (nanoseconds on the timer's clock), or nullopt when done.
  virtual std::optional<int64_t> timerFired(int64_t deadline, int64_t now) = 0;
  // A test reset dropped the deadline; called without the engine lock.
  virtual void timerDropped() {}
};
}  // namespace kq::detail

class KQTimerSource;
using KQTimerSourceRef = std::shared_ptr<KQTimerSource>;

class KQTimerSource : public std::enable_shared_from_this<KQTimerSource>,
                      private kq::detail::TimerClient {
  struct PrivateTag {};

 public:
  // start: seconds from now; interval 0 means one shot.
  static KQTimerSourceRef create(KQQueueRef queue, KQClockKind clock, double startSeconds,
                                 double intervalSeconds, double leewaySeconds);

  void setEventHandler(std::function<void()> handler);
  void setCancelHandler(std::function<void()> handler);
  // Counted like queue suspension; starts at one.
  void resume();
  void suspend();
  // No event handler runs after this returns (an event already running finishes); the
  // cancel handler runs once on the queue.
  void cancel();
  bool isCancelled() const;
  // Reschedules from now and drops undelivered fires.
  void setTimer(double startSeconds, double intervalSeconds, double leewaySeconds);

  KQClockKind clock() const { return clock_; }
  const KQQueueRef& queue() const { return queue_; }
  double interval() const;
  double leeway() const;
  // Fires merged into the event being handled (valid inside the event handler).
  uint64_t data() const;

  KQTimerSource(PrivateTag, KQQueueRef queue, KQClockKind clock);
  ~KQTimerSource() override;

 private:
  std::optional<int64_t> timerFired(int64_t deadline, int64_t now) override;
  void timerDropped() override;
  void armLocked(int64_t deadline);
  void deliverLocked();
  void runEvent();

  // Everything below is guarded by the engine lock.
  KQQueueRef queue_;
  KQClockKind clock_;
  std::shared_ptr<std::function<void()>> handler_;
  std::shared_ptr<std::function<void()>> cancelHandler_;
  int64_t intervalNs_ = 0;
  int64_t leewayNs_ = 0;
  int64_t nextDeadline_ = 0;
  uint64_t timerId_ = 0;  // 0 when not armed
  uint64_t pendingFires_ = 0;
  uint64_t data_ = 0;
  int suspendCount_ = 1;
  bool eventQueued_ = false;
  bool cancelled_ = false;
};
