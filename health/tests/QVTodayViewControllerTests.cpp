// The Today tab: its three day pages and how they move, the foreground and
// tab-icon moves, the month-view transition, a row's page and the breadcrumb
// it records, and restoration.

#include <gtest/gtest.h>

#include <cmath>

#include "health/QVProfile.h"
#include "health/ViewControllers/Today/QVTodayViewController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJTabBarController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"

namespace {

using Tab = QVTodayViewController;
using Direction = UXPageViewControllerNavigationDirection;

// Most tests start with show(), which fills profile and puts a new tab in the window. The root
// responder and the window are members, so they last as long as the fixture and serve several tabs
// in turn.
class QVTodayViewControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
        useLocale("en_US");
        _XJLatestSummariesQueryTesting::setScriptedOnly(true);
        advance(12 * 3600);
        QVDisplayTypeDetailViewController::registerClass();
    }
    void useLocale(const char* identifier) {
        KQIntlTesting::setCurrentLocaleIdentifier(identifier);
        runUntilIdle();
    }
    // Builds the tab in the order its parts depend on each other: the profile first, then the root
    // of its activity manager, then the tab in a visible window. A second call replaces profile,
    // so the tests that loop over locales take the old tab out of the window first.
    std::shared_ptr<Tab> show() {
        profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
        profile->userActivityManager()->setRootViewController(root);
        auto tab = Tab::initWithProfile(profile);
        window->setRootViewController(tab);
        window->makeKeyAndVisible();
        runUntilIdle();
        // Hands over from the root to the tab with an empty dictionary. The breadcrumb test later
        // searches the chain of this same manager.
        profile->userActivityManager()->transitionActivityForResponderNewResponderTransitionDictionary(root, tab, {});
        return tab;
    }
    // Steps of 86400 seconds match calendar days because the time zone is UTC, which has no
    // daylight saving.
    static KQDate days(int64_t n) { return KQDate::now().dateByAddingTimeInterval(86400.0 * n); }
    static bool sameDay(const KQDate& a, const KQDate& b) { return KQGregorianCalendar::currentCalendar()->isDateInSameDayAsDate(a, b); }
    // Each page's day offset from today: left, current, right.
    static std::vector<int64_t> offsets(const Tab& tab) {
        std::vector<int64_t> out;
        // Rounds to the nearest day, since a page's date may differ from now by part of a day: 6
        // hours off is 0.25 and counts as 0. The offsets are measured from the present clock, so
        // they shift when a test advances it.
        for (const auto& page : {tab.leftDayViewController(), tab.currentDayViewController(), tab.rightDayViewController()})
            out.push_back(static_cast<int64_t>(std::lround((page->currentDate().timeIntervalSinceReferenceDate() -
                                                            KQDate::now().timeIntervalSinceReferenceDate()) / 86400.0)));
        return out;
    }
    // Asks the page container what it shows, apart from the tab's own idea of the current page, so
    // that the two can be compared. The container must hold a page already.
    static std::shared_ptr<UXViewController> shown(const Tab& tab) { return tab.dayPageViewController()->viewControllers().front(); }
    // Needs show() first, as the type comes from the profile's controller.
    XJDisplayTypeRef steps() const {
        return profile->displayTypeController()->displayTypeForObjectType(XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierStepCount));
    }
    std::shared_ptr<QVProfile> profile;
    std::shared_ptr<QVTestActivityRoot> root = std::make_shared<QVTestActivityRoot>();
    std::shared_ptr<UXWindow> window = UXWindow::init();
};

TEST_F(QVTodayViewControllerTest, ThreeDistinctPagesFlankTheShownDaySwappedRightToLeft) {
    for (const char* locale : {"en_US", "he_IL"}) {
        SCOPED_TRACE(locale);
        // The locale must be in place before the tab is built, because the days of the side pages
        // depend on it.
        useLocale(locale);
        auto tab = show();
        const bool rtl = std::string(locale) == "he_IL";
        EXPECT_EQ(tab->isRTL(), rtl);
        // Right to left, the later day sits on the left: tomorrow, today, yesterday.
        EXPECT_EQ(offsets(*tab), rtl ? (std::vector<int64_t>{1, 0, -1}) : (std::vector<int64_t>{-1, 0, 1}));
        EXPECT_NE(tab->leftDayViewController(), tab->rightDayViewController());
        EXPECT_EQ(shown(*tab), tab->currentDayViewController());
        EXPECT_EQ(tab->todayNavigationController()->topViewController(), tab->dayPageViewController());
        // The month view is the bottom of the stack with the day pages above it, which is why a
        // pop from the day pages ends on the month view.
        EXPECT_EQ(tab->todayNavigationController()->viewControllers().front(), tab->monthViewController());
        EXPECT_EQ(tab->dayPageViewController()->navigationItem()->rightBarButtonItem(), tab->commonProfileBarButtonItem())
            << "the day pages carry the stack's profile button";
        // Only one page either way.
        auto& container = *tab->dayPageViewController();
        // After means the page to the right on the screen in both locales. The right page has none
        // after it, so a single swipe can go one day at most before the pages are dated again.
        EXPECT_EQ(tab->pageViewControllerViewControllerAfterViewController(container, tab->currentDayViewController()),
                  tab->rightDayViewController());
        EXPECT_FALSE(tab->pageViewControllerViewControllerAfterViewController(container, tab->rightDayViewController()));

        // A swipe to the screen-right page moves one day on, and re-dates the page that went round.
        auto oldLeft = tab->leftDayViewController();
        // Plays a finished swipe by hand: the container is given the right page, then the tab is
        // told that the move completed.
        container.setViewControllersDirectionAnimatedCompletion({tab->rightDayViewController()}, Direction::Forward, true);
        tab->pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(container, true, {}, true);
        // In en_US {-1, 0, 1} becomes {0, 1, 2}. In he_IL the right page is yesterday, so the same
        // swipe goes a day back and {1, 0, -1} becomes {0, -1, -2}. In both, the page that was on
        // the left moves to the right end and is the one given a new date.
        EXPECT_EQ(offsets(*tab), rtl ? (std::vector<int64_t>{0, -1, -2}) : (std::vector<int64_t>{0, 1, 2}));
        EXPECT_EQ(tab->rightDayViewController(), oldLeft);
        // The month view and the palette's strip must follow a swipe too, or they would still
        // point at the day left behind.
        EXPECT_TRUE(sameDay(tab->monthViewController()->currentDate(), tab->currentDayViewController()->currentDate()));
        EXPECT_TRUE(sameDay(tab->paletteView()->todayPaletteScrollView()->currentDate(), tab->currentDayViewController()->currentDate()));
        // Takes this tab off the screen and lets its work finish before the next locale builds
        // another.
        window->setRootViewController(nullptr);
        runUntilIdle();
    }
}

TEST_F(QVTodayViewControllerTest, AFarDateNeverReusesTheShownPageAndRedatesNeighboursAfterTheSlide) {
    auto tab = show();
    auto before = std::vector{tab->leftDayViewController(), tab->currentDayViewController(), tab->rightDayViewController()};
    auto shownPage = tab->currentDayViewController();

    // One day on: the right page becomes current, no page is made.
    tab->_showDateAnimateLabelAnimateMonthViewControllerAnimateDayViewControllers(days(1), false, false, true);
    // The pages are compared as objects: the three rotate one place, so the old current page is
    // now on the left and the old left page on the right.
    EXPECT_EQ(tab->currentDayViewController(), before[2]);
    EXPECT_EQ(tab->leftDayViewController(), before[1]);
    EXPECT_EQ(tab->rightDayViewController(), before[0]);
    // Read before runUntilIdle, while the slide is still pending. The page now on the right came
    // from the left and still shows -1; it gets its proper 2 after the slide.
    EXPECT_EQ(offsets(*tab), (std::vector<int64_t>{0, 1, -1})) << "the reused neighbour keeps its day during the slide";
    runUntilIdle();
    EXPECT_EQ(offsets(*tab), (std::vector<int64_t>{0, 1, 2}));

    // Five days on: nothing matches, and the page on screen is not the new current one.
    shownPage = tab->currentDayViewController();
    tab->_showDateAnimateLabelAnimateMonthViewControllerAnimateDayViewControllers(days(6), false, false, true);
    // The page on screen is day 1 and the target is day 6, which no page shows. Giving the shown
    // page the new date would change it in place and leave nothing to slide to, so another page
    // must take the role.
    EXPECT_NE(tab->currentDayViewController(), shownPage);
    // Just the middle offset is checked here, since the neighbours get their dates after the
    // slide.
    EXPECT_EQ(offsets(*tab)[1], 6) << "the new current page is dated at once";
    EXPECT_EQ(shown(*tab), tab->currentDayViewController());
    runUntilIdle();
    EXPECT_EQ(offsets(*tab), (std::vector<int64_t>{5, 6, 7}));

    // The shown day again changes no page.
    auto current = tab->currentDayViewController();
    // The strip reports a day that is already shown. The page must stay the same object, yet the
    // label still gets its fade.
    tab->todayPaletteScrollViewDidSelectDate(*tab->paletteView()->todayPaletteScrollView(), days(6));
    EXPECT_EQ(tab->currentDayViewController(), current);
    EXPECT_TRUE(tab->paletteView()->dateLabel()->layer()->transitionForKey("fade")) << "the label fades for a strip tap";
}

TEST_F(QVTodayViewControllerTest, AnimatedMovesSlideTowardsTheDayInEitherLocale) {
    struct Case {
        const char* locale;
        int64_t by;
        bool animated;
        Direction direction;
    };
    // Animated moves slide by date: later is Forward in en_US and Reverse in he_IL. A move without
    // animation takes the locale's own direction whatever the sign, so -3 gives Forward in en_US
    // and Reverse in he_IL.
    const Case cases[] = {
        {"en_US", 3, true, Direction::Forward},  {"en_US", -3, true, Direction::Reverse}, {"en_US", -3, false, Direction::Forward},
        {"he_IL", 3, true, Direction::Reverse},  {"he_IL", -3, true, Direction::Forward}, {"he_IL", -3, false, Direction::Reverse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.by) + (c.animated ? " animated" : ""));
        useLocale(c.locale);
        auto tab = show();
        tab->_showDateAnimateLabelAnimateMonthViewControllerAnimateDayViewControllers(days(c.by), false, false, c.animated);
        EXPECT_EQ(tab->dayPageViewController()->lastDirection(), c.direction);
        window->setRootViewController(nullptr);
        runUntilIdle();
    }
}

TEST_F(QVTodayViewControllerTest, ANewDayOnForegroundMovesWithoutAnimationTheSameDayDoesNothing) {
    auto tab = show();
    auto current = tab->currentDayViewController();
    // Drops the messages logged while the tab was built, so the count below covers the foreground
    // notification alone.
    log().clear();
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillEnterForegroundNotification);
    runUntilIdle();
    EXPECT_EQ(tab->currentDayViewController(), current);
    EXPECT_EQ(log().count("Setting Today tab view controller date"), 0u);

    // Taken before the clock moves: in en_US the right page shows tomorrow, which is today once a
    // day has passed.
    auto tomorrowsPage = tab->rightDayViewController();
    advance(86400);
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillEnterForegroundNotification);
    runUntilIdle();
    // Measured from the new day, so the same three numbers mean that all the pages have moved one
    // day on.
    EXPECT_EQ(offsets(*tab), (std::vector<int64_t>{-1, 0, 1}));
    EXPECT_EQ(tab->currentDayViewController(), tomorrowsPage) << "the neighbour that already shows the new day";
    EXPECT_EQ(tab->dayPageViewController()->lastDirection(), Direction::Forward) << "not animated: the locale's direction";
}

TEST_F(QVTodayViewControllerTest, ReTappingTheIconPopsShowsTodayOrMovesTheMonthView) {
    auto tab = show();
    auto& nav = *tab->todayNavigationController();
    // On a detail page: back to the day pages, the tap coming from the tab bar.
    tab->dayViewControllerDidSelectDisplayType(*tab->currentDayViewController(), steps());
    runUntilIdle();
    ASSERT_NE(nav.topViewController(), tab->dayPageViewController());
    auto bar = XJTabBarController::init();
    // The plain controller takes the first place, so the tab is not the selected one at the start.
    // The first tap then merely selects it, and the second is the re-tap that pops the detail
    // page.
    bar->setViewControllers({UXViewController::init(), tab});
    ASSERT_TRUE(bar->_tapTabAtIndex(1));
    EXPECT_NE(nav.topViewController(), tab->dayPageViewController()) << "selecting the tab is no re-tap";
    ASSERT_TRUE(bar->_tapTabAtIndex(1));
    runUntilIdle();
    EXPECT_EQ(nav.topViewController(), tab->dayPageViewController());

    // On the day pages of another day: today.
    tab->_showDateAnimateLabelAnimateMonthViewControllerAnimateDayViewControllers(days(-4), false, false, false);
    // From here on the tab is told of the re-tap directly, without the bar.
    tab->didTapTabBarIcon();
    runUntilIdle();
    EXPECT_EQ(offsets(*tab)[1], 0);

    // On the month view away from today: the month view moves; on today: today's page opens.
    nav.popViewControllerAnimated(true);
    runUntilIdle();
    ASSERT_EQ(nav.topViewController(), tab->monthViewController());
    // 40 days back falls in an earlier month whatever today is, so the month view has somewhere to
    // move.
    tab->monthViewController()->setCurrentDateAnimateIfPossible(days(-40), false);
    tab->didTapTabBarIcon();
    runUntilIdle();
    EXPECT_EQ(nav.topViewController(), tab->monthViewController());
    EXPECT_TRUE(sameDay(tab->monthViewController()->currentDate(), KQDate::now()));
    // The first tap brought the month view to today and left it on top. With today already
    // current, this second one opens the day page.
    tab->didTapTabBarIcon();
    runUntilIdle();
    EXPECT_EQ(nav.topViewController(), tab->dayPageViewController());
}

TEST_F(QVTodayViewControllerTest, TheMonthViewSwitchRunsTheTabsOwnFadeAndARepeatedDateDoesNotPushTwice) {
    auto tab = show();
    auto& nav = *tab->todayNavigationController();
    // For a move between the day pages and the month view the tab itself is the animator.
    EXPECT_EQ(tab->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
                  nav, UXNavigationControllerOperation::Pop, tab->dayPageViewController(), tab->monthViewController()),
              std::static_pointer_cast<UXViewControllerAnimatedTransitioning>(tab));
    // A pair of controllers that is not this one gets no animator, which leaves the stack to its
    // standard transition.
    EXPECT_FALSE(tab->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        nav, UXNavigationControllerOperation::Push, tab->dayPageViewController(), tab->monthViewController()->calendarScrollViewController()));
    EXPECT_FALSE(tab->_navigationControllerShouldUseBuiltinInteractionController(nav));
    // The duration is fixed, so no transition context is needed to ask for it.
    EXPECT_EQ(tab->transitionDuration(nullptr), 0.3);

    nav.popViewControllerAnimated(true);
    runUntilIdle();
    EXPECT_EQ(nav.topViewController(), tab->monthViewController());
    // The stack keeps the month view and the tab keeps the day pages, so both views are shown
    // again later. One left at a lower alpha after the fade would come back faint or invisible.
    EXPECT_EQ(tab->dayPageViewController()->view()->alpha(), 1) << "the source view is restored";
    EXPECT_EQ(tab->monthViewController()->view()->alpha(), 1);
    EXPECT_TRUE(tab->paletteView()->expanded());

    // The month view sends a date, then the same date again (a text-size change): one push, and the pages move.
    tab->monthViewControllerDidSelectDate(*tab->monthViewController(), days(-10));
    EXPECT_NO_THROW(tab->monthViewControllerDidSelectDate(*tab->monthViewController(), days(-12)));
    runUntilIdle();
    // Two entries are the month view and the day pages. The dates sent differ, -10 and then -12,
    // so the offset also shows that the later one won.
    EXPECT_EQ(nav.viewControllers().size(), 2u);
    EXPECT_EQ(offsets(*tab)[1], -12);
}

TEST_F(QVTodayViewControllerTest, ARowPushesItsPageUnderTheDateAndRecordsTheBreadcrumb) {
    auto tab = show();
    auto& nav = *tab->todayNavigationController();
    tab->dayViewControllerDidSelectDisplayType(*tab->currentDayViewController(), steps());
    runUntilIdle();
    auto page = std::dynamic_pointer_cast<QVDisplayTypeDetailViewController>(nav.topViewController());
    ASSERT_TRUE(page);
    // The back button of a pushed page comes from the item of the page beneath it, so the date is
    // set on the day pages' own item.
    EXPECT_EQ(tab->dayPageViewController()->navigationItem()->backBarButtonItem()->title(),
              Tab::_backButtonForDate(KQDate::now())->title());
    // The flag and the palette are read after the push has settled, as both change when the day
    // pages disappear.
    EXPECT_FALSE(tab->pushingDetailViewController()) << "cleared once the day pages went away";
    EXPECT_FALSE(tab->containingPalette()->isAttached());
    const KQArray chain = profile->userActivityManager()->_activityChain();
    // Searches the whole chain, so the test does not depend on where the entry stands. The entry
    // holds the type's identifier under the same key that restoration reads back in
    // applyTransitionActivity.
    EXPECT_NE(std::find(chain.begin(), chain.end(), KQValue(KQDictionary{{"kActivityTransitionToDisplayTypeKey", steps()->displayTypeIdentifier()}})),
              chain.end());
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(tab->todayNavigationController()), page->supportedInterfaceOrientations())
        << "the stack asks the tab, which gives the page's own answer";
    nav.popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_TRUE(tab->containingPalette()->isAttached()) << "attached again as the day pages appear";
    // With the day pages on top the tab allows portrait alone, while an unrelated controller still
    // gets every orientation, so the limit is the tab's and not the application's.
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(tab), UXInterfaceOrientationMask::Portrait);
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(UXViewController::init()), UXInterfaceOrientationMask::All);
}

TEST_F(QVTodayViewControllerTest, RestorationPushesWithoutAnimationAndEndsOnAnUnknownIdentifier) {
    auto tab = show();
    auto& nav = *tab->todayNavigationController();
    // An empty dictionary names no page to open and gets the shared empty responder. An identifier
    // that matches no type gets null instead, and in both cases the stack keeps its two entries.
    EXPECT_EQ(tab->applyTransitionActivity({}), QVEmptyUserActivityResponder::emptyUserActivityResponder());
    EXPECT_FALSE(tab->applyTransitionActivity(KQDictionary{{"kActivityTransitionToDisplayTypeKey", 99999}}));
    EXPECT_EQ(nav.viewControllers().size(), 2u);

    auto next = tab->applyTransitionActivity(KQDictionary{{"kActivityTransitionToDisplayTypeKey", steps()->displayTypeIdentifier()}});
    ASSERT_TRUE(next);
    // Checked without runUntilIdle, which holds only if the push is not animated. The pushed page
    // is itself the responder returned, so the next restoration step goes to it.
    EXPECT_EQ(std::dynamic_pointer_cast<QVUserActivityResponder>(nav.topViewController()), next) << "on top at once";
    EXPECT_FALSE(tab->pushingDetailViewController());
    // The tab needs a profile, so the initializer that takes none throws.
    EXPECT_THROW(Tab::initWithLayoutNameBundle(), KQException);
}

TEST_F(QVTodayViewControllerTest, TheProfileButtonFollowsTheContainerIntoAHealthStackOnly) {
    // Counts the taps, to show that the button the tab hands out is the one wired to the observer.
    struct Observer : XJProfileIconObserver {
        int taps = 0;
        void profileBarButtonItemTapped(XJProfileBarButtonItem&) override { ++taps; }
    };
    auto tab = show();
    auto observer = std::make_shared<Observer>();
    auto button = tab->commonProfileBarButtonItem();
    button->setProfileIconObserver(observer);
    // Asking again must return the same object, or the observer set on the first would miss taps
    // on the button actually shown.
    EXPECT_EQ(tab->commonProfileBarButtonItem(), button) << "one button per stack";
    EXPECT_TRUE(button->_tap());
    EXPECT_EQ(observer->taps, 1);

    auto& container = *tab->dayPageViewController();
    // A null parent means the container is being removed. The button stays, so it is still there
    // if the container comes back to the same stack.
    container.willMoveToParentViewController(nullptr);
    EXPECT_EQ(container.navigationItem()->rightBarButtonItem(), button) << "leaving a parent changes nothing";
    // The new parent is a plain controller and not a health stack, so the container must give up
    // the button that belongs to the old one.
    container.willMoveToParentViewController(UXViewController::init());
    EXPECT_FALSE(container.navigationItem()->rightBarButtonItem());
}

}  // namespace
