/*
 * Pins down the ordering, exclusion, lifetime and deadlock rules of KQQueue on the deterministic
 * scheduler. Posted blocks wait until the test pumps the scheduler or syncs onto their queue, so a
 * test can set up a whole situation first and then compare the recorded events with one exact
 * order. The test's own thread counts as the main queue, while worker queues run on other threads.
 * Pumping until idle stops at blocks parked in a wait; pumping until quiet also lets timed waits
 * run out. Semaphores with a count of zero park blocks at chosen points.
 */
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/dispatch/tests/DispatchTestSupport.h"

#include <functional>
#include <memory>
#include <thread>

using Q = DeterministicTest;

TEST_F(Q, SerialQueueRunsBlocksInFifoOrderEvenAfterItsLastReferenceIsDropped) {
  std::vector<int> order;
  {
    auto q = KQQueue::serial("com.test.fifo");
    // Nothing runs before the pump, so all five blocks are queued by the time block 0 posts the
    // sixth.
    for (int i = 0; i < 5; ++i)
      q->async([&order, q, i] {
        order.push_back(i);
        if (i == 0) q->async([&order] { order.push_back(100); });  // lands behind 1..4
      });
  }
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 100}));
}

TEST_F(Q, ChildrenOfATargetNeverOverlapEachOtherOrTheTarget) {
  auto target = KQQueue::serial("com.test.target");
  auto c1 = KQQueue::serial("com.test.c1", {.target = target});
  auto c2 = KQQueue::serial("com.test.c2", {.target = target});
  auto other = KQQueue::serial("com.test.other");
  // Nobody signals it, so each wait on it ends by its one second timeout.
  auto never = KQSemaphore::create(0);
  std::vector<std::string> events;
  auto body = [&](std::string name) {
    return [&, name] {
      events.push_back(name + "+");
      never->wait(1.0);  // parks: the scheduler runs whatever may run meanwhile
      events.push_back(name + "-");
    };
  };
  c1->async(body("c1"));
  c2->async(body("c2"));
  target->async(body("t"));
  other->async([&] { events.push_back("other"); });
  // Pumping until idle would stop with c1 parked; this one carries on through the timeouts until
  // all the blocks are done.
  KQDispatchTesting::runUntilQuiet();
  // Unrelated work ran while c1 was parked; the chain members ran strictly one after another.
  EXPECT_EQ(events, (std::vector<std::string>{"c1+", "other", "c1-", "c2+", "c2-", "t+", "t-"}));
}

TEST_F(Q, SuspensionIsCountedAndATargetHoldsItsChildren) {
  auto target = KQQueue::serial("com.test.target");
  auto child = KQQueue::serial("com.test.child", {.target = target});
  // Starting suspended counts as one suspend, so a single resume releases it.
  auto held = KQQueue::serial("com.test.held", {.initiallySuspended = true});
  int ran = 0, heldRan = 0;
  target->suspend();
  target->suspend();
  // The child is not suspended itself; its block is held by the target's count of two and must
  // stay held after the first resume.
  child->async([&] { ++ran; });
  held->async([&] { ++heldRan; });
  KQDispatchTesting::runUntilIdle();
  target->resume();
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(ran, 0);
  target->resume();
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(heldRan, 0);
  held->resume();
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(heldRan, 1);

  // The count is already zero, so one more resume has nothing to undo and must fail with the
  // queue's label in the message.
  std::string text = assertionText([&] { held->resume(); });
  EXPECT_NE(text.find("'com.test.held'"), std::string::npos) << text;
}

TEST_F(Q, SyncThatWouldWaitForItselfIsFatalAndNamesTheQueue) {
  auto target = KQQueue::serial("com.test.target");
  auto child = KQQueue::serial("com.test.child", {.target = target});
  // In each row the running block already occupies part of the chain that the sync needs, so the
  // sync could never get its turn.
  struct Case {
    const char* name;
    KQQueueRef runOn;
    KQQueueRef syncOnto;
    const char* label;
  } cases[] = {
      {"onto itself", child, child, "'com.test.child'"},
      {"onto its target", child, target, "'com.test.target'"},
      {"onto a child of the running target", target, child, "'com.test.child'"},
  };
  // The rows share the same queues, so a failed sync must also leave them able to run the next
  // row's block.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool after = false;
    c.runOn->async([&] {
      c.syncOnto->sync([] {});
      after = true;
    });
    // The assertion thrown in the block comes out of the pump. It unwinds the block on its way,
    // which is why the line after the sync is not reached.
    std::string text = assertionText([] { KQDispatchTesting::runUntilIdle(); });
    EXPECT_NE(text.find("deadlock"), std::string::npos) << text;
    EXPECT_NE(text.find(c.label), std::string::npos) << text;
    EXPECT_FALSE(after);
  }
  // The test thread is already on the main queue, so this fails in the call itself, without a
  // pump.
  std::string text = assertionText([] { KQQueue::main()->sync([] {}); });
  EXPECT_NE(text.find(KQQueue::main()->label()), std::string::npos) << text;
}

TEST_F(Q, NestedSyncAcrossQueuesRunsInlineAndHoldsBothQueues) {
  auto a = KQQueue::serial("com.test.a");
  auto b = KQQueue::serial("com.test.b");
  bool checked = false;
  auto test = std::this_thread::get_id();
  a->sync([&] {
    b->sync([&] {
      // Both queues are free, so the blocks run on the calling thread with no hand-over to a
      // worker.
      EXPECT_EQ(std::this_thread::get_id(), test);
      // The current queue is the innermost one, yet isCurrent() holds for the outer queue too,
      // because its block is still running.
      EXPECT_EQ(KQQueue::current(), b);
      EXPECT_TRUE(a->isCurrent());
      EXPECT_TRUE(b->isCurrent());
      checked = true;
    });
    // The inner sync has given b back by now, while a is still held.
    EXPECT_EQ(KQQueue::current(), a);
    EXPECT_FALSE(b->isCurrent());
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(KQQueue::current(), KQQueue::main());
}

TEST_F(Q, SyncWaitsBehindEarlierBlocksAndPassesExceptionsBack) {
  auto q = KQQueue::serial("com.test.q");
  std::vector<std::string> order;
  q->async([&] { order.push_back("async"); });
  // No pump is needed: the sync itself waits until the earlier async has run, then runs its own
  // block.
  q->sync([&] { order.push_back("sync"); });
  EXPECT_EQ(order, (std::vector<std::string>{"async", "sync"}));
  EXPECT_THROW(q->sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
  // The throwing block must have given up its turn, or this sync would not get one.
  q->sync([&] { order.push_back("still usable"); });
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(Q, SyncFromABlockWaitsForTheBusyQueue) {
  auto busy = KQQueue::serial("com.test.busy");
  auto caller = KQQueue::serial("com.test.caller");
  auto gate = KQSemaphore::create(0);
  std::vector<std::string> order;
  busy->async([&] {
    order.push_back("busy+");
    // Parks with the queue still occupied, so the caller's sync has to queue instead of running
    // inline.
    gate->wait();
    order.push_back("busy-");
  });
  caller->async([&] {
    busy->sync([&] { order.push_back("sync"); });
    order.push_back("caller done");
  });
  KQDispatchTesting::runUntilIdle();
  // Both blocks are stuck here: one waits on the gate, the other on the busy queue.
  EXPECT_EQ(order, (std::vector<std::string>{"busy+"}));
  gate->signal();
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"busy+", "busy-", "sync", "caller done"}));
}

// A sync whose wait would close a cycle is fatal to its caller alone: its turn leaves the
// queue, and the blocks and the other caller's sync turn queued before it run in order.
TEST_F(Q, AFatalSyncLeavesWhatWasQueuedBeforeItInOrder) {
  auto a = KQQueue::serial("com.test.a");
  auto b = KQQueue::serial("com.test.b");
  auto c = KQQueue::serial("com.test.c");
  // These fix the interleaving: a is occupied before b goes on, c is running before b2 is posted,
  // and a's block moves on only after go.
  auto aHeld = KQSemaphore::create(0), cIn = KQSemaphore::create(0), go = KQSemaphore::create(0);
  std::vector<std::string> order;
  std::string failure;
  a->async([&] {
    aHeld->signal();
    go->wait();
    // b's block is waiting for a, and this block holds a while asking for b, which closes the
    // cycle. The assertion is caught inside the block, so it ends normally and frees a for the
    // sync that b is waiting in.
    failure = assertionText([&] { b->sync([&] { order.push_back("never"); }); });
  });
  b->async([&] {
    aHeld->wait();
    b->async([&] { order.push_back("b1"); });
    c->async([&] {
      cIn->signal();
      b->sync([&] { order.push_back("c's sync"); });
    });
    cIn->wait();  // c's sync turn is queued behind b1 once this returns
    b->async([&] { order.push_back("b2"); });
    go->signal();
    a->sync([&] { order.push_back("b's sync"); });  // a's block then syncs back onto b
  });
  KQDispatchTesting::runUntilIdle();
  EXPECT_NE(failure.find("cycle"), std::string::npos) << failure;
  // b's block is still running while it syncs onto a, so "b's sync" comes first. Once it returns,
  // b takes its queued turns in order: b1, c's sync, b2. The failed turn leaves no trace.
  EXPECT_EQ(order, (std::vector<std::string>{"b's sync", "b1", "c's sync", "b2"}));
  // The failed sync must not leave its wait registered with the scheduler.
  EXPECT_TRUE(KQDispatchTesting::blockedWaits().empty());
}

// The engine holds a queue while blocks of it are queued or running, and not after.
TEST_F(Q, AQueueDroppedWithBlocksQueuedEndsOnceTheyRanOrAResetDroppedThem) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "run");
    std::weak_ptr<KQQueue> watch;
    int ran = 0;
    {
      auto q = KQQueue::serial("com.test.dropped");
      watch = q;
      // The blocks capture only the counter, not the queue, so whatever keeps the queue alive
      // after this scope is the engine's own hold.
      for (int i = 0; i < 100; ++i) q->async([&ran] { ++ran; });
    }
    EXPECT_FALSE(watch.expired());
    if (reset)
      KQDispatchTesting::reset();
    else
      KQDispatchTesting::runUntilIdle();
    EXPECT_TRUE(watch.expired());
    // A reset discards queued blocks without running them, hence 0; a normal pump runs all 100.
    EXPECT_EQ(ran, reset ? 0 : 100);
  }
}

// A suspended queue whose last holder lets go can never run its blocks: it ends then, and
// what its blocks hold goes with it. One that a holder can still resume keeps its blocks.
TEST_F(Q, ASuspendedQueueDroppedWithBlocksEndsOnceNothingCanResumeIt) {
  using Fill = std::function<void()>;  // queues the blocks that must never run
  struct Case {
    const char* name;
    bool createdSuspended;
    std::function<void(KQQueue&, const Fill&)> before;  // the holder lets go after it
    bool endsAtOnce;  // else once the queue's own pending work is through
  };
  const Case cases[] = {
      {"created suspended", true, [](KQQueue&, const Fill& fill) { fill(); }, true},
      {"suspended after its blocks", false,
       [](KQQueue& q, const Fill& fill) {
         // The blocks are queued first, but nothing has been pumped, so the suspend still comes
         // before any of them could run.
         fill();
         q.suspend();
       },
       true},
      {"suspended twice, resumed once", false,
       [](KQQueue& q, const Fill& fill) {
         q.suspend();
         q.suspend();
         fill();
         // Two suspends less one resume leave a count of one, so the queue is still suspended when
         // its holder lets go.
         q.resume();
       },
       true},
      {"suspended by its own running block", false,
       [](KQQueue& q, const Fill& fill) {
         // The queue is not suspended yet when it is dropped, so it lives on to run this block.
         // The reference to it stays valid because the engine holds a queue while its blocks are
         // queued or running.
         q.async([&q] { q.suspend(); });
         fill();
       },
       false},
      {"a block due later on the suspended queue", false,
       [](KQQueue& q, const Fill& fill) {
         q.suspend();
         fill();
         // The timed block keeps the queue until it falls due 5 seconds later; after that nothing
         // is left that could resume it.
         q.after(5, [] {});
       },
       false},
      {"a group's notice due on the suspended queue", false,
       [](KQQueue& q, const Fill& fill) {
         q.suspend();
         fill();
         auto group = KQGroup::create();
         group->async(KQQueue::serial("com.test.other"), [] {});
         // The notice needs the queue until the other queue's block is done and the group empties,
         // so the queue outlives its holder for that long.
         group->notify(q.shared_from_this(), [] {});
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each queued block holds a copy. Once the test lets go of its own, the weak watch expires
    // only when the blocks themselves are destroyed.
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> heldWatch = held;
    std::weak_ptr<KQQueue> watch;
    int ran = 0;
    {
      auto q = KQQueue::serial("com.test.suspended", {.initiallySuspended = c.createdSuspended});
      watch = q;
      c.before(*q, [&] {
        for (int i = 0; i < 3; ++i) q->async([&ran, held] { ++ran; });
      });
    }
    held.reset();
    EXPECT_EQ(watch.expired(), c.endsAtOnce);
    // Pumps through virtual time as well, so the block due after 5 seconds is reached before the
    // queue is checked.
    KQDispatchTesting::runUntilQuiet();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(heldWatch.expired());
    EXPECT_EQ(ran, 0);
  }
}

TEST_F(Q, ASuspendedQueueThatCanStillBeResumedKeepsItsBlocks) {
  // Held by its holder.
  auto q = KQQueue::serial("com.test.kept", {.initiallySuspended = true});
  int ran = 0;
  q->async([&ran] { ++ran; });
  // Pumping a suspended queue must neither run nor discard its block, since the test still holds
  // the queue and can resume it.
  KQDispatchTesting::runUntilIdle();
  q->resume();
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(ran, 1);

  // Held only by a child, through which it can still be resumed.
  auto child = KQQueue::serial("com.test.child", {.target = KQQueue::serial("com.test.target", {.initiallySuspended = true})});
  // Blocks add 1, 10 and 100, so the digits of the total tell which of them have run: 1 means only
  // the first part's, 111 means each ran once.
  child->target()->async([&ran] { ran += 10; });
  child->async([&ran] { ran += 100; });
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(ran, 1);
  // Resuming the target releases its own block and the child's, which was held back only by the
  // target.
  child->target()->resume();
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(ran, 111);
}

TEST_F(Q, MainQueueWorkRunsOnTheMainThreadOnlyWhenPumped) {
  auto worker = KQQueue::serial("com.test.worker");
  auto test = std::this_thread::get_id();
  std::vector<std::string> order;
  KQQueue::main()->async([&] {
    EXPECT_EQ(std::this_thread::get_id(), test);
    EXPECT_TRUE(KQQueue::main()->isCurrent());
    order.push_back("main async");
  });
  worker->async([&] {
    // Worker blocks run on a thread of their own even under the deterministic scheduler.
    EXPECT_NE(std::this_thread::get_id(), test);
    EXPECT_FALSE(KQQueue::main()->isCurrent());
    // The worker waits here while the pumping test thread runs the block, so main work stays on
    // the main thread even when a worker asks for it synchronously.
    KQQueue::main()->sync([&] {
      EXPECT_EQ(std::this_thread::get_id(), test);
      order.push_back("main sync");
    });
    order.push_back("worker done");
  });
  EXPECT_TRUE(order.empty());
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"main async", "main sync", "worker done"}));
}

TEST_F(Q, SpecificValuesAreFoundAlongTheTargetChain) {
  // The address is the key, not the value, so it needs an object with a stable address of its own.
  static const int key = 0;
  auto target = KQQueue::serial("com.test.target");
  auto child = KQQueue::serial("com.test.child", {.target = target});
  auto unrelated = KQQueue::serial("com.test.unrelated");
  target->setSpecific(&key, std::make_shared<int>(7));
  std::shared_ptr<void> onChild, onUnrelated;
  // The lookup starts at the running queue and goes on to its target, where it finds the 7.
  child->async([&] { onChild = KQQueue::getCurrentSpecific(&key); });
  unrelated->async([&] { onUnrelated = KQQueue::getCurrentSpecific(&key); });
  KQDispatchTesting::runUntilIdle();
  ASSERT_TRUE(onChild);
  EXPECT_EQ(*static_cast<int*>(onChild.get()), 7);
  EXPECT_FALSE(onUnrelated);
  // Asking a queue directly looks at that queue alone, without its target.
  EXPECT_FALSE(child->getSpecific(&key));
  // Setting null removes the value.
  target->setSpecific(&key, nullptr);
  EXPECT_FALSE(target->getSpecific(&key));
}

TEST_F(Q, AssertOnQueueHoldsOnlyOnThatQueueOrAChildOfIt) {
  auto target = KQQueue::serial("com.test.target");
  auto child = KQQueue::serial("com.test.child", {.target = target});
  child->sync([&] {
    // A block on the child also occupies the target, so both assertions hold here.
    KQ_ASSERT_ON_QUEUE(child);
    KQ_ASSERT_ON_QUEUE(target);
  });
  // Outside the sync the test is on the main queue, whose chain does not include the target.
  std::string text = assertionText([&] { KQ_ASSERT_ON_QUEUE(target); });
  EXPECT_NE(text.find("'com.test.target'"), std::string::npos) << text;
}

TEST_F(Q, GlobalQueuesAreSharedPerClassAndConcurrent) {
  // Unspecified has no queue of its own; it shares the one for Default.
  EXPECT_EQ(KQQueue::global(KQQoS::Default), KQQueue::global(KQQoS::Unspecified));
  EXPECT_EQ(KQQueue::global(KQQoS::Background), KQQueue::global(KQQoS::Background));
  EXPECT_NE(KQQueue::global(KQQoS::Background), KQQueue::global(KQQoS::Utility));
  EXPECT_EQ(KQQueue::global(KQQoS::Utility)->qos(), KQQoS::Utility);
  EXPECT_TRUE(KQQueue::global()->isConcurrent());
  auto child = KQQueue::serial("com.test.child", {.target = KQQueue::global(KQQoS::Background)});
  // No class was given for the child, so it reports its target's.
  EXPECT_EQ(child->qos(), KQQoS::Background);

  // Concurrent: a second block starts while the first is parked.
  auto g = KQQueue::global();
  auto gate = KQSemaphore::create(0);
  std::vector<std::string> order;
  g->async([&] {
    order.push_back("first+");
    gate->wait();
    order.push_back("first-");
  });
  g->async([&] {
    order.push_back("second");
    // If the queue ran one block at a time, the first would stay parked, this signal would never
    // come, and the log would end at "first+".
    gate->signal();
  });
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"first+", "second", "first-"}));
}
