#include "registry/statemachine/VXStateMachineState.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/statemachine/VXStateMachineNames.h"
#include "registry/store/VXDataCollector.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class VXStateMachineStateTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        VXStateMachineState::setReportSubmitter(
            [this](const std::shared_ptr<VXPairingReport>& report) { submitted.push_back(report); });
    }
    void TearDown() override {
        VXStateMachineState::setReportSubmitter(nullptr);
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<VXStateMachineState> contextIn(const char* name) {
        auto state = VXStateMachineState::init();
        if (name) state->setCurrentStateName(std::string(name));
        return state;
    }

    std::vector<std::shared_ptr<VXPairingReport>> submitted;
};

struct ClassificationRow {
    const char* name;  // nullptr: no state name
    bool pairing, paired, unpaired, busy, okayToStart, allowConnection;
    uint16_t compatibility;
};

TEST_F(VXStateMachineStateTest, ClassifiesEveryStateNameAndNone) {
    const ClassificationRow rows[] = {
        // name                          P      D      U      B      O      A      C
        {nullptr,                        false, false, true,  false, true,  false, 0},
        {"unpaired",                     false, false, true,  false, true,  false, 0},
        {"paired",                       false, true,  false, false, false, false, 4},
        {"configure",                    true,  false, false, true,  false, true,  3},
        {"enablingDaemons",              true,  false, false, true,  false, false, 4},
        {"finalizePairing",              true,  true,  false, false, false, false, 4},
        {"compatibilityCheckState",      true,  false, false, true,  false, true,  1},
        {"compatibilityUpdateState",     true,  false, false, true,  false, true,  2},
        {"pairedCompatibilityUpdateState", false, true, false, false, false, false, 2},
        {"pairedConfigureState",         false, true,  false, false, false, false, 3},
        {"bluetoothDiscovering",         true,  false, false, true,  false, false, 0},
        {"bluetoothAdvertising",         true,  false, false, true,  true,  false, 0},
        {"completeBTQLXPairing",         true,  false, false, true,  false, false, 1},
        {"triggerRecoveryManager",       false, false, false, true,  false, false, 0},
        {"migrationCheckState",          false, true,  false, false, false, false, 1},
        {"trovikRespondToBluetoothPasscodePairingRequest", false, false, false, true, false, false, 0},
        {"trovikNotifyPasscodeNeeded",   false, false, false, true,  false, false, 0},
        {"companionNotifyPasscodeNeeded", false, false, false, true, false, false, 0},
        {"companionBackup",              false, false, false, true,  false, false, 0},
        {"QLXUnpairAllDevicesExcept",    false, false, false, true,  false, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name ? row.name : "(no name)");
        auto state = contextIn(row.name);
        EXPECT_EQ(state->isPairing(), row.pairing);
        EXPECT_EQ(state->isPaired(), row.paired);
        EXPECT_EQ(state->isUnpaired(), row.unpaired);
        EXPECT_EQ(state->isBusy(), row.busy);
        EXPECT_EQ(state->isOkayToStartOrRestartPairing(), row.okayToStart);
        EXPECT_EQ(state->shouldAllowConnectionDuringPairing(), row.allowConnection);
        EXPECT_EQ(state->compatibilityState(), row.compatibility);
    }
}

TEST_F(VXStateMachineStateTest, FirstPairingErrorWinsAndOnlyWhilePairing) {
    auto paired = contextIn("paired");
    paired->setPairingError(vxGetPairingError(22));
    EXPECT_FALSE(paired->isPairingErrorSet());
    EXPECT_EQ(paired->pairingError(), nullptr);

    auto state = contextIn("configure");
    state->setPairingError(vxGetPairingError(22));
    EXPECT_TRUE(log().contains("Setting pairing error: "));
    state->setPairingError(vxGetPairingError(27));
    EXPECT_TRUE(log().contains("Not setting pairing error"));

    const KQErrorRef error = state->pairingError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), VXPairingErrorDomain);
    EXPECT_EQ(error->code(), 22);
    EXPECT_EQ(error->userInfo().get("subreason").unsignedValue(), 23u);
    EXPECT_EQ(error->userInfo().get("reason").unsignedValue(), 2u);
    EXPECT_EQ(state->pairingReport()->tallydReportString(), "initialPropertySendFailure");
    EXPECT_TRUE(state->didPairingReportRecordAFailure());
    EXPECT_NE(state->description().find("Current State:configure Error:"), std::string::npos);
}

TEST_F(VXStateMachineStateTest, ClientAbortsMapProcessAndReasonToSubreasonAndError) {
    struct Row {
        const char* path;
        const char* reason;
        uint32_t subreason;
        int64_t errorCode;
    };
    const Row rows[] = {
        {"/Applications/Zizazi.app/Zizazi", "FailurePairing", 3, 19},
        {"/Applications/Zizazi.app/Zizazi", "VXPairedDeviceRegistryAbortPairingUserRequested", 1, 29},
        {"/Applications/Zizazi.app/Zizazi", "SomethingNew", 35, 19},
        {"/System/Setup.app/Setup", "ExpiredInBackground", 4, 19},
        {"/System/Setup.app/Setup", VXSetupUserTriggeredUnpairReason, 2, 29},
        {"/usr/libexec/brisveld", VXBrisvelAbortReasons[0], 11, 19},
        {"/usr/libexec/brisveld", VXBrisvelAbortReasons[6], 17, 19},
        {"/usr/bin/unlisted", "FailurePairing", 35, 19},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " " + row.reason);
        auto state = contextIn("bluetoothDiscovering");
        state->setPairingReportErrorForPairingClientReason(row.path, row.reason);
        const auto& report = state->pairingReport();
        EXPECT_EQ(report->subreason(), row.subreason);
        ASSERT_NE(report->originalError(), nullptr);
        EXPECT_EQ(report->originalError()->code(), row.errorCode);
        const std::string process = std::string(row.path).substr(std::string(row.path).rfind('/') + 1);
        EXPECT_EQ(report->processName(), process);
        EXPECT_EQ(report->abortPairingReason(), row.reason);
        EXPECT_EQ(report->tallydReportString(), "pairingAborted." + process + "." + row.reason);
    }

    auto notPairing = contextIn("paired");
    notPairing->setPairingReportErrorForPairingClientReason("/a/Zizazi", "FailurePairing");
    EXPECT_EQ(notPairing->pairingReport()->subreason(), 0u);

    auto already = contextIn("configure");
    already->setPairingError(vxGetPairingError(6));
    already->setPairingReportErrorForPairingClientReason("/a/Zizazi", "FailurePairing");
    EXPECT_EQ(already->pairingReport()->subreason(), 19u);
    EXPECT_FALSE(already->pairingReport()->processName());
    EXPECT_TRUE(log().contains("Not setting pairing report error because pairing report has already recorded"));
}

TEST_F(VXStateMachineStateTest, RemoteErrorsMapCodeAndReasonToSubreason) {
    struct Row {
        uint64_t code;
        std::optional<std::string> reason;
        uint32_t subreason;
        const char* reportString;  // nullptr: not checked
    };
    const Row rows[] = {
        {19, std::nullopt, 36, nullptr},
        {19, "FailureInActivation", 28, "remoteUnpair.pairingAborted.FailureInActivation"},
        {19, "UserDismissedSetupBecauseOfTroubleConnecting", 9, nullptr},
        {19, "NotInTheTable", 36, nullptr},
        {29, "x", 2, "remoteUnpair.abortPairingUserRequested.x"},
        {0, "x", 30, nullptr},
        {27, "x", 34, nullptr},
        {3, "x", 200, "remoteUnpair.notInIdleStateError.x"},
        {17, "x", 200, "remoteUnpair.activationError.x"},
        {20, "x", 200, "remoteUnpair.missingError20.x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        auto state = contextIn("compatibilityUpdateState");
        state->setPairingReportErrorForRemoteErrorWithReason(row.code, row.reason);
        EXPECT_EQ(state->pairingReport()->subreason(), row.subreason);
        EXPECT_EQ(state->pairingReport()->originalError(), nullptr);
        if (row.reportString) {
            EXPECT_EQ(state->pairingReport()->tallydReportString(), row.reportString);
        }
    }

    auto already = contextIn("configure");
    already->setPairingReportErrorForRemoteErrorWithReason(29, "first");
    already->setPairingReportErrorForRemoteErrorWithReason(0, "second");
    EXPECT_EQ(already->pairingReport()->subreason(), 2u);
    EXPECT_EQ(already->pairingReport()->abortPairingReason(), "first");
    EXPECT_TRUE(log().contains("Not setting pairing remote error because pairing report has already recorded"));
}

TEST_F(VXStateMachineStateTest, SubmissionFillsTheReportOnceAndRefusesASecond) {
    VXDataCollector::createSharedInstance()->setValueForKey(KQValue(3), VXDataCollectorBTPairingRetryCountKey);
    auto state = contextIn("finalizePairing");
    state->setRemoteDeviceBuild(std::string("21A100"));
    state->setScreenName(std::string("Welcome"));
    state->setQlxDisconnectCounter(4);
    state->setPairingStartTime(KQDate::dateWithTimeIntervalSinceReferenceDate(kStartWallTime));
    advance(90.7);

    state->submitPairingReportWithPairingAttemptCounterAndSwitchCounterAndPairedDeviceCountAndTrovikHardwareAndTrovikSerialAndBuildTypeAndEnclosureMaterialShouldLogOnly(
        2, 5, 1, std::string("Wrist67,11"), std::string("SER"), std::string("user"), 9, false);
    ASSERT_EQ(submitted.size(), 1u);
    const auto& report = submitted[0];
    EXPECT_TRUE(report->submitted());
    EXPECT_EQ(report->attemptCounter(), 2u);
    EXPECT_EQ(report->switchCounter(), 5u);
    EXPECT_EQ(report->pairedDeviceCount(), 1u);
    EXPECT_EQ(report->trovikBuild(), "21A100");
    EXPECT_EQ(report->trovikHardware(), "Wrist67,11");
    EXPECT_EQ(report->trovikSerial(), "SER");
    EXPECT_EQ(report->trovikBuildtype(), "user");
    EXPECT_EQ(report->trovikEnclosureMaterial(), 9u);
    EXPECT_EQ(report->finalScreenName(), "Welcome");
    EXPECT_EQ(report->lossOfQLXConnectivity(), 4);
    EXPECT_EQ(report->finalDurationSeconds(), 90u);
    EXPECT_EQ(report->btPairingRetryCount(), 3u);
    EXPECT_EQ(state->qlxDisconnectCounter(), -1);
    EXPECT_TRUE(log().contains("Submitting pairing report: "));

    state->submitPairingReportWithPairingAttemptCounterAndSwitchCounterAndPairedDeviceCountAndTrovikHardwareAndTrovikSerialAndBuildTypeAndEnclosureMaterialShouldLogOnly(
        3, 0, 0, std::nullopt, std::nullopt, std::nullopt, 0, false);
    EXPECT_EQ(submitted.size(), 1u);
    EXPECT_EQ(report->attemptCounter(), 2u);
    EXPECT_TRUE(log().contains("Pairing report already submitted: "));
}

TEST_F(VXStateMachineStateTest, LogOnlySubmissionSendsNothingAndNeedsNoStartTime) {
    auto state = contextIn("configure");
    state->submitPairingReportWithPairingAttemptCounterAndSwitchCounterAndPairedDeviceCountAndTrovikHardwareAndTrovikSerialAndBuildTypeAndEnclosureMaterialShouldLogOnly(
        1, 0, 0, std::nullopt, std::nullopt, std::nullopt, 0, true);
    EXPECT_TRUE(submitted.empty());
    EXPECT_TRUE(state->pairingReport()->submitted());
    EXPECT_EQ(state->pairingReport()->finalDurationSeconds(), 0u);
    EXPECT_EQ(state->pairingReport()->btPairingRetryCount(), 0u);  // no collector yet
    EXPECT_TRUE(log().contains("Log only- NOT submitting pairing report: "));
}

TEST_F(VXStateMachineStateTest, ArchiveRoundTripKeepsEveryPersistedKeyAndNothingElse) {
    const KQUUID deviceID = KQUUID::random();
    auto state = contextIn("pairedConfigureState");
    state->setDeviceID(deviceID);
    state->setAdvertisedName(std::string("Watch ABC"));
    state->setIsPairingVersionMismatched(true);
    state->setRemotePairingVersion((int64_t{1} << 32) + 7);  // archived as 32 bits
    state->setIsPairingClientProcessMonitoringDisabled(true);
    state->setTrovikCompatibilityState(3);
    state->setLastCompatibilityDialogDisplayDate(KQDate::dateWithTimeIntervalSinceReferenceDate(1000));
    state->setPairingStartEventName(std::string(VXStateMachineEventQIPCTrovikOOBPairRequest));
    state->setRemoteDeviceBuild(std::string("21A100"));
    state->setScreenName(std::string("Passcode"));
    state->setPairingStartTime(KQDate::dateWithTimeIntervalSinceReferenceDate(2000));
    state->pairingReport()->setSubreason(38);
    state->pairingReport()->incrementIncorrectPINcount();
    // Not persisted:
    state->setIsBluetoothOn(true);
    state->setQlxDisconnectCounter(12);
    state->setStartupEventQueue(std::nullopt);
    state->setOperationOOBKey(KQData{1, 2, 3});

    KQErrorRef error;
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(state), &error);
    ASSERT_TRUE(data) << (error ? error->description() : "");
    auto decoded = KQKeyedUnarchiver::unarchivedObjectOfClass(VXStateMachineState::kqClass(), *data, &error)
                       .objectAs<VXStateMachineState>();
    ASSERT_NE(decoded, nullptr) << (error ? error->description() : "");

    EXPECT_EQ(decoded->currentStateName(), "pairedConfigureState");
    EXPECT_EQ(decoded->deviceID(), deviceID);
    EXPECT_EQ(decoded->advertisedName(), "Watch ABC");
    EXPECT_TRUE(decoded->isPairingVersionMismatched());
    EXPECT_EQ(decoded->remotePairingVersion(), 7);
    EXPECT_TRUE(decoded->isPairingClientProcessMonitoringDisabled());
    EXPECT_EQ(decoded->trovikCompatibilityState(), 3);
    EXPECT_EQ(decoded->lastCompatibilityDialogDisplayDate(), KQDate::dateWithTimeIntervalSinceReferenceDate(1000));
    EXPECT_EQ(decoded->pairingStartEventName(), "QIPCTrovikOOBPairRequest");
    EXPECT_EQ(decoded->remoteDeviceBuild(), "21A100");
    EXPECT_EQ(decoded->screenName(), "Passcode");
    EXPECT_EQ(decoded->pairingStartTime(), KQDate::dateWithTimeIntervalSinceReferenceDate(2000));
    EXPECT_EQ(decoded->pairingReport()->subreason(), 38u);
    EXPECT_EQ(decoded->pairingReport()->incorrectPINcount(), 1u);

    EXPECT_FALSE(decoded->isBluetoothOn());
    EXPECT_EQ(decoded->qlxDisconnectCounter(), -1);
    ASSERT_TRUE(decoded->startupEventQueue());  // a decoded context starts up again
    EXPECT_TRUE(decoded->startupEventQueue()->empty());
    EXPECT_FALSE(decoded->operationOOBKey());
}

TEST_F(VXStateMachineStateTest, ArchiveWithoutReportDecodesWithAFreshReport) {
    auto state = contextIn("configure");
    state->setPairingReport(nullptr);
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(state));
    ASSERT_TRUE(data);
    auto decoded = KQKeyedUnarchiver::unarchivedObjectOfClass(VXStateMachineState::kqClass(), *data)
                       .objectAs<VXStateMachineState>();
    ASSERT_NE(decoded, nullptr);
    ASSERT_NE(decoded->pairingReport(), nullptr);
    EXPECT_EQ(decoded->pairingReport()->tallydReportString(), "pairSuccess");
    EXPECT_FALSE(decoded->deviceID());
}

// Without a test's own submitter, finished attempts reach the pairing reporter.
class VXStateMachineStateReporterTest : public KQTestEnvironment {};

TEST_F(VXStateMachineStateReporterTest, FinishedAttemptsReachThePairingReporter) {
    auto state = VXStateMachineState::init();
    state->setCurrentStateName(std::string("finalizePairing"));
    state->setPairingReportErrorForRemoteErrorWithReason(7, std::nullopt);
    state->submitPairingReportWithPairingAttemptCounterAndSwitchCounterAndPairedDeviceCountAndTrovikHardwareAndTrovikSerialAndBuildTypeAndEnclosureMaterialShouldLogOnly(
        1, 0, 1, std::nullopt, std::nullopt, std::nullopt, 0, false);
    runUntilIdle();
    EXPECT_EQ(KQDiagnosticsTesting::submittedMetrics(0x360000).size(), 1u);
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.bluetoothregistry.pairFailure"), 1);
}

}  // namespace
