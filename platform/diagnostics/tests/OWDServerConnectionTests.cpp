/*
 * Sends metrics through a connection and its container, or through OWDPostMetric, and inspects
 * what KQDiagnosticsTesting kept. A container must come from a connection of the matching
 * component and be given a record before it is submitted. Failed calls answer false or null and
 * leave nothing among the submitted metrics.
 */
#include "platform/diagnostics/OWDServerConnection.h"

#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// A pairing-attempt-like record: enough fields to see what was sent.
class TestAttemptReport : public WPCodable {
    KQ_CLASS(TestAttemptReport, WPCodable)
    WP_MESSAGE_FACTORIES(TestAttemptReport)

    uint32_t reason() const { return _reason.value; }
    // Changes only this object; the first test relies on that to show that a submitted metric is
    // detached from its source.
    void setReason(uint32_t v) { _reason.set(v); }
    void setProcessName(std::string v) { _processName = std::move(v); }

    const WPFieldTable& fieldTable() const override {
        // Static, because the caller receives a reference that must stay valid after the return.
        static const WPFieldTable table{
            wpField<WPFieldKind::UInt32, &TestAttemptReport::_reason>(1, "reason"),
            wpField<WPFieldKind::String, &TestAttemptReport::_processName>(2, "processName"),
        };
        return table;
    }

protected:
    TestAttemptReport() = default;

private:
    WPOptional<uint32_t> _reason;
    std::optional<std::string> _processName;
};

// Leaves processName unset, so a test that wants it sets it itself.
std::shared_ptr<TestAttemptReport> report(uint32_t reason) {
    auto r = TestAttemptReport::init();
    r->setReason(reason);
    return r;
}

class DiagnosticsMetricsTest : public KQTestEnvironment {};

TEST_F(DiagnosticsMetricsTest, SubmittedRecordIsKeptUnderItsIdentifierAsSent) {
    auto connection = OWDServerConnection::initWithComponentIdAndBlockOnConfiguration(54, true);
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->blockOnConfiguration());
    auto container = connection->newMetricContainerWithIdentifier(0x360000);
    ASSERT_TRUE(container);
    // The component sits above the low 16 bits: 54 is 0x36, so component 54 with number 0 gives
    // 0x360000.
    EXPECT_EQ(container->metricId(), OWDMetricIdentifier(54, 0));

    auto record = report(7);
    record->setProcessName("Zizazi");
    container->setMetric(record);
    EXPECT_TRUE(connection->submitMetric(container));
    record->setReason(9);  // too late: what was sent stays

    auto sent = KQDiagnosticsTesting::submittedMetrics(0x360000);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].componentId, 54u);
    EXPECT_EQ(sent[0].className, "TestAttemptReport");
    auto decoded = TestAttemptReport::initWithData(sent[0].bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->reason(), 7u);
    // The kept record must match the bytes, so it still holds reason 7 and not the later 9.
    EXPECT_TRUE(sent[0].record->isEqual(*decoded));
}

TEST_F(DiagnosticsMetricsTest, PostMetricTakesRecordsAndRawBytes) {
    EXPECT_TRUE(OWDPostMetric(0x470002, report(3)));
    EXPECT_TRUE(OWDPostMetric(0x470003, KQData{0x08, 0x01}));
    auto sent = KQDiagnosticsTesting::submittedMetrics();
    ASSERT_EQ(sent.size(), 2u);
    // The component is taken from the identifier: 0x470002 shifted right by 16 bits is 0x47.
    EXPECT_EQ(sent[0].componentId, 0x47u);
    EXPECT_EQ(sent[1].identifier, 0x470003u);
    EXPECT_EQ(sent[1].bytes, (KQData{0x08, 0x01}));
    // Raw bytes are kept unchanged and come with no record object.
    EXPECT_EQ(sent[1].record, nullptr);
}

TEST_F(DiagnosticsMetricsTest, FailuresAreAnsweredAndLoggedNeverRecorded) {
    // 62 is 0x3E, so this connection accepts 0x3E0001 but not 0x360000, whose upper part is 54.
    auto connection = OWDServerConnection::initWithComponentId(62);
    EXPECT_EQ(connection->newMetricContainerWithIdentifier(0x360000), nullptr);  // another component
    EXPECT_FALSE(connection->submitMetric(nullptr));
    EXPECT_FALSE(connection->submitMetric(connection->newMetricContainerWithIdentifier(0x3E0001)));  // no record
    EXPECT_FALSE(OWDPostMetric(0x0001, report(1)));  // no component
    EXPECT_EQ(OWDServerConnection::initWithComponentId(0), nullptr);

    // The forced failure is used up by one submission: report(1) is refused and report(2) goes
    // through, which leaves exactly one metric.
    KQDiagnosticsTesting::failNextSubmission();
    EXPECT_FALSE(OWDPostMetric(0x3E0001, report(1)));
    EXPECT_TRUE(OWDPostMetric(0x3E0001, report(2)));

    ASSERT_EQ(KQDiagnosticsTesting::submittedMetrics().size(), 1u);
    EXPECT_FALSE(log().linesAtLevel(KQLogLevel::Error).empty());
}

}  // namespace
