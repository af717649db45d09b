// The shell between the app delegate and the tabs: the history tab's date,
// the root with its cloud-restore panel, and the history navigation
// controller's palette and transitions.

#include <gtest/gtest.h>

#include "fitness/shell/DizoridIrirorevorAruvararur.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessDateCache.h"
#include "fitness/shell/QYRootViewController.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/stores/health/XJCloudSyncWait.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAccessibilityTesting.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "platform/ui/UXVisualEffectView.h"

namespace {

// Screens of other areas that these only test for, by name. Internal, so the real
// screens linked into the app library stay apart.
class QYWorkoutDetailViewController : public UXViewController {
    KQ_CLASS(QYWorkoutDetailViewController, UXViewController)
};
class QYAchievementDetailViewController : public UXViewController {
    KQ_CLASS(QYAchievementDetailViewController, UXViewController)
};

// The object is built and then initialised in two steps, so a shared_ptr already owns it by the
// time the initializer runs. The local subclass lets setUp call the initializer through this.
template <class T>
std::shared_ptr<T> makeController() {
    struct Made : T {
        void setUp() { this->_initWithLayoutNameBundle(std::nullopt, nullptr); }
    };
    auto made = std::make_shared<Made>();
    made->setUp();
    return made;
}

// Takes no time and completes inside animateTransition, so it needs no clock. The test that uses
// it compares only the pointer, to see which animator the navigation controller hands back.
struct Animator : KQObject, UXViewControllerAnimatedTransitioning {
    double transitionDuration(const UXTransitionContextRef&) override { return 0; }
    void animateTransition(const UXTransitionContextRef& context) override { context->completeTransition(true); }
};

class ShellScreensTest : public KQTestEnvironment {
protected:
    // The base environment comes up first, then the zone is pinned to UTC. With no daylight saving
    // there, advancing by 24 * 3600 seconds lands at the same time on the next calendar day.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
    }
    // The blocks registered by observe() capture this fixture, so they have to be removed before
    // it goes away. Otherwise a later post would push into a destroyed vector.
    void TearDown() override {
        for (const auto& token : tokens) KQNotificationCenter::defaultCenter().removeObserver(token);
        KQTestEnvironment::TearDown();
    }
    // Appends a copy of every matching notification to heard, in order of arrival, so that a test
    // can check both how many came and who sent them. The token is kept for TearDown.
    void observe(const char* name) {
        tokens.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, nullptr, [this](const KQNotification& n) { heard.push_back(n); }));
    }

    std::vector<KQNotification> heard;
    std::vector<KQObserverToken> tokens;
};

// ---- the history tab's date

TEST_F(ShellScreensTest, DateCacheFollowsTheClockOnlyFromYesterdayAtASignificantTimeChange) {
    // Observing starts before the cache exists, so an announcement made during its construction
    // would be heard as well and would fail the first emptiness check.
    observe(FitnessCurrentDateChangedNotification);
    auto cache = FitnessDateCache::init();
    // The virtual clock moves only when a test advances it, so the cache's date and a later now()
    // can be compared for exact equality.
    const KQDate start = cache->currentDate();
    EXPECT_EQ(start, KQDate::now());

    // The queue is drained after the post, so the checks that follow see the result even if the
    // cache reacts in a later turn.
    auto significantChange = [this] {
        KQNotificationCenter::defaultCenter().postNotificationName(KQSignificantTimeChangeNotification);
        runUntilIdle();
    };
    significantChange();
    EXPECT_TRUE(heard.empty()) << "today stays";

    // Past midnight the selected day is yesterday; a zone change does not move it.
    advance(24 * 3600);
    // Two zone changes that end where they began. The cached day is already yesterday here, so a
    // cache that reacted to zone changes would announce a new date at this point.
    KQIntlTesting::setSystemTimeZoneName("Europe/Berlin");
    KQIntlTesting::setSystemTimeZoneName("UTC");
    runUntilIdle();
    EXPECT_TRUE(heard.empty()) << "only the significant time change acts";
    significantChange();
    ASSERT_EQ(heard.size(), 1u);
    // A move made by the cache itself carries no sender. setCurrentDateFrom passes its second
    // argument on as the notification's object, which lets observers tell the two apart.
    EXPECT_EQ(heard[0].object, nullptr);
    // The date moves to the present moment, not to the start of the day.
    EXPECT_EQ(cache->currentDate(), KQDate::now());

    // A day two days back stays.
    const KQDate older = KQDate::now().dateByAddingTimeInterval(-2 * 86400);
    auto sender = makeController<UXViewController>();
    cache->setCurrentDateFrom(older, sender.get());
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].object, sender.get());
    // The older date lies 2 * 86400 = 172800 seconds back, so it is neither today nor yesterday. A
    // day the user chose further back survives the time change.
    significantChange();
    EXPECT_EQ(cache->currentDate(), older);
    cache->setCurrentDateFrom(older, sender.get());
    EXPECT_EQ(heard.size(), 2u) << "the same date again announces nothing";
}

// ---- the root and its cloud-restore panel

class RootTest : public ShellScreensTest {
protected:
    // Waits must be held before the root is made, because the root starts listening without being
    // asked. Held waits stay open until finish() ends them, which lets a test place progress
    // reports in between.
    void SetUp() override {
        ShellScreensTest::SetUp();
        XJHealthStoreTesting::setHoldsCloudSyncWaits(true);
        store = XJHealthStore::init();
        tabs = QYTabBarController::init();
        root = QYRootViewController::initWithTabBarControllerHealthStoreQueryManager(tabs, store, nullptr);
        root->view()->setFrame(GRRect{0, 0, 375, 667});
        runUntilIdle();
    }
    // Delivers the progress, drains the queue, then moves the clock. The panel appears 0.25 s
    // after a report, so the default wait just reaches it; a shorter one lets a test look
    // beforehand.
    void report(const std::shared_ptr<KQProgress>& progress, double wait = 0.25) {
        XJHealthStoreTesting::reportCloudSyncProgress(progress);
        runUntilIdle();
        advance(wait);
    }
    // Ends the held waits with the given status and lets the handlers run. The clock does not
    // move, so a fade started by the ending is still in progress when this returns.
    void finish(int64_t status) {
        XJHealthStoreTesting::finishCloudSyncWaits(status);
        runUntilIdle();
    }

    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<QYTabBarController> tabs;
    std::shared_ptr<QYRootViewController> root;
};


// "Yesterday" is judged in the zone the user is in now, not the one the cache was made in.
TEST_F(ShellScreensTest, DateCacheJudgesYesterdayInTheNewZone) {
    observe(FitnessCurrentDateChangedNotification);
    auto cache = FitnessDateCache::init();
    // The zone changes after the cache was built, so a calendar fixed at construction would still
    // be on UTC when yesterday is judged.
    KQIntlTesting::setSystemTimeZoneName("America/New_York");
    runUntilIdle();
    // A calendar separate from the cache's own, so the expected times do not depend on the object
    // under test.
    auto newYork = KQGregorianCalendar::calendarWithTimeZone(KQTimeZone::timeZoneWithName("America/New_York"));
    // 22:00 in New York is already the next day in UTC; 10:00 the next morning is that same UTC day.
    const KQDate evening = newYork->startOfDayForDate(KQDate::now()).dateByAddingTimeInterval(24 * 3600 + 22 * 3600);
    // Start of today in New York plus 24 + 22 = 46 hours is 22:00 tomorrow there, which is 02:00
    // or 03:00 UTC on the day after. Twelve hours later it is 10:00 in New York and 14:00 or 15:00
    // UTC. A UTC calendar would call the selected date today and leave it; the New York one calls
    // it yesterday and moves it.
    advance(evening.timeIntervalSinceDate(KQDate::now()));
    cache->setCurrentDateFrom(KQDate::now(), nullptr);
    // Drops what the explicit set announced, so the single notification expected below can come
    // only from the time change.
    heard.clear();
    advance(12 * 3600);
    KQNotificationCenter::defaultCenter().postNotificationName(KQSignificantTimeChangeNotification);
    runUntilIdle();
    EXPECT_EQ(cache->currentDate(), KQDate::now());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].object, nullptr);
    EXPECT_EQ(cache->calendar()->timeZone()->name(), "America/New_York");
}

TEST_F(RootTest, HostsTheTabsPortraitWithALightStatusBarAndDarkBars) {
    EXPECT_EQ(tabs->parentViewController(), root);
    EXPECT_EQ(tabs->view()->superview(), root->view());
    EXPECT_EQ(tabs->view()->frame(), root->view()->bounds());
    // The layout hook is called by hand after the resize. The tab view has to take the root's new
    // bounds there, not keep those it got when it was added.
    root->view()->setFrame(GRRect{0, 0, 320, 568});
    root->viewWillLayoutSubviews();
    EXPECT_EQ(tabs->view()->frame(), (GRRect{0, 0, 320, 568}));

    EXPECT_EQ(UXAppearance::valueForKey(UXNavigationBar::kqClass(), {}, "barStyle").integerValue(), 1);
    EXPECT_EQ(UXAppearance::valueForKey(UXTabBar::kqClass(), {}, "barStyle").integerValue(), 1);
    EXPECT_TRUE(UXAppearance::valueForKey(UXTabBar::kqClass(), {}, "translucent").boolValue());
    // Bar styles go through the appearance proxy, which applies to the class and not to one bar.
    // This call puts the navigation bar's style back from 1 to 0.
    SetNavigationBarAppearanceDefault();
    EXPECT_EQ(UXAppearance::valueForKey(UXNavigationBar::kqClass(), {}, "barStyle").integerValue(), 0);

    EXPECT_EQ(root->preferredStatusBarStyle(), 1);
    EXPECT_EQ(root->supportedInterfaceOrientations(), UXInterfaceOrientationMask::Portrait);
    EXPECT_TRUE(root->shouldAutorotate());
    EXPECT_EQ(tabs->supportedInterfaceOrientations(), UXInterfaceOrientationMask::Portrait);
    EXPECT_FALSE(tabs->shouldAutorotate());
    EXPECT_EQ(QYLightContentStatusBarViewController::init()->preferredStatusBarStyle(), 1);
    EXPECT_EQ(root->_ppt_tabBarController(), tabs);

    // The nearest root among the parents, through a navigation controller.
    auto inner = makeController<UXViewController>();
    auto navigation = UXNavigationController::initWithRootViewController(inner);
    tabs->setViewControllers({navigation});
    // The search climbs from inner through the navigation controller and the tab bar controller to
    // the root, so a screen need not know how deep it is nested.
    EXPECT_EQ(qy_rootViewController(*inner), root);
    // The window's query stops at the root, though the selected tab's screen would turn.
    ASSERT_EQ(UXSupportedInterfaceOrientationsOfController(inner), UXInterfaceOrientationMask::All);
    // The screen in the tab allows all orientations when asked alone, yet the query on the root
    // yields portrait. The root's own answer is used without being widened by its children.
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(root), UXInterfaceOrientationMask::Portrait);
    // The search starts at the parent, so a root does not find itself. It also gives null for a
    // controller without parents, so callers have to allow for that.
    EXPECT_EQ(qy_rootViewController(*root), nullptr);
    EXPECT_EQ(qy_rootViewController(*makeController<UXViewController>()), nullptr);
}

TEST_F(RootTest, PanelFollowsTheNewestProgressThroughWaitAgainAndFadesOutAtTheEnd) {
    EXPECT_TRUE(log().containsLine(
        "[cloud-restore] begin listening for health cloud restore status updates. _shouldCheckCloudStatus=1"));
    auto first = KQProgress::progressWithTotalUnitCount(10);
    // Stops 0.05 s short of the delay: 0.2 s shows no panel, and the further 0.05 s below makes up
    // the 0.25 s.
    report(first, 0.2);
    EXPECT_EQ(root->cloudRestoreStackView(), nullptr) << "only 0.25 s after the report";
    advance(0.05);
    ASSERT_NE(root->cloudRestoreStackView(), nullptr);
    EXPECT_EQ(root->cloudRestoreStackView()->superview(), root->view());
    EXPECT_EQ(root->progressView()->observedProgress(), first);

    auto second = KQProgress::progressWithTotalUnitCount(10);
    // A newer progress replaces the observed one in the existing progress view, with no second
    // panel.
    report(second);
    EXPECT_EQ(root->progressView()->observedProgress(), second) << "the same panel rebinds";

    // This status ends one wait but not the restore: the root opens a new wait at once and leaves
    // the panel up, so the user sees no flicker between the two.
    finish(XJCloudSyncWaitStatusWaitAgain);
    EXPECT_TRUE(log().containsLine("[cloud-restore] cloud restore ended with status=WaitAgain"));
    EXPECT_EQ(XJHealthStoreTesting::openCloudSyncWaitCount(), 1u) << "listens again";
    // Held locally for two reasons: to prove that the same panel is reused after the next report,
    // and to inspect the view after the root has let go of it.
    auto panel = root->cloudRestoreStackView();
    ASSERT_NE(panel, nullptr) << "the panel stays";
    auto third = KQProgress::progressWithTotalUnitCount(10);
    report(third);
    EXPECT_EQ(root->cloudRestoreStackView(), panel);
    EXPECT_EQ(root->progressView()->observedProgress(), third);

    // Clears the animations recorded so far, so that the count of one below covers just the fade
    // started by the end of the restore.
    UXAnimationTesting::clearRecords();
    finish(XJCloudSyncWaitStatusRestored);
    // The flag drops as soon as the wait ends, while the panel is still fading. Listening and the
    // panel's lifetime therefore end at different times.
    EXPECT_FALSE(root->shouldCheckCloudStatus());
    auto fades = UXAnimationTesting::recordsChanging(*panel, "alpha");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_DOUBLE_EQ(fades[0].duration, 0.4);
    EXPECT_DOUBLE_EQ(fades[0].delay, 0);
    EXPECT_EQ(fades[0].options, UXViewAnimationOptions::CurveEaseOut);
    // Runs the clock to the end of the 0.4 s fade, then lets its completion run. Only after that
    // is the panel out of the view tree and are the root's two references cleared.
    advance(0.4);
    runUntilIdle();
    EXPECT_EQ(panel->superview(), nullptr);
    EXPECT_EQ(root->cloudRestoreStackView(), nullptr);
    EXPECT_EQ(root->progressView(), nullptr);
    EXPECT_EQ(XJHealthStoreTesting::openCloudSyncWaitCount(), 0u);
}

TEST_F(RootTest, NoPanelWithoutProgressOrWhenTheReportLandsAfterTheEnd) {
    XJHealthStoreTesting::reportCloudSyncProgress(KQProgress::progressWithTotalUnitCount(1));
    runUntilIdle();
    // No time passes between the report and this ending, so the 0.25 s delay is still pending when
    // the wait finishes. When it fires during the second advanced below, the root has to notice
    // that the restore is over and build nothing.
    finish(XJCloudSyncWaitStatusFailed);
    advance(1);
    EXPECT_EQ(root->cloudRestoreStackView(), nullptr) << "the delayed hop landed after completion";
    EXPECT_FALSE(root->shouldCheckCloudStatus());
    EXPECT_TRUE(log().containsLine("[cloud-restore] cloud restore ended with status=Failed"));

    // A store with nothing to restore ends the wait at once; listening again does nothing.
    XJHealthStoreTesting::setHoldsCloudSyncWaits(false);
    auto other = QYRootViewController::initWithTabBarControllerHealthStoreQueryManager(QYTabBarController::init(), store, nullptr);
    runUntilIdle();
    EXPECT_FALSE(other->shouldCheckCloudStatus());
    EXPECT_EQ(other->cloudRestoreStackView(), nullptr);
    // The call still writes its log line, now with the flag at 0, and the flag keeps it from
    // opening another wait.
    other->beginListeningForCloudStatusUpdates();
    EXPECT_TRUE(log().containsLine(
        "[cloud-restore] begin listening for health cloud restore status updates. _shouldCheckCloudStatus=0"));
    // A status outside the known values is printed with its number, so the log keeps what arrived.
    EXPECT_EQ(XJCloudSyncWaitStatusToString(7), "Unknown(7)");
}

TEST_F(RootTest, PanelSitsOnTheTabBarSolidUnderReduceTransparencyElseDarkBlur) {
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce transparency" : "blur");
        // Set before the root and its panel are made, since the background is chosen while the
        // panel is being built.
        UXAccessibilityTesting::setReduceTransparencyEnabled(reduce);
        // The frame ends at 617.3 + 49.7 = 667, the bottom of the screen, and its fractional
        // height shows how the panel's offset is derived.
        tabs->tabBar()->setFrame(GRRect{0, 617.3, 375, 49.7});
        auto panelRoot = QYRootViewController::initWithTabBarControllerHealthStoreQueryManager(tabs, store, nullptr);
        // Builds the panel directly, without a progress report or its delay. Each pass uses a new
        // root, so neither inherits the other's background.
        panelRoot->_setupCloudRestoreUI();
        auto stack = panelRoot->cloudRestoreStackView();
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->axis(), UXLayoutConstraintAxis::Vertical);
        EXPECT_EQ(stack->alignment(), UXStackViewAlignment::Center);
        EXPECT_EQ(stack->distribution(), UXStackViewDistribution::Fill);
        EXPECT_DOUBLE_EQ(stack->spacing(), 8);
        EXPECT_TRUE(stack->isBaselineRelativeArrangement());
        EXPECT_TRUE(stack->isLayoutMarginsRelativeArrangement());
        EXPECT_EQ(stack->directionalLayoutMargins(), (UXView::DirectionalEdgeInsets{11.5, 0, 11.5, 0}));
        ASSERT_EQ(stack->arrangedSubviews().size(), 2u);
        EXPECT_EQ(stack->arrangedSubviews()[1], panelRoot->progressView());

        // Returns the constant of the first active constraint that the view holds on itself for
        // this attribute. Without a match the result is empty, so a missing constraint cannot pass
        // as one with constant 0.
        auto constant = [&](const std::shared_ptr<UXView>& first, UXLayoutAttribute attribute) -> std::optional<GRFloat> {
            for (const auto& c : first->constraints())
                if (c->isActive() && c->firstAnchor().item() == std::static_pointer_cast<KQObject>(first) && c->firstAnchor().attribute() == attribute)
                    return c->constant();
            return std::nullopt;
        };
        // The offset is negative because it points up from the bottom edge. A height of 49.7 gives
        // 49, where rounding would give 50.
        EXPECT_EQ(constant(stack, UXLayoutAttribute::Bottom), -49) << "the tab bar's height cut to whole points";
        EXPECT_EQ(constant(stack, UXLayoutAttribute::Leading), 0);
        EXPECT_EQ(constant(panelRoot->progressView(), UXLayoutAttribute::Leading), 22);
        EXPECT_EQ(constant(panelRoot->progressView(), UXLayoutAttribute::Trailing), -22);

        // The front of the subview list is the lowest layer. The cast gives null when another kind
        // of view is there, which is what the solid background expects.
        auto blur = std::dynamic_pointer_cast<UXVisualEffectView>(stack->subviews().front());
        if (reduce) {
            EXPECT_TRUE(stack->backgroundColor()->isEqual(*UXColor::blackColor()));
            EXPECT_EQ(blur, nullptr);
        } else {
            ASSERT_NE(blur, nullptr) << "the blur is the lowest subview";
            auto effect = std::dynamic_pointer_cast<UXBlurEffect>(blur->effect());
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(effect->style(), UXBlurEffectStyle::Dark);
        }
    }
}

// ---- the history navigation controller

class HistoryNavigationTest : public ShellScreensTest {
protected:
    // The month screen and the navigation controller are given the same date cache. Pagers made by
    // pager() get it too, so a date chosen on one screen is the date the others see.
    void SetUp() override {
        ShellScreensTest::SetUp();
        dateCache = FitnessDateCache::init();
        month = MonthViewController::
            initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
                nullptr, dateCache, nullptr, QYActivityChartDataCache::init(), nullptr, nullptr, nullptr);
        navigation = DizoridIrirorevorAruvararur::initWithRootViewControllerDateCache(month, dateCache);
        navigation->view()->setFrame(GRRect{0, 0, 375, 667});
    }
    std::shared_ptr<DayPagingViewController> pager() const {
        return DayPagingViewController::
            initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
                nullptr, dateCache, nullptr, nullptr, formatting(), nullptr, nullptr);
    }
    // The day pages need the fitness formatting manager for their cells.
    static std::shared_ptr<QYWorkoutFormattingManager> formatting() {
        // One store serves both the unit manager and the workout formatting manager, so units and
        // workouts are read from the same source.
        auto store = XJHealthStore::init();
        return QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(
            KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(store)), store);
    }

    std::shared_ptr<FitnessDateCache> dateCache;
    std::shared_ptr<MonthViewController> month;
    std::shared_ptr<DizoridIrirorevorAruvararur> navigation;
};

TEST_F(HistoryNavigationTest, TheMonthCalendarAloneMakesNoStripAndItsFirstPushIsTheStandardOne) {
    // Showing the controller in a key window makes the month view load for real. Without that, the
    // missing strip could simply mean that nothing had been displayed yet.
    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    runUntilIdle();
    ASSERT_TRUE(month->isViewLoaded());
    EXPECT_EQ(navigation->palette(), nullptr);
    EXPECT_EQ(navigation->paletteVC(), nullptr);
    EXPECT_EQ(navigation->animator(), nullptr);
    auto days = pager();
    using Op = UXNavigationControllerOperation;
    // The delegate method is asked directly and no push takes place. A null answer leaves the
    // transition to the toolkit.
    EXPECT_EQ(navigation->navigationControllerAnimatorForOperationFromViewControllerToViewController(*navigation, Op::Push, month, days),
              nullptr);

    // The strip and its animator are made while the pager is being shown, so they come too late
    // for this first push and serve the later ones.
    navigation->pushViewControllerAnimated(days, false);
    runUntilIdle();
    ASSERT_NE(navigation->animator(), nullptr) << "the first day pager shown makes the strip and its animator";
    EXPECT_EQ(navigation->navigationControllerAnimatorForOperationFromViewControllerToViewController(*navigation, Op::Push, month, days),
              navigation->animator());
    EXPECT_FALSE(navigation->animator()->reverse());
}

TEST_F(HistoryNavigationTest, PaletteIsMadeOnceThenDetachedAndAttachedAgain) {
    // The controller is its own delegate, which is how the toolkit's question about an animator
    // reaches it. The cast is needed to compare pointers to the same base.
    EXPECT_EQ(navigation->delegate().get(), static_cast<UXNavigationControllerDelegate*>(navigation.get()));
    navigation->attachPaletteIfNeededExpanded(true);
    EXPECT_EQ(navigation->palette(), nullptr) << "asking for the strip attached makes none";
    // Unlike the call above, this one creates the palette, and it accepts a null controller.
    navigation->attachPaletteToViewController(nullptr);
    navigation->setPaletteExpanded(true);
    auto palette = navigation->palette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->boundaryEdge(), 2);
    EXPECT_EQ(palette->frame().size, (GRSize{375, 70}));
    EXPECT_TRUE(palette->isAttached());
    EXPECT_TRUE(palette->isPinned());
    auto strip = navigation->paletteVC();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->palette(), palette);
    EXPECT_EQ(strip->dateCache(), dateCache);
    EXPECT_EQ(strip->view()->superview(), palette);
    EXPECT_EQ(strip->view()->frame(), (GRRect{0, 0, 375, 70}));
    EXPECT_EQ(navigation->animator()->paletteVC(), strip);

    navigation->detachPalette();
    EXPECT_FALSE(palette->isAttached());
    EXPECT_EQ(palette->superview(), nullptr);
    // The second detach goes through the interface type and finds the palette already off. It has
    // to be harmless, since callers may not know the current state.
    static_cast<RizarerOruziraVuruvudoziVurarororo&>(*navigation).detachPalette();

    navigation->attachPaletteToViewController(nullptr);
    EXPECT_FALSE(palette->isAttached()) << "made once: a second attach to a controller does nothing";
    // This is the way back after a detach: it reuses the existing palette and strip and sets the
    // expanded state in the same call. The height drops from 70 to 20.
    navigation->attachPaletteIfNeededExpanded(false);
    EXPECT_EQ(navigation->palette(), palette);
    EXPECT_EQ(navigation->paletteVC(), strip);
    EXPECT_TRUE(palette->isAttached());
    EXPECT_EQ(palette->preferredHeight(), 20) << "collapsed with the letters";
    EXPECT_FALSE(strip->paletteView()->isExpanded());
}

TEST_F(HistoryNavigationTest, TransitionsBetweenMonthDayAndAwardDetail) {
    // Makes the strip and its animator first. The month and day transitions below depend on them,
    // as no pager is ever shown in this test.
    navigation->attachPaletteToViewController(nullptr);
    auto days = pager();
    auto award = makeController<QYAchievementDetailViewController>();
    auto page = days->currentlyDisplayedDayViewController();
    auto awardAnimator = std::make_shared<Animator>();
    page->_setAwardTransitionAnimator(awardAnimator);
    // Asks for an animator without pushing anything, so the navigation stack stays the same and
    // the pairs can be tried in any combination.
    auto choose = [&](UXNavigationControllerOperation op, const std::shared_ptr<UXViewController>& from,
                      const std::shared_ptr<UXViewController>& to) {
        return navigation->navigationControllerAnimatorForOperationFromViewControllerToViewController(*navigation, op, from, to);
    };
    using Op = UXNavigationControllerOperation;

    auto forward = choose(Op::Push, month, days);
    EXPECT_EQ(forward, navigation->animator());
    // One animator serves both directions, and the question itself sets its direction. The flag
    // therefore has to be read before the next call changes it.
    EXPECT_FALSE(navigation->animator()->reverse());
    EXPECT_EQ(choose(Op::Pop, days, month), navigation->animator());
    EXPECT_TRUE(navigation->animator()->reverse());

    EXPECT_EQ(page->paletteVC(), nullptr);
    // Choosing the award transition has a side effect: the displayed day page, which had no strip
    // until now, is handed the navigation controller's. The animator comes from that page.
    EXPECT_EQ(choose(Op::Push, days, award), awardAnimator);
    EXPECT_EQ(page->paletteVC(), navigation->paletteVC()) << "the day page gets the week strip";
    EXPECT_EQ(choose(Op::Pop, award, days), awardAnimator);

    auto plain = makeController<UXViewController>();
    EXPECT_EQ(choose(Op::Push, month, plain), nullptr);
    EXPECT_EQ(choose(Op::Push, days, plain), nullptr);
    // The award screen alone is not enough. The animator belongs to a day page, so coming from the
    // month there is none to use.
    EXPECT_EQ(choose(Op::Push, month, award), nullptr);
}

TEST_F(HistoryNavigationTest, BuiltInInteractivePopOnlyUnderAWorkoutDetail) {
    EXPECT_FALSE(navigation->_shouldUseBuiltinInteractionController());
    navigation->pushViewControllerAnimated(pager(), false);
    EXPECT_FALSE(navigation->_shouldUseBuiltinInteractionController());
    navigation->pushViewControllerAnimated(makeController<QYWorkoutDetailViewController>(), false);
    EXPECT_TRUE(navigation->_shouldUseBuiltinInteractionController());
    // The workout detail is still in the stack here, but no longer on top. The top controller
    // decides.
    navigation->pushViewControllerAnimated(makeController<QYAchievementDetailViewController>(), false);
    EXPECT_FALSE(navigation->_shouldUseBuiltinInteractionController());
    // A plain navigation controller answers true, so the false answers above come from the
    // subclass and not from the toolkit.
    EXPECT_TRUE(UXNavigationController::initWithRootViewController(nullptr)->_shouldUseBuiltinInteractionController())
        << "the toolkit's default";
}

}  // namespace
