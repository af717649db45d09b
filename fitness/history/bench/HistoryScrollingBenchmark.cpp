// The month calendar scrolled ten years into the past, one 40-point drag a
// step, and a year of week-palette swipes. Counters: rows and groups made
// after load (expected 0), the most rows recycled in one step (at most 1),
// groups refilled per palette shift (7); the time is per step.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "fitness/history/MonthScrollViewController.h"
#include "fitness/history/PaletteViewController.h"
#include "fitness/shell/FitnessDateCache.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJHealthStore.h"

namespace {

// Finds out whether scrolling reuses its views by comparing object addresses: those present after
// loading are remembered, and those present after the last step are looked up among them.
void BM_TenYearsOfCalendarScrolling(benchmark::State& state) {
    auto store = XJHealthStore::init();
    auto provider = QYWorkoutsListDataProvider::initWithHealthStoreQueryManager(store, _XJAnchoredObjectQueryManager::initWithHealthStore(store));
    auto controller = MonthScrollViewController::initWithDateCacheWorkoutsDataProviderFormattingManager(
        FitnessDateCache::init(), provider, KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(store)));
    controller->loadViewIfNeeded();
    // The addresses serve only as identities and are never dereferenced.
    std::set<const void*> made;
    for (const auto& row : controller->weekViews()) made.insert(row.get());
    for (const auto& group : controller->groups()) made.insert(group.get());
    const int64_t steps = 10 * 52 * 2;  // two 40-point drags cover about one 74-point week
    double mostRecycled = 0;
    for (auto _ : state) {
        // Each step sets the same offset and calls the scroll callback by hand, so progress
        // depends on the controller moving its rows and offset between steps.
        for (int64_t i = 0; i < steps; ++i) {
            const KQDate before = controller->weekViews()[0]->currentWeekStartDate();
            controller->scrollView()->setContentOffset({0, 24});
            controller->scrollViewDidScroll(*controller->scrollView());
            // The first row moves to an earlier week, so the difference is positive. Rounding
            // absorbs a clock change: 169 hours / 168 is 1.006 and counts as one week.
            const double weeks = before.timeIntervalSinceDate(controller->weekViews()[0]->currentWeekStartDate()) / (7 * 86400);
            mostRecycled = std::max(mostRecycled, std::round(weeks));
        }
    }
    // An address missing from the set has count 0, and the negation adds 1 for it. A fully reused
    // set of rows and groups leaves 0.
    double extra = 0;
    for (const auto& row : controller->weekViews()) extra += !made.count(row.get());
    for (const auto& group : controller->groups()) extra += !made.count(group.get());
    state.counters["made_after_load"] = extra;
    state.counters["most_rows_recycled_per_step"] = mostRecycled;
    state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_TenYearsOfCalendarScrolling)->Unit(benchmark::kMillisecond);

// The view is in no window, so the frame is set and the layout callback called by hand before the
// first swipe.
void BM_AYearOfPaletteSwipes(benchmark::State& state) {
    auto palette = PaletteViewController::initWithNavigationPaletteDateCache(nullptr, FitnessDateCache::init());
    palette->view()->setFrame({0, 0, 375, 70});
    palette->viewWillLayoutSubviews();
    auto strip = palette->paletteScrollVC();
    double perShift = 0;
    for (auto _ : state) {
        // One swipe in callback order: deceleration begins, the offset reaches the left edge, the
        // scroll is reported, deceleration ends. The fill count is read on both sides of the whole
        // sequence, so it does not matter which callback refills.
        for (int week = 0; week < 52; ++week) {
            const int64_t before = strip->_groupsFilled();
            strip->scrollViewWillBeginDecelerating(*strip->scrollView());
            strip->scrollView()->setContentOffset({0, 0});
            strip->scrollViewDidScroll(*strip->scrollView());
            strip->scrollViewDidEndDecelerating(*strip->scrollView());
            // Overwritten by each swipe, so the counter reports the last shift and not an average.
            perShift = double(strip->_groupsFilled() - before);
        }
    }
    state.counters["groups_refilled_per_shift"] = perShift;
    state.SetItemsProcessed(state.iterations() * 52);
}
BENCHMARK(BM_AYearOfPaletteSwipes)->Unit(benchmark::kMillisecond);

}  // namespace

