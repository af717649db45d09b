// The friend list rows: sizes by screen width, the lines per sort mode,
// rings and values by snapshot, identifiers, the competition badge, the
// measured heights and the competition row.

#include <gtest/gtest.h>

#include "fitness/sharing/QYFriendListCompetitionTableViewCell.h"
#include "fitness/sharing/QYFriendListTableViewCell.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Builds list rows without a table, fills them with a friend and a snapshot, lays them out in a
// chosen frame and compares subview frames, baselines and texts with worked-out numbers. A cell is
// filled first and laid out second, since the fill decides which lines and badges take part in
// layout. Several tests refill one cell to show that nothing from the previous fill stays behind.
// Screen size and layout direction are set for the whole application, not per cell, so they are
// set before the layout that depends on them.
constexpr double kDay = 86400;

// gtest builds a new fixture object for each test, so the formatting manager below is not shared
// between tests.
class FriendListRowsTest : public KQTestEnvironment {
protected:
    // The direction outlives a test, and two tests switch it. Restoring it here also covers a test
    // that an ASSERT ended early.
    void TearDown() override {
        UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
        KQTestEnvironment::TearDown();
    }
    // Marking the cell explicitly makes a pass run even when the frame equals the last one, as
    // when the direction or sort mode changed but the size did not.
    static void layOut(UXView& cell, GRRect frame) {
        cell.setFrame(frame);
        cell.setNeedsLayout();
        cell.layoutIfNeeded();
    }
    // The goal is fixed at 400 kilocalories, so 300 reads as 75% and 100 as 25%. A positive
    // daysAgo moves the start date back by that many spans of 86400 seconds.
    static _XJFitnessFriendActivitySnapshotRef snapshot(double kilocalories, bool carried = false, double daysAgo = 0) {
        XJActivitySummary::Values values;
        values.activeEnergyBurned = XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), kilocalories);
        values.activeEnergyBurnedGoal = XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), 400);
        return _XJFitnessFriendActivitySnapshot::snapshotWithValues(
            {.snapshotIndex = 1, .startDate = KQDate(KQDate::now().timeIntervalSinceReferenceDate() - daysAgo * kDay),
             .activitySummary = XJActivitySummary::activitySummaryWithValues(values), .hasCarriedForwardGoals = carried});
    }
    std::shared_ptr<KVUIFormattingManager> formatting = KVUIFormattingManager::initWithUnitManager(nullptr);
};

TEST_F(FriendListRowsTest, RingSizeAndMarginFollowTheScreenWidth) {
    struct Case { double screenWidth, diameter, margin; };
    for (const auto& c : {Case{320, 41, 17}, Case{375, 48, 20}, Case{414, 52, 22}}) {
        // The cell is created after the screen is configured, and anew for each width, so the
        // sizes belong to this width whether they are read at creation or at layout.
        UXScreenTesting::configureMainScreen({c.screenWidth, 700}, 2);
        auto cell = QYFriendListTableViewCell::initWithFrame({});
        layOut(*cell, {0, 0, c.screenWidth, 100});
        const GRRect content = cell->contentView()->bounds();
        // The ring is centred in the content view's bounds, not in the 100 point frame, so the
        // check holds even if the content view is shorter than the cell.
        EXPECT_EQ(cell->ringView()->frame(), GRRect(c.margin, content.midY() - c.diameter / 2, c.diameter, c.diameter)) << c.screenWidth;
        // The text starts one margin past the ring: at 375 that is 20 + 48 + 20 = 88, at 320 it is
        // 75 and at 414 it is 96.
        EXPECT_EQ(cell->textLabel()->frame().x(), c.margin * 2 + c.diameter) << c.screenWidth;
    }
}

TEST_F(FriendListRowsTest, LinesSitOnTheBaselinesOfTheSortModeAndPushesTakeLineTwoOut) {
    auto cell = QYFriendListTableViewCell::initWithFrame({});
    auto ann = KSFriend::friendWithValues({.displayName = "Ann"});
    // A label reports its baseline from its own top, so its y is added to get a position in the
    // row.
    auto lastBaseline = [](const UXLabel& l) { return l.frame().y() + l.lastLineBaseline(); };
    // An empty second value means line two must be out of the view tree. The closing mode 1 case
    // follows mode 5 on the same cell and proves that line two is put back.
    struct Case { int64_t mode; double one; std::optional<double> two; };
    // The name font and the value font do not scale at the default text size.
    for (const auto& c : {Case{0, 56, 84}, Case{1, 56, 84}, Case{2, 56, 84}, Case{3, 56, 84}, Case{4, 48, 76}, Case{5, 70, std::nullopt},
                          Case{1, 56, 84}}) {
        cell->setDisplayMode(c.mode);
        cell->setFriendSnapshotFormattingManagerAnimated(ann, snapshot(300), formatting, false);
        layOut(*cell, {0, 0, 375, 100});
        const auto& name = *cell->textLabel();
        EXPECT_DOUBLE_EQ(name.frame().y() + name.firstBaseline(), 28) << c.mode;
        EXPECT_DOUBLE_EQ(lastBaseline(*cell->detailLineOneLabel()), c.one) << c.mode;
        // The superview is checked because the line is removed, not just hidden.
        EXPECT_EQ(cell->detailLineTwoLabel()->superview() != nullptr, c.two.has_value()) << c.mode;
        if (c.two) { EXPECT_DOUBLE_EQ(lastBaseline(*cell->detailLineTwoLabel()), *c.two) << c.mode; }
        // The last baseline belongs to the lowest line still shown: 84 in mode 0, but 70 in mode
        // 5, where line one is the last. The measured heights further down build on these numbers.
        EXPECT_DOUBLE_EQ(cell->_lastBaseline(), c.two.value_or(c.one)) << c.mode;
    }
}

TEST_F(FriendListRowsTest, RingsShowOnlyTheDaysOwnDataWhileTheLinesShowTheValues) {
    auto cell = QYFriendListTableViewCell::initWithFrame({});
    auto ann = KSFriend::friendWithValues({.displayName = "Ann"});
    cell->setDisplayMode(1);
    // With carried forward goals the rings stay empty, yet the text still works out 300 of 400 as
    // 75%.
    cell->setFriendSnapshotFormattingManagerAnimated(ann, snapshot(300, true), formatting, false);
    EXPECT_EQ(cell->ringView()->activitySummary(), nullptr);
    EXPECT_EQ(cell->detailLineOneLabel()->attributedText()->string(), "75%");

    // Kept in a variable so that the ring view can be shown to hold this snapshot's own summary.
    auto own = snapshot(100);
    cell->setFriendSnapshotFormattingManagerAnimated(ann, own, formatting, false);
    EXPECT_EQ(cell->ringView()->activitySummary(), own->activitySummary());
    EXPECT_EQ(cell->detailLineOneLabel()->attributedText()->string(), "25%");

    // A null snapshot must clear the 25% and the rings left by the previous fill.
    cell->setFriendSnapshotFormattingManagerAnimated(ann, nullptr, formatting, false);
    EXPECT_EQ(cell->ringView()->activitySummary(), nullptr);
    EXPECT_EQ(cell->detailLineOneLabel()->attributedText()->string(), "0%");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the rest of the line open.
    EXPECT_EQ(cell->detailLineTwoLabel()->attributedText()->string().rfind("0/0", 0), 0u);
}

TEST_F(FriendListRowsTest, IdentifiersCountTheDaysAndNameMeOrTheFriend) {
    auto cell = QYFriendListTableViewCell::initWithFrame({});
    auto me = KSFriend::friendWithValues({.isMe = true, .displayName = "Me"});
    auto ann = KSFriend::friendWithValues({.displayName = "Ann"});
    cell->setFriendSnapshotFormattingManagerAnimated(me, snapshot(10), formatting, false);
    EXPECT_EQ(cell->accessibilityIdentifier(), "friend_row_0_me");
    // The number in the identifier is the age in days: a start date three days back gives 3, while
    // today's snapshot and a missing one both give 0.
    cell->setFriendSnapshotFormattingManagerAnimated(ann, snapshot(10, false, 3), formatting, false);
    EXPECT_EQ(cell->accessibilityIdentifier(), "friend_row_3_" + ann->UUID().UUIDString());
    cell->setFriendSnapshotFormattingManagerAnimated(ann, nullptr, formatting, false);
    EXPECT_EQ(cell->accessibilityIdentifier(), "friend_row_0_" + ann->UUID().UUIDString());
    // The name label does not hold the bare display name; a mark and a space come before it.
    EXPECT_EQ(cell->textLabel()->attributedText()->string(), "\xE2\x97\x8F Ann");
}

TEST_F(FriendListRowsTest, CompetitionBadgeSitsByTheRightEdgeUntilTheNextFill) {
    auto cell = QYFriendListTableViewCell::initWithFrame({});
    auto waiting = KSFriend::friendWithValues({.displayName = "Ann", .isAwaitingCompetitionResponseFromMe = true});
    cell->setFriendSnapshotFormattingManagerAnimated(waiting, nullptr, formatting, false);
    layOut(*cell, {0, 0, 375, 90});
    // This reference keeps the badge alive after the cell lets go of it, so its superview can
    // still be read below.
    auto badge = cell->competitionBadgeView();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->superview(), cell) << "on the cell, not its content view";
    // The left edge is 375 - 34 - 21 = 320, and 10.5 is half the badge's height.
    EXPECT_EQ(badge->frame(), GRRect(375 - 34 - 21, cell->contentView()->bounds().midY() - 10.5, 21, 21));

    cell->setFriendSnapshotFormattingManagerAnimated(KSFriend::friendWithValues({.displayName = "Bo"}), nullptr, formatting, false);
    EXPECT_EQ(cell->competitionBadgeView(), nullptr);
    EXPECT_EQ(badge->superview(), nullptr);
}

TEST_F(FriendListRowsTest, RightToLeftMirrorsTheRow) {
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    auto cell = QYFriendListTableViewCell::initWithFrame({});
    cell->setFriendSnapshotFormattingManagerAnimated(KSFriend::friendWithValues({.displayName = "Ann"}), nullptr, formatting, false);
    layOut(*cell, {0, 0, 375, 90});
    const double width = cell->contentView()->bounds().width();
    // The leading margin now counts from the right: a content view 375 wide gives 375 - 20 - 48 =
    // 307. The 20 and 48 are the sizes of a 375 point screen, which this test does not configure
    // itself.
    EXPECT_EQ(cell->ringView()->frame().x(), width - 20 - 48);
}

TEST_F(FriendListRowsTest, MeasuredHeightsComeFromOneSizingRow) {
    auto sizing = QYFriendListTableViewCell::_sizingCell();
    // Each height is this scaled 16 plus the last baseline of the mode. If the font left 16
    // unscaled, mode 0 would give 16 + 84 = 100.
    const double body = UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->_scaledValueForValue(16);
    const double names = QYFriendListTableViewCell::measuredHeightWithDisplayModeFormattingManager(0, formatting);
    EXPECT_DOUBLE_EQ(names, body + 84);
    EXPECT_DOUBLE_EQ(QYFriendListTableViewCell::measuredHeightWithDisplayModeFormattingManager(5, formatting), body + 70);
    EXPECT_DOUBLE_EQ(QYFriendListTableViewCell::measuredHeightWithDisplayModeFormattingManager(4, formatting), body + 76);
    // Three measurements in different modes must not have replaced the sizing cell fetched at the
    // start.
    EXPECT_EQ(QYFriendListTableViewCell::_sizingCell(), sizing);
    EXPECT_EQ(QYFriendListTableViewCell::preferredHeight(), 100);
}

TEST_F(FriendListRowsTest, CompetitionRowPlacesScoreStageAndChevronAndMirrors) {
    struct Case { double screenWidth, side, column; };
    for (const auto& c : {Case{320, 17, 147}, Case{375, 20, 173}, Case{414, 22, 187}}) {
        UXScreenTesting::configureMainScreen({c.screenWidth, 700}, 2);
        auto cell = QYFriendListCompetitionTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "c");
        const auto& configuration = *cell->configuration();
        EXPECT_EQ(configuration.sideMargin(), c.side);
        // The score view gets its column less the side and middle margins: at 375 that is 173 - 20
        // = 153, less the minimum middle margin.
        EXPECT_EQ(configuration.opponentScoreViewWidth(), c.column - c.side - configuration.minimumMiddleMargin());
    }
    auto running = KSCompetition::competitionWithValues({.stage = KSCompetitionStage::Active, .startDate = KQDate::now()});
    auto ann = KSFriend::friendWithValues({.displayName = "Ann", .competitions = {running}});
    auto cell = QYFriendListCompetitionTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "c");
    cell->setFriend(ann);
    EXPECT_EQ(cell->scoreView()->competition(), running);
    EXPECT_EQ(cell->daysRemainingLabel()->text(), ann->ks_competitionStageString());
    EXPECT_EQ(cell->accessibilityIdentifier(), "friend_competition_row_" + ann->UUID().UUIDString());
    // The chevron is a view of the cell's own, so the standard accessory stays off.
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::None);

    layOut(*cell, {0, 0, 414, 120});
    const auto& stage = *cell->daysRemainingLabel();
    const auto& chevron = *cell->chevronView();
    EXPECT_EQ(cell->scoreView()->frame(), GRRect(0, 0, 414, 120));
    EXPECT_DOUBLE_EQ(stage.frame().y() + stage.firstBaseline(), stage.font()->_scaledValueForValue(21));
    // The screen is still the 414 one from the loop, whose side margin is 22. The stage label and
    // chevron keep 20 all the same, so their inset is not that margin.
    EXPECT_EQ(stage.frame().maxX(), 414 - 20);
    const double last = stage.frame().y() + stage.lastLineBaseline();
    // The chevron is centred between the stage text and the row's bottom. With a last baseline of
    // 21 it would span 64 to 77, leaving 43 on either side.
    EXPECT_DOUBLE_EQ(chevron.frame().y() - last, 120 - chevron.frame().maxY());
    EXPECT_EQ(chevron.frame().maxX(), 414 - 20);
    EXPECT_EQ(chevron.frame().size, GRSize(8, 13));
    EXPECT_EQ(chevron.tintColor(), ks_lightCompetitionGold());

    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    // The same cell and frame are laid out again, so the direction has to be read at layout and
    // not only at creation.
    layOut(*cell, {0, 0, 414, 120});
    EXPECT_NEAR(stage.frame().x(), 20, 1e-9) << "mirrored by subtraction";
    EXPECT_EQ(chevron.frame().x(), 20);
    // A horizontal scale of -1 flips the drawing so that the chevron points the other way.
    EXPECT_EQ(chevron.transform(), GRAffineTransform::scale(-1, 1));
}

}  // namespace
