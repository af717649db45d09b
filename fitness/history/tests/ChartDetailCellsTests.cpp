/*
 * Tests the move, exercise and stand cells by calling their setters and reading labels, ring,
 * chart and scroll view back. The fixture installs a string table and makes one formatting
 * manager, which the tests hand to the cells they build. Quantities go in and text comes out, so
 * the expectations cover rounding, unit words and the dash for a missing value together. Resting
 * energy depends on the clock, so those tests move time with advance before they read a total.
 */
#include <gtest/gtest.h>

#include "fitness/history/ChartDetailCells.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

class ChartDetailCellsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        KQDictionary strings;
        for (const char* key : {"MOVE", "EXERCISE", "STAND", "STAND_WHEELCHAIR", "HOURS_STOOD", "HOURS_STOOD_WHEELCHAIR", "IDLE_HOURS",
                                "BRISK_MINUTES", "TOTAL_ACTIVE_TIME", "MIN", "MINUTES_ZERO", "MINUTES_ONE", "MINUTES_OTHER",
                                "HOURS_ZERO", "HOURS_ONE", "HOURS_OTHER"})
            strings.set(key, std::string("t:") + key);
        // A failed install ends SetUp here and the test body is then skipped, so no test runs with
        // a null formatting manager.
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", strings}}));
        KVUITesting::reset();
        formatting = KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(XJHealthStore::init()));
    }
    void TearDown() override {
        // The main bundle is global state, so it is cleared before the environment goes down and
        // does not reach the next test.
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    static XJQuantityRef q(const char* unit, double value) {
        return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value);
    }
    static void layOut(UXView& view, double width) {
        view.setFrame({{0, 0}, {width, 220}});
        view.layoutSubviews();
    }
    // Dereferences the attributed text, so the row must already have a value; a dash counts as
    // one.
    static std::string rowValue(const ChartDetailCell& cell, size_t row) {
        return cell.rowLabels()[row]->valueLabel()->attributedText()->string();
    }
    // A missing quantity reads as -1, so it cannot pass for a real total of zero.
    static double basal(const MoveChartDetailCell& cell) {
        return cell.basalEnergy() ? cell.basalEnergy()->doubleValueForUnit(*XJUnit::kilocalorieUnit()) : -1;
    }

    std::shared_ptr<KVUIFormattingManager> formatting;
};

TEST_F(ChartDetailCellsTest, CellsAreFixedHighAndShowOnlyTheRowsOfTheirKeys) {
    auto move = MoveChartDetailCell::initWithDateFormattingManager(KQDate::now(), formatting);
    auto exercise = ExerciseChartDetailCell::initWithDateFormattingManager(KQDate::now(), formatting);
    auto stand = StandChartDetailCell::initWithDateFormattingManager(KQDate::now(), formatting);
    for (ChartDetailCell* cell : std::initializer_list<ChartDetailCell*>{move.get(), exercise.get(), stand.get()}) {
        for (double width : {320.0, 414.0}) EXPECT_EQ(cell->sizeThatFits({width, 10}), (GRSize{width, 220}));
        // These cells each hold three rows but use only two, so the last must be hidden rather
        // than left on screen empty.
        ASSERT_EQ(cell->rowLabels().size(), 3u);
        EXPECT_FALSE(cell->rowLabels()[1]->isHidden());
        EXPECT_TRUE(cell->rowLabels()[2]->isHidden());
        EXPECT_EQ(rowValue(*cell, 0), "-");
        ASSERT_TRUE(cell->value()->attributedText());
        EXPECT_EQ(cell->value()->attributedText()->string(), "-") << "a day without a summary: no value yet, not an empty line";
        EXPECT_EQ(cell->ringIconView()->ringGroups().front()->percentageOfRingAtIndex(0), XJRingPercentageValueNoRing);
    }
    EXPECT_EQ(exercise->title()->text(), "t:EXERCISE");
    EXPECT_EQ(exercise->rowLabels()[1]->keyLabel()->text(), "t:TOTAL_ACTIVE_TIME");
    // A stand cell has no chart label, so code that treats the cells alike must allow for null
    // here.
    EXPECT_EQ(stand->chartLabel(), nullptr);
    EXPECT_EQ(move->title()->textColor(), KVUIMetricColors::energyColors()->nonGradientTextColor());
}

TEST_F(ChartDetailCellsTest, GoalLinesRoundPerMetricAndTakeTheUnitWordFromTheCurrentValue) {
    auto exercise = ExerciseChartDetailCell::initWithDateFormattingManager(KQDate::now(), formatting);
    auto stand = StandChartDetailCell::initWithDateFormattingManager(KQDate::now(), formatting);
    struct Case {
        double value;
        const char* exerciseLine;
        const char* standLine;
    };
    // Halves round up: 0.4 gives 0, 0.5 gives 1 and 2.5 gives 3. The plural form follows that
    // rounded number, not the raw value or the goal, so 0.5 reads as ONE.
    for (const auto& c : {Case{0.4, "0/30 t:MINUTES_ZERO", "0/12 t:HOURS_ZERO"}, Case{0.5, "1/30 t:MINUTES_ONE", "1/12 t:HOURS_ONE"},
                          Case{1, "1/30 t:MINUTES_ONE", "1/12 t:HOURS_ONE"}, Case{2.5, "3/30 t:MINUTES_OTHER", "3/12 t:HOURS_OTHER"}}) {
        SCOPED_TRACE(c.value);
        exercise->setBriskMinutesGoalPercent(q("min", c.value), q("min", 30), 0.5);
        EXPECT_EQ(exercise->value()->attributedText()->string(), c.exerciseLine);
        stand->setActiveGoalPercent(q("count", c.value), q("count", 12), 0.25);
        EXPECT_EQ(stand->value()->attributedText()->string(), c.standLine);
    }
    // Both cells still hold the last case, 2.5, which the rows round to 3 as well.
    EXPECT_EQ(rowValue(*exercise, 0), "3 t:MIN");
    EXPECT_EQ(rowValue(*stand, 0), "3");
    EXPECT_DOUBLE_EQ(stand->ringIconView()->ringGroups().front()->percentageOfRingAtIndex(0), 0.25);

    // Move rounds down, in the user's energy unit.
    auto move = MoveChartDetailCell::initWithDateFormattingManager(KQDate::now(), formatting);
    // The goal line cuts 299.9 to 299 and 400.7 to 400, while the row rounds the same 299.9 to
    // 300, so the two texts can differ by one.
    move->setActiveEnergyGoalEnergyPercent(q("kcal", 299.9), q("kcal", 400.7), 0.75);
    EXPECT_EQ(move->value()->attributedText()->string(), "299/400 KILOCALORIES");
    EXPECT_EQ(rowValue(*move, 0), "300");
    EXPECT_EQ(rowValue(*move, 1), "-");  // no resting energy yet
}

TEST_F(ChartDetailCellsTest, TheChartLabelShowsThePositiveMaximumWithoutASpace) {
    auto move = MoveChartDetailCell::initWithDateFormattingManager(KQDate::now(), formatting);
    auto exercise = ExerciseChartDetailCell::initWithDateFormattingManager(KQDate::now(), formatting);
    EXPECT_EQ(move->chartLabel()->text(), "0 KCAL");
    EXPECT_EQ(exercise->chartLabel()->text(), "0 t:MIN");
    // Empty data has no maximum and must leave the same zero text, space included, as a cell that
    // was never given any.
    move->setChartDataWorkouts({}, {});
    exercise->setChartDataWorkoutsFormattingManager({}, {}, *formatting);
    EXPECT_EQ(move->chartLabel()->text(), "0 KCAL");
    EXPECT_EQ(exercise->chartLabel()->text(), "0 t:MIN");

    const KQDate start = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now());
    QYQuantityInfoArray samples{_XJActivityStatisticsQuantityInfo::initWithStartDateEndDateQuantity(
        start, start.dateByAddingTimeInterval(900), q("kcal", 42.4))};
    move->setChartDataWorkouts(samples, {});
    EXPECT_EQ(move->chartLabel()->text(), "42KCAL");
    QYQuantityInfoArray minutes{_XJActivityStatisticsQuantityInfo::initWithStartDateEndDateQuantity(
        start, start.dateByAddingTimeInterval(900), q("min", 12))};
    exercise->setChartDataWorkoutsFormattingManager(minutes, {}, *formatting);
    EXPECT_EQ(exercise->chartLabel()->text(), "12t:MIN");
}

TEST_F(ChartDetailCellsTest, RestingEnergyTicksForTodayAndStopsAfterMidnightWithItsTotal) {
    advance(6 * 3600);  // 06:00:00
    auto cell = MoveChartDetailCell::initWithDateFormattingManager(KQDate::now(), formatting);
    cell->setActiveEnergyGoalEnergyPercent(q("kcal", 100), q("kcal", 400), 0.25);
    cell->setBmrkCalPerSecond(0.02);
    // Six hours are 21600 seconds, and 21600 x 0.02 = 432. The second row adds the 100 kcal of
    // active energy and shows 532.
    EXPECT_DOUBLE_EQ(basal(*cell), 432);
    EXPECT_EQ(rowValue(*cell, 1), "532");
    ASSERT_NE(cell->bmrTimer(), nullptr);
    // At 0.02 per second a whole kilocalorie takes 1 / 0.02 = 50 seconds, so nothing moves after
    // 49 and one more second brings 433.
    advance(49);
    EXPECT_DOUBLE_EQ(basal(*cell), 432);
    advance(1);
    EXPECT_DOUBLE_EQ(basal(*cell), 433);
    EXPECT_EQ(rowValue(*cell, 1), "533");

    // Past midnight the day is over: the timer stops and the total stays.
    cell->invalidateBMRTimer();
    cell->setBmrkCalPerSecond(0.02);
    // The clock stands at 06:00:50, so this lands exactly on midnight. The total is then read from
    // the cell, because the check below is only that it no longer changes.
    advance(18 * 3600 - 50);
    const double lastTotal = basal(*cell);
    KQNotificationCenter::defaultCenter().postNotificationName(KQSignificantTimeChangeNotification);
    // Lets any reaction queued by the notification finish before the timer is looked at.
    runUntilIdle();
    EXPECT_EQ(cell->bmrTimer(), nullptr);
    advance(600);
    EXPECT_DOUBLE_EQ(basal(*cell), lastTotal);
}

TEST_F(ChartDetailCellsTest, RestingEnergyOfOtherDaysAndWithoutARateHasNoTimer) {
    const KQDate yesterday = KQDate::now().dateByAddingTimeInterval(-86400);
    struct Case {
        KQDate date;
        std::optional<double> rate;
        double basal;
    };
    // An hour passes first, so that today's zero totals come from the rate and not from a day with
    // no elapsed time.
    advance(3600);
    // A finished day counts in full: 86400 x 0.02 = 1728. A zero rate and a missing one both give
    // a real zero quantity, since a null one would read as -1.
    for (const auto& c : {Case{yesterday, 0.02, 1728}, Case{KQDate::now(), 0, 0}, Case{KQDate::now(), std::nullopt, 0},
                          Case{yesterday, std::nullopt, 0}}) {
        auto cell = MoveChartDetailCell::initWithDateFormattingManager(c.date, formatting);
        cell->setBmrkCalPerSecond(c.rate);
        EXPECT_DOUBLE_EQ(basal(*cell), c.basal);
        EXPECT_EQ(cell->bmrTimer(), nullptr);
    }
}

TEST_F(ChartDetailCellsTest, ATickingTimerKeepsNoReleasedCellAlive) {
    auto cell = MoveChartDetailCell::initWithDateFormattingManager(KQDate::now(), formatting);
    cell->setBmrkCalPerSecond(1);
    // This extra reference keeps the timer object itself alive, so its validity can still be read
    // once the cell is gone.
    KQTimerRef timer = cell->bmrTimer();
    ASSERT_TRUE(timer && timer->isValid());
    std::weak_ptr<MoveChartDetailCell> weak = cell;
    cell.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(timer->isValid());
    // At a rate of 1 a tick would be due each second, so a timer that still ran would fire here,
    // after the cell's release.
    advance(5);
}

TEST_F(ChartDetailCellsTest, TheChartIsTheFirstPageInBothDirectionsAndTheDotFollowsASwipe) {
    for (const char* locale : {"en_US", "ar_EG"}) {
        SCOPED_TRACE(locale);
        KQIntlTesting::setCurrentLocaleIdentifier(locale);
        const bool rtl = std::string(locale) == "ar_EG";
        auto cell = ExerciseChartDetailCell::initWithDateFormattingManager(KQDate::now(), formatting);
        layOut(*cell, 375);
        const auto& scroll = *cell->scrollview();
        EXPECT_EQ(scroll.contentSize(), (GRSize{750, 220}));
        // Right to left the first page is the right half, so the content starts scrolled by one
        // page width and the chart lies at 375 or beyond.
        EXPECT_DOUBLE_EQ(scroll.contentOffset().x, rtl ? 375 : 0);
        EXPECT_EQ(cell->pageControl()->currentPage(), 0);
        // The chart lies on the visible half.
        const double chartX = cell->chart()->frame().origin.x;
        EXPECT_EQ(chartX >= 375, rtl);
        // This comes to 3.5 x 96 + 12 = 348, which fits within one page of 375.
        EXPECT_DOUBLE_EQ(cell->chart()->frame().size.width, (2.5 + 1) * 96 + 12);

        cell->scrollview()->setContentOffset({rtl ? 0.0 : 375.0, 0});
        // An offset set by hand has no deceleration, so the delegate call that ends a swipe is
        // made directly before the dot is read.
        cell->scrollViewDidEndDecelerating(*cell->scrollview());
        EXPECT_EQ(cell->pageControl()->currentPage(), 1);
        // The starting page may be chosen only once; choosing it again in this layout would throw
        // the user back to the chart.
        layOut(*cell, 375);  // later layouts leave the page alone
        EXPECT_EQ(cell->pageControl()->currentPage(), 1);
    }
}

TEST_F(ChartDetailCellsTest, SwitchingWheelchairUseRenamesTheStandCellAndResetsItsRows) {
    auto cell = StandChartDetailCell::initWithDateFormattingManager(KQDate::now(), formatting);
    EXPECT_EQ(cell->title()->text(), "t:STAND");
    cell->setActiveGoalPercent(q("count", 5), q("count", 12), 0.4);
    cell->setTotalIdleHoursChartData(2, {_XJActivityStatisticsStandHourInfo::initWithTimeStampState(0, 1)});
    EXPECT_EQ(rowValue(*cell, 1), "2");
    EXPECT_EQ(cell->activeHoursChart()->dataPoints().size(), 1u);
    // The switch drops the values already shown, 5 and 2, so both rows return to the dash until
    // their setters are called again.
    cell->setWheelchairUser(true);
    EXPECT_EQ(cell->title()->text(), "t:STAND_WHEELCHAIR");
    EXPECT_EQ(cell->rowLabels()[0]->keyLabel()->text(), "t:HOURS_STOOD_WHEELCHAIR");
    EXPECT_EQ(rowValue(*cell, 0), "-");
    EXPECT_EQ(rowValue(*cell, 1), "-");

    layOut(*cell, 375);
    const GRRect chart = cell->chart()->frame();
    // Equal margins would leave 375 - 2x for the chart; it is 6 wider than that.
    EXPECT_DOUBLE_EQ(chart.size.width, 375 - 2 * chart.origin.x + 6);
}

}  // namespace
