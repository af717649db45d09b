/*
 * Runs operation queues on the deterministic scheduler and compares logs of what started, in what
 * order and at which second of virtual time. Operations built by holding write "name@second" as
 * they start and then park, so one expected vector checks order, limit and timing together. Where
 * start order matters, the operations are added while the queue is suspended or its limit is one.
 * Pumping until idle leaves timed waits pending, while waiting for all operations lets virtual
 * time pass until the queue is empty.
 */
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/dispatch/tests/DispatchTestSupport.h"

#include <algorithm>
#include <atomic>

using OperationQueueTest = DeterministicTest;

// Each operation records its start, then holds its worker for `seconds` of virtual time.
static std::shared_ptr<KQOperation> holding(std::vector<std::string>& log, std::string name, double seconds) {
  // Taken when the operation is built, not when it runs, so the logged number is whole seconds
  // since creation: one that starts after a 10 second holder logs "@10".
  double origin = uptime();
  return KQOperation::blockOperationWithBlock([&log, name, seconds, origin] {
    log.push_back(name + "@" + std::to_string(int(uptime() - origin)));
    // Nobody else can reach this semaphore, so the wait can end only by its timeout. That keeps
    // the operation executing, and its slot taken, for exactly that long.
    KQSemaphore::create(0)->wait(seconds);
  });
}

TEST_F(OperationQueueTest, ASuspendedQueueStartsNothingThenRunsReadyOperationsInOrderWithinTheLimit) {
  auto queue = KQOperationQueue::init();
  queue->setSuspended(true);
  queue->setMaxConcurrentOperationCount(2);
  std::vector<std::string> log;
  for (const char* name : {"a", "b", "c", "d"}) queue->addOperation(holding(log, name, 10));
  // Pumping while suspended must leave all four unstarted; they still count as operations of the
  // queue.
  KQDispatchTesting::runUntilIdle();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(queue->operationCount(), 4u);

  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  // With two slots, a and b start at 0 and park for 10 seconds, and c and d can start only when
  // those slots free at 10.
  EXPECT_EQ(log, (std::vector<std::string>{"a@0", "b@0", "c@10", "d@10"}));
  EXPECT_EQ(queue->operationCount(), 0u);
  EXPECT_EQ(queue->executingOperationCount(), 0u);
}

TEST_F(OperationQueueTest, AnOperationStartsOnlyAfterItsPrerequisitesHaveFinished) {
  auto queue = KQOperationQueue::init();
  queue->setSuspended(true);
  std::vector<std::string> log;
  auto last = holding(log, "last", 1);
  auto slow = holding(log, "slow", 30);
  auto fast = holding(log, "fast", 5);
  last->addDependency(slow);
  last->addDependency(fast);
  last->addDependency(last);  // ignored: it would wait for itself
  EXPECT_EQ(last->dependencies().size(), 2u);
  EXPECT_FALSE(last->isReady());
  // The dependent goes in first, so plain insertion order would start it first; only its
  // prerequisites hold it back.
  for (auto& op : {last, slow, fast}) queue->addOperation(op);
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  // The later of the two finishes decides: slow ends at 30 and fast at 5, so last starts at 30.
  EXPECT_EQ(log, (std::vector<std::string>{"slow@0", "fast@0", "last@30"}));
  EXPECT_TRUE(last->isFinished());
}

TEST_F(OperationQueueTest, APrerequisiteOnAnotherQueueReleasesItsDependent) {
  auto first = KQOperationQueue::init();
  auto second = KQOperationQueue::init();
  std::vector<std::string> log;
  auto before = holding(log, "before", 3);
  auto after = holding(log, "after", 0);
  after->addDependency(before);
  // Its prerequisite is on no queue yet, so this one must stay unstarted however long the
  // scheduler is pumped.
  second->addOperation(after);
  KQDispatchTesting::runUntilIdle();
  EXPECT_TRUE(log.empty());
  first->addOperation(before);
  // Waits on the second queue alone; it can empty only after the first queue has run the 3 second
  // prerequisite.
  second->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(log, (std::vector<std::string>{"before@0", "after@3"}));
}

TEST_F(OperationQueueTest, HigherPriorityStartsFirstAndEqualPrioritiesKeepTheirOrder) {
  auto queue = KQOperationQueue::init();
  queue->setMaxConcurrentOperationCount(1);
  queue->setSuspended(true);
  std::vector<std::string> log;
  auto a = holding(log, "a", 1);
  auto b = holding(log, "b", 1);
  auto c = holding(log, "c", 1);
  auto d = holding(log, "d", 1);
  for (auto& op : {a, b, c, d}) queue->addOperation(op);
  d->setQueuePriority(KQOperationQueuePriority::VeryHigh);  // changed after adding, before it runs
  b->setQueuePriority(KQOperationQueuePriority::Low);
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  // One slot and one second each give starts at 0, 1, 2 and 3: the raised d, then a and c in the
  // order they were added, then the lowered b.
  EXPECT_EQ(log, (std::vector<std::string>{"d@0", "a@1", "c@2", "b@3"}));
}

TEST_F(OperationQueueTest, CancelAllDropsUnstartedOperationsAndMarksTheRunningOne) {
  auto queue = KQOperationQueue::init();
  queue->setMaxConcurrentOperationCount(1);
  std::vector<std::string> log;
  bool sawCancel = false;
  auto running = KQOperation::blockOperationWithBlock([&] {
    log.push_back("running");
    KQSemaphore::create(0)->wait(5);
    // The cancelled operation has left the list by now and the running one stays in it until it
    // finishes, so the front is this very operation.
    auto self = queue->operations().front();
    sawCancel = self->isCancelled();
  });
  auto waiting = holding(log, "waiting", 0);
  int completions = 0;
  running->setCompletionBlock([&] { ++completions; });
  // The completion block holds a second reference. The test keeps the operation itself alive, so
  // the count falls back to 1 only if cancelling releases the block.
  auto held = std::make_shared<int>(0);
  waiting->setCompletionBlock([&, held] { ++completions; });
  queue->addOperation(running);
  queue->addOperation(waiting);
  // Starts the first operation and leaves it parked in its 5 second wait, with the second one
  // still queued behind the limit of one.
  KQDispatchTesting::runUntilIdle();
  queue->cancelAllOperations();
  EXPECT_TRUE(waiting->isFinished());
  EXPECT_EQ(held.use_count(), 1);  // the dropped operation let go of what it held
  // Cancelling marks a running operation but does not stop it, so it still counts until its block
  // returns.
  EXPECT_EQ(queue->operationCount(), 1u);
  queue->waitUntilAllOperationsAreFinished();
  // Pumps again so that a completion block still queued when the wait returned has run before the
  // count is checked.
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"running"}));
  EXPECT_TRUE(sawCancel);
  EXPECT_EQ(completions, 1);  // the dropped one's block never runs
}

namespace {
// Finishes when told, from any thread, announcing both keys.
class ManualOperation : public KQOperation {
  KQ_CLASS(ManualOperation, KQOperation)

public:
  static std::shared_ptr<ManualOperation> init() { return std::shared_ptr<ManualOperation>(new ManualOperation()); }
  bool isAsynchronous() const override { return true; }
  bool isExecuting() const override { return executing_; }
  bool isFinished() const override { return finished_; }
  // Returns with the operation still executing; the slot is given back by finish(), not by this
  // return.
  void start() override {
    executing_ = true;
    didChangeValueForKey("isExecuting");
  }
  // Each flag is stored before its key is announced, so an observer that reads the state from the
  // callback sees the new value.
  void finish() {
    executing_ = false;
    didChangeValueForKey("isExecuting");
    finished_ = true;
    didChangeValueForKey("isFinished");
  }

private:
  ManualOperation() = default;
  // Atomic because finish() may write them on one thread while the queue or a test reads them on
  // another.
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
};
}  // namespace

TEST_F(OperationQueueTest, AnAsynchronousOperationHoldsItsSlotUntilItAnnouncesFinished) {
  auto queue = KQOperationQueue::init();
  queue->setMaxConcurrentOperationCount(1);
  auto manual = ManualOperation::init();
  std::vector<std::string> keys;
  manual->addStateObserver([&](const std::string& key) { keys.push_back(key); });
  std::vector<std::string> log;
  queue->addOperation(manual);
  queue->addOperation(holding(log, "next", 0));
  KQDispatchTesting::runUntilIdle();
  EXPECT_TRUE(manual->isExecuting());
  EXPECT_TRUE(log.empty());
  // Posted rather than called, so the finish comes from a worker while the test is already
  // waiting.
  KQQueue::global()->async([&] { manual->finish(); });
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(log, (std::vector<std::string>{"next@0"}));
  // start() announces "isExecuting" once; finish() announces it again and then "isFinished".
  EXPECT_EQ(keys, (std::vector<std::string>{"isExecuting", "isExecuting", "isFinished"}));
}

TEST_F(OperationQueueTest, TheMainQueueRunsItsOperationsOnTheMainQueueOneAtATimeInOrder) {
  auto queue = KQOperationQueue::mainQueue();
  EXPECT_EQ(queue, KQOperationQueue::mainQueue());
  EXPECT_EQ(queue->underlyingQueue(), KQQueue::main());
  EXPECT_EQ(queue->maxConcurrentOperationCount(), 1);
  std::vector<std::string> log;
  for (const char* name : {"a", "b", "c"})
    queue->addOperationWithBlock([&log, name] {
      // Records where each block ran, so a block run on some other queue shows as "@elsewhere".
      log.push_back(std::string(name) + (KQQueue::main()->isCurrent() ? "@main" : "@elsewhere"));
    });
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"a@main", "b@main", "c@main"}));
  EXPECT_EQ(queue->operationCount(), 0u);
}
