#include "registry/store/VXKeychainSyncStatusManager.h"

#include "platform/dispatch/KQClock.h"
#include "platform/security/KQKeychainSync.h"
#include "platform/security/KQKeychainSyncTesting.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kView = "WatchMigration";

class RecordingObserver : public VXKeychainSyncStatusManagerObserver {
public:
    void keychainSyncStatusDidChange(bool enabled) override { told.push_back(enabled); }
    std::vector<bool> told;
};

class VXKeychainSyncStatusManagerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        owner = KQQueue::serial("test.keychain.owner");
        observer = std::make_shared<RecordingObserver>();
        start = KQClock::now(KQClockKind::Uptime);
    }
    void TearDown() override {
        manager.reset();
        KQTestEnvironment::TearDown();
    }
    void create() {
        manager = VXKeychainSyncStatusManager::initWithQueue(owner);
        manager->addObserver(observer);
    }
    // Seconds after the test began at which each query started.
    std::vector<double> queryTimes() {
        std::vector<double> times;
        for (const auto& q : KQKeychainSyncTesting::queries()) {
            EXPECT_EQ(q.view, kView);
            EXPECT_EQ(q.action, KQKeychainSyncViewActionQuery);
            times.push_back(q.uptime - start);
        }
        return times;
    }
    void changeMembership(int32_t status) {
        KQKeychainSyncTesting::setViewStatus(kView, status);
        KQKeychainSyncTesting::postViewMembershipChanged();
    }

    KQQueueRef owner;
    std::shared_ptr<RecordingObserver> observer;
    std::shared_ptr<VXKeychainSyncStatusManager> manager;
    double start = 0;
};

TEST_F(VXKeychainSyncStatusManagerTest, AsksAtOnceAndAgainAfterTheQuietPeriodAndAnnouncesTheFirstAnswer) {
    create();
    runUntilQuiet();
    EXPECT_THAT(queryTimes(), ElementsAre(0, 10));
    // NO then NO: one announcement, even though the answer is NO.
    EXPECT_THAT(observer->told, ElementsAre(false));
    EXPECT_FALSE(manager->enabled());
    EXPECT_TRUE(log().containsLine("VXKeychainSyncStatusManager: Keychain sync status poll done- keychain sync is DISABLED"));
}

TEST_F(VXKeychainSyncStatusManagerTest, BurstOfChangesGivesOneQueryAfterTheLastOne) {
    create();
    runUntilQuiet();
    const double settled = KQClock::now(KQClockKind::Uptime) - start;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) advance(2);
        changeMembership(KQKeychainSyncViewStatusMember);
    }
    // Last change at settled + 8: the wait restarted each time.
    advance(9.5);
    EXPECT_EQ(queryTimes().size(), 2u);
    runUntilQuiet();
    EXPECT_THAT(queryTimes(), ElementsAre(0, 10, settled + 18));
    EXPECT_THAT(observer->told, ElementsAre(false, true));
    EXPECT_TRUE(manager->enabled());
}

TEST_F(VXKeychainSyncStatusManagerTest, ChangeDuringAQueryWaitsForItThenOneMoreQuietPeriod) {
    create();
    runUntilQuiet();
    const double t = KQClock::now(KQClockKind::Uptime) - start;
    KQKeychainSyncTesting::setQueryDuration(30);
    changeMembership(KQKeychainSyncViewStatusMember);
    advance(15);  // query running from t + 10 to t + 40
    changeMembership(KQKeychainSyncViewStatusNotMember);
    runUntilQuiet();
    EXPECT_THAT(queryTimes(), ElementsAre(0, 10, t + 10, t + 50));
    // The running query saw the second change already; the extra one confirms it.
    EXPECT_THAT(observer->told, ElementsAre(false));
}

TEST_F(VXKeychainSyncStatusManagerTest, PlatformErrorCountsAsDisabled) {
    KQKeychainSyncTesting::setViewStatus(kView, KQKeychainSyncViewStatusMember);
    KQKeychainSyncTesting::failNextQueries(1, KQError::make("KQKeychainSyncErrorDomain", 3));
    create();
    runUntilIdle();
    EXPECT_FALSE(manager->enabled());
    EXPECT_TRUE(log().contains("VXKeychainSyncStatusManager: Error "));
    runUntilQuiet();  // the second start-up query succeeds
    EXPECT_THAT(observer->told, ElementsAre(false, true));
}

TEST_F(VXKeychainSyncStatusManagerTest, SilentPlatformTimesOutToNoAndALaterYesIsAnnounced) {
    KQKeychainSyncTesting::setQueryDuration(60);
    KQKeychainSyncTesting::setViewStatus(kView, KQKeychainSyncViewStatusMember);
    create();
    EXPECT_FALSE(manager->enabled());
    EXPECT_DOUBLE_EQ(KQClock::now(KQClockKind::Uptime) - start, 5);
    EXPECT_TRUE(log().containsLine(
        "VXKeychainSyncStatusManager: Keychain sync status poll timed out!!! Assuming keychain sync is disabled!"));
    runUntilIdle();
    EXPECT_THAT(observer->told, ElementsAre(false));

    advance(55);
    EXPECT_THAT(observer->told, ElementsAre(false, true));
    EXPECT_TRUE(manager->enabled());  // answered: no wait
    EXPECT_DOUBLE_EQ(KQClock::now(KQClockKind::Uptime) - start, 60);
}

TEST_F(VXKeychainSyncStatusManagerTest, LateObserverIsToldAtOnceAndEarlyOneOnlyWithTheFirstAnswer) {
    KQKeychainSyncTesting::setQueryDuration(3);
    KQKeychainSyncTesting::setViewStatus(kView, KQKeychainSyncViewStatusMember);
    create();
    advance(2);
    EXPECT_THAT(observer->told, IsEmpty());
    advance(1);
    EXPECT_THAT(observer->told, ElementsAre(true));

    auto late = std::make_shared<RecordingObserver>();
    manager->addObserver(late);
    EXPECT_THAT(late->told, ElementsAre(true));  // on the caller's thread, before any queue work
}

TEST_F(VXKeychainSyncStatusManagerTest, DroppedManagerStopsListening) {
    create();
    runUntilQuiet();
    const int32_t token = manager->keychainViewNotificationToken();
    EXPECT_NE(token, -1);
    manager.reset();
    runUntilIdle();
    EXPECT_TRUE(
        log().containsLine("VXKeychainSyncStatusManager: Unregistering for Keychain Sync status change notification."));
    changeMembership(KQKeychainSyncViewStatusMember);
    runUntilQuiet();
    EXPECT_EQ(queryTimes().size(), 2u);
}

} // namespace
