#include "registry/store/VXPairingReport.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class VXPairingReportTest : public KQTestEnvironment {};

TEST_F(VXPairingReportTest, FirstSubreasonWinsAndDerivesTheReason) {
    auto report = VXPairingReport::init();
    report->setSubreason(0);  // nothing recorded: a later subreason still counts
    report->setSubreason(38);
    EXPECT_EQ(report->subreason(), 38u);
    EXPECT_EQ(report->reason(), 0u);
    EXPECT_TRUE(report->isErrorSet());
    report->setSubreason(19);
    EXPECT_EQ(report->subreason(), 38u);

    auto unknown = VXPairingReport::init();
    unknown->setSubreason(77);
    EXPECT_EQ(unknown->reason(), 200u);

    EXPECT_EQ(log().count("Initialized new VXPairingReport"), 2u);
    EXPECT_EQ(log().count("Set subreason: Reason: VXPairingReportReasonSuccessOrUserAbort\tSubreason: "
                          "VXPairingReportSubreasonCompanionBluetoothBadPIN\t"),
              1u);
}

TEST_F(VXPairingReportTest, SubreasonTableGivesNamesAndReasons) {
    const struct {
        uint32_t subreason;
        const char* name;  // nullptr: no name
        uint32_t reason;
    } rows[] = {
        {0, "VXPairingReportSubreasonSuccess", 0},
        {1, "VXPairingReportSubreasonCompanionUserAbort", 0},
        {2, "VXPairingReportSubreasonTrovikUserAbort", 0},
        {3, "VXPairingReportSubreasonZizaziResigned", 0},
        {4, "VXPairingReportSubreasonSetupResigned", 0},
        {5, "VXPairingReportSubreasonCompanionBluetoothTurnedOff", 0},
        {6, "VXPairingReportSubreasonCompanionVersionOld", 0},
        {7, "VXPairingReportSubreasonSoftwareUpdateAbort", 0},
        {8, "VXPairingReportSubreasonManagedConfigRestriction", 0},
        {9, "VXPairingReportSubreasonTrovikTroubleConnectingAbort", 0},
        {10, "VXPairingReportSubreasonCompanionTroubleConnectingAbort", 0},
        {11, "VXPairingReportSubreasonBrisvelMissingInfo", 5},
        {12, "VXPairingReportSubreasonBrisvelKeyStorage", 5},
        {13, "VXPairingReportSubreasonBrisvelKeyCreation", 5},
        {14, "VXPairingReportSubreasonBrisvelSendRequest", 5},
        {15, "VXPairingReportSubreasonBrisvelSendResponse", 5},
        {16, "VXPairingReportSubreasonBrisvelResponseTimeout", 5},
        {17, "VXPairingReportSubreasonBrisvelResponseCreation", 5},
        {18, "VXPairingReportSubreasonCompanionBluetoothDiscoveryTimeout", 1},
        {19, "VXPairingReportSubreasonCompanionBluetoothConnectTimeout", 1},
        {20, "VXPairingReportSubreasonCompanionQLXConnectTimeout", 1},
        {21, "VXPairingReportSubreasonCompanionInitialPropertyReceiveTimeout", 1},
        {22, "VXPairingReportSubreasonTrovikInitialPropertyReceiveTimeout", 1},
        {23, "VXPairingReportSubreasonVeskaRegistryCompanionMessageSendFailure", 2},
        {24, "VXPairingReportSubreasonVeskaRegistryTrovikMessageSendFailure", 2},
        {25, "VXPairingReportSubreasonZizaziCompanionMessageSendFailure", 2},
        {26, "VXPairingReportSubreasonSetupTrovikSendFailure", 2},
        {27, nullptr, 200},
        {28, nullptr, 200},
        {29, "VXPairingReportSubreasonCompanionPairingClientDied", 4},
        {30, "VXPairingReportSubreasonTrovikPairingClientDied", 4},
        {31, "VXPairingReportSubreasonCompanionVeskaRegistryDied", 4},
        {32, "VXPairingReportSubreasonTrovikVeskaRegistryDied", 4},
        {33, "VXPairingReportSubreasonCompanionFileWriteError", 4},
        {34, "VXPairingReportSubreasonTrovikFileWriteError", 4},
        {35, "VXPairingReportSubreasonCompanionClientAbort", 5},
        {36, "VXPairingReportSubreasonTrovikClientAbort", 5},
        {37, "VXPairingReportSubreasonCompanionBluetoothConnectFailure", 1},
        {38, "VXPairingReportSubreasonCompanionBluetoothBadPIN", 0},
        {39, nullptr, 1},
        {40, nullptr, 200},
        {41, nullptr, 200},
        {42, nullptr, 200},
        {43, "VXPairingReportSubreasonAlreadyPairedWithDevice", 0},
        {44, nullptr, 200},
        {199, nullptr, 200},
        {200, "VXPairingReportSubreasonOther", 200},
        {201, nullptr, 200},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.subreason);
        const char* name = VXPairingReport::subreasonName(row.subreason);
        EXPECT_EQ(name ? std::string(name) : std::string("-"), row.name ? row.name : "-");
        auto report = VXPairingReport::init();
        report->setSubreason(row.subreason);
        EXPECT_EQ(report->subreason(), row.subreason);
        EXPECT_EQ(report->reason(), row.subreason == 0 ? 0u : row.reason);
    }

    const struct {
        uint32_t value;
        const char* reason;
    } reasons[] = {
        {0, "VXPairingReportReasonSuccessOrUserAbort"}, {1, "VXPairingReportReasonInitialTimeout"},
        {2, "VXPairingReportReasonMessageSendFailure"}, {3, nullptr},
        {4, "VXPairingReportReasonCrashWriteFailure"},  {5, "VXPairingReportReasonNonuserAbort"},
        {200, "VXPairingReportReasonOther"},            {6, nullptr},
    };
    for (const auto& row : reasons) {
        const char* name = VXPairingReport::reasonName(row.value);
        EXPECT_EQ(name ? std::string(name) : std::string("-"), row.reason ? row.reason : "-") << row.value;
    }
    EXPECT_STREQ(VXPairingReport::attemptTypeName(1), "VXPairingReportAttemptTypeMagic");
    EXPECT_STREQ(VXPairingReport::attemptTypeName(2), "VXPairingReportAttemptTypePIN");
    EXPECT_EQ(VXPairingReport::attemptTypeName(0), nullptr);
}

TEST_F(VXPairingReportTest, PairingErrorTableGivesReportStringAndSubreason) {
    const struct {
        int64_t code;
        const char* string;
        uint32_t subreason;
    } rows[] = {
        {0, "qipcError", 29},
        {1, "alreadyPairedError", 43},
        {2, "multiplePairError", 200},
        {3, "notInIdleStateError", 200},
        {4, "unknownDeviceError", 200},
        {5, "internalError", 200},
        {6, "connectTimeoutError", 19},
        {7, "btPairError", 37},
        {8, "lostQIPCError", 29},
        {9, "btTurnedOffError", 5},
        {10, "pairRequestTimeoutError", 200},
        {11, "restartedError", 31},
        {12, "btPairTimeoutError", 19},
        {13, "qlxConnectTimeoutError", 20},
        {14, "ipsTimeoutError", 21},
        {15, "qlxUnpairRequestError", 2},
        {16, "qipcPairUnpairRequestError", 200},
        {17, "missingError17", 200},
        {18, "daemonEnableError", 200},
        {19, "pairingAborted", 35},
        {20, "missingError20", 200},
        {21, "busyPairingOrUnpairing", 200},
        {22, "initialPropertySendFailure", 23},
        {23, "bluetoothUnpairTimeout", 200},
        {24, "trovikStateChangeRequestFailedToSend", 23},
        {25, "companionVersionTooOldForTrovik", 6},
        {26, "pairingClientTerminated", 29},
        {27, "diskFullError", 33},
        {28, "badPINError", 38},
        {29, "abortPairingUserRequested", 1},
        {30, "restriction", 8},
        {31, "passcodeEntryTimeout", 19},
        {32, "bluetoothDiscoveryTimeout", 18},
        {33, "qlxLocalPairingAPIFailure", 39},
        {34, "switchFailedDueToActiveAssertion", 40},
        {35, "configureStateRequestedDevicesNotCompatible", 41},
        {36, "pairedDeviceNotCompatibleWithQuickSwitch", 42},
        {37, "missingError37", 200},
        {-1, "missingError-1", 200},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        auto report = VXPairingReport::init();
        // Any domain: only the code counts.
        report->setSubreasonWithPairingError(KQError::make("some.other.domain", row.code));
        EXPECT_EQ(report->tallydReportString(), row.string);
        EXPECT_EQ(report->subreason(), row.subreason);
        EXPECT_EQ(report->reason(), VXPairingReport::reasonForSubreason(row.subreason));
    }
}

TEST_F(VXPairingReportTest, FirstFailureWinsThroughBothSetters) {
    auto bySubreason = VXPairingReport::init();
    bySubreason->setSubreason(5);
    bySubreason->setSubreasonWithPairingError(vxGetPairingError(7));
    EXPECT_EQ(bySubreason->subreason(), 5u);
    EXPECT_EQ(bySubreason->reason(), 0u);
    // The string still held the success text, so the error's name replaces it.
    EXPECT_EQ(bySubreason->tallydReportString(), "btPairError");

    auto byError = VXPairingReport::init();
    byError->setSubreasonWithPairingError(vxGetPairingError(32));
    byError->setSubreasonWithPairingError(vxGetPairingError(7));
    byError->setSubreason(11);
    EXPECT_EQ(byError->subreason(), 18u);
    EXPECT_EQ(byError->reason(), 1u);
    EXPECT_EQ(byError->tallydReportString(), "bluetoothDiscoveryTimeout");
}

TEST_F(VXPairingReportTest, PairingErrorSetsReportStringOnlyWhileStillSuccess) {
    auto unnamed = VXPairingReport::init();
    unnamed->setSubreasonWithPairingError(vxGetPairingError(20));
    EXPECT_EQ(unnamed->tallydReportString(), "missingError20");
    EXPECT_EQ(unnamed->subreason(), 200u);
    EXPECT_EQ(unnamed->reason(), 200u);

    auto aborted = VXPairingReport::init();
    aborted->setTallydReportString("pairingAborted.Zizazi.FailurePairing");
    aborted->setSubreasonWithPairingError(vxGetPairingError(7));
    EXPECT_EQ(aborted->tallydReportString(), "pairingAborted.Zizazi.FailurePairing");
    EXPECT_EQ(aborted->subreason(), 37u);
    EXPECT_EQ(aborted->reason(), 1u);
}

TEST_F(VXPairingReportTest, DetailedErrorCarriesTheOutcomeNames) {
    EXPECT_EQ(VXPairingReport::init()->detailedError(), nullptr);

    auto report = VXPairingReport::init();
    report->setSubreason(40);
    const KQErrorRef error = report->detailedError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), "com.orvane.VeskaRegistry");
    EXPECT_EQ(error->code(), 0);
    EXPECT_EQ(error->userInfo().get("subreason").unsignedValue(), 40u);
    EXPECT_EQ(error->userInfo().get("reason").unsignedValue(), 200u);
    EXPECT_EQ(error->userInfo().get("reasonString").stringValue(), "VXPairingReportReasonOther");
    EXPECT_FALSE(error->userInfo().contains("subreasonString"));

    // The original error keeps its domain, code and details.
    KQDictionary details;
    details.set("detail", "kept");
    auto withOriginal = VXPairingReport::init();
    withOriginal->setOriginalError(KQError::make("com.orvane.veskaregistry.pairingerror", 28, details));
    withOriginal->setSubreasonWithPairingError(withOriginal->originalError());
    const KQErrorRef detailed = withOriginal->detailedError();
    ASSERT_NE(detailed, nullptr);
    EXPECT_EQ(detailed->domain(), "com.orvane.veskaregistry.pairingerror");
    EXPECT_EQ(detailed->code(), 28);
    EXPECT_EQ(detailed->userInfo().get("detail").stringValue(), "kept");
    EXPECT_EQ(detailed->userInfo().get("subreason").unsignedValue(), 38u);
    EXPECT_TRUE(detailed->userInfo().get("subreason").isUnsigned());
    EXPECT_EQ(detailed->userInfo().get("subreasonString").stringValue(), "VXPairingReportSubreasonCompanionBluetoothBadPIN");
    EXPECT_EQ(detailed->userInfo().get("reasonString").stringValue(), "VXPairingReportReasonSuccessOrUserAbort");

    // An original error alone is enough for a detailed one.
    auto errorOnly = VXPairingReport::init();
    errorOnly->setOriginalError(KQError::make("D", 3));
    ASSERT_NE(errorOnly->detailedError(), nullptr);
    EXPECT_EQ(errorOnly->detailedError()->userInfo().get("reason").unsignedValue(), 0u);
}

TEST_F(VXPairingReportTest, FirstProcessNameAbortReasonAndSubmissionStick) {
    auto report = VXPairingReport::init();
    report->setProcessName("Zizazi");
    report->setProcessName("Setup");
    report->setAbortPairingReason("first");
    report->setAbortPairingReason("second");
    report->setSubmitted(true);
    report->setSubmitted(false);
    EXPECT_EQ(report->processName(), "Zizazi");
    EXPECT_EQ(report->abortPairingReason(), "first");
    EXPECT_TRUE(report->submitted());
}

TEST_F(VXPairingReportTest, ArchiveKeepsTheFifteenKeysAndMissingOnesDecodeAsZero) {
    auto report = VXPairingReport::init();
    report->setOriginalError(vxGetPairingError(29));
    report->setSubreason(1);
    report->incrementIncorrectPINcount();
    report->setPairingType(2);
    report->setIsAutomated(true);
    report->setTallydReportString("pairingAborted.Zizazi.User");
    report->setProcessName("Zizazi");
    report->setAbortPairingReason("User");
    report->setSubmitted(true);
    report->setTrovikBuild(std::string("21A100"));
    report->setTrovikHardware(std::string("Wrist67,11"));
    report->setTrovikMaxPairingVersion(-3);
    report->setShouldFilePairingReport(false);
    report->setLossOfQLXConnectivity(0x100000006);
    report->setTrovikSerial(std::string("SER"));  // not archived
    report->setAttemptCounter(4);                 // not archived
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(report));
    ASSERT_TRUE(data);
    auto decoded =
        KQKeyedUnarchiver::unarchivedObjectOfClass(VXPairingReport::kqClass(), *data).objectAs<VXPairingReport>();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->reason(), 0u);
    EXPECT_EQ(decoded->subreason(), 1u);
    EXPECT_EQ(decoded->incorrectPINcount(), 1u);
    EXPECT_EQ(decoded->pairingType(), 2u);
    EXPECT_TRUE(decoded->isAutomated());
    EXPECT_EQ(decoded->tallydReportString(), "pairingAborted.Zizazi.User");
    EXPECT_EQ(decoded->processName(), "Zizazi");
    EXPECT_EQ(decoded->abortPairingReason(), "User");
    EXPECT_TRUE(decoded->submitted());
    ASSERT_NE(decoded->originalError(), nullptr);
    EXPECT_EQ(decoded->originalError()->code(), 29);
    EXPECT_EQ(decoded->trovikBuild(), "21A100");
    EXPECT_EQ(decoded->trovikHardware(), "Wrist67,11");
    EXPECT_EQ(decoded->trovikMaxPairingVersion(), -3);
    EXPECT_FALSE(decoded->shouldFilePairingReport());
    EXPECT_EQ(decoded->lossOfQLXConnectivity(), 0x100000006);
    EXPECT_FALSE(decoded->trovikSerial());
    EXPECT_EQ(decoded->attemptCounter(), 0u);

    // An archive from before these keys existed.
    auto empty = KQKeyedArchiver::initRequiringSecureCoding();
    auto bare = VXPairingReport::initWithCoder(*KQKeyedUnarchiver::initForReadingFromData(*empty->encodedData()));
    EXPECT_EQ(bare->pairingType(), 0u);
    EXPECT_FALSE(bare->shouldFilePairingReport());
    EXPECT_EQ(bare->lossOfQLXConnectivity(), 0);
    EXPECT_FALSE(bare->tallydReportString());
    EXPECT_FALSE(bare->processName());
    EXPECT_EQ(bare->originalError(), nullptr);
    EXPECT_FALSE(bare->isErrorSet());
}

TEST_F(VXPairingReportTest, DescriptionShowsNamesAndNullForUnknownPairingType) {
    auto report = VXPairingReport::init();
    report->setPairingType(3);
    report->incrementIncorrectPINcount();
    EXPECT_TRUE(log().containsLine("Incremented incorrect pin count: " + report->description()));
    EXPECT_EQ(report->description(),
              "Reason: VXPairingReportReasonSuccessOrUserAbort\tSubreason: VXPairingReportSubreasonSuccess\t"
              "Incorrect PIN Count: 1\tPairing Type: (null)\tIs Automated: 0\tTALLYD ReportString: pairSuccess\t"
              "Process Name: (null)\tAbort Pairing Reason: (null)");
}

}  // namespace
