#include <gtest/gtest.h>

#include <thread>

#include "photos-sync/library/PXChange+Sync.h"
#include "photos-sync/library/PXFetchResult+MapTable.h"
#include "photos-sync/library/ZIVALibraryChanges.h"
#include "photos-sync/library/ZIVASyncableCollection.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// A syncable collection with fixed answers.
struct FixedCollection : ZIVASyncableCollection {
    PXAssetCollectionRef collection;
    PXFetchResultRef fetched;
    std::optional<KQUUID> key;
    int64_t target = 1;
    bool updateFetchResultWithChange(const PXChangeRef&) override { return false; }
    int64_t collectionTarget() override { return target; }
    PXAssetCollectionRef assetCollection() override { return collection; }
    PXFetchResultRef fetchResult() override { return fetched; }
    std::optional<KQUUID> keyAssetUUID() override { return key; }
};

struct Recorder : PXPhotoLibraryChangeObserver {
    std::vector<PXChangeRef> changes;
    void photoLibraryDidChange(const PXChangeRef& change) override { changes.push_back(change); }
};

std::string uuidOf(int n) { return KQUUID::fromBytes(std::vector<uint8_t>(16, static_cast<uint8_t>(n)).data()).UUIDString(); }

class ZIVALibraryBuildingTest : public KQTestEnvironment {
protected:
    static void photo(int n, double modified = 100) {
        PXAssetProperties p;
        p.uuid = uuidOf(n);
        p.modificationDate = KQDate(modified);
        PXPhotoLibraryTesting::addAsset(p);
    }
    static std::shared_ptr<FixedCollection> album(int n, const std::vector<int>& photos, int64_t target = 1) {
        std::vector<std::string> ids;
        for (int p : photos) ids.push_back(uuidOf(p));
        std::string id = PXPhotoLibraryTesting::addCollection(uuidOf(n), PXAssetCollectionType::Album, 2, "Album " + std::to_string(n), ids,
                                                              "sub " + std::to_string(n));
        auto fixed = std::make_shared<FixedCollection>();
        fixed->collection = PXAssetCollection::fetchAssetCollectionsWithLocalIdentifiersOptions({id}, nullptr)->at<PXAssetCollection>(0);
        fixed->fetched = PXAsset::fetchAssetsInAssetCollectionOptions(*fixed->collection, nullptr);
        fixed->target = target;
        return fixed;
    }
    static std::vector<int32_t> indexes(const ZIVAAssetCollection& c) { return c.assetIndexes(); }
    static ZIVAAssetRef record(int n, std::optional<double> seconds) {
        auto asset = ZIVAAsset::init();
        if (n >= 0) asset->setUuidAsUUID(KQUUID::initWithUUIDString(uuidOf(n)));
        if (seconds) asset->setDateAsDate(KQDate(*seconds));
        return asset;
    }
    static std::shared_ptr<ZIVALibrary> library(const std::vector<ZIVAAssetRef>& assets) {
        auto l = ZIVALibrary::init();
        for (const auto& a : assets) l->addAssets(a);
        return l;
    }
    static std::vector<std::string> uuids(const std::vector<ZIVAAssetRef>& assets) {
        std::vector<std::string> out;
        for (const auto& a : assets) out.push_back(a->uuidAsUUID() ? a->uuidAsUUID()->UUIDString() : "none");
        return out;
    }
};

TEST_F(ZIVALibraryBuildingTest, SharedAssetsAreStoredOnceAndARepeatedCollectionOnceButMappedTwice) {
    for (int n : {1, 2, 3}) photo(n);
    auto a = album(10, {1, 2});
    auto b = album(11, {2, 3}, 2);
    b->key = KQUUID::initWithUUIDString(uuidOf(3));
    auto empty = album(12, {}, 3);
    auto missing = std::make_shared<FixedCollection>();
    missing->collection = a->collection;  // no fetch result: left out everywhere
    std::vector<ZIVASyncableCollectionRef> all{a, b, a, empty, missing};

    auto snapshot = ZIVALibrary::initWithSyncableCollections(all);
    EXPECT_EQ(uuids(snapshot->assets()), (std::vector<std::string>{uuidOf(1), uuidOf(2), uuidOf(3)}));
    ASSERT_EQ(snapshot->assetCollectionsCount(), 3u);
    const auto& first = *snapshot->assetCollectionsAtIndex(0);
    EXPECT_EQ(indexes(first), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(indexes(*snapshot->assetCollectionsAtIndex(1)), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(indexes(*snapshot->assetCollectionsAtIndex(2)).empty());
    EXPECT_EQ(first.uuidAsUUID()->UUIDString(), uuidOf(10));
    EXPECT_EQ(first.title(), "Album 10");
    EXPECT_EQ(first.subtitle(), "sub 10");
    EXPECT_FALSE(first.keyAssetUUIDAsUUID());
    EXPECT_EQ(snapshot->assetCollectionsAtIndex(1)->keyAssetUUIDAsUUID()->UUIDString(), uuidOf(3));

    auto map = ZIVACollectionTargetMap::initWithSyncableCollections(all);
    std::vector<std::pair<std::string, int32_t>> entries;
    for (const auto& e : map->collectionTargetMapEntries()) entries.push_back({e->uuidAsUUID()->UUIDString(), e->collectionTarget()});
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, int32_t>>{{uuidOf(10), 1}, {uuidOf(11), 2}, {uuidOf(10), 1}, {uuidOf(12), 3}}));

    std::string bID = snapshot->assetCollectionsAtIndex(1)->localIdentifier();
    EXPECT_EQ(snapshot->assetCollectionForCollectionIdentifier(bID), snapshot->assetCollectionsAtIndex(1));
    EXPECT_EQ(snapshot->assetIdentifiersForCollectionIdentifier(bID),
              (std::set<std::string>{PXAsset::localIdentifierWithUUID(uuidOf(2)), PXAsset::localIdentifierWithUUID(uuidOf(3))}));
    EXPECT_TRUE(snapshot->assetIdentifiersForCollectionIdentifier("nothing").empty());
    EXPECT_FALSE(snapshot->assetCollectionForCollectionIdentifier("nothing"));

    auto flat = ZIVALibrary::initWithFetchResult(*a->fetched);
    EXPECT_EQ(flat->assetsCount(), 2u);
    EXPECT_EQ(flat->assetCollectionsCount(), 0u);
}

TEST_F(ZIVALibraryBuildingTest, UpdatedAndDeletedAssetsFollowUUIDsAndDates) {
    // Master: 1 (t=10), 2 (t=10), 3 (t=10.001), 4 (no date), 5 (t=10), no UUID; watch: 1 equal, 2 later, 3 a millisecond
    // earlier, 4 dated, 6 only on the watch, no UUID.
    auto master = library({record(1, 10), record(2, 10), record(3, 10.001), record(4, std::nullopt), record(5, 10), record(-1, 1)});
    auto client = library({record(1, 10), record(2, 11), record(3, 10), record(4, 10), record(6, 10), record(-1, 1)});
    auto changes = master->changesFromLibrary(client);
    EXPECT_EQ(uuids(changes->updatedAssets()), (std::vector<std::string>{uuidOf(3), uuidOf(5)}));
    EXPECT_EQ(uuids(changes->deletedAssets()), (std::vector<std::string>{uuidOf(6)}));
    EXPECT_EQ(changes->masterLibrary(), master);
    for (const char* line : {"Master assets:", "Client assets:", "Deleted assets:", "Updated assets:"})
        EXPECT_TRUE(log().contains(line)) << line;
    EXPECT_TRUE(log().contains("#2: " + uuidOf(3) + " <private>"));  // records are personal data

    for (const auto& empty : {ZIVALibrary::init(), std::shared_ptr<ZIVALibrary>()}) {
        auto all = master->changesFromLibrary(empty);
        EXPECT_EQ(all->updatedAssets().size(), 5u);
        EXPECT_TRUE(all->deletedAssets().empty());
    }
}

TEST_F(ZIVALibraryBuildingTest, OnlyMembershipOrderAndContentChangesMatterToAFetchResult) {
    for (int n : {1, 2, 3}) photo(n);
    auto a = album(10, {1, 2, 3});
    auto b = album(11, {1});
    auto recorder = std::make_shared<Recorder>();
    PXPhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(recorder);
    auto next = [&](const std::function<void()>& change) {
        recorder->changes.clear();
        change();
        runUntilIdle();
        EXPECT_EQ(recorder->changes.size(), 1u);
        return recorder->changes.back();
    };
    PXAssetProperties renamed;
    renamed.uuid = uuidOf(2);
    renamed.modificationDate = KQDate(500);
    auto propertiesOnly = next([&] { PXPhotoLibraryTesting::addAsset(renamed); });
    EXPECT_TRUE(propertiesOnly->changeDetailsForFetchResult(a->fetched));  // the library reports it
    EXPECT_FALSE(PXChangeZivaRelevantChangeDetailsForFetchResult(*propertiesOnly, a->fetched));
    EXPECT_TRUE(log().contains("No real changes in change: "));

    auto content = next([&] { PXPhotoLibraryTesting::addAsset(renamed, true); });
    EXPECT_TRUE(PXChangeZivaRelevantChangeDetailsForFetchResult(*content, a->fetched));

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    std::string aID = a->collection->localIdentifier();
    for (const auto& c : std::vector<Case>{{"insert", [&] { PXPhotoLibraryTesting::setCollectionAssets(aID, {uuidOf(1), uuidOf(2), uuidOf(3), uuidOf(9)}); }},
                                           {"remove", [&] { PXPhotoLibraryTesting::removeAsset(uuidOf(1)); }},
                                           {"move", [&] { PXPhotoLibraryTesting::setCollectionAssets(aID, {uuidOf(3), uuidOf(2), uuidOf(1)}); }},
                                           {"wholesale", [&] { PXPhotoLibraryTesting::postWholesaleChange(); }}}) {
        photo(9);
        PXPhotoLibraryTesting::setCollectionAssets(aID, {uuidOf(1), uuidOf(2), uuidOf(3)});
        photo(1);
        runUntilIdle();
        auto before = a->fetched->refetch();
        auto change = next(c.change);
        auto details = PXChangeZivaRelevantChangeDetailsForFetchResult(*change, before);
        ASSERT_TRUE(details) << c.name;
        EXPECT_EQ(details->fetchResultBeforeChanges, before) << c.name;
    }

    // A change that does not concern the fetch result: nothing, and no line.
    log().clear();
    auto unrelated = next([&] { PXPhotoLibraryTesting::addCollection(uuidOf(20), PXAssetCollectionType::Album, 2, "Other"); });
    EXPECT_FALSE(PXChangeZivaRelevantChangeDetailsForFetchResult(*unrelated, b->fetched->refetch()));
    EXPECT_FALSE(log().contains("No real changes"));
}

TEST_F(ZIVALibraryBuildingTest, TheIdentifierMapIsBuiltOncePerFetchResultEvenUnderConcurrentFirstLookUps) {
    for (int n : {1, 2, 3}) photo(n);
    auto a = album(10, {1, 2, 3, 2});
    uint64_t before = PXFetchResultZivaMapBuildCount();
    std::vector<std::thread> threads;
    std::vector<PXObjectRef> found(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { found[i] = PXFetchResultZivaAssetForLocalIdentifier(*a->fetched, PXAsset::localIdentifierWithUUID(uuidOf(2))); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(PXFetchResultZivaMapBuildCount(), before + 1);
    for (const auto& f : found) EXPECT_EQ(f, a->fetched->objectAtIndex(3));  // the later duplicate
    EXPECT_FALSE(PXFetchResultZivaAssetForLocalIdentifier(*a->fetched, "absent"));
    EXPECT_EQ(PXFetchResultZivaMapBuildCount(), before + 1);
    PXFetchResultZivaAssetForLocalIdentifier(*a->fetched->refetch(), "absent");  // a new result, a new map
    EXPECT_EQ(PXFetchResultZivaMapBuildCount(), before + 2);
}

}  // namespace
