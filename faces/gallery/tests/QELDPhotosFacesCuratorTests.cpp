/*
 * Checks the three kinds of photos face that the curator keeps for a watch: one for a key asset,
 * one for the synced album and up to five for memories. Tests fill the test library and
 * preferences, check the store out through the coordinator and compare its faces as short strings.
 * Later changes reach the store in two ways: the key asset and album faces follow live
 * notifications after a drain, while the memory-based faces are brought up to date by a fresh
 * worker on the same store. UUIDs saved beforehand show whether a face was kept or replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "faces/gallery/QELDCompanionGalleryPhotosFacesCurator.h"
#include "faces/gallery/tests/QELDPhotoTestSupport.h"
#include "faces/store/QELDCollectionCoordinator.h"
#include "faces/store/QELDCollectionStore.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/fs/KQFileManager.h"
#include "platform/graphics/GRImage.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELFaceBuilder.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

using Curator = QELDCompanionGalleryPhotosFacesCurator;
using Worker = QELDPhotosFacesCuratorStore;

// A larger n is a later date, one day per step: day(100) is 788918400 and day(1) is 99 days
// earlier, 780364800. Tests use n to rank photos and memories by age.
KQDate day(int n) { return KQDate(788918400.0 - 86400.0 * (100 - n)); }

class PhotosFacesCuratorTest : public VXPairedWatchTest {
protected:
    // No capability is set here, so by default the album face takes position 0. Tests that want
    // the memory face in front of it call withMemoryCapability() before the checkout.
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        VXPairedDeviceRegistry::sharedInstance();
        runUntilIdle();
    }
    void withMemoryCapability() {
        registry->setCapabilities(watch, {QELPhotosFaceMemoryCapability});
        runUntilIdle();
    }
    // A still photo (or live, or a video) made on that day; its modification is `edit`.
    static std::string photo(const std::string& uuid, int madeOn, int edit = 0, PXAssetPlaybackStyle style = PXAssetPlaybackStyle::Image,
                             std::optional<bool> newContent = std::nullopt, bool decodes = true) {
        // With newContent left unset, a nonzero edit counts as new content. Passing false with a
        // nonzero edit changes the modification date alone. A second call with the same uuid
        // rewrites the image file and adds the asset again.
        return QELDTestPhoto{uuid, day(madeOn), edit, style, newContent, decodes}.add();
    }
    // The asset is an ordinary image in the library, but its file holds bytes that are not a JPEG,
    // so the failure comes when the face's photo is made.
    static std::string brokenPhoto(const std::string& uuid, int madeOn, int edit = 0) {
        return photo(uuid, madeOn, edit, PXAssetPlaybackStyle::Image, std::nullopt, false);
    }
    // The default score of 0.9 is high enough to earn a face and 0.1 is not. madeOn decides which
    // memories are the newest, apart from the dates of their photos.
    static std::string memory(const std::string& uuid, int madeOn, std::vector<std::string> photos, double score = 0.9,
                              bool pending = false, bool rejected = false) {
        PXMemoryProperties m;
        m.score = score;
        m.creationDate = day(madeOn);
        m.pending = pending;
        m.rejected = rejected;
        return PXPhotoLibraryTesting::addMemory(uuid, "Memory " + uuid, photos, m);
    }
    QELDCollectionStoreRef curate() {
        Curator::sharedInstance();
        QELDCollectionStoreRef out;
        QELDCollectionCoordinator::sharedInstance()->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(
            QELCollectionIdentifierPhotosFaces, watch, [&](const QELDCollectionStoreRef& s) { out = s; });
        runUntilIdle();
        return out;
    }
    // A later run of the daemon: a fresh worker curates the same store.
    std::shared_ptr<Worker> curateAgain(const QELDCollectionStoreRef& store) {
        // The new worker starts with nothing in memory, so it has to work out from the stored
        // faces which ones to keep, as after a restart.
        auto worker = Worker::initWithStore(store);
        bool done = false;
        worker->initialCurationWithCompletion([&] { done = true; });
        runUntilIdle();
        EXPECT_TRUE(done);
        return worker;
    }
    // "<kind>:<photo uuids>" per face in order; kinds m(emory), a(lbum), c(ustom), ?.
    static std::vector<std::string> contents(const QELDCollectionStoreRef& store) {
        std::vector<std::string> out;
        for (const auto& uuid : store->orderedUUIDs()) {
            auto face = store->faceForUUID(uuid);
            // The first matching kind wins. A face without a readable photo list keeps its letter
            // with nothing after the colon, such as "m:"; several photos are joined in the
            // reader's order, as in "c:live,b7,b5".
            std::string kind = QELPhotosIsMemoryPhotosFace(face)       ? "m"
                               : QELPhotosIsSyncedAlbumPhotosFace(face) ? "a"
                               : QELPhotosIsCustomPhotosFace(face)      ? "c"
                                                                        : "?";
            std::string photos;
            if (auto reader = QELPhotosReader::readerForResourceDirectory(face->resourceDirectory()))
                for (size_t i = 0; i < reader->count(); ++i)
                    photos += (photos.empty() ? "" : ",") + PXObject::uuidFromLocalIdentifier(reader->objectAtIndex(i)->localIdentifier);
            out.push_back(kind + ":" + photos);
        }
        return out;
    }
    // Sets the content kind and no resource directory, so the result is a face without photos.
    static std::shared_ptr<QELFace> photosFace(QELPhotosContent content) {
        auto face = QELFace::faceWithStyle(QELFaceStylePhotos);
        face->selectOptionForCustomEditModeSlot(QELPhotosContentEditOption.optionWithPhotosContent(int64_t(content), nullptr),
                                                QELCustomEditModePhotosContent, std::nullopt);
        return face;
    }
    // A custom face as an earlier run left it: a folder with one photo listed for the memory.
    std::shared_ptr<QELFace> storedCustomFace(const std::string& memoryIdentifier, const std::string& assetUUID) {
        auto face = photosFace(QELPhotosContent::Custom);
        auto folder = QELPhotosCreateResourceDirectory();
        QELPhotosPhoto p;
        p.localIdentifier = PXAsset::localIdentifierWithUUID(assetUUID);
        // The list names a file that is not written to the folder. That is enough for tests that
        // read the stored list and never open the image.
        p.imageFile = assetUUID + ".jpg";
        QELPhotosWriteImageListForAssetCollection(KQArray{p.encodeAsDictionary()}, memoryIdentifier, *folder);
        face->setResourceDirectory(folder);
        return face;
    }
    std::shared_ptr<Worker> worker(const QELDCollectionStoreRef& store) {
        return Curator::sharedInstance()->workerForTesting(store);
    }
};

TEST_F(PhotosFacesCuratorTest, AStoreOfNoWatchIsSkippedWithItsCompletion) {
    auto global = QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(QELCollectionIdentifierPhotosFaces, std::nullopt);
    bool done = false;
    Curator::sharedInstance()->curateCollectionStoreCompletion(global, [&] { done = true; });
    // There is no drain before this check: for a store without a device the completion has to run
    // before the call returns.
    EXPECT_TRUE(done);
    EXPECT_TRUE(log().contains("is not from a paired watch; skipping"));
    EXPECT_TRUE(global->orderedUUIDs().empty());
}

TEST_F(PhotosFacesCuratorTest, EmptyLibraryGivesAnEmptyMemoryFaceThenAnEmptyAlbumFaceAfterTheFirstUnlock) {
    withMemoryCapability();
    // The order matters: the phone is locked before the curator's queue is first made, so the
    // queue starts out held.
    KQDeviceTesting::setLockedSinceBoot();
    QELFirstUnlockQueue::photosFacesCuratorQueue();  // made while locked
    Curator::sharedInstance();
    QELDCollectionStoreRef store;
    QELDCollectionCoordinator::sharedInstance()->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(
        QELCollectionIdentifierPhotosFaces, watch, [&](const QELDCollectionStoreRef& s) { store = s; });
    runUntilIdle();
    EXPECT_EQ(store, nullptr);  // held until the phone is unlocked once
    // While the work waits for the unlock, a named transaction has to stay open for it.
    auto live = KQOSTransaction::liveNames();
    EXPECT_NE(std::find(live.begin(), live.end(), "com.orvane.qeld.galleryphotosfacecurator.asyncwork"), live.end());

    // The handler from the checkout above runs during the drain after this line, so `store` has to
    // be still in scope.
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    ASSERT_NE(store, nullptr);
    // Neither a key asset nor a synced album is set, yet both faces are made, without photos, and
    // setup counts as complete.
    EXPECT_EQ(contents(store), (std::vector<std::string>{"m:", "a:"}));
    EXPECT_TRUE(store->isInitialSetupComplete());
    // The slot table, without repeats.
    auto face = store->faceForUUID(store->orderedUUIDs()[0]);
    EXPECT_EQ(face->complicationForSlot(QELComplicationSlotTop)->identifier(), QELComplication::anyComplicationOfType(1)->identifier());
    EXPECT_EQ(face->complicationForSlot(QELComplicationSlotBottom)->identifier(), QELComplication::anyComplicationOfType(8)->identifier());
}

TEST_F(PhotosFacesCuratorTest, TheStoredOrderIsReadByPositionAndFacesThatDoNotFitAreRemoved) {
    struct Case {
        const char* name;
        bool capability;
        std::vector<std::string> kept;
    } cases[] = {
        // Stored: memory, album, seven custom faces (the third without photos), a utility face.
        // Five custom faces fit: the seventh is over the limit, and the utility face goes too.
        {"with the memory capability", true, {"m:", "a:", "c:p1", "c:p2", "c:p4", "c:p5", "c:p6"}},
        // Position 0 must hold the album face, so the memory face goes; the album face at 1 has no photos.
        {"without it", false, {"c:p1", "c:p2", "c:p4", "c:p5", "c:p6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run in one fixture, so the second has to clear the capability explicitly. The
        // different store names keep the faces of the first case out of the second.
        registry->setCapabilities(watch, c.capability ? std::set<std::string>{QELPhotosFaceMemoryCapability} : std::set<std::string>{});
        runUntilIdle();
        auto store = QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(c.capability ? "StoredA" : "StoredB", watch);
        std::vector<std::shared_ptr<QELFace>> faces = {photosFace(QELPhotosContent::Memory), photosFace(QELPhotosContent::SyncedAlbum)};
        for (int i = 1; i <= 7; ++i) {
            const std::string id = "p" + std::to_string(i);
            // Neither the photos nor the memories named here are added to the library, so what is
            // kept depends on the stored faces alone. The third custom face has no folder and is
            // dropped, which lets p6 take the fifth place and leaves p7 over the limit.
            faces.push_back(i == 3 ? photosFace(QELPhotosContent::Custom)
                                   : storedCustomFace(PXAssetCollection::localIdentifierWithUUID("m" + id), id));
        }
        faces.push_back(QELFace::faceWithStyle(1));
        for (const auto& f : faces) store->addFaceForUUID(f, KQUUID::UUID());
        store->synchronize();
        auto worker = Worker::initWithStore(store);
        QELFirstUnlockQueue::photosFacesCuratorQueue()->queue()->sync([&] { worker->_queue_setStoreDataForStore(store); });
        EXPECT_EQ(contents(store), c.kept);
        // The worker remembers the memory face's UUID only when the capability let that face stay
        // at position 0.
        EXPECT_EQ(worker->memoryPhotosUUIDForTesting().has_value(), c.capability);
    }
}

TEST_F(PhotosFacesCuratorTest, CustomFacesComeFromTheFiveNewestGreatMemoriesAndFollowThemAtTheNextRun) {
    // m1..m7 great memories, one photo each except m7 with eight photos (two fail, one a video);
    // pending, rejected and low-scored memories never count.
    for (int i = 1; i <= 6; ++i) memory("m" + std::to_string(i), i, {photo("a" + std::to_string(i), i)});
    std::vector<std::string> m7;
    for (int i = 1; i <= 8; ++i) m7.push_back(i == 6 || i == 8 ? brokenPhoto("b" + std::to_string(i), i) : photo("b" + std::to_string(i), i));
    m7.push_back(photo("video", 20, 0, PXAssetPlaybackStyle::Video));
    m7.push_back(photo("live", 9, 0, PXAssetPlaybackStyle::LivePhoto));
    memory("m7", 7, m7);
    memory("pending", 30, {photo("x1", 1)}, 0.9, true);
    memory("rejected", 31, {photo("x2", 1)}, 0.9, false, true);
    memory("dull", 32, {photo("x3", 1)}, 0.1);

    auto store = curate();
    // Memories run from older to newer, and m1 and m2 fall outside the newest five. Inside m7 the
    // photos run newest first and the video is passed over. The five candidates are live, b8, b7,
    // b6 and b5; b8 and b6 fail to decode and b4 does not fill in, which leaves three.
    EXPECT_EQ(contents(store), (std::vector<std::string>{"a:", "c:a3", "c:a4", "c:a5", "c:a6", "c:live,b7,b5"}));
    EXPECT_TRUE(log().contains("skipping photo"));
    auto before = store->orderedUUIDs();

    // Next run: every photo transcodes, a4 was edited, a newer memory pushes m3 out. Unchanged
    // memories keep their faces; m7 now has five photos where its face shows three: a new face.
    photo("b6", 6);
    photo("b8", 8);
    photo("a4", 4, 1);
    memory("m8", 8, {photo("a8", 8)});
    curateAgain(store);
    auto after = store->orderedUUIDs();
    // Kept faces come first in their old order (a5, a6), followed by the newly made ones from
    // older to newer memory (a4, m7, a8). That is why a4 now stands behind a6.
    EXPECT_EQ(contents(store), (std::vector<std::string>{"a:", "c:a5", "c:a6", "c:a4", "c:live,b8,b7,b6,b5", "c:a8"}));
    EXPECT_TRUE(log().contains("removing old face " + before[1].UUIDString()));
    // Before this run the indexes were 0 album, 1 a3, 2 a4, 3 a5, 4 a6 and 5 m7. The faces of a5
    // and a6 keep their UUIDs, while those of a4 and m7 are replaced under new ones.
    EXPECT_EQ(after[1], before[3]);
    EXPECT_EQ(after[2], before[4]);
    EXPECT_EQ(std::find(after.begin(), after.end(), before[2]), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), before[5]), after.end());

    // A memory whose photos cannot be made loses its face and leaves no folder behind.
    brokenPhoto("a8", 8, 2);
    curateAgain(store);
    // Six faces less the one of m8. The older m3 does not move up into the free place.
    EXPECT_EQ(contents(store).size(), 5u);
    EXPECT_TRUE(log().contains("face cannot be created: no photos in PXAssetCollection"));
    auto leftovers = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(KQFileManager::defaultManager()->temporaryDirectory());
    // Counts names that start with "PhotosFace-" in the temporary directory, so a folder begun for
    // the failed face would show up here.
    EXPECT_EQ(std::count_if(leftovers->begin(), leftovers->end(), [](const std::string& n) { return n.rfind("PhotosFace-", 0) == 0; }), 0);
}

TEST_F(PhotosFacesCuratorTest, TheMemoryFaceFollowsTheKeyAssetPreferenceAndItsContent) {
    withMemoryCapability();
    photo("key", 1);
    photo("other", 2);
    auto keyAsset = ZIVAGlobalPreference::photosFaceMemoryKeyAssetPreference();
    keyAsset->setValue(PXAsset::localIdentifierWithUUID("key"));
    auto store = curate();
    EXPECT_EQ(contents(store)[0], "m:key");
    const KQUUID memoryFace = store->orderedUUIDs()[0];

    // Another asset's change, then the key asset's properties alone: nothing to do.
    photo("other", 2, 5);
    runUntilIdle();
    // This has to come before the next edit of the key asset, which does write the message. An
    // unrelated asset must not even get as far as that comparison.
    EXPECT_FALSE(log().contains("memory key asset didn't change"));
    photo("key", 1, 3, PXAssetPlaybackStyle::Image, false);
    runUntilIdle();
    EXPECT_TRUE(log().contains("memory key asset didn't change"));
    // New content: the face's photo is made again, under the same UUID.
    const auto folderBefore = store->faceForUUID(memoryFace)->resourceDirectory();
    photo("key", 1, 7);
    runUntilIdle();
    EXPECT_EQ(store->orderedUUIDs()[0], memoryFace);
    // A new folder under the old UUID shows that the photo was made again while the face kept its
    // place in the store.
    EXPECT_NE(store->faceForUUID(memoryFace)->resourceDirectory(), folderBefore);

    keyAsset->removeValue();
    runUntilIdle();
    EXPECT_EQ(contents(store)[0], "m:");
    // Asks the curator's own worker, the one that follows changes. With no key asset and no synced
    // album left to follow, it must have stopped observing the library.
    EXPECT_FALSE(worker(store)->observesLibraryForTesting());
}

TEST_F(PhotosFacesCuratorTest, TheAlbumFaceShowsTheSyncedAlbumsFirstPhotoAndFollowsIt) {
    photo("one", 1);
    photo("two", 2);
    const std::string album = PXPhotoLibraryTesting::addCollection("album", PXAssetCollectionType::Album,
                                                                   PXAssetCollectionSubtypeAlbumRegular, "Album", {"one", "two"});
    ZIVAPreference::syncedAlbumIdentifierPreference()->setValue(album);
    auto store = curate();
    EXPECT_EQ(contents(store), std::vector<std::string>{"a:one"});
    // The photo is a JPEG of the default crop: the centred 4:5 band of the 600 × 400 original.
    auto reader = QELPhotosReader::readerForResourceDirectory(store->faceForUUID(store->orderedUUIDs()[0])->resourceDirectory());
    auto jpeg = KQFileManager::defaultManager()->contentsAtPath(reader->resourceDirectory() + "/" + reader->firstObject()->imageFile);
    // The data is dereferenced below, so the test has to stop here if the file is not there.
    ASSERT_TRUE(jpeg);
    auto source = GRImageSource::createWithData(*jpeg);
    ASSERT_NE(source, nullptr);
    // The full height of 400 is kept and the width is 400 × 4 / 5 = 320, which cuts 140 pixels
    // from each side.
    EXPECT_EQ(source->pixelWidth(), 320u);
    EXPECT_EQ(source->pixelHeight(), 400u);

    // The album holds the same two photos as before; the new order alone has to change the face.
    PXPhotoLibraryTesting::setCollectionAssets(album, {"two", "one"});
    runUntilIdle();
    EXPECT_EQ(contents(store), std::vector<std::string>{"a:two"});

    // Another album chosen while this watch is not the active one: ignored.
    const std::string second = PXPhotoLibraryTesting::addCollection("second", PXAssetCollectionType::Album,
                                                                    PXAssetCollectionSubtypeAlbumRegular, "Second", {"one"});
    // Adding a second watch takes the active role away from the one whose store is under test.
    auto other = registry->addDevice("Other");
    runUntilIdle();
    ZIVAPreference::syncedAlbumIdentifierPreference()->setValue(second);
    runUntilIdle();
    EXPECT_TRUE(log().contains("album changed: ignored; our store"));
    // The second album starts with "one", so following it by mistake would give "a:one" here.
    EXPECT_EQ(contents(store), std::vector<std::string>{"a:two"});
    (void)other;
}

}  // namespace
