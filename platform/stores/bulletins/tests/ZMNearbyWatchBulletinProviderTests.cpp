#include "platform/stores/bulletins/ZMNearbyWatchBulletinProvider.h"

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"

namespace {

class ZMNearbyWatchBulletinProviderTest : public KQTestEnvironment {};

TEST_F(ZMNearbyWatchBulletinProviderTest, BulletinsReachTheJournalOnlyThroughAValidConnection) {
    auto provider = ZMNearbyWatchBulletinProvider::initWithDelegate({});
    provider->insertZizaziBulletinWithTitleMessage("before", std::nullopt);
    auto connection = ZMDataProviderConnection::initWithServiceNameOnQueue("com.kq.alerts", KQQueue::main());
    provider->applyConnection(connection);
    provider->insertZizaziBulletinWithTitleMessage("watch nearby", std::string("tap to switch"));
    provider->insertZizaziBulletinWithTitleMessageExpiringAfter("expiring", std::nullopt, 30);
    connection->invalidate();
    provider->insertZizaziBulletinWithTitleMessage("after", std::nullopt);

    auto journal = ZMBulletinTesting::journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].serviceName, "com.kq.alerts");
    EXPECT_EQ(journal[0].title, "watch nearby");
    EXPECT_EQ(journal[0].message, std::optional<std::string>("tap to switch"));
    EXPECT_EQ(journal[0].expiresAfter, std::nullopt);
    EXPECT_EQ(journal[1].expiresAfter, std::optional<double>(30));
    EXPECT_EQ(log().count("dropped bulletin"), 2u);
    // The same two went through the bulletin service.
    auto published = KQBulletinServiceTesting::journal();
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[0].get("service").stringValue(), "com.kq.alerts");
    EXPECT_EQ(published[0].get("section").stringValue(), ZMNearbyWatchBulletinSectionID);
    EXPECT_EQ(published[0].get("bulletin").dictionaryValue().get("title").stringValue(), "watch nearby");
}

}  // namespace
