// The day-bucket loop of the health store: sample durations totalled per
// calendar day, where the calendar is asked for each day's start and the next.
// A year of samples one a day (each a new day: the calendar's worst case)
// against the same year with 48 a day (asked once per day met).

#include <benchmark/benchmark.h>

#include "platform/stores/health/_XJQueryUtilities.h"
#include "platform/stores/health/bench/XJBenchmarkSamples.h"

namespace {

void TotalsByDay(benchmark::State& state) {
    const double start = 800000000, day = 86400;
    const auto perDay = size_t(state.range(0));
    const auto samples = benchmarkSamples(365 * perDay, start, day / double(perDay));
    const KQDate from(start), to(start + 365 * day);
    for (auto _ : state) benchmark::DoNotOptimize(_XJQueryUtilities::totalDurationsByDay(samples, from, to));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(samples.size()));
}
BENCHMARK(TotalsByDay)->Arg(1)->Arg(48)->Unit(benchmark::kMillisecond);

}  // namespace
