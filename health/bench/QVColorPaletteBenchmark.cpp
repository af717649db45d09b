// A palette's named colours read twice: the first read composites the
// cached colours (one or two one-pixel renders each), the second only reads
// them back and composites nothing. The target-range colour, recomputed on
// every call by design, is left out. Time per palette; the counters give the
// renders of each read.

#include <benchmark/benchmark.h>

#include "health/Views/QVColorPalette.h"

namespace {

void readAll(QVColorPalette& p) {
    for (const auto& color :
         {p.glyphColor(), p.headerTitleColor(), p.headerUnitsColor(), p.headerValueColor(), p.highlightedStatsColor(),
          p.unhighlightedStatsColor(), p.currentStateChartGutterColor(), p.currentStateChartPointColor(), p.currentStateChartLabelColor(), p.timePeriodSelectedTextColor(),
          p.timePeriodUnselectedTextColor(), p.timePeriodSelectedPillColor(), p.chartUnhighlightedLabelColor(),
          p.chartHighlightedLabelColor(), p.shareButtonTintColor(), p.infoButtonTintColor(), p.lastUpdatedColor(),
          p.doneButtonTintColor(), p.dividerPrimaryColor(), p.dividerAccentColor(), p.bloodPressureChartDefaultArrowColor(),
          p.bloodPressureChartDefaultTopColor(), p.bloodPressureBackgroundFillColor(), p.bloodPressureBackgroundTextColor(),
          p.pieChartDefaultColor(), p.radioSelectorPillColor(), p.radioSelectorHighlightedTitleColor(),
          p.radioSelectorUnhighlightedTitleColor()})
        benchmark::DoNotOptimize(color);
}

void BM_PaletteNamedColoursReadTwice(benchmark::State& state) {
    uint64_t first = 0, second = 0;
    for (auto _ : state) {
        auto palette = QVColorPalette::paletteWithBaseColorTintColorSecondaryColorTextColor(
            UXColor::colorWithRedGreenBlueAlpha(0.12, 0.14, 0.2, 1), UXColor::colorWithRedGreenBlueAlpha(1, 0.18, 0.33, 1),
            UXColor::colorWithRedGreenBlueAlpha(0.98, 0.4, 0.1, 1), nullptr);
        const uint64_t start = QVColorPalette::_compositeCount();
        readAll(*palette);
        const uint64_t middle = QVColorPalette::_compositeCount();
        readAll(*palette);
        first = middle - start;
        second = QVColorPalette::_compositeCount() - middle;
    }
    state.counters["composites first read"] = static_cast<double>(first);
    state.counters["composites second read"] = static_cast<double>(second);
}
BENCHMARK(BM_PaletteNamedColoursReadTwice)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
