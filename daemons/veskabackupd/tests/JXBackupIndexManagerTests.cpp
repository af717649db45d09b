/*
 * Drives a JXBackupIndexManager against a test root and checks that its cached list, its index
 * file and its backup folders stay in step. Records enter through createNewBackup, whose creator
 * callback fills the folder and hands a record to a completion that files it. Lookups answer from
 * memory once the index has been read, so the tests call purgeCache whenever they want to see what
 * really reached the disk. Injected file errors last for a set number of calls, which lets a test
 * fail one step and then repeat it with success.
 */
#include <gtest/gtest.h>

#include "daemons/veskabackupd/JXBackupIndexManager.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class JXBackupIndexManagerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        index = JXBackupIndexManager::init();
    }

    // Files a record whose own uuid is not the allocated ID; answers that ID.
    KQUUID addBackup(const std::string& name, KQErrorRef* error = nullptr) {
        // The callback fills this local by reference, so the helper counts on createNewBackup
        // running the creator before it returns.
        KQUUID allocated;
        index->createNewBackup([&](const KQUUID& id, const std::string& folder, const auto& completion) {
            allocated = id;
            fm->createDirectoryAtPath(folder, true, {});
            auto backup = JXBackup::init();
            // This random ID is a decoy: lookups by the returned ID succeed only when the manager
            // files the record under the ID it allocated.
            backup->uuid = KQUUID::random();
            backup->name = name;
            backup->sizeInBytes = 42;
            backup->productName = "Brisel";
            backup->deviceColor = "3";
            backup->topEnclosureMaterial = 5;
            backup->locationOptInEnabled = true;
            // The completion writes the index and answers that write's error, null on success.
            // Without a call to it the manager treats the backup as abandoned and removes the
            // folder.
            KQErrorRef failed = completion(backup);
            if (error) *error = failed;
        });
        return allocated;
    }

    std::shared_ptr<KQFileManager> fm = KQFileManager::defaultManager();
    std::shared_ptr<JXBackupIndexManager> index;
};

TEST_F(JXBackupIndexManagerTest, RecordsAreFiledUnderTheAllocatedIDAndSurviveAPurge) {
    const KQUUID id = addBackup("Watch");
    EXPECT_TRUE(fm->fileExistsAtPath(index->pathToBackupIndex()));

    // Dropping the cache makes the next lookup decode the index file, so the field checks below
    // cover the archive round trip and not just the object still in memory.
    index->purgeCache();
    auto backup = index->backupForID(id);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->name, "Watch");
    EXPECT_EQ(backup->sizeInBytes, 42u);
    EXPECT_EQ(backup->productName, "Brisel");
    // The colour must come back as the string "3", not as a number: the field holds a KQValue,
    // which keeps its type.
    EXPECT_EQ(backup->deviceColor, KQValue("3"));
    EXPECT_EQ(backup->topEnclosureMaterial, 5);
    EXPECT_TRUE(backup->locationOptInEnabled);
    EXPECT_EQ(index->pathToBackupID(id), index->backupDirectory() + "/" + id.UUIDString());

    // Read once: a file removed behind its back changes nothing until the next purge.
    fm->removeItemAtPath(index->pathToBackupIndex());
    EXPECT_EQ(index->allBackups().size(), 1u);
    index->purgeCache();
    EXPECT_TRUE(index->allBackups().empty());
}

TEST_F(JXBackupIndexManagerTest, ACreatorThatNeverCompletesLeavesNoFolderAndNoIndex) {
    std::string made;
    // The creator makes a nested folder and then returns without calling the completion, which is
    // how a failed capture looks to the manager. The cleanup has to remove the whole tree, not
    // just an empty folder.
    index->createNewBackup([&](const KQUUID&, const std::string& folder, const auto&) {
        made = folder;
        fm->createDirectoryAtPath(folder + "/Local", true, {});
    });
    // Shows that the creator ran at all; otherwise the check for a missing folder would pass on an
    // empty path.
    EXPECT_FALSE(made.empty());
    EXPECT_FALSE(fm->fileExistsAtPath(made));
    EXPECT_FALSE(fm->fileExistsAtPath(index->pathToBackupIndex()));
    EXPECT_TRUE(index->allBackups().empty());
}

TEST_F(JXBackupIndexManagerTest, UnreadableIndexesAreSetAsideAndTheirFoldersOutliveTheNextLastDeletion) {
    // Each case fails at a later stage of reading: bytes that are no archive, an archived
    // dictionary whose values are not backups, and an archive whose root is no dictionary.
    auto dictionaryOfStrings = KQKeyedArchiver::archivedDataWithRootObject(KQDictionary{{"a", "b"}});
    auto arrayRoot = KQKeyedArchiver::archivedDataWithRootObject(KQArray{"x"});
    struct Case {
        const char* name;
        std::optional<KQData> bytes;
    } cases[] = {
        {"garbage", KQData{'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'}},
        {"dictionary of other classes", dictionaryOfStrings},
        {"root of another class", arrayRoot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty directory, since the index set aside by the case before
        // would raise the count of two expected at the end.
        fm->removeItemAtPath(index->backupDirectory());
        // Stands for a backup whose record was lost with the unreadable index; nothing in the new
        // index names it.
        fm->createDirectoryAtPath(index->backupDirectory() + "/11111111-1111-4111-8111-111111111111", true, {});
        ASSERT_TRUE(fm->writeData(*c.bytes, index->pathToBackupIndex()));
        index->purgeCache();
        EXPECT_TRUE(index->allBackups().empty());
        EXPECT_TRUE(log().contains("is unreadable; moved it to"));

        const KQUUID id = addBackup("Fresh");
        // The fresh backup is the only indexed one, so this is a last deletion. It normally takes
        // the whole backup directory with it, but here the unindexed folder and the set-aside
        // index must stay.
        EXPECT_EQ(index->deleteBackupWithID(id), nullptr);
        auto left = fm->contentsOfDirectoryAtPath(index->backupDirectory());
        ASSERT_TRUE(left);
        ASSERT_EQ(left->size(), 2u);
        EXPECT_EQ((*left)[0], "11111111-1111-4111-8111-111111111111");
        // A result of 0 from rfind with position 0 means the name starts with this prefix; what
        // follows it is left open.
        EXPECT_EQ((*left)[1].rfind("index.unreadable-", 0), 0u);
    }
}

TEST_F(JXBackupIndexManagerTest, ANewBackupIDNamesNoFolderOnDiskAndNoIndexedBackup) {
    const KQUUID indexed = addBackup("Indexed");
    const KQUUID stray = KQUUID::random();  // a folder the index does not know
    fm->createDirectoryAtPath(index->pathToBackupID(stray), true, {});
    const KQUUID fresh = KQUUID::random();
    // The first candidate is taken in the index, the second only on disk, so the manager has to
    // ask three times. A fourth request would throw from at().
    std::vector<KQUUID> candidates{indexed, stray, fresh};
    size_t next = 0;
    index->setUUIDSourceForTesting([&] { return candidates.at(next++); });
    KQUUID allocated;
    index->createNewBackup([&](const KQUUID& id, const std::string&, const auto&) { allocated = id; });
    EXPECT_EQ(allocated, fresh);
    // The creator above never completed, and the cleanup after it must touch the allocated folder
    // only.
    EXPECT_TRUE(fm->fileExistsAtPath(index->pathToBackupID(stray)));
}

TEST_F(JXBackupIndexManagerTest, AMissingIndexIsEmptyWithoutAnyError) {
    EXPECT_TRUE(index->allBackups().empty());
    EXPECT_FALSE(log().contains("unreadable"));
}

TEST_F(JXBackupIndexManagerTest, DeletionErrorsAndTheLastDeletion) {
    const KQUUID kept = addBackup("Kept");
    const KQUUID vanished = addBackup("Vanished");

    auto unknown = index->deleteBackupWithID(KQUUID::random());
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->domain(), JXErrorDomain);
    // Code 0 in JXErrorDomain is a real error, so callers must test the reference for null and not
    // the code for zero.
    EXPECT_EQ(unknown->code(), 0);
    EXPECT_TRUE(log().contains("could not be found"));

    // A removal that fails for another reason than a missing folder keeps the entry.
    KQFileManagerTesting::failNextCallsWithErrno("removeItemAtPath", 1, EACCES);
    // The entry outlives the failed removal, so the same ID can be deleted again later; the last
    // step of this test does so.
    EXPECT_TRUE(index->deleteBackupWithID(kept));
    EXPECT_TRUE(index->backupForID(kept));

    // A folder that already went is still dropped.
    fm->removeItemAtPath(index->pathToBackupID(vanished));
    EXPECT_EQ(index->deleteBackupWithID(vanished), nullptr);
    EXPECT_FALSE(index->backupForID(vanished));

    // The injected error was used up by the first attempt. With no record left, the directory
    // itself goes, index file included.
    EXPECT_EQ(index->deleteBackupWithID(kept), nullptr);
    EXPECT_FALSE(fm->fileExistsAtPath(index->backupDirectory()));
    index->purgeCache();
    EXPECT_TRUE(index->allBackups().empty());
}

TEST_F(JXBackupIndexManagerTest, AFailedIndexWriteKeepsTheChangeInMemoryAndAnswersTheError) {
    // The creator in addBackup only makes a folder, so the one failing writeData is the index
    // write.
    KQFileManagerTesting::failNextCallsWithErrno("writeData", 1, ENOSPC);
    KQErrorRef error;
    const KQUUID id = addBackup("Unsaved", &error);
    ASSERT_TRUE(error);
    EXPECT_TRUE(index->backupForID(id));
    EXPECT_TRUE(log().contains("Failed to write index file"));
    // The next write stores it.
    addBackup("Second");
    // Two records after the purge show that each write stores the whole list, including the
    // earlier change that never reached the disk.
    index->purgeCache();
    EXPECT_EQ(index->allBackups().size(), 2u);
}

}  // namespace
