// Where the friend detail's flow layout puts what the screen computed: the
// cells two to a row where two fit, the section insets, the headers above
// their sections and the footer lines below. In a file of its own: the
// collection's index path cannot meet the tables' that the messaging header brings.

#include <gtest/gtest.h>

#include "fitness/sharing/QYFriendDetailCollectionViewController.h"
#include "fitness/sharing/tests/SharingTestEnvironment.h"
#include "platform/kits/achievements/JEHAchievement.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewFlowLayout.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

using Screen = QYFriendDetailCollectionViewController;

class FriendDetailLayoutTest : public SharingTestEnvironment {};

TEST_F(FriendDetailLayoutTest, CellsSitTwoToARowWithTheSectionInsetsHeadersAndLines) {
    constexpr int64_t kIndex = 9000;
    const KQDate day = KQDate::now();
    XJActivitySummary::Values summary;
    summary.activeEnergyBurned = XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kcal"), 300);
    summary.activeEnergyBurnedGoal = XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kcal"), 400);
    auto snapshot = _XJFitnessFriendActivitySnapshot::snapshotWithValues(
        {.snapshotIndex = kIndex, .startDate = day, .activitySummary = XJActivitySummary::activitySummaryWithValues(summary), .wheelchairUse = 1});
    auto ann = KSFriend::friendWithValues(
        {.displayName = "Ann",
         .competitions = {KSCompetition::competitionWithValues({.stage = KSCompetitionStage::Active, .startDate = day})},
         .friendWorkouts = {{kIndex, {KSFriendWorkout::friendWorkoutWithValues({.activityType = 37})}}},
         .friendAchievements = {{kIndex,
                                 {KSFriendAchievement::friendAchievementWithValues(
                                     {.templateUniqueName = "CompetitionWinA", .earnedDateComponents = JEHDateComponentsForYearMonthDay(2024, 1, 2)})}}}});
    auto screen = Screen::
        initWithFriendListManagerFriendManagerFriendSnapshotSnapshotDateAchievementsDataProviderWorkoutDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
            services, ann, snapshot, day);
    auto navigation = UXNavigationController::initWithRootViewController(screen);
    auto window = UXWindow::init();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    UXTestDriver::layout(*window);
    auto view = std::dynamic_pointer_cast<UXCollectionView>(screen->collectionViewAsView());
    ASSERT_TRUE(view);
    auto layout = std::dynamic_pointer_cast<UXCollectionViewFlowLayout>(view->collectionViewLayout());
    ASSERT_TRUE(layout);
    auto frame = [&](int64_t section, int64_t item) {
        auto cell = view->cellForItemAtIndexPath({section, item});
        EXPECT_TRUE(cell) << section << "," << item;
        return cell ? cell->frame() : GRRect{};
    };
    const double width = view->bounds().width();
    ASSERT_GT(width, 0);

    // The rings and the date share the first row edge to edge; exercise and stand sit side by side inside the insets.
    EXPECT_EQ(frame(0, 0).origin, GRPoint(0, 0));
    EXPECT_EQ(frame(0, 1).origin, GRPoint(frame(0, 0).maxX(), 0));
    EXPECT_EQ(frame(0, 1).maxX(), width);
    ASSERT_LT(screen->sizeForItem(Screen::SectionExerciseAndStand, 0).width, width - 32) << "half-width goal cells";
    EXPECT_EQ(frame(5, 0).x(), Screen::kSideInset);
    EXPECT_EQ(frame(5, 1).y(), frame(5, 0).y());
    EXPECT_EQ(frame(5, 1).x(), frame(5, 0).maxX());
    EXPECT_EQ(frame(5, 0).size, screen->sizeForItem(5, 0));

    // Full-width rows start at the side inset; each section starts below the last one's footer line.
    EXPECT_EQ(frame(1, 0).x(), Screen::kSideInset);
    EXPECT_EQ(frame(9, 0).x(), 0) << "actions run edge to edge";
    for (const int64_t section : {4, 7, 8, 9}) {
        const int64_t previous = section - 1;
        double below = frame(previous, screen->numberOfItemsInSection(previous) - 1).maxY() + screen->insetForSection(previous).bottom +
                       screen->referenceSizeForFooterInSection(previous).height + screen->referenceSizeForHeaderInSection(section).height;
        EXPECT_DOUBLE_EQ(frame(section, 0).y(), below) << section;
    }
    EXPECT_GT(screen->insetForSection(Screen::SectionAwards).bottom, 0) << "the awards' bottom inset is part of the sum";

    // What the screen hands each cell fills it, so the goals' texts and the action rows have their room.
    for (const int64_t section : {Screen::SectionMove, Screen::SectionExerciseAndStand, Screen::SectionStepsAndDistance, Screen::SectionActions})
        for (int64_t item = 0; item < screen->numberOfItemsInSection(section); ++item) {
            auto shown = screen->itemView(section, item);
            ASSERT_TRUE(shown) << section << "," << item;
            EXPECT_EQ(shown->frame().size, frame(section, item).size) << section << "," << item;
            UXTestDriver::layout(*window);
            for (const auto& subview : shown->subviews()) {
                auto labels = subview->subviews();
                labels.push_back(subview);
                for (const auto& view : labels)
                    if (auto label = std::dynamic_pointer_cast<UXLabel>(view); label && !label->text().value_or("").empty()) {
                        EXPECT_GT(label->frame().width(), 0) << *label->text();
                        EXPECT_GT(label->frame().height(), 0) << *label->text();
                    }
            }
        }

    // The headers and lines are views the layout placed: the score title above the score, a line under the goals.
    auto header = layout->layoutAttributesForSupplementaryViewOfKindAtIndexPath(UXCollectionElementKindSectionHeader, {1, 0});
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame, GRRect(0, frame(0, 0).maxY(), width, 30));
    EXPECT_EQ(frame(1, 0).y(), header->frame.maxY());
    auto footer = layout->layoutAttributesForSupplementaryViewOfKindAtIndexPath(UXCollectionElementKindSectionFooter, {4, 0});
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->frame, GRRect(0, frame(4, 0).maxY(), width, 0.5));
    EXPECT_FALSE(layout->layoutAttributesForSupplementaryViewOfKindAtIndexPath(UXCollectionElementKindSectionHeader, {0, 0}))
        << "a zero-height header places nothing";
    bool scoreTitleShown = false;
    for (const auto& supplementary : view->visibleSupplementaryViews())
        for (const auto& subview : supplementary->subviews())
            for (const auto& inner : subview->subviews())
                if (auto label = std::dynamic_pointer_cast<UXLabel>(inner)) scoreTitleShown |= label->text() == "Competition";
    EXPECT_TRUE(scoreTitleShown);
}

}  // namespace
