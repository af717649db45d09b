// The month calendar's week row: cell y in its three cases, the month
// title over the first day and inside the margins, the goal and change
// labels, minimising, touches on future, past and today's cells, the one
// dot image per size, and the week's cache indices. The clock starts on
// Thursday 1 January 2026, UTC.

#include <gtest/gtest.h>

#include <cmath>

#include "fitness/history/MonthWeekView.h"
#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Presses are kept as pairs of day index and down, in order, so one comparison checks both what
// arrived and what did not. The cells are plain pointers that stay valid only as long as the row
// keeps them.
struct RecordingWeekListener : XJCalendarWeekViewDelegate {
    std::vector<std::pair<int64_t, bool>> presses;
    std::vector<const XJCalendarDayCell*> selected;
    void weekCellSelected(XJCalendarWeekView&, XJCalendarDayCell& cell) override { selected.push_back(&cell); }
    void weekPressedOnDayDown(XJCalendarWeekView&, int64_t day, bool down) override { presses.push_back({day, down}); }
};

// The row stands alone, with no calendar or window around it. Its frame is set by hand and the
// tests ask for layout themselves.
class MonthWeekRowTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{{"CALORIE_GOAL_SIDEBAR_FORMAT", "%@ %@"}}}}));
        row = MonthWeekView::initWithDateCache(XJDateCache::init());
        row->setFrame({0, 0, 375, 200});
        listener = std::make_shared<RecordingWeekListener>();
        row->setDelegate(listener);
        units = KVUIUnitManager::initWithHealthStore(XJHealthStore::init());
        units->setUserActiveEnergyBurnedUnit(XJUnit::kilocalorieUnit());
        formatting = KVUIFormattingManager::initWithUnitManager(units);
    }
    void TearDown() override {
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    static KQDate day(int64_t year, int64_t month, int64_t dayOfMonth) {
        KQDateComponents c;
        c.year = year, c.month = month, c.day = dayOfMonth;
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
    }
    // Nothing here runs a layout pass, so it is called directly: without it the frames read next
    // would be those of the previous week. The dates passed in are Sundays, so index 0 is Sunday
    // and index 4 is Thursday.
    void showWeek(const KQDate& start) {
        row->setMonthWeekStart(start);
        row->layoutSubviews();
    }
    // Gives null if the cell is of another type, and does not check the index, so keep it within 0
    // to 6.
    std::shared_ptr<MonthDayCellLayer> cell(size_t index) const { return std::dynamic_pointer_cast<MonthDayCellLayer>(row->dayCells()[index]); }
    static std::shared_ptr<const XJQuantity> kcal(double value) {
        return XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), value);
    }

    std::shared_ptr<MonthWeekView> row;
    std::shared_ptr<RecordingWeekListener> listener;
    std::shared_ptr<KVUIUnitManager> units;
    std::shared_ptr<KVUIFormattingManager> formatting;
};

TEST_F(MonthWeekRowTest, CellsSitOnOneOrTwoLinesByWhereTheMonthStarts) {
    showWeek(day(2026, 1, 4));  // no first day
    // Comes to 74 points, the height of a week with no month title in it.
    EXPECT_EQ(row->preferredHeight(), 3 + 25 + 3 + 43) << "room for a ring group under the dates";
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(cell(i)->frame().y(), 3) << i;
    // 30 points down from the row's top is where the calendar places the upper edge of the day's
    // rings.
    EXPECT_EQ(row->heightForCellAtIndexOneTime(0, false), 3 + 25 + 2);

    showWeek(day(2025, 12, 28));  // Thursday the 1st, index 4
    ASSERT_EQ(row->firstDayOfMonthCellIndex(), 4);
    const double title = row->monthTitleView()->frame().height() + 25 + 2;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(cell(i)->frame().y(), 3) << "December stays on the first line";
    // The days from the 1st on drop below the title, and 25 + 40 + 9 points leave room for the
    // dates and rings of the old month above them. Both months thus share one row without
    // overlapping.
    for (size_t i = 4; i < 7; ++i) EXPECT_DOUBLE_EQ(cell(i)->frame().y(), 3 + title + 25 + 40 + 9) << i;
    const GRRect january = row->monthTitleView()->frame();
    EXPECT_DOUBLE_EQ(january.y(), 3 + 25 + 6 + 25 + 40);
    const double column = (375 - 10) / 7.0;
    // A column is 365 / 7, about 52.14 points, so Thursday's centre is at 5 + 208.57 + 26.07 =
    // 239.64. The tolerance of 0.5 is one pixel at scale 2.
    EXPECT_NEAR(january.midX(), 5 + column * 4 + column / 2, 0.5) << "centred over Thursday";
    EXPECT_EQ(cell(4)->frame(), cell(4)->fullFrame());
    EXPECT_EQ(cell(4)->frame().size, GRSize(25, 25));

    showWeek(day(2026, 2, 1));  // Sunday the 1st
    // With the 1st in the first column no day of the old month is left, so there is no upper line
    // to clear. All seven cells sit on one line just below the title.
    for (size_t i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(cell(i)->frame().y(), 3 + row->monthTitleView()->frame().height() + 27 + 3) << i;

    showWeek(day(2025, 10, 26));  // Saturday 1 November, at the right edge
    ASSERT_EQ(row->firstDayOfMonthCellIndex(), 6);
    // Saturday's centre is at about 343.9, only 26 points from the margin at 370. A title wider
    // than about 52 points could not be centred there without crossing it, so it is pushed back
    // inside.
    EXPECT_LE(row->monthTitleView()->frame().maxX(), 375 - 5) << "kept inside the margin";
    EXPECT_GE(row->monthTitleView()->frame().x(), 0);
}

TEST_F(MonthWeekRowTest, GoalAndChangeLabelsFollowTheWholePercentAndRoundAwayFromZero) {
    struct Case {
        const char* name;
        std::shared_ptr<const XJQuantity> goal, previous;
        std::optional<std::string> change;
        UXColorRef color;
    };
    // The text rounds away from zero while the colour follows the whole percent. 500 against 450
    // is 11.1 % and reads +12%. 502 against 500 is 0.4 % and reads +1%, yet stays grey because its
    // whole percent is 0. A previous goal that rounds to 0 gives no text, as there is nothing to
    // divide by.
    const Case cases[] = {
        {"up 11.1 %", kcal(500), kcal(450), "+12%", KVUIMetricColors::briskColors()->nonGradientTextColor()},
        {"down 10 %", kcal(450), kcal(500), "-10%", KVUIMetricColors::energyColors()->nonGradientTextColor()},
        {"equal", kcal(500), kcal(500), "+0%", UXColor::systemGrayColor()},
        {"up 0.4 %", kcal(502), kcal(500), "+1%", UXColor::systemGrayColor()},
        {"no previous goal", kcal(500), nullptr, std::nullopt, nullptr},
        {"a previous goal rounding to 0", kcal(500), kcal(0.4), std::nullopt, nullptr},
        {"no goal", nullptr, kcal(500), std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One row serves all the cases, so the empty texts in the last three also prove that the
        // "+1%" before them was cleared.
        row->setEnergyGoalPreviousEnergyGoalFormattingManager(c.goal, c.previous, *formatting);
        const auto& change = *row->goalPercentChangeTextLabel();
        EXPECT_EQ(change.text().value_or(""), c.change.value_or(""));
        if (c.color) { EXPECT_TRUE(change.textColor()->isEqual(*c.color)); }
        const auto goalText = row->goalTextLabel()->attributedText();
        if (!c.goal) {
            EXPECT_EQ(row->goalTextLabel()->text().value_or(""), "");
            continue;
        }
        const std::string value = formatting->localizedStringWithActiveEnergy(c.goal);
        const std::string unit = formatting->localizedShortActiveEnergyUnitString();
        ASSERT_TRUE(goalText);
        EXPECT_EQ(goalText->string(), value + " " + unit);
        EXPECT_EQ(goalText->attributesAtIndex(0).font->pointSize(), 13);
        // The index skips the value and the space after it and lands on the first character of the
        // unit, which is set a point smaller than the number.
        EXPECT_EQ(goalText->attributesAtIndex(value.size() + 1).font->pointSize(), 12);
    }
}

TEST_F(MonthWeekRowTest, MinimisingBlendsCellsAndLabelsWithoutALayoutPassUntilTheFinalCall) {
    // The goal is set before the layout so that its label already has a width when the resting
    // position is read.
    row->setEnergyGoalPreviousEnergyGoalFormattingManager(kcal(500), kcal(450), *formatting);
    showWeek(day(2026, 1, 4));
    const GRRect full = cell(3)->fullFrame(), narrow = cell(3)->narrowFrame();
    // If both frames had the same x, the blend checks below would pass without anything moving.
    ASSERT_NE(full.x(), narrow.x());
    EXPECT_EQ(row->goalTextLabel()->frame().maxX(), 0) << "at rest the labels sit left of the row";
    const double goalWidth = row->goalTextLabel()->frame().width();

    struct Step {
        double percent;
        bool final;
    };
    for (const Step& step : {Step{0, false}, Step{0.5, false}, Step{1, false}}) {
        SCOPED_TRACE(step.percent);
        // Clears the records at each step, so the single record expected below belongs to that
        // step alone.
        UXAnimationTesting::clearRecords();
        row->animateWeekFinal(step.percent, step.final);
        // A straight blend between the two frames: at 0.5 the cell is halfway, at 1 it is at its
        // narrow place.
        EXPECT_DOUBLE_EQ(cell(3)->frame().x(), full.x() + (narrow.x() - full.x()) * step.percent);
        EXPECT_EQ(cell(3)->workoutIndicator()->frame(), GRRect(29, 26, 6, 6));
        EXPECT_DOUBLE_EQ(row->topBorderLineOnDrag()->opacity(), step.percent / 6);
        // The label runs from -goalWidth, just out of sight, to 10. With a width of 60, halfway
        // would be 0.5 * 70 - 60 = -25.
        EXPECT_DOUBLE_EQ(row->goalTextLabel()->frame().x(), step.percent * (10 + goalWidth) - goalWidth);
        auto records = UXAnimationTesting::recordsChanging(*row->goalTextLabel(), "frame");
        // At 0 the label is already where it should be, so no record is demanded for that step.
        if (step.percent > 0) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_DOUBLE_EQ(records[0].duration, 0.4);
            EXPECT_EQ(uint64_t(records[0].options), 0x50000u);
        }
        // A layout pass in the middle of a pan would otherwise put the cells back at their full
        // frames and undo the blend.
        row->layoutSubviews();
        EXPECT_DOUBLE_EQ(cell(3)->frame().x(), full.x() + (narrow.x() - full.x()) * step.percent) << "no layout while animating";
    }
    EXPECT_EQ(row->goalTextLabel()->frame().x(), 10);
    // The final call ends the animating state, and only then does a layout pass place the cells
    // again.
    row->animateWeekFinal(0, true);
    EXPECT_FALSE(row->isAnimating());
    row->layoutSubviews();
    EXPECT_EQ(cell(3)->frame(), full);
    EXPECT_EQ(row->goalTextLabel()->frame().maxX(), 0);
}

// Out of sight at rest, the labels show as the pan brings them in, and on the snap back they slide out
// with the 0.4 s slide before they hide; a pan that starts again before the slide ends keeps them.
TEST_F(MonthWeekRowTest, OnTheSnapBackTheGoalLabelsSlideOutBeforeTheyHide) {
    // Completions now wait until the clock has passed the animation's duration. This makes the
    // moment between the slide and the hiding visible to the test.
    UXAnimationTesting::setCompletionsAfterDuration(true);
    row->setEnergyGoalPreviousEnergyGoalFormattingManager(kcal(500), kcal(450), *formatting);
    showWeek(day(2026, 1, 4));
    const auto& labels = {row->goalTextLabel(), row->goalPercentChangeTextLabel()};
    auto shown = [&] {
        std::vector<bool> seen;
        for (const auto& label : labels) seen.push_back(!label->isHidden());
        return seen;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{false, false})) << "at rest";
    row->animateWeekFinal(1, false);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true}));
    // Runs past the 0.4 s slide in, so the slide out starts from a finished state.
    advance(0.5);

    UXAnimationTesting::clearRecords();
    row->animateWeekFinal(0, true);
    const double goalWidth = row->goalTextLabel()->frame().width();
    auto records = UXAnimationTesting::recordsChanging(*row->goalTextLabel(), "frame");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_DOUBLE_EQ(records[0].duration, 0.4);
    const auto* slide = records[0].changeOf(*row->goalTextLabel(), "frame");
    ASSERT_TRUE(slide);
    EXPECT_DOUBLE_EQ(std::get<GRRect>(slide->from).x(), 10);
    // The slide ends with the label's right edge at 0, fully outside the row, so hiding it
    // afterwards causes no visible jump.
    EXPECT_DOUBLE_EQ(std::get<GRRect>(slide->to).x(), -goalWidth);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true})) << "sliding out";
    advance(0.3);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true}));
    // 0.3 s was still inside the slide. This brings the total to 0.5 s, past its end at 0.4 s.
    advance(0.2);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false})) << "out of sight once the slide ends";

    row->animateWeekFinal(1, false);
    advance(0.5);
    // A percent of 0 starts the slide out even when the call is not final. The pan resumes 0.2 s
    // later, and the completion of the first slide falls due during the last advance. It must then
    // leave the labels alone, or they would vanish under the finger.
    row->animateWeekFinal(0, false);
    advance(0.2);
    row->animateWeekFinal(0.3, false);
    advance(0.5);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true})) << "the pan began again before the slide ended";
}

TEST_F(MonthWeekRowTest, FutureDaysTakeNoTouchesAndOnlyPastDaysShowTheirCircleWhilePressed) {
    showWeek(day(2025, 12, 28));
    // The week starts on 28 December, so index 1 is Monday the 29th, index 4 is 1 January and
    // index 5 is the day after.
    auto past = cell(1), today = cell(4), future = cell(5);
    ASSERT_TRUE(today->representsToday());
    EXPECT_TRUE(future->isFutureDay());
    EXPECT_FALSE(today->isFutureDay());
    EXPECT_FALSE(today->circle()->isHidden());
    EXPECT_TRUE(today->circle()->backgroundColor()->isEqual(*KVUIMetricColors::energyColors()->nonGradientTextColor()));
    EXPECT_TRUE(past->circle()->isHidden());

    past->touchesBeganWithEvent({}, nullptr);
    EXPECT_FALSE(past->circle()->isHidden()) << "pressed";
    past->touchesEndedWithEvent({}, nullptr);
    EXPECT_TRUE(past->circle()->isHidden());
    // Called on the row rather than through touches, so today gives two presses but no selection
    // in the lists checked below.
    row->pressedOnCalendarDayCellDown(4, *today, true);
    row->pressedOnCalendarDayCellDown(4, *today, false);
    EXPECT_FALSE(today->circle()->isHidden()) << "today keeps its circle";

    future->touchesBeganWithEvent({}, nullptr);
    EXPECT_TRUE(future->circle()->isHidden());
    future->touchesEndedWithEvent({}, nullptr);
    // The two future touches leave no entry at all: they are dropped before the row reports a
    // press.
    EXPECT_EQ(listener->presses, (std::vector<std::pair<int64_t, bool>>{{1, true}, {1, false}, {4, true}, {4, false}}));
    EXPECT_EQ(listener->selected, (std::vector<const XJCalendarDayCell*>{past.get()})) << "the future tap is dropped";
}

TEST_F(MonthWeekRowTest, DotsShareOneImagePerSizeAndTheNumberStaysWhite) {
    // The images are shared across rows and the count is never reset here, so only its growth is
    // checked. The test relies on sizes that nothing has drawn before it.
    const int64_t before = MonthWorkoutIndicator::_drawnImageCount();
    auto first = MonthWorkoutIndicator::filledWorkoutCircleWithSize({7, 7});
    // The same image object comes back, not an equal copy, and the count shows that nothing was
    // drawn for it.
    EXPECT_EQ(MonthWorkoutIndicator::filledWorkoutCircleWithSize({7, 7}), first);
    EXPECT_EQ(MonthWorkoutIndicator::_drawnImageCount(), before + 1);
    MonthWorkoutIndicator::filledWorkoutCircleWithSize({9, 9});
    EXPECT_EQ(MonthWorkoutIndicator::_drawnImageCount(), before + 2);

    showWeek(day(2025, 12, 28));
    // The dot is there from the start and only hidden, so marking a workout shows it without
    // making anything new.
    EXPECT_TRUE(cell(2)->workoutIndicator()->backgroundLayer()->isHidden());
    row->setHasWorkoutOnDayIndex(true, 2);
    EXPECT_FALSE(cell(2)->workoutIndicator()->backgroundLayer()->isHidden());
    EXPECT_TRUE(cell(2)->dayLabel()->textColor()->isEqual(*UXColor::whiteColor()));
    EXPECT_EQ(cell(2)->dayLabel()->text(), "30");
    row->setHasWorkoutOnDayIndex(true, 9);  // no such day: nothing
}

TEST_F(MonthWeekRowTest, AWeekKnowsItsDaysCacheIndicesAndTheDayAWeekBefore) {
    showWeek(day(2025, 12, 28));
    ASSERT_EQ(row->summaryIndexes().size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(row->summaryIndexes()[i], ActivityCacheIndexForDate(row->dayCells()[i]->date())) << i;
    // The index belongs to the week's start less seven days: for 28 December, 21 December. It lets
    // the week look up the goal it is compared with even when that week has no row.
    EXPECT_EQ(row->lastWeekCacheIndex(), ActivityCacheIndexForDate(day(2025, 12, 21)));
    // Shows a second week in the same row, as happens when the calendar recycles it. Indices left
    // from the first week would tie the row to the wrong days.
    showWeek(day(2026, 1, 4));
    EXPECT_EQ(row->summaryIndexes().front(), ActivityCacheIndexForDate(day(2026, 1, 4))) << "replaced, not appended";
}

}  // namespace
