// Snapshot building and comparison should grow linearly with the number of
// assets (hash maps, one pass), and repeated look-ups by local identifier
// should cost one pass over a fetch result, then hash look-ups.

#include <benchmark/benchmark.h>

#include "photos-sync/library/PXFetchResult+MapTable.h"
#include "photos-sync/library/ZIVALibraryChanges.h"
#include "photos-sync/library/ZIVASyncableCollection.h"
#include "platform/stores/photos/PXFetch.h"

namespace {

struct FixedCollection : ZIVASyncableCollection {
    PXAssetCollectionRef collection;
    PXFetchResultRef fetched;
    bool updateFetchResultWithChange(const PXChangeRef&) override { return false; }
    int64_t collectionTarget() override { return 1; }
    PXAssetCollectionRef assetCollection() override { return collection; }
    PXFetchResultRef fetchResult() override { return fetched; }
    std::optional<KQUUID> keyAssetUUID() override { return std::nullopt; }
};

PXFetchResultRef assets(int64_t count) {
    std::vector<PXObjectRef> objects;
    for (int64_t i = 0; i < count; ++i)
        objects.push_back(PXAsset::initWithUUID(KQUUID::random().UUIDString(), KQDate(static_cast<double>(i))));
    return PXFetchResult::initWithObjectsQuery(objects, nullptr);
}

// Two collections sharing half of their assets.
std::vector<ZIVASyncableCollectionRef> collections(int64_t count) {
    auto all = assets(count);
    auto first = std::make_shared<FixedCollection>();
    first->collection = PXAssetCollection::initWithUUID(KQUUID::random().UUIDString(), PXAssetCollectionType::Album, 2, "A");
    first->fetched = all;
    auto second = std::make_shared<FixedCollection>();
    second->collection = PXAssetCollection::initWithUUID(KQUUID::random().UUIDString(), PXAssetCollectionType::Album, 2, "B");
    std::vector<PXObjectRef> half(all->objects().begin(), all->objects().begin() + count / 2);
    second->fetched = PXFetchResult::initWithObjectsQuery(half, nullptr);
    return {first, second};
}

void BM_SnapshotFromCollections(benchmark::State& state) {
    auto input = collections(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ZIVALibrary::initWithSyncableCollections(input));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SnapshotFromCollections)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

void BM_Comparison(benchmark::State& state) {
    auto master = ZIVALibrary::initWithSyncableCollections(collections(state.range(0)));
    auto client = ZIVALibrary::initWithSyncableCollections(collections(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(master->changesFromLibrary(client));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Comparison)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

void BM_RepeatedLookUps(benchmark::State& state) {
    auto fetched = assets(state.range(0));
    std::vector<std::string> identifiers;
    for (const auto& object : fetched->objects()) identifiers.push_back(object->localIdentifier());
    for (auto _ : state)
        for (const auto& identifier : identifiers) benchmark::DoNotOptimize(PXFetchResultZivaAssetForLocalIdentifier(*fetched, identifier));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RepeatedLookUps)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

}  // namespace
