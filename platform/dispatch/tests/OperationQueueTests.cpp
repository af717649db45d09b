#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/dispatch/tests/DispatchTestSupport.h"

#include <algorithm>

using OperationQueueTest = DeterministicTest;

// Each operation records its start, then holds its worker for `seconds` of virtual time.
static std::shared_ptr<KQOperation> holding(std::vector<std::string>& log, std::string name, double seconds) {
  double origin = uptime();
  return KQOperation::blockOperationWithBlock([&log, name, seconds, origin] {
    log.push_back(name + "@" + std::to_string(int(uptime() - origin)));
    KQSemaphore::create(0)->wait(seconds);
  });
}

TEST_F(OperationQueueTest, ASuspendedQueueStartsNothingThenRunsReadyOperationsInOrderWithinTheLimit) {
  auto queue = KQOperationQueue::init();
  queue->setSuspended(true);
  queue->setMaxConcurrentOperationCount(2);
  std::vector<std::string> log;
  for (const char* name : {"a", "b", "c", "d"}) queue->addOperation(holding(log, name, 10));
  KQDispatchTesting::runUntilIdle();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(queue->operationCount(), 4u);

  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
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
  for (auto& op : {last, slow, fast}) queue->addOperation(op);
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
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
  second->addOperation(after);
  KQDispatchTesting::runUntilIdle();
  EXPECT_TRUE(log.empty());
  first->addOperation(before);
  second->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(log, (std::vector<std::string>{"before@0", "after@3"}));
}
