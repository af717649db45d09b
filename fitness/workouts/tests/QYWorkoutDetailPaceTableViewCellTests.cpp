// The pace row: titles and heights by type, the swim split-length choice,
// the averaged value, the delegate and the splits answer's queue.

#include <gtest/gtest.h>

#include "fitness/workouts/QYWorkoutDetailPaceTableViewCell.h"
#include "fitness/workouts/tests/QYWorkoutDetailFixture.h"
#include "platform/dispatch/KQQueue.h"

namespace {

// Records what the cell reports. The two vectors grow together, so entry i of onMain tells whether
// format i arrived on the main queue.
class FormatDelegate : public QYWorkoutDetailPaceSelectionDelegate {
public:
    void paceCellDidSelectNewPaceFormat(QYWorkoutDetailPaceTableViewCell&, int64_t format) override {
        formats.push_back(format);
        onMain.push_back(KQQueue::main()->isCurrent());
    }
    std::vector<int64_t> formats;
    std::vector<bool> onMain;
};

class PaceCellTest : public WorkoutDetailFixture {
protected:
    // The base set-up runs first because the manager, store and units used here come from it.
    void SetUp() override {
        WorkoutDetailFixture::SetUp();
        formatting = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(manager, store);
        calculator = QYWorkoutDataCalculator::initWithHealthStoreUnitManager(store, units);
    }
    XJWorkoutRef workoutOfType(int64_t type) {
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(type, KQDate(kStart), KQDate(kStart + 1800));
    }
    // The length is passed twice, as the split's delimiter and as its distance in the user's unit,
    // so the two agree. The helper takes seconds before strokes, while the factory it calls wants
    // strokes first.
    static QYWorkoutSwimmingSplitRef split(int64_t length, double seconds, int64_t strokes) {
        return QYWorkoutSwimmingSplit::initWithSplitDelimiterDistanceDistanceInUserUnitStrokeCountDuration(length, double(length), strokes,
                                                                                                            seconds);
    }
    // What the data source does for each display of the row.
    std::shared_ptr<QYWorkoutDetailPaceTableViewCell> shown(const XJWorkoutRef& workout, int64_t format) {
        // The delegate is attached last. Setting a format reports to the delegate even when the
        // format doesn't change, so attaching it earlier would record the set-up itself; this way
        // the first entry comes from the splits' answer.
        auto cell = QYWorkoutDetailPaceTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "pace");
        cell->setFormattingManager(formatting);
        cell->setSelectedPaceFormat(format);
        cell->configureWithWorkoutDataCalculator(workout, calculator);
        cell->setPaceSelectionDelegate(delegate);
        return cell;
    }
    // Builds the expected text with the formatters rather than as a literal, so it holds whatever
    // unit signs or decimal marks they use.
    std::string value(double seconds, double strokes) {
        return manager->stringWithDurationDurationFormat(seconds, 1) + " | " + KVUIFormattingManager::stringWithNumberDecimalPrecision(strokes, 1);
    }

    std::shared_ptr<QYWorkoutFormattingManager> formatting;
    std::shared_ptr<QYWorkoutDataCalculator> calculator;
    std::shared_ptr<FormatDelegate> delegate = std::make_shared<FormatDelegate>();
};

TEST_F(PaceCellTest, TitlesHeightsAndTheControlByType) {
    struct Case {
        int64_t type;
        std::string title;
        double height;
        bool control;
    };
    // One cell passes through these types in order, so a state left over from the type before
    // would show. The swim comes last, which means the first two cases run before any swim has
    // asked for the control.
    const Case cases[] = {{37, "Pace", 74, false}, {13, "Speed", 74, false}, {46, "Swim Pace", 116, true}};
    auto reused = QYWorkoutDetailPaceTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "pace");
    reused->setFormattingManager(formatting);
    // A cell that has had no workout yet already has the run's title and the lower height.
    EXPECT_EQ(reused->titleLabel()->text(), "Pace");
    EXPECT_EQ(reused->heightConstraint()->constant(), 74);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto workout = workoutOfType(c.type);
        reused->configureWithWorkoutDataCalculator(workout, calculator);
        EXPECT_EQ(reused->titleLabel()->text(), c.title);
        EXPECT_EQ(reused->heightConstraint()->constant(), c.height);
        EXPECT_EQ(QYWorkoutDetailPaceTableViewCell::preferredHeightForWorkout(workout.get()), c.height);
        const auto& control = reused->segmentedControl();
        // Accepts both forms of "not shown": no control made yet, or one that is made but hidden.
        // The constraint check below allows for the same two.
        EXPECT_EQ(control && !control->isHidden(), c.control);
        EXPECT_EQ(reused->segControlToBaselineConstraint() && reused->segControlToBaselineConstraint()->isActive(), c.control);
        if (!c.control) { EXPECT_NE(reused->valueLabel()->attributedText(), nullptr); }
    }
    // Back to a run: the control stays made but hidden, its constraint off.
    reused->configureWithWorkoutDataCalculator(workoutOfType(37), calculator);
    ASSERT_TRUE(reused->segmentedControl());
    EXPECT_TRUE(reused->segmentedControl()->isHidden());
    EXPECT_FALSE(reused->segControlToBaselineConstraint()->isActive());
    // Without a workout the height is that of a row without the control.
    EXPECT_EQ(QYWorkoutDetailPaceTableViewCell::preferredHeightForWorkout(nullptr), 74);

    const auto& control = *reused->segmentedControl();
    // The segments run from the longest length to the shortest, so index 0, 1 and 2 stand for 100,
    // 50 and 25. The tests below rely on this order when they select a segment or read the
    // selected one.
    ASSERT_EQ(control.numberOfSegments(), 3u);
    const std::string unit = manager->localizedShortUnitStringForDistanceType(KVUIDistanceType::Swimming);
    EXPECT_EQ(control.titleForSegmentAtIndex(0), "100 " + unit);
    EXPECT_EQ(control.titleForSegmentAtIndex(1), "50 " + unit);
    EXPECT_EQ(control.titleForSegmentAtIndex(2), "25 " + unit);
    EXPECT_EQ(control.selectedSegmentIndex(), 0);
}

TEST_F(PaceCellTest, SwimValueAveragesTheScaledSplitsOfTheChosenLength) {
    auto swim = workoutOfType(46);
    // Caching the splits beforehand gives the calculator its answer without a store read. There is
    // no entry for 50, which the later step with that length needs.
    calculator->cacheContainerForWorkout(*swim)->setSwimmingSplits(QYSwimmingSplitsByLength{
        {100, {split(100, 100, 12), split(100, 110, 13), split(100, 120, 12)}},  // 12.33 strokes
        {25, {split(25, 20, 12), split(25, 30, 13)}},                             // 12.5 strokes
    });
    auto cell = shown(swim, 100);
    // Even a cached answer isn't delivered during configuring; it takes a turn of the queue.
    EXPECT_TRUE(delegate->formats.empty());
    runUntilIdle();
    EXPECT_EQ(delegate->formats, (std::vector<int64_t>{100}));
    // Seconds average to (100 + 110 + 120) / 3 = 110. Strokes average to 37 / 3 = 12.33 and are
    // rounded to a whole 12 before formatting.
    EXPECT_EQ(cell->valueLabel()->text(), value(110, 12));

    // A choice by the user is handled at once, with no wait for the queue: the delegate has heard
    // it and the label has changed when the call returns.
    cell->segmentedControl()->_selectSegmentAsUser(2);
    EXPECT_EQ(delegate->formats, (std::vector<int64_t>{100, 25}));
    EXPECT_EQ(cell->selectedPaceFormat(), 25);
    // Here the strokes average to 25 / 2 = 12.5, which rounds up to 13, so this case tells
    // rounding from cutting off.
    EXPECT_EQ(cell->valueLabel()->text(), value(25, 13));

    cell->setSelectedPaceFormat(25);  // the same format is told again
    EXPECT_EQ(delegate->formats.back(), 25);
    EXPECT_EQ(delegate->formats.size(), 3u);

    cell->setSelectedPaceFormat(50);  // no splits of 50: the value stays
    EXPECT_EQ(cell->segmentedControl()->selectedSegmentIndex(), 1);
    EXPECT_EQ(cell->valueLabel()->text(), value(25, 13));
    EXPECT_EQ(delegate->formats.back(), 50);

    cell->setSelectedPaceFormat(75);  // no such length: format and segment stay, the delegate still hears
    EXPECT_EQ(cell->selectedPaceFormat(), 50);
    EXPECT_EQ(cell->segmentedControl()->selectedSegmentIndex(), 1);
    // What the delegate hears is the format that was kept, 50, not the refused 75. The five
    // reports are 100, 25, 25, 50 and 50.
    EXPECT_EQ(delegate->formats.back(), 50);
    EXPECT_EQ(delegate->formats.size(), 5u);
}

TEST_F(PaceCellTest, ASplitsAnswerFromAnotherQueueReachesALivingCellOnTheMainQueue) {
    // Nothing cached: the calculator reads the store on its own queue (no samples, no splits).
    auto swim = workoutOfType(46);
    auto cell = shown(swim, 50);
    runUntilIdle();
    EXPECT_EQ(delegate->formats, (std::vector<int64_t>{50}));
    EXPECT_EQ(delegate->onMain, (std::vector<bool>{true}));
    // An empty answer leaves the value without text, absent or empty, yet it still counts as an
    // answer and is reported to the delegate.
    EXPECT_FALSE(cell->valueLabel()->text().has_value() && !cell->valueLabel()->text()->empty());

    auto other = workoutOfType(46);
    auto gone = shown(other, 100);
    // Drops the test's own reference while the answer is still on its way. The delegate lives on
    // in the fixture, so a count that stays at 1 shows that the pending answer neither kept the
    // cell alive nor reported for it.
    gone.reset();
    runUntilIdle();
    EXPECT_EQ(delegate->formats.size(), 1u);
}

}  // namespace
