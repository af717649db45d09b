// Regrouping 20,000 workouts (about eleven years of daily workouts, mixed
// types) by month, year and day with statistics, unfiltered and filtered.

#include <benchmark/benchmark.h>

#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/stores/health/XJObjectType.h"

namespace {

// Newest first, 4.7 hours apart: about five workouts a day, with 20,000 of them reaching back some
// 3,917 days.
std::vector<XJSampleRef> makeWorkouts(size_t count) {
    std::vector<XJSampleRef> out;
    out.reserve(count);
    const int64_t types[] = {37, 13, 46, 52, 63};
    KQDate newest = KQDate(788918400.0);
    for (size_t k = 0; k < count; ++k) {
        KQDate end = newest.dateByAddingTimeInterval(-double(k) * 4.7 * 3600);
        KQDictionary metadata;
        // Every third workout is marked indoor; the others carry no such key at all, rather than a
        // false one.
        if (k % 3 == 0) metadata = KQDictionary{{XJMetadataKeyIndoorWorkout, true}};
        out.push_back(XJWorkout::workoutWithActivityTypeStartDateEndDate(types[k % 5], end.dateByAddingTimeInterval(-1800), end, {}, {},
                                                                        {nullptr, metadata, nullptr, std::nullopt}));
    }
    return out;
}

void BM_RegroupAll(benchmark::State& state) {
    auto workouts = makeWorkouts(size_t(state.range(0)));
    // A fixed UTC calendar keeps month and day limits the same on every machine.
    auto calendar = KQGregorianCalendar::calendarWithTimeZone(KQTimeZone::timeZoneWithName("UTC"));
    // The grouping is static, so no provider or store is needed; the null key asks for no filter.
    for (auto _ : state) benchmark::DoNotOptimize(QYWorkoutsListDataProvider::_sortAllWorkoutsByMonthAndYear(workouts, nullptr, *calendar));
}
BENCHMARK(BM_RegroupAll)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RegroupFilteredOnIndoorCycling(benchmark::State& state) {
    auto workouts = makeWorkouts(size_t(state.range(0)));
    auto calendar = KQGregorianCalendar::calendarWithTimeZone(KQTimeZone::timeZoneWithName("UTC"));
    // Type 13 comes at k % 5 = 1 and the indoor mark at k % 3 = 0, so both meet at k = 6, 21, 36
    // and so on: 1,333 matches in 20,000. Most of the work here is therefore rejecting workouts.
    auto filter = QYWorkoutTypeKey::init();
    filter->setActivityType(13);
    filter->setIndoor(true);
    QYWorkoutTypeKeyRef key = filter;
    for (auto _ : state) benchmark::DoNotOptimize(QYWorkoutsListDataProvider::_sortAllWorkoutsByMonthAndYear(workouts, key, *calendar));
}
BENCHMARK(BM_RegroupFilteredOnIndoorCycling)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
