/*
 * Checks how JXExclusionListManager turns a property list into sets of excluded domains and keys,
 * and when it rereads the file. The first question loads the list, and the answer, even that of a
 * missing file, stays until purgeCache. The last tests read the list that ships with the daemon.
 */
#include <gtest/gtest.h>

#include "daemons/veskabackupd/JXExclusionListManager.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class JXExclusionListManagerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        path = pathUnderRoot("/etc/list.plist");
        KQFileManager::defaultManager()->createDirectoryAtPath(pathUnderRoot("/etc"), true, {});
        // Nothing is read yet: a test can write the file after this line and have its first
        // question see it.
        manager = JXExclusionListManager::initWithFile(path);
    }
    std::string path;
    std::shared_ptr<JXExclusionListManager> manager;
};

TEST_F(JXExclusionListManagerTest, WithoutAFileNothingIsExcludedAndTheFileIsNotLookedForUntilAPurge) {
    // A missing file answers no set at all, which differs from the empty set of a file that lists
    // no domains.
    EXPECT_FALSE(manager->excludedPerTrovikDomains());
    EXPECT_FALSE(manager->excludedKeysInDomain("com.a"));

    KQPlist::write(KQDictionary{{"ExcludedDomains", KQArray{"com.a"}}}, path, KQPlistFormat::XML);
    // The missing file is remembered too, so writing one changes nothing until the purge.
    EXPECT_FALSE(manager->excludedPerTrovikDomains());
    manager->purgeCache();
    EXPECT_EQ(manager->excludedPerTrovikDomains(), KQSet{"com.a"});
}

TEST_F(JXExclusionListManagerTest, APurgeReadsAChangedFile) {
    // The number in the domain array is skipped and the rest still counts. This file is binary and
    // the next one XML; both formats must load.
    KQPlist::write(KQDictionary{{"ExcludedDomains", KQArray{"com.a", int64_t(3)}},
                                {"ExcludedSettings", KQDictionary{{"com.b", KQArray{"k1", "k2"}}}}},
                   path, KQPlistFormat::Binary);
    EXPECT_EQ(manager->excludedPerTrovikDomains(), KQSet{"com.a"});
    EXPECT_EQ(manager->excludedKeysInDomain("com.b"), (KQSet{"k1", "k2"}));
    EXPECT_FALSE(manager->excludedKeysInDomain("com.c"));

    KQPlist::write(KQDictionary{{"ExcludedSettings", KQDictionary{{"com.b", KQArray{"k3"}}}}}, path, KQPlistFormat::XML);
    // Still the keys of the first file, because the rewritten one has not been read.
    EXPECT_EQ(manager->excludedKeysInDomain("com.b"), (KQSet{"k1", "k2"}));
    manager->purgeCache();
    EXPECT_EQ(manager->excludedKeysInDomain("com.b"), KQSet{"k3"});
    // The new file has no ExcludedDomains, so the old domain is gone and the answer is a present
    // but empty set.
    EXPECT_EQ(manager->excludedPerTrovikDomains(), KQSet());
}

TEST_F(JXExclusionListManagerTest, TheShippedListIsReadable) {
    auto shipped = JXExclusionListManager::initWithFile(KQ_TEST_SHIPPED_EXCLUSION_LIST);
    // Asserted rather than expected, since the next line dereferences the answer.
    ASSERT_TRUE(shipped->excludedPerTrovikDomains());
    EXPECT_FALSE(shipped->excludedPerTrovikDomains()->empty());
}

// The twin sync daemon keeps a watch's own sync state ("hasCompletedInitialSync") in this domain: copied
// onto a new watch, it would pass for synced and never get its initial sync.
TEST_F(JXExclusionListManagerTest, TheShippedListKeepsEachWatchsSyncStateToItself) {
    auto shipped = JXExclusionListManager::initWithFile(KQ_TEST_SHIPPED_EXCLUSION_LIST);
    ASSERT_TRUE(shipped->excludedPerTrovikDomains());
    EXPECT_TRUE(shipped->excludedPerTrovikDomains()->contains(KQValue("com.orvane.twinsync")));
}

}  // namespace
