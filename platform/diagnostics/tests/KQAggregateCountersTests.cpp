/*
 * Writes through KQAggregateCounters and reads back through KQDiagnosticsTesting, for scalar
 * counters and for pushed distributions. Some checks count all stored keys, so each test needs to
 * start with an empty store.
 */
#include "platform/diagnostics/KQAggregateCounters.h"

#include <limits>

#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class AggregateCountersTest : public KQTestEnvironment {};

constexpr const char* kKey = "com.orvane.bluetoothregistry.pairFailure";

TEST_F(AggregateCountersTest, AddSetAndClearScalarKeys) {
    EXPECT_FALSE(KQDiagnosticsTesting::counterValue(kKey));
    KQAggregateCounters::incrementValue(kKey);  // a missing key starts at 0
    KQAggregateCounters::addValue(kKey, 4);
    EXPECT_EQ(KQDiagnosticsTesting::counterValue(kKey), 5);
    // Counters are signed and may fall below zero: 5 - 7 gives -2.
    KQAggregateCounters::addValue(kKey, -7);
    EXPECT_EQ(KQDiagnosticsTesting::counterValue(kKey), -2);

    KQAggregateCounters::setValue("com.orvane.VeskaRegistry.isPaired", 1);
    EXPECT_EQ(KQDiagnosticsTesting::counters().size(), 2u);

    KQAggregateCounters::clear(kKey);
    EXPECT_FALSE(KQDiagnosticsTesting::counterValue(kKey));
    // An empty key is ignored: only the isPaired counter is left, so the size is 1 and not 2.
    KQAggregateCounters::addValue("", 1);
    EXPECT_EQ(KQDiagnosticsTesting::counters().size(), 1u);
}

TEST_F(AggregateCountersTest, AddingSaturatesInsteadOfWrapping) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // One step below the limit, so adding 5 would overflow by 4; the sum stops at kMax instead,
    // and "down" mirrors this at kMin.
    KQAggregateCounters::setValue("up", kMax - 1);
    KQAggregateCounters::addValue("up", 5);
    KQAggregateCounters::setValue("down", kMin + 1);
    KQAggregateCounters::addValue("down", -5);
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("up"), kMax);
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("down"), kMin);
}

TEST_F(AggregateCountersTest, DistributionsKeepPushedValuesInOrder) {
    KQAggregateCounters::pushValue("com.test.wait", 1.5);
    KQAggregateCounters::pushValue("com.test.wait", 0.25);
    // Both values are exact in binary, so comparing doubles with == is sound here; 1.5 before 0.25
    // shows push order, not sorting.
    EXPECT_EQ(KQDiagnosticsTesting::distributionValues("com.test.wait"), (std::vector<double>{1.5, 0.25}));
    KQAggregateCounters::clear("com.test.wait");
    EXPECT_TRUE(KQDiagnosticsTesting::distributionValues("com.test.wait").empty());
}

}  // namespace
