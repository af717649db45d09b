#include "registry/store/VXAccountsManager.h"
#include "registry/store/VXDataCollector.h"
#include "registry/store/VXSubmitMetric.h"
#include "registry/store/VXWattbook.h"

#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/launch/KQPowerTesting.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class VXDaemonHelpersTest : public KQTestEnvironment {};

// --- accounts manager

TEST_F(VXDaemonHelpersTest, SignOutCompletesAtOnceWithoutError) {
    bool called = false;
    VXAccountsManager::sharedInstance()->signOutAccountsWithKillQueueCompletion(
        true, KQQueue::main(), [&](const KQErrorRef& error) {
            called = true;
            EXPECT_EQ(error, nullptr);
        });
    EXPECT_TRUE(called);  // before any queue work ran
}

TEST_F(VXDaemonHelpersTest, PendingCompletionsGetTheStoredErrorOnceAndTheBatchEnds) {
    auto manager = VXAccountsManager::sharedInstance();
    std::vector<std::string> calls;
    auto completion = [&](const std::string& name) {
        return [&calls, name](const KQErrorRef& error) { calls.push_back(name + (error ? " error" : " ok")); };
    };
    EXPECT_TRUE(manager->_addCompletionBlock(completion("first")));
    EXPECT_FALSE(manager->_addCompletionBlock(completion("second")));
    EXPECT_FALSE(manager->_addCompletionBlock(nullptr));
    manager->setError(KQError::make("test", 1));

    manager->fireCompletionBlocks();
    EXPECT_TRUE(manager->alreadySignedOut());
    EXPECT_THAT(calls, ElementsAre("first error", "second error"));

    // Taken out: a new batch starts, and the error does not linger.
    EXPECT_TRUE(manager->_addCompletionBlock(completion("third")));
    manager->reset();
    EXPECT_FALSE(manager->alreadySignedOut());
    EXPECT_THAT(calls, ElementsAre("first error", "second error", "third ok"));
}

// --- data collector

TEST_F(VXDaemonHelpersTest, CollectorExistsOnlyAfterCreationAndCountsFromOne) {
    EXPECT_EQ(VXDataCollector::sharedInstance(), nullptr);
    auto collector = VXDataCollector::createSharedInstance();
    EXPECT_EQ(VXDataCollector::createSharedInstance(), collector);
    EXPECT_EQ(VXDataCollector::sharedInstance(), collector);

    EXPECT_EQ(collector->incrementCounterForKey(VXDataCollectorBTPairingRetryCountKey), KQValue(1));
    EXPECT_EQ(collector->incrementCounterForKey(VXDataCollectorBTPairingRetryCountKey), KQValue(2));
    EXPECT_TRUE(collector->getValueForKey(VXDataCollectorBTPairingRetryCountKey).isSigned());

    collector->setValueForKey(KQValue(int32_t{INT32_MAX}), "wrap");
    EXPECT_EQ(collector->incrementCounterForKey("wrap"), KQValue(int32_t{INT32_MIN}));

    collector->setValueForKey(7, VXDataCollectorMigrationQLXDisconnectCountKey);
    collector->reset();
    EXPECT_TRUE(collector->getValueForKey(VXDataCollectorMigrationQLXDisconnectCountKey).isNil());
    EXPECT_TRUE(collector->getValueForKey(VXDataCollectorBTPairingRetryCountKey).isNil());
}

// --- power-log timing

TEST_F(VXDaemonHelpersTest, PairingFromUnpairedToPairedLogsOneEventWithEachStep) {
    VXWattbook::logStateWithEvent("unpaired", "restarted");
    advance(4);
    VXWattbook::logStateWithEvent("discovering", "start");
    advance(2.5);
    VXWattbook::logStateWithEvent("linking", "found");
    advance(7);
    EXPECT_THAT(KQPowerTesting::powerLogEvents(), IsEmpty());
    VXWattbook::logStateWithEvent("paired", "linked");

    auto events = KQPowerTesting::powerLogEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].agent, 1);
    EXPECT_EQ(events[0].eventName, "PairingStepDurations");
    EXPECT_EQ(events[0].payload, (KQDictionary{{"unpaired.start.discovering.000", 0.0},
                                               {"discovering.found.linking.001", 2.5},
                                               {"linking.linked.paired.002", 7.0},
                                               {"platform", "companion"}}));

    // Timing ended: further steps log nothing until the next "unpaired".
    VXWattbook::logStateWithEvent("unpairing", "unpair");
    VXWattbook::logStateWithEvent("paired", "again");
    EXPECT_EQ(KQPowerTesting::powerLogEvents().size(), 1u);
}

TEST_F(VXDaemonHelpersTest, AbortedPairingEndsAtUnpairedAndPairedAloneLogsNothing) {
    VXWattbook::logStateWithEvent("paired", "restarted");
    EXPECT_THAT(KQPowerTesting::powerLogEvents(), IsEmpty());

    VXWattbook::logStateWithEvent("unpaired", "start");
    VXWattbook::logStateWithEvent("unpaired", "cancel");
    auto events = KQPowerTesting::powerLogEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, (KQDictionary{{"unpaired.cancel.unpaired.000", 0.0}, {"platform", "companion"}}));
}

// --- metric submission

class SmallRecord : public WPCodable {
    KQ_CLASS(SmallRecord, WPCodable)
    WP_MESSAGE_FACTORIES(SmallRecord)

    void setCode(uint32_t v) { code_.set(v); }
    const WPFieldTable& fieldTable() const override {
        static const WPFieldTable table{wpField<WPFieldKind::UInt32, &SmallRecord::code_>(1, "code")};
        return table;
    }

protected:
    SmallRecord() = default;

private:
    WPOptional<uint32_t> code_;
};

TEST_F(VXDaemonHelpersTest, SubmitMetricReportsItsOutcome) {
    auto record = SmallRecord::init();
    record->setCode(3);
    const uint32_t ours = OWDMetricIdentifier(VXMetricComponentID, 7);

    EXPECT_TRUE(VXSubmitMetric(ours, record));
    auto sent = KQDiagnosticsTesting::submittedMetrics(ours);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].componentId, 54u);
    EXPECT_EQ(sent[0].className, "SmallRecord");
    EXPECT_EQ(log().count("Metric SmallRecord submission SUCCESS "), 1u);

    KQDiagnosticsTesting::failNextSubmission();
    EXPECT_FALSE(VXSubmitMetric(ours, record));
    EXPECT_EQ(log().count("Metric SmallRecord submission FAILURE "), 1u);

    // Another component's identifier gets no container from our connection.
    EXPECT_FALSE(VXSubmitMetric(OWDMetricIdentifier(55, 1), record));
    EXPECT_EQ(log().count("Could not create report container for metric SmallRecord "), 1u);
    EXPECT_EQ(KQDiagnosticsTesting::submittedMetrics().size(), 1u);
}

} // namespace
