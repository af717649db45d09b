// Two hundred apps rows configured with twenty apps each, every item made
// and reused with its artwork request; and store-data requests answered
// from the cache, which must start no lookup.

#include <benchmark/benchmark.h>

#include "health/Models/QVStoreDataProvider.h"
#include "health/ViewControllers/Sources/QVAppSwooshStripSource.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/storeservices/KQStoreLookup.h"

namespace {

// Each row gets a newly made strip; what is reused within a row is the cell, handed back through
// prepareForReuse straight after it is made for its item.
void ConfigureAndReuseTwoHundredRows(benchmark::State& state) {
    std::vector<KQDictionary> apps;
    for (int64_t id = 1; id <= 20; ++id)
        apps.push_back({{"id", id}, {"name", "App"}, {"artwork", KQArray{KQDictionary{{"url", "https://img.example/" + std::to_string(id) + "/{w}.{f}"}}}}});
    for (auto _ : state) {
        for (int row = 0; row < 200; ++row) {
            // The parity of the row gives modes 0 and 1 in turn, so each pass covers 100 rows of
            // either mode.
            auto strip = QVAppSwooshStrip::initWithDisplayModeIconSize(uint64_t(row % 2), {60, 60}, nullptr);
            strip->setItems(apps);
            auto& source = *strip->source();
            for (int64_t item = 0; item < 20; ++item) {
                auto cell = source.collectionViewCellForItemAtIndexPath(*source.collectionView(), UXIndexPath::indexPathForItemInSection(item, 0));
                cell->prepareForReuse();
                benchmark::DoNotOptimize(cell);
            }
        }
    }
    // The rate flag divides the total by the elapsed time, so the counter reads as rows per
    // second.
    state.counters["rows"] = benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ConfigureAndReuseTwoHundredRows)->Unit(benchmark::kMillisecond);

void RepeatedStoreDataFromTheCache(benchmark::State& state) {
    KQRunLoop::useVirtualTime();
    auto provider = QVStoreDataProvider::init();
    KQRunLoop::main().runFor(1);
    // The four items are put in place before the download below, so that it has something to find
    // and keep.
    for (int64_t id : {1, 2, 3, 4}) KQStoreLookupTesting::setItemForItemIdentifier(id, {{"name", "App"}});
    provider->setStoreItemIdsByType(QVStoreDataProvider::StoreItemIdsByType{{"steps", {1, 2, 3, 4}}});
    provider->_downloadStoreDataForIdentifierIfNecessary("steps");
    KQRunLoop::main().runFor(1);
    // Taken after the warm-up download, so the check at the end sees just the lookups started by
    // the timed requests.
    const size_t lookups = KQStoreLookupTesting::startedRequests().size();
    size_t answered = 0;
    for (auto _ : state)
        provider->_storeDataForIdentifierOnLoadingCompletion("steps", [&](const QVStoreDataProvider::StoreRecords& records, KQErrorRef) {
            answered += records.size();
        });
    // The timed loop never turns the run loop, so an answer that waited for it would leave the
    // total at 0 and fail here, as would empty records.
    if (KQStoreLookupTesting::startedRequests().size() != lookups || answered == 0) state.SkipWithError("a cached request looked up again");
}
BENCHMARK(RepeatedStoreDataFromTheCache);

}  // namespace

BENCHMARK_MAIN();
