// The sleep room's three contexts built and charted in turn over a year of
// nights: after the first context the others fetch nothing from the store
// (one chart cache serves every sleep series) and no second duration
// formatter is made. Reports the time per context switch.

#include <benchmark/benchmark.h>

#include <chrono>

#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/Models/Data/QVSleepRoomDataSource.h"
#include "health/QVProfile.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJObjectType.h"

namespace {

namespace S = XJHealthStoreTesting;
constexpr double kHour = 3600, kDay = 86400;

// Charts each context by asking its series for points, turning the run loop until all 365 nights
// are there. The first context of a pass bears the loading, so it sets the baseline for fetches
// and is left out of the switch time.
void ChartTheThreeSleepContextsOverAYear(benchmark::State& state) {
    KQRunLoop::useVirtualTime();
    const auto type = XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSleepAnalysis);
    // Thirty hours back, so the latest night, eight hours long, ended 22 hours ago and no sample
    // reaches into the future.
    const double lastNight = KQDate::now().timeIntervalSinceReferenceDate() - 30 * kHour;
    std::vector<XJObjectRef> samples;
    for (int night = 0; night < 365; ++night) {
        const double start = lastNight - night * kDay;
        // Every night has two overlapping samples: value 0 for eight hours, and value 1 for the
        // seven hours from half an hour after the start to half an hour before the end. That makes
        // 730 samples for 365 nights.
        samples.push_back(XJCategorySample::categorySampleWithTypeValueStartDateEndDate(type, 0, KQDate(start), KQDate(start + 8 * kHour)));
        samples.push_back(XJCategorySample::categorySampleWithTypeValueStartDateEndDate(type, 1, KQDate(start + kHour / 2),
                                                                                      KQDate(start + 7.5 * kHour)));
    }
    S::addObjects(samples);
    auto profile = QVProfile::_initWithHealthStore(XJHealthStore::init());
    KQRunLoop::main().runFor(5);
    // The oldest night starts 364 days before the latest one, so the range leaves two days spare
    // before it and ends a day after the latest start.
    const double minX = lastNight - 366 * kDay, maxX = lastNight + kDay;

    double switchSeconds = 0, switches = 0, laterFetches = 0, points = 0;
    for (auto _ : state) {
        // A new room for each pass means that the first context is again the one to set the
        // baseline.
        auto room = QVSleepRoomDataSource::initWithProfile(profile);
        int64_t fetchesAfterFirst = 0;
        bool first = true;
        for (uint64_t context : {1, 0, 2}) {
            const auto start = std::chrono::steady_clock::now();
            auto types = *room->displayTypesForContext(context);
            auto chartType = std::dynamic_pointer_cast<const QVInteractiveChartDisplayType>(types.at(0));
            auto source = chartType->graphSeries()->dataSource();
            std::vector<XJChartPointRef> charted = source->chartPointsFromXToXZoom(minX, maxX, XJTimeScopeWeek);
            // Skipped when the points are already there, as is expected after the first context.
            // The limit of 100,000 turns, 1,000 seconds of virtual time, ends the wait if the
            // nights never come.
            for (int spin = 0; charted.size() < 365 && spin < 100000; ++spin) {
                KQRunLoop::main().runFor(0.01);
                charted = source->chartPointsFromXToXZoom(minX, maxX, XJTimeScopeWeek);
            }
            if (charted.size() < 365) state.SkipWithError("the nights did not arrive");
            points += double(charted.size());
            if (first) {
                fetchesAfterFirst = room->sleepAnalysisDataSource()->fetchCount();
                first = false;
            } else {
                // Two of the three contexts are timed, so three passes give six switches.
                switchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ++switches;
            }
        }
        laterFetches += double(room->sleepAnalysisDataSource()->fetchCount() - fetchesAfterFirst);
    }
    if (laterFetches > 0) state.SkipWithError("a later context fetched from the store");
    // The count belongs to the class and not to one room, so it must still be 1 after several
    // rooms have been made.
    if (QVSleepRoomDataSource::_durationFormatterMadeCount() != 1) state.SkipWithError("a second duration formatter was made");
    state.counters["store_fetches_after_first_context"] = laterFetches / double(state.iterations());
    state.counters["duration_formatters"] = double(QVSleepRoomDataSource::_durationFormatterMadeCount());
    // Three contexts per pass, hence the divisor; 365 means one point for each night.
    state.counters["nights_per_context"] = points / (3 * double(state.iterations()));
    state.counters["us_per_context_switch"] = switches ? switchSeconds * 1e6 / switches : 0;
}
BENCHMARK(ChartTheThreeSleepContextsOverAYear)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
