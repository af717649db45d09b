/*
 * Checks which photo faces the curator puts in a paired watch's store and which it throws out. Two
 * tests hand a store straight to the curator or to a worker, and the third goes through the
 * coordinator as a client would, then changes the library and looks at the same store again. Work
 * is queued, so a test changes something, drains with runUntilIdle and then asserts. Faces are
 * compared as short strings, or by UUID where the point is that a face survived.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "faces/gallery/QELDCompanionGalleryLegacyPhotoFacesCurator.h"
#include "faces/gallery/tests/QELDPhotoTestSupport.h"
#include "faces/store/QELDCollectionCoordinator.h"
#include "faces/store/QELDCollectionStore.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELFaceBuilder.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

using Curator = QELDCompanionGalleryLegacyPhotoFacesCurator;
using Worker = QELDLegacyPhotoFacesCuratorStore;

class LegacyPhotoFacesCuratorTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        VXPairedDeviceRegistry::sharedInstance();
        runUntilIdle();
        // Both face styles show one complication, so the alternation can be seen.
        const std::string styles = pathUnderRoot("/etc/faces/styles.plist");
        // The folder has to exist before the plist is written into it. The keys "5" and "13" are
        // the style numbers that contents() prints first.
        std::filesystem::create_directories(std::filesystem::path(styles).parent_path());
        KQPlist::write(KQDictionary{{"5", KQDictionary{{"Slots", KQArray{"top"}}}},
                                    {"13", KQDictionary{{"Slots", KQArray{"top"}}}}},
                       styles, KQPlistFormat::XML);
    }
    // An album of photos p0..p(n-1), synced to the watch.
    void album(int count) {
        // A count of 0 still creates and syncs an album, just one without photos.
        std::vector<std::string> uuids;
        for (int i = 0; i < count; ++i) uuids.push_back(photo("p" + std::to_string(i)));
        album_ = PXPhotoLibraryTesting::addCollection("album", PXAssetCollectionType::Album,
                                                      PXAssetCollectionSubtypeAlbumRegular, "Album", uuids);
        ZIVAPreference::syncedAlbumIdentifierPreference()->setValue(album_);
    }
    // The creation date is the same for each photo, so dates cannot order them and the expected
    // order is that of the album. Adding a known uuid again with a nonzero edit counts as new
    // content.
    static std::string photo(const std::string& uuid, int edit = 0) { return QELDTestPhoto{uuid, KQDate(0), edit, PXAssetPlaybackStyle::Image, std::nullopt, true}.add(); }
    QELDCollectionStoreRef curate() {
        // The curator must exist before the checkout. The handler fills `out` by reference, so the
        // queue is drained before returning; until then `out` is null.
        Curator::sharedInstance();
        QELDCollectionStoreRef out;
        QELDCollectionCoordinator::sharedInstance()->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(
            QELCollectionIdentifierLegacyPhotoFaces, watch, [&](const QELDCollectionStoreRef& s) { out = s; });
        runUntilIdle();
        return out;
    }
    // "<style>:<photo>:<complication>" per face in order.
    static std::vector<std::string> contents(const QELDCollectionStoreRef& store) {
        std::vector<std::string> out;
        for (const auto& uuid : store->orderedUUIDs()) {
            auto face = store->faceForUUID(uuid);
            std::string shown;
            // A face without a resource directory or a photo identifier leaves the middle part
            // empty, as in "13::12".
            if (face->resourceDirectory())
                if (auto id = ZIVASidecarPhoto::initWithPath(*face->resourceDirectory()).identifier)
                    shown = PXObject::uuidFromLocalIdentifier(*id);
            // "-" stands both for an empty slot and for a complication other than type 12.
            // Identifiers are compared, as the two objects need not be the same instance.
            auto complication = face->complicationForSlot("top");
            const bool twelve = complication && complication->identifier() == QELComplication::anyComplicationOfType(12)->identifier();
            out.push_back(std::to_string(face->faceStyle()) + ":" + shown + ":" + (twelve ? "12" : "-"));
        }
        return out;
    }
    std::string album_;
};

TEST_F(LegacyPhotoFacesCuratorTest, StoresOfUnpairedWatchesAndWatchesWithThePhotosFaceAreLeftAlone) {
    registry->setCapabilities(watch, {QELPhotosFaceCapability});
    runUntilIdle();
    // The random UUID belongs to no paired watch, while the second device is paired but has the
    // photos capability. Each takes its own way out, told apart by the two log lines checked after
    // the loop.
    for (const std::optional<KQUUID>& device : {std::optional<KQUUID>(KQUUID::UUID()), std::optional<KQUUID>(watch)}) {
        auto store = QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(QELCollectionIdentifierLegacyPhotoFaces, device);
        bool done = false;
        Curator::sharedInstance()->curateCollectionStoreCompletion(store, [&] { done = true; });
        runUntilIdle();
        EXPECT_TRUE(done);
        EXPECT_TRUE(store->orderedUUIDs().empty());
        // A skip still calls the completion, but must not mark the store as set up.
        EXPECT_FALSE(store->isInitialSetupComplete());
    }
    EXPECT_TRUE(log().contains("is not from a paired watch; skipping"));
    EXPECT_TRUE(log().contains("no longer cares about legacy photo faces; skipping"));
}

TEST_F(LegacyPhotoFacesCuratorTest, TheAlbumFaceThenTheLastEightPhotosWithAlternatingComplications) {
    album(5);
    auto store = curate();
    // p0 appears twice, on the album face and as the first single-photo face. The complication
    // goes by position: indexes 0, 2 and 4 have type 12, indexes 1, 3 and 5 do not.
    EXPECT_EQ(contents(store), (std::vector<std::string>{"13:p0:12", "5:p0:-", "5:p1:12", "5:p2:-", "5:p3:12", "5:p4:-"}));
    EXPECT_TRUE(store->isInitialSetupComplete());
    const auto before = store->orderedUUIDs();

    // An edited photo keeps its face, with a new photo.
    photo("p2", 1);
    runUntilIdle();
    EXPECT_EQ(store->orderedUUIDs(), before);

    // Twelve photos: the album face and the last eight.
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(photo("p" + std::to_string(i)));
    PXPhotoLibraryTesting::setCollectionAssets(album_, twelve);
    runUntilIdle();
    std::vector<std::string> shown;
    // Cuts the complication off at the last colon, so "5:p4:-" becomes "5:p4". Of twelve photos
    // the last eight are p4 to p11, while the album face stays on p0.
    for (const auto& face : contents(store)) shown.push_back(face.substr(0, face.rfind(':')));
    EXPECT_EQ(shown, (std::vector<std::string>{"13:p0", "5:p4", "5:p5", "5:p6", "5:p7", "5:p8", "5:p9", "5:p10", "5:p11"}));

    // An empty album: only the album face, without a photo.
    PXPhotoLibraryTesting::setCollectionAssets(album_, {});
    runUntilIdle();
    EXPECT_EQ(contents(store), std::vector<std::string>{"13::12"});
    // The album face is emptied in place and keeps the UUID it had from the first curation.
    EXPECT_EQ(store->orderedUUIDs()[0], before[0]);
}

TEST_F(LegacyPhotoFacesCuratorTest, TheStoredOrderIsReadByPositionAndFacesThatDoNotFitAreRemoved) {
    album(0);
    auto store = QELDCollectionStore::initWithCollectionIdentifierDeviceUUID("Stored", watch);
    // A single-photo face first, then eleven (one of another style, one without a photo).
    auto sidecarFace = [&](const std::string& uuid) {
        ZIVASidecarPhoto setPhoto;
        setPhoto.asset = std::dynamic_pointer_cast<const PXAsset>(
            PXAsset::fetchAssetsWithLocalIdentifiersOptions({PXAsset::localIdentifierWithUUID(photo(uuid))}, nullptr)->firstObject());
        auto sidecar = QELCreateSidecarFor(setPhoto, watch);
        auto face = QELFace::faceWithStyle(5);
        face->setResourceDirectory(sidecar.path);
        return face;
    };
    std::vector<KQUUID> uuids;
    // Records UUIDs in the order of adding: uuids[0] is "first" and loop step i lands at uuids[i +
    // 1]. The misfits of steps 2 and 4 are therefore uuids[3] and uuids[5].
    auto add = [&](std::shared_ptr<QELFace> face) {
        uuids.push_back(KQUUID::UUID());
        store->addFaceForUUID(face, uuids.back());
    };
    add(sidecarFace("first"));
    for (int i = 0; i < 11; ++i)
        add(i == 2 ? QELFace::faceWithStyle(13) : i == 4 ? QELFace::faceWithStyle(5) : sidecarFace("s" + std::to_string(i)));
    store->synchronize();
    auto worker = Worker::initWithStore(store);
    // Runs just the reading of the stored faces, on the curator's queue and without a curation.
    // The sync returns after the block has run, so the order can be read at once.
    QELFirstUnlockQueue::legacyPhotoFacesCuratorQueue()->queue()->sync([&] { worker->_setStoreDataForStore(store); });
    auto kept = store->orderedUUIDs();
    // The first face goes (not an album face); eight photo faces stay, the ninth and the misfits go.
    EXPECT_EQ(kept, (std::vector<KQUUID>{uuids[1], uuids[2], uuids[4], uuids[6], uuids[7], uuids[8], uuids[9], uuids[10]}));
}

}  // namespace
