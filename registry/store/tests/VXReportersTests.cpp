#include "registry/store/OWDVeskaRegistryPairingAttemptReport.h"
#include "registry/store/VXAggregateReporter.h"
#include "registry/store/VXPairingReport.h"
#include "registry/store/VXPairingReporter.h"

#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/store/tests/VXMetricRecordFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Counters = std::map<std::string, int64_t>;

class VXAggregateReporterTest : public KQTestEnvironment {};

TEST_F(VXAggregateReporterTest, EachReportCountsItsKey) {
    const struct {
        const char* what;
        std::function<void()> report;
        const char* key;
    } rows[] = {
        {"named error", [] { VXAggregateReporter::reportError(0); }, "qipcError"},
        {"last named error", [] { VXAggregateReporter::reportError(36); }, "pairedDeviceNotCompatibleWithQuickSwitch"},
        {"code 20 has no name", [] { VXAggregateReporter::reportError(20); }, "missingError20"},
        {"code 17 has no name", [] { VXAggregateReporter::reportError(17); }, "missingError17"},
        {"beyond the table", [] { VXAggregateReporter::reportError(37); }, "missingError37"},
        {"unpair reason", [] { VXAggregateReporter::reportUnpairReason(3); }, "unpairReasonRestoredFromBackup"},
        {"unpair reason 0", [] { VXAggregateReporter::reportUnpairReason(0); }, "missingUnpairReason0"},
        {"unpair reason 4", [] { VXAggregateReporter::reportUnpairReason(4); }, "missingUnpairReason4"},
        {"remote error",
         [] { VXAggregateReporter::reportRemoteErrorWithReason(15, std::string("watchReset")); },
         "remoteUnpair.qlxUnpairRequestError.watchReset"},
        {"remote error without reason",
         [] { VXAggregateReporter::reportRemoteErrorWithReason(99, std::nullopt); },
         "remoteUnpair.missingError99.(null)"},
        {"client abort",
         [] { VXAggregateReporter::reportAbortPairingClientReason("/Applications/Zizazi.app/Zizazi", std::string("User")); },
         "pairingAborted.Zizazi.User"},
        {"client abort, bare name",
         [] { VXAggregateReporter::reportAbortPairingClientReason("My Setup", std::nullopt); },
         "pairingAborted.My Setup.(null)"},
        {"reconnect", [] { VXAggregateReporter::reportQIPCReconnectSuccess(); }, "qipcReconnectSuccess"},
        {"success", [] { VXAggregateReporter::reportPairingSuccess(); }, "pairSuccess"},
        {"failure without string", [] { VXAggregateReporter::reportPairingFailureWithReportString(std::nullopt); },
         "pairFailure"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KQDiagnosticsTesting::reset();
        row.report();
        EXPECT_EQ(KQDiagnosticsTesting::counters(), (Counters{{std::string("com.orvane.bluetoothregistry.") + row.key, 1}}));
    }
}

// --- pairing reporter

class VXPairingReporterTest : public KQTestEnvironment {
protected:
    std::shared_ptr<OWDVeskaRegistryPairingAttemptReport> submitAndFetch(const std::shared_ptr<VXPairingReport>& report) {
        VXPairingReporter::submitReport(report);
        runUntilIdle();
        auto sent = KQDiagnosticsTesting::submittedMetrics(0x360000);
        if (sent.size() != 1) return nullptr;
        EXPECT_EQ(sent[0].componentId, 54u);
        return std::dynamic_pointer_cast<OWDVeskaRegistryPairingAttemptReport>(sent[0].record);
    }
};

TEST_F(VXPairingReporterTest, ASuccessCountsOnceAndSendsTheAlwaysPresentFields) {
    auto record = submitAndFetch(VXPairingReport::init());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(KQDiagnosticsTesting::counters(), (Counters{{"com.orvane.bluetoothregistry.pairSuccess", 1}}));
    // No serial (19), dropouts -1 (23), strings null but for none.
    EXPECT_EQ(encodedFieldNumbers(*record), (std::vector<uint32_t>{2, 3, 4, 5, 6, 11, 12, 14, 15, 16, 24, 25}));
    EXPECT_EQ(record->reason(), 0u);
    EXPECT_EQ(record->pairingType(), 1u);

    // The outcome is a private argument, the record a public one.
    const auto lines = log().lines("pairingreporter");
    auto sending = std::find_if(lines.begin(), lines.end(), [](const KQLogLine& line) {
        return line.publicText == "Sending report via VXPairingReporter";
    });
    ASSERT_NE(sending, lines.end());
    ASSERT_NE(sending + 1, lines.end());
    EXPECT_EQ((sending + 1)->fullText.rfind("Metric submission SUCCESS <OWDVeskaRegistryPairingAttemptReport: ", 0), 0u);
    EXPECT_EQ((sending + 1)->publicText.rfind("Metric submission <private> <OWDVeskaRegistryPairingAttemptReport: ", 0),
              0u);
}

TEST_F(VXPairingReporterTest, AFailureCountsTheFailureAndItsStringAndCopiesEveryFact) {
    auto report = VXPairingReport::init();
    report->setSubreasonWithPairingError(vxGetPairingError(7));
    report->setProcessName("Zizazi");
    report->setAbortPairingReason("User");
    report->setTrovikBuild(std::string("21A100"));
    report->setTrovikHardware(std::string("Wrist67,11"));
    report->setTrovikMaxPairingVersion(-2);
    report->setFinalScreenName(std::string("Welcome"));
    report->setFinalDurationSeconds(90);
    report->setAttemptCounter(2);
    report->setSwitchCounter(5);
    report->setPairedDeviceCount(1);
    report->setTrovikSerial(std::string("SER"));
    report->setTrovikEnclosureMaterial(9);
    report->setTrovikBuildtype(std::string("user"));
    report->setLossOfQLXConnectivity(0x100000003);
    report->setBtPairingRetryCount(4);
    report->incrementIncorrectPINcount();
    report->setPairingType(2);

    auto record = submitAndFetch(report);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(KQDiagnosticsTesting::counters(), (Counters{{"com.orvane.bluetoothregistry.pairFailure", 1},
                                                          {"com.orvane.bluetoothregistry.btPairError", 1}}));
    EXPECT_EQ(encodedFieldNumbers(*record),
              (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 21, 23, 24, 25}));
    EXPECT_EQ(record->reason(), 1u);
    EXPECT_EQ(record->subreason(), 37u);
    EXPECT_EQ(record->pairingType(), 2u);
    EXPECT_EQ(record->incorrectPINcount(), 1u);
    EXPECT_EQ(record->processName(), "Zizazi");
    EXPECT_EQ(record->abortPairingReason(), "User");
    EXPECT_EQ(record->trovikBuild(), "21A100");
    EXPECT_EQ(record->trovikHardware(), "Wrist67,11");
    EXPECT_EQ(record->trovikMaxPairingVersion(), 0xFFFFFFFEu);
    EXPECT_EQ(record->finalScreenName(), "Welcome");
    EXPECT_EQ(record->finalDurationSeconds(), 90u);
    EXPECT_EQ(record->attemptCounter(), 2u);
    EXPECT_EQ(record->switchCounter(), 5u);
    EXPECT_EQ(record->pairedDeviceCount(), 1u);
    EXPECT_EQ(record->trovikSerial(), "SER");
    EXPECT_EQ(record->trovikEnclosureMaterial(), 9u);
    EXPECT_EQ(record->trovikBuildtype(), "user");
    EXPECT_EQ(record->lossOfQLXConnectivity(), 3u);
    EXPECT_EQ(record->btPairingRetryCount(), 4u);
    EXPECT_TRUE(record->isEqual(*VXPairingReporter::attemptReportFromReport(*report)));
}

TEST_F(VXPairingReporterTest, TheAutomationPreferenceIsReadOnceAndOverridesTheReport) {
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.veskapathmate.automationhelper",
                                                    "_ShowInternalAutomationUI", KQValue(true));
    auto report = VXPairingReport::init();
    report->setIsAutomated(false);
    auto record = submitAndFetch(report);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(report->isAutomated());
    EXPECT_TRUE(record->isAutomated());

    // Later changes of the preference go unseen by this process.
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.veskapathmate.automationhelper",
                                                    "_ShowInternalAutomationUI", KQValue(false));
    EXPECT_TRUE(VXPairingReporter::isAutomated());
}

TEST_F(VXPairingReporterTest, ARefusedSubmissionIsLoggedAsAFailure) {
    KQDiagnosticsTesting::failNextSubmission();
    auto report = VXPairingReport::init();
    report->setIsAutomated(true);
    VXPairingReporter::submitReport(report);
    EXPECT_FALSE(log().contains("Sending report via VXPairingReporter"));  // off the caller's queue
    runUntilIdle();
    EXPECT_FALSE(report->isAutomated());
    EXPECT_TRUE(log().contains("Metric submission FAILURE "));
    EXPECT_TRUE(VXPairingReporter::sharedServerConnection()->blockOnConfiguration());
    EXPECT_EQ(VXPairingReporter::sharedServerConnection()->componentId(), 54u);
}

}  // namespace
