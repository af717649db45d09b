// The trophy case in a navigation controller of the key window, over a
// provider fed by scripted deliveries: the loading overlay, reloads on unit
// and wheelchair changes, and badge taps that push the detail with the
// animator while the tapped cell hides its badge.

#include <gtest/gtest.h>

#include "fitness/awards/QYAchievementsCollectionViewCell.h"
#include "fitness/awards/QYTrophyCaseViewController.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/achievements/JEHTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Each test starts with the controller's view loaded but not on screen, so it can choose whether
// awards arrive before or after show().
class TrophyCaseTest : public KQTestEnvironment {
protected:
    // The screen, time zone and clock are set before build(), so the provider and the controller
    // come up under them.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        KQIntlTesting::setSystemTimeZoneName("UTC");
        advance(12 * 3600);
        build();
    }

    // A second trophy case within the same test root, for a test that needs
    // the tab fresh again.
    void build() {
        // Fetching starts here because deliver() needs the provider's current query. The store and
        // the wheelchair cache are kept between builds; everything else is replaced.
        provider = QYAchievementsDataProvider::initWithHealthStore(store);
        provider->startFetching();
        trophies = QYTrophyCaseViewController::initWithBadgeImageFactoryFormattingManager(
            QAUIBadgeImageFactory::init(), KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(store)));
        trophies->setDataProvider(provider);
        trophies->setWheelchairUseCache(wheelchair);
        navigation = UXNavigationController::initWithRootViewController(trophies);
        // Loads the view without making it appear. The loading overlay is therefore already in
        // place for the tests to check, while the appearance work waits for show().
        trophies->loadViewIfNeeded();
    }

    // Making the window key and visible is what lets the controller appear. The pending work is
    // then run to its end, so callers see the settled state.
    void show() {
        window = UXWindow::initWithFrame({0, 0, 375, 667});
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        runUntilIdle();
    }

    // Goes to the query of the latest provider, so after a second build() the earlier one gets
    // nothing. The queue is drained before returning, which also finishes any animation that the
    // delivery starts.
    void deliver(JEHQuery::Delivery kind, std::vector<JEHAchievementRef> list) {
        JEHTesting::deliver(provider->currentQuery(), kind, std::move(list));
        runUntilIdle();
    }

    // The overlay counts as shown for as long as it sits in the controller's view, whatever its
    // alpha. It becomes false only when the overlay is removed after the fade.
    bool overlayShown() const { return trophies->loadingView()->superview() == trophies->view(); }

    KQDateComponents yesterday = AchievementDateComponentsForCacheIndex(9130);
    // Must stay above the wheelchair cache: members are initialised in the order of declaration,
    // and the cache is made from this store.
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<XJWheelchairUseCharacteristicCache> wheelchair = XJWheelchairUseCharacteristicCache::initWithHealthStore(store);
    std::shared_ptr<QYAchievementsDataProvider> provider;
    std::shared_ptr<QYTrophyCaseViewController> trophies;
    std::shared_ptr<UXNavigationController> navigation;
    std::shared_ptr<UXWindow> window;
};

TEST_F(TrophyCaseTest, TheOverlayFadesAfterTheFirstAwardsWhetherTheyCameBeforeOrAfterTheTabShowed) {
    EXPECT_EQ(trophies->navigationItem()->title(), "Awards");
    // The test never sets this delegate, so the controller must have made itself the navigation
    // controller's delegate. The cast gives both pointers the same type for the comparison.
    EXPECT_EQ(navigation->delegate().get(), static_cast<UXNavigationControllerDelegate*>(trophies.get()));
    EXPECT_FALSE(trophies->recentAndRelevantCollectionView()->showsHorizontalScrollIndicator());
    EXPECT_FALSE(trophies->recentAndRelevantCollectionView()->superview());

    // The false case goes first because it can use the controller that SetUp already built. The
    // true case then needs a fresh one whose overlay is still up.
    for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "loaded before the tab showed" : "loaded after");
        if (before) {
            build();
        }
        ASSERT_TRUE(overlayShown());
        EXPECT_EQ(trophies->spinner()->activityIndicatorViewStyle(), UXActivityIndicatorViewStyle::WhiteLarge);
        EXPECT_TRUE(trophies->spinner()->isAnimating());
        // Without this, the fade from the first round would be counted again in the second.
        UXAnimationTesting::clearRecords();
        auto award = JEHTesting::makeAchievement({.uniqueName = "A", .earnedDays = {yesterday}});
        if (before) {
            deliver(JEHQuery::Delivery::Initial, {award});
            EXPECT_TRUE(overlayShown());  // nobody listens before the view appears
            show();
        } else {
            show();
            // A first delivery without awards does not count as loaded.
            deliver(JEHQuery::Delivery::Initial, {});
            EXPECT_TRUE(overlayShown());
            EXPECT_TRUE(trophies->spinner()->isAnimating());
            EXPECT_TRUE(UXAnimationTesting::recordsChanging(*trophies->loadingView(), "alpha").empty());
            // The awards come as an update this time, after an empty first delivery, so any
            // delivery with awards must be able to end the loading state.
            deliver(JEHQuery::Delivery::Updated, {award});
        }
        EXPECT_FALSE(trophies->spinner()->isAnimating());
        auto fades = UXAnimationTesting::recordsChanging(*trophies->loadingView(), "alpha");
        // Exactly one fade is expected in both orders. It waits 0.2 s and then takes 0.2 s.
        ASSERT_EQ(fades.size(), 1u);
        EXPECT_DOUBLE_EQ(fades[0].duration, 0.2);
        EXPECT_DOUBLE_EQ(fades[0].delay, 0.2);
        EXPECT_TRUE(UXHasOption(fades[0].options, UXViewAnimationOptions::CurveEaseOut));
        EXPECT_EQ(std::get<double>(fades[0].changeOf(*trophies->loadingView(), "alpha")->to), 0);
        // Checks removal and not just transparency: the overlay has left the view by the time the
        // queue is idle.
        EXPECT_FALSE(overlayShown());
    }
}

TEST_F(TrophyCaseTest, UnitChangesReloadBothViewsAndWheelchairChangesReachTheWording) {
    show();
    // The counts are taken after show(), since appearing may itself reload the views. The checks
    // then look for exactly one more reload in each.
    const int strip = trophies->recentAndRelevantCollectionView()->_reloadCount();
    const int grid = trophies->mainCollectionView()->_reloadCount();
    KQNotificationCenter::defaultCenter().postNotificationName(kKVUIFitnessUnitPreferencesDidChangeNotification);
    runUntilIdle();
    EXPECT_EQ(trophies->recentAndRelevantCollectionView()->_reloadCount(), strip + 1);
    EXPECT_EQ(trophies->mainCollectionView()->_reloadCount(), grid + 1);

    EXPECT_FALSE(trophies->localizationProvider()->isWheelchairUser());
    // The change is made on the cache that was handed to the controller, and must travel from
    // there to the provider of the wording.
    wheelchair->wheelchairUseChanged(true);
    runUntilIdle();
    EXPECT_TRUE(trophies->localizationProvider()->isWheelchairUser());
}

TEST_F(TrophyCaseTest, ABadgeTapPushesTheDetailAndHidesTheCellsBadgeWhileItShows) {
    show();
    // Neither controller in this transition is an award detail, so the answer must be null, which
    // leaves the navigation controller to its standard transition.
    EXPECT_FALSE(trophies->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        *navigation, UXNavigationControllerOperation::Push, trophies, trophies));

    // A finger on the recent strip's badge.
    auto earned = JEHTesting::makeAchievement({.uniqueName = "Earned", .earnedDays = {yesterday}});
    deliver(JEHQuery::Delivery::Initial, {earned});
    auto strip = trophies->recentAndRelevantCollectionView();
    auto tapped = kq::as<QYAchievementsCollectionViewCell>(strip->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(tapped);
    // The tap is aimed by position, so the cells need their final frames before the point is
    // worked out.
    UXTestDriver::layout(*window);
    // Aims at the middle of the cell. Converting to a null view gives window coordinates, which is
    // what the tap is made in.
    UXTestDriver::tap(tapped->convertPointToView({tapped->bounds().width() / 2, tapped->bounds().height() / 2}, nullptr));
    // The queue has not run since the tap, so the detail must be on the stack at once while the
    // transition is still under way.
    auto detail = kq::as<QYAchievementDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->achievement(), earned);
    EXPECT_FALSE(detail->formatter()->formatsForFriend());
    ASSERT_TRUE(trophies->transitionAnimator());
    EXPECT_TRUE(trophies->transitionAnimator()->shouldPlayFlipInAnimation());
    EXPECT_TRUE(log().contains("Presenting detail for achievement <JEHAchievement"));
    EXPECT_TRUE(log().contains("badgeRect {{"));
    EXPECT_FALSE(tapped->badgeHidden());  // the badge still flies
    runUntilIdle();
    // The cell hides its badge only when the push has finished, and shows it again after the pop.
    // Otherwise the badge would be missing, or visible twice, during the flight.
    EXPECT_TRUE(tapped->badgeHidden());
    navigation->popViewControllerAnimated(true);
    runUntilIdle();
    EXPECT_FALSE(tapped->badgeHidden());
    EXPECT_EQ(navigation->topViewController(), trophies);

    // An unearned award does not flip in; every question gets the newest animator.
    auto cell = QYAchievementsCollectionViewCell::initWithFrame({0, 0, 100, 140});
    trophies->presentDetailForAchievementBadgeRectConversionViewCell(JEHTesting::makeAchievement({.uniqueName = "Open"}), {10, 10, 80, 80},
                                                                     cell->contentView(), cell);
    auto animator = trophies->transitionAnimator();
    EXPECT_FALSE(animator->shouldPlayFlipInAnimation());
    // The kind of operation plays no part in the answer, nor does a null source controller: as
    // long as the detail is involved, the latest animator is returned.
    for (auto operation : {UXNavigationControllerOperation::None, UXNavigationControllerOperation::Push, UXNavigationControllerOperation::Pop})
        EXPECT_EQ(trophies->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(*navigation, operation,
                                                                                                                  nullptr, detail),
                  animator);
    runUntilIdle();
    EXPECT_TRUE(cell->badgeHidden());
}

}  // namespace
