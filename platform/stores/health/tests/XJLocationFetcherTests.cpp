// Reading a workout's route for the screens: all batches in one answer, in
// order; none without a route; the shifter answers off the caller's turn.

#include <gtest/gtest.h>

#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLocationFetcher.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Saves workouts through a real store, with or without a route, and reads the locations back
// through the fetcher. Both saving and fetching answer through completions that run when the queue
// is drained, so each step is followed by runUntilIdle before its result is looked at. The shifter
// is reached through the same fetcher and follows the same pattern.
class LocationFetcherTest : public KQTestEnvironment {
protected:
    // The route is taken by value and moved into the sample, so the caller's own copy stays whole
    // for comparison afterwards.
    XJWorkoutRef saved(std::vector<XJRouteLocation> route) {
        auto workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(800000000), KQDate(800001800));
        bool ok = false;
        store->saveObjectWithCompletion(workout, [&](bool success, KQErrorRef) { ok = success; });
        runUntilIdle();
        EXPECT_TRUE(ok);
        // An empty list adds no route sample at all, which makes this the workout without a route
        // and not one with an empty route.
        if (!route.empty()) {
            store->addSamplesToWorkoutCompletion({XJWorkoutRoute::workoutRouteWithLocations(std::move(route))}, workout,
                                                 [&](bool success, KQErrorRef) { ok = success; });
            runUntilIdle();
            EXPECT_TRUE(ok);
        }
        return workout;
    }
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
};

TEST_F(LocationFetcherTest, EveryBatchOfTheRouteComesInOneAnswerAndNoRouteAnswersEmpty) {
    std::vector<XJRouteLocation> route;
    // Latitudes rise by 0.0001 per point, so the last one is 40.0249 and no two are alike; batches
    // joined in the wrong order would put another value at index 249.
    for (int i = 0; i < 250; ++i) route.push_back({40 + i * 0.0001, 2, 0, KQDate(800000000 + i)});
    auto fetcher = XJLocationFetcher::initWithHealthStore(store);
    int answers = 0;
    std::vector<XJRouteLocation> got;
    // The argument saved(route) is evaluated first and drains the queue itself, so the workout and
    // its route are stored before the fetch starts.
    fetcher->fetchLocationsFromWorkoutWithSamplesHandler(saved(route), [&](std::vector<XJRouteLocation> locations, KQErrorRef error) {
        ++answers;
        EXPECT_FALSE(error);
        got = std::move(locations);
    });
    runUntilIdle();
    EXPECT_EQ(answers, 1);
    ASSERT_EQ(got.size(), 250u) << "more than one batch";
    EXPECT_DOUBLE_EQ(got[249].latitude, route[249].latitude);

    // Starts as false, so a completion that is not called fails the test just as a non-empty
    // answer does.
    bool empty = false;
    fetcher->fetchLocationsFromWorkoutWithSamplesHandler(saved({}), [&](std::vector<XJRouteLocation> locations, KQErrorRef) {
        empty = locations.empty();
    });
    runUntilIdle();
    EXPECT_TRUE(empty);

    std::vector<XJRouteLocation> shifted;
    fetcher->shifter()->shiftLocationsWithCompletion({{48.85, 2.35, 0, KQDate(800000000)}},
                                                     [&](std::vector<XJRouteLocation> out) { shifted = std::move(out); });
    EXPECT_TRUE(shifted.empty()) << "not inside the call";
    runUntilIdle();
    ASSERT_EQ(shifted.size(), 1u);
    EXPECT_DOUBLE_EQ(shifted[0].latitude, 48.85);
}

}  // namespace
