#include "platform/dispatch/KQDispatchEngine.h"

#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQDispatchTesting.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kq::detail {

namespace {

// Initial-exec: read straight off the thread pointer, not through __tls_get_addr (a few
// bytes of the static TLS reserve, fine for a library every host loads at start).
__attribute__((tls_model("initial-exec"))) thread_local Context* tlsContext = nullptr;

bool onProcessMainThread() { return gettid() == getpid(); }

int64_t readClock(clockid_t id) {
  timespec ts{};
  if (clock_gettime(id, &ts) != 0) return 0;
  return int64_t(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

constexpr int64_t kReferenceDateUnixNanos = 978307200LL * kNanosPerSecond;
// Virtual clocks start at 2024-01-01 00:00:00 UTC, 1000 s after boot.
constexpr int64_t kVirtualWallStart = 725846400LL * kNanosPerSecond;
constexpr int64_t kVirtualUptimeStart = 1000LL * kNanosPerSecond;

int clockIndex(KQClockKind k) { return static_cast<int>(k); }
constexpr KQClockKind kClocks[3] = {KQClockKind::Wall, KQClockKind::Uptime, KQClockKind::Continuous};

// Blocks picked by the threaded pool start beyond this many active workers only when
// every other worker is parked.
int softWorkerCap() { return std::max(4, 2 * int(std::thread::hardware_concurrency())); }
constexpr int kHardWorkerCap = 512;

std::string quoted(const KQQueue* q) { return "'" + q->label() + "'"; }

}  // namespace

int64_t secondsToNanos(double seconds) {
  if (!(seconds > 0)) return 0;
  if (seconds >= double(kForeverNanos) / kNanosPerSecond) return kForeverNanos;
  return static_cast<int64_t>(seconds * double(kNanosPerSecond));
}

std::optional<int64_t> timeoutToNanos(double seconds) {
  if (std::isinf(seconds) && seconds > 0) return std::nullopt;
  return secondsToNanos(seconds);
}

void dispatchFatal(const std::string& message) { KQFatal(message); }

namespace {
std::atomic<Engine*> gEngine{nullptr};  // set once, by sharedSlow
}

Engine& Engine::shared() {
  if (Engine* e = gEngine.load(std::memory_order_acquire)) [[likely]]
    return *e;
  return sharedSlow();
}

__attribute__((noinline)) Engine& Engine::sharedSlow() {
  // Immortal: worker threads may outlive static destruction.
  static Engine* engine = new Engine();
  gEngine.store(engine, std::memory_order_release);
  return *engine;
}

Engine::Engine() {
  const char* env = std::getenv("KQ_SCHEDULER");
  det_ = env && std::strcmp(env, "deterministic") == 0;
  auto mainCtx = std::make_unique<Context>(Context::Kind::Main);
  mainCtx_ = mainCtx.get();
  contexts_.push_back(std::move(mainCtx));
  baton_ = mainCtx_;
  resetClocks();

  KQQueueAttributes mainAttrs;
  mainAttrs.qos = KQQoS::UserInteractive;
  mainQueue_ = std::make_shared<KQQueue>(KQQueue::PrivateTag{}, "kq.main-thread", mainAttrs,
                                         false, true);
  mainQueue_->s_->holder = mainCtx_;
  const std::pair<KQQoS, const char*> classes[] = {
      {KQQoS::Background, "kq.root.background-qos"},
      {KQQoS::Utility, "kq.root.utility-qos"},
      {KQQoS::Default, "kq.root.default-qos"},
      {KQQoS::UserInitiated, "kq.root.user-initiated-qos"},
      {KQQoS::UserInteractive, "kq.root.user-interactive-qos"},
  };
  for (auto& [qos, label] : classes) {
    KQQueueAttributes attrs;
    attrs.qos = qos;
    globals_.emplace_back(qos, std::make_shared<KQQueue>(KQQueue::PrivateTag{}, label, attrs, true, false));
  }
}

KQQueueRef Engine::globalQueue(KQQoS qos) const {
  if (qos == KQQoS::Unspecified) qos = KQQoS::Default;
  // Between two classes, round down (as the system does for relative values).
  KQQueueRef best = globals_.front().second;
  for (auto& [cls, q] : globals_)
    if (int(cls) <= int(qos)) best = q;
  return best;
}

__attribute__((noinline)) void QueueStack::grow() {
  slots_.resize(std::max<size_t>(8, 2 * slots_.size()));
  capacity_ = slots_.size();
}

// ---------------------------------------------------------------------------------------
// Item lists

ItemChunks::~ItemChunks() {
  while (top_) delete std::exchange(top_, top_->next);
}

ItemChunk* ItemChunks::get() {
  if (!top_) return new ItemChunk;
  ItemChunk* c = std::exchange(top_, top_->next);
  --count_;
  c->next = nullptr;
  c->begin = c->end = 0;
  return c;
}

static_assert(sizeof(Item) == 40, "a block's record is its block and its number");

void ItemChunks::put(ItemChunk* c) {
  if (count_ >= limit_) {
    delete c;
    return;
  }
  c->next = top_;
  top_ = c;
  ++count_;
}

void ItemChunks::putAll(ItemChunks& other) {
  while (other.top_) {
    ItemChunk* c = std::exchange(other.top_, other.top_->next);
    --other.count_;
    put(c);
  }
}

ItemList::~ItemList() {
  while (head_) {
    for (uint32_t i = head_->begin; i < head_->end; ++i) head_->at(i)->~Item();
    delete std::exchange(head_, head_->next);
  }
}

void ItemList::addChunk(ItemChunks& spares) {
  ItemChunk* c = spares.get();
  if (tail_) tail_->next = c;
  else head_ = c;
  tail_ = c;
}

void ItemList::dropChunk(ItemChunks& spares) {
  ItemChunk* c = std::exchange(head_, head_->next);
  if (!head_) tail_ = nullptr;
  spares.put(c);
}

Item ItemList::pop_front(ItemChunks& spares) {
  Item* slot = head_->at(head_->begin);
  Item item = std::move(*slot);
  drop_front(spares);
  return item;
}

void ItemList::prepend(ItemList& front) {
  if (front.empty()) return;
  if (head_) {
    front.tail_->next = head_;
  } else {
    tail_ = front.tail_;
  }
  head_ = front.head_;
  size_ += front.size_;
  front.head_ = front.tail_ = nullptr;
  front.size_ = 0;
}

void ItemList::swap(ItemList& other) noexcept {
  std::swap(head_, other.head_);
  std::swap(tail_, other.tail_);
  std::swap(size_, other.size_);
}

// The fast path alone, so it saves no registers for the first call's work.
Context* Engine::current() {
  if (Context* c = tlsContext) [[likely]]
    return c;
  return currentSlow();
}

__attribute__((noinline)) Context* Engine::currentSlow() {
  if (onProcessMainThread()) return tlsContext = mainCtx_;
  std::lock_guard<std::mutex> g(contextsMutex_);
  contexts_.push_back(std::make_unique<Context>(Context::Kind::Foreign));
  return tlsContext = contexts_.back().get();
}

int64_t Engine::now(KQClockKind clock) const {
  if (deterministic()) {
    switch (clock) {
      case KQClockKind::Wall: return vWall_.load(std::memory_order_relaxed);
      case KQClockKind::Uptime: return vUptime_.load(std::memory_order_relaxed);
      case KQClockKind::Continuous: return vContinuous_.load(std::memory_order_relaxed);
    }
  }
  switch (clock) {
    case KQClockKind::Wall: return readClock(CLOCK_REALTIME) - kReferenceDateUnixNanos;
    case KQClockKind::Uptime: return readClock(CLOCK_MONOTONIC);
    case KQClockKind::Continuous: return readClock(CLOCK_BOOTTIME);
  }
  return 0;
}

void Engine::fatalUnlocked(Lock& lk, const std::string& message) {
  if (lk.owns_lock()) lk.unlock();
  dispatchFatal(message);
}

// ---------------------------------------------------------------------------------------
// Queue state

bool Engine::chainRunnable(const KQQueue* q) {
  for (const KQQueue* a = q; a; a = a->target_.get()) {
    if (a->s_->suspendCount > 0) return false;
    if (!a->concurrent_ && a->s_->busy > 0) return false;
  }
  return true;
}

// The queue of a chain whose gate an inline sync may hold: its end, when serial and off
// the main thread.
KQQueue* Engine::gatedRoot(KQQueue* q) {
  while (q->target_) q = q->target_.get();
  return q->concurrent_ || q->mainRooted_ ? nullptr : q;
}

// Lock held, before claiming `q`'s chain: false when an inline sync holds its end (that
// sync then kicks when it leaves).
bool Engine::reserveRoot(KQQueue* q) {
  KQQueue* r = gatedRoot(q);
  if (!r) return true;
  return !(r->s_->gate.fetch_or(QueueState::kLocked, std::memory_order_acq_rel) & QueueState::kInline);
}

// Lock held: opens the gate again once the engine has no use for the queue.
void Engine::refreshGate(KQQueue* r) {
  auto& s = *r->s_;
  if (s.busy == 0 && s.items.empty() && s.suspendCount == 0)
    s.gate.fetch_and(~QueueState::kLocked, std::memory_order_release);
}

// A sync onto a free serial queue without a target: one atomic claim, no engine lock.
// Inlined into sync, its one caller, with its leaving: each call of its own costs the
// idle sync a tenth of its time.
[[gnu::always_inline]] inline bool Engine::syncInline(KQQueue& q, Context* c, const std::function<void()>& block) {
  if (q.target_ || q.concurrent_ || q.mainRooted_ || deterministic()) return false;
  for (const KQQueue* s : c->stack)
    for (const KQQueue* b = s; b; b = b->target_.get())
      if (b == &q) return false;  // the locked path reports it
  QueueState& s = *q.s_;
  uint32_t free = 0;
  if (!s.gate.compare_exchange_strong(free, QueueState::kInline, std::memory_order_acquire,
                                      std::memory_order_relaxed))
    return false;
  struct Leave {
    Engine* e;
    Context* c;
    KQQueue& q;
    QueueState& s;
    [[gnu::always_inline]] ~Leave() {
      c->stack.pop_back();
      s.inlineHolder.store(nullptr, std::memory_order_relaxed);
      // fetch_sub: one locked add (the bit is ours); fetch_and would be a compare-exchange loop.
      if (s.gate.fetch_sub(QueueState::kInline, std::memory_order_acq_rel) & QueueState::kLocked) [[unlikely]] {
        std::lock_guard<std::mutex> g(e->m);  // the engine wants the queue: let it look again
        e->refreshGate(&q);
        e->kick();
      }
    }
  };
  s.inlineHolder.store(c, std::memory_order_release);  // for the cycle check of others
  c->stack.push_back(&q);
  Leave leave{this, c, q, s};
  block();
  return true;
}

void Engine::claim(KQQueue* q, Context* c) {
  for (KQQueue* a = q; a; a = a->target_.get()) {
    ++a->s_->busy;
    if (!a->concurrent_) a->s_->holder = c;
  }
}

void Engine::release(KQQueue* q, QueueDrops& drops) {
  KQQueue* a = q;
  for (; a; a = a->target_.get()) {
    if (--a->s_->busy == 0 && !a->concurrent_) a->s_->holder = a->isMain_ ? mainCtx_ : nullptr;
    if (!a->target_ && !a->concurrent_ && !a->mainRooted_) refreshGate(a);
    dropIfIdle(a, drops);
  }
}

// Lock held: the engine's reference goes once the queue has nothing queued or running, and
// from a suspended queue that runs nothing and has no sync caller waiting: its blocks cannot
// run until a holder of the queue resumes it, so once no holder is left nothing ever could.
void Engine::dropIfIdle(KQQueue* q, QueueDrops& drops) {
  auto& s = *q->s_;
  if (s.self && s.busy == 0 && (s.items.empty() || (s.suspendCount > 0 && s.syncWaiters.empty())))
    drops.add(std::move(s.self));
}

void Engine::forget(KQQueue& q) {
  ItemList gone;  // the blocks' captures go without the lock
  Lock lk(m);
  auto& s = *q.s_;
  unlist(&q);
  gone.swap(s.items);
  relist(&q);
}

bool Engine::heldBy(const Context* c, const KQQueue* q) const {
  if (q->isMain_ && c == mainCtx_) return true;
  for (const KQQueue* s : c->stack)
    for (const KQQueue* b = s; b; b = b->target_.get())
      if (b == q) return true;
  return false;
}

Context* Engine::busyHolder(const KQQueue* q) const {
  for (const KQQueue* a = q; a; a = a->target_.get()) {
    if (a->concurrent_) continue;
    if (a->isMain_) return mainCtx_;
    if (a->s_->busy > 0) return a->s_->holder;
    if (a->s_->gate.load(std::memory_order_acquire) & QueueState::kInline)
      if (Context* h = a->s_->inlineHolder.load(std::memory_order_acquire)) return h;
  }
  return nullptr;
}

Engine::Pick Engine::pick(bool allowMainRooted, bool allowOther) {
  // The oldest runnable item: each list is in first-item order, so its first runnable queue
  // is its best.
  Pick best;
  uint64_t bestSeq = UINT64_MAX;
  if (allowMainRooted) {
    for (auto& [seq, q] : ready_[1]) {
      if (!chainRunnable(q)) continue;
      best = Pick{q, nullptr};
      bestSeq = seq;
      break;
    }
  }
  if (allowOther) {
    for (auto& [seq, q] : ready_[0]) {
      if (seq >= bestSeq) break;
      if (!chainRunnable(q) || !reserveRoot(q)) continue;
      best = Pick{q, nullptr};
      bestSeq = seq;
      break;
    }
  }
  if (allowOther && !runnable_.empty() && runnable_.front().first < bestSeq)
    best = Pick{nullptr, runnable_.front().second};
  return best;
}

bool Engine::anyRunnable(bool mainRooted) const {
  for (auto& [seq, q] : ready_[mainRooted])
    if (chainRunnable(q)) return true;
  return false;
}

// Called before a queue's first item changes; relist() after it.
void Engine::unlist(KQQueue* q) {
  auto& s = *q->s_;
  if (!s.items.empty()) ready_[q->mainRooted_].erase({uint64_t(s.items.front().seq), q});
}

void Engine::relist(KQQueue* q) {
  auto& s = *q->s_;
  if (!s.items.empty()) {
    s.gate.fetch_or(QueueState::kLocked, std::memory_order_acq_rel);
    ready_[q->mainRooted_].emplace(uint64_t(s.items.front().seq), q);
    if (!s.pending) {
      s.pending = true;
      s.pendingPos = pending_.insert(pending_.end(), q);
    }
  } else if (s.pending) {
    s.pending = false;
    pending_.erase(s.pendingPos);
    // The gate stays locked: the block just taken is claimed next, and its release opens it.
  }
}

// Lock held; true when the queue's list was empty (the caller then relists and kicks).
bool Engine::enqueueItemLocked(KQQueue& q, std::function<void()>&& block, bool sync) {
  auto& s = *q.s_;
  bool first = s.items.empty();
  // Not onto a suspended queue that runs nothing: its holders keep it (dropIfIdle).
  if (!s.self && (sync || s.suspendCount == 0 || s.busy > 0)) [[unlikely]] s.self = q.shared_from_this();
  s.items.push_back(std::move(block), ++seq_, sync, spares_);
  return first;
}

bool Engine::enqueueLocked(KQQueue& q, std::function<void()>&& block, bool notifyLater) {
  if (!enqueueItemLocked(q, std::move(block), false))
    return false;  // behind a first item: nothing became runnable that was not
  relist(&q);
  return kick(notifyLater);
}

void Engine::enqueueSyncLocked(KQQueue& q, Waiter* w, std::function<void()>&& block) {
  bool first = enqueueItemLocked(q, std::move(block), true);
  q.s_->syncWaiters.push_back(w);
  if (!first) return;
  relist(&q);
  kick();
}

Item Engine::popLocked(KQQueue* q, Waiter*& syncWaiter) {
  auto& s = *q->s_;
  unlist(q);
  Item it = s.items.pop_front(spares_);
  syncWaiter = nullptr;
  if (it.sync) {
    syncWaiter = s.syncWaiters.front();
    s.syncWaiters.erase(s.syncWaiters.begin());
  }
  relist(q);
  return it;
}

// A queue's next item is a sync caller's turn.
bool Engine::nextSyncTurn(const KQQueue* q) const { return q->s_->items.front().sync; }

void Engine::removeSyncItem(KQQueue& q, Waiter* w) {
  auto& s = *q.s_;
  auto pos = std::find(s.syncWaiters.begin(), s.syncWaiters.end(), w);
  if (pos == s.syncWaiters.end()) return;
  // The turn is the n-th sync turn of the list, as the waiter is the n-th caller.
  size_t n = size_t(pos - s.syncWaiters.begin());
  s.syncWaiters.erase(pos);
  unlist(&q);
  ItemList kept;
  ItemChunks& spares = spares_;
  while (!s.items.empty()) {
    Item it = s.items.pop_front(spares);
    if (it.sync && n-- == 0) continue;
    kept.push_back(std::move(it), spares);
  }
  s.items.swap(kept);
  relist(&q);
  QueueDrops drops;  // the caller holds the queue too: never the last reference
  dropIfIdle(&q, drops);
}

std::exception_ptr Engine::runBlock(Context* c, KQQueue* q, std::function<void()>& fn) {
  std::exception_ptr error;
  c->stack.push_back(q);
  try {
    fn();
  } catch (const DispatchUnwind&) {
  } catch (...) {
    error = std::current_exception();
  }
  c->stack.pop_back();
  fn = nullptr;  // captures die outside the lock, still holding the baton
  return error;
}

void Engine::runItem(Lock& lk, Context* c, KQQueue* q, Item& it, Waiter* reportTo, bool kickAfter) {
  lk.unlock();
  std::exception_ptr error = runBlock(c, q, it.fn);
  lk.lock();
  QueueDrops drops;
  release(q, drops);
  reportError(lk, q, error, reportTo);
  if (kickAfter) kick();
  if (drops) {
    lk.unlock();
    drops.reset();
    lk.lock();
  }
}

void Engine::reportError(Lock& lk, KQQueue* q, std::exception_ptr error, Waiter* reportTo) {
  {
    if (!error) return;
    if (reportTo) {
      reportTo->error = error;
    } else if (deterministic()) {
      if (!pendingError_) pendingError_ = error;
    } else {
      std::string what = "unknown exception";
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      fatalUnlocked(lk, "uncaught exception in a block on queue " + quoted(q) + ": " + what);
    }
  }
}

void Engine::async(KQQueue& q, std::function<void()>&& block) {
  if (!block) dispatchFatal("async onto queue " + quoted(&q) + " with an empty block");
  bool notify;
  {
    Lock lk(m);
    notify = enqueueLocked(q, std::move(block), true);
  }
  // The worker woken does not then find the lock still held by its waker.
  if (notify) workCv_.notify_one();
}

void Engine::after(KQQueue& q, double seconds, std::function<void()> block) {
  if (!block) dispatchFatal("after onto queue " + quoted(&q) + " with an empty block");
  Lock lk(m);
  TimerEntry e;
  e.kind = TimerKind::After;
  e.clock = KQClockKind::Uptime;
  int64_t n = now(KQClockKind::Uptime);
  e.deadline = n + std::min(secondsToNanos(seconds), kForeverNanos);
  e.block = std::move(block);
  e.queue = q.shared_from_this();
  addTimer(std::move(e));
}

void Engine::sync(KQQueue& q, const std::function<void()>& block) {
  Context* c = current();
  if (syncInline(q, c, block)) return;
  syncLocked(q, c, block);
}

}  // namespace kq::detail

// Here rather than with the rest of KQQueue, so the engine's sync inlines into it.
void KQQueue::sync(const std::function<void()>& block) { kq::detail::Engine::shared().sync(*this, block); }

namespace kq::detail {

// Kept out of sync, whose inline case then sets up no frame for this one's locals.
__attribute__((noinline)) void Engine::syncLocked(KQQueue& q, Context* c, const std::function<void()>& block) {
  Lock lk(m);
  for (const KQQueue* a = &q; a; a = a->target_.get()) {
    if (!a->concurrent_ && heldBy(c, a)) {
      fatalUnlocked(lk, "deadlock: sync onto queue " + quoted(&q) +
                            " from a block already running on " + quoted(a));
    }
  }
  struct Leave {
    Engine* e;
    Context* c;
    KQQueue* q;
    ~Leave() {
      c->stack.pop_back();
      QueueDrops drops;  // dropped after the guard unlocks
      std::lock_guard<std::mutex> g(e->m);
      e->release(q, drops);
      e->kick();
    }
  };
  // The common case first: a free queue runs the block inline, one lock round each way.
  if (!(q.mainRooted_ && c != mainCtx_) && chainRunnable(&q) && (q.concurrent_ || q.s_->items.empty()) &&
      reserveRoot(&q)) {
    claim(&q, c);
    lk.unlock();
    c->stack.push_back(&q);
    Leave leave{this, c, &q};
    block();
    return;
  }
  KQQueueRef keep = q.shared_from_this();  // a reset may drop every other reference while we park
  auto checkCycle = [&]() {
    const KQQueue* waitQ = &q;
    std::string path = quoted(&q);
    for (int i = 0; i < 64; ++i) {
      Context* h = busyHolder(waitQ);
      if (!h) return;
      if (h == c)
        fatalUnlocked(lk, "deadlock: sync onto queue " + quoted(&q) +
                              " closes a cycle of sync waits: " + path);
      if (!h->waiting || !h->waiting->syncQueue) return;
      waitQ = h->waiting->syncQueue;
      path += " -> " + quoted(waitQ);
    }
  };

  if (q.mainRooted_ && c != mainCtx_) {
    // Main-queue work runs on the main thread; the caller only waits.
    Waiter w("sync");
    w.syncQueue = &q;
    enqueueSyncLocked(q, &w, [&block] { block(); });
    try {
      checkCycle();
      park(lk, w, nullptr, std::nullopt);
    } catch (...) {
      if (!w.woken) removeSyncItem(q, &w);
      throw;
    }
    if (w.error) {
      lk.unlock();
      std::rethrow_exception(w.error);
    }
    return;
  }

  Waiter w("sync");
  w.syncQueue = &q;
  enqueueSyncLocked(q, &w, nullptr);
  try {
    checkCycle();
    park(lk, w, nullptr, std::nullopt);  // the picker claims the chain for us
  } catch (...) {
    if (w.woken) {
      QueueDrops drops;  // `keep` holds the queue: never the last reference
      release(&q, drops);
    } else {
      removeSyncItem(q, &w);
    }
    throw;
  }
  lk.unlock();
  c->stack.push_back(&q);
  Leave leave{this, c, &q};
  block();
}

void Engine::suspend(KQQueue& q) {
  QueueDrops drops;  // dropped after the lock (the caller holds the queue anyway)
  Lock lk(m);
  ++q.s_->suspendCount;
  q.s_->gate.fetch_or(QueueState::kLocked, std::memory_order_acq_rel);
  suspends_.fetch_add(1, std::memory_order_relaxed);
  dropIfIdle(&q, drops);
}

void Engine::resume(KQQueue& q) {
  Lock lk(m);
  if (q.s_->suspendCount <= 0) fatalUnlocked(lk, "resume of queue " + quoted(&q) + " below zero");
  if (--q.s_->suspendCount == 0) {
    if (!q.s_->self && !q.s_->items.empty()) q.s_->self = q.shared_from_this();
    if (!q.target_ && !q.concurrent_ && !q.mainRooted_) refreshGate(&q);
    kick();
  }
}

bool Engine::isCurrent(const KQQueue& q) {
  Context* c = current();
  return heldBy(c, &q);
}

KQQueue* Engine::currentQueue() {
  Context* c = current();
  if (!c->stack.empty()) return c->stack.back();
  if (c == mainCtx_) return mainQueue_.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Parking

void Engine::park(Lock& lk, Waiter& w, const void* key, std::optional<int64_t> timeoutNs) {
  w.ctx = current();
  w.key = key;
  w.woken = w.timedOut = false;
  if (key) keyed_[key].push_back(&w);
  struct Cleanup {
    Engine* e;
    Waiter& w;
    ~Cleanup() {
      if (w.timerId) {
        e->takeTimer(w.timerId);
        w.timerId = 0;
      }
      if (!w.woken && w.key) {
        auto it = e->keyed_.find(w.key);
        if (it != e->keyed_.end()) {
          auto& list = it->second;
          list.erase(std::remove(list.begin(), list.end(), &w), list.end());
          if (list.empty()) e->keyed_.erase(it);
        }
      }
    }
  } cleanup{this, w};
  if (timeoutNs && *timeoutNs <= 0) {
    w.timedOut = true;
    return;
  }
  if (deterministic())
    parkDet(lk, w, timeoutNs);
  else
    parkThreaded(lk, w, timeoutNs);
}

Waiter* Engine::wakeOne(const void* key) {
  auto it = keyed_.find(key);
  if (it == keyed_.end()) return nullptr;
  Waiter* w = it->second.front();
  it->second.pop_front();
  if (it->second.empty()) keyed_.erase(it);
  wake(*w);
  return w;
}

void Engine::wakeAll(const void* key) {
  auto it = keyed_.find(key);
  if (it == keyed_.end()) return;
  std::deque<Waiter*> list = std::move(it->second);
  keyed_.erase(it);
  for (Waiter* w : list) wake(*w);
}

void Engine::wake(Waiter& w) {
  if (w.woken || w.timedOut) return;
  w.woken = true;
  if (w.timerId) {
    takeTimer(w.timerId);
    w.timerId = 0;
  }
  if (deterministic())
    makeRunnable(w.ctx);
  else
    w.ctx->cv.notify_all();
}

void Engine::makeRunnable(Context* c) {
  if (c == mainCtx_) return;  // the main thread notices in its own loop
  runnable_.emplace_back(++seq_, c);
}

// ---------------------------------------------------------------------------------------
// Timers

uint64_t Engine::addTimer(TimerEntry entry) {
  entry.id = ++seq_;
  uint64_t id = entry.id;
  byClock_[clockIndex(entry.clock)].insert({entry.deadline, id});
  timers_.emplace(id, std::move(entry));
  if (!deterministic()) {
    ensureTimerThread();
    timerCv_.notify_one();
  }
  return id;
}

std::optional<TimerEntry> Engine::takeTimer(uint64_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return std::nullopt;
  byClock_[clockIndex(it->second.clock)].erase({it->second.deadline, id});
  TimerEntry e = std::move(it->second);
  timers_.erase(it);
  return e;
}

void Engine::fireTimer(Lock& lk, uint64_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  TimerEntry& e = it->second;
  switch (e.kind) {
    case TimerKind::After: {
      TimerEntry done = *takeTimer(id);
      enqueueLocked(*done.queue, std::move(done.block));
      // The queue's list holds it from here, unless it is suspended: then `done` may hold
      // its last reference, whose drop ends it and takes the lock (both callers look again).
      if (!done.queue->s_->self) {
        lk.unlock();
        done.queue.reset();
        lk.lock();
      }
      break;
    }
    case TimerKind::Wait: {
      Waiter* w = e.waiter;
      takeTimer(id);
      w->timerId = 0;
      if (!w->woken) {
        w->timedOut = true;
        if (w->key) {
          auto k = keyed_.find(w->key);
          if (k != keyed_.end()) {
            auto& list = k->second;
            list.erase(std::remove(list.begin(), list.end(), w), list.end());
            if (list.empty()) keyed_.erase(k);
          }
        }
        if (deterministic())
          makeRunnable(w->ctx);
        else
          w->ctx->cv.notify_all();
      }
      break;
    }
    case TimerKind::Client: {
      int64_t deadline = e.deadline;
      KQClockKind clock = e.clock;
      std::optional<int64_t> next = e.client->timerFired(deadline, now(clock));
      if (next) {
        byClock_[clockIndex(clock)].erase({deadline, id});
        e.deadline = *next;
        byClock_[clockIndex(clock)].insert({*next, id});
      } else {
        std::optional<TimerEntry> done = takeTimer(id);
        lk.unlock();
        done.reset();
        lk.lock();
      }
      break;
    }
  }
}

void Engine::ensureTimerThread() {
  if (timerThread_.joinable() || shutdown_) return;
  timerExit_ = false;
  timerThread_ = std::thread([this] { timerLoop(); });
}

void Engine::timerLoop() {
  Lock lk(m);
  while (!timerExit_) {
    bool fired = false;
    int64_t waitNs = INT64_MAX;
    bool poll = false;
    for (KQClockKind k : kClocks) {
      auto& set = byClock_[clockIndex(k)];
      if (set.empty()) continue;
      auto [deadline, id] = *set.begin();
      int64_t n = now(k);
      if (deadline <= n) {
        fireTimer(lk, id);
        fired = true;
        break;
      }
      waitNs = std::min(waitNs, deadline - n);
      if (k != KQClockKind::Uptime) poll = true;  // these move on while the machine sleeps
    }
    if (fired) continue;
    if (poll) waitNs = std::min(waitNs, kNanosPerSecond);
    if (waitNs == INT64_MAX)
      timerCv_.wait(lk);
    else
      timerCv_.wait_for(lk, std::chrono::nanoseconds(waitNs));
  }
}

// ---------------------------------------------------------------------------------------
// Threaded scheduler

bool Engine::kick(bool notifyLater) {
  if (deterministic() || shutdown_) return false;
  if (anyRunnable(true)) mainCtx_->cv.notify_all();
  // A worker on its way looks again when it takes its block (its own kick).
  if (wakesPending_ > 0 || !anyRunnable(false)) return false;
  if (idleWorkers_ > 0) {
    ++wakesPending_;
    if (notifyLater) return true;
    workCv_.notify_one();
    return false;
  }
  int total = int(workers_.size());
  int active = total - idleWorkers_ - parkedWorkers_;
  if (total < kHardWorkerCap && active < softWorkerCap()) spawnThreadedWorker();
  return false;
}

void Engine::spawnThreadedWorker() {
  Context* c;
  {
    std::lock_guard<std::mutex> g(contextsMutex_);
    contexts_.push_back(std::make_unique<Context>(Context::Kind::Worker));
    c = contexts_.back().get();
  }
  workers_.push_back(c);
  c->thread = std::thread([this, c] { threadedWorkerLoop(c); });
}

void Engine::threadedWorkerLoop(Context* c) {
  tlsContext = c;
  Lock lk(m);
  while (!c->exit) {
    Pick p = pick(false, true);
    if (!p.queue) {
      if (c->keep) {
        lk.unlock();
        c->keep.reset();
        lk.lock();
        continue;
      }
      c->state = Context::State::Idle;
      ++idleWorkers_;
      idleCv_.notify_all();
      workCv_.wait(lk);
      if (wakesPending_ > 0) --wakesPending_;
      --idleWorkers_;
      c->state = Context::State::Running;
      continue;
    }
    Waiter* w;
    Item it = popLocked(p.queue, w);
    if (w) {
      claim(p.queue, w->ctx);
      wake(*w);
      continue;
    }
    ++runningItems_;
    runTurn(lk, c, p.queue, it);
    --runningItems_;
  }
  lk.unlock();
  c->keep.reset();
}

// Runs `first` and, for a serial queue, the plain blocks queued behind it, with one claim
// and one lock round after them. Without sync turns among them it takes all the queue holds,
// in one swap, so posters wait for no copying; else those before the first sync turn, up to a
// bound. A suspend anywhere ends the turn before the next block: what is left goes back to
// the queue's front with its numbers.
void Engine::runTurn(Lock& lk, Context* c, KQQueue* q, Item& first) {
  constexpr size_t kTurnBlocks = 64;
  claim(q, c);
  ItemList& batch = c->batch;
  if (!q->concurrent_) {
    auto& items = q->s_->items;
    if (!items.empty() && q->s_->syncWaiters.empty()) {
      unlist(q);
      batch.swap(items);
      relist(q);
    } else if (!items.empty() && !items.front().sync) {
      unlist(q);
      for (size_t n = 0; !items.empty() && !items.front().sync && n < kTurnBlocks; ++n)
        batch.push_back(items.pop_front(spares_), spares_);
      relist(q);
    }
  }
  kick();  // more may be runnable for other workers
  const uint64_t suspends = suspends_.load(std::memory_order_relaxed);
  lk.unlock();
  c->keep.reset();
  std::exception_ptr error = runBlock(c, q, first.fn);
  while (!error && !batch.empty() && suspends_.load(std::memory_order_relaxed) == suspends) {
    error = runBlock(c, q, batch.front().fn);
    batch.drop_front(c->spent);
  }
  lk.lock();
  spares_.putAll(c->spent);
  if (!batch.empty()) {
    unlist(q);
    q->s_->items.prepend(batch);
    relist(q);
  }
  release(q, c->keep);
  reportError(lk, q, error, nullptr);
  // This worker picks the next block itself; no kick. A last reference to the queue must go
  // without the lock (its values may post): it goes when the worker next lets go of it, so a
  // turn takes the lock once after its blocks.
}

void Engine::parkThreaded(Lock& lk, Waiter& w, std::optional<int64_t> timeoutNs) {
  Context* c = w.ctx;
  c->waiting = &w;
  bool worker = c->kind == Context::Kind::Worker;
  if (worker) {
    ++parkedWorkers_;
    c->state = Context::State::Parked;
    kick();
  }
  auto done = [&] { return w.woken || w.timedOut; };
  if (timeoutNs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(*timeoutNs);
    if (!c->cv.wait_until(lk, deadline, done)) w.timedOut = true;
  } else {
    c->cv.wait(lk, done);
  }
  if (worker) {
    --parkedWorkers_;
    c->state = Context::State::Running;
  }
  c->waiting = nullptr;
}

void Engine::wakeMain() { mainCtx_->cv.notify_all(); }

void Engine::runMainThreaded(const std::atomic<bool>& stop, std::optional<int64_t> uptimeDeadline) {
  Context* c = current();
  if (c != mainCtx_) dispatchFatal("the main run loop runs only on the main thread");
  Lock lk(m);
  while (!stop.load()) {
    if (uptimeDeadline && now(KQClockKind::Uptime) >= *uptimeDeadline) break;
    Pick p = pick(true, false);
    if (p.queue) {
      Waiter* w;
      Item it = popLocked(p.queue, w);
      claim(p.queue, mainCtx_);
      ++runningItems_;
      runItem(lk, mainCtx_, p.queue, it, w);
      --runningItems_;
      if (w) wake(*w);
      continue;
    }
    if (uptimeDeadline) {
      int64_t left = *uptimeDeadline - now(KQClockKind::Uptime);
      if (left > 0) mainCtx_->cv.wait_for(lk, std::chrono::nanoseconds(left));
    } else {
      mainCtx_->cv.wait(lk);
    }
  }
}

void Engine::quiesceThreaded(Lock& lk) {
  // Waits for running non-main work; used only when a test switches schedulers.
  for (;;) {
    bool runnable = false;
    for (KQQueue* q : pending_)
      if (!q->mainRooted_ && chainRunnable(q)) runnable = true;
    if (parkedWorkers_ > 0)
      fatalUnlocked(lk, "cannot switch schedulers while blocks wait: " + deadlockReport());
    if (!runnable && runningItems_ == 0 && idleWorkers_ == int(workers_.size())) return;
    kick();
    idleCv_.wait_for(lk, std::chrono::milliseconds(50));
  }
}

void Engine::joinWorkers(Lock& lk, bool idleOnly) {
  std::vector<Context*> leaving;
  for (Context* w : workers_) {
    bool idle = w->state == Context::State::Idle;
    if (idleOnly && !idle) {
      w->exit = true;  // it leaves after its block; nobody waits for it
      continue;
    }
    w->exit = true;
    leaving.push_back(w);
  }
  workCv_.notify_all();
  for (Context* w : workers_) w->cv.notify_all();
  lk.unlock();
  for (Context* w : leaving) w->thread.join();
  for (Context* w : workers_)
    if (w->thread.joinable()) w->thread.detach();
  lk.lock();
  workers_.clear();
  idleDet_.clear();
  idleWorkers_ = 0;
  wakesPending_ = 0;
}

// ---------------------------------------------------------------------------------------
// Deterministic scheduler

void Engine::handBaton(Lock& lk, Context* to) {
  baton_ = to;
  to->cv.notify_all();
  mainCtx_->cv.wait(lk, [&] { return baton_ == mainCtx_; });
}

void Engine::handBack(Lock& lk, Context* self) {
  baton_ = mainCtx_;
  mainCtx_->cv.notify_all();
  self->cv.wait(lk, [&] { return baton_ == self; });
}

Context* Engine::takeIdleDetWorker() {
  if (!idleDet_.empty()) {
    Context* c = idleDet_.back();
    idleDet_.pop_back();
    return c;
  }
  Context* c;
  {
    std::lock_guard<std::mutex> g(contextsMutex_);
    contexts_.push_back(std::make_unique<Context>(Context::Kind::Worker));
    c = contexts_.back().get();
  }
  workers_.push_back(c);
  c->thread = std::thread([this, c] { detWorkerLoop(c); });
  return c;
}

void Engine::detWorkerLoop(Context* c) {
  tlsContext = c;
  Lock lk(m);
  for (;;) {
    c->state = Context::State::Idle;
    c->cv.wait(lk, [&] { return (baton_ == c && c->assigned) || c->exit; });
    if (!(baton_ == c && c->assigned)) break;
    c->state = Context::State::Running;
    Item it = std::move(*c->assigned);
    c->assigned.reset();
    runItem(lk, c, std::exchange(c->assignedQueue, nullptr), it, nullptr);
    if (!c->cancelled) driveOn(lk, c);
    c->cancelled = false;
    idleDet_.push_back(c);
    baton_ = mainCtx_;
    mainCtx_->cv.notify_all();
  }
}

// A worker whose block ended, nothing of it parked, still holding the baton: it makes the
// main thread's next choices itself while they are a plain worker-queue block or a timer
// falling due, the same choices in the same order, and saves the two thread switches per
// block. Anything else (main-queue work, a parked thread to resume, a sync turn, an error
// to rethrow, the end of the loop) goes back to the main thread, which then makes that
// same choice.
void Engine::driveOn(Lock& lk, Context* self) {
  for (;;) {
    Drive* d = drive_;
    if (!d || pendingError_ || self->cancelled || self->exit) return;
    if (d->stop && d->stop->load()) return;
    if (d->until && (d->until->woken || d->until->timedOut)) return;
    Pick p = pick(d->allowMainRooted, true);
    if (p) {
      if (p.ctx || p.queue->mainRooted_ || nextSyncTurn(p.queue)) return;
      KQQueue* q = p.queue;
      Waiter* w;
      Item it = popLocked(q, w);
      claim(q, self);
      runItem(lk, self, q, it, nullptr);
      continue;
    }
    if (!jumpToNextDeadline(lk, d->moveUptime, d->span - *d->consumed, *d->consumed)) return;
  }
}

bool Engine::step(Lock& lk, bool allowMainRooted) {
  Pick p = pick(allowMainRooted, true);
  if (!p) return false;
  if (p.ctx) {
    runnable_.pop_front();
    handBaton(lk, p.ctx);
    return true;
  }
  KQQueue* q = p.queue;
  Waiter* w;
  Item it = popLocked(q, w);
  if (q->mainRooted_) {
    claim(q, mainCtx_);
    runItem(lk, mainCtx_, q, it, w);
    if (w) wake(*w);
    return true;
  }
  if (w) {
    claim(q, w->ctx);
    w->woken = true;
    if (w->ctx != mainCtx_) handBaton(lk, w->ctx);
    return true;
  }
  Context* worker = takeIdleDetWorker();
  claim(q, worker);
  worker->assigned = std::move(it);
  worker->assignedQueue = q;
  handBaton(lk, worker);
  return true;
}

void Engine::parkDet(Lock& lk, Waiter& w, std::optional<int64_t> timeoutNs) {
  Context* c = w.ctx;
  if (c->kind == Context::Kind::Foreign)
    fatalUnlocked(lk, std::string("a thread the dispatch layer did not start waits for ") + w.what +
                          " under the deterministic scheduler");
  if (c->cancelled) throw DispatchUnwind{};
  if (timeoutNs) {
    TimerEntry e;
    e.kind = TimerKind::Wait;
    e.clock = KQClockKind::Uptime;
    e.deadline = now(KQClockKind::Uptime) + *timeoutNs;
    e.waiter = &w;
    w.timerId = addTimer(std::move(e));
  }
  c->waiting = &w;
  c->state = Context::State::Parked;
  blocked_.push_back(c);
  struct Unblock {
    Engine* e;
    Context* c;
    ~Unblock() {
      c->waiting = nullptr;
      c->state = Context::State::Running;
      e->blocked_.erase(std::find(e->blocked_.begin(), e->blocked_.end(), c));
    }
  } unblock{this, c};
  if (c == mainCtx_) {
    mainWait(lk, w);
    return;
  }
  handBack(lk, c);
  if (c->cancelled) throw DispatchUnwind{};
}

void Engine::mainWait(Lock& lk, Waiter& w) {
  // The main thread schedules everyone else until its own wait ends; with nothing runnable
  // it jumps virtual time to the next deadline.
  int64_t jumped = 0;
  const int64_t horizon = secondsToNanos(kDefaultQuietLimitSeconds);
  Drive drive{false, true, horizon, &jumped, nullptr, &w};
  DriveScope scope(drive_, &drive);
  while (!w.woken && !w.timedOut) {
    rethrowPending();
    if (step(lk, false)) continue;
    if (jumpToNextDeadline(lk, true, horizon - jumped, jumped)) continue;
    std::string report = deadlockReport();
    throw KQDeadlockError(report);
  }
}

void Engine::moveClocks(int64_t delta, bool moveUptime) {
  if (delta <= 0) return;
  vWall_ += delta;
  vContinuous_ += delta;
  if (moveUptime) vUptime_ += delta;
}

bool Engine::jumpToNextDeadline(Lock& lk, bool moveUptime, int64_t maxDelta, int64_t& consumed) {
  bool found = false;
  int64_t bestDelta = 0;
  uint64_t bestId = 0;
  for (KQClockKind k : kClocks) {
    auto& set = byClock_[clockIndex(k)];
    if (set.empty()) continue;
    auto [deadline, id] = *set.begin();
    int64_t delta = std::max<int64_t>(0, deadline - now(k));
    if (delta > 0 && k == KQClockKind::Uptime && !moveUptime) continue;
    if (!found || delta < bestDelta || (delta == bestDelta && id < bestId)) {
      found = true;
      bestDelta = delta;
      bestId = id;
    }
  }
  if (!found || bestDelta > maxDelta) return false;
  moveClocks(bestDelta, moveUptime);
  consumed += bestDelta;
  fireTimer(lk, bestId);
  return true;
}

void Engine::rethrowPending() {
  if (!pendingError_) return;
  std::exception_ptr e = std::exchange(pendingError_, nullptr);
  std::rethrow_exception(e);
}

void Engine::pump(PumpKind kind, int64_t span, const std::atomic<bool>* stop) {
  if (!deterministic()) dispatchFatal("pumping needs the deterministic scheduler");
  if (current() != mainCtx_) dispatchFatal("only the main thread pumps the deterministic scheduler");
  Lock lk(m);
  int64_t consumed = 0;
  const bool moveUptime = kind != PumpKind::Sleep;
  // An idle pump fires only what is already due: no room to move time.
  Drive drive{true, kind == PumpKind::Idle ? false : moveUptime, kind == PumpKind::Idle ? 0 : span,
              &consumed, stop, nullptr};
  DriveScope scope(drive_, &drive);
  for (;;) {
    rethrowPending();
    if (stop && stop->load()) return;
    if (step(lk, true)) continue;
    if (kind == PumpKind::Idle) {
      if (jumpToNextDeadline(lk, false, 0, consumed)) continue;  // already due is ready work
      return;
    }
    if (jumpToNextDeadline(lk, moveUptime, span - consumed, consumed)) continue;
    bool timersLeft = !timers_.empty();
    if (kind != PumpKind::Quiet || timersLeft) moveClocks(span - consumed, moveUptime);
    return;
  }
}

void Engine::dropAll(Lock& lk) {
  ItemList items;
  QueueDrops drops;
  for (KQQueue* q : pending_) {
    items.prepend(q->s_->items);
    q->s_->syncWaiters.clear();
    q->s_->pending = false;
    dropIfIdle(q, drops);
  }
  pending_.clear();
  ready_[0].clear();
  ready_[1].clear();
  std::vector<TimerEntry> entries;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->second.kind == TimerKind::Wait) {
      ++it;
      continue;
    }
    byClock_[clockIndex(it->second.clock)].erase({it->second.deadline, it->first});
    entries.push_back(std::move(it->second));
    it = timers_.erase(it);
  }
  lk.unlock();
  {
    ItemList gone;  // the blocks' captures go without the lock
    gone.swap(items);
  }
  drops.reset();
  for (auto& e : entries)
    if (e.client) e.client->timerDropped();
  entries.clear();
  lk.lock();
}

void Engine::reset() {
  if (!deterministic()) return;
  if (current() != mainCtx_) dispatchFatal("reset runs on the main thread");
  Lock lk(m);
  DriveScope scope(drive_, nullptr);  // unwinding blocks schedule nothing
  for (int round = 0; round < 100; ++round) {
    dropAll(lk);
    std::vector<Context*> victims;
    for (auto& [seq, c] : runnable_) victims.push_back(c);
    runnable_.clear();
    for (Context* c : blocked_)
      if (c != mainCtx_) victims.push_back(c);
    if (victims.empty() && pending_.empty() && timers_.empty()) break;
    for (Context* v : victims) {
      v->cancelled = true;
      handBaton(lk, v);
    }
  }
  pendingError_ = nullptr;
  mainQueue_->s_->suspendCount = 0;
  for (auto& [qos, q] : globals_) q->s_->suspendCount = 0;
  keyed_.clear();
  resetClocks();
}

void Engine::resetClocks() {
  vWall_ = kVirtualWallStart;
  vUptime_ = kVirtualUptimeStart;
  vContinuous_ = kVirtualUptimeStart;
  bootOverride_.reset();
}

void Engine::install(bool det) {
  if (current() != mainCtx_) dispatchFatal("schedulers are installed from the main thread");
  if (det == deterministic()) return;
  if (deterministic()) reset();
  Lock lk(m);
  if (!deterministic()) quiesceThreaded(lk);
  dropAll(lk);
  joinWorkers(lk, false);
  if (timerThread_.joinable()) {
    timerExit_ = true;
    timerCv_.notify_all();
    lk.unlock();
    timerThread_.join();
    lk.lock();
  }
  baton_ = mainCtx_;
  det_.store(det, std::memory_order_release);
  resetClocks();
}

void Engine::setWallTime(double secondsSinceReferenceDate) {
  if (!deterministic()) dispatchFatal("setWallTime needs the deterministic scheduler");
  vWall_ = static_cast<int64_t>(secondsSinceReferenceDate * double(kNanosPerSecond));
}

void Engine::setBootTime(std::optional<KQBootTime> bootTime) {
  Lock lk(m);
  bootOverride_ = bootTime;
}

std::optional<KQBootTime> Engine::bootTime() {
  if (deterministic()) {
    {
      Lock lk(m);
      if (bootOverride_) return *bootOverride_;
    }
    int64_t unixNow = vWall_.load() + kReferenceDateUnixNanos;
    int64_t boot = unixNow - vContinuous_.load();
    return KQBootTime{boot / kNanosPerSecond, (boot % kNanosPerSecond) / 1000};
  }
  timespec rt{}, bt{};
  if (clock_gettime(CLOCK_REALTIME, &rt) != 0 || clock_gettime(CLOCK_BOOTTIME, &bt) != 0)
    return std::nullopt;
  int64_t boot = (int64_t(rt.tv_sec) - bt.tv_sec) * kNanosPerSecond + (rt.tv_nsec - bt.tv_nsec);
  int64_t us = boot / 1000;
  return KQBootTime{us / 1'000'000, us % 1'000'000};
}

// ---------------------------------------------------------------------------------------
// Reports

std::string Engine::describe(const Context* c) const {
  std::string s = c == mainCtx_ ? "main thread" : "worker";
  if (!c->stack.empty()) {
    s += " running ";
    for (size_t i = 0; i < c->stack.size(); ++i) s += (i ? " > " : "") + quoted(c->stack[i]);
  }
  if (c->waiting) {
    s += std::string(" waits for ") + c->waiting->what;
    if (c->waiting->syncQueue) {
      s += " onto " + quoted(c->waiting->syncQueue);
      if (Context* h = busyHolder(c->waiting->syncQueue); h && h != c && !h->stack.empty())
        s += " (held by " + quoted(h->stack.back()) + ")";
    }
  }
  return s;
}

std::string Engine::deadlockReport() const {
  std::string s = "deadlock: ";
  bool first = true;
  auto add = [&](const std::string& part) {
    s += (first ? "" : "; ") + part;
    first = false;
  };
  if (mainCtx_->waiting) add(describe(mainCtx_));
  for (const Context* c : blocked_)
    if (c != mainCtx_) add(describe(c));
  for (const KQQueue* q : pending_) {
    std::string why = q->mainRooted_ ? "until the main thread pumps" : "";
    for (const KQQueue* a = q; a; a = a->target_.get())
      if (a->s_->suspendCount > 0) why = a == q ? "suspended" : "target " + quoted(a) + " suspended";
    add(quoted(q) + " holds " + std::to_string(q->s_->items.size()) + " block(s)" +
        (why.empty() ? "" : " (" + why + ")"));
  }
  return s;
}

std::vector<std::string> Engine::blockedWaits() {
  Lock lk(m);
  std::vector<std::string> out;
  for (const Context* c : blocked_) out.push_back(describe(c));
  return out;
}

void Engine::shutdownAtExit() {
  Context* c = current();
  Lock lk(m);
  shutdown_ = true;
  if (c != mainCtx_) return;  // exit() from a worker: nothing can be joined safely
  // Blocked work is left parked (its captures may already be gone); idle threads are joined.
  joinWorkers(lk, true);
  if (timerThread_.joinable()) {
    timerExit_ = true;
    timerCv_.notify_all();
    lk.unlock();
    timerThread_.join();
    lk.lock();
  }
}

namespace {
struct ExitHook {
  ~ExitHook() { Engine::shared().shutdownAtExit(); }
} exitHook;
}  // namespace

}  // namespace kq::detail
