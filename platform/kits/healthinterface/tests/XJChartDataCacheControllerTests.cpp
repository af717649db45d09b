// The chart data cache controller: one cache per display type and scope,
// filled from the store in the user's unit, dropped when samples of the type
// change or the units change; and the current-value provider's newest sample.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQIntlTesting.h"

#include "platform/kits/healthinterface/XJChartDataCacheController.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJValueDataProvider.h"
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr double kDay = 86400;

struct Heard : XJValueDataProviderObserver, XJGraphSeriesDataSourceDelegate {
    int values = 0, updates = 0;
    void dataProviderDidUpdateValues(XJValueDataProvider&) override { ++values; }
    void dataSourceDidUpdateCache(XJGraphSeriesDataSource&) override { ++updates; }
};

class XJChartDataCacheControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        store = XJHealthStore::init();
        units = XJUnitPreferenceController::initWithHealthStore(store);
        updates = XJSampleTypeUpdateController::initWithHealthStore(store);
        controller = XJChartDataCacheController::initWithHealthStoreUnitControllerUpdateController(store, units, updates);
        weight = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(4);
        ASSERT_TRUE(weight);
    }
    void save(double kilograms, const KQDate& at) {
        auto type = std::static_pointer_cast<const XJQuantityType>(XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierBodyMass));
        store->saveObjectsWithCompletion({XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
                                             type, XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kg"), kilograms), at, at)},
                                         nullptr);
        runUntilIdle();
    }
    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<XJUnitPreferenceController> units;
    std::shared_ptr<XJSampleTypeUpdateController> updates;
    std::shared_ptr<XJChartDataCacheController> controller;
    XJDisplayTypeRef weight;
};

TEST_F(XJChartDataCacheControllerTest, OneCachePerTypeAndScopeFilledInTheUsersUnitAndDroppedOnChanges) {
    // At hour scope, one point per sample.
    auto cache = controller->interactiveChartsCacheForDisplayTypeTimeScope(weight, XJTimeScopeHour);
    EXPECT_EQ(controller->interactiveChartsCacheForDisplayTypeTimeScope(weight, XJTimeScopeHour), cache);
    EXPECT_NE(controller->interactiveChartsCacheForDisplayTypeTimeScope(weight, XJTimeScopeWeek), cache);
    EXPECT_EQ(controller->interactiveChartsCacheForDisplayTypeTimeScope(nullptr, XJTimeScopeHour), nullptr);

    const KQDate now = KQDate::now();
    save(70, now);
    auto source = XJCacheBackedChartSeriesDataSource::init();
    auto heard = std::make_shared<Heard>();
    source->setDelegate(heard);
    source->setChartCache(cache);
    const XJGraphSeriesBlockPath block = source->blockPathForXValueZoom(KQValue(now), XJTimeScopeHour);
    source->requestBlockPathZoom(block, XJTimeScopeHour);
    runUntilIdle();
    auto points = source->cachedPointsForBlockPathZoom(block, XJTimeScopeHour);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0]->yValue().doubleValue(), 154.32, 0.01) << "pounds, the unit of the locale";
    auto info = std::dynamic_pointer_cast<XJInteractiveChartSinglePointData>(points[0]->userInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->unit(), "lb");

    save(71, now.dateByAddingTimeInterval(60));
    EXPECT_FALSE(source->hasCachedDataForBlockPathZoom(block, XJTimeScopeHour)) << "a new sample drops the type's blocks";
    source->requestBlockPathZoom(block, XJTimeScopeHour);
    runUntilIdle();
    EXPECT_EQ(source->cachedPointsForBlockPathZoom(block, XJTimeScopeHour).size(), 2u);

    ASSERT_TRUE(units->updatePreferredUnitForDisplayType(XJUnit::unitFromString("kg"), *weight));
    runUntilIdle();
    EXPECT_FALSE(source->hasCachedDataForBlockPathZoom(block, XJTimeScopeHour)) << "a unit change drops every block";
    source->requestBlockPathZoom(block, XJTimeScopeHour);
    runUntilIdle();
    points = source->cachedPointsForBlockPathZoom(block, XJTimeScopeHour);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->yValue().doubleValue(), 70);
    EXPECT_EQ(heard->updates, 3);
}

TEST_F(XJChartDataCacheControllerTest, CoarserScopesChartTheStoresStatisticsOnePointPerTick) {
    KQIntlTesting::setSystemTimeZoneName("UTC");
    auto steps = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(15);
    ASSERT_TRUE(steps);
    auto stepType = std::static_pointer_cast<const XJQuantityType>(XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierStepCount));
    const KQDate day = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now());
    auto walk = [&](double count, double hours) {
        store->saveObjectsWithCompletion({XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
                                             stepType, XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), count),
                                             day.dateByAddingTimeInterval(hours * 3600), day.dateByAddingTimeInterval(hours * 3600 + 60))},
                                         nullptr);
        runUntilIdle();
    };
    walk(1000, 1), walk(500, 1.5), walk(2000, 9), walk(300, -20);
    save(70, day.dateByAddingTimeInterval(3600)), save(72, day.dateByAddingTimeInterval(3600 * 1.5));
    struct Case {
        XJDisplayTypeRef type;
        XJTimeScope zoom;
        std::vector<std::vector<double>> points;  // y, low, high
    };
    for (const auto& c : {Case{steps, XJTimeScopeWeek, {{300, 300, 300}, {3500, 3500, 3500}}},
                          Case{steps, XJTimeScopeDay, {{1500, 1500, 1500}, {2000, 2000, 2000}}},
                          // The run's day is 1 January: the evening before is December's.
                          Case{steps, XJTimeScopeYear, {{300, 300, 300}, {3500, 3500, 3500}}},
                          Case{weight, XJTimeScopeDay, {{71, 70, 72}}}}) {
        SCOPED_TRACE(c.zoom);
        auto source = XJCacheBackedChartSeriesDataSource::init();
        auto heard = std::make_shared<Heard>();
        source->setDelegate(heard);
        source->setChartCache(controller->interactiveChartsCacheForDisplayTypeTimeScope(c.type, c.zoom));
        std::vector<std::vector<double>> got;
        for (const KQDate& at : {day.dateByAddingTimeInterval(-3600 * 20), day.dateByAddingTimeInterval(3600)}) {
            const XJGraphSeriesBlockPath block = source->blockPathForXValueZoom(KQValue(at), c.zoom);
            source->requestBlockPathZoom(block, c.zoom);
            runUntilIdle();
            for (const auto& p : source->cachedPointsForBlockPathZoom(block, c.zoom)) {
                std::vector<double> v{p->yValue().doubleValue(), p->minYValue().doubleValue(), p->maxYValue().doubleValue()};
                if (std::find(got.begin(), got.end(), v) == got.end()) got.push_back(v);
            }
        }
        EXPECT_EQ(got, c.points);
    }
}

TEST_F(XJChartDataCacheControllerTest, CurrentValueIsTheNewestSampleAndFollowsNewOnes) {
    const KQDate now = KQDate::now();
    save(70, now.dateByAddingTimeInterval(-kDay));
    save(72, now.dateByAddingTimeInterval(-2 * kDay));
    auto provider = controller->currentValueDataProviderForDisplayTypeHealthStoreUpdateControllerDateCache(weight, nullptr, nullptr);
    EXPECT_FALSE(provider->hasLoadedData());
    auto heard = std::make_shared<Heard>();
    provider->addObserver(heard);
    runUntilIdle();
    ASSERT_TRUE(provider->hasLoadedData());
    ASSERT_TRUE(provider->currentValue());
    EXPECT_EQ(provider->currentValue()->date, now.dateByAddingTimeInterval(-kDay));
    EXPECT_EQ(heard->values, 1);

    save(69, now);
    EXPECT_EQ(heard->values, 2);
    EXPECT_EQ(provider->currentValue()->date, now);
    provider->invalidateValue();
    EXPECT_FALSE(provider->hasLoadedData());
    runUntilIdle();
    EXPECT_TRUE(provider->hasLoadedData());
    EXPECT_EQ(heard->values, 3);

    auto empty = XJValueDataProvider::initWithDisplayTypeHealthStoreUpdateController(
        XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(6), store, updates);
    empty->addObserver(heard);
    runUntilIdle();
    EXPECT_TRUE(empty->hasLoadedData());
    EXPECT_FALSE(empty->currentValue()) << "no heart rate stored";
}

}  // namespace
