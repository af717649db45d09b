#include "platform/security/KQKeychainSync.h"
#include "platform/security/KQKeychainSyncTesting.h"

#include "platform/dispatch/KQClock.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQKeychainSyncTest : public KQTestEnvironment {};

TEST_F(KQKeychainSyncTest, QueryAnswersTheSeededStatusAndNotMemberOtherwise) {
    KQKeychainSyncTesting::setViewStatus("WatchMigration", KQKeychainSyncViewStatusMember);
    KQErrorRef error = KQError::make("stale", 1);
    EXPECT_EQ(KQKeychainSync::viewStatus("WatchMigration", KQKeychainSyncViewActionQuery, &error),
              KQKeychainSyncViewStatusMember);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(KQKeychainSync::viewStatus("Other", KQKeychainSyncViewActionQuery, nullptr),
              KQKeychainSyncViewStatusNotMember);
    ASSERT_EQ(KQKeychainSyncTesting::queries().size(), 2u);
    EXPECT_EQ(KQKeychainSyncTesting::queries()[0].view, "WatchMigration");
}

TEST_F(KQKeychainSyncTest, FailuresAnswerTheErrorStatusWithAnError) {
    struct Case {
        std::string view;
        int32_t action;
        int64_t code;
    };
    for (const auto& c : {Case{"WatchMigration", 1, KQKeychainSyncErrorUnsupportedAction},
                          Case{"", KQKeychainSyncViewActionQuery, KQKeychainSyncErrorNoView}}) {
        KQErrorRef error;
        EXPECT_EQ(KQKeychainSync::viewStatus(c.view, c.action, &error), KQKeychainSyncViewStatusError);
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->is(KQKeychainSyncErrorDomain, c.code)) << error->description();
    }

    KQKeychainSyncTesting::failNextQueries(1, KQError::make("injected", 7));
    KQErrorRef error;
    EXPECT_EQ(KQKeychainSync::viewStatus("WatchMigration", KQKeychainSyncViewActionQuery, &error),
              KQKeychainSyncViewStatusError);
    EXPECT_TRUE(error && error->is("injected", 7));
    EXPECT_EQ(KQKeychainSync::viewStatus("WatchMigration", KQKeychainSyncViewActionQuery, &error),
              KQKeychainSyncViewStatusNotMember);
}

TEST_F(KQKeychainSyncTest, SlowQueryAnswersAfterItsDurationOnTheVirtualClock) {
    KQKeychainSyncTesting::setQueryDuration(30);
    auto queue = KQQueue::serial("test.keychain");
    std::optional<double> answeredAt;
    const double start = KQClock::now(KQClockKind::Uptime);
    queue->async([&] {
        KQKeychainSync::viewStatus("WatchMigration", KQKeychainSyncViewActionQuery, nullptr);
        answeredAt = KQClock::now(KQClockKind::Uptime) - start;
    });
    advance(29);
    EXPECT_FALSE(answeredAt);
    advance(1);
    ASSERT_TRUE(answeredAt);
    EXPECT_DOUBLE_EQ(*answeredAt, 30);
}

TEST_F(KQKeychainSyncTest, MembershipChangeIsPostedSystemWide) {
    int heard = 0;
    KQKelpra::registerDispatch(KQKeychainSyncViewMembershipChangedNotification, KQQueue::main(),
                               [&](int) { ++heard; });
    KQKeychainSyncTesting::postViewMembershipChanged();
    runUntilIdle();
    EXPECT_EQ(heard, 1);
}

} // namespace
