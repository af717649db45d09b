// Filing one delivery of 500 awards into a provider already holding 500.

#include <benchmark/benchmark.h>

#include "fitness/awards/QYAchievementsDataProvider.h"
#include "platform/kits/achievements/JEHTesting.h"

static void BM_FileDeliveryOf500Into500(benchmark::State& state) {
    auto provider = QYAchievementsDataProvider::initWithHealthStore(XJHealthStore::init());
    // The remainder of 28 keeps the day between 1 and 28, valid in every month. The goal lies 5
    // above the progress, so it is never reached or zero.
    auto make = [](int i, int64_t day) {
        return JEHTesting::makeAchievement({.uniqueName = "Award" + std::to_string(i), .displayOrder = uint64_t(i),
                                            .earnedDays = {JEHDateComponentsForYearMonthDay(2025, 1 + i % 12, 1 + day % 28)},
                                            .progress = double(i), .goal = double(i + 5)});
    };
    QYAchievementList held, delivery;
    for (int i = 0; i < 500; ++i) held.push_back(make(i, i));
    // Names 250 to 499 are already held and 500 to 749 are new, so half the delivery updates and
    // half inserts. The overlapping awards differ in their day: Award250 moves from November 27 to
    // November 28.
    for (int i = 250; i < 750; ++i) delivery.push_back(make(i, i + 1));
    provider->_fileAchievements(held);
    for (auto _ : state) benchmark::DoNotOptimize(provider->_fileAchievements(delivery));
}
BENCHMARK(BM_FileDeliveryOf500Into500);

BENCHMARK_MAIN();
