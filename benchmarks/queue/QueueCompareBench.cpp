// Our dispatch queues against asio strands and a plain mutex + condition-variable
// queue, on the same work with the same checks: every block runs exactly once and
// the blocks of one queue run in the order they were posted.
//
//   Fanout/N   50,000 blocks spread round-robin over N serial queues
//   Serial     10,000 small blocks through one serial queue
//   Sync       a sync onto an idle serial queue (ours runs it inline)
//   DetTimers  10,000 timers under the deterministic scheduler, then one advance

#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/dispatch/KQQueue.h"

namespace {

constexpr int kFanoutBlocks = 50'000;
constexpr int kSerialBlocks = 10'000;
constexpr int kTimers = 10'000;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "queue comparison: %s\n", what);
  std::abort();
}

// Per-queue order check: block i of a queue must see the queue's counter at i. A
// counter is touched only by its own queue's blocks, so it needs no atomics when the
// queue really is serial; a broken queue shows as a wrong count.
struct Lane {
  long next = 0;
  bool broken = false;
  void run(long i) {
    if (next != i) broken = true;
    next = i + 1;
  }
};

void checkLanes(const std::vector<Lane>& lanes, int blocks) {
  long total = 0;
  for (const Lane& l : lanes) {
    if (l.broken) fail("blocks of one queue ran out of order");
    total += l.next;
  }
  if (total != blocks) fail("a block was lost or ran twice");
}

// Blocks run on a pool as wide as the machine, kept across iterations like ours.
class AsioPool {
 public:
  AsioPool() : guard_(boost::asio::make_work_guard(io_)) {
    unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { io_.run(); });
  }
  ~AsioPool() {
    guard_.reset();
    io_.stop();
    for (auto& t : threads_) t.join();
  }
  boost::asio::io_context& io() { return io_; }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
  std::vector<std::thread> threads_;
};

AsioPool& asioPool() {
  static AsioPool* pool = new AsioPool();  // lives to exit: its threads may still run
  return *pool;
}

// Counts blocks down to zero and lets one waiter through. Both sides wait on it, so
// only the queues differ.
class Latch {
 public:
  explicit Latch(long n) : left_(n) {}
  void countDown() {
    if (left_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    std::lock_guard<std::mutex> g(m_);
    done_ = true;
    cv_.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> lk(m_);
    cv_.wait(lk, [&] { return done_; });
  }

 private:
  std::atomic<long> left_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
};

// ---- fan-out

// Block i goes to queue i % n and must run as that queue's (i / n)th; `post(q, block)`
// puts a block on queue q of the side under test.
template <class Post>
void fanout(benchmark::State& state, Post post) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    std::vector<Lane> lanes(n);
    Latch latch(kFanoutBlocks);
    for (int i = 0; i < kFanoutBlocks; ++i) {
      Lane* lane = &lanes[i % n];
      long k = i / n;
      post(i % n, [lane, k, &latch] {
        lane->run(k);
        latch.countDown();
      });
    }
    latch.wait();
    checkLanes(lanes, kFanoutBlocks);
  }
  state.SetItemsProcessed(state.iterations() * kFanoutBlocks);
}

void BM_FanoutOurs(benchmark::State& state) {
  std::vector<KQQueueRef> queues;
  for (int i = 0; i < int(state.range(0)); ++i) queues.push_back(KQQueue::serial("bench.fanout"));
  fanout(state, [&](int q, auto block) { queues[size_t(q)]->async(std::move(block)); });
}

void BM_FanoutAsio(benchmark::State& state) {
  using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;
  std::vector<Strand> strands;
  for (int i = 0; i < int(state.range(0)); ++i) strands.push_back(boost::asio::make_strand(asioPool().io()));
  fanout(state, [&](int q, auto block) { boost::asio::post(strands[size_t(q)], std::move(block)); });
}

// ---- one serial queue

template <class Post>
void serial(benchmark::State& state, Post post) {
  for (auto _ : state) {
    std::vector<Lane> lanes(1);
    Lane* lane = &lanes[0];
    for (int i = 0; i < kSerialBlocks; ++i) post([lane, i] { lane->run(i); });
    Latch latch(1);
    post([&latch] { latch.countDown(); });
    latch.wait();
    checkLanes(lanes, kSerialBlocks);
  }
  state.SetItemsProcessed(state.iterations() * kSerialBlocks);
}

void BM_SerialOurs(benchmark::State& state) {
  auto q = KQQueue::serial("bench.serial");
  serial(state, [&](auto block) { q->async(std::move(block)); });
}

void BM_SerialAsio(benchmark::State& state) {
  auto strand = boost::asio::make_strand(asioPool().io());
  serial(state, [&](auto block) { boost::asio::post(strand, std::move(block)); });
}

// The queue a C++ engineer writes in ten lines: one thread, one deque, one lock.
class MutexQueue {
 public:
  MutexQueue() : thread_([this] { loop(); }) {}
  ~MutexQueue() {
    post(nullptr);
    thread_.join();
  }
  void post(std::function<void()> fn) {
    {
      std::lock_guard<std::mutex> g(m_);
      items_.push_back(std::move(fn));
    }
    cv_.notify_one();
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
      cv_.wait(lk, [&] { return !items_.empty(); });
      std::function<void()> fn = std::move(items_.front());
      items_.pop_front();
      if (!fn) return;
      lk.unlock();
      fn();
      lk.lock();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> items_;
  std::thread thread_;
};

void BM_SerialMutexcv(benchmark::State& state) {
  MutexQueue q;
  serial(state, [&](auto block) { q.post(std::move(block)); });
}

// ---- sync on an idle queue

void BM_SyncOurs(benchmark::State& state) {
  auto q = KQQueue::serial("bench.sync");
  long sink = 0;
  const std::function<void()> block = [&sink] { ++sink; };
  for (auto _ : state) q->sync(block);
  if (sink != long(state.iterations())) fail("sync lost a block");
}

void BM_SyncMutex(benchmark::State& state) {
  std::mutex m;
  long sink = 0;
  const std::function<void()> block = [&sink] { ++sink; };
  for (auto _ : state) {
    std::lock_guard<std::mutex> g(m);
    block();
  }
  if (sink != long(state.iterations())) fail("lost a call");
}

// ---- timers under the deterministic scheduler

// 10,000 timers, each on its own deadline, then one advance past them all. On a worker
// queue or the main queue; both must fire every timer in deadline order.
void detTimers(benchmark::State& state, bool mainQueue) {
  KQDispatchTesting::installDeterministicScheduler();
  KQDispatchTesting::reset();
  auto q = mainQueue ? KQQueue::main() : KQQueue::serial("bench.timers");
  for (auto _ : state) {
    std::vector<Lane> lanes(1);
    Lane* lane = &lanes[0];
    for (int i = 0; i < kTimers; ++i) q->after(0.001 * (i + 1), [lane, i] { lane->run(i); });
    KQDispatchTesting::advance(0.001 * (kTimers + 1));
    checkLanes(lanes, kTimers);
  }
  KQDispatchTesting::reset();
  KQDispatchTesting::installThreadedScheduler();
  state.SetItemsProcessed(state.iterations() * kTimers);
}

void BM_DetTimersWorkerQueue(benchmark::State& state) { detTimers(state, false); }
void BM_DetTimersMainQueue(benchmark::State& state) { detTimers(state, true); }

}  // namespace

BENCHMARK(BM_FanoutOurs)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();
BENCHMARK(BM_FanoutAsio)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();
BENCHMARK(BM_SerialOurs)->UseRealTime();
BENCHMARK(BM_SerialAsio)->UseRealTime();
BENCHMARK(BM_SerialMutexcv)->UseRealTime();
BENCHMARK(BM_SyncOurs);
BENCHMARK(BM_SyncMutex);
BENCHMARK(BM_DetTimersWorkerQueue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetTimersMainQueue)->Unit(benchmark::kMillisecond)->UseRealTime();
