// The award screens inside the history's day screen, through the installed
// makers: the day's awards make the real strip row, and a tap on a badge
// pushes the real detail with its transition while the badge hides.

#include <gtest/gtest.h>

#include "fitness/awards/QYAchievementDetailViewController.h"
#include "fitness/awards/QYAwardScreensInDayView.h"
#include "fitness/awards/QYHorizontalScrollingAchievementsTableViewCell.h"
#include "fitness/history/ActivityDayViewController.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/kits/achievements/JEHTesting.h"
#include "platform/kits/fitnessinterface/KVUIActivityQueries.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// The history tab's navigation controller asks the day screen; this stands in for it.
struct AskTheDayScreen : UXNavigationControllerDelegate {
    // Held weakly, so the delegate does not keep the screen alive; once the screen is gone the
    // answer is a null animator.
    std::weak_ptr<ActivityDayViewController> screen;
    std::shared_ptr<UXViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UXNavigationController& navigation, UXNavigationControllerOperation operation, const std::shared_ptr<UXViewController>& from,
        const std::shared_ptr<UXViewController>& to) override {
        auto day = screen.lock();
        return day ? day->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(navigation, operation, from, to)
                   : nullptr;
    }
};

class AwardScreensInDayViewTest : public KQTestEnvironment {
protected:
    // Makers are emptied before each test, so a test that wants the real award screens must
    // install them itself. The chart answer is scripted before any day screen is built.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        KVUIActivityQueriesTesting::setChartAnswer({0, 0, false});
        ActivityDaySetScreenMakers({});
    }
    // The makers are set through a free function and do not belong to this fixture, so they are
    // cleared here to keep them from reaching the next test.
    void TearDown() override {
        ActivityDaySetScreenMakers({});
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
};

TEST_F(AwardScreensInDayViewTest, ADaysAwardOpensItsDetailFromTheRealStrip) {
    // Installed before the screen is built, so the real makers are in place whenever it asks for
    // one.
    QYInstallAwardScreensInActivityDayView();
    // Goes back 3 × 86400 = 259200 seconds, then to the start of that day.
    auto day = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now().dateByAddingTimeInterval(-3 * 86400));
    auto formatting = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(
        KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(store)), store);
    // The achievements provider is null, so the only awards on this screen are the ones the test
    // passes in below.
    auto screen = ActivityDayViewController::
        initWithDateModelWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
            day, KVUIModel::initWithHealthStore(store),
            QYWorkoutsListDataProvider::initWithHealthStoreQueryManager(store, _XJAnchoredObjectQueryManager::initWithHealthStore(store)),
            QYActivityChartDataCache::init(), formatting, nullptr, QAUIBadgeImageFactory::init());
    auto navigation = UXNavigationController::initWithRootViewController(screen);
    auto asker = std::make_shared<AskTheDayScreen>();
    asker->screen = screen;
    navigation->setDelegate(asker);
    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    runUntilIdle();

    screen->_updateAchievements({JEHTesting::makeAchievement({.uniqueName = "Perfect Week"})});
    const auto& rows = screen->rowTypesForIndexPathRow();
    EXPECT_NE(std::find(rows.begin(), rows.end(), ActivityRowType::Achievements), rows.end());
    ASSERT_TRUE(screen->achievementsCell());
    auto row = kq::as<QYHorizontalScrollingAchievementsTableViewCell>(screen->achievementsCell()->tableViewCell());
    // The cast gives null for another kind of cell, so this shows that the installed maker built
    // the row.
    ASSERT_TRUE(row);
    // Sized and laid out by hand so that the strip has a cell for item 0 to hand over.
    row->setFrame({0, 0, 375, 124});
    row->layoutIfNeeded();
    // The badge view is kept from before the tap, so the hidden checks below look at the same view
    // throughout.
    auto badge = QYAchievementCollectionViewCellView(row->achievementsView()->_cellForItem(0));
    ASSERT_TRUE(badge);

    row->achievementsView()->_selectItem(0);
    // The detail is on top of the stack as soon as the tap returns; only the transition needs the
    // idle run further down.
    auto detail = kq::as<QYAchievementDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->achievement()->achievementTemplate()->uniqueName(), "Perfect Week");
    auto animator = std::dynamic_pointer_cast<QYAchievementDetailTransitionAnimator>(screen->transitionAnimator());
    ASSERT_TRUE(animator);
    // The animator works from the very row that was tapped.
    EXPECT_EQ(animator->conversionView(), row);
    runUntilIdle();
    // The badge stays hidden while the detail is shown, and comes back only once the pop has run
    // to its end.
    EXPECT_TRUE(badge->isHidden());
    navigation->popViewControllerAnimated(true);
    runUntilIdle();
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(navigation->topViewController(), screen);
}

}  // namespace
