/*
 * Runs ZIVASyncedAlbum against a fake photo library and a daemon that only counts sync requests.
 * Each test seeds assets and collections, builds the album, then writes a preference or changes
 * the library and calls runUntilIdle so that the queued notifications arrive. The tests then
 * compare the chosen collection, the fetch result, the sync count and the log. Work is delivered
 * asynchronously, so an expectation placed before runUntilIdle would see the state from before the
 * change.
 */
#include <gtest/gtest.h>

#include "photos-sync/library/tests/ZIVATestDaemon.h"

#include "photos-sync/library/ZIVASyncedAlbum.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

using CountingDaemon = ZIVACountingDaemon;

// The daemon is made anew in SetUp, so the sync count starts at 0 for each test.
class ZIVASyncedAlbumTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        // Touching the shared registry before the idle run lets its start-up work finish before an
        // album is built.
        VXPairedDeviceRegistry::sharedInstance();
        runUntilIdle();
        daemon = std::make_shared<CountingDaemon>();
    }
    // The defaults describe a visible still image, so a test spells out only what makes an asset
    // different. Larger `created` values are newer.
    static void asset(const std::string& uuid, double created, PXAssetMediaType type = PXAssetMediaType::Image,
                      PXAssetPlaybackStyle style = PXAssetPlaybackStyle::Image, bool hidden = false) {
        PXAssetProperties p;
        p.uuid = uuid;
        p.creationDate = KQDate(created);
        p.mediaType = type;
        p.playbackStyle = style;
        p.hidden = hidden;
        PXPhotoLibraryTesting::addAsset(p);
    }
    // A null result gives an empty list, the same as a result with no objects. A test that must
    // tell the two apart has to check fetchResult() itself.
    static std::vector<std::string> uuids(const PXFetchResultRef& result) {
        std::vector<std::string> out;
        if (result)
            for (const auto& o : result->objects()) out.push_back(PXObject::uuidFromLocalIdentifier(o->localIdentifier()));
        return out;
    }
    std::shared_ptr<CountingDaemon> daemon;
};

TEST_F(ZIVASyncedAlbumTest, TheFavouritesNewestStillsAndLivePhotosUpToTheLimitAreSynced) {
    asset("still", 1);
    asset("live", 2, PXAssetMediaType::Image, PXAssetPlaybackStyle::LivePhoto);
    asset("video", 3, PXAssetMediaType::Video, PXAssetPlaybackStyle::Video);
    asset("animated", 4, PXAssetMediaType::Image, PXAssetPlaybackStyle::ImageAnimated);
    asset("loop", 5, PXAssetMediaType::Video, PXAssetPlaybackStyle::VideoLooping);
    asset("hidden", 6, PXAssetMediaType::Image, PXAssetPlaybackStyle::Image, true);
    asset("newest", 7);
    PXPhotoLibraryTesting::addCollection("F", PXAssetCollectionType::SmartAlbum, PXAssetCollectionSubtypeSmartAlbumFavorites, "Favorites",
                                         {"still", "live", "video", "animated", "loop", "hidden", "newest"});
    auto album = ZIVASyncedAlbum::initWithSyncDaemon(daemon);
    EXPECT_EQ(album->collectionTarget(), 1);
    EXPECT_FALSE(album->keyAssetUUID());
    EXPECT_EQ(album->assetCollection()->localizedTitle(), "Favorites");
    // Of the seven favourites, the two videos, the animated image and the hidden asset drop out.
    // The rest come newest first by creation date: 7, 2, 1.
    EXPECT_EQ(uuids(album->fetchResult()), (std::vector<std::string>{"newest", "live", "still"}));
    EXPECT_NE(album->description().find("[alb=F/L0/040 ttl=Favorites]"), std::string::npos);

    ZIVAPreference::syncedPhotosLimitPreference()->setValue(int64_t(2));
    runUntilIdle();
    // One preference write leads to exactly one sync request, and the album has already refetched:
    // a limit of 2 cuts off "still", the oldest of the three.
    EXPECT_EQ(daemon->syncs, 1);
    EXPECT_EQ(uuids(album->fetchResult()), (std::vector<std::string>{"newest", "live"}));
    EXPECT_TRUE(log().contains("Synced photos limit changed, scheduling sync."));
}

TEST_F(ZIVASyncedAlbumTest, AChosenAlbumIsFollowedAndAMissingOneFallsBackToTheFavourites) {
    asset("a", 1);
    asset("b", 2);
    PXPhotoLibraryTesting::addCollection("F", PXAssetCollectionType::SmartAlbum, PXAssetCollectionSubtypeSmartAlbumFavorites, "Favorites", {"a"});
    std::string trip = PXPhotoLibraryTesting::addCollection("T", PXAssetCollectionType::Album, 2, "Trip", {"b"});
    // The album is built before the identifier is written, so it starts on the favourites and has
    // to react to the notification to reach "Trip".
    auto album = ZIVASyncedAlbum::initWithSyncDaemon(daemon);
    ZIVAPreference::syncedAlbumIdentifierPreference()->setValue(trip);
    runUntilIdle();
    EXPECT_EQ(daemon->syncs, 1);
    EXPECT_EQ(album->assetCollection()->localizedTitle(), "Trip");
    EXPECT_TRUE(log().contains("Synced album identifier changed, scheduling sync."));

    // The album goes; the next choice removes the key, whose notification makes the album choose again.
    PXPhotoLibraryTesting::removeCollection(trip);
    ZIVAPreference::syncedPhotosLimitPreference()->setValue(int64_t(50));
    runUntilIdle();
    EXPECT_TRUE(log().contains("synced album is missing"));
    EXPECT_EQ(album->assetCollection()->localizedTitle(), "Favorites");
    EXPECT_TRUE(ZIVAPreference::syncedAlbumIdentifierPreference()->value().isNil());
    // Three syncs in total: one for choosing "Trip", one for the new limit, and one for the
    // removal of the identifier key.
    EXPECT_EQ(daemon->syncs, 3);
}

TEST_F(ZIVASyncedAlbumTest, LibraryChangesReplaceTheFetchResultOnlyWhenTheyMatter) {
    // The library holds no collection yet, so there is neither a stored album nor a favourites
    // album to fall back to.
    auto none = ZIVASyncedAlbum::initWithSyncDaemon(daemon);
    EXPECT_FALSE(none->assetCollection());
    EXPECT_FALSE(none->fetchResult());
    EXPECT_TRUE(log().contains("assetCollection for synced album (null) is nil!"));

    // Keeps the latest change so that the test can pass it to updateFetchResultWithChange by hand.
    // Each delivery overwrites `last`, so it is read only after runUntilIdle.
    struct Keep : PXPhotoLibraryChangeObserver {
        PXChangeRef last;
        void photoLibraryDidChange(const PXChangeRef& change) override { last = change; }
    };
    auto keep = std::make_shared<Keep>();
    PXPhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(keep);
    asset("a", 1);
    runUntilIdle();
    EXPECT_FALSE(none->updateFetchResultWithChange(keep->last));
    EXPECT_TRUE(log().contains("Photo library did change, but there are no assets for the synced album: "));

    std::string favorites = PXPhotoLibraryTesting::addCollection("F", PXAssetCollectionType::SmartAlbum,
                                                                 PXAssetCollectionSubtypeSmartAlbumFavorites, "Favorites", {"a"});
    auto album = ZIVASyncedAlbum::initWithSyncDaemon(daemon);
    asset("elsewhere", 2);
    runUntilIdle();
    // "elsewhere" joins the library but not the favourites, so the change is reported as
    // irrelevant to this album.
    EXPECT_FALSE(album->updateFetchResultWithChange(keep->last));
    asset("b", 3);
    PXPhotoLibraryTesting::setCollectionAssets(favorites, {"a", "b"});
    runUntilIdle();
    // Now the favourites' own contents changed from {a} to {a, b}. The update returns true and the
    // new result lists b (created 3) before a (created 1).
    EXPECT_TRUE(album->updateFetchResultWithChange(keep->last));
    EXPECT_EQ(uuids(album->fetchResult()), (std::vector<std::string>{"b", "a"}));
}

}  // namespace
