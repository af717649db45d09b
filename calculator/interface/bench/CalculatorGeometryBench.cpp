// The rounding helpers sit on every keypad layout path: they should cost a
// cached read and one multiply, round and divide, no screen query.

#include <benchmark/benchmark.h>

#include "calculator/interface/CalculatorGeometry.h"

static void BM_FloorToScreenScale(benchmark::State& state)
{
    double x = 0.37;
    for (auto _ : state) {
        benchmark::DoNotOptimize(floorToScreenScale(x));
        x += 0.01;
    }
}
BENCHMARK(BM_FloorToScreenScale);

static void BM_CeilToScreenScale(benchmark::State& state)
{
    double x = 0.37;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ceilToScreenScale(x));
        x += 0.01;
    }
}
BENCHMARK(BM_CeilToScreenScale);
