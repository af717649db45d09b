// Scrolling the month calendar upward across ten years of weeks, 60 points a
// step: the row count stays 32 throughout; reports the time per re-tiling.

#include <benchmark/benchmark.h>

#include <chrono>

#include "health/ViewControllers/Calendar/QVCalendarScrollViewController.h"

namespace {

// Time is taken by hand around each scroll step, because the benchmark's own figure covers the
// whole ten-year scroll, including set-up and the steps that move no row.
void ScrollTenYears(benchmark::State& state) {
    int64_t retilings = 0;
    double retileSeconds = 0;
    for (auto _ : state) {
        auto controller = QVCalendarScrollViewController::initWithSelectedDate(std::nullopt);
        controller->view()->setFrame(GRRect(0, 0, 375, 667));
        controller->viewWillLayoutSubviews();
        auto scroll = controller->scrollView();
        const KQDate end = *KQGregorianCalendar::currentCalendar()->dateByAddingUnit(KQCalendarUnitYear, -10, KQDate::now());
        while (controller->weekViews().front()->currentWeekStartDate() > end) {
            const KQDate firstBefore = controller->weekViews().front()->currentWeekStartDate();
            const auto start = std::chrono::steady_clock::now();
            // The offset is read afresh each step, so a shift the controller makes while re-tiling
            // carries over into the next step.
            scroll->setContentOffset(GRPoint(0, scroll->contentOffset().y - 60));
            controller->scrollViewDidScroll(*scroll);
            // A changed first week marks a re-tiling; the time of other steps is dropped.
            if (controller->weekViews().front()->currentWeekStartDate() != firstBefore) {
                ++retilings;
                retileSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            if (controller->weekViews().size() != 32) state.SkipWithError("the calendar grew past 32 rows");
        }
    }
    state.counters["retilings"] = static_cast<double>(retilings);
    // Guards against dividing by zero when nothing was re-tiled. For example, 0.002 seconds over
    // 100 re-tilings gives 20.
    state.counters["us_per_retiling"] = retilings ? retileSeconds * 1e6 / static_cast<double>(retilings) : 0;
}
BENCHMARK(ScrollTenYears)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
