#include "registry/workflows/KWWatchPusher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/bluetooth/tests/KWDevicesTest.h"

namespace {

KQUUID uuidOf(const char* text) { return *KQUUID::initWithUUIDString(text); }
const KQUUID kRead = uuidOf(KWWatchPusherReadCharacteristicUUIDString);
const KQUUID kWrite = uuidOf(KWWatchPusherWriteCharacteristicUUIDString);
const std::string kName = "WatchCAA";  // pairing version 2

KQData metadataBytes(const std::string& productType, int32_t chipID) {
    auto metadata = VXPBWatchPairingExtendedMetadata::init();
    metadata->setProductType(productType);
    metadata->setChipID(chipID);
    return metadata->data();
}

class KWWatchPusherTest : public KWDevicesTest {
protected:
    void SetUp() override {
        KWDevicesTest::SetUp();
        pusher = onEngine([] { return KWWatchPusher::init(); });
    }
    void TearDown() override {
        onEngine([&] {
            pusher->invalidate();
            pusher.reset();
        });
        advance(20);
        KWDevicesTest::TearDown();
    }

    // A watch answering reads with `value` (or refusing them).
    void addPushWatch(int n, const std::string& name, bool withService = true, std::optional<KQData> value = {}) {
        if (!withService) {
            addPairingServiceWatch(n, name, {});
            return;
        }
        const RVTestAttResult read = value ? RVTestAttResult{RVATTErrorSuccess, *value, 0}
                                           : RVTestAttResult{RVATTErrorReadNotPermitted, {}, 0};
        addPairingServiceWatch(n, name, {scriptedCharacteristic(kRead, read), scriptedCharacteristic(kWrite)});
    }
    void wait(const std::string& name) {
        onEngine([&] {
            pusher->waitForWatchPairingExtendedMetadataForAdvertisedName(
                name, [this, name](bool success, const std::shared_ptr<VXPBWatchPairingExtendedMetadata>& metadata) {
                    std::string line = name + (success ? " YES" : " NO");
                    if (metadata)
                        line += " [" + metadata->productType().value_or("-") + " " +
                                (metadata->hasChipID() ? std::to_string(metadata->chipID()) : "-") + "]";
                    answers.push_back(line);
                });
        });
    }
    bool hasTimer(const std::string& name) {
        return onEngine([&] {
            auto it = pusher->contexts().find(name);
            return it != pusher->contexts().end() && it->second->timer != nullptr;
        });
    }

    std::shared_ptr<KWWatchPusher> pusher;
    std::vector<std::string> answers;
};

TEST_F(KWWatchPusherTest, TwoWaitsShareOneReadAndALaterWaitIsAnsweredFromTheCache) {
    wait(kName);
    wait(kName);
    runUntilIdle();
    ASSERT_TRUE(hasTimer(kName));
    EXPECT_EQ(onEngine([&] { return pusher->contexts().at(kName)->timer->serviceIdentifier(); }),
              "com.orvane.veskaregistry.waitforwatchpairingextendedmetadata.WatchCAA");
    EXPECT_TRUE(answers.empty());

    addPushWatch(1, kName, true, metadataBytes("Wrist67,11", 4865));
    advance(3);
    EXPECT_EQ(answers, (std::vector<std::string>{"WatchCAA YES [Wrist67,11 4865]", "WatchCAA YES [Wrist67,11 4865]"}));
    EXPECT_EQ(RVTesting::journal("read").size(), 1u);
    ASSERT_EQ(RVTesting::journal("write").size(), 1u);
    EXPECT_EQ(RVTesting::journal("write")[0].details.get("data").dataValue(), (KQData{'p', 'u', 's', 'h'}));
    EXPECT_FALSE(hasTimer(kName));

    // The timer was invalidated with the answer: nothing more comes.
    advance(10);
    EXPECT_EQ(answers.size(), 2u);
    RVTesting::clearJournal();
    wait(kName);
    runUntilIdle();
    EXPECT_EQ(answers.back(), "WatchCAA YES [Wrist67,11 4865]");
    EXPECT_TRUE(RVTesting::journal("read").empty());
}

TEST_F(KWWatchPusherTest, EmptyBytesAnswerSuccessWithAnEmptyRecord) {
    addPushWatch(1, kName, false);
    wait(kName);
    advance(3);
    EXPECT_EQ(answers, std::vector<std::string>{"WatchCAA YES [- -]"});
}

TEST_F(KWWatchPusherTest, AnOldWatchIsNeverContacted) {
    addPushWatch(1, "WatchBAA", true, metadataBytes("Old", 1));
    wait("WatchBAA");
    wait("short");
    advance(3);
    EXPECT_EQ(answers, (std::vector<std::string>{"WatchBAA YES", "short YES"}));
    EXPECT_TRUE(RVTesting::journal("read").empty());
    EXPECT_TRUE(RVTesting::journal("write").empty());
    EXPECT_TRUE(onEngine([&] { return pusher->contexts().empty(); }));
}

TEST_F(KWWatchPusherTest, TheTimerOrAFailedReadAnswersFailureAndDropsTheContext) {
    wait(kName);
    advance(8.9);
    EXPECT_TRUE(answers.empty());
    advance(0.2);
    EXPECT_EQ(answers, std::vector<std::string>{"WatchCAA NO"});
    EXPECT_TRUE(onEngine([&] { return pusher->contexts().empty(); }));

    const std::string refusing = "WatchDAA";
    addPushWatch(2, refusing, true, std::nullopt);
    wait(refusing);
    advance(8.5);
    EXPECT_EQ(answers.back(), "WatchDAA NO");
    EXPECT_TRUE(onEngine([&] { return pusher->contexts().count(refusing) == 0; }));
}

TEST_F(KWWatchPusherTest, InvalidateAnswersTheWaitersAndLaterWaitsAsBefore) {
    wait(kName);
    runUntilIdle();
    onEngine([&] { pusher->invalidate(); });
    runUntilIdle();
    EXPECT_EQ(answers, std::vector<std::string>{"WatchCAA NO"});
    EXPECT_FALSE(hasTimer(kName));

    // The name that waited keeps an empty context; any other name fails.
    wait(kName);
    wait("WatchEAA");
    runUntilIdle();
    EXPECT_EQ(answers, (std::vector<std::string>{"WatchCAA NO", "WatchCAA YES", "WatchEAA NO"}));
    advance(10);
    EXPECT_EQ(answers.size(), 3u);
}

}  // namespace
