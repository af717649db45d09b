/*
 * Builds four blocking primitives on one engine lock and its park and wake calls, with the
 * object's own address as the key for its waiters. State is tested and the caller parked inside
 * the same locked section, so a wake cannot slip in between. A woken semaphore or lock waiter
 * already has its unit or ownership, whereas a once waiter has to look at the state again. Misuse
 * releases the lock first and then ends in dispatchFatal.
 */
#include "platform/dispatch/KQDispatchEngine.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQOnce.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/dispatch/KQUnfairLock.h"

#include <limits>

using kq::detail::Engine;
using kq::detail::Waiter;

// ---- KQSemaphore

KQSemaphoreRef KQSemaphore::create(long value) {
  if (value < 0) return nullptr;
  return std::make_shared<KQSemaphore>(PrivateTag{}, value);
}

bool KQSemaphore::wait(double timeoutSeconds) {
  Engine& e = Engine::shared();
  Engine::Lock lk(e.m);
  if (count_ > 0) {
    --count_;
    return true;
  }
  Waiter w("semaphore");
  e.park(lk, w, this, kq::detail::timeoutToNanos(timeoutSeconds));
  return w.woken;  // signal hands its unit straight to the woken waiter
}

void KQSemaphore::wait() { wait(std::numeric_limits<double>::infinity()); }

bool KQSemaphore::signal() {
  Engine& e = Engine::shared();
  Engine::Lock lk(e.m);
  // A unit goes either to a waiter or into count_, not both. From count 0 with one waiter, count_
  // stays 0 and the result is true; without a waiter it becomes 1 and the result is false.
  if (e.wakeOne(this)) return true;
  ++count_;
  return false;
}

// ---- KQGroup

KQGroupRef KQGroup::create() { return std::make_shared<KQGroup>(PrivateTag{}); }

void KQGroup::enter() {
  Engine& e = Engine::shared();
  Engine::Lock lk(e.m);
  ++count_;
}

void KQGroup::leave() {
  Engine& e = Engine::shared();
  // Their queues go after the lock: a suspended one's last reference ends it, which takes the lock.
  decltype(notifies_) notifies;
  // Declared after notifies, and locals die in reverse order, so the unlock comes first.
  Engine::Lock lk(e.m);
  if (count_ <= 0) {
    lk.unlock();
    kq::detail::dispatchFatal("KQGroup: leave without a matching enter");
  }
  if (--count_ > 0) return;
  notifies = std::move(notifies_);
  notifies_.clear();
  e.wakeAll(this);
  for (auto& [queue, block] : notifies) e.enqueueLocked(*queue, std::move(block));
}

void KQGroup::async(const KQQueueRef& queue, std::function<void()> block) {
  // Counted before the block is queued, so a wait() straight after async() already sees it.
  enter();
  queue->async([self = shared_from_this(), block = std::move(block)] {
    // Leaving from a destructor keeps the count right when block() throws.
    struct Leave {
      KQGroup* g;
      ~Leave() { g->leave(); }
    } leave{self.get()};
    block();
  });
}

void KQGroup::notify(const KQQueueRef& queue, std::function<void()> block) {
  Engine& e = Engine::shared();
  Engine::Lock lk(e.m);
  if (count_ == 0) {
    e.enqueueLocked(*queue, std::move(block));
    return;
  }
  notifies_.emplace_back(queue, std::move(block));
}

bool KQGroup::wait(double timeoutSeconds) {
  Engine& e = Engine::shared();
  Engine::Lock lk(e.m);
  if (count_ == 0) return true;
  Waiter w("group");
  e.park(lk, w, this, kq::detail::timeoutToNanos(timeoutSeconds));
  return w.woken;
}

void KQGroup::wait() { wait(std::numeric_limits<double>::infinity()); }

// ---- KQOnce

void KQOnce::callSlow(const std::function<void()>& fn) {
  Engine& e = Engine::shared();
  const void* self = e.current();
  {
    Engine::Lock lk(e.m);
    // Woken callers look again: after a throw the state is back to idle, and the first to get the
    // lock runs its own fn while the others park once more.
    for (;;) {
      int s = state_.load(std::memory_order_relaxed);
      if (s == kDone) return;
      if (s == kIdle) break;
      if (owner_ == self) {
        lk.unlock();
        kq::detail::dispatchFatal("KQOnce: called again from inside its own function");
      }
      Waiter w("once");
      e.park(lk, w, this, std::nullopt);
    }
    state_.store(kRunning, std::memory_order_relaxed);
    owner_ = self;
  }
  try {
    // The engine lock is not held here, so fn may itself wait or post to queues.
    fn();
  } catch (...) {
    Engine::Lock lk(e.m);
    owner_ = nullptr;
    state_.store(kIdle, std::memory_order_release);
    e.wakeAll(this);
    throw;
  }
  Engine::Lock lk(e.m);
  owner_ = nullptr;
  state_.store(kDone, std::memory_order_release);
  e.wakeAll(this);
}

// ---- KQUnfairLock

void KQUnfairLock::lock() {
  Engine& e = Engine::shared();
  const void* self = e.current();
  Engine::Lock lk(e.m);
  if (!owner_) {
    owner_ = self;
    return;
  }
  if (owner_ == self) {
    lk.unlock();
    kq::detail::dispatchFatal("KQUnfairLock: locked again by its owner");
  }
  Waiter w("unfair lock");
  e.park(lk, w, this, std::nullopt);  // unlock hands ownership over before waking us
}

bool KQUnfairLock::tryLock() {
  Engine& e = Engine::shared();
  const void* self = e.current();
  Engine::Lock lk(e.m);
  if (owner_) return false;
  owner_ = self;
  return true;
}

void KQUnfairLock::unlock() {
  Engine& e = Engine::shared();
  const void* self = e.current();
  Engine::Lock lk(e.m);
  if (owner_ != self) {
    lk.unlock();
    kq::detail::dispatchFatal("KQUnfairLock: unlocked by a thread that does not own it");
  }
  // Ownership passes while the engine lock is held, so no tryLock() finds the lock free between
  // two owners. ctx must be read before that lock goes, since the Waiter sits on the woken
  // thread's stack.
  Waiter* next = e.wakeOne(this);
  owner_ = next ? static_cast<const void*>(next->ctx) : nullptr;
}

void KQUnfairLock::assertOwner() const {
  Engine& e = Engine::shared();
  const void* self = e.current();
  Engine::Lock lk(e.m);
  if (owner_ != self) {
    lk.unlock();
    kq::detail::dispatchFatal("KQUnfairLock: not owned by the calling thread");
  }
}
