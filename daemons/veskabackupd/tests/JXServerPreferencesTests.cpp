/*
 * Follows preferences through the three paths of the server: capture into a backup folder, restore
 * from one, and direct copy between two watches. A capture writes one binary property list per
 * domain under Local and the synced backup folder under Remote; a restore applies Local first and
 * replaces the synced folder last. Many tests break a single step and then check what is left on
 * disk and on the target. The final test covers the parser for the state a watch sends about
 * itself.
 */
#include <gtest/gtest.h>

#include "daemons/veskabackupd/tests/JXBackupTest.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/kits/backup/JXWatchLink.h"
#include "platform/prefs/QEJTesting.h"

namespace {

// Every test starts with three seeded domains on the source watch, one for each way the exclusion
// list can act: some keys, all keys, or the whole domain.
class JXServerPreferencesTest : public JXBackupTest {
protected:
    void SetUp() override {
        JXBackupTest::SetUp();
        // No purge is needed after this write, because the manager has not been asked anything
        // yet.
        writeExclusions({{"ExcludedDomains", KQArray{"com.test.local"}},
                         {"ExcludedSettings", KQDictionary{{"com.test.kept", KQArray{"secret"}},
                                                           {"com.test.hidden", KQArray{"only"}},
                                                           {"com.test.local", KQArray{"a"}}}}});
        seedDomain(source, "com.test.kept", {{"volume", int64_t(3)}, {"secret", "x"}, {"name", "Ana"}});
        seedDomain(source, "com.test.hidden", {{"only", true}});
        seedDomain(source, "com.test.local", {{"a", int64_t(1)}, {"b", int64_t(2)}});
    }
    std::string folderOf(const JXBackupRef& backup) { return index->pathToBackup(backup); }
    // Answers an empty dictionary when the domain has no file, and checks along the way that an
    // existing one was written in binary format.
    KQDictionary localFile(const JXBackupRef& backup, const std::string& domain) {
        auto data = fm->contentsAtPath(folderOf(backup) + "/Local/" + domain);
        if (!data) return {};
        EXPECT_EQ(std::string(data->begin(), data->begin() + 8), "bplist00");
        return KQPlist::valueFromData(*data).dictionaryValue();
    }
    std::shared_ptr<KQFileManager> fm = KQFileManager::defaultManager();
};

TEST_F(JXServerPreferencesTest, ACaptureKeepsTheKeptKeysTheRemoteFolderAndTheFaceAndCountsItsSize) {
    // A file with a leading dot must be copied as well, since the synced folder is taken as it is.
    writeFile(syncBackupOf(source) + "/.state", "hidden bytes");
    writeFile(syncBackupOf(source) + "/store.db", "db");
    QELTestFaceSnapshots::answerAtOnce(QELTestFaceSnapshots::sampleImage());
    auto [backup, error] = create(source);
    ASSERT_TRUE(backup) << (error ? error->description() : "");
    const std::string folder = folderOf(backup);

    EXPECT_EQ(localFile(backup, "com.test.kept"), (KQDictionary{{"volume", int64_t(3)}, {"name", "Ana"}}));
    EXPECT_FALSE(exists(folder + "/Local/com.test.hidden"));  // every key excluded
    EXPECT_FALSE(exists(folder + "/Local/com.test.local"));   // the domain excluded, whatever its keys say
    EXPECT_EQ(readFile(folder + "/Remote/.state"), std::optional<std::string>("hidden bytes"));
    EXPECT_TRUE(exists(folder + "/ActiveWatchFace.png"));
    // The recorded size equals the finished folder, so it has to be measured after Local, Remote
    // and the face picture are all in place.
    EXPECT_EQ(backup->sizeInBytes, *fm->sizeOfDirectory(folder));
    EXPECT_GT(backup->sizeInBytes, 14u + 2u);

    EXPECT_EQ(backup->name, "Old Watch");
    EXPECT_EQ(backup->productType, "model-3");
    EXPECT_EQ(backup->productName, "Brisel");
    EXPECT_EQ(backup->systemBuildVersion, "15R100");
    // The source's Dmin dictionary maps 1 to 7 and 2 to 5: key 1 is the bottom enclosure, key 2
    // the top.
    EXPECT_EQ(backup->bottomEnclosureMaterial, KQValue(int64_t(7)));
    EXPECT_EQ(backup->topEnclosureMaterial, 5);
    // The record handed to the client carries the same ID as the one in the index, so it can be
    // used for a later restore.
    EXPECT_EQ(backup->uuid, index->allBackups().front()->uuid);
    EXPECT_TRUE(log().contains("Backing up succeeded"));
}

TEST_F(JXServerPreferencesTest, AWatchWithoutASyncedBackupGivesNoRemoteAndAFailedCaptureLeavesNothing) {
    auto [backup, error] = create(source);
    ASSERT_TRUE(backup);
    // The source has no synced folder yet and the fixture's snapshot service has no image. Both
    // are optional, so the capture succeeds without them.
    EXPECT_FALSE(exists(folderOf(backup) + "/Remote"));
    EXPECT_FALSE(exists(folderOf(backup) + "/ActiveWatchFace.png"));

    // One failure for each stage of a capture. The remote case comes last because the file it adds
    // stays on the source; it needs that file, or there would be nothing to copy.
    struct Case {
        const char* name;
        std::function<void()> fail;
    } cases[] = {
        {"domain write", [] { KQFileManagerTesting::failNextCallsWithErrno("writeData", 1, ENOSPC); }},
        {"synchronize", [] { QEJTesting::failNextSynchronize("com.test.kept", nullptr); }},
        {"remote copy", [&] {
             writeFile(syncBackupOf(source) + "/x", "x");
             KQFileManagerTesting::failNextCallsWithErrno("copyItemAtPath", 1, EACCES);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fail();
        auto [none, failure] = create(source);
        EXPECT_FALSE(none);
        EXPECT_TRUE(failure);
        // Reads the list again from disk, so a failed capture that had reached the index file
        // would show.
        index->purgeCache();
        EXPECT_EQ(index->allBackups().size(), 1u);
        EXPECT_EQ(fm->contentsOfDirectoryAtPath(index->backupDirectory())->size(), 2u);  // index + the first
    }
}

TEST_F(JXServerPreferencesTest, ARestoreTakesTheFilesInOrderAndStopsAtOneThatIsNoPropertyList) {
    // Only com.test.kept is captured, as the two other domains are excluded; the files added below
    // make the order visible.
    auto [backup, error] = create(source);
    ASSERT_TRUE(backup);
    const std::string local = folderOf(backup) + "/Local";
    // Made before the domain was excluded: restored all the same.
    KQPlist::write(KQDictionary{{"a", int64_t(9)}}, local + "/com.test.local", KQPlistFormat::Binary);
    writeFile(local + "/com.test.m-broken", "not a plist");
    KQPlist::write(KQDictionary{{"z", int64_t(1)}}, local + "/com.test.z", KQPlistFormat::Binary);
    writeFile(syncBackupOf(target) + "/old", "old");

    // Files are applied by name: kept, local, m-broken, z. The error at the third leaves the first
    // two on the target, as a restore does not undo what it has applied.
    EXPECT_TRUE(restore(*backup->uuid, target));
    EXPECT_EQ(domainOf(target, "com.test.kept"), (KQDictionary{{"volume", int64_t(3)}, {"name", "Ana"}}));
    // The exclusion list acts at capture and at a direct copy, not when a stored backup is
    // restored.
    EXPECT_EQ(domainOf(target, "com.test.local"), (KQDictionary{{"a", int64_t(9)}}));
    EXPECT_TRUE(domainOf(target, "com.test.z").empty());
    EXPECT_TRUE(log().contains("Failed to unserialize domain (com.test.m-broken)"));
    // The line carries the file's data, not its size.
    EXPECT_TRUE(log().contains("for data: (" + KQValue(KQDataWithString("not a plist")).description() + ")"));
    EXPECT_TRUE(exists(syncBackupOf(target) + "/old"));  // it stopped before the synced backup folder

    fm->removeItemAtPath(local + "/com.test.m-broken");
    // Restoring again after a partial failure works and goes on to the domains that were not
    // reached.
    EXPECT_EQ(restore(*backup->uuid, target), nullptr);
    EXPECT_EQ(domainOf(target, "com.test.z"), (KQDictionary{{"z", int64_t(1)}}));
    // The backup had no Remote: the target's old folder is gone and nothing takes its place.
    EXPECT_FALSE(exists(syncBackupOf(target)));
}

TEST_F(JXServerPreferencesTest, ARemoteFolderReplacesTheTargetsAndAFailedCopyKeepsTheOldOne) {
    writeFile(syncBackupOf(source) + "/new", "new");
    auto [backup, error] = create(source);
    ASSERT_TRUE(backup);
    fm->removeItemAtPath(folderOf(backup) + "/Local");  // a backup of Remote only still restores
    writeFile(syncBackupOf(target) + "/old", "old");

    // The failing call is the copy of Remote. The old folder may go only once the new one is
    // complete, otherwise a full disk would cost the target its synced backup.
    KQFileManagerTesting::failNextCallsWithErrno("copyItemAtPath", 1, ENOSPC);
    EXPECT_TRUE(restore(*backup->uuid, target));
    EXPECT_EQ(readFile(syncBackupOf(target) + "/old"), std::optional<std::string>("old"));
    // Lists the parent folder: the single entry is the old synced backup itself.
    EXPECT_EQ(fm->contentsOfDirectoryAtPath(syncBackupOf(target) + "/..")->size(), 1u);  // no half copy beside it

    // The error was used up, so the same restore now swaps the folder as a whole; old files are
    // not merged with new ones.
    EXPECT_EQ(restore(*backup->uuid, target), nullptr);
    EXPECT_FALSE(exists(syncBackupOf(target) + "/old"));
    EXPECT_EQ(readFile(syncBackupOf(target) + "/new"), std::optional<std::string>("new"));
}

TEST_F(JXServerPreferencesTest, LocalNamesThatLeaveTheFolderAreRefused) {
    auto [backup, error] = create(source);
    ASSERT_TRUE(backup);
    writeFile("/tmp/outside/com.test.escape", "x");
    // The link's own name is a plain domain name; only its target lies outside Local.
    ASSERT_TRUE(fm->createSymbolicLinkAtPath(folderOf(backup) + "/Local/com.test.a-link",
                                             pathUnderRoot("/tmp/outside/com.test.escape")));
    auto failure = restore(*backup->uuid, target);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(domainOf(target, "com.test.kept").empty());  // "com.test.a-link" comes first
}

TEST_F(JXServerPreferencesTest, WatchToWatchAppliesTheExclusionsAndCopiesTheSyncedBackup) {
    writeFile(syncBackupOf(source) + "/state", "s");
    // Goes straight from one watch to the other without a backup record, so the exclusions have to
    // be applied during the copy.
    EXPECT_EQ(copy(source, target), nullptr);
    EXPECT_EQ(domainOf(target, "com.test.kept"), (KQDictionary{{"volume", int64_t(3)}, {"name", "Ana"}}));
    EXPECT_TRUE(domainOf(target, "com.test.local").empty());
    EXPECT_TRUE(domainOf(target, "com.test.hidden").empty());
    EXPECT_EQ(readFile(syncBackupOf(target) + "/state"), std::optional<std::string>("s"));

    QEJTesting::failNextSynchronize("com.test.kept", nullptr);
    // One domain that cannot be synchronized makes the whole copy answer an error.
    EXPECT_TRUE(copy(source, target));
}

}  // namespace

namespace {

// What the watch tells is outside input: only valid domain names, dictionaries and a PNG are kept.
TEST(JXWatchStateTest, OnlyValidDomainsAndAPNGPictureAreKept) {
    // The eight-byte PNG signature and one more byte: the start of the data is enough for the
    // picture to be kept.
    const KQData png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0};
    // One good domain beside two bad ones: a name with a path in it, and a value that is an array
    // instead of a dictionary. Bad entries are dropped one by one and do not spoil the message.
    auto state = JXWatchStateFromMessage(KQDictionary{
        {"kind", "state"},
        {"domains", KQDictionary{{"com.test.ok", KQDictionary{{"a", 1}}}, {"../escape", KQDictionary{{"a", 1}}},
                                 {"com.test.list", KQArray{1}}}},
        {"facePicture", png}});
    ASSERT_TRUE(state);
    EXPECT_EQ(state->domains.size(), 1u);
    EXPECT_EQ(state->domains.count("com.test.ok"), 1u);
    EXPECT_EQ(state->facePicture, png);
    // A picture of another format is left out while the state itself is still answered. This
    // message has no "domains" either, so that key is optional.
    auto notPNG = JXWatchStateFromMessage(KQDictionary{{"kind", "state"}, {"facePicture", KQData{'G', 'I', 'F', '8'}}});
    ASSERT_TRUE(notPNG);
    EXPECT_FALSE(notPNG->facePicture);
    // A message of another kind gives no state at all, unlike a state message with unusable parts.
    EXPECT_FALSE(JXWatchStateFromMessage(KQDictionary{{"kind", "capture"}}));
}

}  // namespace
