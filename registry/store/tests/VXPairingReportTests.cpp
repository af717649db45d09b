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

TEST_F(VXPairingReportTest, DecodingTreatsMissingKeysAsZeroNotAsInitialValues) {
    auto report = VXPairingReport::init();
    report->setOriginalError(vxGetPairingError(29));
    report->setSubreason(1);
    report->setLossOfQLXConnectivity(6);
    report->setTrovikSerial(std::string("SER"));  // not archived
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(report));
    ASSERT_TRUE(data);
    auto decoded =
        KQKeyedUnarchiver::unarchivedObjectOfClass(VXPairingReport::kqClass(), *data).objectAs<VXPairingReport>();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->subreason(), 1u);
    ASSERT_NE(decoded->originalError(), nullptr);
    EXPECT_EQ(decoded->originalError()->code(), 29);
    EXPECT_EQ(decoded->lossOfQLXConnectivity(), 6);
    EXPECT_TRUE(decoded->shouldFilePairingReport());
    EXPECT_FALSE(decoded->trovikSerial());

    // An archive from before these keys existed.
    auto empty = KQKeyedArchiver::initRequiringSecureCoding();
    auto bare = VXPairingReport::initWithCoder(*KQKeyedUnarchiver::initForReadingFromData(*empty->encodedData()));
    EXPECT_FALSE(bare->shouldFilePairingReport());
    EXPECT_EQ(bare->lossOfQLXConnectivity(), 0);
    EXPECT_EQ(bare->pairingType(), 0u);
}

TEST_F(VXPairingReportTest, DescriptionShowsNamesAndNullForUnknownPairingType) {
    auto report = VXPairingReport::init();
    report->setPairingType(3);
    report->incrementIncorrectPINcount();
    EXPECT_EQ(report->description(),
              "Reason: VXPairingReportReasonSuccessOrUserAbort\tSubreason: VXPairingReportSubreasonSuccess\t"
              "Incorrect PIN Count: 1\tPairing Type: (null)\tIs Automated: 0\tTALLYD ReportString: pairSuccess\t"
              "Process Name: (null)\tAbort Pairing Reason: (null)");
}

}  // namespace
