// A tap on an award of the friend detail's strip: the award's detail, with
// the badge's transition for that push and its pop only. In a file of its
// own: the strip's cells are collection cells, whose index path cannot meet
// the tables' that the messaging header brings.

#include <gtest/gtest.h>

#include "fitness/awards/QYAchievementDetailViewController.h"
#include "fitness/awards/QYHorizontalScrollingAchievementsDataSource.h"
#include "fitness/sharing/QYFriendDetailCollectionViewController.h"
#include "fitness/sharing/tests/SharingTestEnvironment.h"
#include "platform/kits/achievements/JEHAchievement.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Adds nothing to the shared environment, but gives the test its own suite name and the services
// and runUntilIdle() it uses.
class FriendDetailAwardsTest : public SharingTestEnvironment {};

TEST_F(FriendDetailAwardsTest, AnAwardOpensItsDetailAndOnlyThatTransitionIsTheBadges) {
    // The friend's awards are stored by index, and the snapshot carries the same index. This
    // shared number is what makes the one award appear in sortedAchievements().
    constexpr int64_t kIndex = 9000;
    auto award = KSFriendAchievement::friendAchievementWithValues(
        {.templateUniqueName = "CompetitionWinA", .earnedDateComponents = JEHDateComponentsForYearMonthDay(2024, 1, 2)});
    auto ann = KSFriend::friendWithValues({.displayName = "Ann", .friendAchievements = {{kIndex, {award}}}});
    auto screen = QYFriendDetailCollectionViewController::
        initWithFriendListManagerFriendManagerFriendSnapshotSnapshotDateAchievementsDataProviderWorkoutDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
            services, ann, _XJFitnessFriendActivitySnapshot::snapshotWithValues({.snapshotIndex = kIndex}), KQDate::now());
    auto navigation = UXNavigationController::initWithRootViewController(screen);
    auto window = UXWindow::init();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    UXTestDriver::layout(*window);
    ASSERT_EQ(screen->sortedAchievements().size(), 1u);

    // A fresh cell stands for the tapped one, so the test calls the handler directly and does not
    // need the strip to have laid out its cells.
    auto cell = QYAchievementCollectionViewCell::init();
    screen->achievementsViewDidTapAchievementCell(screen->sortedAchievements()[0], cell);
    runUntilIdle();
    auto detail = std::dynamic_pointer_cast<QYAchievementDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    auto delegate = navigation->delegate();
    ASSERT_TRUE(delegate) << "the screen stays the navigation delegate";
    // Asks the delegate as the navigation controller would and reduces the answer to yes or no;
    // null means that the standard transition is used.
    auto transition = [&](UXNavigationControllerOperation operation, const std::shared_ptr<UXViewController>& from,
                          const std::shared_ptr<UXViewController>& to) {
        return delegate->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(*navigation, operation, from, to) !=
               nullptr;
    };
    EXPECT_TRUE(transition(UXNavigationControllerOperation::Push, screen, detail));
    // The same operation from the same screen, but to some other controller, must get no badge
    // transition. This shows that the answer depends on the destination and not just on the push.
    EXPECT_FALSE(transition(UXNavigationControllerOperation::Push, screen, UXViewController::init()));
    EXPECT_TRUE(transition(UXNavigationControllerOperation::Pop, detail, screen));

    // Once back, nothing holds the screen but its stack.
    std::weak_ptr<QYFriendDetailCollectionViewController> gone = screen;
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    // Popping removes the detail but leaves the screen as the root, so the stack is replaced as
    // well. Then the two local references go; if the badge transition or the detail still held the
    // screen, the weak pointer would not expire.
    navigation->setViewControllersAnimated({UXViewController::init()}, false);
    screen.reset();
    detail.reset();
    runUntilIdle();
    EXPECT_TRUE(gone.expired());
}

}  // namespace
