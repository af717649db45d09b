/*
 * Checks what a store writes to disk, which calls count as changes, what its observers hear and
 * when old resource directories may go, then the order of sequence numbers and the migrator. A
 * typical test opens a store, attaches a sync observer and a plain one at the current number,
 * makes changes, runs until idle and compares the recorded calls with the files. Opening the store
 * again shows what was really saved. That works only if setup was marked complete before, since a
 * load without the mark starts from nothing.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "faces/store/QELDCollectionStore.h"
#include "faces/snapshots/QELDFaceSnapshotCoordinator.h"
#include "faces/store/QELDMigrator.h"
#include "faces/store/tests/QELDStoreTestSupport.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class CollectionStoreTest : public KQTestEnvironment {
protected:
    const KQUUID device = uuidN(0xD);
    std::shared_ptr<KQFileManager> fm = KQFileManager::defaultManager();

    // Pass false to load a store as the disk has it: the mark is then not written by the test, so
    // its presence or absence is what the earlier store left behind.
    QELDCollectionStoreRef open(bool markComplete = true) {
        auto store = QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(QELCollectionIdentifierLibraryFaces, device);
        if (markComplete) store->markInitialSetupComplete();
        return store;
    }
    std::string read(const QELDCollectionStoreRef& store, const std::string& name) {
        // The placeholder separates an absent file from an empty one, as with setup-complete,
        // which exists but reads as "".
        return readFile(store->storeDirectory() + "/" + name).value_or("<missing>");
    }
    std::string makeResources(const std::string& name) {
        std::string dir = pathUnderRoot("/incoming/" + name);
        fm->createDirectoryAtPath(dir, true, {});
        // The content equals the name, so a test can tell which directory a stored copy came from.
        writeFile(dir + "/image.png", name);
        return dir;
    }
    struct Attached {
        std::shared_ptr<RecordingObserver> sync = std::make_shared<RecordingObserver>();
        std::shared_ptr<RecordingObserver> plain = std::make_shared<RecordingObserver>();
    };
    Attached attach(const QELDCollectionStoreRef& store) {
        Attached a;
        // Both attach at the current number and settle before returning, so the calls recorded
        // later come from the test's own changes and not from catching up.
        store->setSyncObserverWithSeqId(a.sync, store->seqId());
        store->addObserverWithSeqId(a.plain, store->seqId());
        runUntilIdle();
        return a;
    }
};

TEST_F(CollectionStoreTest, ChangesWriteTheStoreFilesAndLayout) {
    auto store = open();
    std::string resources = makeResources("r1");
    auto face = makeFace(1);
    face->setResourceDirectory(resources);
    // The four changes from here to the new order take the numbers 1 to 4. Setting the version and
    // the build version takes none, which is why the sequence file below reads 4.
    store->addFaceForUUID(face, uuidN(1));
    store->addFaceForUUID(makeFace(2), uuidN(2));
    store->setSelectedUUID(uuidN(2));
    store->setOrderedUUIDs({uuidN(2)});
    store->setVersion(2.5f);
    store->setBuildVersion("20A100");
    store->synchronize();

    EXPECT_EQ(store->storeDirectory(),
              QELHomeDirectory() + "/CollectionStores/PerDeviceStores/" + device.UUIDString() + "/LibraryFaces");
    EXPECT_EQ(read(store, "setup-complete"), "");
    EXPECT_EQ(read(store, "sequence-id.string"), "4");
    EXPECT_EQ(read(store, "selected-uuid.string"), uuidN(2).UUIDString());
    // Selection and manifest each keep the number of their own last change, 3 and 4.
    EXPECT_EQ(read(store, "selected-uuid-sequence-id.string"), "3");
    EXPECT_EQ(read(store, "manifest-sequence-id.string"), "4");
    EXPECT_EQ(read(store, "version.string"), "2.500000");
    EXPECT_EQ(read(store, "build-version.string"), "20A100");
    EXPECT_EQ(read(store, "Faces/" + uuidN(1).UUIDString() + "/added-sequence-id.string"), "1");
    EXPECT_EQ(read(store, "Faces/" + uuidN(1).UUIDString() + "/face.json"),
              R"({"configuration":{"complications":{},"options":{"color":"red"}},"faceStyle":1})");
    // Asking for {2} alone put UUID 2 first and left UUID 1 behind it.
    EXPECT_TRUE(KQPlist::read(store->storeDirectory() + "/manifest.plist")
                    .isEqual(KQArray{KQDictionary{{"uuid", uuidN(2).UUIDString()}, {"style", 2}},
                                     KQDictionary{{"uuid", uuidN(1).UUIDString()}, {"style", 1}}}));
    // The face's folder holds only a link; the files themselves were copied to the Resources
    // directory at the top of the store.
    auto link = fm->destinationOfSymbolicLinkAtPath(store->storeDirectory() + "/Faces/" + uuidN(1).UUIDString() + "/Resources");
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->starts_with(store->storeDirectory() + "/Resources/"));
    EXPECT_EQ(readFile(*link + "/image.png"), "r1");
    EXPECT_EQ(face->resourceDirectory(), link);  // the caller's face learns the stored path
    EXPECT_EQ(store->faceForUUID(uuidN(1))->resourceDirectory(), link);
    EXPECT_EQ(store->version(), 2.5f);
    // The stored build is compared with the one the system reports now, so changing the system's
    // answer is enough to make the store outdated.
    KQDeviceTesting::setSystemVersion(KQDictionary{{"ProductBuildVersion", "20A100"}});
    EXPECT_FALSE(store->isBuildVersionOutdated());
    KQDeviceTesting::setSystemVersion(KQDictionary{{"ProductBuildVersion", "20A101"}});
    EXPECT_TRUE(store->isBuildVersionOutdated());
    EXPECT_EQ(store->description(), "LibraryFaces:" + device.UUIDString());

    // Reloading keeps everything; faces are read from disk on first use.
    auto again = open(false);
    EXPECT_TRUE(again->isInitialSetupComplete());
    EXPECT_EQ(again->seqId(), 4u);
    EXPECT_EQ(again->orderedUUIDs(), (std::vector<KQUUID>{uuidN(2), uuidN(1)}));
    EXPECT_EQ(again->selectedUUID(), uuidN(2));
    EXPECT_TRUE(again->faceForUUID(uuidN(2))->isEqual(*makeFace(2)));
    EXPECT_EQ(again->faceStyleForUUID(uuidN(1)), 1);
}

TEST_F(CollectionStoreTest, ALoadWithoutSetupCompleteWipesTheStore) {
    auto store = open(false);
    store->addFaceForUUID(makeFace(1), uuidN(1));
    store->setSelectedUUID(uuidN(1));
    store->synchronize();
    // The changes were written, but without the setup mark the load drops them and numbering
    // starts again at 0.
    auto again = open(false);
    EXPECT_FALSE(again->isInitialSetupComplete());
    EXPECT_EQ(again->seqId(), 0u);
    EXPECT_TRUE(again->isEmpty());
    EXPECT_FALSE(again->selectedUUID());
    // No build version was ever set, and that counts as outdated.
    EXPECT_TRUE(again->isBuildVersionOutdated());
}

TEST_F(CollectionStoreTest, EachChangeCountsAndNotifiesOnceAndNoOpsDoNeither) {
    auto store = open();
    auto a = attach(store);
    auto face = makeFace(1);
    store->addFaceForUUID(face, uuidN(1));
    // The UUID keeps its first face: this add takes no number, and the next one gets 2.
    store->addFaceForUUID(makeFace(5), uuidN(1));   // held already
    store->addFaceForUUID(nullptr, uuidN(2));       // no face
    store->addFaceForUUID(makeFace(2), uuidN(2));
    store->setSelectedUUID(uuidN(1));
    store->setSelectedUUID(uuidN(1));               // selected already
    store->setOrderedUUIDs({uuidN(1), uuidN(2)});   // same order
    store->setOrderedUUIDs({uuidN(2)});
    // A configuration equal to the current one makes the update a no-op, so the blue one below
    // takes number 5.
    auto same = store->faceForUUID(uuidN(1))->configuration();
    store->updateFaceForUUIDWithConfiguration(uuidN(1), same);  // changes nothing
    auto blue = makeFace(1, "blue")->configuration();
    store->updateFaceForUUIDWithConfiguration(uuidN(1), blue);
    store->updateFaceForUUIDWithResourceDirectory(uuidN(9), makeResources("x"));  // no such face
    // Counts as a change even though the face had no directory, unlike the other calls here that
    // leave things as they were.
    store->updateFaceForUUIDWithResourceDirectory(uuidN(1), std::nullopt);
    store->upgradeFaceForUUID(makeFace(7), uuidN(1));
    store->removeFaceForUUID(uuidN(9));             // not held
    store->removeFaceForUUID(uuidN(2));
    store->setSelectedUUID(std::nullopt);
    store->setSelectedUUID(std::nullopt);
    runUntilIdle();

    std::string one = RecordingObserver::text(uuidN(1)), two = RecordingObserver::text(uuidN(2));
    // Nine real changes give nine consecutive numbers; a no-op that took a number would leave a
    // gap or shift the rest.
    std::vector<std::string> expected = {
        "add " + one + " @1", "add " + two + " @2", "select " + one + " @3", "order " + two + "," + one + " @4",
        "configure " + one + " @5", "resources " + one + " nodir @6", "upgrade " + one + " @7",
        "remove " + two + " style 2 @8", "select none @9",
    };
    EXPECT_EQ(a.sync->calls, expected);
    EXPECT_EQ(a.plain->calls, expected);
    EXPECT_EQ(store->seqId(), 9u);
    EXPECT_EQ(store->faceForUUID(uuidN(1))->faceStyle(), 7);  // the upgrade is read back from disk
    EXPECT_EQ(read(store, "Faces/" + uuidN(1).UUIDString() + "/upgrade-sequence-id.string"), "7");
    // Stays at 8 while the store moves on to 9, because only a removal advances it.
    EXPECT_EQ(read(store, "last-delete-sequence-id.string"), "8");
    EXPECT_TRUE(KQPlist::read(store->storeDirectory() + "/deleted.plist").isEqual(KQDictionary{{uuidN(2).UUIDString(), 8}}));
    // Clearing the selection removes the file instead of leaving an empty one.
    EXPECT_EQ(read(store, "selected-uuid.string"), "<missing>");
    EXPECT_FALSE(fileExists(store->storeDirectory() + "/Faces/" + uuidN(2).UUIDString()));
}

TEST_F(CollectionStoreTest, ChangesFromTheWatchReachTheSyncObserverOnlyAsSuppressedNumbers) {
    auto store = open();
    auto a = attach(store);
    // Each call in this group takes a number just as its notifying counterpart does; only what the
    // sync observer is told differs.
    store->withoutNotifyingSyncObserverAddFaceForUUID(makeFace(1), uuidN(1));
    store->withoutNotifyingSyncObserverAddFaceForUUID(makeFace(2), uuidN(2));
    store->withoutNotifyingSyncObserverSetSelectedUUID(uuidN(1));
    store->withoutNotifyingSyncObserverSetOrderedUUIDs({uuidN(2)});
    store->withoutNotifyingSyncObserverUpdateFaceForUUIDWithConfiguration(uuidN(1), makeFace(1, "blue")->configuration());
    store->withoutNotifyingSyncObserverUpdateFaceForUUIDWithResourceDirectory(uuidN(1), makeResources("r"));
    store->withoutNotifyingSyncObserverUpgradeFaceForUUID(makeFace(1), uuidN(1));
    store->withoutNotifyingSyncObserverRemoveFaceForUUID(uuidN(2));
    runUntilIdle();
    std::vector<std::string> suppressed;
    // The sync observer still learns each number, 1 to 8, without the content, so its position
    // keeps up with the store.
    for (int i = 1; i <= 8; ++i) suppressed.push_back("suppress @" + std::to_string(i));
    EXPECT_EQ(a.sync->calls, suppressed);
    // The plain observer is not affected and gets the ordinary calls.
    EXPECT_EQ(a.plain->calls.size(), 8u);
    EXPECT_EQ(a.plain->calls.back(), "remove " + RecordingObserver::text(uuidN(2)) + " style 2 @8");
}

TEST_F(CollectionStoreTest, OldResourceDirectoriesGoOnlyAfterEveryAcknowledgement) {
    auto store = open();
    auto a = attach(store);
    auto face = makeFace(1);
    face->setResourceDirectory(makeResources("first"));
    store->addFaceForUUID(face, uuidN(1));
    store->addFaceForUUID(makeFace(2), uuidN(2));
    store->synchronize();
    // Kept before the update, because the face will point to another directory afterwards.
    std::string first = *face->resourceDirectory();
    // Held back only now, so the adds above are already acknowledged and the count of 1 below
    // belongs to the update.
    a.sync->holdAcknowledgements = true;
    a.plain->holdAcknowledgements = true;

    store->updateFaceForUUIDWithResourceDirectory(uuidN(1), makeResources("second"));
    runUntilIdle();
    ASSERT_EQ(a.sync->acknowledgements.size(), 1u);
    a.sync->acknowledgeAll();
    runUntilIdle();
    EXPECT_TRUE(fileExists(first));  // the plain observer has not answered yet
    a.plain->acknowledgeAll();
    runUntilIdle();
    EXPECT_FALSE(fileExists(first));
    std::string second = *store->faceForUUID(uuidN(1))->resourceDirectory();
    EXPECT_EQ(readFile(second + "/image.png"), "second");

    // Removing the face follows the same rule as replacing its directory: the files wait for both
    // observers.
    store->removeFaceForUUID(uuidN(1));
    runUntilIdle();
    EXPECT_TRUE(fileExists(second));
    a.sync->acknowledgeAll();
    a.plain->acknowledgeAll();
    runUntilIdle();
    EXPECT_FALSE(fileExists(second));
}

TEST_F(CollectionStoreTest, AFailedResourceCopyKeepsTheOldDirectory) {
    auto store = open();
    auto a = attach(store);
    auto face = makeFace(1);
    face->setResourceDirectory(makeResources("kept"));
    store->addFaceForUUID(face, uuidN(1));
    store->synchronize();
    std::string kept = *face->resourceDirectory();
    // Makes one copy fail as if the disk were full; the add above had to finish its own copy
    // first.
    KQFileManagerTesting::failNextCallsWithErrno("copyItemAtPath", 1, ENOSPC);
    store->updateFaceForUUIDWithResourceDirectory(uuidN(1), makeResources("new"));
    runUntilIdle();
    EXPECT_TRUE(log().contains("Unable to copy resource directory"));
    // The failed update still takes number 2 and is announced, and the call reports a directory
    // because the old one remains.
    EXPECT_EQ(a.sync->calls.back(), "resources " + RecordingObserver::text(uuidN(1)) + " dir @2");
    EXPECT_TRUE(fileExists(kept + "/image.png"));
    EXPECT_EQ(store->faceForUUID(uuidN(1))->resourceDirectory(), kept);
    // A second store on the same files shows that the link on disk, and not just the face in
    // memory, still leads to the old directory.
    auto reopened = open(false);
    EXPECT_EQ(reopened->faceForUUID(uuidN(1))->resourceDirectory(), kept);
}

TEST_F(CollectionStoreTest, ALinkOutsideTheStoreIsNeverFollowedForDeletion) {
    auto store = open();
    store->addFaceForUUID(makeFace(1), uuidN(1));
    store->synchronize();
    std::string outside = makeResources("precious");
    // Face 1 has no resources of its own, so the name is free for a link that leads out of the
    // store.
    ASSERT_TRUE(fm->createSymbolicLinkAtPath(store->storeDirectory() + "/Faces/" + uuidN(1).UUIDString() + "/Resources", outside));
    // A new store has to read the planted link from disk; the first one already holds the face in
    // memory.
    auto reopened = open(false);
    reopened->removeFaceForUUID(uuidN(1));
    runUntilIdle();
    EXPECT_TRUE(fileExists(outside + "/image.png"));
    EXPECT_TRUE(log().contains("Not removing resource directory outside the store"));
}

TEST_F(CollectionStoreTest, RefusingToDeleteTheLastFaceReannouncesIt) {
    auto store = open();
    store->addFaceForUUID(makeFace(1), uuidN(1));
    store->setRefusesToDeleteLastFace(true);
    // Attached at number 1, after the add, so an add call seen later can only be the repeated
    // announcement.
    auto a = attach(store);
    // The sync observer is told as well, although this variant normally leaves it out: it must
    // learn that the face is still there. The repeat carries the old number 1, and the store takes
    // no new one.
    store->withoutNotifyingSyncObserverRemoveFaceForUUID(uuidN(1));
    runUntilIdle();
    std::string added = "add " + RecordingObserver::text(uuidN(1)) + " @1";
    EXPECT_EQ(a.sync->calls, std::vector<std::string>{added});
    EXPECT_EQ(a.plain->calls, std::vector<std::string>{added});
    EXPECT_EQ(store->seqId(), 1u);
    EXPECT_FALSE(store->isEmpty());
    // The refusal is a setting of the store object and is not saved, so a newly opened store does
    // not have it.
    EXPECT_FALSE(open(false)->refusesToDeleteLastFace());
}

TEST_F(CollectionStoreTest, DemoModeKeepsRemovalsInMemory) {
    KQDeviceTesting::setAnswer("StoreDemoMode", true);
    auto store = open();
    store->addFaceForUUID(makeFace(1), uuidN(1));
    store->removeFaceForUUID(uuidN(1));
    store->synchronize();
    // The setup matches the other removal tests except for the demo answer, so the absent file is
    // due to demo mode.
    EXPECT_FALSE(fileExists(store->storeDirectory() + "/deleted.plist"));
    EXPECT_TRUE(log().contains("Not executing _WriteRemovals as we are in demo mode and have no companion"));
}

TEST_F(CollectionStoreTest, DamagedFilesLoadAsEmpty) {
    auto store = open();
    store->synchronize();
    writeFile(store->storeDirectory() + "/selected-uuid.string", "garbage");
    // The digits after the x are not used: the whole string is rejected and the number becomes 0.
    writeFile(store->storeDirectory() + "/sequence-id.string", "x12");
    KQPlist::write(KQDictionary{{"not-a-uuid", 3}}, store->storeDirectory() + "/deleted.plist", KQPlistFormat::XML);
    // The setup mark is still in place, so the empty values come from the damaged files and not
    // from the wipe of an unfinished store.
    auto reopened = open(false);
    EXPECT_FALSE(reopened->selectedUUID());
    EXPECT_EQ(reopened->seqId(), 0u);
    EXPECT_TRUE(log().contains("string could not be converted to UUID: garbage"));
    EXPECT_TRUE(log().contains("Unable to read removals dictionary at path"));
}

TEST_F(CollectionStoreTest, IdentifiersThatCannotNameAFolderGiveNoStore) {
    // The length 3 is needed for the name with an embedded zero, since without it the string would
    // end after "a". The length 256 is one past the longest name accepted, which is checked last.
    for (std::string bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                            std::string("a\0b", 3), std::string(256, 'x')}) {
        // The message prints the size, because a name that is empty or contains a zero byte would
        // be hard to recognize.
        EXPECT_FALSE(QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(bad, device)) << bad.size();
    }
    EXPECT_EQ(log().count("refusing store for invalid collection identifier"), 6u);
    EXPECT_TRUE(QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(std::string(255, 'x'), std::nullopt));
}

TEST_F(CollectionStoreTest, SequenceNumbersCompareInSerialOrder) {
    // The gap between the two values decides. At 2^63 - 2 (0 and 9223372036854775806) the smaller
    // still precedes; at 2^63 - 1 (0 and 9223372036854775807) the order flips and the larger
    // precedes. This is how the highest value comes before 0 after a wrap. Equal numbers precede
    // in neither direction.
    struct Case {
        uint64_t a, b;
        bool precedes;
    } cases[] = {
        {1, 2, true},
        {2, 1, false},
        {5, 5, false},
        {18446744073709551615ull, 0, true},
        {0, 18446744073709551615ull, false},
        {0, 9223372036854775806ull, true},
        {0, 9223372036854775807ull, false},
        {9223372036854775807ull, 0, true},
    };
    for (const auto& c : cases) EXPECT_EQ(QELDSeqIdPrecedes(c.a, c.b), c.precedes) << c.a << " " << c.b;
}

TEST_F(CollectionStoreTest, MigratorRunsOnlyWhenTheBuildChanged) {
    KQDeviceTesting::setSystemVersion(KQDictionary{{"ProductBuildVersion", "21B7"}});
    QELDMigrator::runPreMigrator();
    // The post step requests the snapshots and records the build, so after it the stored version
    // equals the current one.
    QELDMigrator::runPostMigrator();
    EXPECT_TRUE(log().contains("pre migration complete"));
    EXPECT_EQ(QELDFaceSnapshotCoordinator::updateAllSnapshotsRequestCount(), 1u);
    EXPECT_EQ(KQPreferences::sharedInstance()->stringForKey(QELFacePreferencesDomain, "LastSystemVersionMigrated"), "21B7");
    // The decision holds for the process.
    QELDMigrator::runPostMigrator();
    // The stored build already matches here, yet a second request is made, which shows that the
    // preference is not consulted again.
    EXPECT_EQ(QELDFaceSnapshotCoordinator::updateAllSnapshotsRequestCount(), 2u);
}

TEST_F(CollectionStoreTest, MigratorDoesNothingForTheMigratedBuild) {
    KQDeviceTesting::setSystemVersion(KQDictionary{{"ProductBuildVersion", "21B7"}});
    // Recorded before either step runs, so both find the current build already migrated.
    KQPreferences::sharedInstance()->setValueForKey(QELFacePreferencesDomain, "LastSystemVersionMigrated", "21B7");
    QELDMigrator::runPreMigrator();
    QELDMigrator::runPostMigrator();
    // The short word also covers the "pre migration complete" line expected in the test above.
    EXPECT_FALSE(log().contains("migration"));
    EXPECT_EQ(QELDFaceSnapshotCoordinator::updateAllSnapshotsRequestCount(), 0u);
}

}  // namespace
