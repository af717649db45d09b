// The Data tab's per-load work: grouping 10,000 loaded sleep samples into
// nights (a night from 22:00, eight samples) and totalling 10,000 loaded stand samples per day, each as the list
// does when its samples change; and the grid's one name scale factor, first
// computed for every top-level category, then asked by every tile.

#include <benchmark/benchmark.h>

#include "health/QVProfile.h"
#include "health/ViewControllers/DataLists/QVSpecialisedListDataProviders.h"
#include "health/Views/TableView Cells/QVZeroruZataTopLevelCategoryTableViewCell.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJSortedSampleArray.h"

namespace {

constexpr int64_t kSamples = 10000;

std::shared_ptr<QVProfile> benchProfile() {
    KQRunLoop::useVirtualTime();
    static auto profile = QVProfile::_initWithHealthStore(XJHealthStore::init());
    return profile;
}

XJDisplayTypeRef displayType(int64_t identifier) { return XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(identifier); }

// `count` category samples of the type, `perDay` a day an hour apart from `firstHour` (of today, may be
// negative) on, a day further back for each `perDay`; values cycle through 0 to `valueCount` - 1.
std::vector<XJSampleRef> categorySamples(const char* identifier, int64_t count, int64_t perDay, double firstHour, int64_t valueCount) {
    const auto type = XJCategoryType::categoryTypeForIdentifier(identifier);
    const KQDate base = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now());
    std::vector<XJSampleRef> samples;
    samples.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        const double start = -double(i / perDay) * 86400 + (firstHour + double(i % perDay)) * 3600;
        samples.push_back(XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
            type, i % valueCount, base.dateByAddingTimeInterval(start), base.dateByAddingTimeInterval(start + 3000)));
    }
    return samples;
}

void SleepNightsOverTenThousandLoadedSamples(benchmark::State& state) {
    auto list = QVSleepListDataProvider::initWithDisplayTypeProfile(displayType(58), benchProfile());
    list->samples()->insertSamples(categorySamples(XJCategoryTypeIdentifierSleepAnalysis, kSamples, 8, -2, 3));
    for (auto _ : state) {
        list->_callUpdateHandler();
        benchmark::DoNotOptimize(list->orderedKeys().data());
    }
    if (list->numberOfSections() != size_t(kSamples / 8)) state.SkipWithError("the nights are not one per eight samples");
    state.counters["nights"] = double(list->numberOfSections());
}
BENCHMARK(SleepNightsOverTenThousandLoadedSamples)->Unit(benchmark::kMillisecond);

void StandHourTotalsOverTenThousandLoadedSamples(benchmark::State& state) {
    auto list = QVOrvaneStandHourStatisticsListDataProvider::initWithDisplayTypeProfile(displayType(75), benchProfile());
    list->samples()->insertSamples(categorySamples(XJCategoryTypeIdentifierOrvaneStandHour, kSamples, 12, 8, 1));
    for (auto _ : state) {
        list->_callUpdateHandler();
        benchmark::DoNotOptimize(list->orderedTimePeriods().data());
    }
    if (list->orderedTimePeriods().empty()) state.SkipWithError("no day was totalled");
    state.counters["days"] = double(list->orderedTimePeriods().size());
}
BENCHMARK(StandHourTotalsOverTenThousandLoadedSamples)->Unit(benchmark::kMillisecond);

std::vector<XJDisplayCategoryRef> topLevelCategories() {
    const auto& categories = benchProfile()->displayCategoryController();
    std::vector<XJDisplayCategoryRef> found;
    for (int64_t identifier : categories->topLevelCategoryIdentifiers())
        if (auto category = categories->categoryWithID(identifier)) found.push_back(category);
    return found;
}

// What a text-size change costs the grid: the one factor that fits the widest name.
void GridScaleFactorFirstComputed(benchmark::State& state) {
    const auto categories = topLevelCategories();
    for (auto _ : state) {
        state.PauseTiming();
        auto cell = QVZeroruZataTopLevelCategoryTableViewCell::initWithTopLevelDataCategories(categories);
        state.ResumeTiming();
        benchmark::DoNotOptimize(cell->_categoryNameFittingScaleFactor());
    }
    state.counters["tiles"] = double(categories.size());
}
BENCHMARK(GridScaleFactorFirstComputed)->Unit(benchmark::kMicrosecond);

// Every tile's font size afterwards comes from the shared factor.
void EveryTileAsksTheSharedScaleFactor(benchmark::State& state) {
    const auto categories = topLevelCategories();
    auto cell = QVZeroruZataTopLevelCategoryTableViewCell::initWithTopLevelDataCategories(categories);
    const double first = cell->categoryNameLabelFontSize();
    for (auto _ : state)
        for (size_t tile = 0; tile < categories.size(); ++tile) benchmark::DoNotOptimize(cell->categoryNameLabelFontSize());
    if (cell->categoryNameLabelFontSize() != first) state.SkipWithError("the tiles' font size changed");
    state.counters["tiles"] = double(categories.size());
}
BENCHMARK(EveryTileAsksTheSharedScaleFactor)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
