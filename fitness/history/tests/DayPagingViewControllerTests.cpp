// The day pager: no page after today and always one before, swipes that set
// the shared date (and one abandoned halfway that forgets its page), pages
// that follow the date by sender, the settle report, scrolling blocked until
// the end, the share sheet and share-on-load, and launch-image mode. The
// clock starts on Thursday 1 January 2026, UTC.

#include <gtest/gtest.h>

#include "fitness/history/DayPagingViewController.h"
#include "fitness/history/MonthViewController.h"
#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessDateCache.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Builds one pager over a store and a date cache kept by the fixture, lays it out and counts
// settle reports. A test moves the date by a swipe, through the cache or with a bare notification,
// then reads the displayed page. A move made through the cache shows its new page at once but
// finishes only when the main queue runs, so checks before runUntilIdle see the state in mid-move.
class DayPagerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        ASSERT_TRUE(installFitnessTestBundle(root(), {}));
        store = XJHealthStore::init();
        dateCache = FitnessDateCache::init();
        pager = make();
        pager->view()->setFrame({0, 0, 375, 667});
        // The layout callback is called by hand, as the pager is in no window yet; from here on
        // the tests count on a displayed page.
        pager->viewWillLayoutSubviews();
        // The closure captures the fixture, so TearDown has to remove this observer before the
        // fixture is destroyed. Reports posted before this point are not counted.
        settleToken = KQNotificationCenter::defaultCenter().addObserverForName(
            "DayPagingViewControllerDayDidSettleNotification", nullptr, nullptr, [this](const KQNotification&) { ++settled; });
    }
    void TearDown() override {
        KQNotificationCenter::defaultCenter().removeObserver(settleToken);
        // Undoes the launch-image test's setting here, because TearDown runs even when a test
        // stops at a failed assertion.
        UXApplicationTesting::setShouldMakeUIForDefaultPNG(false);
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    // Each pager gets its own providers and formatting but shares the fixture's store and date
    // cache, so two pagers follow one current date. The achievements provider and the badge
    // factory are null.
    std::shared_ptr<DayPagingViewController> make() {
        auto workouts =
            QYWorkoutsListDataProvider::initWithHealthStoreQueryManager(store, _XJAnchoredObjectQueryManager::initWithHealthStore(store));
        auto formatting = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(
            KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(store)), store);
        return DayPagingViewController::
            initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
                KVUIModel::initWithHealthStore(store), dateCache, workouts, QYActivityChartDataCache::init(), formatting, nullptr, nullptr);
    }
    // Takes the month first and defaults to 2026, so the December dates in these tests must name
    // 2025 to lie before today. The parts have to form a real date, as the result is dereferenced.
    static KQDate day(int64_t month, int64_t dayOfMonth, int64_t year = 2026) {
        KQDateComponents c;
        c.year = year, c.month = month, c.day = dayOfMonth;
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
    }
    // Needs a displayed page, so it cannot be used on a pager made in launch-image mode.
    KQDate shown() const { return pager->currentlyDisplayedDayViewController()->date(); }
    // Both ends belong to the range: one from today - 3 to today holds today, one from today - 1
    // to today - 1 does not.
    static void postSummaryChange(int64_t low, int64_t high) {
        KQDictionary info;
        info.set(std::string(kNotificationKeyActivitySummaryRange), KQArray{KQValue(low), KQValue(high)});
        KQNotificationCenter::defaultCenter().postNotificationName(FitnessActivitySummaryCacheChangedNotification, nullptr, info);
    }

    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<FitnessDateCache> dateCache;
    std::shared_ptr<DayPagingViewController> pager;
    KQObserverToken settleToken;
    int settled = 0;
};

TEST_F(DayPagerTest, SwipesSetTheDateAndAnAbandonedSwipeForgetsItsPage) {
    auto& pages = *pager->pageController();
    // The page passed in is null, so the answer has to come from the pager's own state.
    EXPECT_FALSE(pager->pageViewControllerViewControllerAfterViewController(pages, nullptr)) << "nothing after today";
    std::vector<const KQObject*> senders;
    // The closure fills a local vector by reference, so the token is removed before the test
    // returns.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        FitnessCurrentDateChangedNotification, nullptr, nullptr, [&](const KQNotification& n) { senders.push_back(n.object); });

    pages._swipe(false);  // back to 31 December
    EXPECT_EQ(shown(), dateCache->currentDate());
    EXPECT_TRUE(KQGregorianCalendar::currentCalendar()->isDateInSameDayAsDate(shown(), day(12, 31, 2025)));
    // One swipe gives exactly one date change, sent in the pager's own name.
    EXPECT_EQ(senders, (std::vector<const KQObject*>{pager.get()}));
    EXPECT_FALSE(pager->isScrollingBlocked()) << "unblocked by the end report";
    EXPECT_FALSE(pager->pendingDayViewController());
    // Forty more days lead from 31 December to 21 November 2025.
    for (int i = 0; i < 40; ++i) pages._swipe(false);
    EXPECT_TRUE(pager->pageViewControllerViewControllerBeforeViewController(pages, nullptr)) << "no earliest day";

    const KQDate before = dateCache->currentDate();
    // Since false swipes back, true starts towards a later day, which exists from here. The
    // pending page must be dropped and the block lifted although no page change took place, or
    // scrolling would stay blocked.
    pages._abandonSwipe(true);
    EXPECT_FALSE(pager->pendingDayViewController());
    EXPECT_FALSE(pager->isScrollingBlocked());
    // A pending page left over from the swipe could still set the date at this point, so the date
    // is compared with the one read before.
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillEnterForegroundNotification);
    EXPECT_EQ(dateCache->currentDate(), before) << "the foreground does not jump to a day never chosen";
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(DayPagerTest, PagesFollowTheDateBySenderAndSettleOnlyAfterAFinishedMove) {
    auto palette = UXViewController::init();
    // A plain controller is enough as a sender that is not the pager. 20 December lies before the
    // displayed 1 January, so the page comes in reverse.
    dateCache->setCurrentDateFrom(day(12, 20, 2025), palette.get());
    EXPECT_EQ(shown(), day(12, 20, 2025));
    EXPECT_EQ(pager->pageController()->lastDirection(), UXPageViewControllerNavigationDirection::Reverse);
    EXPECT_TRUE(pager->isScrollingBlocked()) << "until the move finishes";
    EXPECT_EQ(settled, 0);
    runUntilIdle();
    EXPECT_EQ(settled, 1);
    EXPECT_FALSE(pager->isScrollingBlocked());

    // 22 December is later than the displayed 20, so this move goes forward.
    dateCache->setCurrentDateFrom(day(12, 22, 2025), palette.get());
    EXPECT_EQ(pager->pageController()->lastDirection(), UXPageViewControllerNavigationDirection::Forward);
    auto page = pager->currentlyDisplayedDayViewController();
    // An equal date is not a later one, so the page installed again comes in reverse. This also
    // shows that an unchanged date does not stop a change without a sender from building a new
    // page.
    KQNotificationCenter::defaultCenter().postNotificationName(FitnessCurrentDateChangedNotification);  // same date, no sender
    EXPECT_NE(pager->currentlyDisplayedDayViewController(), page) << "installed once more";
    EXPECT_EQ(pager->pageController()->lastDirection(), UXPageViewControllerNavigationDirection::Reverse);

    const std::string backBefore = pager->navigationItem()->backBarButtonItem()->title();
    // Serves only as the sender of a date change, so all its arguments can be null.
    auto month = MonthViewController::
        initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    page = pager->currentlyDisplayedDayViewController();
    // 3 November lies in another month than 22 December, so the back title has to change while the
    // page object stays the same.
    dateCache->setCurrentDateFrom(day(11, 3, 2025), month.get());
    EXPECT_EQ(pager->currentlyDisplayedDayViewController(), page) << "the month screen's change only retitles";
    EXPECT_NE(pager->navigationItem()->backBarButtonItem()->title(), backBefore);
}

TEST_F(DayPagerTest, SharesImageThenTitleAndSharesOnLoadOnceOnTheFirstRangeHoldingToday) {
    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    window->setRootViewController(pager);
    // The sheet is presented from the pager, so the pager first goes into a visible window as its
    // root.
    window->makeKeyAndVisible();
    pager->setShouldShareWhenDataLoads(true);
    const int64_t today = ActivityCacheIndexForDate(KQDate::now());
    // Yesterday alone does not hold today, so the request must stay set for a later range.
    postSummaryChange(today - 1, today - 1);
    runUntilIdle();
    EXPECT_EQ(pager->shareRequests(), 0u);
    EXPECT_TRUE(pager->shouldShareWhenDataLoads());

    postSummaryChange(today - 3, today);
    EXPECT_EQ(pager->shareRequests(), 0u) << "queued after the notification";
    runUntilIdle();
    ASSERT_EQ(pager->shareRequests(), 1u);
    // The cast gives null for another kind of controller, so the assertion after it also checks
    // the type.
    auto sheet = kq::as<UXActivityViewController>(pager->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->activityItems().size(), 2u);
    EXPECT_TRUE(sheet->activityItems()[0].image);
    EXPECT_TRUE(sheet->activityItems()[1].text);
    // The earlier range used up the request, so a second range with today in it must not share
    // again.
    postSummaryChange(today, today);
    runUntilIdle();
    EXPECT_EQ(pager->shareRequests(), 1u);
}

TEST_F(DayPagerTest, AnyPairedWatchCountingFlightsTurnsTheFlagOnOnceForHeldLaterAndNewPagers) {
    auto registry = VXTestRegistry::init();
    registry->addDevice("Old watch", {"E5E86144-6C47-4545-8F52-A5D468C1DA85"});
    // One watch with the capability is enough; the other, which lists a different one, must not
    // turn the flag off.
    registry->addDevice("New watch", {XJFlightsClimbedWatchCapability});
    registry->startListening();
    auto held = pager->currentlyDisplayedDayViewController();
    EXPECT_FALSE(pager->isFlightsClimbedEnabled()) << "checked on activation, not at construction";

    // The pager's flag and the stored default are both set while this notification is delivered,
    // so they are checked before the queue runs.
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidBecomeActiveNotification, nullptr);
    EXPECT_TRUE(pager->isFlightsClimbedEnabled());
    EXPECT_TRUE(KQUserDefaults::standardUserDefaults()->boolForKey("FlightsClimbedDevicePairedKey"));
    EXPECT_FALSE(held->isFlightsClimbedEnabled()) << "held pages are told on the next main-queue turn";
    runUntilIdle();
    EXPECT_TRUE(held->isFlightsClimbedEnabled());
    // A page made after the change has the flag from the start, without waiting for a queue turn.
    EXPECT_TRUE(pager->newActivityDayViewControllerWithDate(day(12, 30, 2025))->isFlightsClimbedEnabled());
    EXPECT_TRUE(make()->isFlightsClimbedEnabled()) << "a later pager reads the stored flag";
    registry.reset();  // its connections end while the environment still runs
}

TEST_F(DayPagerTest, DaysShowInPortraitOnly) {
    auto navigation = UXNavigationController::initWithRootViewController(pager);
    // Asked through the navigation controller, which has to pass on the limit set by the pager at
    // its root.
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(navigation), UXInterfaceOrientationMask::Portrait);
    EXPECT_FALSE(pager->shouldAutorotate());
}

TEST_F(DayPagerTest, LaunchImageModeGivesTheBarePager) {
    // Has to come before make, since the mode takes effect while a pager is built; the fixture's
    // own pager was made without it.
    UXApplicationTesting::setShouldMakeUIForDefaultPNG(true);
    auto bare = make();
    EXPECT_FALSE(bare->pageController());
    EXPECT_FALSE(bare->currentlyDisplayedDayViewController());
    EXPECT_FALSE(bare->objects().dateCache);
    // The fixture's pager shares this cache, so only the bare one is checked for staying without a
    // page.
    dateCache->setCurrentDateFrom(day(12, 1, 2025), nullptr);  // observes nothing: no crash, no page
    EXPECT_FALSE(bare->currentlyDisplayedDayViewController());
}

}  // namespace
