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

TEST_F(QDRZizaziTests, AnAdvertisedNameGivesItsInformationOnlyInThePayloadLayout) {
    struct Case {
        const char* name;
        bool valid;
        const char* shortName;
        int64_t version, material, size;
    } cases[] = {
        {"WatchCAA", true, "Watch", 2, 0, 0},
        {"AlphaDFC", true, "Alpha", 3, 5, 2},
        {"Watch", false, "", 0, 0, 0},
        {"Watch-A!", false, "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = QDRZizaziAdvertisingInfoFromName(c.name);
        ASSERT_EQ(info.has_value(), c.valid);
        if (!info) continue;
        EXPECT_EQ(info->name, c.shortName);
        EXPECT_EQ(info->version, c.version);
        EXPECT_EQ(info->material, c.material);
        EXPECT_EQ(info->size, c.size);
    }
    auto attributes = QDRZizaziWatchAttributeController::sharedDeviceController();
    attributes->setMaterial(5);
    attributes->setInternalSize(2);
    EXPECT_EQ(attributes->description(), "material 5 size 2");
}

TEST_F(QDRZizaziTests, TheLanguageRequestIsRecordedAndAnsweredOnce) {
    auto controller = QDRZizaziController::init();
    std::vector<uint16_t> answers;
    controller->tellWatchLanguagesAndLocaleWithCompletion([&](uint16_t result) { answers.push_back(result); });
    EXPECT_EQ(controller->requests().back(), "languageAndLocale");
    EXPECT_TRUE(controller->_answerLanguagesAndLocaleForTesting(0xBEEF));
    EXPECT_FALSE(controller->_answerLanguagesAndLocaleForTesting(1)) << "nothing pending";
    EXPECT_EQ(answers, std::vector<uint16_t>{0xBEEF});
}

}  // namespace
