// Merging the samples an update reports into a long loaded list, as the
// sample list provider does without asking the store again: 200 new heart
// rates (each screened by a source filter) into 10,000 loaded ones.

#include <benchmark/benchmark.h>

#include "platform/stores/health/XJQuery.h"
#include "platform/stores/health/bench/XJBenchmarkSamples.h"
#include "platform/stores/health/XJSortedSampleArray.h"

namespace {

void MergeObservedIntoLoaded(benchmark::State& state) {
    const auto loaded = benchmarkSamples(10000, 0, 60);
    // Spread through the loaded range, so each lands between loaded ones.
    const auto observed = benchmarkSamples(200, 30, 3000);
    auto filter = _XJFilter::filterWithPredicate(std::nullopt);
    for (auto _ : state) {
        state.PauseTiming();
        auto array = XJSortedSampleArray::init();
        array->insertSamples(loaded);
        state.ResumeTiming();
        std::vector<XJSampleRef> accepted;
        for (const auto& sample : observed)
            if (_XJFilter::filterAcceptsDataObject(filter, *sample)) accepted.push_back(sample);
        benchmark::DoNotOptimize(array->insertSamples(accepted));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 200);
}
BENCHMARK(MergeObservedIntoLoaded)->Unit(benchmark::kMicrosecond);

void InsertObservedOneByOne(benchmark::State& state) {
    const auto loaded = benchmarkSamples(10000, 0, 60);
    const auto observed = benchmarkSamples(200, 30, 3000);
    for (auto _ : state) {
        state.PauseTiming();
        auto array = XJSortedSampleArray::init();
        array->insertSamples(loaded);
        state.ResumeTiming();
        for (const auto& sample : observed) benchmark::DoNotOptimize(array->insertSample(sample));
    }
}
BENCHMARK(InsertObservedOneByOne)->Unit(benchmark::kMicrosecond);

}  // namespace
