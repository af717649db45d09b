// The fitness app's delegate against the scripted health store on the
// virtual clock: the goal wait, the tabs, quick actions, URLs, the badge,
// the fitness-week exit and the internal data-collection prompt.

#include <gtest/gtest.h>

#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/RizaravUviZizezuza.h"
#include "fitness/workouts/QYWorkoutDetailViewController.h"
#include "platform/core/KQProcessExit.h"
#include "platform/kits/fitnessinterface/KVUIActivityKeys.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJCalorieGoal.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJObject.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplicationLaunchOptions.h"
#include "platform/ui/UXButton.h"

namespace {

// Each test prepares its defaults, install flags and screen makers first and then calls launch()
// itself, because SetUp makes the delegate but does not launch it. State set after launch() is not
// seen by the launch path.
class AppDelegateTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        delegate = RizaravUviZizezuza::init();
        // The application needs its delegate before any test sends it quick actions, URLs or user
        // activities, since those go in through the shared application and not through the
        // delegate.
        UXApplication::sharedApplication()->setDelegate(delegate);
    }
    void TearDown() override {
        // The hook and the install flags are set through static calls, not on the fixture, so they
        // are put back here for the next test. The exit hook of the fitness-week test also
        // captures a local of that test's body by reference, which is gone by now.
        KQSetProcessExitHookForTesting({});
        XJHealthStoreTesting::setInstallBehavior(false, false, false, false);
        // The fixture gives up its delegate before the base environment goes down, the reverse of
        // the order in SetUp.
        delegate.reset();
        KQTestEnvironment::TearDown();
    }
    static XJObjectRef goal() {
        // The goal type comes back as a more general object type, while the sample factory takes a
        // quantity type, hence the checked cast; it gives null if the goal were ever not a
        // quantity.
        auto type = std::dynamic_pointer_cast<const XJQuantityType>(XJCalorieGoalType());
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            type, XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kcal"), 500), KQDate::now(), KQDate::now(), {});
    }
    // Stores the same flag the app writes once a goal has arrived, so a launch builds the tabs at
    // once with no loading view. It has to come before launch(), which reads it.
    static void skipSplash() { KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), kQYShouldSkipSplashScreenKey); }
    // Calls the delegate directly so that its own answer can be checked. The answer is taken
    // before the queue is drained, so the work the launch queued has run by the time a test looks
    // at the result.
    bool launch(const KQDictionary& options = {}) {
        bool answer = delegate->applicationDidFinishLaunchingWithOptions(*UXApplication::sharedApplication(), options);
        runUntilIdle();
        return answer;
    }
    // Finds the selected controller by identity among the tabs. With no match it gives SIZE_MAX,
    // which fails a comparison with any real index. The tabs must have been built, as the tab bar
    // controller is dereferenced unchecked.
    size_t selectedTab() const {
        const auto& tabs = delegate->tabBarController()->viewControllers();
        auto selected = delegate->tabBarController()->selectedViewController();
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == selected) return i;
        return SIZE_MAX;
    }

    std::shared_ptr<RizaravUviZizezuza> delegate;
};

TEST_F(AppDelegateTest, FirstLaunchWaitsBehindTheSpinnerShowsTheSplashAndBuildsTheTabsWhenAGoalArrives) {
    EXPECT_TRUE(launch());
    ASSERT_TRUE(delegate->loadingView());
    EXPECT_FALSE(delegate->tabBarController());
    EXPECT_TRUE(delegate->loadingView()->splashMessageView()) << "no goals: the splash replaces the spinner";
    EXPECT_FALSE(delegate->loadingView()->indicatorView()->isAnimating());
    // While the app still waits for a goal it has not registered for the fitness-week signal.
    EXPECT_EQ(delegate->fitnessWeekRedefinedToken(), KQKelpra::kInvalidToken);

    // An error delivery as the store's queue makes one; then the goal reaches the running query's update handler,
    // which stops that query.
    auto query = XJAnchoredObjectQuery::initWithTypePredicateAnchorLimitResultsHandler(XJCalorieGoalType(), std::nullopt,
                                                                                       std::nullopt, 0, {});
    // The handler is called by hand with no objects and an error, using a query made just for this
    // call. The delegate must mark the query for a retry and stay behind the loading view, not
    // take the missing objects for a goal.
    delegate->_handleCalorieGoalQueryObjectsWithError(query, std::nullopt, KQError::errorWithDomain("test", 1));
    runUntilIdle();
    EXPECT_TRUE(delegate->shouldRetryQuery());
    EXPECT_FALSE(delegate->tabBarController());
    // Queries may have been stopped earlier, so the count is kept here and the check below asks
    // for growth, not for a fixed number.
    const size_t stopped = XJHealthStoreTesting::queriesStopped().size();
    XJHealthStoreTesting::addObjects({goal()});
    runUntilIdle();
    EXPECT_GT(XJHealthStoreTesting::queriesStopped().size(), stopped);
    EXPECT_FALSE(delegate->shouldRetryQuery());
    // The arrival of a goal is remembered, which is what lets the next launch skip the wait.
    EXPECT_TRUE(KQUserDefaults::standardUserDefaults()->boolForKey(kQYShouldSkipSplashScreenKey));
    ASSERT_TRUE(delegate->tabBarController());
    auto tabView = delegate->tabBarController()->view();
    // The loading view leaves over time on the virtual clock. After 0.6 seconds it must be gone
    // and the tab view back at its identity transform, with nothing left over from the transition.
    advance(0.6);
    EXPECT_FALSE(delegate->loadingView());
    EXPECT_TRUE(tabView->transform().isIdentity());
    // Made with the tabs but never started through the intro.
    EXPECT_EQ(delegate->navigationTracker()->state(), QYNavigationTracker::Idle);
}

TEST_F(AppDelegateTest, TheTabsTheirTagsTheSharingRootAndTheWindow) {
    skipSplash();
    EXPECT_TRUE(launch());
    EXPECT_FALSE(delegate->loadingView());
    const auto& tabs = delegate->tabBarController()->viewControllers();
    ASSERT_EQ(tabs.size(), 4u);
    EXPECT_EQ(tabs[0], delegate->navController());
    EXPECT_EQ(tabs[1], delegate->workoutsNavController());
    EXPECT_EQ(tabs[2], delegate->achievementsNav());
    EXPECT_EQ(tabs[3], delegate->sharingNavigationController());
    // Each navigation controller carries its tab number as a tag, and the tags must agree with the
    // order in the tab bar: 0 history, 1 workouts, 2 awards, 3 sharing.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(qy_activityTab(*std::static_pointer_cast<UXNavigationController>(tabs[i])), i);
    // History opens on today's page over the month view; workouts on the full list.
    const auto& history = delegate->navController()->viewControllers();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0], delegate->monthVC());
    EXPECT_TRUE(std::dynamic_pointer_cast<DayPagingViewController>(history[1]));
    const auto& workouts = delegate->workoutsNavController()->viewControllers();
    ASSERT_EQ(workouts.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<QYWorkoutsListViewController>(workouts[1]));
    EXPECT_EQ(delegate->window()->_accessibilityInterfaceStyleIntent(), 2);
    EXPECT_TRUE(delegate->window()->tintColor()->isEqual(*UXColor::colorWithRedGreenBlueAlpha(1, 19 / 255.0, 83 / 255.0, 1)));
    const auto& sublayers = delegate->tabBarController()->tabBar()->layer()->sublayers();
    ASSERT_FALSE(sublayers.empty());
    // The hairline is the last sublayer, so it draws above the bar's other layers: as wide as the
    // window and half a point high, along the top edge.
    EXPECT_EQ(sublayers.back()->frame(), (GRRect{0, 0, delegate->window()->frame().width(), 0.5}));
    EXPECT_NE(delegate->fitnessWeekRedefinedToken(), KQKelpra::kInvalidToken);
    EXPECT_EQ(delegate->navigationTracker()->state(), QYNavigationTracker::Running);

    const auto& items = UXApplication::sharedApplication()->shortcutItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->type(), kQYMonthViewShortcutItem);
    EXPECT_EQ(items[0]->icon()->templateImageName(), "history-icon");
    EXPECT_EQ(items[1]->type(), kQYWorkoutListShortcutItem);
    EXPECT_EQ(items[2]->type(), kQYSharingShortcutItem);
    EXPECT_EQ(items[2]->icon()->templateImageName(), "sharing-icon");
    EXPECT_EQ(items[3]->type(), kQYShareTodayActivityShortcutItem);
    EXPECT_EQ(items[3]->icon()->type(), UXApplicationShortcutIconTypeShare);
}

TEST_F(AppDelegateTest, TheDayScreensGetTheAwardStripTheAwardDetailAndTheWorkoutDetail) {
    // Clears the makers first, so that those found after the launch can only have been installed
    // by it and not left by an earlier test.
    ActivityDaySetScreenMakers({});
    skipSplash();
    EXPECT_TRUE(launch());
    const auto& makers = ActivityDayScreenMakersInUse();
    EXPECT_TRUE(makers.awardsCell);
    EXPECT_TRUE(makers.awardDetail);
    ASSERT_TRUE(makers.workoutDetail);
    auto workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate::now().dateByAddingTimeInterval(-3600), KQDate::now(),
                                                                      {}, {}, {});
    const auto& services = delegate->monthVC()->objects();
    EXPECT_TRUE(kq::as<QYWorkoutDetailViewController>(
        makers.workoutDetail(workout, services.model->healthStore(), services.model, services.workoutFormattingManager)));
    ActivityDaySetScreenMakers({});
}

TEST_F(AppDelegateTest, ALaunchQuickActionRunsAnswersFalseAndSkipsTheWeekRegistration) {
    skipSplash();
    // The shortcut turns the answer to false. The tabs are built and the tracker runs, yet the
    // fitness-week token stays invalid, so this path ends before that registration.
    EXPECT_FALSE(launch({{KQValue(UXApplicationLaunchOptionsShortcutItemKey), KQValue(kQYWorkoutListShortcutItem)}}));
    EXPECT_EQ(selectedTab(), 1u);
    EXPECT_EQ(delegate->fitnessWeekRedefinedToken(), KQKelpra::kInvalidToken);
    EXPECT_EQ(delegate->navigationTracker()->state(), QYNavigationTracker::Running);
}

TEST_F(AppDelegateTest, QuickActionsAndURLsGoToTheirTabs) {
    skipSplash();
    // Unlike a shortcut, a URL in the launch options still gives true, and history keeps its day
    // page above the month view.
    EXPECT_TRUE(launch({{KQValue(UXApplicationLaunchOptionsURLKey), KQValue("activitytoday://home")}}));
    EXPECT_EQ(selectedTab(), 0u);
    EXPECT_EQ(delegate->navController()->viewControllers().size(), 2u);

    auto app = UXApplication::sharedApplication();
    struct Case {
        std::string type;
        size_t tab;
    };
    // The order of the cases matters. The unknown type follows sharing and expects tab 3 because
    // it must leave the selection alone, though it is still answered with true. The month view
    // comes last so that the stack check after the loop sees its pop.
    for (const Case& c : std::vector<Case>{{kQYWorkoutListShortcutItem, 1}, {kQYAchievementsShortcutItem, 2},
                                            {kQYSharingShortcutItem, 3}, {"com.example.unknown", 3}, {kQYMonthViewShortcutItem, 0}}) {
        auto item = UXApplicationShortcutItem::initWithTypeLocalizedTitle(c.type, c.type);
        EXPECT_EQ(app->_performShortcutItem(*item), std::optional<bool>(true)) << c.type;
        runUntilIdle();
        EXPECT_EQ(selectedTab(), c.tab) << c.type;
    }
    EXPECT_EQ(delegate->navController()->viewControllers().size(), 1u) << "history pops to the month view";

    // Sharing today's rings: without today's summary the new pager shares when its data loads; with it,
    // the sheet comes on the next main-queue turn.
    auto share = [&] {
        // The queue is not drained here, so the caller can look at the pager before the sheet's
        // turn comes. If the top controller is not a day pager, the cast gives null and the
        // caller's assertion stops the test.
        app->_performShortcutItem(*UXApplicationShortcutItem::initWithTypeLocalizedTitle(kQYShareTodayActivityShortcutItem, "s"));
        return std::dynamic_pointer_cast<DayPagingViewController>(delegate->navController()->viewControllers().back());
    };
    auto pager = share();
    ASSERT_TRUE(pager);
    EXPECT_TRUE(pager->shouldShareWhenDataLoads());
    EXPECT_EQ(pager->shareRequests(), 0u);
    runUntilIdle();
    XJActivitySummary::Values today;
    // The summary holds nothing but its date. Being cached under today's index is enough for the
    // next share to find it, whatever its ring values.
    today.dateComponents = XJDateOfBirthComponentsFromDate(KQDate::now());
    FitnessActivitySummaryCache::sharedInstance()->setObjectForCacheIndex(XJActivitySummary::activitySummaryWithValues(today),
                                                                          ActivityCacheIndexForDate(KQDate::now()));
    // This is a new pager, so its count starts at zero and the single request below belongs to
    // this share alone.
    pager = share();
    ASSERT_TRUE(pager);
    EXPECT_FALSE(pager->shouldShareWhenDataLoads());
    runUntilIdle();
    EXPECT_EQ(pager->shareRequests(), 1u);

    struct URLCase {
        const char* url;
        bool answer;
        size_t tab;
    };
    // The history shows another day when the widget's link comes: the new page opens on that day.
    const KQDate yesterday(KQDate::now().timeIntervalSinceReferenceDate() - 86400);
    delegate->dateCache()->setCurrentDateFrom(yesterday, nullptr);
    // The first link is answered with true and leaves history selected from the share above. The
    // friend link moves to sharing, so the today link that follows has to change the tab back and
    // cannot pass by standing still.
    for (const URLCase& c : std::vector<URLCase>{{"https://example.com/x", true, 0},
                                                 {"rorovuz-kinloop://friend/x", false, 3},
                                                 {"activitytoday://home", false, 0}}) {
        EXPECT_EQ(app->_openURL(*KQURL::URLWithString(c.url)), c.answer) << c.url;
        runUntilIdle();
        EXPECT_EQ(selectedTab(), c.tab) << c.url;
    }
    // Opening the today link must not reset the date cache: the day chosen before it stays
    // current.
    EXPECT_EQ(delegate->dateCache()->currentDate(), yesterday);
    EXPECT_NE(delegate->navController()->viewControllers().back(), pager);
    EXPECT_TRUE(std::dynamic_pointer_cast<DayPagingViewController>(delegate->navController()->viewControllers().back()));
    EXPECT_TRUE(app->_continueUserActivity(UXUserActivity(KVUIActivityCrossDeviceKey, {})));
    EXPECT_EQ(selectedTab(), 0u);
}

TEST_F(AppDelegateTest, TheFitnessWeekSignalEndsTheProcessWithStatusZero) {
    std::optional<int> status;
    // The hook records the code in place of a real exit, which would end the test run. An empty
    // status at the end would mean the exit was never asked for.
    KQSetProcessExitHookForTesting([&status](int code) { status = code; });
    skipSplash();
    // A plain launch is needed here, since a launch by quick action does not register for the
    // signal.
    launch();
    KQKelpra::post(kXJFirstDayOfFitnessWeekDidChangeNotification);
    runUntilIdle();
    EXPECT_EQ(status, std::optional<int>(0));
}

TEST_F(AppDelegateTest, TheSharingBadgeShowsPendingRequestsAndZeroClearsIt) {
    skipSplash();
    launch();
    auto item = delegate->tabBarController()->tabBarItemForViewController(delegate->sharingNavigationController());
    // Three comes before zero so that the second pass has a badge to clear; zero must give no
    // badge at all, not the text "0".
    for (auto [count, badge] : std::vector<std::pair<int64_t, std::optional<std::string>>>{{3, "3"}, {0, std::nullopt}}) {
        // The count is set before the change is posted, because the post is what makes the app
        // read it.
        KSTesting::setFlags(*delegate->friendListManager(), {.totalNumberOfPendingRequests = count});
        KSTesting::postFriendListChanged(*delegate->friendListManager());
        runUntilIdle();
        EXPECT_EQ(item->badgeValue(), badge) << count;
    }
    // The badge in the move colour with black text.
    ASSERT_TRUE(item->badgeColor());
    EXPECT_TRUE(item->badgeColor()->isEqual(*KVUIMetricColors::energyColors()->nonGradientTextColor()));
    const auto text = item->badgeTextAttributesForState(UXControlState::Normal);
    ASSERT_TRUE(text && text->foregroundColor);
    EXPECT_TRUE(text->foregroundColor->isEqual(*UXColor::blackColor()));
}

TEST_F(AppDelegateTest, InternalInstallsAskOnceAndMoveTheOldAnswer) {
    XJHealthStoreTesting::setInstallBehavior(true, false, false, false);
    // The old answer sits in the standard defaults under the legacy key. It must be there before
    // the launch, which moves it to the shared domain and then finds the question answered.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), kQYLegacyDataCollectionKey);
    skipSplash();
    launch();
    auto domain = KQUserDefaults::initWithSuiteName(kQYLifestyleDomain);
    EXPECT_TRUE(KQUserDefaults::standardUserDefaults()->objectForKey(kQYLegacyDataCollectionKey).isNil());
    EXPECT_EQ(domain->objectForKey(kQYFitnessDataCollectionKey), KQValue(true)) << "moved";
    EXPECT_FALSE(delegate->navController()->presentedViewController()) << "answered already";

    // With the legacy key already gone, removing the moved answer leaves none in either place, so
    // the direct call below has to ask.
    domain->removeObjectForKey(kQYFitnessDataCollectionKey);
    delegate->_showCoachingDataCollectionMessageIfNeeded();
    auto alert = std::dynamic_pointer_cast<UXAlertController>(delegate->navController()->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), std::optional<std::string>("Orvane Activity Data"));
    EXPECT_TRUE(alert->_tapActionTitled("Don't Send"));
    runUntilIdle();
    // The refusal is stored as an explicit false, which differs from a missing value. Were it read
    // as a plain boolean, the two would look alike and the prompt would return.
    EXPECT_EQ(domain->objectForKey(kQYFitnessDataCollectionKey), KQValue(false));
    // The stored refusal is an answer: the prompt never comes back.
    EXPECT_FALSE(delegate->navController()->presentedViewController());
    delegate->_showCoachingDataCollectionMessageIfNeeded();
    runUntilIdle();
    EXPECT_FALSE(delegate->navController()->presentedViewController());
}

}  // namespace
