// The heart room's context query over a year of heart-rate samples, at day
// and year scope: once the blocks around the interval are loaded, a request
// is answered with no new fetch, and each context's histogram cache is built
// once per scope. Reports the time per request.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "health/InteractiveCharts/QVInteractiveChartHeartRateViewController.h"
#include "health/QVProfile.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/stores/health/XJQuantity.h"

namespace {

// Saves one sample every half hour, 365 * 48 = 17,520 in all, before the profile is made over the
// same store. The value rises by one per sample and wraps after 60 of them, so it runs from 60 to
// just under 120 and repeats every 30 hours.
std::shared_ptr<QVProfile> profileWithAYearOfHeartRates() {
    auto store = XJHealthStore::init();
    std::vector<XJObjectRef> samples;
    const double end = KQDate::now().timeIntervalSinceReferenceDate();
    const auto type = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    for (double t = end - 365 * 86400.0; t < end; t += 1800)
        samples.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            type, XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), 60 + std::fmod(t / 1800, 60)), KQDate(t), KQDate(t)));
    store->saveObjectsWithCompletion(samples, nullptr);
    // Gives the save time to finish before the profile starts reading the store.
    KQRunLoop::main().runFor(1);
    return QVProfile::_initWithHealthStore(store);
}

// Warms the chart first by requesting every context and turning the run loop until no controller
// waits, then times the same requests again. The timed part never turns the run loop.
void AnswerContextRequestsFromLoadedBlocks(benchmark::State& state) {
    KQRunLoop::useVirtualTime();
    // Static, so the year of samples is built once and shared by both scopes; virtual time has to
    // be on before this first use.
    static auto profile = profileWithAYearOfHeartRates();
    const XJTimeScope scope = state.range(0);
    auto chart = QVInteractiveChartHeartRateViewController::initWithProfileInitialXValue(profile, {});
    const KQDate end = KQDate::now();
    // The year scope reaches back 300 days, which stays inside the 365 days of samples; any other
    // scope takes one day.
    const KQDate start = end.dateByAddingTimeInterval(scope == XJTimeScopeYear ? -300 * 86400.0 : -86400.0);
    // Loads the blocks around the interval for every context.
    for (XJHeartRateContext context = 0; context < XJHeartRateContextCount; ++context)
        chart->cachedDataForHeartRateContextTimeScopeStartDateEndDateCompletion(context, scope, start, end, [](auto, bool, auto) {});
    while (!chart->cachedDataControllersWaitingForData().empty()) KQRunLoop::main().runFor(0.05);
    // Counted after the warm-up, so the counter below shows just the caches built by the timed
    // requests.
    const size_t caches = chart->overlayChartCacheCount();
    double waited = 0, seconds = 0, requests = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (XJHeartRateContext context = 0; context < XJHeartRateContextCount; ++context)
            chart->cachedDataForHeartRateContextTimeScopeStartDateEndDateCompletion(
                context, scope, start, end, [](std::vector<XJChartPointRef> points, bool, KQErrorRef) { benchmark::DoNotOptimize(points); });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        requests += double(XJHeartRateContextCount);
        // Adds the length of the waiting list after each pass, so it stays 0 when loaded blocks
        // answered everything.
        waited += double(chart->cachedDataControllersWaitingForData().size());
    }
    state.counters["requests_waiting_for_a_fetch"] = benchmark::Counter(waited);
    state.counters["histogram_caches_built_after_loading"] = benchmark::Counter(double(chart->overlayChartCacheCount() - caches));
    // The benchmark's own time is per pass over all contexts; this one is divided down to a single
    // request.
    state.counters["us_per_request"] = benchmark::Counter(seconds * 1e6 / requests);
}
BENCHMARK(AnswerContextRequestsFromLoadedBlocks)->Arg(XJTimeScopeDay)->Arg(XJTimeScopeYear)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
