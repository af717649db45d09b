/*
 * Covers the photo library's query and change machinery: predicate parsing, fetch options,
 * collection lookup, observer delivery and change details, along with the move of an older library
 * folder. Tests alter the library through its testing interface, whose edits are visible to the
 * next fetch at once, while observers hear of them only after the queues have run. Fetch results
 * are snapshots, and the change tests depend on that by holding one from before an edit and
 * comparing it with the state afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/photos/PXPhotoLibraryFixture.h"

#include "platform/stores/photos/PXPhotoLibrary.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class PXPhotoLibraryTest : public KQTestEnvironment {
protected:
    // Unless told otherwise this builds a visible image. The creation date is a plain number of
    // seconds, so the tests can order assets with small values such as 10 and 20.
    static PXAssetProperties photo(const std::string& uuid, double created, bool hidden = false,
                                   PXAssetMediaType type = PXAssetMediaType::Image) {
        PXAssetProperties p;
        p.uuid = uuid;
        p.creationDate = KQDate(created);
        p.hidden = hidden;
        p.mediaType = type;
        return p;
    }
    // Strips the local identifiers back to bare UUIDs and keeps the result's order, so one
    // comparison checks both membership and sorting.
    static std::vector<std::string> uuids(const PXFetchResultRef& result) {
        std::vector<std::string> out;
        for (const auto& o : result->objects()) out.push_back(PXObject::uuidFromLocalIdentifier(o->localIdentifier()));
        return out;
    }
};

struct Recorder : PXPhotoLibraryChangeObserver {
    std::vector<uint64_t> serials;
    // Starts true and is and-ed with each delivery, so one call on a wrong queue leaves it false
    // for good. It is also true when nothing was delivered, so it means something only together
    // with the serials.
    bool onLibraryQueue = true;
    void photoLibraryDidChange(const PXChangeRef& change) override {
        serials.push_back(change->serial());
        onLibraryQueue = onLibraryQueue && KQQueue::current() && KQQueue::current()->label() == "com.kq.photos.changes";
    }
};

TEST_F(PXPhotoLibraryTest, PredicatesParseTheFormatsTheSystemUses) {
    // Two objects are run against each predicate: an image with the Live Photo style and a video.
    // Each case states the expected answer for both, so a predicate that accepts or refuses
    // everything cannot pass.
    auto live = PXAsset::initWithProperties([] {
        PXAssetProperties p;
        p.uuid = "L";
        p.playbackStyle = PXAssetPlaybackStyle::LivePhoto;
        return p;
    }());
    auto video = PXAsset::initWithProperties(photo("V", 0, false, PXAssetMediaType::Video));
    struct Case {
        std::string format;
        std::vector<KQValue> args;
        bool live, video;
    };
    // The arguments fill the placeholders from left to right. In the second case they give
    // mediaType 1 and playback style 1 or 3, which the live image meets and the video fails on the
    // first term. The fourth shows a local identifier's form: the UUID followed by "/L0/001". In
    // the last, 1.5 lies between the image's type 1 and the video's larger type.
    std::vector<Case> cases{
        {"mediaType = %ld", {int64_t(1)}, true, false},
        {"(mediaType = %ld) && ((playbackStyle = %ld) || (playbackStyle = %ld))", {int64_t(1), int64_t(1), int64_t(3)}, true, false},
        {"mediaType != 1 OR hidden == YES", {}, false, true},
        {"localIdentifier == \"V/L0/001\"", {}, false, true},
        {"mediaType >= %f", {1.5}, false, true},
    };
    for (const auto& c : cases) {
        auto predicate = KQPredicate::predicateWithFormat(c.format, c.args);
        ASSERT_TRUE(predicate) << c.format;
        EXPECT_EQ(predicate->evaluateWithObject(*live), c.live) << c.format;
        EXPECT_EQ(predicate->evaluateWithObject(*video), c.video) << c.format;
    }
    // Printing shows the argument in place of the placeholder, so the text can be read without the
    // argument list.
    EXPECT_EQ(KQPredicate::predicateWithFormat("score >= %f", {0.5})->predicateFormat(), "score >= 0.5");
    // These lack, in turn, a right-hand side, a closing parenthesis, a left-hand side and an
    // argument for the placeholder. Each must give null and leave a log entry, not throw.
    for (const char* bad : {"mediaType =", "(mediaType = 1", "= 1", "mediaType = %ld"})
        EXPECT_FALSE(KQPredicate::predicateWithFormat(bad)) << bad;
    EXPECT_TRUE(log().contains("Unable to parse the predicate format"));
}

// A root of an earlier layout kept the library, with its images, in another media folder: the
// library finds it by its property list, moves the folder once and reads its assets.
TEST_F(PXPhotoLibraryTest, AnEarlierLayoutsLibraryFolderMovesWithItsImagesAndIsRead) {
    const std::string older = root() + "/var/owner/Media/EarlierPhotos";
    std::filesystem::create_directories(older);
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"Assets", KQArray{KQDictionary{{"UUID", "P1"}}}}}, older + "/Library.plist",
                               KQPlistFormat::XML));
    // A second file beside the library's own list shows that the folder's whole content moves, not
    // just the list.
    ASSERT_TRUE(KQPlist::write(KQDictionary{}, older + "/P1.plist", KQPlistFormat::XML));

    // The move is expected from this first use of the library, so the older folder has to be
    // complete by now.
    PXPhotoLibrary::sharedPhotoLibrary();
    const std::string current = std::filesystem::path(KQRoot::resolve(PXPhotoLibraryFixturePath)).parent_path().string();
    EXPECT_TRUE(std::filesystem::exists(current + "/P1.plist"));
    EXPECT_FALSE(std::filesystem::exists(older));
    const auto found = PXAsset::fetchAssetsWithLocalIdentifiersOptions({PXAsset::localIdentifierWithUUID("P1")}, nullptr);
    EXPECT_EQ(uuids(found), std::vector<std::string>{"P1"});
}

TEST_F(PXPhotoLibraryTest, FetchesHonourHiddenPredicateSortAndLimit) {
    for (const auto& p : {photo("a", 30), photo("b", 10, true), photo("c", 20), photo("m", 5, false, PXAssetMediaType::Video)})
        PXPhotoLibraryTesting::addAsset(p);
    // The album names a hidden asset, b, and one that was never added, "gone". The fetch without
    // options leaves out both and keeps the album's order: a, c, m.
    std::string album = PXPhotoLibraryTesting::addCollection("A", PXAssetCollectionType::Album, 2, "Trip", {"a", "b", "c", "m", "gone"});
    auto collection = PXAssetCollection::fetchAssetCollectionsWithLocalIdentifiersOptions({album}, nullptr)->at<PXAssetCollection>(0);
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->localizedTitle(), "Trip");

    EXPECT_EQ(uuids(PXAsset::fetchAssetsInAssetCollectionOptions(*collection, nullptr)), (std::vector<std::string>{"a", "c", "m"}));
    auto options = PXFetchOptions::init();
    // Now b is admitted, the predicate drops the video m, and descending dates give a (30), c
    // (20), b (10).
    options->includeHiddenAssets = true;
    options->predicate = KQPredicate::predicateWithFormat("mediaType = %ld", {int64_t(1)});
    options->sortDescriptors = {{"creationDate", false}};
    EXPECT_EQ(uuids(PXAsset::fetchAssetsInAssetCollectionOptions(*collection, options)), (std::vector<std::string>{"a", "c", "b"}));
    // The limit applies after sorting. In ascending order the dates are b (10), c (20), a (30), so
    // two results are b and c; cutting the album order first would have left b and a.
    options->fetchLimit = 2;
    options->sortDescriptors = {{"creationDate", true}};
    auto limited = PXAsset::fetchAssetsInAssetCollectionOptions(*collection, options);
    EXPECT_EQ(uuids(limited), (std::vector<std::string>{"b", "c"}));

    PXPhotoLibraryTesting::addAsset(photo("z", 1));
    // The refetch reads the album's new members under the same options: z (1) comes before a (30),
    // and both fit the limit. The earlier result still lists c, which is no longer in the album.
    PXPhotoLibraryTesting::setCollectionAssets(album, {"z", "a"});
    EXPECT_EQ(uuids(limited), (std::vector<std::string>{"b", "c"}));  // a fetch result keeps what it saw
    EXPECT_EQ(uuids(limited->refetch()), (std::vector<std::string>{"z", "a"}));
}

TEST_F(PXPhotoLibraryTest, CollectionsByTypeAndSubtypeAndChangesReachLiveObserversOnTheLibraryQueue) {
    auto recorder = std::make_shared<Recorder>();
    auto library = PXPhotoLibrary::sharedPhotoLibrary();
    library->registerChangeObserver(recorder);
    PXPhotoLibraryTesting::addCollection("F", PXAssetCollectionType::SmartAlbum, PXAssetCollectionSubtypeSmartAlbumFavorites, "Favorites");
    PXPhotoLibraryTesting::addCollection("U", PXAssetCollectionType::SmartAlbum, PXAssetCollectionSubtypeSmartAlbumUserLibrary, "All");
    PXPhotoLibraryTesting::addCollection("A", PXAssetCollectionType::Album, 2, "Trip");
    runUntilIdle();
    // Each of the three edits arrives as a change of its own, numbered from 1 in the order made.
    EXPECT_EQ(recorder->serials, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_TRUE(recorder->onLibraryQueue);

    using T = PXAssetCollectionType;
    EXPECT_EQ(uuids(PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(T::SmartAlbum, PXAssetCollectionSubtypeAny, nullptr)),
              (std::vector<std::string>{"F", "U"}));
    // Subtype 209 selects only the user library album, while 206 matches neither smart album and
    // gives an empty result, not null.
    EXPECT_EQ(uuids(PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(T::SmartAlbum, 209, nullptr)),
              (std::vector<std::string>{"U"}));
    EXPECT_EQ(PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(T::SmartAlbum, 206, nullptr)->count(), 0u);

    // The removal after this still changes the library, as the last fetch shows, but the recorder
    // stays at its three serials.
    library->unregisterChangeObserver(recorder.get());
    PXPhotoLibraryTesting::removeCollection(PXAssetCollection::localIdentifierWithUUID("A"));
    runUntilIdle();
    EXPECT_EQ(recorder->serials.size(), 3u);
    EXPECT_EQ(PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(T::Album, PXAssetCollectionSubtypeAny, nullptr)->count(), 0u);
}

TEST_F(PXPhotoLibraryTest, ChangeDetailsCompareTheSameFetchBeforeAndAfter) {
    for (const char* u : {"a", "b", "c", "d"}) PXPhotoLibraryTesting::addAsset(photo(u, 1));
    std::string album = PXPhotoLibraryTesting::addCollection("A", PXAssetCollectionType::Album, 2, "Trip", {"a", "b", "c"});
    auto collection = PXAssetCollection::fetchAssetCollectionsWithLocalIdentifiersOptions({album}, nullptr)->at<PXAssetCollection>(0);
    std::vector<PXChangeRef> changes;
    struct Keep : PXPhotoLibraryChangeObserver {
        // Points at the test's local vector, which therefore has to outlive every delivery; the
        // test drains the queues before it reads or clears it.
        std::vector<PXChangeRef>* into;
        void photoLibraryDidChange(const PXChangeRef& change) override { into->push_back(change); }
    };
    auto keep = std::make_shared<Keep>();
    keep->into = &changes;
    PXPhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(keep);
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<size_t> removed, inserted, changed;
        bool moves, incremental, none;
    };
    // The starting order is a, b, c. Removed indexes refer to the old result and inserted ones to
    // the new: going to a, c, d removes b at 1 and inserts d at 2, and c sliding up is not a move.
    // The order c, a, b only moves. A new date on b marks index 1 as changed, while one on d,
    // outside the album, gives no details. A wholesale change has details without increments, so
    // its index lists say nothing.
    std::vector<Case> cases{
        {"insert and remove", [&] { PXPhotoLibraryTesting::setCollectionAssets(album, {"a", "c", "d"}); }, {1}, {2}, {}, false, true, false},
        {"move", [&] { PXPhotoLibraryTesting::setCollectionAssets(album, {"c", "a", "b"}); }, {}, {}, {}, true, true, false},
        {"property", [&] { PXPhotoLibraryTesting::addAsset(photo("b", 2)); }, {}, {}, {1}, false, true, false},
        {"unrelated", [&] { PXPhotoLibraryTesting::addAsset(photo("d", 2)); }, {}, {}, {}, false, true, true},
        {"wholesale", [&] { PXPhotoLibraryTesting::postWholesaleChange(); }, {}, {}, {}, false, false, false},
    };
    for (const auto& c : cases) {
        PXPhotoLibraryTesting::setCollectionAssets(album, {"a", "b", "c"});
        auto before = PXAsset::fetchAssetsInAssetCollectionOptions(*collection, nullptr);
        // Restoring the album can post a change as well. It is delivered and dropped here, so that
        // the count of 1 below covers the case's own edit alone.
        runUntilIdle();
        changes.clear();
        c.change();
        runUntilIdle();
        ASSERT_EQ(changes.size(), 1u) << c.name;
        auto details = changes[0]->changeDetailsForFetchResult(before);
        if (c.none) {
            EXPECT_FALSE(details) << c.name;
            continue;
        }
        ASSERT_TRUE(details) << c.name;
        EXPECT_EQ(details->hasIncrementalChanges, c.incremental) << c.name;
        EXPECT_EQ(details->removedIndexes, c.removed) << c.name;
        EXPECT_EQ(details->insertedIndexes, c.inserted) << c.name;
        EXPECT_EQ(details->changedIndexes, c.changed) << c.name;
        EXPECT_EQ(details->hasMoves, c.moves) << c.name;
        EXPECT_EQ(details->fetchResultBeforeChanges, before);
    }
    PXPhotoLibraryTesting::addAsset(photo("a", 3), true);
    runUntilIdle();
    // The object is taken after the first edit to a and before the second, so the change under
    // test is compared with the version directly before it.
    auto asset = PXAsset::fetchAssetsInAssetCollectionOptions(*collection, nullptr)->objectAtIndex(0);
    changes.clear();
    PXPhotoLibraryTesting::addAsset(photo("a", 4), true);
    runUntilIdle();
    ASSERT_EQ(changes.size(), 1u);
    auto objectDetails = changes[0]->changeDetailsForObject(asset);
    ASSERT_TRUE(objectDetails);
    EXPECT_TRUE(objectDetails->assetContentChanged);
    // Index 1 is b, which the edit to a did not touch, so there are no details for it.
    EXPECT_FALSE(changes[0]->changeDetailsForObject(PXAsset::fetchAssetsInAssetCollectionOptions(*collection, nullptr)->objectAtIndex(1)));
}

}  // namespace
