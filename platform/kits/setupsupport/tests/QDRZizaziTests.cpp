#include <gtest/gtest.h>

#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QDRZizaziTests : public KQTestEnvironment {};

TEST_F(QDRZizaziTests, RecordsTheTransactionAndMirroredTypesAndCountsSuccessTypes) {
    auto controller = QDRZizaziController::init();
    controller->beginSetupTransaction();
    EXPECT_TRUE(controller->isInSetupTransaction());
    controller->tellTrovikToPushControllerType(3);
    controller->tellTrovikToPopToControllerType(2);
    controller->endSetupTransaction();
    EXPECT_FALSE(controller->isInSetupTransaction());
    EXPECT_EQ(controller->requests(), (std::vector<std::string>{"begin", "push 3", "pop 2", "end"}));

    EXPECT_EQ(QDRZizaziPhaseDescription(3), "PhaseTermsAndConditions");
    EXPECT_EQ(QDRZizaziPhaseDescription(99), "Phase99");
    QDRZizaziAggregateReporter::incrementSuccessType(20);
    QDRZizaziAggregateReporter::incrementSuccessType(20);
    EXPECT_EQ(QDRZizaziAggregateReporter::countForSuccessType(20), 2u);
    EXPECT_EQ(QDRZizaziAggregateReporter::countForSuccessType(14), 0u);
    EXPECT_EQ(QDRZizaziAggregateReporter::successTypeDescription(22), "UserDeclinedTerms");
    EXPECT_EQ(QDRZizaziAggregateReporter::successTypeDescription(99), "successType99");

    EXPECT_TRUE(QDRZizaziIsTwinSyncComplete());
    QDRZizaziSetTwinSyncCompleteForTesting(false);
    EXPECT_FALSE(QDRZizaziIsTwinSyncComplete());
}

}  // namespace
