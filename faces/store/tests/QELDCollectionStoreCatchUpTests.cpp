/*
 * Checks how a store brings observers up to date from a sequence number, and how it handles
 * resets, swaps, pruning, its validation hash and the store directories on disk. Most tests make a
 * series of numbered changes, attach recording observers, run until idle and compare the recorded
 * calls, in which "@n" is the sequence number. Some plant or read files in the store directory and
 * open the store again. The fixture marks each store as set up, because a store loaded without
 * that mark loses its content.
 */
#include <gtest/gtest.h>

#include "faces/store/QELDCollectionStore.h"
#include "faces/store/tests/QELDStoreTestSupport.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQCrypto.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class StoreCatchUpTest : public KQTestEnvironment {
protected:
    // Must equal the default UUID of open(), which has to spell the value out again because a
    // default argument cannot name a non-static member. The log text checked below is built from
    // this one.
    const KQUUID device = uuidN(0xD);
    std::shared_ptr<KQFileManager> fm = KQFileManager::defaultManager();

    QELDCollectionStoreRef open(const std::string& identifier = QELCollectionIdentifierLibraryFaces,
                                std::optional<KQUUID> uuid = uuidN(0xD)) {
        auto store = QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(identifier, uuid);
        store->markInitialSetupComplete();
        return store;
    }
    // Uses a new observer for each call, so the result holds only what that one attachment caused.
    // An absent number stands for an observer that has no earlier state to continue from.
    std::vector<std::string> attachAt(const QELDCollectionStoreRef& store, std::optional<uint64_t> seq) {
        auto observer = std::make_shared<RecordingObserver>();
        store->addObserverWithSeqId(observer, seq);
        runUntilIdle();
        return observer->calls;
    }
    // Makes a source directory whose single file contains the given name.
    std::string resources(const std::string& name) {
        std::string dir = pathUnderRoot("/incoming/" + name);
        fm->createDirectoryAtPath(dir, true, {});
        writeFile(dir + "/file", name);
        return dir;
    }
    std::string t(int n) { return RecordingObserver::text(uuidN(n)); }
};

TEST_F(StoreCatchUpTest, AttachingObserversGetNothingAFullLoadOrAReplay) {
    auto store = open();
    // The trailing numbers are the sequence numbers the changes take; the expectations below
    // depend on them, so a change added in between shifts them all.
    store->addFaceForUUID(makeFace(1), uuidN(1));                                   // 1
    store->addFaceForUUID(makeFace(2), uuidN(2));                                   // 2
    store->addFaceForUUID(makeFace(3), uuidN(3));                                   // 3
    store->removeFaceForUUID(uuidN(3));                                             // 4
    store->updateFaceForUUIDWithConfiguration(uuidN(1), makeFace(1, "blue")->configuration());   // 5
    store->updateFaceForUUIDWithConfiguration(uuidN(1), makeFace(1, "green")->configuration());  // 6
    store->upgradeFaceForUUID(makeFace(9), uuidN(2));                               // 7
    store->setSelectedUUID(uuidN(2));                                               // 8
    store->synchronize();

    // An observer already at the store's number is up to date and gets no call.
    EXPECT_EQ(attachAt(store, 8), std::vector<std::string>{});
    EXPECT_EQ(attachAt(store, std::nullopt), std::vector<std::string>{"load 2/2 " + t(2) + " @8"});
    // The delete took number 4, which an observer at 3 has not seen. A plain observer is not sent
    // the removal on its own but loads everything again.
    EXPECT_EQ(attachAt(store, 3), std::vector<std::string>{"load 2/2 " + t(2) + " @8"});  // before the last delete
    // The two updates, 5 and 6, come as a single call with the later number. Faces 1 and 2 were
    // added before 4 and are not announced again.
    EXPECT_EQ(attachAt(store, 4), (std::vector<std::string>{"configure " + t(1) + " @6", "upgrade " + t(2) + " @7",
                                                            "select " + t(2) + " @8"}));
    EXPECT_EQ(attachAt(store, 100), std::vector<std::string>{});  // ahead of the store: an empty replay
    EXPECT_TRUE(log().contains("store<LibraryFaces," + device.UUIDString() + "> playback changes since seqId 4"));
    EXPECT_TRUE(log().contains("[playback changes - seqId 6] update face configuration " + uuidN(1).UUIDString()));

    // A replay carries the current content, not the content of the time.
    auto observer = std::make_shared<RecordingObserver>();
    store->addObserverWithSeqId(observer, 4);
    runUntilIdle();
    EXPECT_EQ(store->faceForUUID(uuidN(1))->configuration()->optionForName("color"), "green");
}

TEST_F(StoreCatchUpTest, TheSyncObserverAlwaysReplaysThenClearsRemovals) {
    auto store = open();
    store->addFaceForUUID(makeFace(1), uuidN(1));  // 1
    store->addFaceForUUID(makeFace(2), uuidN(2));  // 2
    store->removeFaceForUUID(uuidN(2));            // 3
    store->setOrderedUUIDs({uuidN(7), uuidN(1)});  // 4
    store->synchronize();
    auto sync = std::make_shared<RecordingObserver>();
    store->setSyncObserverWithSeqId(sync, 0);
    runUntilIdle();
    // Starting from 0 the delete at 3 is still ahead, yet the sync observer gets it as a removal
    // and no full load. The style is -1 because the face is gone, its add at 2 is left out, and
    // the order names UUID 7 although it has no face.
    EXPECT_EQ(sync->calls, (std::vector<std::string>{"add " + t(1) + " @1", "remove " + t(2) + " style -1 @3",
                                                     "order " + t(7) + "," + t(1) + " @4"}));
    // Attaching at 0 does not show that the removal is known, so its record stays on disk.
    // Attaching at 3, the number of the removal, empties the file.
    EXPECT_TRUE(KQPlist::read(store->storeDirectory() + "/deleted.plist").isEqual(KQDictionary{{uuidN(2).UUIDString(), 3}}));
    auto again = std::make_shared<RecordingObserver>();
    store->setSyncObserverWithSeqId(again, 3);
    runUntilIdle();
    EXPECT_EQ(again->calls, std::vector<std::string>{"order " + t(7) + "," + t(1) + " @4"});
    EXPECT_TRUE(KQPlist::read(store->storeDirectory() + "/deleted.plist").isEqual(KQDictionary{}));
    store->clearSyncObserver();
    // This change would have been a second call had the observer still been attached.
    store->setSelectedUUID(uuidN(1));
    runUntilIdle();
    EXPECT_EQ(again->calls.size(), 1u);
}

TEST_F(StoreCatchUpTest, ReplayOrderFollowsTheWrap) {
    auto store = open();
    store->synchronize();
    // Planted after synchronize() so the store's own writing does not replace it. The value is
    // three below 2^64, which makes the third change wrap to 0.
    writeFile(store->storeDirectory() + "/sequence-id.string", "18446744073709551613");
    // Without a delete record (read as 0) the old number would precede it and ask for a full load.
    writeFile(store->storeDirectory() + "/last-delete-sequence-id.string", "18446744073709551600");
    auto reopened = open();
    reopened->addFaceForUUID(makeFace(1), uuidN(1));  // ...614
    reopened->setOrderedUUIDs({uuidN(5)});            // ...615
    reopened->setSelectedUUID(uuidN(1));              // 0
    reopened->synchronize();
    // Sorted by plain value, the selection at 0 would come first; the replay has to put it last,
    // after 18446744073709551615.
    EXPECT_EQ(attachAt(reopened, 18446744073709551613ull),
              (std::vector<std::string>{"add " + t(1) + " @18446744073709551614",
                                        "order " + t(5) + "," + t(1) + " @18446744073709551615",
                                        "select " + t(1) + " @0"}));
}

TEST_F(StoreCatchUpTest, AResetReloadsEveryObserverAndPrunesAfterTheirAcknowledgements) {
    auto store = open();
    auto face = makeFace(1);
    face->setResourceDirectory(resources("old"));
    store->addFaceForUUID(face, uuidN(1));
    // This UUID is not held, so the call takes no number: the store stays at 1 and both observers
    // below attach up to date.
    store->removeFaceForUUID(uuidN(9));
    store->synchronize();
    // Read after the add, when the face carries the path inside the store instead of the incoming
    // one.
    std::string oldResources = *face->resourceDirectory();
    auto sync = std::make_shared<RecordingObserver>();
    auto plain = std::make_shared<RecordingObserver>();
    store->setSyncObserverWithSeqId(sync, 1);
    store->addObserverWithSeqId(plain, 1);
    runUntilIdle();
    // Set once attachment has settled, so that only the answer to the reset is held back.
    plain->holdAcknowledgements = true;

    auto incoming = makeFace(4);
    incoming->setResourceDirectory(resources("new"));
    // The sync observer receives just the final number, while the plain observer is told to load
    // everything.
    store->withoutNotifyingSyncObserverResetWithFacesOrderedUUIDsSelectedUUID(
        {{uuidN(2), makeFace(2)}, {uuidN(3), incoming}}, {uuidN(3), uuidN(2)}, uuidN(3));
    runUntilIdle();
    // 1 + reset, 2 faces, the order changed, the selection changed.
    EXPECT_EQ(store->seqId(), 6u);
    EXPECT_EQ(sync->calls, std::vector<std::string>{"suppress @6"});
    EXPECT_EQ(plain->calls, std::vector<std::string>{"load 2/2 " + t(3) + " @6"});
    EXPECT_FALSE(store->faceForUUID(uuidN(1)));
    EXPECT_EQ(store->orderedUUIDs(), (std::vector<KQUUID>{uuidN(3), uuidN(2)}));
    // The plain observer may still be using the old files, so they have to last until it
    // acknowledges the load.
    EXPECT_TRUE(fileExists(oldResources));
    plain->acknowledgeAll();
    runUntilIdle();
    EXPECT_FALSE(fileExists(oldResources));
    // Pruning must spare the directory that came in with the reset.
    EXPECT_TRUE(fileExists(*store->faceForUUID(uuidN(3))->resourceDirectory() + "/file"));
}

TEST_F(StoreCatchUpTest, SwapsReplaceTheCollectionAndTellResettingObservers) {
    auto store = open();
    store->addFaceForUUID(makeFace(1), uuidN(1));
    store->setSelectedUUID(uuidN(1));
    store->synchronize();
    auto plain = std::make_shared<RecordingObserver>();
    // Only this observer accepts a reset; the other one is left as it is, to show that it gets a
    // full load instead.
    plain->takesReset = true;
    auto silent = std::make_shared<RecordingObserver>();
    store->addObserverWithSeqId(plain, store->seqId());
    store->addObserverWithSeqId(silent, store->seqId());
    runUntilIdle();

    store->swapInTheseFaces({makeFace(5), makeFace(6)});
    runUntilIdle();
    auto order = store->orderedUUIDs();
    // Stops the test here if the count is wrong, since order[0] is read next.
    ASSERT_EQ(order.size(), 2u);
    // The faces keep the order of the list, and the selection moves to the first of them.
    EXPECT_EQ(store->faceForUUID(order[0])->faceStyle(), 5);
    EXPECT_EQ(store->selectedUUID(), order[0]);
    EXPECT_EQ(plain->calls.back(), "reset");
    EXPECT_EQ(silent->calls.size(), 1u);  // only its full load

    // An empty list is a valid swap: it clears the order and the selection instead of leaving the
    // old faces.
    store->swapInTheseFaces({});
    runUntilIdle();
    EXPECT_TRUE(store->orderedUUIDs().empty());
    EXPECT_FALSE(store->selectedUUID());
    EXPECT_TRUE(store->isEmpty());
}

TEST_F(StoreCatchUpTest, PruningKeepsTheDirectoriesInUse) {
    auto store = open();
    auto face = makeFace(1);
    face->setResourceDirectory(resources("used"));
    store->addFaceForUUID(face, uuidN(1));
    store->synchronize();
    // Named like a resource directory, but with a UUID that no face refers to.
    std::string stray = store->storeDirectory() + "/Resources/" + uuidN(42).UUIDString();
    fm->createDirectoryAtPath(stray, true, {});
    store->removeUnusedResourceDirectories();
    // The files are checked without an idle run, so this call has to wait for the pruning to
    // finish.
    store->synchronize();
    EXPECT_TRUE(fileExists(*face->resourceDirectory()));
    EXPECT_FALSE(fileExists(stray));
    EXPECT_TRUE(log().contains("_RemoveResourceDirectoriesExceptUUIDs: Keeping " + *face->resourceDirectory()));
    EXPECT_TRUE(log().contains("_RemoveResourceDirectoriesExceptUUIDs: Removing " + stray));
}

TEST_F(StoreCatchUpTest, ValidationHashIsTheMD5OfTheComposedText) {
    auto store = open();
    auto face = makeFace(1);
    auto configuration = face->configuration();
    // The complication sits inside a tombstone, yet the composed text must show it under its own
    // identifier, as top=date.
    configuration->setComplicationForSlot(
        QELComplicationTombstone::tombstoneWithComplication(QELComplication::complicationWithIdentifier("date")), "top");
    face->applyConfiguration(*configuration);
    face->setResourceDirectory(resources("r"));
    store->addFaceForUUID(face, uuidN(1));
    // Adds an entry with no face behind it, which appears in the text as "(null) [(null)]".
    store->setOrderedUUIDs({uuidN(1), uuidN(8)});  // a UUID without a face
    store->synchronize();
    // The hash covers these exact characters, so a changed separator or field order changes it.
    // Note that resources=NO is expected even though the face has a resource directory.
    std::string expectedText = "QELFace [options={color=red};complications={top=date};resources=NO], (null) [(null)], (null)";
    std::string hash;
    // The callback runs during the idle run and writes to a local by reference, so it must have
    // finished before the test returns.
    store->flushAndComputeValidationHashWithObserverCallback([&](const std::string& h) { hash = h; });
    runUntilIdle();
    EXPECT_EQ(hash, KQCrypto::md5LowerHex(expectedText));
    EXPECT_TRUE(log().containsLine("collection store string: " + expectedText));
    EXPECT_TRUE(log().containsLine("generated library collection store hash: " + hash));
}

TEST_F(StoreCatchUpTest, LongValidationTextIsLoggedAgainByCharactersNotBytes) {
    auto repeat = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "\u00e9";  // two bytes, one character
        return text;
    };
    // "QELFace [options={color=" is 24 characters: 600 more stay under 1023 characters though over
    // 1023 bytes; 1100 more pass it, and the second line starts 999 of them in, on a whole character.
    for (auto [count, part2] : {std::pair{600, std::string()}, std::pair{1100, repeat(101) + "}"}}) {
        SCOPED_TRACE(count);
        auto store = open();
        store->addFaceForUUID(makeFace(1, repeat(count)), uuidN(1));
        store->synchronize();
        // Without this, lines from the first pass could satisfy or spoil the checks of the second.
        log().clear();
        bool computed = false;
        store->flushAndComputeValidationHashWithObserverCallback([&](const std::string&) { computed = true; });
        runUntilIdle();
        ASSERT_TRUE(computed);
        EXPECT_EQ(log().contains("collection store string, part 2: "), !part2.empty());
        if (!part2.empty()) {
            EXPECT_TRUE(log().contains("collection store string, part 2: " + part2));
        }
        EXPECT_FALSE(log().contains("collection store string, part 3: "));
        // The next pass opens the same store, where an add for a UUID still held would be ignored
        // and the old color kept.
        store->removeFaceForUUID(uuidN(1));
        store->synchronize();
    }
}

TEST_F(StoreCatchUpTest, EnumerationListsTheLibraryFirstAndCleanupRemovesDepartedWatches) {
    for (const auto& id : {"Alpha", "LibraryFaces", "Zeta"}) {
        open(id, std::nullopt)->synchronize();
        open(id, uuidN(1))->synchronize();
    }
    open("Beta", uuidN(2))->synchronize();
    // A folder whose name is no UUID must be skipped by the enumeration but removed by the
    // cleanup.
    fm->createDirectoryAtPath(QELDCollectionStore::storesRootDirectory() + "/PerDeviceStores/not-a-uuid", true, {});
    std::vector<std::string> seen;
    QELDCollectionStore::enumerateStoreIdentifiersWithBlock([&](const std::string& id, const std::optional<KQUUID>& uuid) {
        seen.push_back(id + "@" + RecordingObserver::text(uuid));
    });
    // Global stores come before those of devices, and within each group LibraryFaces leads
    // although Alpha sorts ahead of it.
    EXPECT_EQ(seen, (std::vector<std::string>{"LibraryFaces@none", "Alpha@none", "Zeta@none", "LibraryFaces@" + t(1),
                                              "Alpha@" + t(1), "Zeta@" + t(1), "Beta@" + t(2)}));

    QELDCollectionStore::cleanupOrphanedStoresWithCurrentDeviceUUIDs({uuidN(1)});
    std::string root = QELDCollectionStore::storesRootDirectory();
    EXPECT_TRUE(fileExists(root + "/PerDeviceStores/" + uuidN(1).UUIDString()));
    EXPECT_FALSE(fileExists(root + "/PerDeviceStores/" + uuidN(2).UUIDString()));
    EXPECT_FALSE(fileExists(root + "/PerDeviceStores/not-a-uuid"));
    // With a current device in the list, the global stores are removed as well.
    EXPECT_FALSE(fileExists(root + "/GlobalStores"));

    open("Alpha", std::nullopt)->synchronize();
    QELDCollectionStore::cleanupOrphanedStoresWithCurrentDeviceUUIDs({});
    EXPECT_FALSE(fileExists(root + "/PerDeviceStores/" + uuidN(1).UUIDString()));
    EXPECT_TRUE(fileExists(root + "/GlobalStores/Alpha"));  // no device left: the global stores stay
}

}  // namespace
