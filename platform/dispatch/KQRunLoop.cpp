/*
 * Drives the main thread through the engine, by pumping under the deterministic scheduler or by a
 * threaded loop otherwise, until stop_ is set or the run ends by itself. Timers are built on a
 * main-queue timer source whose handler keeps them alive until invalidate().
 */
#include "platform/dispatch/KQRunLoop.h"

#include "platform/dispatch/KQDispatchEngine.h"

using kq::detail::Engine;

KQRunLoop& KQRunLoop::main() {
  // Never deleted, so it stays usable while other statics are destroyed at exit.
  static KQRunLoop* loop = new KQRunLoop();
  return *loop;
}

namespace {
struct Depth {
  std::atomic<int>& d;
  explicit Depth(std::atomic<int>& depth) : d(depth) { ++d; }
  ~Depth() { --d; }
};
}  // namespace

void KQRunLoop::run() {
  Engine& e = Engine::shared();
  stop_ = false;
  Depth depth(depth_);
  if (e.deterministic())
    e.pump(Engine::PumpKind::Quiet, kq::detail::secondsToNanos(kq::detail::kDefaultQuietLimitSeconds), &stop_);
  else
    e.runMainThreaded(stop_, std::nullopt);
  // Cleared again so that a stop() taken by a nested run does not end the outer one too.
  stop_ = false;
}

void KQRunLoop::runUntil(double uptimeDeadline) {
  Engine& e = Engine::shared();
  stop_ = false;
  Depth depth(depth_);
  // The threaded loop takes this absolute time, the pump a span from now; a deadline already past
  // becomes a span of 0.
  int64_t deadline = static_cast<int64_t>(uptimeDeadline * double(kq::detail::kNanosPerSecond));
  if (e.deterministic())
    e.pump(Engine::PumpKind::Advance, std::max<int64_t>(0, deadline - e.now(KQClockKind::Uptime)), &stop_);
  else
    e.runMainThreaded(stop_, deadline);
  stop_ = false;
}

void KQRunLoop::useVirtualTime() { Engine::shared().install(true); }

bool KQRunLoop::usesVirtualTime() { return Engine::shared().deterministic(); }

void KQRunLoop::runFor(double seconds) { runUntil(KQClock::now(KQClockKind::Uptime) + seconds); }

void KQRunLoop::stop() {
  stop_ = true;
  Engine::shared().wakeMain();
}

// ---- KQTimer

KQTimer::KQTimer(PrivateTag, double interval, bool repeats, Block block)
    : interval_(interval), repeats_(repeats), block_(std::move(block)) {}

KQTimerRef KQTimer::scheduledTimer(double interval, bool repeats, Block block) {
  // A repeating timer needs a positive period; take the shortest one instead.
  if (repeats && !(interval > 0)) interval = 0.0001;
  // The negated test also catches NaN, which fails every comparison.
  if (!(interval >= 0)) interval = 0;
  auto t = std::make_shared<KQTimer>(PrivateTag{}, interval, repeats, std::move(block));
  t->fireDate_ = KQClock::now(KQClockKind::Uptime) + interval;
  t->source_ = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, interval, repeats ? interval : 0, 0);
  // The source holds the timer until invalidate() cancels it.
  t->source_->setEventHandler([t] { t->fired(); });
  // Resumed last, because fired() reads fireDate_ and source_.
  t->source_->resume();
  return t;
}

void KQTimer::fired() {
  if (!valid_) return;
  // Merged firings count together: an interval of 0.5 with data() of 3 moves the date by 1.5. This
  // precedes the block, so a setFireDate() made there is kept.
  if (repeats_) fireDate_ = fireDate_.load() + interval_ * double(std::max<uint64_t>(1, source_->data()));
  // Keeps the timer alive if the block invalidates it.
  auto self = shared_from_this();
  if (block_) block_(self);
  if (!repeats_) invalidate();
}

void KQTimer::fire() {
  if (!valid_) return;
  auto self = shared_from_this();
  if (block_) block_(self);
  if (!repeats_) invalidate();
}

void KQTimer::invalidate() {
  // The exchange lets only the first caller cancel the source.
  if (!valid_.exchange(false)) return;
  if (source_) source_->cancel();  // drops the handler and with it the self reference
}

double KQTimer::fireDate() const { return fireDate_.load(); }

void KQTimer::setFireDate(double uptimeSeconds) {
  if (!valid_) return;
  fireDate_ = uptimeSeconds;
  source_->setTimer(uptimeSeconds - KQClock::now(KQClockKind::Uptime), repeats_ ? interval_ : 0, 0);
}
