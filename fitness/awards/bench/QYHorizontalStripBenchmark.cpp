// Laying out the sideways award strip and filling it with 50 awards: with a
// fresh badge factory every thumbnail is rendered on the calling thread;
// with a warm one they come from its cache.

#include <benchmark/benchmark.h>

#include "fitness/awards/QYHorizontalScrollingAchievementsDataSource.h"
#include "platform/kits/achievements/JEHTesting.h"

namespace {

std::shared_ptr<const std::vector<JEHAchievementRef>> fiftyAwards() {
    std::vector<JEHAchievementRef> list;
    for (int i = 0; i < 50; ++i) list.push_back(JEHTesting::makeAchievement({.uniqueName = "Award" + std::to_string(i)}));
    return std::make_shared<const std::vector<JEHAchievementRef>>(std::move(list));
}

void fill(const std::shared_ptr<QAUIBadgeImageFactory>& factory, const std::shared_ptr<const std::vector<JEHAchievementRef>>& awards) {
    auto strip = QYHorizontalScrollingAchievementsView::initWithFrameBadgeImageFactory({0, 0, 375, 70}, factory);
    strip->setAchievements(awards);
    strip->layoutIfNeeded();
    for (int64_t item = 0; item < 50; ++item) benchmark::DoNotOptimize(strip->_cellForItem(item));
}

}  // namespace

static void BM_StripOf50AwardsRenderingThumbnails(benchmark::State& state) {
    auto awards = fiftyAwards();
    for (auto _ : state) fill(QAUIBadgeImageFactory::init(), awards);
}
BENCHMARK(BM_StripOf50AwardsRenderingThumbnails)->Unit(benchmark::kMillisecond);

static void BM_StripOf50AwardsFromCachedThumbnails(benchmark::State& state) {
    auto awards = fiftyAwards();
    auto factory = QAUIBadgeImageFactory::init();
    fill(factory, awards);
    for (auto _ : state) fill(factory, awards);
}
BENCHMARK(BM_StripOf50AwardsFromCachedThumbnails)->Unit(benchmark::kMillisecond);
