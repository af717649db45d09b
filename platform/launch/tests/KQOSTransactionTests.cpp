/*
 * Checks that the list of live transactions follows the lifetime of their shared references, and
 * that a request for more time ends with its transaction.
 */
#include "platform/launch/KQOSTransaction.h"

#include "platform/launch/KQLaunchTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Names = std::vector<std::string>;

class OSTransactionTest : public KQTestEnvironment {};

TEST_F(OSTransactionTest, LiveNamesFollowCreationAndRelease) {
    auto sync = KQOSTransaction::create("com.test.sync");
    auto save = KQOSTransaction::create("com.test.save");
    auto again = KQOSTransaction::create("com.test.sync");
    // Names need not be unique: each live transaction has its own entry, in order of creation.
    EXPECT_EQ(KQOSTransaction::liveNames(), (Names{"com.test.sync", "com.test.save", "com.test.sync"}));
    EXPECT_EQ(sync->name(), "com.test.sync");

    auto extraRef = save;
    save.reset();
    EXPECT_EQ(KQOSTransaction::count(), 3u);  // still referenced
    extraRef.reset();
    sync.reset();
    // The entry left belongs to "again", which shares its name with the released "sync".
    EXPECT_EQ(KQLaunchTesting::liveTransactionNames(), Names{"com.test.sync"});
    again.reset();
    EXPECT_EQ(KQOSTransaction::count(), 0u);
}

TEST_F(OSTransactionTest, NeedsMoreTimeIsRecordedWhileTheTransactionLives) {
    auto first = KQOSTransaction::create("com.test.first");
    auto second = KQOSTransaction::create("com.test.second");
    second->setNeedsMoreTime();
    second->setNeedsMoreTime();
    // Asking twice still lists the transaction once.
    EXPECT_EQ(KQOSTransaction::namesNeedingMoreTime(), Names{"com.test.second"});
    second.reset();
    EXPECT_TRUE(KQOSTransaction::namesNeedingMoreTime().empty());
}

}  // namespace
