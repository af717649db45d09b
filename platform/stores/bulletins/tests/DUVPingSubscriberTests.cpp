#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/stores/bulletins/DUVPingSubscriber.h"
#include "platform/testing/KQTestEnvironment.h"

// Answers by the bulletin's title; keeps what it was handed.
class ZEBTitleSubscriber : public DUVPingSubscriber {
    KQ_CLASS(ZEBTitleSubscriber, DUVPingSubscriber)

public:
    static std::shared_ptr<ZEBTitleSubscriber> init() { return std::shared_ptr<ZEBTitleSubscriber>(new ZEBTitleSubscriber()); }
    void pingSubscriberDidLoad() override {
        ++loads;
        subscribeToSectionIDWithBulletinAckForwardHandler("com.test.app", [this](const auto& bulletin, const auto& done) {
            seen.push_back(bulletin->bulletinID);
            if (done) done(bulletin->title == "quiet" ? DUVForwardTypeSuppress : DUVForwardTypeAllow);
            if (done && twice) done(7);
        });
    }
    int loads = 0;
    bool twice = false;
    std::vector<std::string> seen;
};

namespace {

class DUVPingSubscriberTest : public KQTestEnvironment {};

TEST_F(DUVPingSubscriberTest, TheHarnessHandsEachBulletinOfASectionToItsHandlerAndRecordsTheAnswer) {
    auto harness = DUVPingSubscriberHarness::init();
    auto subscriber = ZEBTitleSubscriber::init();
    subscriber->twice = true;
    harness->addSubscriber(subscriber);
    EXPECT_EQ(subscriber->loads, 1);
    EXPECT_EQ(subscriber->subscribedSectionIDs(), std::vector<std::string>{"com.test.app"});

    auto loud = KQBulletin::initWithSectionIDBulletinID("com.test.app", "b1");
    auto quiet = KQBulletin::initWithSectionIDBulletinID("com.test.app", "b2");
    quiet->title = "quiet";
    auto other = KQBulletin::initWithSectionIDBulletinID("com.test.other", "b3");
    EXPECT_EQ(harness->deliverBulletin(loud).at(0).forwardType, DUVForwardTypeAllow);
    EXPECT_EQ(harness->deliverBulletin(quiet).at(0).forwardType, DUVForwardTypeSuppress);  // the second answer is ignored
    EXPECT_TRUE(harness->deliverBulletin(other).empty());
    auto silent = harness->deliverBulletin(loud, false);
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_FALSE(silent[0].withCompletion);
    EXPECT_FALSE(silent[0].forwardType);
    EXPECT_EQ(subscriber->seen, (std::vector<std::string>{"b1", "b2", "b1"}));
    EXPECT_EQ(harness->journal().size(), 3u);
    EXPECT_EQ(loud->description(), "<KQBulletin: b1 section com.test.app>");
}

TEST_F(DUVPingSubscriberTest, OnlyBulletinBundlesLoad) {
    KQErrorRef error;
    EXPECT_FALSE(DUVPingSubscriberHarness::init()->loadPlugInAtPath(pathUnderRoot("absent.bundle"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KQBundleErrorNoBundle);
    writeFile("pane.bundle/Bundle.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>KQBundleKind</key><string>pane</string>"
              "<key>KQBundleExecutable</key><string>libPane.so</string></dict></plist>");
    error.reset();
    EXPECT_FALSE(DUVPingSubscriberHarness::init()->loadPlugInAtPath(pathUnderRoot("pane.bundle"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KQBundleErrorWrongKind);
}

}  // namespace
