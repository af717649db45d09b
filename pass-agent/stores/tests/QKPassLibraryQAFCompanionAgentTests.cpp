#include <gtest/gtest.h>

#include "pass-agent/stores/QKPassLibraryQAFCompanionAgent.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class PassLibraryHelpersTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        auto museum = QKPass::init();
        museum->uniqueID = "MUSEUM";
        museum->setEmbeddedLocations({{52.5, 13.4, std::nullopt, "GATE"}, {48.1, 11.6, std::nullopt, "UNKNOWN_KEY"}});
        museum->setEmbeddedBeacons({{"E2C56DB5-DFFB-48D2-B060-D0F5A71096E0", 7, 1, "DOOR"}});
        museum->setLocalizedStrings({{"GATE", "Show at the gate"}, {"DOOR", "Near the door"}});
        auto plain = QKPass::init();
        plain->uniqueID = "PLAIN";
        auto card = QKPaymentPass::init();
        card->uniqueID = "CARD";
        card->setEmbeddedLocations({{1, 2, std::nullopt, "GATE"}});
        QKPassLibrary::sharedInstance()._setPasses({museum, plain, card});
    }
    static std::string accessorPath(const std::shared_ptr<QKPass>& pass) {
        auto accessor = kq::as<QKFileDataAccessor>(pass->dataAccessor());
        return accessor ? accessor->bundlePath() : "";
    }
};

TEST_F(PassLibraryHelpersTest, PassByUniqueIDReadsFromItsBundleWithLocalisedRelevanceTexts) {
    auto pass = qafPassWithUniqueID(QKPassLibrary::sharedInstance(), "MUSEUM");
    ASSERT_TRUE(pass);
    EXPECT_EQ(accessorPath(pass), QKHomeDirectoryPath() + "/Cards/MUSEUM.cardpass");
    ASSERT_EQ(pass->embeddedLocations().size(), 2u);
    EXPECT_EQ(pass->embeddedLocations()[0].relevantText, "Show at the gate");
    EXPECT_EQ(pass->embeddedLocations()[1].relevantText, "UNKNOWN_KEY");
    EXPECT_EQ(pass->embeddedBeacons()[0].relevantText, "Near the door");
    EXPECT_EQ(log().count("Notice: Sanitized relevancy text for pass MUSEUM location "), 2u);
    EXPECT_EQ(log().count("Notice: Sanitized relevancy text for pass MUSEUM beacon "), 1u);
    EXPECT_TRUE(log().contains("from GATE -> Show at the gate"));

    // Without locations or beacons only the accessor changes.
    auto plain = qafPassWithUniqueID(QKPassLibrary::sharedInstance(), "PLAIN");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->embeddedLocations().empty());
    EXPECT_EQ(accessorPath(plain), QKHomeDirectoryPath() + "/Cards/PLAIN.cardpass");
    EXPECT_EQ(log().count("for pass PLAIN"), 0u);

    EXPECT_FALSE(qafPassWithUniqueID(QKPassLibrary::sharedInstance(), "NONE"));
}

TEST_F(PassLibraryHelpersTest, PassesOfATypeEachGetTheirOwnBundle) {
    auto extra = QKPaymentPass::init();
    extra->uniqueID = "CARD-2";
    ASSERT_TRUE(QKPassWriteBundle(*extra, QKCardsDirectoryPath()));
    auto cards = qafPassesOfType(QKPassLibrary::sharedInstance(), 1);
    ASSERT_EQ(cards.size(), 2u);
    for (const auto& card : cards) EXPECT_EQ(accessorPath(card), QKCardsDirectoryPath() + "/" + card->uniqueID + ".cardpass");
    EXPECT_EQ(cards[0]->embeddedLocations()[0].relevantText, "GATE");  // its own strings have no such key
}

TEST_F(PassLibraryHelpersTest, BundleURLOfNilIsNilAndBadIDsAreRefusedWithALine) {
    EXPECT_FALSE(QAWPassBundleURLInCards(std::nullopt));
    EXPECT_EQ(QAWPassBundleURLInCards("X")->path(), QKCardsDirectoryPath() + "/X.cardpass");
    for (const char* bad : {"", "..", "../X", ".X"}) EXPECT_FALSE(QAWPassBundleURLInCards(std::string(bad))) << bad;
    EXPECT_EQ(log().count("Error: Refusing pass unique ID"), 4u);
}

}  // namespace
