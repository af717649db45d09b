// The chart data cache controller: one cache per display type and scope,
// filled from the store in the user's unit (samples at hour scope, the store's
// statistics at coarser ones), dropped when samples of the type
// change or the units change; and the current-value provider's newest sample.

#include <gtest/gtest.h>

#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJChartDataCacheController.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJValueDataProvider.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartDataFormatter.h"
#include "platform/kits/healthinterface/charts/XJLollipopController.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr double kDay = 86400;

// One object listens to both kinds of callback but counts them apart, so cache arrivals and value
// changes cannot be mixed up.
struct Heard : XJValueDataProviderObserver, XJGraphSeriesDataSourceDelegate {
    int values = 0, updates = 0;
    void dataProviderDidUpdateValues(XJValueDataProvider&) override { ++values; }
    void dataSourceDidUpdateCache(XJGraphSeriesDataSource&) override { ++updates; }
};

class XJChartDataCacheControllerTest : public KQTestEnvironment {
protected:
    // The order matters: the unit and update controllers are built on the store, and the cache
    // controller on all three. A failed assertion here keeps the test body from running with a
    // null display type.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        store = XJHealthStore::init();
        units = XJUnitPreferenceController::initWithHealthStore(store);
        updates = XJSampleTypeUpdateController::initWithHealthStore(store);
        controller = XJChartDataCacheController::initWithHealthStoreUnitControllerUpdateController(store, units, updates);
        weight = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(4);
        ASSERT_TRUE(weight);
    }
    // Stores one sample whose start and end are the same instant, then runs the queues, so what a
    // save sets off, such as dropped caches and observer calls, is done when this returns.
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

// Follows one block through its life: filled, dropped by a new sample, filled again, dropped by a
// unit change and filled in the new unit.
TEST_F(XJChartDataCacheControllerTest, OneCachePerTypeAndScopeFilledInTheUsersUnitAndDroppedOnChanges) {
    // At hour scope, one point per sample.
    auto cache = controller->interactiveChartsCacheForDisplayTypeTimeScope(weight, XJTimeScopeHour);
    // The same type and scope give the same cache object, another scope gives a different one, and
    // no type gives null.
    EXPECT_EQ(controller->interactiveChartsCacheForDisplayTypeTimeScope(weight, XJTimeScopeHour), cache);
    EXPECT_NE(controller->interactiveChartsCacheForDisplayTypeTimeScope(weight, XJTimeScopeWeek), cache);
    EXPECT_EQ(controller->interactiveChartsCacheForDisplayTypeTimeScope(nullptr, XJTimeScopeHour), nullptr);

    // Taken once, so that the samples and the block path are worked out from the same instant.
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
    // 70 kg times 2.20462 is 154.32 lb; the conversion happens on the way into the cache, and the
    // point's user info names the unit.
    EXPECT_NEAR(points[0]->yValue().doubleValue(), 154.32, 0.01) << "pounds, the unit of the locale";
    auto info = std::dynamic_pointer_cast<XJInteractiveChartSinglePointData>(points[0]->userInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->unit(), "lb");

    save(71, now.dateByAddingTimeInterval(60));
    EXPECT_FALSE(source->hasCachedDataForBlockPathZoom(block, XJTimeScopeHour)) << "a new sample drops the type's blocks";
    source->requestBlockPathZoom(block, XJTimeScopeHour);
    runUntilIdle();
    EXPECT_EQ(source->cachedPointsForBlockPathZoom(block, XJTimeScopeHour).size(), 2u);

    // The cached figures are in pounds, so they cannot stay once the unit changes.
    ASSERT_TRUE(units->updatePreferredUnitForDisplayType(XJUnit::unitFromString("kg"), *weight));
    runUntilIdle();
    EXPECT_FALSE(source->hasCachedDataForBlockPathZoom(block, XJTimeScopeHour)) << "a unit change drops every block";
    source->requestBlockPathZoom(block, XJTimeScopeHour);
    runUntilIdle();
    points = source->cachedPointsForBlockPathZoom(block, XJTimeScopeHour);
    ASSERT_EQ(points.size(), 2u);
    // Points come in time order, so the first is the earlier sample, now in kilograms as stored.
    EXPECT_EQ(points[0]->yValue().doubleValue(), 70);
    // One update for each of the three fills; the two drops in between tell the delegate nothing.
    EXPECT_EQ(heard->updates, 3);
}

// Coarser scopes chart the store's statistics, an interval of the local calendar per point. Tokyo's
// days start at 15:00 UTC, inside the scopes' blocks of a UTC day: a series still reads each interval
// whole and once, and a range that starts inside an interval keeps it.
TEST_F(XJChartDataCacheControllerTest, CoarserScopesChartTheStoresStatisticsOneWholePointPerLocalInterval) {
    // Must come before the calendar and the day are taken, since midnight and with it each offset
    // below depend on the zone.
    KQIntlTesting::setSystemTimeZoneName("Asia/Tokyo");
    auto steps = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(15);
    ASSERT_TRUE(steps);
    auto stepType = std::static_pointer_cast<const XJQuantityType>(XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierStepCount));
    const KQDate day = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now());
    // Hours count from local midnight of the run's day and may be negative: at(1.5) is 01:30 and
    // at(-14) is 10:00 the day before.
    auto at = [&](double hours) { return day.dateByAddingTimeInterval(hours * 3600); };
    auto walk = [&](double count, double hours) {
        store->saveObjectsWithCompletion({XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
                                             stepType, XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), count), at(hours),
                                             at(hours).dateByAddingTimeInterval(60))},
                                         nullptr);
        runUntilIdle();
    };
    // The run's day adds up to 1000 + 500 + 2000 = 3500 steps, of which 1500 fall in the hour from
    // 01:00; the day before has 300.
    walk(1000, 1), walk(500, 1.5), walk(2000, 20), walk(300, -14);
    // Minutes become a fraction of an hour for the end, so train(30, 2) lasts from 02:00 to 02:30.
    auto train = [&](double minutes, double hours) {
        store->saveObjectsWithCompletion({XJWorkout::workoutWithActivityTypeStartDateEndDate(37, at(hours), at(hours + minutes / 60))}, nullptr);
        runUntilIdle();
    };
    // Makes 30 + 15 = 45 minutes on the run's day and 20 on the day before.
    train(30, 2), train(15, 5), train(20, -14);
    auto workouts = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(72);
    ASSERT_TRUE(workouts);
    // The first day averages 71 between 70 and 72. Hours 30 and 31 are 06:00 and 07:00 of the next
    // day, which averages 75.5 between 74 and 77.
    save(70, at(1)), save(72, at(1.5)), save(74, at(30)), save(77, at(31));
    // What a series of the type reads over the hours from `from` to `to`, as the graph view asks for it.
    auto chart = [&](const XJDisplayTypeRef& type, XJTimeScope zoom, double from = -24 * 40, double to = 72) {
        // The source is new for each call but the cache belongs to the controller, so a later case
        // of the same type and scope may find blocks that an earlier one filled.
        auto source = XJCacheBackedChartSeriesDataSource::init();
        auto heard = std::make_shared<Heard>();
        source->setDelegate(heard);
        source->setChartCache(controller->interactiveChartsCacheForDisplayTypeTimeScope(type, zoom));
        const double low = at(from).timeIntervalSinceReferenceDate(), high = at(to).timeIntervalSinceReferenceDate();
        (void)source->chartPointsFromXToXZoom(low, high, zoom);
        // The first read starts whatever fetches are still needed and its result is thrown away;
        // the second, after the queues have run, returns the points.
        runUntilIdle();
        return source->chartPointsFromXToXZoom(low, high, zoom);
    };
    // x is the first second of the point's interval and last is its final one, a second before the
    // next interval starts. y is the figure, low and high the ends of its range.
    struct Point {
        double x, last, y, low, high;
    };
    auto x = [&](double hours) { return at(hours).timeIntervalSinceReferenceDate(); };
    auto calendar = KQGregorianCalendar::currentCalendar();
    // Fourteen hours before the run's day falls in the month before, so this is that month's first
    // day. The line below adds one month to the run's day, which lands on a month's start only
    // because that day is the first.
    const double december = calendar->startOfMonthForDate(at(-14)).timeIntervalSinceReferenceDate();
    const double february = calendar->dateByAddingUnit(KQCalendarUnitMonth, 1, day).value().timeIntervalSinceReferenceDate();
    // The rounding is harmless here: the factor is off by about 2e-9, so 77 kg is off by about
    // 1.5e-7 lb, inside the 1e-6 tolerance below.
    const double lb = 2.20462262;
    struct Case {
        const char* name;
        XJDisplayTypeRef type;
        XJTimeScope zoom;
        double from, to;  // hours from the run's day
        std::vector<Point> points;
    };
    // Each case names the range it reads and the points it must get back. Summed types have low
    // and high equal to the figure, while weight keeps the day's lowest and highest. The cut
    // ranges check whole intervals: "week from noon" starts at hour 12 yet still counts the steps
    // of 01:00 and 01:30, and hour 24 * 19 is the start of the 20th yet yields the whole month.
    // "week to the first instant" ends exactly at hour 0, which already touches the new day, and
    // hours 23 to 25 touch two days.
    for (const auto& c : {
             Case{"week", steps, XJTimeScopeWeek, -24 * 40, 72, {{x(-24), x(0) - 1, 300, 300, 300}, {x(0), x(24) - 1, 3500, 3500, 3500}}},
             Case{"month", steps, XJTimeScopeMonth, -24 * 40, 72, {{x(-24), x(0) - 1, 300, 300, 300}, {x(0), x(24) - 1, 3500, 3500, 3500}}},
             Case{"day", steps, XJTimeScopeDay, -24 * 40, 72,
                  {{x(-14), x(-13) - 1, 300, 300, 300}, {x(1), x(2) - 1, 1500, 1500, 1500}, {x(20), x(21) - 1, 2000, 2000, 2000}}},
             // The run's day is 1 January: the evening before is December's.
             Case{"year", steps, XJTimeScopeYear, -24 * 40, 72, {{december, x(0) - 1, 300, 300, 300}, {x(0), february - 1, 3500, 3500, 3500}}},
             // A range that starts inside a day, an hour or a month keeps that interval whole.
             Case{"week from noon", steps, XJTimeScopeWeek, 12, 72, {{x(0), x(24) - 1, 3500, 3500, 3500}}},
             Case{"day from half past one", steps, XJTimeScopeDay, 1.75, 72,
                  {{x(1), x(2) - 1, 1500, 1500, 1500}, {x(20), x(21) - 1, 2000, 2000, 2000}}},
             Case{"year from the 20th", steps, XJTimeScopeYear, 24 * 19, 24 * 60, {{x(0), february - 1, 3500, 3500, 3500}}},
             Case{"week to the first instant", steps, XJTimeScopeWeek, -48, 0, {{x(-24), x(0) - 1, 300, 300, 300}, {x(0), x(24) - 1, 3500, 3500, 3500}}},
             // Weight charts ranges at week scope: the day's average between its lowest and highest.
             Case{"weight", weight, XJTimeScopeWeek, -24 * 40, 72,
                  {{x(0), x(24) - 1, 71 * lb, 70 * lb, 72 * lb}, {x(24), x(48) - 1, 75.5 * lb, 74 * lb, 77 * lb}}},
             // Workouts chart the minutes of the workouts that start in each day (a week's bars).
             Case{"workouts", workouts, XJTimeScopeWeek, -24 * 40, 72, {{x(-24), x(0) - 1, 20, 20, 20}, {x(0), x(24) - 1, 45, 45, 45}}},
             Case{"weight from the evening", weight, XJTimeScopeWeek, 23, 25, {{x(0), x(24) - 1, 71 * lb, 70 * lb, 72 * lb},
                                                                               {x(24), x(48) - 1, 75.5 * lb, 74 * lb, 77 * lb}}}}) {
        // Puts the case's name into each failure message, since all the cases share the same
        // checks.
        SCOPED_TRACE(c.name);
        const auto got = chart(c.type, c.zoom, c.from, c.to);
        // Stops here on a wrong count, because the loop below indexes both lists with one counter.
        ASSERT_EQ(got.size(), c.points.size());
        for (size_t i = 0; i < got.size(); ++i) {
            // Interval ends are compared exactly, as they are whole seconds; the figures get a
            // tolerance for the unit conversion.
            EXPECT_EQ(got[i]->xValueAsGenericType().dateValue().timeIntervalSinceReferenceDate(), c.points[i].x) << i;
            EXPECT_EQ(got[i]->maxXValueAsGenericType().dateValue().timeIntervalSinceReferenceDate(), c.points[i].last) << i;
            EXPECT_NEAR(got[i]->yValue().doubleValue(), c.points[i].y, 1e-6) << i;
            EXPECT_NEAR(got[i]->minYValue().doubleValue(), c.points[i].low, 1e-6) << i;
            EXPECT_NEAR(got[i]->maxYValue().doubleValue(), c.points[i].high, 1e-6) << i;
        }
    }

    // A dragged range of the two weight days spans their lowest to their highest values, in the user's unit.
    ASSERT_TRUE(units->updatePreferredUnitForDisplayType(XJUnit::unitFromString("kg"), *weight));
    // Lets the unit change reach the caches, so the chart below is read in kilograms and not from
    // the blocks filled in pounds.
    runUntilIdle();
    const auto days = chart(weight, XJTimeScopeWeek);
    ASSERT_EQ(days.size(), 2u);
    auto annotation = XJInteractiveChartAnnotationViewDataSource::initWithSelectedRangeFormatterMetricColors(XJSelectedRangeFormatter::init(),
                                                                                                              std::nullopt);
    // The context carries both the single point days[1] and the whole list. That point alone would
    // read 74 to 77, so the expected 70 to 77 shows that the list is what counts.
    annotation->updateWithSelectionContextDisplayTypeTimeScope({nullptr, days[1], {0, 0}, 0, days, 0, 100}, weight, XJTimeScopeWeek);
    auto value = std::dynamic_pointer_cast<UXLabel>(annotation->viewForColumnAtIndex(0));
    ASSERT_TRUE(value);
    // Formatting the expected numbers with XJFormattedNumber ties the check to the values and the
    // dash between them, not to how a number is written.
    EXPECT_EQ(value->attributedText()->string(), "RANGE " + XJFormattedNumber(70, 1) + "\u2013" + XJFormattedNumber(77, 1));
    auto formatter = weight->xj_interactiveChartsFormatterForTimeScope(XJTimeScopeWeek);
    const auto both = formatter->formattedSelectedRangeLabelDataWithChartData({days[0]->userInfo(), days[1]->userInfo()});
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both[0]->prefixText(), std::optional<std::string>("RANGE"));
    // Only looks for the range inside the text; the single-day check below compares the whole
    // string, unit included.
    EXPECT_NE(both[0]->attributedString()->string().find(XJFormattedNumber(70, 1) + "\u2013" + XJFormattedNumber(77, 1)), std::string::npos)
        << both[0]->attributedString()->string();
    // One day on its own spans just its own samples, 70 to 72, with nothing from the next day.
    const auto one = formatter->formattedSelectedRangeLabelDataWithChartData({days[0]->userInfo()});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]->attributedString()->string(), XJFormattedNumber(70, 1) + "\u2013" + XJFormattedNumber(72, 1) + " kg");
}

// The older sample is saved last, so a provider that went by the order of saving would pick 72 and
// fail the date check.
TEST_F(XJChartDataCacheControllerTest, CurrentValueIsTheNewestSampleAndFollowsNewOnes) {
    const KQDate now = KQDate::now();
    save(70, now.dateByAddingTimeInterval(-kDay));
    save(72, now.dateByAddingTimeInterval(-2 * kDay));
    // Null is passed for the store and the update controller, yet the provider loads and follows
    // this fixture's samples, so the cache controller has to fall back on its own.
    auto provider = controller->currentValueDataProviderForDisplayTypeHealthStoreUpdateControllerDateCache(weight, nullptr, nullptr);
    EXPECT_FALSE(provider->hasLoadedData());
    auto heard = std::make_shared<Heard>();
    // Added before the queues run, so the first load is heard and counted as 1.
    provider->addObserver(heard);
    runUntilIdle();
    ASSERT_TRUE(provider->hasLoadedData());
    ASSERT_TRUE(provider->currentValue());
    EXPECT_EQ(provider->currentValue()->date, now.dateByAddingTimeInterval(-kDay));
    EXPECT_EQ(heard->values, 1);

    // The save runs the queues itself, so the provider has already taken up the newer sample when
    // the count is read.
    save(69, now);
    EXPECT_EQ(heard->values, 2);
    EXPECT_EQ(provider->currentValue()->date, now);
    // The loaded state is given up at once, and the provider then loads again without being asked,
    // which makes the third notice.
    provider->invalidateValue();
    EXPECT_FALSE(provider->hasLoadedData());
    runUntilIdle();
    EXPECT_TRUE(provider->hasLoadedData());
    EXPECT_EQ(heard->values, 3);

    // Made directly, not through the cache controller, for a type with no samples. Having loaded
    // and having a value are separate states: the load finishes, but the current value stays
    // empty.
    auto empty = XJValueDataProvider::initWithDisplayTypeHealthStoreUpdateController(
        XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(6), store, updates);
    empty->addObserver(heard);
    runUntilIdle();
    EXPECT_TRUE(empty->hasLoadedData());
    EXPECT_FALSE(empty->currentValue()) << "no heart rate stored";
}

}  // namespace
