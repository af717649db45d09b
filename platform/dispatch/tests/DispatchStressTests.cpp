// The threaded scheduler's fast paths under load: many producers, queues sharing a
// target, suspends from inside a queue's own blocks, inline syncs racing queued turns,
// and chains of syncs. Built with KQ_SANITIZE=thread these run clean under
// ThreadSanitizer; every check is a count or an order, never a timing.
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/dispatch/tests/DispatchTestSupport.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

using DispatchStress = ThreadedTest;

// Plain (non-atomic) fields: a queue that lets two of its blocks overlap, or runs them out
// of order, shows here, and ThreadSanitizer sees the race.
struct Lane {
  long next = 0;
  bool broken = false;
  void run(long i) {
    if (next != i) broken = true;
    next = i + 1;
  }
};

TEST_F(DispatchStress, ProducersIntoChildrenOfOneTargetKeepOrderAndNeverOverlap) {
  constexpr int kChildren = 12, kPerChild = 1500;
  auto target = KQQueue::serial("com.test.stress.target");
  std::vector<KQQueueRef> children;
  for (int i = 0; i < kChildren; ++i)
    children.push_back(KQQueue::serial("com.test.stress.child" + std::to_string(i), {.target = target}));
  std::vector<Lane> lanes(kChildren);
  long targetOnly = 0;  // touched by every block of the chain: serialised by the target
  auto group = KQGroup::create();
  for (int p = 0; p < kChildren; ++p) {
    group->async(KQQueue::global(), [&, p] {
      for (int i = 0; i < kPerChild; ++i) {
        group->async(children[size_t(p)], [&, p, i] {
          lanes[size_t(p)].run(i);
          ++targetOnly;
        });
        if (i % 100 == 0) group->async(target, [&] { ++targetOnly; });
      }
    });
  }
  group->wait();
  for (const Lane& l : lanes) {
    EXPECT_FALSE(l.broken);
    EXPECT_EQ(l.next, kPerChild);
  }
  EXPECT_EQ(targetOnly, long(kChildren) * (kPerChild + kPerChild / 100));
}

// A block that suspends its own queue: no later block of it may start before the resume,
// however many were queued behind it.
TEST_F(DispatchStress, SuspendFromInsideABlockHoldsEveryLaterBlockUntilResume) {
  constexpr int kQueues = 8, kBlocks = 400;
  auto resumer = KQQueue::serial("com.test.stress.resumer");
  std::vector<KQQueueRef> queues;
  for (int i = 0; i < kQueues; ++i) queues.push_back(KQQueue::serial("com.test.stress.susp" + std::to_string(i)));
  struct State {
    Lane lane;
    std::atomic<bool> held{false};
    std::atomic<int> ranWhileHeld{0};
  };
  std::vector<State> states(kQueues);
  auto group = KQGroup::create();
  for (int q = 0; q < kQueues; ++q) {
    KQQueueRef queue = queues[size_t(q)];
    State* s = &states[size_t(q)];
    for (int i = 0; i < kBlocks; ++i) {
      group->async(queue, [=, &group] {
        if (s->held.load()) s->ranWhileHeld.fetch_add(1);
        s->lane.run(i);
        if (i % 7 == 3) {
          queue->suspend();
          s->held = true;
          group->async(resumer, [=] {
            s->held = false;
            queue->resume();
          });
        }
      });
    }
  }
  group->wait();
  for (const State& s : states) {
    EXPECT_EQ(s.ranWhileHeld.load(), 0);
    EXPECT_FALSE(s.lane.broken);
    EXPECT_EQ(s.lane.next, kBlocks);
  }
}

// Inline syncs from many threads and queued asyncs on one queue are one critical section.
TEST_F(DispatchStress, InlineSyncsAndQueuedBlocksOfOneQueueExcludeEachOther) {
  constexpr int kThreads = 8, kEach = 400;
  auto q = KQQueue::serial("com.test.stress.sync");
  long counter = 0;
  auto group = KQGroup::create();
  for (int t = 0; t < kThreads; ++t) {
    group->async(KQQueue::global(), [&] {
      for (int i = 0; i < kEach; ++i) {
        if (i % 2)
          q->sync([&] { ++counter; });
        else
          group->async(q, [&] { ++counter; });
      }
    });
  }
  group->wait();
  EXPECT_EQ(counter, long(kThreads) * kEach);
}

// A serial queue's worker takes all its plain blocks in one turn; a sync queued among them
// (the queue busy, so not inline) must still run after the blocks its thread posted before
// it and before the ones after.
TEST_F(DispatchStress, QueuedSyncsAmongManyProducersBlocksSeeExactlyTheirOwnEarlierBlocks) {
  constexpr int kThreads = 6, kEach = 600;
  auto q = KQQueue::serial("com.test.stress.turns");
  std::vector<Lane> lanes(kThreads);
  std::atomic<int> wrong{0};
  auto group = KQGroup::create();
  for (int t = 0; t < kThreads; ++t) {
    group->async(KQQueue::global(), [&, t] {
      Lane& lane = lanes[size_t(t)];
      for (int i = 0; i < kEach; ++i) {
        group->async(q, [&lane, i] { lane.run(i); });
        if (i % 50 == 49)
          q->sync([&lane, &wrong, i] {
            if (lane.next != i + 1) wrong.fetch_add(1);
          });
      }
    });
  }
  group->wait();
  EXPECT_EQ(wrong.load(), 0);
  for (const Lane& l : lanes) {
    EXPECT_FALSE(l.broken);
    EXPECT_EQ(l.next, kEach);
  }
}

// Syncs down a chain a -> b -> c from blocks of many queues, while c also takes asyncs;
// the innermost block sees every queue of the chain as current.
TEST_F(DispatchStress, ChainsOfSyncsFromManyQueuesRunEachBlockOnceWithTheChainCurrent) {
  auto a = KQQueue::serial("com.test.stress.a");
  auto b = KQQueue::serial("com.test.stress.b");
  auto c = KQQueue::serial("com.test.stress.c");
  long inner = 0, viaAsync = 0;
  std::atomic<int> wrongCurrent{0};
  auto group = KQGroup::create();
  for (int s = 0; s < 8; ++s) {
    auto source = KQQueue::serial("com.test.stress.source" + std::to_string(s));
    for (int i = 0; i < 100; ++i) {
      group->async(source, [&] {
        a->sync([&] {
          b->sync([&] {
            c->sync([&] {
              if (!a->isCurrent() || !b->isCurrent() || !c->isCurrent()) wrongCurrent.fetch_add(1);
              ++inner;
            });
          });
        });
      });
      group->async(c, [&] { ++viaAsync; });
    }
  }
  group->wait();
  EXPECT_EQ(inner, 8 * 100);
  EXPECT_EQ(viaAsync, 8 * 100);
  EXPECT_EQ(wrongCurrent.load(), 0);
}

}  // namespace
