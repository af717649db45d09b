/*
 * Pins down the order and the virtual times the deterministic scheduler produces for queues,
 * timers, locks, sources and the run loop. A test posts work, pumps it, then compares recorded
 * names and clock readings; exact comparison works because the clock jumps from deadline to
 * deadline instead of running. Pumping until idle runs what is due without moving time, advancing
 * moves it by a fixed span, and pumping until quiet keeps jumping until nothing is left or a limit
 * is reached. Misuse is checked through the text of the fatal failure.
 */
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQOnce.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/dispatch/KQMemoryPressureSource.h"
#include "platform/dispatch/KQSignalSource.h"
#include "platform/dispatch/tests/DispatchTestSupport.h"

#include <signal.h>

using Det = DeterministicTest;

// The block posted first is due last. The semaphore wait parks its worker with a deadline at 30,
// which comes before the one at 600, so its time-out is recorded first.
TEST_F(Det, LongAfterAndSemaphoreTimeoutCompleteAtOnceInDeadlineOrder) {
  auto a = KQQueue::serial("com.test.a");
  auto b = KQQueue::serial("com.test.b");
  auto never = KQSemaphore::create(0);
  const double t0 = uptime();
  std::vector<std::pair<std::string, double>> events;
  a->after(600, [&] { events.emplace_back("after", uptime() - t0); });
  b->async([&] {
    bool got = never->wait(30);
    events.emplace_back(got ? "obtained" : "timed out", uptime() - t0);
  });
  KQDispatchTesting::runUntilQuiet();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], std::make_pair(std::string("timed out"), 30.0));
  EXPECT_EQ(events[1], std::make_pair(std::string("after"), 600.0));
}

// Nothing is due before 30, so the first wait times out there. The second would end at 1030, but
// the timer at 600 signals and the clock stops at that point.
TEST_F(Det, TestThreadWaitJumpsTimeToTheDeadlineThatWakesIt) {
  auto q = KQQueue::serial("com.test.q");
  auto sem = KQSemaphore::create(0);
  const double t0 = uptime();
  q->after(600, [&] { sem->signal(); });
  EXPECT_FALSE(sem->wait(30));
  EXPECT_EQ(uptime() - t0, 30.0);
  EXPECT_TRUE(sem->wait(1000));
  EXPECT_EQ(uptime() - t0, 600.0);
}

TEST_F(Det, SemaphoreSignalledFromOneQueueWakesAWaiterOnAnother) {
  auto waiterQ = KQQueue::serial("com.test.waiter");
  auto signallerQ = KQQueue::serial("com.test.signaller");
  auto sem = KQSemaphore::create(0);
  std::vector<std::string> order;
  waiterQ->async([&] {
    order.push_back("waiting");
    EXPECT_TRUE(sem->wait(5));
    order.push_back("woken");
  });
  signallerQ->async([&] {
    order.push_back("signal");
    // True shows that a waiter took the unit, so the waiting block must already be parked here.
    EXPECT_TRUE(sem->signal());
  });
  const double t0 = uptime();
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"waiting", "signal", "woken"}));
  // The wake came from the signal and not from the 5 second time-out, so no virtual time has
  // passed.
  EXPECT_EQ(uptime(), t0);
  EXPECT_FALSE(sem->signal());  // no waiter left: the unit is kept
  // A time-out of 0 polls: the first call takes the stored unit and the second finds the count at
  // 0.
  EXPECT_TRUE(sem->wait(0));
  EXPECT_FALSE(sem->wait(0));
  EXPECT_EQ(KQSemaphore::create(-1), nullptr);
}

TEST_F(Det, DeadlockOfTheTestThreadIsReportedWithQueueLabels) {
  auto holder = KQQueue::serial("com.test.holder");
  auto suspended = KQQueue::serial("com.test.parked", {.initiallySuspended = true});
  auto never = KQSemaphore::create(0);
  // This block occupies the holder queue for good, so the sync below can never get its turn, and
  // no timer is left that could change that.
  holder->async([&] { never->wait(); });
  // Not part of the deadlock; it gives the report a suspended queue with one held block to list.
  suspended->async([] {});
  try {
    holder->sync([] {});
    FAIL() << "sync returned";
  } catch (const KQDeadlockError& e) {
    std::string text = e.what();
    EXPECT_NE(text.find("main thread waits for sync onto 'com.test.holder'"), std::string::npos) << text;
    EXPECT_NE(text.find("worker running 'com.test.holder' waits for semaphore"), std::string::npos) << text;
    EXPECT_NE(text.find("'com.test.parked' holds 1 block(s) (suspended)"), std::string::npos) << text;
  }
  // The world is still consistent: releasing the waiter lets the queue finish.
  never->signal();
  KQDispatchTesting::runUntilIdle();
  bool ran = false;
  holder->sync([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// Each block signals its own semaphore and waits for the other's, so both queues are busy before
// either block calls sync. Without that handshake one sync could finish before the other block had
// started, and there would be no cycle.
TEST_F(Det, CycleOfSyncWaitsBetweenQueuesIsFatalWithBothLabels) {
  auto a = KQQueue::serial("com.test.a");
  auto b = KQQueue::serial("com.test.b");
  auto aIn = KQSemaphore::create(0), bIn = KQSemaphore::create(0);
  a->async([&] {
    aIn->signal();
    bIn->wait();
    b->sync([] {});
  });
  b->async([&] {
    bIn->signal();
    aIn->wait();
    a->sync([] {});
  });
  std::string text = assertionText([] { KQDispatchTesting::runUntilIdle(); });
  EXPECT_NE(text.find("cycle"), std::string::npos) << text;
  EXPECT_NE(text.find("'com.test.a'"), std::string::npos) << text;
  EXPECT_NE(text.find("'com.test.b'"), std::string::npos) << text;
}

TEST_F(Det, AdvanceRunsDueWorkInDeadlineOrderIncludingWorkItPosts) {
  auto q = KQQueue::serial("com.test.q");
  const double t0 = uptime();
  std::vector<std::pair<std::string, double>> events;
  auto mark = [&](const char* name) { events.emplace_back(name, uptime() - t0); };
  q->after(3, [&] { mark("a"); });
  q->after(1, [&] {
    mark("b");
    // Posted at time 1 with a delay of 1, so it is due at 2 and overtakes the block that was
    // queued earlier for 3.
    q->after(1, [&] { mark("c"); });
  });
  q->after(10, [&] { mark("late"); });
  // Half a nanosecond converts to 0, so this block is due at once and is the single event after
  // the idle pump.
  q->after(0.5e-9, [&] { mark("truncated to now"); });
  KQDispatchTesting::runUntilIdle();
  ASSERT_EQ(events.size(), 1u);  // idle runs what is due without moving time
  KQDispatchTesting::advance(5);
  EXPECT_EQ(events, (std::vector<std::pair<std::string, double>>{
                        {"truncated to now", 0}, {"b", 1}, {"c", 2}, {"a", 3}}));
  EXPECT_EQ(uptime() - t0, 5.0);
  KQDispatchTesting::runUntilQuiet();
  EXPECT_EQ(events.back(), std::make_pair(std::string("late"), 10.0));
}

// Worker-queue blocks run one after another without the test thread, but what only the test
// thread may do still waits for it: main-queue work (not during its own wait), a parked
// block made runnable, and the end of its wait, after which later timers stay put.
TEST_F(Det, ChainedWorkerTimersYieldToMainWorkParkedBlocksAndTheTestThreadsWait) {
  auto q = KQQueue::serial("com.test.q");
  auto r = KQQueue::serial("com.test.r");
  auto gate = KQSemaphore::create(0);
  auto done = KQSemaphore::create(0);
  const double t0 = uptime();
  std::vector<std::pair<std::string, double>> events;
  auto mark = [&](const char* name) { events.emplace_back(name, uptime() - t0); };
  q->after(1, [&] { mark("q1"); });
  // Due at 2, but the main thread is inside done->wait() until 4. It therefore runs only in the
  // later advance and is recorded at 4.0, not 2.
  KQQueue::main()->after(2, [&] { mark("main2"); });
  q->after(3, [&] {
    mark("q3");
    gate->signal();
  });
  // Parks before any timer fires. The signal at 3 makes it runnable, and it has to finish before
  // the clock moves on to 4.
  r->async([&] {
    gate->wait();
    mark("r woke");
  });
  q->after(4, [&] {
    mark("q4");
    done->signal();
  });
  q->after(5, [&] { mark("q5"); });
  // Returns at 4, when the q4 block signals. The timer at 5 is left alone until the test thread
  // pumps again.
  done->wait();
  EXPECT_EQ(events, (std::vector<std::pair<std::string, double>>{
                        {"q1", 1}, {"q3", 3}, {"r woke", 3}, {"q4", 4}}));
  EXPECT_EQ(uptime() - t0, 4.0);
  // From 4 to 6: the overdue main block runs first, then q5 at its own time.
  KQDispatchTesting::advance(2);
  EXPECT_EQ(events.size(), 6u);
  EXPECT_EQ(events[4], std::make_pair(std::string("main2"), 4.0));
  EXPECT_EQ(events[5], std::make_pair(std::string("q5"), 5.0));
  EXPECT_EQ(uptime() - t0, 6.0);
}

// A repeating timer always has a next deadline, so only the limit ends this pump. Fires fall at 1,
// 2 and so on up to 10; the next would be at 11, and the clock finishes on the limit itself.
TEST_F(Det, RunUntilQuietStopsAtItsLimit) {
  auto q = KQQueue::serial("com.test.q");
  const double t0 = uptime();
  int fires = 0;
  auto timer = KQTimerSource::create(q, KQClockKind::Uptime, 1, 1, 0);
  timer->setEventHandler([&] { ++fires; });
  timer->resume();
  KQDispatchTesting::runUntilQuiet(10.5);
  EXPECT_EQ(fires, 10);
  EXPECT_EQ(uptime() - t0, 10.5);
  timer->cancel();
}

TEST_F(Det, ResetDropsPendingWorkAndUnwindsParkedBlocks) {
  auto q = KQQueue::serial("com.test.parker");
  auto never = KQSemaphore::create(0);
  bool unwound = false, late = false;
  // Its destructor runs only if the stack of the parked block is really unwound, which is what
  // reset has to bring about.
  struct Flag {
    bool& f;
    ~Flag() { f = true; }
  };
  q->async([&] {
    Flag flag{unwound};
    never->wait();
  });
  q->after(5, [&] { late = true; });
  // A repeating timer nobody invalidates must not keep its captures (a cycle) past reset.
  auto owner = std::make_shared<int>(0);
  std::weak_ptr<int> watch = owner;
  KQTimer::scheduledTimer(1, true, [owner](const KQTimerRef&) { ++*owner; });
  // From here the timer's block holds the only strong reference, so the weak pointer expires
  // exactly when that block is destroyed.
  owner.reset();
  KQDispatchTesting::runUntilIdle();
  ASSERT_EQ(KQDispatchTesting::blockedWaits().size(), 1u);
  EXPECT_NE(KQDispatchTesting::blockedWaits()[0].find("'com.test.parker'"), std::string::npos);
  // Lets the timer fire once, so reset meets a repeating timer that has already been armed again.
  // The block due at 5 is still pending.
  KQDispatchTesting::advance(1);
  KQDispatchTesting::reset();
  EXPECT_TRUE(unwound);
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(KQDispatchTesting::blockedWaits().empty());
  KQDispatchTesting::runUntilQuiet();
  EXPECT_FALSE(late);
  // The queue itself is free again.
  bool ran = false;
  // Would not complete if the unwound block still occupied this serial queue.
  q->sync([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// An exception leaves the worker block and comes out of the pumping call on the test thread. The
// second pump shows that the queue goes on with the block behind the one that threw.
TEST_F(Det, FailureInsideAWorkerBlockIsRethrownFromThePump) {
  auto q = KQQueue::serial("com.test.q");
  bool next = false;
  q->async([] { throw std::logic_error("inside the block"); });
  q->async([&] { next = true; });
  EXPECT_THROW(KQDispatchTesting::runUntilIdle(), std::logic_error);
  KQDispatchTesting::runUntilIdle();
  EXPECT_TRUE(next);
}

TEST_F(Det, OnceUnderContentionRunsOnceAndHoldsLaterCallers) {
  KQOnce once;
  int calls = 0;
  std::vector<std::string> order;
  auto slow = KQSemaphore::create(0);
  auto body = [&](const char* who) {
    return [&, who] {
      once.call([&] {
        ++calls;
        // Nobody signals this semaphore, so the function stays parked until virtual time reaches
        // 2.
        slow->wait(2);  // parks inside the once function
        order.push_back("init done");
      });
      order.push_back(who);
    };
  };
  KQQueue::serial("com.test.first")->async(body("first"));
  KQQueue::serial("com.test.second")->async(body("second"));
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(order.empty());
  // One caller waits for the semaphore inside the function, the other for the once itself. Neither
  // can go on while the clock stands still.
  ASSERT_EQ(KQDispatchTesting::blockedWaits().size(), 2u);
  EXPECT_NE(KQDispatchTesting::blockedWaits()[1].find("waits for once"), std::string::npos);
  KQDispatchTesting::runUntilQuiet();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"init done", "first", "second"}));

  KQOnce throwing;
  // The throw puts the state back to idle, so the next call runs its function rather than counting
  // as done.
  EXPECT_THROW(throwing.call([] { throw std::runtime_error("x"); }), std::runtime_error);
  int retried = 0;
  throwing.call([&] { ++retried; });
  EXPECT_EQ(retried, 1);
  std::string text = assertionText([] {
    // Static, so the lambdas can name it without a capture.
    static KQOnce recursive;
    recursive.call([] { recursive.call([] {}); });
  });
  EXPECT_NE(text.find("KQOnce"), std::string::npos);
}

TEST_F(Det, UnfairLockContentionHandsControlBackAndPassesOwnershipInOrder) {
  KQUnfairLock lock;
  auto gate = KQSemaphore::create(0);
  std::vector<std::string> order;
  KQQueue::serial("com.test.owner")->async([&] {
    KQUnfairLockGuard g(lock);
    order.push_back("owner");
    // Parks while holding the lock, which forces w1 and w2 to queue up behind it in posting order.
    gate->wait();
  });
  for (const char* name : {"w1", "w2"}) {
    KQQueue::serial(std::string("com.test.") + name)->async([&, name] {
      KQUnfairLockGuard g(lock);
      order.push_back(name);
    });
  }
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"owner"}));
  // The owner is only parked, not finished, so the lock is still taken.
  EXPECT_FALSE(lock.tryLock());
  // Frees the owner's block. Its guard hands the lock to w1, and w1's guard hands it to w2, with
  // no free moment in between.
  gate->signal();
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"owner", "w1", "w2"}));
  ASSERT_TRUE(lock.tryLock());
  EXPECT_NE(assertionText([&] { lock.lock(); }).find("KQUnfairLock"), std::string::npos);
  lock.unlock();
  // The lock was released just above, so there is no owner and the caller cannot match.
  EXPECT_NE(assertionText([&] { lock.unlock(); }).find("KQUnfairLock"), std::string::npos);
}

TEST_F(Det, GroupNotifiesAndWakesWaitersWhenItEmpties) {
  auto group = KQGroup::create();
  auto notifyQ = KQQueue::serial("com.test.notify");
  std::vector<std::string> order;
  group->async(KQQueue::serial("com.test.one"), [&] { order.push_back("one"); });
  // Brings the count to 2 together with the async block above, so the end of that block alone does
  // not empty the group.
  group->enter();
  KQQueue::serial("com.test.two")->after(4, [&] {
    order.push_back("two");
    group->leave();
  });
  group->notify(notifyQ, [&] { order.push_back("notified"); });
  const double t0 = uptime();
  // The first block leaves during this wait and the count drops to 1, so the wait runs out at time
  // 1. The next one starts there and ends at 4, when the delayed block leaves, well before its own
  // limit of 11.
  EXPECT_FALSE(group->wait(1));
  EXPECT_EQ(uptime() - t0, 1.0);
  EXPECT_TRUE(group->wait(10));
  EXPECT_EQ(uptime() - t0, 4.0);
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"one", "two", "notified"}));

  // No later leave() would trigger this block, so an empty group queues it straight away.
  group->notify(notifyQ, [&] { order.push_back("already empty"); });
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(order.back(), "already empty");
  EXPECT_NE(assertionText([&] { group->leave(); }).find("leave"), std::string::npos);
}

// The first delivery finds no resumed source and is lost. The next two arrive before the queue
// runs, so the handler runs once with data() at 2, and the source that was never resumed adds no
// 999.
TEST_F(Det, SignalsAreDeliveredByTheTestFaceMergedOnTheQueue) {
  auto q = KQQueue::serial("com.test.signals");
  std::vector<uint64_t> seen;
  KQSignalSourceRef source;
  // The handler captures the variable by reference because it is assigned only after create()
  // returns.
  source = KQSignalSource::create(SIGTERM, q, [&] { seen.push_back(source->data()); });
  auto idle = KQSignalSource::create(SIGTERM, q, [&] { seen.push_back(999); });  // never resumed
  KQDispatchTesting::deliverSignal(SIGTERM);
  source->resume();
  KQDispatchTesting::deliverSignal(SIGTERM);
  KQDispatchTesting::deliverSignal(SIGTERM);
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(seen, (std::vector<uint64_t>{2}));
  source->cancel();
  KQDispatchTesting::deliverSignal(SIGTERM);
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(KQSignalSource::create(SIGKILL, q, [] {}), nullptr);
}

// Unlike signals, pressure events merge by combining their level bits, not by counting: warn,
// critical and warn again give one run whose data is warn | critical.
TEST_F(Det, MemoryPressureReachesTheSourcesWhoseMaskHoldsItsLevelMergedOnTheQueue) {
  auto q = KQQueue::serial("com.test.pressure");
  std::vector<uint64_t> warned, normal;
  KQMemoryPressureSourceRef warnings, calm;
  warnings = KQMemoryPressureSource::create(KQMemoryPressureWarn | KQMemoryPressureCritical, q,
                                            [&] { warned.push_back(warnings->data()); });
  calm = KQMemoryPressureSource::create(KQMemoryPressureNormal, q, [&] { normal.push_back(calm->data()); });
  KQDispatchTesting::deliverMemoryPressure(KQMemoryPressureWarn);  // nothing resumed yet
  warnings->resume();
  calm->resume();
  KQDispatchTesting::deliverMemoryPressure(KQMemoryPressureWarn);
  KQDispatchTesting::deliverMemoryPressure(KQMemoryPressureCritical);
  KQDispatchTesting::deliverMemoryPressure(KQMemoryPressureWarn);
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(warned, (std::vector<uint64_t>{KQMemoryPressureWarn | KQMemoryPressureCritical}));
  EXPECT_TRUE(normal.empty());
  // Posted but not yet run when the other source is cancelled, so the next pump still delivers it.
  // The critical level after that matches no source that is left.
  KQDispatchTesting::deliverMemoryPressure(KQMemoryPressureNormal);
  warnings->cancel();
  KQDispatchTesting::deliverMemoryPressure(KQMemoryPressureCritical);
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(warned.size(), 1u);
  EXPECT_EQ(normal, (std::vector<uint64_t>{KQMemoryPressureNormal}));
  EXPECT_TRUE(warnings->isCancelled());
  calm->cancel();
}

// The repeating timer is due at 2, 4 and 6 and the one-shot at 5. Running until 3 covers one tick
// and leaves the next at 4; the open-ended run then ends at 6, where the third tick invalidates
// its timer.
TEST_F(Det, MainRunLoopDrainsMainQueueAndItsTimers) {
  std::vector<std::string> order;
  const double t0 = uptime();
  KQQueue::main()->async([&] { order.push_back("main"); });
  int ticks = 0;
  auto timer = KQTimer::scheduledTimer(2, true, [&](const KQTimerRef& t) {
    if (++ticks == 3) t->invalidate();
  });
  auto once = KQTimer::scheduledTimer(5, false, [&](const KQTimerRef&) { order.push_back("once"); });
  EXPECT_EQ(once->fireDate(), t0 + 5);
  KQRunLoop::main().runUntil(t0 + 3);
  EXPECT_EQ(order, (std::vector<std::string>{"main"}));
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(timer->fireDate(), t0 + 4);
  KQRunLoop::main().run();  // returns once nothing is left
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer->isValid());
  EXPECT_FALSE(once->isValid());
  EXPECT_EQ(order, (std::vector<std::string>{"main", "once"}));
  EXPECT_EQ(uptime() - t0, 6.0);

  // The stop block is due at once and the other only at 1, so the loop returns before time moves
  // and the later block has not run.
  KQQueue::main()->async([] { KQRunLoop::main().stop(); });
  KQQueue::main()->after(1, [&] { order.push_back("after stop"); });
  KQRunLoop::main().run();
  EXPECT_EQ(order.back(), "once");
}

TEST_F(Det, WallClockAndBootTimeAreVirtual) {
  KQDispatchTesting::setWallTime(1000.5);
  EXPECT_EQ(KQClock::now(KQClockKind::Wall), 1000.5);
  KQDispatchTesting::advance(2);
  EXPECT_EQ(KQClock::now(KQClockKind::Wall), 1002.5);
  auto boot = KQClock::kernelBootTime();
  ASSERT_TRUE(boot);
  double bootUnix = double(boot->seconds) + double(boot->microseconds) / 1e6;
  // With no boot time set, it is derived from the wall clock less the time the Continuous clock
  // has counted, so setting the wall time shifts it too.
  EXPECT_DOUBLE_EQ(bootUnix, 1002.5 + 978307200.0 - KQClock::now(KQClockKind::Continuous));
  KQDispatchTesting::setBootTime(std::nullopt);
  EXPECT_FALSE(KQClock::kernelBootTime());
  // A boot time set explicitly is returned unchanged, to the microsecond.
  KQDispatchTesting::setBootTime(KQBootTime{1700000000, 250000});
  EXPECT_EQ(KQClock::kernelBootTime(), (KQBootTime{1700000000, 250000}));
  // One tick equals one nanosecond of virtual uptime here.
  EXPECT_EQ(KQClock::machTicks(), uint64_t(KQClock::nanoseconds(KQClockKind::Uptime)));
}
