// The chart data cache controller: one cache per display type and scope,
// filled from the store in the user's unit, dropped when samples of the type
// change or the units change; and the current-value provider's newest sample.

#include <gtest/gtest.h>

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
    auto cache = controller->interactiveChartsCacheForDisplayTypeTimeScope(weight, XJTimeScopeDay);
    EXPECT_EQ(controller->interactiveChartsCacheForDisplayTypeTimeScope(weight, XJTimeScopeDay), cache);
    EXPECT_NE(controller->interactiveChartsCacheForDisplayTypeTimeScope(weight, XJTimeScopeWeek), cache);
    EXPECT_EQ(controller->interactiveChartsCacheForDisplayTypeTimeScope(nullptr, XJTimeScopeDay), nullptr);

    const KQDate now = KQDate::now();
    save(70, now);
    auto source = XJCacheBackedChartSeriesDataSource::init();
    auto heard = std::make_shared<Heard>();
    source->setDelegate(heard);
    source->setChartCache(cache);
    const XJGraphSeriesBlockPath block = source->blockPathForXValueZoom(KQValue(now), XJTimeScopeDay);
    source->requestBlockPathZoom(block, XJTimeScopeDay);
    runUntilIdle();
    auto points = source->cachedPointsForBlockPathZoom(block, XJTimeScopeDay);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0]->yValue().doubleValue(), 154.32, 0.01) << "pounds, the unit of the locale";
    auto info = std::dynamic_pointer_cast<XJInteractiveChartSinglePointData>(points[0]->userInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->unit(), "lb");

    save(71, now.dateByAddingTimeInterval(60));
    EXPECT_FALSE(source->hasCachedDataForBlockPathZoom(block, XJTimeScopeDay)) << "a new sample drops the type's blocks";
    source->requestBlockPathZoom(block, XJTimeScopeDay);
    runUntilIdle();
    EXPECT_EQ(source->cachedPointsForBlockPathZoom(block, XJTimeScopeDay).size(), 2u);

    ASSERT_TRUE(units->updatePreferredUnitForDisplayType(XJUnit::unitFromString("kg"), *weight));
    runUntilIdle();
    EXPECT_FALSE(source->hasCachedDataForBlockPathZoom(block, XJTimeScopeDay)) << "a unit change drops every block";
    source->requestBlockPathZoom(block, XJTimeScopeDay);
    runUntilIdle();
    points = source->cachedPointsForBlockPathZoom(block, XJTimeScopeDay);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->yValue().doubleValue(), 70);
    EXPECT_EQ(heard->updates, 3);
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
