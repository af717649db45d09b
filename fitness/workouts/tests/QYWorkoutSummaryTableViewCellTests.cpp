// The month summary row and its tabbed lines: heights and lines per filter
// key, empty columns centred, the title kept white, tab stops by screen
// width, the baseline stack, chevron and separator, right-to-left
// mirroring, reuse and unit changes.

#include "fitness/workouts/tests/QYWorkoutDetailFixture.h"

#include "fitness/workouts/QYWorkoutSummaryTableViewCell.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Builds a filter key. The indoor flag matters here for cycling: keyOf(13) gives the tall row with
// distance and speed, keyOf(13, true) the short one.
QYWorkoutTypeKeyRef keyOf(uint64_t type, bool indoor = false) {
    auto key = QYWorkoutTypeKey::init();
    key->setActivityType(type);
    key->setIndoor(indoor);
    return key;
}

// Fixture for the summary row: one cell, and statistics over a run of 5 km in 30 minutes that is
// counted twice. Totals are thus double those of the run, 10 km and one hour, while averages and
// pace equal its own. Tests call show() with a filter key and read the labels and frames. The
// statistics stay the same throughout, so differences between keys come from the row alone.
class WorkoutSummaryRowTest : public WorkoutDetailFixture {
protected:
    void SetUp() override {
        WorkoutDetailFixture::SetUp();
        // Set before the cell is made, because the lines take their tab stops from the screen
        // width and the separator is half a point thick on this 2x screen.
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        cell = QYWorkoutSummaryTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "QYWorkoutSummaryTableViewCell");
        auto run = XJWorkout::workoutWithActivityTypeStartDateEndDate(
            37, KQDate(kStart), KQDate(kStart + 1800), {},
            {nullptr, XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnitWithMetricPrefixKilo(), 5), nullptr, std::nullopt});
        // The same workout object is passed twice and both count: the tests expect "2" as the
        // number of workouts.
        stats = KVUIWorkoutStatistics::initWithWorkouts({run, run});
    }
    void TearDown() override {
        // The layout direction is application-wide. Resetting it here covers a test that stops
        // early while still right to left.
        UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
        WorkoutDetailFixture::TearDown();
    }
    // Fills the row and lays it out as a 375-point-wide list would. The height comes from the same
    // key as the content, so the two cannot disagree. The content view is sized by hand to the
    // cell's bounds, and layoutSubviews is called directly so that placement runs even when
    // layoutIfNeeded finds nothing pending.
    void show(const QYWorkoutTypeKeyRef& key, bool last = false) {
        cell->setWorkoutStatisticsActivityTypeKeyIsLastCellInSectionFormattingManager(stats, key, last, manager);
        cell->setFrame({0, 0, 375, QYWorkoutSummaryTableViewCell::heightForWorkoutActivityTypeKey(key)});
        cell->contentView()->setFrame(cell->bounds());
        cell->layoutIfNeeded();
        cell->layoutSubviews();
    }
    // The line's first baseline in its superview's coordinates, which lets lines be compared with
    // each other and with the month label.
    static double baselineOf(const _QYWorkoutSummaryTabbedLabelContainer& line) {
        return line.frame().y() + line._firstBaselineOffsetFromTop();
    }

    std::shared_ptr<QYWorkoutSummaryTableViewCell> cell;
    std::shared_ptr<const KVUIWorkoutStatistics> stats;
};

// The height is a static function of the key alone, so this runs without the fixture, a bundle or
// a screen. Keys that show distance and pace get 168 points, the rest 124. A null key counts as
// the empty one, and swimming falls to the short height like any type not singled out.
TEST(WorkoutSummaryRowHeight, DistanceTypesAreTallEverythingElseShort) {
    struct Case {
        const char* name;
        QYWorkoutTypeKeyRef key;
        double height;
    };
    const Case cases[] = {
        {"none", nullptr, 124},          {"all workouts", QYWorkoutTypeKey::emptyKey(), 124},
        {"running", keyOf(37), 168},     {"walking", keyOf(52), 168},
        {"hiking", keyOf(24), 168},      {"outdoor cycling", keyOf(13), 168},
        {"indoor cycling", keyOf(13, true), 124}, {"swimming", keyOf(46), 124},
    };
    for (const auto& c : cases) EXPECT_EQ(QYWorkoutSummaryTableViewCell::heightForWorkoutActivityTypeKey(c.key), c.height) << c.name;
}

// One cell goes through all the cases in turn, from keys that hide distance and pace to keys that
// show them. Showing a line must therefore undo the earlier hiding, as it must in a recycled row.
TEST_F(WorkoutSummaryRowTest, EachFilterKeyPicksItsLines) {
    struct Case {
        const char* name;
        QYWorkoutTypeKeyRef key;
        const char* countTitle;
        const char* paceTitle;  // none: distance and pace hidden
        bool cycling;
    };
    const Case cases[] = {
        {"all workouts", QYWorkoutTypeKey::emptyKey(), "Workouts", nullptr, false},
        {"indoor cycling", keyOf(13, true), "Workouts", nullptr, false},
        {"running", keyOf(37), "Runs", "Avg. Pace", false},
        {"walking", keyOf(52), "Walks", "Avg. Pace", false},
        {"hiking", keyOf(24), "Hikes", "Avg. Pace", false},
        {"outdoor cycling", keyOf(13), "Rides", "Avg. Speed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.key);
        const auto& count = *cell->numberOfWorkoutsLabel();
        EXPECT_EQ(count.titleText(), c.countTitle);
        EXPECT_EQ(count.totalText(), "2");
        EXPECT_EQ(count.averageLabel()->text().value_or(""), "") << "the count line has no average";
        // Setting an empty average would centre the label, so natural alignment tells that the
        // average was not set at all.
        EXPECT_EQ(count.averageLabel()->textAlignment(), UXTextAlignment::Natural) << "never set";
        EXPECT_EQ(cell->durationLabel()->titleText(), "Time");
        EXPECT_EQ(cell->durationLabel()->totalText(), stats->formattedTotalWorkoutDurationWithFormattingManager(*manager));
        EXPECT_EQ(cell->activeEnergyLabel()->titleText(), manager->localizedLongActiveEnergyUnitString());
        EXPECT_EQ(cell->activeEnergyLabel()->averageText(), stats->formattedAverageActiveEnergyBurnWithFormattingManager(*manager));
        EXPECT_EQ(cell->distanceLabel()->isHidden(), c.paceTitle == nullptr);
        EXPECT_EQ(cell->paceLabel()->isHidden(), c.paceTitle == nullptr);
        // Rows without a pace title hide both lines, so their texts are of no interest.
        if (!c.paceTitle) continue;
        // The statistics hold two runs whatever the key, so it is the key, not the workouts, that
        // picks between the cycling and the walk-run total.
        EXPECT_EQ(cell->distanceLabel()->totalText(), c.cycling ? stats->formattedTotalCyclingDistanceWithFormattingManager(*manager)
                                                                 : stats->formattedTotalWalkRunDistanceWithFormattingManager(*manager));
        const auto& pace = *cell->paceLabel();
        EXPECT_EQ(pace.titleText(), c.paceTitle);
        // Pace has no meaningful sum, so its total column is left without a text and the value
        // goes in the average column.
        EXPECT_EQ(pace.totalText(), std::nullopt);
        EXPECT_EQ(pace.totalLabel()->textAlignment(), UXTextAlignment::Center) << "the empty total is centred";
        EXPECT_EQ(pace.averageText(), c.cycling ? stats->formattedSpeedWithFormattingManager(*manager)
                                                : stats->formattedPaceWithFormattingManager(*manager));
        EXPECT_EQ(pace.averageLabel()->textAlignment(), UXTextAlignment::Natural);
    }
    // Two runs give 60 minutes over 10 km, which is 6 minutes per km. The loop compares the labels
    // with the formatter's own output, so this literal is what ties the pace to a known value.
    EXPECT_EQ(stats->formattedPaceWithFormattingManager(*manager), "6'00\"") << "5 km in 30 minutes";
}

// Tests a single line by itself, without a cell. A column is centred when its text is empty or
// missing, and the title stays natural in either case.
TEST_F(WorkoutSummaryRowTest, ALineAlignsByItsTextsAndKeepsItsTitleWhite) {
    auto line = _QYWorkoutSummaryTabbedLabelContainer::initWithFrame({});
    // Red is passed to the whole line but reaches the total and average labels alone.
    line->setTextColor(UXColor::systemRedColor());
    EXPECT_TRUE(sameColor(line->titleLabel()->textColor(), UXColor::whiteColor()));
    EXPECT_TRUE(sameColor(line->totalLabel()->textColor(), UXColor::systemRedColor()));
    EXPECT_TRUE(sameColor(line->averageLabel()->textColor(), UXColor::systemRedColor()));

    line->setTitleText("Time");
    // An empty string and a missing value take different paths in, and both must end centred.
    line->setTotalText("");
    line->setAverageText(std::nullopt);
    EXPECT_EQ(line->titleLabel()->textAlignment(), UXTextAlignment::Natural);
    EXPECT_EQ(line->totalLabel()->textAlignment(), UXTextAlignment::Center);
    EXPECT_EQ(line->averageLabel()->textAlignment(), UXTextAlignment::Center);

    // Clears what the title label shows but not the stored title, so titleText() does not tell
    // what is on screen. To see that, read the label.
    line->setText(std::nullopt);
    EXPECT_EQ(line->titleLabel()->text(), std::nullopt) << "cleared";
    EXPECT_EQ(line->titleText(), "Time") << "the stored text stays";
    EXPECT_EQ(line->titleLabel()->textAlignment(), UXTextAlignment::Natural);
}

// Each line has a title column and two equal columns after it, whose widths depend on the screen
// and not on the texts.
TEST_F(WorkoutSummaryRowTest, TabStopsFollowTheScreenWidthAndMirror) {
    struct Case {
        double width, title, column;
    };
    // On a 375-point screen the total starts at 112 and the average at 112 + 108 = 220. On a
    // 320-point one they start at 90 and 90 + 88 = 178.
    for (const Case& c : {Case{375, 112, 108}, Case{320, 90, 88}}) {
        SCOPED_TRACE(c.width);
        // The screen is set before the line is made, so the line sees the width of this case from
        // the start.
        UXScreenTesting::configureMainScreen({c.width, 667}, 2);
        auto line = _QYWorkoutSummaryTabbedLabelContainer::initWithFrame({});
        line->setTitleText("Time");
        line->sizeToFit();
        line->layoutIfNeeded();
        // sizeToFit takes the width from the screen, 375 - 31 = 344 or 320 - 31 = 289, however
        // short the title is.
        EXPECT_EQ(line->frame().width(), c.width - 31);
        EXPECT_EQ(line->frame().height(), line->titleLabel()->sizeThatFits({}).height);
        // Each label is 4 points narrower than its column, 112 - 4 = 108 here, which keeps
        // neighbouring texts apart.
        EXPECT_EQ(line->titleLabel()->frame(), GRRect(0, 0, c.title - 4, line->frame().height()));
        EXPECT_EQ(line->totalLabel()->frame().x(), c.title);
        EXPECT_EQ(line->totalLabel()->frame().width(), c.column - 4);
        EXPECT_EQ(line->averageLabel()->frame().x(), c.title + c.column);
    }
    // The loop ended on the 320-point screen. The numbers below need the 375-point one again.
    UXScreenTesting::configureMainScreen({375, 667}, 2);
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    auto line = _QYWorkoutSummaryTabbedLabelContainer::initWithFrame({});
    line->sizeToFit();
    line->layoutIfNeeded();
    EXPECT_EQ(line->titleLabel()->frame().maxX(), 344) << "the title column at the right";
    // Left to right this label starts at 220 and is 108 - 4 = 104 wide. Mirrored in the line's 344
    // points it starts at 344 - 220 - 104 = 20.
    EXPECT_EQ(line->averageLabel()->frame().x(), 344 - 220 - 104);
}

// Uses the running key first because it shows all five lines, then the empty key for the mirrored
// short row.
TEST_F(WorkoutSummaryRowTest, LinesStackOnBaselinesWithChevronAndSeparator) {
    show(keyOf(37));
    const auto& month = *cell->monthLabel();
    EXPECT_DOUBLE_EQ(month.frame().x(), 16);
    EXPECT_DOUBLE_EQ(month.frame().y() + month.firstBaseline(), 36);
    // The month's baseline is at 36 and the first line's 28 below it, at 64. The others follow
    // every 20 points: 84, 104, 124 and 144. Baselines are compared, not tops, so a font with
    // another ascent does not shift the expected values.
    double expected = 36 + 28;
    for (const auto& line : {cell->numberOfWorkoutsLabel(), cell->durationLabel(), cell->activeEnergyLabel(), cell->distanceLabel(),
                             cell->paceLabel()}) {
        EXPECT_EQ(line->frame().x(), 16);
        EXPECT_DOUBLE_EQ(baselineOf(*line), expected);
        expected += 20;
    }
    GRRect chevron = cell->chevronImageView()->frame();
    EXPECT_EQ(chevron.maxX(), 375 - 15);
    // Half a point is one pixel on the 2x screen, which leaves room for rounding to whole pixels.
    EXPECT_NEAR(chevron.midY(), month.frame().midY(), 0.5);
    // The separator belongs to the cell and not to the content view, so its frame is in the cell's
    // coordinates.
    EXPECT_EQ(cell->separatorView()->superview().get(), cell.get());
    // The row is 168 high and the line half a point, so it starts at 167.5. The 16-point inset
    // leaves 375 - 16 = 359 of width.
    EXPECT_EQ(cell->separatorView()->frame(), GRRect(16, 167.5, 359, 0.5));
    show(keyOf(37), true);
    EXPECT_EQ(cell->separatorView()->frame(), GRRect(0, 167.5, 375, 0.5)) << "the last row of a year runs full width";

    // The direction is read when the row is filled and laid out, so it has to change before
    // show(). The empty key's row is 124 high, which puts the separator at 123.5.
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    show(QYWorkoutTypeKey::emptyKey());
    EXPECT_EQ(cell->chevronImageView()->frame().x(), 15) << "the chevron at the left";
    EXPECT_EQ(cell->chevronImageView()->transform(), GRAffineTransform::scale(-1, 1));
    EXPECT_EQ(cell->monthLabel()->frame().maxX(), 375 - 16);
    EXPECT_EQ(cell->separatorView()->frame(), GRRect(0, 123.5, 359, 0.5)) << "inset at the right";
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
    show(QYWorkoutTypeKey::emptyKey());
    EXPECT_EQ(cell->chevronImageView()->transform(), GRAffineTransform::identity()) << "a reused row flips back";
}

// Follows one row from filled, to cleared by reuse, to filled again by a unit change.
TEST_F(WorkoutSummaryRowTest, ReuseClearsTheTextsAndAUnitChangeRendersThemAgain) {
    show(keyOf(37));
    // Kept from before the reuse, as the text the row must find its way back to.
    const auto month = cell->monthLabel()->text();
    ASSERT_TRUE(month && !month->empty());
    cell->prepareForReuse();
    EXPECT_EQ(cell->monthLabel()->text(), std::nullopt);
    for (const auto& line : {cell->numberOfWorkoutsLabel(), cell->paceLabel()}) EXPECT_EQ(line->titleLabel()->text(), std::nullopt);
    EXPECT_EQ(cell->separatorInset(), (UXEdgeInsets{0, 0, 0, 0}));

    // No new content is given after the reuse, so the texts can return only if the cell still
    // holds its statistics, key and formatting manager. The labels are read straight after the
    // post, with no run loop in between, so the row must refill within the call.
    KQNotificationCenter::defaultCenter().postNotificationName(kKVUIFitnessUnitPreferencesDidChangeNotification);
    EXPECT_EQ(cell->monthLabel()->text(), month);
    EXPECT_EQ(cell->numberOfWorkoutsLabel()->totalLabel()->text(), "2");
}

}  // namespace
