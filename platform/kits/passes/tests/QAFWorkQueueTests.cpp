/*
 * Checks that a work queue runs its items one at a time: an item receives a completion, and the
 * next one starts only once that completion has been called, from whichever queue the call comes.
 * The tests step the queues by hand with runUntilIdle and advance, and read the pending count and
 * the transaction count between steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kits/passes/QAFWorkQueue.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QAFWorkQueueTest : public KQTestEnvironment {};

TEST_F(QAFWorkQueueTest, NextItemStartsOnlyAfterTheCompletionEvenWhenItComesLaterFromElsewhere) {
    auto queue = QAFWorkQueue::initWithName("QAFCompanionAgent-main");
    queue->setTakeOutTransactions(true);
    std::vector<std::string> order;
    const size_t before = KQOSTransaction::count();
    auto other = KQQueue::serial("other");
    queue->performWork([&](QAFWorkQueue::Completion done) {
        order.push_back("1 start");
        other->after(30, [&order, done] {
            order.push_back("1 done");
            done();
        });
    });
    queue->performWork([&](QAFWorkQueue::Completion done) {
        order.push_back("2 start");
        EXPECT_TRUE(KQQueue::main()->isCurrent());
        done();
    });
    runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"1 start"}));
    // The transaction belongs to the queue, not to an item: two items wait, yet the count rises by
    // one.
    EXPECT_EQ(KQOSTransaction::count(), before + 1);
    // The item that has started still counts as pending until its completion is called.
    EXPECT_EQ(queue->pendingCount(), 2u);

    advance(30);
    runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"1 start", "1 done", "2 start"}));
    EXPECT_EQ(queue->pendingCount(), 0u);
    EXPECT_EQ(KQOSTransaction::count(), before);

    // Without transactions none is held.
    queue->setTakeOutTransactions(false);
    QAFWorkQueue::Completion held;
    queue->performWork([&](QAFWorkQueue::Completion done) { held = done; });
    runUntilIdle();
    EXPECT_EQ(KQOSTransaction::count(), before);
    held();
    runUntilIdle();
}

TEST_F(QAFWorkQueueTest, ASecondCompletionIsCaught) {
    auto queue = QAFWorkQueue::initWithName("twice");
    QAFWorkQueue::Completion kept;
    queue->performWork([&](QAFWorkQueue::Completion done) {
        done();
        // The copy outlives the item, which the call above has already finished.
        kept = done;
    });
    runUntilIdle();
    EXPECT_ANY_THROW(kept());
}

}  // namespace
