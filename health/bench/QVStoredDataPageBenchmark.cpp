// Loading an app's stored data page over a store of 100,000 samples in 50
// quantity types: the page asks the store once which sample types hold the
// app's samples and fetches no sample. Reports the queries per load.

#include <benchmark/benchmark.h>

#include "health/QVProfile.h"
#include "health/ViewControllers/Sources/QVStoredDataByCategoryViewController.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJQuantity.h"

namespace {

namespace S = XJHealthStoreTesting;

// Seeds the testing store once with samples of a single app source, dealt in turn to the chosen
// quantity types, then times opening the page until its query has returned. Each pass makes a new
// page over the same profile and store, so no state of an earlier page carries over. The store's
// query log is read before and after a load, and the difference in length is what that load ran.
// Both counters are sums over the passes divided by the number of passes.
void LoadStoredDataPageOverAHundredThousandSamples(benchmark::State& state) {
    KQRunLoop::useVirtualTime();
    auto app = XJSource::initWithNameBundleIdentifierIsApplication("Runner", "com.example.runner", true);
    S::addSource(app);
    std::vector<std::shared_ptr<const XJQuantityType>> types;
    for (const auto& type : XJObjectType::allTypes()) {
        auto quantity = std::dynamic_pointer_cast<const XJQuantityType>(type);
        // A type without a canonical unit is left out because the samples below build their
        // quantity from that unit.
        if (quantity && quantity->canonicalUnit() && types.size() < 50) types.push_back(quantity);
    }
    std::vector<XJObjectRef> samples;
    const int64_t count = state.range(0);
    for (int64_t i = 0; i < count; ++i) {
        // With 50 types and 100,000 samples, each type gets 2,000: sample 49 takes the last type
        // and sample 50 the first again.
        const auto& type = types[size_t(i) % types.size()];
        XJObject::Common common;
        common.source = app;
        const KQDate when = KQDate::now().dateByAddingTimeInterval(-double(i) * 60);
        samples.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            type, XJQuantity::quantityWithUnitDoubleValue(type->canonicalUnit(), 1), when, when, common));
    }
    S::addObjects(samples);
    auto profile = QVProfile::_initWithHealthStore(XJHealthStore::init());
    // The profile's own start-up counts are not the page's.
    KQRunLoop::main().runFor(5);
    double queries = 0, typesFound = 0;
    for (auto _ : state) {
        const auto before = S::queriesRun();
        auto page = QVSourceStoredDataViewController::init();
        page->setSource(app);
        page->setProfile(profile);
        page->loadViewIfNeeded();
        while (!page->queryReturned()) KQRunLoop::main().runFor(0.01);
        const auto after = S::queriesRun();
        queries += double(after.size() - before.size());
        // Entries from the old length onwards belong to this load, which takes the log as
        // append-only. A query of another kind turns the run into an error instead of a misleading
        // time.
        for (size_t i = before.size(); i < after.size(); ++i)
            if (after[i] != "_XJSampleTypeQuery") state.SkipWithError(("the page ran " + after[i]).c_str());
        typesFound += double(page->capturedSampleTypes().size());
    }
    state.counters["store_queries_per_load"] = benchmark::Counter(queries / double(state.iterations()));
    state.counters["sample_types"] = benchmark::Counter(typesFound / double(state.iterations()));
}
BENCHMARK(LoadStoredDataPageOverAHundredThousandSamples)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
