/*
 * Times integer reads and counter writes on KQPreferences domains of several sizes, filling the
 * domain before the timed loop so that setup isn't measured.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQBenchRoot.h"

namespace {

constexpr const char* kDomain = "com.orvane.bench";

void BM_ReadCachedValue(benchmark::State& state) {
    KQBenchRoot root("prefs");
    auto prefs = KQPreferences::init();
    for (int i = 0; i < state.range(0); ++i) prefs->setValueForKey(kDomain, "key" + std::to_string(i), i);
    // DoNotOptimize keeps the compiler from discarding a read whose result is unused.
    for (auto _ : state) benchmark::DoNotOptimize(prefs->integerForKey(kDomain, "key0"));
}
BENCHMARK(BM_ReadCachedValue)->Arg(1)->Arg(100)->Arg(1000);

void BM_WriteValue(benchmark::State& state) {
    KQBenchRoot root("prefs");
    auto prefs = KQPreferences::init();
    for (int i = 0; i < state.range(0); ++i) prefs->setValueForKey(kDomain, "key" + std::to_string(i), i);
    int64_t n = 0;
    // The counter grows on each pass, so no write repeats the value already stored.
    for (auto _ : state) prefs->setValueForKey(kDomain, "counter", ++n);
}
BENCHMARK(BM_WriteValue)->Arg(1)->Arg(100);

}  // namespace
