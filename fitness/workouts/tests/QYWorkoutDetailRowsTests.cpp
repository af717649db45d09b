// The split, segment and swim-set rows: their texts, colours, columns and
// spacings.

#include <gtest/gtest.h>

#include "fitness/workouts/QYWorkoutDetailSegmentTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailSplitTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailSwimSetTableViewCell.h"
#include "fitness/workouts/tests/QYWorkoutDetailFixture.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Adds nothing to the shared fixture. Most expected texts are built with its formatting manager,
// by the same calls the rows are expected to make, so they don't depend on the locale.
class WorkoutDetailRowsTest : public WorkoutDetailFixture {};

// Picks the colour a label is expected to use out of a metric's set of colours.
UXColorRef metric(std::shared_ptr<const KVUIMetricColors> colors) { return colors->nonGradientTextColor(); }

TEST_F(WorkoutDetailRowsTest, DistanceSplitNamesTheUnitAndNumberAndPacesByType) {
    // The split stays 1000 metres in 300 seconds for both units: the unit names the row, while the
    // pace comes from the split's own distance.
    auto split = KVUIWorkoutSplit::splitWithDistanceDurationStartDate(1000, 300, KQDate());
    struct Case {
        std::shared_ptr<const XJUnit> unit;
        int64_t type;
        std::string unitText;
        int64_t paceFormat;
    };
    // The index passed below is 2 and the row says 3, so the numbers shown start at one. Cycling
    // asks for pace format 3, the other type for 1.
    const Case cases[] = {
        {XJUnit::mileUnit(), QYWorkoutDetailSplitTableViewCell::kSplitTypeOther, "Mile 3", 1},
        {XJUnit::meterUnitWithMetricPrefixKilo(), QYWorkoutDetailSplitTableViewCell::kSplitTypeCycling, "Kilometer 3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitText);
        auto cell = QYWorkoutDetailSplitTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "split");
        cell->configureWithUnitSplitIndexSplitTypeIsLastCellFormattingManager(c.unit, 2, *split, c.type, false, *manager);
        EXPECT_EQ(cell->unitLabel()->text(), c.unitText);
        auto meters = XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 1000);
        EXPECT_EQ(cell->paceLabel()->text(), manager->localizedPaceStringWithDistanceOverDurationPaceFormat(meters, 300, c.paceFormat));
        // Shows that the two formats give different texts for this split. Without it, a row that
        // used the wrong format could still pass the check above.
        EXPECT_NE(manager->localizedPaceStringWithDistanceOverDurationPaceFormat(meters, 300, 1),
                  manager->localizedPaceStringWithDistanceOverDurationPaceFormat(meters, 300, 3));
        EXPECT_TRUE(cell->distanceLabel()->isHidden());
        EXPECT_FALSE(cell->separatorView()->isHidden());
        // The same cell again, now as the last row: just the separator goes, and it must react
        // when the cell is reused.
        cell->configureWithUnitSplitIndexSplitTypeIsLastCellFormattingManager(c.unit, 2, *split, c.type, true, *manager);
        EXPECT_TRUE(cell->separatorView()->isHidden());
    }
    EXPECT_EQ(QYWorkoutDetailSplitTableViewCell::preferredHeightForWorkout(nullptr), 25);
}

TEST_F(WorkoutDetailRowsTest, SwimSplitShowsTwoDigitNumberCumulativeDistanceAndPace) {
    auto cell = QYWorkoutDetailSplitTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "split");
    auto run = KVUIWorkoutSplit::splitWithDistanceDurationStartDate(1000, 300, KQDate());
    // The cell first serves a distance split, which hides the distance label, so the swim split
    // has to bring it back.
    cell->configureWithUnitSplitIndexSplitTypeIsLastCellFormattingManager(XJUnit::mileUnit(), 0, *run, 0, false, *manager);
    auto swim = QYWorkoutSwimmingSplit::initWithSplitDelimiterDistanceDistanceInUserUnitStrokeCountDuration(50, 50, 20, 45);
    cell->configureWithSwimmingSplitSplitIndexIsLastCellFormattingManager(*swim, 2, true, *manager);
    EXPECT_EQ(cell->unitLabel()->text(), "03");
    EXPECT_FALSE(cell->distanceLabel()->isHidden());
    // The distance is the running total up to this row: index 2 is the third split, so 3 * 50 =
    // 150.
    EXPECT_EQ(cell->distanceLabel()->text(), "150 " + manager->localizedShortUnitStringForDistanceType(KVUIDistanceType::Swimming));
    EXPECT_EQ(cell->paceLabel()->text(), swim->formattedPaceWithFormattingManager(*manager) + " | " + swim->formattedStrokeCount());
    EXPECT_TRUE(cell->separatorView()->isHidden());
    // Index 11 shows that the padding adds a zero to one-digit numbers alone, and that the
    // separator returns after a last row.
    cell->configureWithSwimmingSplitSplitIndexIsLastCellFormattingManager(*swim, 11, false, *manager);
    EXPECT_EQ(cell->unitLabel()->text(), "12");
    EXPECT_FALSE(cell->separatorView()->isHidden());
}

TEST_F(WorkoutDetailRowsTest, SegmentColumnsStandAtTheScreensOffsets) {
    struct Case {
        double width;
        std::array<double, 4> offsets;
    };
    for (const Case& c : {Case{320, {15, 57, 80, 80}}, Case{375, {15, 80, 72, 84}}}) {
        SCOPED_TRACE(c.width);
        // The width is set before the cell is made. No configure call follows, so the columns must
        // already stand once the cell exists.
        UXScreenTesting::configureMainScreen({c.width, 700}, 2);
        auto cell = QYWorkoutDetailSegmentTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "seg");
        // The offsets form a chain: the first column is tied to the content view and each later
        // one to the label before it, so changing one offset moves the columns after it too.
        const auto& labels = cell->columnLabels();
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            int found = 0;
            for (const auto& constraint : labels[i]->constraints()) {
                // A label may hold other constraints, so those that don't start from its own
                // leading edge are passed over.
                if (constraint->firstAnchor().item() != labels[i] ||
                    constraint->firstAnchor().attribute() != UXLayoutAttribute::Leading)
                    continue;
                ++found;
                auto expectedItem = i == 0 ? std::static_pointer_cast<KQObject>(cell->contentView())
                                           : std::static_pointer_cast<KQObject>(labels[i - 1]);
                EXPECT_EQ(constraint->secondAnchor()->item(), expectedItem);
                EXPECT_EQ(constraint->constant(), c.offsets[i]);
                EXPECT_TRUE(constraint->isActive());
            }
            // Exactly one match is wanted. Without the count, a label with no leading constraint
            // would pass because the checks in the loop would not run.
            EXPECT_EQ(found, 1);
        }
    }
}

TEST_F(WorkoutDetailRowsTest, SegmentWithoutDistanceShowsEnergyThenDistanceAgain) {
    auto running = KVUIWorkoutActivityType::initWithIdentifier(KVUIActivityIdentifier::Running);
    auto cell = QYWorkoutDetailSegmentTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "seg");
    const auto& labels = cell->columnLabels();

    auto energy = QYWorkoutSegment::init();
    energy->setElapsedTime(600);
    energy->setActiveEnergy(XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), 85));
    // The index is shown as given, 1 as "01" and 12 as "12". Unlike the split rows, nothing is
    // added to it here, so the caller has to count from one.
    cell->configureWithSegmentSegmentIndexActivityTypeHideSeparatorFormattingManager(*energy, 1, *running, true, *manager);
    EXPECT_EQ(labels[0]->text(), "01");
    EXPECT_EQ(labels[1]->text(), energy->formattedDurationValueWithFormattingManager(*manager));
    EXPECT_EQ(labels[2]->text(), energy->formattedActiveEnergyValueForUnit(*XJUnit::kilocalorieUnit()));
    // The third column changes its meaning with the data, and its colour goes with it: energy when
    // there is no distance, distance otherwise.
    EXPECT_TRUE(sameColor(labels[2]->textColor(), metric(KVUIMetricColors::energyColors())));
    // There is no pace without a distance, so the last column is left absent or empty.
    EXPECT_FALSE(labels[3]->text().has_value() && !labels[3]->text()->empty());
    EXPECT_TRUE(cell->separator()->isHidden());

    auto distance = QYWorkoutSegment::init();
    distance->setElapsedTime(300);
    distance->setDistance(XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 1500));
    // The cell is reused on purpose: text, colour and separator must all turn back from the energy
    // form.
    cell->configureWithSegmentSegmentIndexActivityTypeHideSeparatorFormattingManager(*distance, 12, *running, false, *manager);
    EXPECT_EQ(labels[0]->text(), "12");
    // The 1500 metres are shown in kilometres, the unit this row takes for a run with this
    // manager.
    EXPECT_EQ(labels[2]->text(), distance->formattedDistanceValueForUnit(*XJUnit::meterUnitWithMetricPrefixKilo()));
    EXPECT_TRUE(sameColor(labels[2]->textColor(), metric(KVUIMetricColors::distanceColors())));
    EXPECT_EQ(labels[3]->text(), distance->formattedPaceUsingFormatTypeFormattingManager(1, *manager));
    EXPECT_FALSE(cell->separator()->isHidden());
    EXPECT_EQ(QYWorkoutDetailSegmentTableViewCell::preferredHeightForWorkout(nullptr), 30);
}

TEST_F(WorkoutDetailRowsTest, SwimSetSpacingsAndEstimatesByRowPosition) {
    UXScreenTesting::configureMainScreen({375, 667}, 2);
    // One pixel at scale 2; every height estimate below includes it.
    const double pixel = 0.5;
    auto set = QYWorkoutSwimmingSet::init();
    set->setStartDate(KQDate(1000));
    set->setMovementEndDate(KQDate(1240));
    set->setEndDate(KQDate(1300));
    set->setStrokeCount(80);
    set->setDistance(XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 200));
    struct Case {
        int64_t row, rows;
        double top, bottom, estimate;
        std::string number;
    };
    // A first row has 36 above instead of 17, a last row 29 below instead of 7. The estimates for
    // three rows follow: the middle row has 62, the first 36 - 17 = 19 more, so 81, and the last
    // 29 - 7 = 22 more, so 84, each plus the pixel.
    const Case cases[] = {
        {0, 1, 36, 29, 81 + pixel, "01"},
        {0, 3, 36, 7, 81 + pixel, "01"},
        {1, 3, 17, 7, 62 + pixel, "02"},
        {2, 3, 17, 29, 84 + pixel, "03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "/" << c.rows);
        auto cell = QYWorkoutDetailSwimSetTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "set");
        // The number shown is the row plus one; the section plays no part in it.
        auto path = UXIndexPath::indexPathForRowInSection(c.row, 3);
        cell->configureCellWithSetPaceFormatForIndexPathTotalCellCountFormattingManager(*set, 100, path, c.rows, *manager);
        // The spacings scale with the font of the label they belong to, the index label at the top
        // and the rest title at the bottom, so they grow with the text.
        EXPECT_DOUBLE_EQ(cell->topBaselineConstraint()->constant(), cell->setIndexLabel()->font()->_scaledValueForValue(c.top));
        // Negative because the baseline lies above the bottom edge it is measured from.
        EXPECT_DOUBLE_EQ(cell->bottomBaselineConstraint()->constant(), -cell->restTitleLabel()->font()->_scaledValueForValue(c.bottom));
        // One below the required 1000, so this constraint can give way when the row's height
        // doesn't fit the rest.
        EXPECT_EQ(cell->bottomBaselineConstraint()->priority(), 999);
        EXPECT_EQ(cell->allVerticalConstraints().size(), 9u);
        EXPECT_DOUBLE_EQ(QYWorkoutDetailSwimSetTableViewCell::preferredHeightForWorkoutIndexPathNumberOfRows(nullptr, path, c.rows),
                         c.estimate);
        EXPECT_EQ(cell->setIndexLabel()->text(), c.number);
    }
}

TEST_F(WorkoutDetailRowsTest, SwimSetTextsAndAnUpdateRewritesOnlyThePace) {
    // The set is active for 240 seconds, up to the end of movement, and rests for the 60 after it.
    // Its pace counts the active part alone.
    auto set = QYWorkoutSwimmingSet::init();
    set->setStartDate(KQDate(1000));
    set->setMovementEndDate(KQDate(1240));
    set->setEndDate(KQDate(1300));
    set->setDominantStrokeStyle(2);
    set->setStrokeCount(80);
    set->setDistance(XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 200));
    auto cell = QYWorkoutDetailSwimSetTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "set");
    // Row 4 of 9 gives the number "05", which the updates below must leave alone.
    cell->configureCellWithSetPaceFormatForIndexPathTotalCellCountFormattingManager(
        *set, 100, UXIndexPath::indexPathForRowInSection(4, 3), 9, *manager);
    EXPECT_EQ(cell->strokeStyleLabel()->text(), set->formattedDominantStrokeStyle());
    EXPECT_EQ(cell->activeTimeLabel()->text(), set->formattedActiveDurationWithFormattingManager(*manager));
    EXPECT_EQ(cell->restTimeLabel()->text(), set->formattedRestDurationWithFormattingManager(*manager));
    EXPECT_EQ(cell->distanceLabel()->text(), manager->localizedStringWithDistanceInMetersDistanceTypeUnitStyle(200, KVUIDistanceType::Swimming, 1));
    EXPECT_EQ(cell->activeTitlelabel()->text(), "Swim");
    EXPECT_EQ(cell->restTitleLabel()->text(), "Rest");
    // Works out the expected pace of this set for a length. It calls the set's own formatters, so
    // the literal texts below are what pins their results.
    auto pace = [&](int64_t format) {
        return set->formattedPaceUsingFormatTypeFormattingManager(format, *manager) + " | " +
               set->formattedStrokeCountUsingFormatTypeFormattingManager(format, *manager);
    };
    EXPECT_EQ(cell->paceLabel()->text(), pace(100));
    // 240 seconds over 200 metres is 120 seconds per 100, with 80 * 100 / 200 = 40 strokes. Per 25
    // metres it is 30 seconds and 10 strokes.
    EXPECT_EQ(pace(100), "2:00 | 40");
    EXPECT_EQ(pace(25), "0:30 | 10");

    // This set also swims 25 metres in 30 seconds, so its time per 25 equals that of the first
    // set. The 5 strokes against 10 are what make the final comparison differ.
    auto other = QYWorkoutSwimmingSet::init();
    other->setStartDate(KQDate(0));
    other->setMovementEndDate(KQDate(30));
    other->setEndDate(KQDate(31));
    other->setStrokeCount(5);
    other->setDistance(XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 25));
    cell->updateCellWithSetPaceFormatFormattingManager(*set, 25, *manager);
    EXPECT_EQ(cell->paceLabel()->text(), pace(25));
    // Passing another set shows what an update touches: number, stroke style, times and distance
    // still describe the first set, and the pace alone follows the new one. A cell that gets a
    // different set therefore needs the full configure call.
    cell->updateCellWithSetPaceFormatFormattingManager(*other, 25, *manager);
    EXPECT_EQ(cell->setIndexLabel()->text(), "05");
    EXPECT_EQ(cell->strokeStyleLabel()->text(), set->formattedDominantStrokeStyle());
    EXPECT_EQ(cell->activeTimeLabel()->text(), set->formattedActiveDurationWithFormattingManager(*manager));
    EXPECT_EQ(cell->distanceLabel()->text(), manager->localizedStringWithDistanceInMetersDistanceTypeUnitStyle(200, KVUIDistanceType::Swimming, 1));
    EXPECT_EQ(cell->restTimeLabel()->text(), set->formattedRestDurationWithFormattingManager(*manager));
    EXPECT_NE(cell->paceLabel()->text(), pace(25));
}

}  // namespace
