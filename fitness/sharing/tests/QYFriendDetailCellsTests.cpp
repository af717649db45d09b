// The friend detail's cells: sizes by state, highlighting, layouts in both
// reading directions, the goal texts' styling and the pixel helpers.

#include <gtest/gtest.h>

#include "fitness/sharing/PixelAlignment.h"
#include "fitness/sharing/QYFriendDetailActionCell.h"
#include "fitness/sharing/QYFriendDetailCompetitionGraphCell.h"
#include "fitness/sharing/QYFriendDetailCompetitionScoreCell.h"
#include "fitness/sharing/QYFriendDetailCompetitionTotalWinsCell.h"
#include "fitness/sharing/QYFriendDetailDateCell.h"
#include "fitness/sharing/QYFriendDetailGoalCell.h"
#include "fitness/sharing/QYFriendDetailThreeRingCell.h"
#include "fitness/sharing/QYFriendDetailWorkoutCell.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTextWrapping.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Shared base for the cell tests. Each test builds cells directly, without a window or a
// collection view, and lays them out at a frame it chooses. The numbers it then reads therefore
// come from the cell alone.
class FriendDetailCellsTest : public KQTestEnvironment {
protected:
    // The layout direction belongs to the whole application, so a test that switches it would
    // mirror the cells of the next one. It is put back here and not at the end of the test,
    // because a failed ASSERT leaves the test body early.
    void TearDown() override {
        UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
        KQTestEnvironment::TearDown();
    }
    // The explicit setNeedsLayout asks for a pass even when the frame is the one the cell already
    // has. The workout test depends on that: its second call repeats 320 by 72 after changing only
    // the separator.
    template <class Cell>
    static void layOut(Cell& cell, GRRect frame) {
        cell.setFrame(frame);
        cell.setNeedsLayout();
        cell.layoutIfNeeded();
    }
};

// Both sizes follow from the ring's side: the width is 17 + side + 17 and the height 21 + side. A
// side of 128 gives 162 by 149, and a side of 48 gives 82 by 69.
TEST_F(FriendDetailCellsTest, ThreeRingsShrinkWhileTheFriendHidesDataAndGrowBackWithASummary) {
    auto cell = QYFriendDetailThreeRingCell::initWithFrame({});
    auto summary = XJActivitySummary::init();
    cell->setActivitySummaryAnimated(summary, false);
    struct Expect { double width, height, side; };
    auto check = [&](Expect e, const char* state) {
        // The frame is larger than the preferred size in both states, so the ring's frame shows
        // the state's own side and not a fit to the bounds.
        layOut(*cell, {0, 0, 200, 200});
        EXPECT_EQ(cell->preferredWidth(), e.width) << state;
        EXPECT_EQ(cell->preferredHeight(), e.height) << state;
        EXPECT_EQ(cell->ringView()->frame(), GRRect(17, 21, e.side, e.side)) << state;
    };
    check({162, 149, 128}, "rings");
    // On this cell setHidden means that the friend hides the data. The ring view loses its summary
    // and shrinks, while the cell itself stays visible, which is why isHidden is expected to be
    // false below.
    cell->setHidden(true);
    check({82, 69, 48}, "hiding");
    EXPECT_EQ(cell->ringView()->activitySummary(), nullptr);
    EXPECT_FALSE(cell->isHidden());
    // Setting a summary is what leaves the hidden state. No setHidden(false) comes first.
    cell->setActivitySummaryAnimated(summary, false);
    check({162, 149, 128}, "rings again");
    EXPECT_EQ(cell->ringView()->activitySummary(), summary);
}

TEST_F(FriendDetailCellsTest, ActionRowHighlightHidesItsLineAndThePreviousRowsLine) {
    auto above = QYFriendDetailActionCell::initWithFrame({});
    auto row = QYFriendDetailActionCell::initWithFrame({});
    // A row is handed the line of the row above it, so that highlighting can fade both the line at
    // its bottom and the one at its top.
    row->setPreviousCellSeparator(above->separatorView());
    row->setHighlightedAnimated(true, false);
    EXPECT_EQ(row->separatorView()->alpha(), 0);
    EXPECT_EQ(above->separatorView()->alpha(), 0);
    EXPECT_TRUE(row->actionTitleView()->backgroundColor()->isEqual(*UXColor::colorWithWhiteAlpha(1, 0.3)));
    // The animated path is checked without running the loop: the alphas and the colour must
    // already hold their final values when the call returns.
    row->setHighlightedAnimated(false, true);
    EXPECT_EQ(row->separatorView()->alpha(), 1);
    EXPECT_EQ(above->separatorView()->alpha(), 1);
    EXPECT_TRUE(row->actionTitleView()->backgroundColor()->isEqual(*UXColor::colorWithWhiteAlpha(26.0 / 255, 1)));
    EXPECT_EQ(QYFriendDetailActionCell::preferredHeight(), 42);
}

TEST_F(FriendDetailCellsTest, ActionRowLaysOutTitleAccessoryAndSeparatorInBothDirections) {
    auto row = QYFriendDetailActionCell::initWithFrame({});
    row->setTitle("Mute");
    auto accessory = UXView::initWithFrame({});
    row->setAccessoryView(accessory);
    // The width is measured from the label itself, so the test holds for any font. The height
    // offered is 41, the row's 42 less the 1-point line.
    const double titleWidth = row->actionTitleLabel()->sizeThatFits({300, 41}).width;
    layOut(*row, {0, 0, 300, 42});
    EXPECT_EQ(row->actionTitleView()->frame(), GRRect(0, 0, 300, 41));
    EXPECT_EQ(row->actionTitleLabel()->frame(), GRRect(16, 0, titleWidth, 41));
    EXPECT_EQ(row->separatorView()->frame(), GRRect(16, 41, 284, 1));
    // The accessory starts with an empty frame and is given 21 by 21. Its x is 300 - 16 - 21 = 263
    // and its y is (42 - 21) / 2 = 10.5, centred on the full row and not on the 41 points above
    // the line.
    EXPECT_EQ(accessory->frame(), GRRect(263, 10.5, 21, 21));

    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    // No layOut call follows, so the new direction and the missing line must take effect without
    // one. Without the line the title gains its point and becomes 42 high.
    row->setShowSeparator(false);
    // Mirrored by subtraction: the place may differ from ours in the last bit.
    EXPECT_NEAR(row->actionTitleLabel()->frame().x(), 300 - 16 - titleWidth, 1e-9);
    EXPECT_EQ(row->actionTitleLabel()->frame().size, GRSize(titleWidth, 42));
    // Of the three views only the title changes sides. The line keeps its x and width and shrinks
    // to zero height at the bottom edge, and the accessory stays at 263.
    EXPECT_EQ(row->separatorView()->frame(), GRRect(16, 42, 284, 0));
    EXPECT_EQ(accessory->frame(), GRRect(263, 10.5, 21, 21));

    auto replacement = UXView::initWithFrame({});
    // Setting another accessory must also detach the old one, or both would stay in the row on top
    // of each other.
    row->setAccessoryView(replacement);
    EXPECT_EQ(accessory->superview(), nullptr);
    EXPECT_EQ(replacement->superview(), row);
}

TEST_F(FriendDetailCellsTest, WorkoutRowDrawsItsLineOnlyWhenAskedBesideA28PointIcon) {
    auto store = XJHealthStore::init();
    auto formatting = KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(store));
    auto cell = QYFriendDetailWorkoutCell::initWithFrame({});
    cell->setFormattingManager(QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(formatting, store));
    // The two dates lie 1800 seconds apart, a workout of half an hour.
    cell->setWorkout(XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(800000000), KQDate(800001800)));
    runUntilIdle();
    layOut(*cell, {0, 0, 320, 72});
    // The separator is off by default and then has no height, at y 72. Once it is asked for, it
    // takes half a point inside the row, at 72 - 0.5 = 71.5.
    EXPECT_EQ(cell->separatorView()->frame(), GRRect(0, 72, 320, 0));
    EXPECT_EQ(cell->workoutTypeLabel()->frame().width(), 320 - 28);
    EXPECT_EQ(cell->workoutImageView()->frame().size, GRSize(28, 28));
    EXPECT_EQ(cell->workoutImageView()->frame().x(), 292);
    // The goal label starts 5 points above the bottom of the type label. The two frames overlap on
    // purpose, so a change to either label's height moves the other line too.
    EXPECT_EQ(cell->workoutGoalLabel()->frame().y(), cell->workoutTypeLabel()->frame().maxY() - 5);
    EXPECT_EQ(cell->workoutGoalLabel()->frame().width(), 320 - 28);
    cell->setShowsSeparator(true);
    layOut(*cell, {0, 0, 320, 72});
    EXPECT_EQ(cell->separatorView()->frame(), GRRect(0, 71.5, 320, 0.5));
    EXPECT_EQ(QYFriendDetailWorkoutCell::preferredHeight(), 72);
}

TEST_F(FriendDetailCellsTest, GoalTextStylesTheValuePartTheUnitAndTheSlash) {
    auto cell = QYFriendDetailGoalCell::initWithFrame({});
    auto red = UXColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1);
    // The colour has to be set before the value, because it is written into the attributed text
    // when that text is built.
    cell->setKeyColor(red);
    cell->setCurrentValueGoalValueUnitString(250, 400, "CAL");
    auto text = cell->subtitleLabel()->attributedText();
    ASSERT_TRUE(text);
    ASSERT_EQ(text->string(), "250/400 CAL");
    // In "250/400 CAL" index 0 is the first digit, 3 the slash, 7 the space and 8 the first letter
    // of the unit. The space is expected in the number font, so the unit's style starts only at 8.
    auto fontAt = [&](size_t i) { return text->attributesAtIndex(i).font; };
    auto numeric = KVUINumericDisplayFontOfSize(30);
    EXPECT_TRUE(fontAt(0)->isEqual(*numeric));
    EXPECT_TRUE(fontAt(3)->isEqual(*KVUINumericDisplayFontWithShortSlashOfSize(30)));
    EXPECT_TRUE(fontAt(7)->isEqual(*numeric));
    const auto& smallCaps = fontAt(8)->fontDescriptor();
    EXPECT_EQ(smallCaps.pointSize, 30);
    // The feature is searched for in the list, so the descriptor may carry others beside it.
    EXPECT_NE(std::find(smallCaps.features.begin(), smallCaps.features.end(), UXFontFeature{38, 1}), smallCaps.features.end());
    // The key colour covers the whole text, the slash and the space included.
    for (size_t i = 0; i < text->length(); ++i) EXPECT_EQ(text->attributesAtIndex(i).foregroundColor, red) << i;

    // A colour set after the value leaves the value as it was.
    cell->setKeyColor(UXColor::whiteColor());
    EXPECT_EQ(cell->subtitleLabel()->attributedText()->attributesAtIndex(0).foregroundColor, red);
}

TEST_F(FriendDetailCellsTest, GoalUnitIsStyledWhereItWasPutNotWhereItFirstOccurs) {
    auto cell = QYFriendDetailGoalCell::initWithFrame({});
    auto numeric = KVUINumericDisplayFontOfSize(30);
    struct Case {
        double value;
        std::string unit;
        std::string text;
        size_t unitStart;
    };
    // The unit "0" also occurs in "10"; an empty unit shows as the value alone.
    for (const auto& c : {Case{10, "0", "10 0", 3}, Case{5, "KM", "5 KM", 2}, Case{7, "", "7", 1}}) {
        cell->setCurrentValueUnitString(c.value, c.unit);
        auto text = cell->subtitleLabel()->attributedText();
        ASSERT_EQ(text->string(), c.text) << c.unit;
        for (size_t i = 0; i < text->length(); ++i)
            EXPECT_EQ(text->attributesAtIndex(i).font->isEqual(*numeric), i < c.unitStart) << c.text << " at " << i;
        EXPECT_EQ(text->attributesAtIndex(0).foregroundColor, nullptr) << "no key colour set";
    }
    // In "10/30 0" the unit's character occurs three times. Index 4 is the zero of the goal and
    // must stay in the number font; only index 6 is the unit.
    cell->setCurrentValueGoalValueUnitString(10, 30, "0");
    auto text = cell->subtitleLabel()->attributedText();
    ASSERT_EQ(text->string(), "10/30 0");
    EXPECT_TRUE(text->attributesAtIndex(4).font->isEqual(*numeric));
    EXPECT_FALSE(text->attributesAtIndex(6).font->isEqual(*numeric));
}

TEST_F(FriendDetailCellsTest, GoalSizeAddsTheTextHeightsLessFiveAndTakesTheWiderWidth) {
    auto cell = QYFriendDetailGoalCell::initWithFrame({});
    cell->setTitle("Move");
    cell->setCurrentValueGoalValueUnitString(250, 400, "CAL");
    // The title is measured in the body font apart from the cell, so the comparison also fails if
    // the cell sets its title in another style.
    auto title = UXAttributedString::initWithString("Move", UXTextAttributes::withFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody)));
    const GRSize titleSize = UXMeasureWrappedText(*title, 300).size;
    const GRSize valueSize = UXMeasureWrappedText(*cell->subtitleLabel()->attributedText(), 300).size;
    const GRSize size = cell->sizeThatFits({300, 72});
    EXPECT_DOUBLE_EQ(size.width, std::max(titleSize.width, valueSize.width));
    // The 5 points taken off are the overlap of the two labels, which the layout check below finds
    // again between their frames.
    EXPECT_DOUBLE_EQ(size.height, titleSize.height + valueSize.height - 5);

    layOut(*cell, {0, 0, 150, 72});
    EXPECT_EQ(cell->subtitleLabel()->frame().y(), cell->titleLabel()->frame().maxY() - 5);
    // The title was measured at a width of 300 and is laid out at 150. The equal height means that
    // it still fits without wrapping further.
    EXPECT_EQ(cell->titleLabel()->frame().height(), titleSize.height);
}

TEST_F(FriendDetailCellsTest, TotalWinsStandsAloneWithoutARunningCompetitionAndBack) {
    auto cell = QYFriendDetailCompetitionTotalWinsCell::initWithFrame({});
    EXPECT_FALSE(cell->isStandalone());
    auto running = KSCompetition::competitionWithValues({.stage = KSCompetitionStage::Active});
    auto idle = KSFriend::friendWithValues({.displayName = "Ann"});
    auto competing = KSFriend::friendWithValues({.displayName = "Ann", .competitions = {running}});

    // Without a running competition the cell changes to its standalone form. It starts in the
    // other form, so this first call already replaces the configuration.
    cell->setFriendCompetition(idle, nullptr);
    EXPECT_TRUE(cell->isStandalone());
    auto standaloneView = cell->scoreView();
    EXPECT_EQ(standaloneView->configuration()->name(), "companionTotalWinsStandaloneFriendDetail");
    EXPECT_EQ(standaloneView->friendRecord(), idle);
    cell->setFriendCompetition(idle, nullptr);
    EXPECT_EQ(cell->scoreView(), standaloneView) << "the same form keeps its view";

    // A change of form brings a new score view. The old one must leave the cell, otherwise two
    // views would draw over each other.
    cell->setFriendCompetition(competing, running);
    EXPECT_FALSE(cell->isStandalone());
    EXPECT_EQ(cell->scoreView()->configuration()->name(), "companionTotalWinsFriendDetail");
    EXPECT_EQ(standaloneView->superview(), nullptr);
    EXPECT_EQ(cell->scoreView()->superview(), cell);
    // The height is taken with the current view's configuration, so it is valid only for the form
    // the cell has at that moment.
    EXPECT_EQ(cell->preferredHeightForFriend(competing),
              KSCompetitionScoreView::preferredHeightForConfigurationFriend(*cell->scoreView()->configuration(), competing));
    layOut(*cell, {0, 0, 300, 50});
    EXPECT_EQ(cell->scoreView()->frame(), GRRect(0, 0, 300, 50));
}

TEST_F(FriendDetailCellsTest, ScoreAndGraphCellsForwardAndSizeByTheirViews) {
    auto score = QYFriendDetailCompetitionScoreCell::initWithFrame({});
    auto running = KSCompetition::competitionWithValues({.stage = KSCompetitionStage::Active, .myScores = {100, 250}, .opponentScores = {300}});
    auto ann = KSFriend::friendWithValues({.displayName = "Ann", .competitions = {running}});
    score->setFriendCompetition(ann, running);
    // The text holds sums over the days: 100 + 250 = 350 for me and 300 for the friend.
    EXPECT_EQ(score->scoreView()->scoreText(), "350 300");
    EXPECT_EQ(score->scoreView()->configuration()->name(), "companionTotalScoreFriendDetail");
    EXPECT_EQ(score->preferredHeightForFriend(ann),
              KSCompetitionScoreView::preferredHeightForConfigurationFriend(*score->scoreView()->configuration(), ann));

    auto graph = QYFriendDetailCompetitionGraphCell::initWithFrame({});
    graph->setCompetition(running);
    layOut(*graph, {0, 0, 300, 400});
    // The cell is 400 points high, yet the graph keeps its preferred height at the top and is not
    // stretched.
    EXPECT_EQ(graph->graphView()->frame(), GRRect(0, 0, 300, graph->graphView()->preferredHeight()));
    EXPECT_EQ(graph->preferredHeight(), graph->graphView()->preferredHeight());
    EXPECT_EQ(graph->graphView()->competitionsSet(), std::vector<KSCompetitionRef>{running});
    EXPECT_GE(graph->graphView()->layoutCount(), 1);
}

TEST_F(FriendDetailCellsTest, DateHeaderPutsTheCapitalsAndTheLineByTheTextStyle) {
    auto cell = QYFriendDetailDateCell::initWithFrame({});
    cell->setText("Today");
    layOut(*cell, {0, 0, 320, 60});
    const auto& label = *cell->dateLabel();
    const auto& font = label.font();
    EXPECT_TRUE(font->fontDescriptor().symbolicTraits & UXFontDescriptorTraitTightLeading);
    EXPECT_EQ(font->fontDescriptor().textStyle, UXFontTextStyleCallout);
    // The top of the capitals is the label's y plus its baseline less the cap height. It is the
    // capitals, not the label's frame, that sit at the scaled 16 points.
    EXPECT_DOUBLE_EQ(label.frame().y() + label.firstBaseline() - font->capHeight(), font->_scaledValueForValue(16));
    EXPECT_EQ(label.frame().x(), 3);
    // The distances 16 and 29 are scaled one by one and then added, which need not equal 45 scaled
    // at once.
    EXPECT_EQ(cell->separatorView()->frame(),
              GRRect(0, font->_scaledValueForValue(16) + font->_scaledValueForValue(29), 320, 0.5));
}

TEST_F(FriendDetailCellsTest, PixelHelpersRoundToTheScreensPixelGrid) {
    struct Case { double scale, center, length, origin; };
    // The expected origin is the center less half the length, rounded to whole pixels. At scale 2,
    // 10.3 - 2.5 = 7.8 points are 15.6 pixels, which round to 16, so 8.0. At scale 3, 7.5 points
    // are 22.5 pixels, and the half goes up to 23.
    for (const auto& c : {Case{2, 10.3, 5, 8.0}, Case{2, 10.1, 5, 7.5}, Case{3, 10.0, 5, 23.0 / 3}, Case{1, 10.4, 3, 9}}) {
        UXScreenTesting::configureMainScreen({375, 667}, c.scale);
        EXPECT_DOUBLE_EQ(PixelAlignedOriginForCenter(c.center, c.length), c.origin) << c.scale << " " << c.center;
        // The aligned center is the aligned origin plus half the length, so it need not lie on a
        // pixel itself: at scale 1 the last case gives 9 + 1.5 = 10.5.
        EXPECT_DOUBLE_EQ(PixelAlignedCenter(c.center, c.length), c.origin + c.length / 2) << c.scale << " " << c.center;
    }
}

}  // namespace
