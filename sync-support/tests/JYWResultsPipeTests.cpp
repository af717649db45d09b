/*
 * Checks a batching pipe between a producer that supplies single results and a consumer that takes
 * them out as arrays, with an empty optional as the end mark. The producer is usually a block on
 * the global queue and the test body plays the consumer. runUntilIdle lets that block run until it
 * ends or has to wait, so the tests can look at the pipe at a known point and then take a batch or
 * terminate.
 */
#include "platform/dispatch/KQQueue.h"
#include "platform/testing/KQTestEnvironment.h"
#include "sync-support/JYWResultsPipe.h"

namespace {

class JYWResultsPipeTest : public KQTestEnvironment {
protected:
    static KQArray numbers(int n) {
        KQArray array;
        for (int i = 0; i < n; ++i) array.add(i);
        return array;
    }
    // Sizes of the batches until the end.
    static std::vector<size_t> drain(JYWResultsPipe& pipe) {
        std::vector<size_t> sizes;
        while (auto batch = pipe.waitForBatch()) sizes.push_back(batch->count());
        return sizes;
    }
};

TEST_F(JYWResultsPipeTest, ConsumerGetsFullBatchesThenTheRestThenTheEnd) {
    struct Case {
        int results;
        std::vector<size_t> batches;
    };
    // 45 results split into 20, 20 and 5. 40 ends exactly on a full batch, so no empty batch may
    // follow, and 0 goes straight to the end.
    for (const Case& c : {Case{45, {20, 20, 5}}, Case{40, {20, 20}}, Case{0, {}}}) {
        SCOPED_TRACE(c.results);
        auto pipe = JYWResultsPipe::pipeForArray(numbers(c.results));
        EXPECT_EQ(drain(*pipe), c.batches);
        EXPECT_EQ(pipe->count(), c.results);
        EXPECT_EQ(pipe->interimBatch(), std::nullopt);
    }
}

TEST_F(JYWResultsPipeTest, BatchesKeepOrderAndProducerWaitsForTheConsumer) {
    auto pipe = JYWResultsPipe::initWithBatchSize(2);
    KQQueue::global()->async([pipe] {
        for (int i = 0; i < 5; ++i) pipe->supplyOneResult(i);
        pipe->finish();
    });
    runUntilIdle();
    // Back-pressure: one batch is full and waiting, the rest is not yet supplied.
    EXPECT_EQ(pipe->count(), 2);
    // No runUntilIdle stands between these waits, so each of them has to let the blocked producer
    // go on by itself.
    EXPECT_EQ(pipe->waitForBatch(), (KQArray{0, 1}));
    EXPECT_EQ(pipe->waitForBatch(), (KQArray{2, 3}));
    EXPECT_EQ(pipe->waitForBatch(), (KQArray{4}));
    EXPECT_EQ(pipe->waitForBatch(), std::nullopt);
}

TEST_F(JYWResultsPipeTest, TerminateReleasesAWaitingProducer) {
    auto pipe = JYWResultsPipe::init();
    bool producerDone = false;
    KQQueue::global()->async([pipe, &producerDone] {
        // 25 results are more than one batch of 20, so the producer gets stuck in this loop and
        // has not reached finish() when the test looks.
        for (int i = 0; i < 25; ++i) pipe->supplyOneResult(i);
        pipe->finish();
        producerDone = true;
    });
    runUntilIdle();
    EXPECT_FALSE(producerDone);
    pipe->terminate();
    runUntilIdle();
    EXPECT_TRUE(producerDone);
    EXPECT_EQ(pipe->count(), 20);  // what came after termination was dropped
    EXPECT_EQ(pipe->waitForBatch(), std::nullopt);
    pipe->supplyOneResult(99);
    EXPECT_EQ(pipe->count(), 20);
}

TEST_F(JYWResultsPipeTest, TerminateDuringTheLastHandOverDoesNotStrandTheProducer) {
    auto pipe = JYWResultsPipe::init();
    bool producerDone = false;
    KQQueue::global()->async([pipe, &producerDone] {
        for (int i = 0; i < 5; ++i) pipe->supplyOneResult(i);
        pipe->finish();  // waits to hand over the partial batch
        producerDone = true;
    });
    runUntilIdle();
    pipe->terminate();
    runUntilIdle();
    EXPECT_TRUE(producerDone);
}

TEST_F(JYWResultsPipeTest, TerminatedConsumerGetsNothing) {
    auto pipe = JYWResultsPipe::pipeForArray(numbers(50));
    EXPECT_EQ(pipe->waitForBatch()->count(), 20u);
    pipe->terminate();
    EXPECT_EQ(pipe->waitForBatch(), std::nullopt);
    runUntilIdle();
}

}  // namespace
