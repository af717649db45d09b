// The texts of 1,000 workouts list rows: description (date, type and
// goal), type, duration, distance, energy and pace, in the list context.

#include <benchmark/benchmark.h>

#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/stores/health/XJWorkoutMetadata.h"

namespace {

// Workouts run back from now, nine hours apart, so 1,000 of them reach about 375 days back. The
// cycles of 5 types, 17 distances, 11 energies and 4 goal types share no factor, so a combination
// first repeats after 3,740 workouts and the 1,000 rows all differ.
std::vector<XJWorkoutRef> makeWorkouts(size_t count) {
    std::vector<XJWorkoutRef> out;
    const int64_t types[] = {37, 13, 46, 52, 63};
    KQDate newest = KQDate::now();
    for (size_t k = 0; k < count; ++k) {
        KQDate end = newest.dateByAddingTimeInterval(-double(k) * 9 * 3600);
        XJWorkout::Totals totals;
        totals.totalDistance = XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 1000 + double(k % 17) * 500);
        totals.totalEnergyBurned = XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), 100 + double(k % 11) * 40);
        KQDictionary metadata{{_XJPrivateMetadataKeyWorkoutGoalType, int64_t(k % 4)}};
        // A goal value goes with goal type 1 alone and equals the distance covered: workout 1 has
        // 1,500 m for both.
        if (k % 4 == 1) metadata.setObjectForKey(KQValue(totals.totalDistance), std::string(_XJPrivateMetadataKeyWorkoutGoal));
        out.push_back(XJWorkout::workoutWithActivityTypeStartDateEndDate(types[k % 5], end.dateByAddingTimeInterval(-2400), end, {},
                                                                        totals, {nullptr, metadata, nullptr, std::nullopt}));
    }
    return out;
}

// One iteration makes six texts for each workout, 6,000 for the 1,000 asked for below. The manager
// is built once, outside the timed loop, so whatever it keeps between calls carries over from one
// iteration to the next.
void BM_FormatListTexts(benchmark::State& state) {
    auto workouts = makeWorkouts(size_t(state.range(0)));
    auto manager = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(KVUIFormattingManager::initWithUnitManager(nullptr),
                                                                                          nullptr);
    const std::string list = QYWorkoutListDisplayContext;
    for (auto _ : state) {
        for (const auto& workout : workouts) {
            benchmark::DoNotOptimize(manager->formattedDescriptionForWorkoutContext(*workout, list));
            benchmark::DoNotOptimize(manager->formattedTypeForWorkoutContext(*workout, list));
            benchmark::DoNotOptimize(manager->formattedDurationForWorkoutContext(*workout, list));
            benchmark::DoNotOptimize(manager->formattedDistanceForWorkoutContext(*workout, list));
            benchmark::DoNotOptimize(manager->formattedActiveEnergyForWorkoutContext(*workout, list));
            benchmark::DoNotOptimize(manager->formattedPaceOrSpeedForWorkoutContext(*workout, list));
        }
        // The formatter's call journal is a test face; it stays out of the work measured.
        state.PauseTiming();
        // Clearing once per iteration also keeps the journal from growing with the number of
        // iterations the library chooses to run.
        KVUITesting::reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FormatListTexts)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
