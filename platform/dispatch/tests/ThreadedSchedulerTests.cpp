// The production scheduler on real threads. Nothing here depends on timing: every wait is
// on a semaphore or group that the work itself signals.
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQMemoryPressureSource.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/dispatch/KQSignalSource.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/dispatch/tests/DispatchTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <limits>
#include <thread>

using Threaded = ThreadedTest;

// Queues 2000 blocks on one serial queue. The vector then shows that they ran in submission order,
// and onMain shows whether any ran on the test's own thread.
TEST_F(Threaded, SerialQueueRunsInFifoOrderOffTheMainThread) {
  auto q = KQQueue::serial("com.test.fifo");
  auto group = KQGroup::create();
  std::vector<int> order;
  std::atomic<bool> onMain{false};
  const auto test = std::this_thread::get_id();
  for (int i = 0; i < 2000; ++i) {
    group->async(q, [&, i] {
      order.push_back(i);  // serial: no lock needed
      if (std::this_thread::get_id() == test) onMain = true;
    });
  }
  // The blocks capture the locals by reference, so the group must finish before the vector is read
  // or the test returns.
  group->wait();
  ASSERT_EQ(order.size(), 2000u);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(order[size_t(i)], i);
  EXPECT_FALSE(onMain);
}

// Covers three cases of sync: on an idle queue it runs on the caller's thread, behind an earlier
// block it runs second, and nested on its own queue it asserts.
TEST_F(Threaded, SyncRunsInlineWhenIdleAndAfterEarlierBlocksOtherwise) {
  auto q = KQQueue::serial("com.test.sync");
  const auto test = std::this_thread::get_id();
  std::thread::id ranOn;
  q->sync([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, test);

  auto gate = KQSemaphore::create(0);
  std::vector<std::string> order;
  // Parks the queue on the gate so that, until the signal, it has a block which sync has to wait
  // behind.
  q->async([&] {
    gate->wait();
    order.push_back("async");
  });
  // The signal has to come before the sync. This thread is the only one that opens the gate, so a
  // sync made first would wait on a block that could never finish.
  gate->signal();
  q->sync([&] { order.push_back("sync"); });
  EXPECT_EQ(order, (std::vector<std::string>{"async", "sync"}));
  // The outer sync occupies the queue and the inner one targets the same queue, which could never
  // be reached. The assertion text must contain the queue's label in quotes.
  EXPECT_NE(assertionText([&] { q->sync([&] { q->sync([] {}); }); }).find("'com.test.sync'"),
            std::string::npos);
}

// The worker lets the queue go only after its turn; what the queue's last reference takes
// with it (here a value whose end posts to another queue) must run without the engine's lock.
TEST_F(Threaded, AQueueWhoseLastReferenceGoesWithItsBlocksEndsOutsideTheEngine) {
  // Only the address serves as the key; the value is never set or read.
  static int key;
  auto other = KQQueue::serial("com.test.other");
  auto ended = KQSemaphore::create(0);
  struct PostsWhenEnded {
    KQQueueRef to;
    KQSemaphoreRef ended;
    ~PostsWhenEnded() {
      // Captures a copy of the semaphore reference, because this object is gone by the time the
      // posted block runs.
      to->async([e = ended] { e->signal(); });
    }
  };
  auto ran = std::make_shared<std::atomic<int>>(0);
  auto gate = KQSemaphore::create(0);
  {
    auto q = KQQueue::serial("com.test.last");
    q->setSpecific(&key, std::make_shared<PostsWhenEnded>(other, ended));
    // Holding the first block at the gate keeps the queue busy until the local reference q has
    // left its scope. The final release then falls to the side that runs the blocks, not to this
    // thread.
    q->async([gate] { gate->wait(); });  // the queue's blocks then hold its last references
    for (int i = 0; i < 100; ++i) q->async([ran] { ran->fetch_add(1); });
  }
  gate->signal();
  // The signal comes from the destructor of the queue's specific value, by way of the other queue.
  // The time limit turns a hang into a failed expectation.
  EXPECT_TRUE(ended->wait(30.0));
  EXPECT_EQ(ran->load(), 100);
}

// On real threads too: the worker that ran the block which suspended the queue lets go of
// it, and the holder's drop ends it with its blocks and what they hold.
TEST_F(Threaded, ASuspendedQueueDroppedWithBlocksEndsWithWhatTheyHold) {
  struct SignalsWhenGone {
    KQSemaphoreRef gone;
    ~SignalsWhenGone() { gone->signal(); }
  };
  auto gone = KQSemaphore::create(0);
  // The object is built in place, so no temporary is destroyed on the way and signals gone too
  // early.
  auto held = std::shared_ptr<SignalsWhenGone>(new SignalsWhenGone{gone});
  std::weak_ptr<KQQueue> watch;
  auto suspended = KQSemaphore::create(0);
  auto ran = std::make_shared<std::atomic<int>>(0);
  {
    auto q = KQQueue::serial("com.test.suspended");
    watch = q;
    // Captures a raw pointer so that this block adds no reference to its own queue. The pointer
    // stays good because q remains in scope until the wait on suspended returns.
    q->async([q = q.get(), suspended] {
      q->suspend();
      suspended->signal();
    });
    // These blocks sit behind the one that suspends the queue, so none may start and ran has to
    // stay 0. Each holds a copy of held, which delays the signal until the last block is
    // destroyed.
    for (int i = 0; i < 100; ++i) q->async([held, ran] { ran->fetch_add(1); });
    ASSERT_TRUE(suspended->wait(30.0));
  }
  // Drops the test's own reference; from here only the queued blocks keep the object alive.
  held.reset();
  EXPECT_TRUE(gone->wait(30.0));
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(ran->load(), 0);
}

// Four child queues and their target are fed the same body, 300 rounds of five, and no two of the
// 1500 runs may be inside it at once.
TEST_F(Threaded, ChildrenOfATargetNeverOverlapOnRealThreads) {
  auto target = KQQueue::serial("com.test.target");
  std::vector<KQQueueRef> children;
  for (int i = 0; i < 4; ++i)
    children.push_back(KQQueue::serial("com.test.child" + std::to_string(i), {.target = target}));
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  auto group = KQGroup::create();
  auto body = [&] {
    // fetch_add returns the old count, so anything but 0 means another body has entered and not
    // yet left.
    if (inside.fetch_add(1) != 0) overlapped = true;
    // volatile makes the compiler keep the loop, which widens the window in which an overlap could
    // be seen.
    volatile int spin = 0;
    for (int k = 0; k < 200; ++k) spin = spin + k;
    inside.fetch_sub(1);
  };
  for (int round = 0; round < 300; ++round) {
    for (auto& c : children) group->async(c, body);
    group->async(target, body);
  }
  group->wait();
  EXPECT_FALSE(overlapped);
}

TEST_F(Threaded, SemaphoresGroupsAndLocksWorkAcrossThreads) {
  auto sem = KQSemaphore::create(0);
  KQQueue::global()->async([&] { sem->signal(); });
  // An infinite timeout waits without a limit, and the call still reports success as true.
  EXPECT_TRUE(sem->wait(std::numeric_limits<double>::infinity()));

  // The counter is a plain long guarded only by the lock. Eight blocks of 500 increments must give
  // exactly 4000, and a lost update would leave less.
  KQUnfairLock lock;
  long counter = 0;
  auto group = KQGroup::create();
  for (int i = 0; i < 8; ++i) {
    group->async(KQQueue::global(), [&] {
      for (int k = 0; k < 500; ++k) {
        KQUnfairLockGuard g(lock);
        ++counter;
      }
    });
  }
  EXPECT_TRUE(group->wait(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(counter, 4000);

  auto done = KQSemaphore::create(0);
  // No variable holds this queue, so the delayed block has to arrive without the caller keeping
  // the queue alive.
  KQQueue::serial("com.test.after")->after(0.001, [&] { done->signal(); });
  done->wait();
}

TEST_F(Threaded, MainRunLoopDrainsWorkPostedFromOtherThreads) {
  std::vector<std::string> order;
  KQQueue::global()->async([&] {
    // The worker blocks here until the main thread runs the block, which happens once run() is
    // entered below. The async post follows only after that, which fixes the expected order.
    KQQueue::main()->sync([&] { order.push_back("sync from worker"); });
    KQQueue::main()->async([&] {
      order.push_back("async");
      // Stopping from the last block makes run() return, so the vector is read after both entries
      // are in.
      KQRunLoop::main().stop();
    });
  });
  KQRunLoop::main().run();
  EXPECT_EQ(order, (std::vector<std::string>{"sync from worker", "async"}));
}

TEST_F(Threaded, KernelSignalRunsItsHandlerOnTheQueueAndCancelRestoresTheDisposition) {
  auto q = KQQueue::serial("com.test.signals");
  auto handled = KQSemaphore::create(0);
  bool onQueue = false;
  auto source = KQSignalSource::create(SIGUSR2, q, [&] {
    onQueue = q->isCurrent();
    handled->signal();
  });
  // Must come before raise: the default action of SIGUSR2 ends the process.
  source->resume();
  raise(SIGUSR2);
  // The semaphore also orders the handler's write to onQueue before the read below.
  handled->wait();
  EXPECT_TRUE(onQueue);
  source->cancel();
  struct sigaction now {};
  // A null new action only queries the current one. The read directly follows cancel(), so the
  // disposition must be restored by the time that call returns.
  sigaction(SIGUSR2, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// Where the kernel has memory-pressure triggers, a resumed source is fed by them.
TEST_F(Threaded, AResumedMemoryPressureSourceArmsTheKernelsTriggers) {
  const char* kernel = "/proc/pressure/memory";
  // Finds out by trying whether this process may arm a trigger, since the file can exist and still
  // refuse the open or the write.
  const int probe = open(kernel, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  const char trigger[] = "some 150000 2000000";
  // The trigger asks for 150 ms of stall within a 2 s window, in microseconds. sizeof sends the
  // terminating zero along with the text.
  const bool armable = probe >= 0 && write(probe, trigger, sizeof trigger) > 0;
  // Closing the descriptor removes the probe's trigger and keeps it out of the count below.
  if (probe >= 0) close(probe);
  if (!armable) GTEST_SKIP() << "this kernel has no memory-pressure triggers";
  // Counts this process's descriptors whose /proc/self/fd link names the pressure file.
  // read_symlink gets an error code, so a descriptor that cannot be read is passed over without
  // throwing.
  auto watched = [&] {
    int count = 0;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec))
      if (std::filesystem::read_symlink(fd.path(), ec) == kernel) ++count;
    return count;
  };
  auto source = KQMemoryPressureSource::create(KQMemoryPressureWarn | KQMemoryPressureCritical, KQQueue::global(), [] {});
  source->resume();
  EXPECT_EQ(watched(), 2) << "one trigger for warnings, one for critical pressure";
  source->cancel();
}
