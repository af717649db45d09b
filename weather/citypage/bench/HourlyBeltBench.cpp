// The belt's cell sizing and temperature text cache over a full day of entries.

#include <benchmark/benchmark.h>

#include "platform/testing/KQBenchRoot.h"
#include "weather/citypage/HourlyScrollerBeltView.h"

namespace {

// Answers every question with a constant, so runs are comparable. Its own hourly list is empty
// because sizeADay hands the day to the belt directly.
class BenchCity : public HourlyScrollerBeltDelegate {
public:
    std::optional<WeatherTemperature> currentTemperature() override { return WeatherTemperature{18.4, kWeatherUnitCelsius}; }
    int64_t currentHourIndex() override { return 9; }
    int64_t currentCondition() override { return 11; }
    std::vector<WeatherHourlyForecast> hourlyForecasts() override { return {}; }
    int32_t temperatureUnit() override { return kWeatherUnitCelsius; }
    bool isDay() override { return true; }
    uint64_t sunriseTime() override { return 612; }
    uint64_t sunsetTime() override { return 1948; }
    uint64_t observationTime() override { return 0; }
    void didBeginScrolling() override {}
    void didEndScrolling() override {}
};

std::vector<WeatherHourlyForecast> fullDay()
{
    std::vector<WeatherHourlyForecast> hours;
    for (int h = 0; h < 24; ++h) {
        // Four digits and the terminator need five bytes; hours run from "0000" to "2300".
        char time[8];
        std::snprintf(time, sizeof time, "%02d00", h);
        // The temperature rises by 0.7 an hour, from 8.3 to 24.4 at hour 23, so the entries do not
        // all share one text.
        hours.push_back({time, 8.3 + h * 0.7, h % 3 == 0 ? 11 : 32, 30});
    }
    return hours;
}

// Sizes every item of a day (now, 24 hours, sunrise, sunset); `cold` empties the text cache first.
void sizeADay(benchmark::State& state, bool cold)
{
    KQBenchRoot root("hourly-belt");
    auto city = std::make_shared<BenchCity>();
    auto belt = HourlyScrollerBeltView::initWithFrame({0, 0, 375, 121});
    belt->setHourlyScrollerDelegate(city);
    belt->setLayoutOptions(
        YBWeatherCityViewLayoutOptions::initWithViewSize({375, 667}, UXTraitCollection::forWindowSize({375, 667})));
    belt->updateForecasts(fullDay());
    auto layout = HourlyScrollerBeltLayout::init();
    // Read from the belt after the update, since it holds more items than the 24 hours passed in.
    int64_t count = int64_t(belt->forecasts().size());
    double sink = 0;
    for (auto _ : state) {
        // This runs inside the timed loop, so the cold figure includes the cost of emptying the
        // cache. In the warm case only the first pass has to fill it.
        if (cold) belt->clearCaches();
        for (int64_t item = 0; item < count; ++item)
            sink += belt->collectionViewLayoutSizeForItemAtIndexPath(*belt, *layout, {0, item}).width;
    }
    // Keeps the compiler from discarding the sizing calls as unused work.
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_HourlyBeltSizingWarmCache(benchmark::State& state) { sizeADay(state, false); }
void BM_HourlyBeltSizingColdCache(benchmark::State& state) { sizeADay(state, true); }

}  // namespace

BENCHMARK(BM_HourlyBeltSizingWarmCache);
BENCHMARK(BM_HourlyBeltSizingColdCache);
