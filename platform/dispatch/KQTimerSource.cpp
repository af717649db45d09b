/*
 * Turns engine deadlines into handler runs on a queue. Arming files an entry with the engine,
 * which calls back at the deadline with its lock held; the callback counts the fire, works out the
 * next deadline and posts an event block unless one is already queued. That block later takes the
 * whole count and calls the handler without the lock. Suspending holds back delivery but leaves an
 * armed deadline in place. Old entries and handlers are released after the unlock, since their
 * captures may lead back into the engine.
 */
#include "platform/dispatch/KQTimerSource.h"

#include "platform/dispatch/KQDispatchEngine.h"

using kq::detail::Engine;

KQTimerSource::KQTimerSource(PrivateTag, KQQueueRef queue, KQClockKind clock)
    : queue_(std::move(queue)), clock_(clock) {}

KQTimerSource::~KQTimerSource() = default;

KQTimerSourceRef KQTimerSource::create(KQQueueRef queue, KQClockKind clock, double startSeconds,
                                       double intervalSeconds, double leewaySeconds) {
  if (!queue) kq::detail::dispatchFatal("KQTimerSource::create without a queue");
  auto t = std::make_shared<KQTimerSource>(PrivateTag{}, std::move(queue), clock);
  t->setTimer(startSeconds, intervalSeconds, leewaySeconds);
  return t;
}

void KQTimerSource::setEventHandler(std::function<void()> handler) {
  // Shared ownership lets runEvent() copy the pointer under the lock and call it later, even if
  // the handler is replaced meanwhile.
  auto fresh = handler ? std::make_shared<std::function<void()>>(std::move(handler)) : nullptr;
  Engine& e = Engine::shared();
  Engine::Lock lk(e.m);
  std::swap(handler_, fresh);
  lk.unlock();  // the old handler dies outside the lock
}

void KQTimerSource::setCancelHandler(std::function<void()> handler) {
  auto fresh = handler ? std::make_shared<std::function<void()>>(std::move(handler)) : nullptr;
  Engine& e = Engine::shared();
  Engine::Lock lk(e.m);
  std::swap(cancelHandler_, fresh);
  lk.unlock();
}

void KQTimerSource::armLocked(int64_t deadline) {
  Engine& e = Engine::shared();
  nextDeadline_ = deadline;
  kq::detail::TimerEntry entry;
  entry.kind = kq::detail::TimerKind::Client;
  entry.clock = clock_;
  entry.deadline = deadline;
  // TimerClient is a private base, so the pointer is cast here; the entry's strong reference is
  // what keeps an armed timer alive.
  entry.client = std::shared_ptr<kq::detail::TimerClient>(shared_from_this(),
                                                           static_cast<kq::detail::TimerClient*>(this));
  timerId_ = e.addTimer(std::move(entry));
}

void KQTimerSource::setTimer(double startSeconds, double intervalSeconds, double leewaySeconds) {
  Engine& e = Engine::shared();
  std::optional<kq::detail::TimerEntry> old;
  Engine::Lock lk(e.m);
  if (cancelled_) return;
  if (timerId_) old = e.takeTimer(std::exchange(timerId_, 0));
  // A positive interval that converts to 0 ns is raised to 1, since 0 would turn it into a
  // one-shot.
  intervalNs_ = intervalSeconds > 0 ? std::max<int64_t>(1, kq::detail::secondsToNanos(intervalSeconds)) : 0;
  leewayNs_ = kq::detail::secondsToNanos(leewaySeconds);
  pendingFires_ = 0;
  armLocked(e.now(clock_) + kq::detail::secondsToNanos(startSeconds));
  lk.unlock();
}

std::optional<int64_t> KQTimerSource::timerFired(int64_t deadline, int64_t now) {
  ++pendingFires_;
  std::optional<int64_t> next;
  if (intervalNs_ > 0 && suspendCount_ == 0 && !cancelled_) {
    int64_t n = deadline + intervalNs_;
    // With interval 10, deadline 100 and now 135, n is 110 and missed is 25 / 10 + 1 = 3: four
    // fires in all, and the next one at 140, still in step with the first deadline.
    if (n <= now) {
      // Late (a long device sleep, a busy machine): merge the missed fires into this one.
      int64_t missed = (now - n) / intervalNs_ + 1;
      pendingFires_ += uint64_t(missed);
      n += missed * intervalNs_;
    }
    next = n;
  }
  nextDeadline_ = next.value_or(deadline);
  if (!next) timerId_ = 0;  // a suspended repeating timer re-arms on resume
  deliverLocked();
  return next;
}

void KQTimerSource::deliverLocked() {
  if (suspendCount_ > 0 || cancelled_ || eventQueued_ || pendingFires_ == 0) return;
  eventQueued_ = true;
  Engine::shared().enqueueLocked(*queue_, [self = shared_from_this()] { self->runEvent(); });
}

void KQTimerSource::runEvent() {
  Engine& e = Engine::shared();
  std::shared_ptr<std::function<void()>> handler;
  {
    Engine::Lock lk(e.m);
    eventQueued_ = false;
    // The timer may have been suspended or cancelled since the block was posted; a suspended one
    // keeps its pending count for resume().
    if (cancelled_ || suspendCount_ > 0) return;
    data_ = std::exchange(pendingFires_, 0);
    handler = handler_;
  }
  if (handler && *handler) (*handler)();
}

void KQTimerSource::resume() {
  Engine& e = Engine::shared();
  Engine::Lock lk(e.m);
  if (suspendCount_ <= 0) {
    lk.unlock();
    kq::detail::dispatchFatal("KQTimerSource: resume below zero");
  }
  if (--suspendCount_ > 0 || cancelled_) return;
  if (!timerId_ && intervalNs_ > 0) {
    int64_t now = e.now(clock_);
    // nextDeadline_ is the deadline that fired while suspended. Stepping on from it keeps the
    // rhythm: fired at 100, interval 10, resumed at 135 gives 140.
    int64_t n = nextDeadline_ + intervalNs_;
    if (n <= now) n += ((now - n) / intervalNs_ + 1) * intervalNs_;
    armLocked(n);
  }
  deliverLocked();
}

void KQTimerSource::suspend() {
  Engine& e = Engine::shared();
  Engine::Lock lk(e.m);
  ++suspendCount_;
}

void KQTimerSource::cancel() {
  Engine& e = Engine::shared();
  std::optional<kq::detail::TimerEntry> old;
  std::shared_ptr<std::function<void()>> handler, cancelHandler;
  auto keepAlive = shared_from_this();
  Engine::Lock lk(e.m);
  if (cancelled_) return;
  cancelled_ = true;
  if (timerId_) old = e.takeTimer(std::exchange(timerId_, 0));
  // Moved out so the captures go even if a handler holds this timer; an event already running has
  // its own copy.
  handler = std::move(handler_);
  cancelHandler = std::move(cancelHandler_);
  if (cancelHandler)
    e.enqueueLocked(*queue_, [cancelHandler] { (*cancelHandler)(); });
  lk.unlock();
}

bool KQTimerSource::isCancelled() const {
  Engine& e = Engine::shared();
  Engine::Lock lk(e.m);
  return cancelled_;
}

double KQTimerSource::interval() const {
  Engine& e = Engine::shared();
  Engine::Lock lk(e.m);
  return double(intervalNs_) / double(kq::detail::kNanosPerSecond);
}

double KQTimerSource::leeway() const {
  Engine& e = Engine::shared();
  Engine::Lock lk(e.m);
  return double(leewayNs_) / double(kq::detail::kNanosPerSecond);
}

uint64_t KQTimerSource::data() const { return data_; }

void KQTimerSource::timerDropped() {
  // Dropped by a test reset: behave as cancelled, without a cancel event, so handler
  // captures (often the owner of this timer) are released.
  Engine& e = Engine::shared();
  std::shared_ptr<std::function<void()>> handler, cancelHandler;
  Engine::Lock lk(e.m);
  // Also makes a later setTimer() or cancel() return at once, so the timer cannot be armed again.
  cancelled_ = true;
  timerId_ = 0;
  handler = std::move(handler_);
  cancelHandler = std::move(cancelHandler_);
  lk.unlock();
}
