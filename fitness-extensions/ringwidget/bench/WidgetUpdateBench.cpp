// A thousand widget updates through the host, each a query of today's summary
// answered and stopped before the next; the formatter, health store and
// formatting manager are made once for all of them.

#include <benchmark/benchmark.h>

#include "fitness-extensions/ringwidget/QYActivityTodayWidgetViewController.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/testing/KQBenchRoot.h"

namespace {

void saveToday() {
    auto q = [](const char* unit, double value) {
        return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value);
    };
    XJActivitySummary::Values values;
    // The summary must carry today's date, because the widget's query asks for the current day.
    values.dateComponents = XJDateOfBirthComponentsFromDate(KQDate::now());
    values.activeEnergyBurned = q("kcal", 212);
    values.activeEnergyBurnedGoal = q("kcal", 400);
    values.orvaneExerciseTime = q("min", 22);
    values.orvaneExerciseTimeGoal = q("min", 30);
    values.orvaneStandHours = q("count", 7);
    values.orvaneStandHoursGoal = q("count", 12);
    bool done = false;
    // The callback writes to a local by reference, so the loop below must see it set before this
    // function returns.
    QYActivityTodayWidgetViewController::_healthStore()->saveObjectWithCompletion(
        XJActivitySummary::activitySummaryWithValues(values), [&](bool, KQErrorRef) { done = true; });
    while (!done) KQRunLoop::main().runFor(0.001);
}

void BM_ThousandWidgetUpdates(benchmark::State& state) {
    KQBenchRoot root("ringwidget");
    // Saved before the host appears, so that the measured queries have a summary to answer with.
    saveToday();
    auto controller = QYActivityTodayWidgetViewController::initWithLayoutNameBundle();
    std::string error;
    auto host = UXWidgetHost::withController(controller, 375, &error);
    host->appear();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // The query answers asynchronously; a grown result count is the sign that this update
            // is finished.
            const size_t before = host->results().size();
            host->update();
            while (host->results().size() == before) KQRunLoop::main().runFor(0.0001);
            // Without this stop the next update would find a query running and its start would be
            // ignored, so it would get no result and the wait above would not end.
            controller->dataProvider()->stopRefreshingTodayActivitySummary();
        }
    }
    // An inverted rate gives seconds per update: 10 iterations are 10000 updates, and over 2
    // seconds that is 5000 a second, shown as 0.0002 s.
    state.counters["per_update"] = benchmark::Counter(
        1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_ThousandWidgetUpdates)->Unit(benchmark::kMillisecond);

}  // namespace

