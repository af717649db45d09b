// The week palette: its three heights, the current week in the last slot at
// start, following the shared date by sender (own ignored, the month view
// rebuilds, others scroll one page or stay), swipes shifting the window and
// moving the date (never past now), taps, a new fitness week, a clock set
// back and summary refills by overlap. The clock starts on Thursday
// 1 January 2026, UTC; weeks start on Sunday.

#include <gtest/gtest.h>

#include <set>

#include "fitness/history/DayPagingViewController.h"
#include "fitness/history/MonthViewController.h"
#include "fitness/history/PaletteViewController.h"
#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessDateCache.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/stores/health/XJActivitySummaryTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Keeps what the strip reports, in call order, so a test can check that nothing was reported as
// well as what was. While it is the delegate, the palette does not hear the strip, so a tap is
// recorded here and does not move the shared date.
struct RecordingStripDelegate : PaletteScrollViewDelegate {
    std::vector<bool> directions;
    std::vector<KQDate> selected;
    void paletteScrolledInDirection(bool earlier) override { directions.push_back(earlier); }
    void paletteDateSelected(const KQDate& date) override { selected.push_back(date); }
};

// Deriving gives access to the initializer, which is run as a second step once a shared_ptr
// already owns the object.
struct Navigation : UXNavigationController {
    static std::shared_ptr<Navigation> make() {
        auto made = std::shared_ptr<Navigation>(new Navigation());
        made->_initWithLayoutNameBundle(std::nullopt, nullptr);
        return made;
    }
};

class PaletteTest : public KQTestEnvironment {
protected:
    // The time zone has to be UTC before the date cache and the palette work out their first week.
    // The view is 375 wide, so one week is one page and the three slots sit at offsets 0, 375 and
    // 750. No window drives layout here, so viewWillLayoutSubviews is called by hand before the
    // strip is used.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        dateCache = FitnessDateCache::init();
        navigation = Navigation::make();
        bar = navigation->paletteForEdgeSize(2, {375, 70});
        palette = PaletteViewController::initWithNavigationPaletteDateCache(bar, dateCache);
        palette->view()->setFrame({0, 0, 375, 70});
        palette->viewWillLayoutSubviews();
        strip = palette->paletteScrollVC();
    }
    // No hour is set, so the result is the start of that day in the current calendar. That is why
    // a Sunday built here can be compared for equality with an entry of weekStartingDates.
    static KQDate day(int64_t month, int64_t dayOfMonth, int64_t year = 2026) {
        KQDateComponents c;
        c.year = year, c.month = month, c.day = dayOfMonth;
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
    }
    std::vector<KQDate> window() const { return strip->weekStartingDates(); }
    // Plays the scroll view's callbacks in the order of a finished swipe, without touches:
    // deceleration starts, the offset lands on a page, the scroll is reported, deceleration ends.
    // With the middle week at 375, 0 means one week earlier and 750 one week later.
    void swipe(double toX) {
        strip->scrollViewWillBeginDecelerating(*strip->scrollView());
        strip->scrollView()->setContentOffset({toX, 0});
        strip->scrollViewDidScroll(*strip->scrollView());
        strip->scrollViewDidEndDecelerating(*strip->scrollView());
    }
    // Begins and ends one touch at the same point, so it counts as a tap. A day column is 375 / 7,
    // about 53.6 wide, and x picks the column.
    void tapAt(double x) {
        auto touch = UXTouch::_initInWindow(nullptr, strip->view(), {x, 30}, 0);
        strip->touchesBeganWithEvent({touch}, nullptr);
        strip->touchesEndedWithEvent({touch}, nullptr);
    }
    // The sender decides how the palette follows the change, so tests pass it on purpose; nullptr
    // stands for no particular controller.
    void setDate(const KQDate& date, const KQObject* sender) { dateCache->setCurrentDateFrom(date, sender); }

    std::shared_ptr<FitnessDateCache> dateCache;
    std::shared_ptr<Navigation> navigation;
    std::shared_ptr<UXNavigationBarPalette> bar;
    std::shared_ptr<PaletteViewController> palette;
    std::shared_ptr<PaletteScrollViewController> strip;
};

TEST_F(PaletteTest, ThreeHeightsAndTheHeaderWithThem) {
    struct Case {
        bool expanded, collapse;
        double height, headerAlpha, stripAlpha;
    };
    // Expanded wins over collapse: the last case asks for both and still gets 70. It also follows
    // the height of 0, so it shows that both alphas come back to 1 after a full collapse.
    for (const auto& c : {Case{true, false, 70, 1, 1}, Case{false, false, 20, 1, 0}, Case{false, true, 0, 0, 0}, Case{true, true, 70, 1, 1}}) {
        SCOPED_TRACE(c.height);
        palette->setIsExpandedCollapseDayMarkers(c.expanded, c.collapse);
        EXPECT_EQ(bar->preferredHeight(), c.height);
        EXPECT_EQ(palette->paletteView()->isExpanded(), c.expanded);
        EXPECT_EQ(palette->paletteView()->alpha(), c.headerAlpha);
        EXPECT_EQ(strip->view()->alpha(), c.stripAlpha);
    }
}

TEST_F(PaletteTest, StartsOnTheCurrentWeekInTheLastSlotAndFollowsTheDateBySender) {
    // Thursday 1 January 2026 belongs to the week that began on Sunday 28 December 2025. No later
    // week may be shown, so that week takes the last slot, at 2 * 375 = 750, with two earlier
    // weeks before it.
    EXPECT_EQ(window(), (std::vector<KQDate>{day(12, 14, 2025), day(12, 21, 2025), day(12, 28, 2025)}));
    EXPECT_EQ(strip->previousContentOffsetX(), 750);
    EXPECT_EQ(strip->groups().size(), 21u);
    EXPECT_EQ(strip->ringsView()->groupsPerRow(), 21);
    EXPECT_EQ(strip->scrollView()->contentOffset().x, 750);
    EXPECT_TRUE(strip->scrollView()->isHidden());
    // The week on show sits on screen: its first group in the first column.
    EXPECT_NEAR(strip->groups()[14]->center().x, (40 - 375) * 0.5 + 5 + (365.0 / 7 - 40) / 2, 0.5);

    auto other = UXViewController::init();
    auto delegate = std::make_shared<RecordingStripDelegate>();
    strip->setDelegate(delegate);

    setDate(day(12, 30, 2025), other.get());  // inside the week on show
    EXPECT_EQ(strip->previousContentOffsetX(), 750);
    EXPECT_EQ(palette->paletteView()->highlightedDay(), palette->paletteView()->weekdayLabels()[2]) << "Tuesday marked";

    setDate(day(12, 23, 2025), other.get());  // the week before: one page, animated
    EXPECT_EQ(strip->scrollView()->contentOffset().x, 375);
    // The scroll view takes its target offset at once, but previousContentOffsetX is checked only
    // after the animation has run out.
    runUntilIdle();
    EXPECT_EQ(strip->previousContentOffsetX(), 375);
    EXPECT_EQ(window()[1], day(12, 21, 2025)) << "that week moved to the middle";
    EXPECT_TRUE(delegate->directions.empty()) << "a programmatic scroll is not reported";

    setDate(day(12, 22, 2025), palette.get());  // its own change: ignored
    // 8 October lies in the week of 5 October, far from the December window, so scrolling cannot
    // reach it. The new window puts that week in the middle, which is possible because a later
    // week exists before now.
    setDate(day(10, 8, 2025), other.get());     // outside the window: rebuilt around it
    EXPECT_EQ(window(), (std::vector<KQDate>{day(9, 28, 2025), day(10, 5, 2025), day(10, 12, 2025)}));
    EXPECT_EQ(strip->previousContentOffsetX(), 375);

    auto month = MonthViewController::initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The week of 12 October is already in the last slot, one page away, where another sender
    // would cause a scroll. The window is checked without running the loop, so the rebuild has to
    // be finished when setDate returns.
    setDate(day(10, 14, 2025), month.get());  // the month view rebuilds even inside the window
    EXPECT_EQ(window(), (std::vector<KQDate>{day(10, 5, 2025), day(10, 12, 2025), day(10, 19, 2025)}));
}

TEST_F(PaletteTest, SwipesShiftTheWindowRecycleTheGroupsAndMoveTheDateNeverPastNow) {
    setDate(day(11, 12, 2025), nullptr);  // a Wednesday two months back
    ASSERT_EQ(window()[1], day(11, 9, 2025));
    // Remembers the groups by address, to show later that paging reuses these 21 objects and
    // creates none.
    std::set<const void*> made;
    for (const auto& group : strip->groups()) made.insert(group.get());

    const int64_t before = strip->_groupsFilled();
    // Slot 0 holds 2 November. Once the swipe ends, the window moves back a week so that this week
    // is in the middle and the offset returns to 375, leaving a page free on both sides. The date
    // keeps its weekday: 12 November less 7 days is 5 November.
    swipe(0);  // to the earlier week
    EXPECT_EQ(window(), (std::vector<KQDate>{day(10, 26, 2025), day(11, 2, 2025), day(11, 9, 2025)}));
    EXPECT_EQ(strip->scrollView()->contentOffset().x, 375);
    EXPECT_EQ(strip->_groupsFilled() - before, 7) << "only the seven moved groups are refilled";
    EXPECT_EQ(dateCache->currentDate(), day(11, 5, 2025)) << "the Wednesday before";

    swipe(750);  // back to the later week
    EXPECT_EQ(window()[1], day(11, 9, 2025));
    EXPECT_EQ(dateCache->currentDate(), day(11, 12, 2025));
    // Compared as sets because shifting the window may change the order of the groups; only their
    // identity matters.
    std::set<const void*> now;
    for (const auto& group : strip->groups()) now.insert(group.get());
    EXPECT_EQ(now, made);

    setDate(day(12, 26, 2025), nullptr);  // a Friday, in the week before the current one
    ASSERT_EQ(window().back(), day(12, 28, 2025));
    // 26 December plus 7 days is 2 January, a day after the clock, so the date stops at now. The
    // equality below is exact and relies on the test clock standing still in between.
    swipe(750);
    EXPECT_EQ(dateCache->currentDate(), KQDate::now()) << "a week on from 26 December would be after now";
    EXPECT_EQ(window().back(), day(12, 28, 2025)) << "nothing after the current week";
}

TEST_F(PaletteTest, AFingerSwipingTheRingsPagesTheHiddenScrollViewAWeekEachWay) {
    // Touches from the driver need a key window to land in, so this test hosts the palette in one
    // instead of calling the scroll callbacks itself.
    auto screen = UXWindow::initWithFrame({0, 0, 375, 667});
    screen->makeKeyAndVisible();
    screen->addSubview(palette->view());
    screen->layoutIfNeeded();
    setDate(day(11, 12, 2025), nullptr);  // a Wednesday two months back, in the middle slot
    strip->view()->setNeedsLayout();
    strip->view()->layoutIfNeeded();
    ASSERT_EQ(strip->scrollView()->contentOffset().x, 375);
    // Moves in two steps, so the drag passes through a midpoint before the finger lifts. The time
    // added afterwards lets the paging settle before anything is checked. From 150, a dx of 120
    // ends at 270 and -120 at 30, both inside the 375-wide view.
    auto swipeBy = [&](double dx) {
        UXTestDriver::touchDown({150, 40});
        UXTestDriver::touchMove({150 + dx / 2, 40});
        UXTestDriver::touchMove({150 + dx, 40});
        UXTestDriver::touchUp({150 + dx, 40});
        advance(1);
    };
    const int64_t draws = strip->ringsView()->displayRequests();
    swipeBy(120);  // rightwards: the week before
    EXPECT_EQ(window(), (std::vector<KQDate>{day(10, 26, 2025), day(11, 2, 2025), day(11, 9, 2025)}));
    EXPECT_GT(strip->ringsView()->displayRequests(), draws) << "the rings are drawn again where the week moved them";
    EXPECT_EQ(strip->scrollView()->contentOffset().x, 375) << "the week scrolled to moved to the middle";
    EXPECT_EQ(dateCache->currentDate(), day(11, 5, 2025)) << "the Wednesday before, not a tapped day";
    swipeBy(-120);  // leftwards: back to the later week
    EXPECT_EQ(window()[1], day(11, 9, 2025));
    EXPECT_EQ(dateCache->currentDate(), day(11, 12, 2025));
    swipeBy(20);  // too short: back onto its page, no week change
    EXPECT_EQ(window()[1], day(11, 9, 2025));
    EXPECT_EQ(dateCache->currentDate(), day(11, 12, 2025));
}

TEST_F(PaletteTest, TapsPickPastDaysOnlyAndANewFitnessWeekShiftsTheWindow) {
    auto delegate = std::make_shared<RecordingStripDelegate>();
    strip->setDelegate(delegate);
    // Five whole columns plus 3 is about 270.9, just inside column 5. Counting from Sunday 28
    // December as 0, that is Friday 2 January, and now is still Thursday.
    tapAt(375.0 / 7 * 5 + 3);  // Friday 2 January: the future
    EXPECT_TRUE(delegate->selected.empty());
    tapAt(375.0 / 7 * 1 + 3);  // Monday 29 December
    ASSERT_EQ(delegate->selected.size(), 1u);
    EXPECT_EQ(delegate->selected[0], day(12, 29, 2025));
    // 385 would fall in an eighth column. Clamping gives Saturday 3 January, which is still ahead
    // of the clock, so the count stays at 1.
    tapAt(375 + 10);  // past the right edge: clamped to the week's last day (the future here)
    EXPECT_EQ(delegate->selected.size(), 1u);

    // With the palette as delegate again, a tap goes all the way through to the shared date.
    strip->setDelegate(palette);
    tapAt(3);
    EXPECT_EQ(dateCache->currentDate(), day(12, 28, 2025));

    // The clock moves first and the notification follows, since the palette compares its window
    // with the time it finds when told. The week of 4 January is appended and the oldest week
    // dropped, which moves 28 December from the last slot to the middle.
    advance(4 * 86400);  // Monday 5 January: a new fitness week
    KQNotificationCenter::defaultCenter().postNotificationName(KQSignificantTimeChangeNotification);
    EXPECT_EQ(window(), (std::vector<KQDate>{day(12, 21, 2025), day(12, 28, 2025), day(1, 4)}));
    EXPECT_EQ(strip->previousContentOffsetX(), 375) << "the old current week stays on screen, in the middle";

    strip->setDelegate(delegate);
    // Now the clamp itself shows. By Monday 5 January, both Saturday the 3rd and Sunday the 4th
    // are past, so an unclamped column would have selected the 4th.
    tapAt(375 + 10);  // past the right edge of a week now wholly past
    ASSERT_EQ(delegate->selected.size(), 2u);
    EXPECT_EQ(delegate->selected[1], day(1, 3)) << "the week's last day, not the Sunday after it";
}

TEST_F(PaletteTest, AClockSetBackMovesTheDateToNowAndSummariesRefillOnlyOnOverlap) {
    // Putting the date at 20 January while the clock reads the 1st gives the state a clock set
    // back leaves behind: a chosen day that has not come yet.
    setDate(day(1, 20), nullptr);
    KQNotificationCenter::defaultCenter().postNotificationName(KQSignificantTimeChangeNotification);
    EXPECT_EQ(dateCache->currentDate(), KQDate::now());
    EXPECT_EQ(window().back(), day(12, 28, 2025));

    FitnessActivitySummaryCache::sharedInstance()->setObjectForCacheIndex(XJActivitySummaryWithCompletions(0.5, 0.5, 0.5),
                                                                         ActivityCacheIndexForDate(day(12, 29, 2025)));
    // The notification carries its range as a two-entry array of cache indexes, low then high,
    // with both ends included.
    auto post = [](int64_t low, int64_t high) {
        KQDictionary info;
        info.set(std::string(kNotificationKeyActivitySummaryRange), KQArray{KQValue(low), KQValue(high)});
        KQNotificationCenter::defaultCenter().postNotificationName(FitnessActivitySummaryCacheChangedNotification, nullptr, info);
    };
    const int64_t first = ActivityCacheIndexForDate(day(12, 14, 2025));
    // Counted after the summary is stored, so that only refills caused by the posts below are
    // measured.
    const int64_t before = strip->_groupsFilled();
    // Ends on the day before the window's first day, the closest a range can come without touching
    // it. The post after it has no range at all and must not refill anything either.
    post(first - 9, first - 1);
    KQNotificationCenter::defaultCenter().postNotificationName(FitnessActivitySummaryCacheChangedNotification);  // no range
    EXPECT_EQ(strip->_groupsFilled(), before);
    // One index stands for one day, so 14 December plus 15 is 29 December, the day stored above,
    // shown by group 15. A single overlapping day refills all 21 groups, unlike a swipe, which
    // refills 7.
    post(first + 15, first + 15);
    EXPECT_EQ(strip->_groupsFilled(), before + 21);
    EXPECT_DOUBLE_EQ(strip->groups()[15]->percentageOfRingAtIndex(2), 0.5);
    // 30 December has no stored summary, and its group shows the no-ring value, not a percentage.
    EXPECT_EQ(strip->groups()[16]->percentageOfRingAtIndex(2), XJRingPercentageValueNoRing);
}

}  // namespace
