#pragma once
// Internal: the one engine behind every queue, timer and wait. Not for callers outside
// platform/dispatch.
//
// All scheduling state sits under one mutex (`m`). Queues keep their FIFOs here; the
// scheduler picks the oldest runnable item (lowest sequence number) whose whole target
// chain is free and not suspended. Queues with items are kept ordered by their first
// item's number, so a pick looks only past the queues that are busy or suspended. Two ways
// of running what is picked:
//  - threaded: a worker pool (grown on demand) plus one timer thread. A worker that takes
//    a serial queue runs the blocks queued behind the first one in the same turn, and an
//    idle worker is woken only when no wake-up is already on its way;
//  - deterministic: a baton. Exactly one thread runs at a time. The main (test) thread is
//    the scheduler: it hands the baton to a worker. A worker whose block ends goes on
//    scheduling exactly as the main thread's loop would, running plain worker-queue blocks
//    (and firing the timers that fall due) itself, and hands the baton back only for what
//    the main thread must do or decide; a worker that parks hands it back at once.

#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kq::detail {

struct Context;

// One parked wait. Lives on the waiting thread's stack.
struct Waiter {
  explicit Waiter(const char* w) : what(w) {}
  const char* what;
  Context* ctx = nullptr;
  const KQQueue* syncQueue = nullptr;  // set for sync waits (cycle detection, reports)
  const void* key = nullptr;
  uint64_t timerId = 0;
  bool woken = false;
  bool timedOut = false;
  std::exception_ptr error;  // a sync block run for us on the main thread threw
};

// A queued block: 40 bytes. A sync caller's turn carries no block of its own (the main
// queue's carries the caller's); its waiter is the queue's next in `syncWaiters`.
struct Item {
  Item(std::function<void()>&& f, uint64_t number, bool syncTurn)
      : fn(std::move(f)), seq(number), sync(syncTurn) {}
  std::function<void()> fn;
  uint64_t seq : 63;
  uint64_t sync : 1;
};

// A FIFO of items in chunks. Chunks come from and go back to the engine's spare stack
// under the engine lock, so the chunks a posting thread fills and a worker empties go round
// between them rather than through the allocator on two threads.
struct ItemChunk {
  static constexpr uint32_t kItems = 32;
  ItemChunk* next = nullptr;
  uint32_t begin = 0, end = 0;  // the items alive: [begin, end)
  alignas(Item) unsigned char slots[kItems * sizeof(Item)];
  Item* at(uint32_t i) { return std::launder(reinterpret_cast<Item*>(slots + i * sizeof(Item))); }
};

// Spare chunks: up to `limit` are kept, the rest freed.
class ItemChunks {
 public:
  explicit ItemChunks(size_t limit = SIZE_MAX) : limit_(limit) {}
  ItemChunks(const ItemChunks&) = delete;
  ItemChunks& operator=(const ItemChunks&) = delete;
  ~ItemChunks();
  ItemChunk* get();
  void put(ItemChunk* c);
  void putAll(ItemChunks& other);

 private:
  ItemChunk* top_ = nullptr;
  size_t count_ = 0;
  size_t limit_;
};

class ItemList {
 public:
  ItemList() = default;
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  ~ItemList();

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  Item& front() { return *head_->at(head_->begin); }
  void push_back(std::function<void()>&& fn, uint64_t seq, bool sync, ItemChunks& spares) {
    if (!tail_ || tail_->end == ItemChunk::kItems) [[unlikely]]
      addChunk(spares);
    new (tail_->at(tail_->end)) Item(std::move(fn), seq, sync);
    ++tail_->end;
    ++size_;
  }
  void push_back(Item&& item, ItemChunks& spares) {
    push_back(std::move(item.fn), item.seq, item.sync, spares);
  }
  Item pop_front(ItemChunks& spares);
  // Destroys the first item (a block already run: nothing left in it); an emptied chunk
  // goes to `spares`.
  void drop_front(ItemChunks& spares) {
    head_->at(head_->begin)->~Item();
    --size_;
    if (++head_->begin == head_->end) dropChunk(spares);
  }
  // Puts `front` (in its order) before this list's items, leaving `front` empty.
  void prepend(ItemList& front);
  void swap(ItemList& other) noexcept;

 private:
  void addChunk(ItemChunks& spares);
  void dropChunk(ItemChunks& spares);
  ItemChunk* head_ = nullptr;
  ItemChunk* tail_ = nullptr;
  size_t size_ = 0;
};

// References to queues the engine has let go of, dropped once the lock is free: a last one
// destroys its queue, whose values may take the lock.
struct QueueDrops {
  KQQueueRef first;
  std::vector<KQQueueRef> more;
  void add(KQQueueRef&& ref) {
    if (!first) first = std::move(ref);
    else more.push_back(std::move(ref));
  }
  explicit operator bool() const { return first != nullptr; }
  void reset() {
    first.reset();
    more.clear();
  }
};

struct QueueState {
  ItemList items;
  std::vector<Waiter*> syncWaiters;  // the callers of its sync turns, in their order
  // The engine's one reference to the queue, held while it has items or runs a block (not
  // one a block: two locked instructions each, on a line both threads write). A suspended
  // queue with nothing running and no sync caller waiting is not held: only a holder of the
  // queue could resume it, so the last holder's drop ends it, blocks and all (Engine::forget).
  KQQueueRef self;
  int suspendCount = 0;
  int busy = 0;               // blocks of this queue or of children running now
  Context* holder = nullptr;  // serial queues: the thread running in it
  bool pending = false;       // listed in Engine::pending_
  std::list<KQQueue*>::iterator pendingPos;
  // Serial queues without a target: kInline while a sync runs inline without the engine
  // lock; kLocked while the engine may use the queue (busy, items, suspended, or a claim
  // that lost to an inline sync and must be retried). An inline sync needs it at 0.
  static constexpr uint32_t kInline = 1, kLocked = 2;
  std::atomic<uint32_t> gate{0};
  std::atomic<Context*> inlineHolder{nullptr};  // the thread of that inline sync
  std::map<const void*, std::shared_ptr<void>> specifics;
};

// The queues a thread runs in, innermost last: a vector whose push is inlined, so an inline
// sync makes no call of its own for it (the compiler keeps vector's push out of line).
class QueueStack {
 public:
  [[gnu::always_inline]] void push_back(KQQueue* q) {
    if (size_ == capacity_) [[unlikely]] grow();
    slots_[size_++] = q;
  }
  void pop_back() { --size_; }
  KQQueue* back() const { return slots_[size_ - 1]; }
  KQQueue* operator[](size_t i) const { return slots_[i]; }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  KQQueue* const* begin() const { return slots_.data(); }
  KQQueue* const* end() const { return slots_.data() + size_; }

 private:
  void grow();
  std::vector<KQQueue*> slots_;
  size_t size_ = 0;
  size_t capacity_ = 0;  // slots_.size()
};

struct Context {
  enum class Kind { Main, Worker, Foreign };
  enum class State { Idle, Running, Parked };
  explicit Context(Kind k) : kind(k) {}
  Kind kind;
  State state = State::Running;
  std::condition_variable cv;
  QueueStack stack;  // own thread only
  Waiter* waiting = nullptr;
  std::optional<Item> assigned;  // deterministic workers: the item to run with the baton
  KQQueue* assignedQueue = nullptr;  // and its queue
  ItemList batch;                // threaded workers: the serial queue's blocks of this turn
  QueueDrops keep;               // threaded workers: the last turn's queue, dropped unlocked
  ItemChunks spent;              // threaded workers: the chunks of the turn's run blocks
  bool exit = false;
  bool cancelled = false;  // deterministic reset: unwind out of the next park
  std::thread thread;
};

// Thrown out of a park to unwind a block dropped by a deterministic reset.
struct DispatchUnwind {};

enum class TimerKind { After, Wait, Client };

struct TimerEntry {
  TimerKind kind = TimerKind::After;
  KQClockKind clock = KQClockKind::Uptime;
  int64_t deadline = 0;
  uint64_t id = 0;
  std::function<void()> block;  // After
  KQQueueRef queue;             // After
  Waiter* waiter = nullptr;     // Wait
  std::shared_ptr<TimerClient> client;
};

inline constexpr int64_t kNanosPerSecond = 1'000'000'000;
inline constexpr int64_t kForeverNanos = INT64_MAX / 4;
inline constexpr double kDefaultQuietLimitSeconds = 24 * 3600.0;

// Seconds to whole nanoseconds, truncated; negative and NaN give 0, huge values "forever".
int64_t secondsToNanos(double seconds);
// A wait time-out: nullopt for infinity.
std::optional<int64_t> timeoutToNanos(double seconds);

[[noreturn]] void dispatchFatal(const std::string& message);

class Engine {
 public:
  using Lock = std::unique_lock<std::mutex>;
  static Engine& shared();  // after the first call, one load

  std::mutex m;

  bool deterministic() const { return det_.load(std::memory_order_acquire); }
  Context* current();  // a thread's first call makes its context (currentSlow)
  Context* mainContext() const { return mainCtx_; }

  // Queues.
  KQQueueRef mainQueue() const { return mainQueue_; }
  KQQueueRef globalQueue(KQQoS qos) const;
  void async(KQQueue& q, std::function<void()>&& block);
  void sync(KQQueue& q, const std::function<void()>& block);
  void after(KQQueue& q, double seconds, std::function<void()> block);
  void suspend(KQQueue& q);
  void resume(KQQueue& q);
  bool isCurrent(const KQQueue& q);
  KQQueue* currentQueue();
  // A queue that goes while it still has blocks (suspended, so none could run): it leaves
  // the engine's lists, and its blocks go without the lock.
  void forget(KQQueue& q);
  // True only with `notifyLater`, when the caller must notify an idle worker once it unlocks.
  bool enqueueLocked(KQQueue& q, std::function<void()>&& block, bool notifyLater = false);
  // A sync caller's turn; `block` is run for it on the main thread, for main-rooted queues.
  void enqueueSyncLocked(KQQueue& q, Waiter* w, std::function<void()>&& block);

  // Parking (lock held). A keyed waiter is queued under `key` so wakeOne/wakeAll find it;
  // on a time-out or an exception the waiter leaves that list before park returns.
  void park(Lock& lk, Waiter& w, const void* key, std::optional<int64_t> timeoutNs);
  Waiter* wakeOne(const void* key);  // FIFO; returns the woken waiter
  void wakeAll(const void* key);
  void wake(Waiter& w);

  // Timers (lock held). Ids are unique and increase.
  uint64_t addTimer(TimerEntry entry);
  std::optional<TimerEntry> takeTimer(uint64_t id);
  int64_t now(KQClockKind clock) const;

  // Test face (deterministic scheduler; main thread).
  void install(bool deterministic);
  void reset();
  enum class PumpKind { Idle, Advance, Sleep, Quiet };
  void pump(PumpKind kind, int64_t spanNanos, const std::atomic<bool>* stop = nullptr);
  void setWallTime(double secondsSinceReferenceDate);
  void setBootTime(std::optional<KQBootTime> bootTime);
  std::optional<KQBootTime> bootTime();
  std::vector<std::string> blockedWaits();

  // Threaded main run loop: drains main-queue work until `stop` or the uptime deadline.
  void runMainThreaded(const std::atomic<bool>& stop, std::optional<int64_t> uptimeDeadline);
  void wakeMain();

  void shutdownAtExit();

 private:
  Engine();

  struct Pick {
    KQQueue* queue = nullptr;
    Context* ctx = nullptr;
    explicit operator bool() const { return queue || ctx; }
  };

  static bool chainRunnable(const KQQueue* q);
  void claim(KQQueue* q, Context* c);
  void release(KQQueue* q, QueueDrops& drops);
  void dropIfIdle(KQQueue* q, QueueDrops& drops);
  bool enqueueItemLocked(KQQueue& q, std::function<void()>&& block, bool sync);
  bool heldBy(const Context* c, const KQQueue* q) const;
  Context* busyHolder(const KQQueue* q) const;
  Pick pick(bool allowMainRooted, bool allowOther);
  static KQQueue* gatedRoot(KQQueue* q);
  bool reserveRoot(KQQueue* q);
  void refreshGate(KQQueue* q);
  bool syncInline(KQQueue& q, Context* c, const std::function<void()>& block);
  void syncLocked(KQQueue& q, Context* c, const std::function<void()>& block);
  Context* currentSlow();
  static Engine& sharedSlow();
  // The queue's first item; for a sync turn, its waiter in `syncWaiter`.
  Item popLocked(KQQueue* q, Waiter*& syncWaiter);
  bool nextSyncTurn(const KQQueue* q) const;
  void unlist(KQQueue* q);
  void relist(KQQueue* q);
  bool anyRunnable(bool mainRooted) const;
  void removeSyncItem(KQQueue& q, Waiter* w);
  void runItem(Lock& lk, Context* c, KQQueue* q, Item& it, Waiter* reportTo, bool kickAfter = true);
  std::exception_ptr runBlock(Context* c, KQQueue* q, std::function<void()>& fn);
  void reportError(Lock& lk, KQQueue* q, std::exception_ptr error, Waiter* reportTo);
  void makeRunnable(Context* c);
  std::string describe(const Context* c) const;
  std::string deadlockReport() const;
  [[noreturn]] void fatalUnlocked(Lock& lk, const std::string& message);

  // Threaded.
  bool kick(bool notifyLater = false);  // as enqueueLocked
  void spawnThreadedWorker();
  void threadedWorkerLoop(Context* c);
  void runTurn(Lock& lk, Context* c, KQQueue* q, Item& first);
  void parkThreaded(Lock& lk, Waiter& w, std::optional<int64_t> timeoutNs);
  void timerLoop();
  void ensureTimerThread();
  void quiesceThreaded(Lock& lk);
  void joinWorkers(Lock& lk, bool idleOnly);

  // Deterministic.
  void parkDet(Lock& lk, Waiter& w, std::optional<int64_t> timeoutNs);
  void mainWait(Lock& lk, Waiter& w);
  bool step(Lock& lk, bool allowMainRooted);
  void driveOn(Lock& lk, Context* self);
  void handBaton(Lock& lk, Context* to);
  void handBack(Lock& lk, Context* self);
  void detWorkerLoop(Context* c);
  Context* takeIdleDetWorker();
  bool jumpToNextDeadline(Lock& lk, bool moveUptime, int64_t maxDelta, int64_t& consumed);
  void moveClocks(int64_t delta, bool moveUptime);
  void fireTimer(Lock& lk, uint64_t id);
  void rethrowPending();
  void dropAll(Lock& lk);
  void resetClocks();

  std::atomic<bool> det_{false};
  bool shutdown_ = false;
  Context* mainCtx_ = nullptr;
  std::mutex contextsMutex_;
  std::vector<std::unique_ptr<Context>> contexts_;  // guarded by contextsMutex_
  std::vector<Context*> workers_;                   // guarded by m

  KQQueueRef mainQueue_;
  std::vector<std::pair<KQQoS, KQQueueRef>> globals_;

  uint64_t seq_ = 0;
  ItemChunks spares_{256};  // for every queue's list
  std::list<KQQueue*> pending_;  // queues with items, in the order they got their first
  // The same queues by their first item's number; [1] those whose chain ends at the main queue.
  std::set<std::pair<uint64_t, KQQueue*>> ready_[2];
  std::atomic<uint64_t> suspends_{0};  // a turn of a serial queue stops when this moves
  std::unordered_map<const void*, std::deque<Waiter*>> keyed_;

  std::map<uint64_t, TimerEntry> timers_;
  std::set<std::pair<int64_t, uint64_t>> byClock_[3];

  // Threaded.
  std::condition_variable workCv_;
  std::condition_variable idleCv_;  // quiescing waits here
  int idleWorkers_ = 0;
  int parkedWorkers_ = 0;
  int runningItems_ = 0;
  int wakesPending_ = 0;  // notified idle workers that have not taken the lock yet
  std::thread timerThread_;
  std::condition_variable timerCv_;
  bool timerExit_ = false;

  // Deterministic.
  // What the main thread's scheduling loop (a pump, or its own wait) runs and how far it
  // may move time, so a worker holding the baton can go on in its place.
  struct Drive {
    bool allowMainRooted = false;
    bool moveUptime = true;
    int64_t span = 0;  // time it may still move, beyond *consumed
    int64_t* consumed = nullptr;
    const std::atomic<bool>* stop = nullptr;
    const Waiter* until = nullptr;  // the main thread's own wait
  };
  Drive* drive_ = nullptr;
  // Installs a drive for one loop of the main thread; the enclosing one comes back after.
  struct DriveScope {
    DriveScope(Drive*& slot, Drive* d) : slot_(slot), outer_(std::exchange(slot, d)) {}
    ~DriveScope() { slot_ = outer_; }
    DriveScope(const DriveScope&) = delete;
    DriveScope& operator=(const DriveScope&) = delete;
    Drive*& slot_;
    Drive* outer_;
  };
  Context* baton_ = nullptr;
  std::deque<std::pair<uint64_t, Context*>> runnable_;
  std::vector<Context*> blocked_;
  std::vector<Context*> idleDet_;
  std::exception_ptr pendingError_;
  std::atomic<int64_t> vWall_{0}, vUptime_{0}, vContinuous_{0};
  std::optional<std::optional<KQBootTime>> bootOverride_;
};

}  // namespace kq::detail
