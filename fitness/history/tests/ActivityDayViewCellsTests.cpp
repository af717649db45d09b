/*
 * Checks the texts, sizes and frames of the day screen's cells, from plain row dividers to the
 * activity rings. Each test makes a cell, feeds it values through its setters, lays it out by hand
 * at a known width and reads its subviews back. The fixture supplies what the cells take from
 * their surroundings: a 375-point screen at scale 2, a bundle of label texts and a distance unit.
 * Locales are switched before a cell is made, and tests of delays move the environment's clock
 * forward instead of waiting.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fitness/history/ActivityDayViewCells.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/notify/KQCalendarDayNotification.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/health/XJActivitySummaryTesting.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Keeps one health store with the unit and formatting managers built on it, each needing the one
// before.
class DayViewCellsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        // The cells take their titles from this bundle, so it has to be in place before one is
        // made. The flights title sits in a table of its own. Should the install fail, the
        // assertion ends the setup there.
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{{"WORKOUTS", "Workouts"},
                                                                             {"STEPS_LABEL", "Steps"},
                                                                             {"STEPS_LABEL_WHEELCHAIR", "Pushes"},
                                                                             {"DISTANCE_LABEL", "Distance"}}},
                                                      {"Localizable-flights", KQDictionary{{"FLIGHTS_LABEL", "Flights"}}}}));
        KVUITesting::reset();
        store = XJHealthStore::init();
        units = KVUIUnitManager::initWithHealthStore(store);
        // Sets kilometres explicitly, so distance texts do not depend on the locale's default
        // unit.
        units->setUserDistanceUnitForDistanceType(XJUnit::meterUnitWithMetricPrefixKilo(), KVUIDistanceType::WalkingRunning);
        formatting = KVUIFormattingManager::initWithUnitManager(units);
    }
    void TearDown() override {
        // The main bundle is shared by the whole process, so one left set would reach the tests
        // that follow.
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    static XJQuantityRef count(double value) { return XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), value); }
    // No window drives layout here, so the frame is set first and the layout method then called
    // directly, since it works from the bounds.
    static void layOut(UXView& view, double width, double height) {
        view.setFrame({{0, 0}, {width, height}});
        view.layoutSubviews();
    }

    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<KVUIUnitManager> units;
    std::shared_ptr<KVUIFormattingManager> formatting;
};

// Runs the same checks left to right and right to left, with horizontal positions mirrored and
// vertical ones unchanged.
TEST_F(DayViewCellsTest, PlatterDividerAndWorkoutsTitleFollowTheLayoutDirection) {
    struct Case {
        const char* locale;
        GRRect divider;
        bool titleAtTrailingEdge;
    };
    // The divider is inset 16 points on the leading side only. Left to right it starts at 16 and
    // keeps the full width of 375, and right to left it starts at 0 and ends at 375 - 16 = 359.
    // Its height of 0.5 is one pixel at scale 2.
    for (const auto& c : {Case{"en_US", {{16, 0}, {375, 0.5}}, false}, Case{"ar_EG", {{0, 0}, {359, 0.5}}, true}}) {
        SCOPED_TRACE(c.locale);
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        auto platter = PlatterTableViewCell::init();
        EXPECT_EQ(platter->topDivider()->superview(), platter);
        EXPECT_EQ(platter->selectionStyle(), UXTableViewCellSelectionStyle::None);
        layOut(*platter, 375, 60);
        EXPECT_EQ(platter->topDivider()->frame(), c.divider);

        auto title = WorkoutTitleCell::init();
        EXPECT_EQ(title->title()->text(), "Workouts");
        // The title has its size before any layout, and the height asked for is that size plus 5
        // points above and 5 below. Layout moves the title without resizing it.
        const GRSize titleSize = title->title()->frame().size;
        EXPECT_EQ(title->sizeThatFits({375, 1000}), (GRSize{375, titleSize.height + 10}));
        layOut(*title, 375, 60);
        EXPECT_EQ(title->title()->frame().size, titleSize);
        EXPECT_EQ(title->title()->frame().origin.y, 5);
        EXPECT_DOUBLE_EQ(title->title()->frame().origin.x, c.titleAtTrailingEdge ? 375 - titleSize.width - 16 : 16);
    }
}

// The text and the workout travel together in a row value, which the cell shows unchanged. The
// cell's height then depends on how that text wraps at the label's width.
TEST_F(DayViewCellsTest, WorkoutRowsShowTheDayDescriptionAndMeasureTheirText) {
    auto manager = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(formatting, store);
    auto start = KQDate::now().dateByAddingTimeInterval(-3600);
    auto workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, start, start.dateByAddingTimeInterval(1800), {}, {},
                                                                      {nullptr, {}, nullptr, std::nullopt});
    auto values = WorkoutDetailRowValues::initWithWorkoutFormattingManager(workout, manager);
    ASSERT_NE(values->text(), nullptr);
    EXPECT_EQ(values->text()->string(), manager->formattedDescriptionForWorkoutContext(*workout, "DayViewDisplayContext")->string());
    EXPECT_EQ(values->workout(), workout);

    for (const char* locale : {"en_US", "ar_EG"}) {
        SCOPED_TRACE(locale);
        KQIntlTesting::setCurrentLocaleIdentifier(locale);
        auto cell = WorkoutDetailRowCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "workout");
        EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::DisclosureIndicator);
        EXPECT_EQ(cell->textLabel()->numberOfLines(), 0);
        cell->setData(values);
        EXPECT_EQ(cell->textLabel()->attributedText(), values->text());
        layOut(*cell, 375, 60);
        EXPECT_DOUBLE_EQ(cell->_textLabelWidth(), 375 - 77);
        // Measures the wrapped text at 375 - 77 = 298 points with no limit on height. The cell has
        // to measure with the same width it lays out with, or long descriptions would be cut off
        // or leave a gap.
        double textHeight = cell->textLabel()->sizeThatFits({375 - 77, HUGE_VAL}).height;
        EXPECT_DOUBLE_EQ(cell->sizeThatFits({375, 1000}).height, textHeight + 14);
        // The border fills the last half point of the 60-point cell, and 16 points are left free
        // on both sides: 375 - 2 x 16 = 343.
        EXPECT_EQ(cell->bottomBorder()->frame(), (GRRect{{16, 59.5}, {343, 0.5}}));
        const bool rtl = std::string(locale) == "ar_EG";
        const double contentWidth = cell->contentView()->bounds().size.width;
        // The 22-point image is centred vertically, (60 - 22) / 2 = 19, and sits at the trailing
        // edge of the content view. That view's width is used and not the cell's, as the two can
        // differ when an accessory is shown.
        EXPECT_EQ(cell->ringImageView()->frame(), (GRRect{{rtl ? 0 : contentWidth - 22, 19}, {22, 22}}));
        EXPECT_DOUBLE_EQ(cell->textLabel()->frame().origin.x, rtl ? contentWidth - 16 - (375 - 77) : 16);
        EXPECT_DOUBLE_EQ(cell->textLabel()->frame().size.width, 375 - 77);
    }
}

TEST_F(DayViewCellsTest, StepCountsAreWholeGroupedNumbersThroughOneFormatter) {
    auto cell = StepsDistanceCell::initWithDate(KQDate::now());
    EXPECT_EQ(cell->stepsValue()->text(), "-");
    EXPECT_EQ(cell->distanceValue()->text(), "-");
    struct Case {
        XJQuantityRef count;
        const char* text;
    };
    // Halves round away from zero: 1234.5 gives 1,235 and -2.5 gives -3, where rounding to even
    // would give 1,234 and -2. A null count shows "0", while "-" means that nothing has been set
    // yet.
    for (const auto& c : {Case{count(1234.5), "1,235"}, Case{count(0.4), "0"}, Case{count(-2.5), "-3"}, Case{nullptr, "0"}}) {
        cell->setStepCount(c.count);
        EXPECT_EQ(cell->stepsValue()->text(), c.text);
    }
    // Both calls must return the same object, so making another cell does not make another
    // formatter.
    EXPECT_EQ(StepsDistanceCell::_countNumberFormatter(), StepsDistanceCell::initWithDate(KQDate::now())->_countNumberFormatter());

    cell->setDistanceFormattingManager(XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 4200), *formatting);
    // The expected text comes from the same formatting manager, so this checks the parts chosen
    // and the space between them, not the wording of the unit.
    std::string expected = formatting->localizedStringWithDistanceInMetersDistanceTypeUnitStyle(4200, KVUIDistanceType::WalkingRunning, 0) +
                           " " + formatting->localizedShortUnitStringForDistanceType(KVUIDistanceType::WalkingRunning);
    EXPECT_EQ(cell->distanceValue()->attributedText()->string(), expected);
}

// Follows one cell through a sequence in which each step relies on the state left by the one
// before, so the order of the calls is part of the test.
TEST_F(DayViewCellsTest, WheelchairModeSwitchesOnlyOnARealChangeAndFlightsStayOnOnceShown) {
    auto cell = StepsDistanceCell::initWithDate(KQDate::now());
    // Steps and pushes share one value label and the last call wins, whatever the wheelchair
    // setting is: 5,000 is replaced by 300.
    cell->setStepCount(count(5000));
    cell->setPushCount(count(300));
    EXPECT_EQ(cell->stepsValue()->text(), "300");
    EXPECT_EQ(cell->flightsTitle(), nullptr);
    cell->setFlightsClimbed(count(4));  // no flights row yet: nothing to show

    // Enabling creates the flights row, and a later false is ignored. The count of 4 given before
    // the row existed was not kept, so the row starts at "-".
    cell->setIsFlightsClimbedEnabled(true);
    cell->setIsFlightsClimbedEnabled(false);
    EXPECT_TRUE(cell->isFlightsClimbedEnabled());
    ASSERT_NE(cell->flightsTitle(), nullptr);
    EXPECT_EQ(cell->flightsTitle()->text(), "Flights");
    EXPECT_EQ(cell->flightsValue()->text(), "-");
    cell->setFlightsClimbed(count(4));
    EXPECT_EQ(cell->flightsValue()->text(), "4");

    // Switching changes the title and hides distance and flights, but leaves the number in the
    // shared label alone. The caller has to supply the matching count.
    cell->setIsWheelchairUser(true);
    EXPECT_EQ(cell->stepsTitle()->text(), "Pushes");
    EXPECT_EQ(cell->stepsValue()->text(), "300");
    for (const auto& hidden : {cell->distanceTitle(), cell->distanceValue(), cell->flightsTitle(), cell->flightsValue()})
        EXPECT_TRUE(hidden->isHidden());
    // A repeated YES changes nothing, not even a value set meanwhile.
    cell->setStepCount(count(5000));
    cell->setIsWheelchairUser(true);
    EXPECT_EQ(cell->stepsValue()->text(), "5,000");

    // Switching back brings the hidden rows into view again, the flights row included, because it
    // was enabled earlier.
    cell->setIsWheelchairUser(false);
    EXPECT_EQ(cell->stepsTitle()->text(), "Steps");
    EXPECT_EQ(cell->stepsValue()->text(), "5,000");
    for (const auto& shown : {cell->distanceTitle(), cell->distanceValue(), cell->flightsTitle(), cell->flightsValue()})
        EXPECT_FALSE(shown->isHidden());

    // The height is 140 with or without a flights row and whatever height is offered. Only the
    // width follows the argument.
    EXPECT_EQ(cell->sizeThatFits({375, 1000}), (GRSize{375, 140}));
    EXPECT_EQ(StepsDistanceCell::initWithDate(KQDate::now())->sizeThatFits({320, 10}), (GRSize{320, 140}));

    // Two columns start at 16 and at half the width, 375 / 2 = 187.5. Below the top inset of 5
    // each position is taken from the frame above it, with 10 points on either side of the
    // separator, so text sizes move everything below them.
    layOut(*cell, 375, 140);
    EXPECT_EQ(cell->stepsTitle()->frame().origin, (GRPoint{16, 5}));
    EXPECT_EQ(cell->stepsValue()->frame().origin, (GRPoint{16, cell->stepsTitle()->frame().maxY()}));
    EXPECT_EQ(cell->distanceTitle()->frame().origin, (GRPoint{187.5, 5}));
    EXPECT_EQ(cell->distanceValue()->frame().origin, (GRPoint{187.5, cell->distanceTitle()->frame().maxY()}));
    EXPECT_EQ(cell->separator()->frame(), (GRRect{{16, cell->stepsValue()->frame().maxY() + 10}, {375, 0.5}}));
    EXPECT_EQ(cell->flightsTitle()->frame().origin, (GRPoint{16, cell->separator()->frame().maxY() + 10}));
    EXPECT_DOUBLE_EQ(cell->flightsValue()->frame().x(), 16);
    EXPECT_DOUBLE_EQ(cell->flightsValue()->frame().y(), cell->flightsTitle()->frame().maxY());
}

// The reverse order of the previous test: the flights labels are created after the switch to
// wheelchair mode, so they must take on the hidden state as they are made.
TEST_F(DayViewCellsTest, FlightsEnabledForAWheelchairUserStayHidden) {
    auto cell = StepsDistanceCell::initWithDate(KQDate::now());
    cell->setIsWheelchairUser(true);
    cell->setIsFlightsClimbedEnabled(true);
    EXPECT_TRUE(cell->flightsTitle()->isHidden());
    EXPECT_TRUE(cell->flightsValue()->isHidden());
}

// The arguments are completed fractions for move, exercise and stand, so 1 is a closed ring and
// 1.5 is half a turn beyond it.
XJActivitySummaryRef summaryAt(double move, double exercise, double stand) {
    return XJActivitySummaryWithCompletions(move, exercise, stand);
}

// Separates the values the cell remembers from those its rings show at the moment: the two differ
// after emptying and while a delayed fill is pending.
TEST_F(DayViewCellsTest, RingsFillAtOnceOrAnimatedAfterTheDelayAndKeepTheirValuesWhenEmptied) {
    auto cell = ActivityThreeRingCell::initWithDate(KQDate::now());
    const auto& group = cell->ringsView()->ringGroups().front();
    // Returns a copy of the ring, so each call reads the state at that moment and an earlier
    // result does not change.
    auto ring = [&](int64_t i) { return group->rings()[size_t(i)]; };

    cell->setActivitySummaryDataWithDelay(summaryAt(0.5, 1.5, 0.25), 0);
    for (auto [i, value] : {std::pair{0, 0.5}, {1, 1.5}, {2, 0.25}}) {
        EXPECT_DOUBLE_EQ(ring(i).percentage, value);
        EXPECT_FALSE(ring(i).lastSetAnimated);
    }

    // Emptying resets only what is drawn. The remembered 0.5 remains, which is what allows the
    // next call to fill the rings again without a new summary.
    cell->setRingsToZero();
    for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(ring(i).percentage, 0);
    EXPECT_DOUBLE_EQ(cell->energyPercentage(), 0.5);
    cell->setRingsToCurrentValuesAnimated(false);
    EXPECT_DOUBLE_EQ(ring(2).percentage, 0.25);

    cell->setActivitySummaryDataWithDelay(summaryAt(1, 0.5, 0.75), 0.25);
    EXPECT_DOUBLE_EQ(ring(0).percentage, 0.5);  // not before the delay
    // The clock is stopped at 0.2 seconds, just short of the 0.25-second delay, and then moved the
    // remaining 0.05. The fill has to come at the delay itself, neither earlier nor later.
    advance(0.2);
    EXPECT_DOUBLE_EQ(ring(0).percentage, 0.5);
    advance(0.05);
    EXPECT_DOUBLE_EQ(ring(0).percentage, 1);
    EXPECT_DOUBLE_EQ(ring(2).percentage, 0.75);
    EXPECT_TRUE(ring(1).lastSetAnimated);

    // A pending fill keeps the cell until it runs.
    std::weak_ptr<ActivityThreeRingCell> weak = cell;
    cell->setActivitySummaryDataWithDelay(summaryAt(0.1, 0.1, 0.1), 1);
    // Drops the test's own reference while a fill is waiting. `group` refers into the cell, so
    // neither it nor `ring` may be used once the clock has moved on and released the cell.
    cell.reset();
    EXPECT_FALSE(weak.expired());
    advance(1);
    EXPECT_TRUE(weak.expired());
}

// A log line has a full text and a public one. The ring values may appear only in the full text,
// while the date is expected in the public one.
TEST_F(DayViewCellsTest, RingValuesStayOutOfThePublicLog) {
    auto cell = ActivityThreeRingCell::initWithDate(KQDate::now());
    cell->setActivitySummaryDataWithDelay(summaryAt(0.5, 0.25, 0.75), 0);
    std::vector<KQLogLine> lines;
    for (const auto& line : log().lines())
        if (line.fullText.starts_with("[3RV]")) lines.push_back(line);
    // Must be an ASSERT, since the checks below read the first line found.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].fullText.find("0.500000 0.250000 0.750000 0"), std::string::npos);
    EXPECT_EQ(lines[0].publicText.find("0.500000"), std::string::npos);
    EXPECT_NE(lines[0].publicText.find(KQValue(cell->date()).description()), std::string::npos);
}

// The ring size comes from the screen width, not from the cell's frame, so it is already fixed
// when the cell is made and before any layout.
TEST_F(DayViewCellsTest, RingCellMeasuresFromTheScreenWidthAndFollowsTheDayChange) {
    // 375 points: 251 + (317.33 - 251) x 55 / 94 = 289.8, on the half-point grid 290.
    auto cell = ActivityThreeRingCell::initWithDate(KQDate::now());
    const auto& group = cell->ringsView()->ringGroups().front();
    EXPECT_DOUBLE_EQ(group->groupDiameter(), 290);
    EXPECT_DOUBLE_EQ(group->thickness(), 31.5);  // 27 + 7.67 x 55 / 94 = 31.49
    // Unlike a plain platter cell, the ring cell does not have its divider in the view tree.
    EXPECT_EQ(cell->topDivider()->superview(), nullptr);
    const double bottom = scaledValueForSmallWidthBigWidth(*cell, 23.5, 80.0 / 3);
    EXPECT_DOUBLE_EQ(cell->sizeThatFits({375, 1000}).height, 290 + 52.5 + bottom);

    layOut(*cell, 375, 400);
    // The rings are centred across the cell, (375 - 290) / 2 = 42.5, and start 52.5 points down,
    // the same top space that `sizeThatFits` counts. The view is one point taller than the ring
    // diameter.
    EXPECT_EQ(cell->ringsView()->frame(), (GRRect{{42.5, 52.5}, {290, 291}}));
    const auto& label = *cell->dateLabel();
    // The label is placed by its text baseline, so the check adds the baseline offset to the
    // origin. The origin alone would change with the font.
    EXPECT_DOUBLE_EQ(label.frame().origin.y + label.lastLineBaseline(), 33);
    EXPECT_DOUBLE_EQ(label.frame().size.width, 375);

    EXPECT_EQ(label.text(), KVUIDateFormattingUtilities::dayNameWithShortMonthStringForDate(cell->date()));
    // A false text is put in first, as the right one would look the same whether or not the
    // notification had rewritten it. `label` refers to this same object and sees the change.
    cell->dateLabel()->setText("stale");
    KQNotificationCenter::defaultCenter().postNotificationName(KQCalendarDayChangedNotification);
    runUntilIdle();
    EXPECT_EQ(label.text(), KVUIDateFormattingUtilities::dayNameWithShortMonthStringForDate(cell->date()));
}

}  // namespace
