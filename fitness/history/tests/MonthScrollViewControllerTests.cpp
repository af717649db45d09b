// The endless month calendar: the fresh build and the pin to the safe-area
// bottom, recentring with one row recycled per step while the rings follow
// their rows, the title from the middle row, the status-bar tap rebuilding,
// summary changes by overlap, the sideways transition and presses. The
// clock starts on Thursday 1 January 2026, UTC; weeks start on Sunday.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "fitness/history/MonthScrollViewController.h"
#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessDateCache.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/stores/health/XJActivitySummaryTesting.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

namespace {

// Keeps the dates in the order they were reported, so a test reads the newest with back() and
// clears a list to tell one phase from the next.
struct RecordingMonthDelegate : MonthScrollViewDelegate {
    std::vector<KQDate> months, selected;
    void scrolledPastMonthWithDate(const KQDate& date) override { months.push_back(date); }
    void dateSelected(const KQDate& date) override { selected.push_back(date); }
};

// The controller is built in SetUp but its view is not loaded there. Each test picks the order
// itself, since loading before or after the calendar joins a window is part of what is tested.
class MonthScrollTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        // A fatal failure here stops SetUp, and gtest then skips the test body, so no test runs
        // against a controller that was not built.
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{{"CALORIE_GOAL_SIDEBAR_FORMAT", "%@ %@"}}}}));
        auto store = XJHealthStore::init();
        auto workouts =
            QYWorkoutsListDataProvider::initWithHealthStoreQueryManager(store, _XJAnchoredObjectQueryManager::initWithHealthStore(store));
        auto units = KVUIUnitManager::initWithHealthStore(store);
        units->setUserActiveEnergyBurnedUnit(XJUnit::kilocalorieUnit());
        dateCache = FitnessDateCache::init();
        controller = MonthScrollViewController::initWithDateCacheWorkoutsDataProviderFormattingManager(
            dateCache, workouts, KVUIFormattingManager::initWithUnitManager(units));
        delegate = std::make_shared<RecordingMonthDelegate>();
        controller->setMonthScrollDelegate(delegate);
    }
    void TearDown() override {
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    // Uses the current calendar, so it belongs after SetUp has fixed the time zone. The optional
    // result is dereferenced unchecked: pass only dates that exist.
    static KQDate day(int64_t year, int64_t month, int64_t dayOfMonth) {
        KQDateComponents c;
        c.year = year, c.month = month, c.day = dayOfMonth;
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
    }
    // The handler is called by hand so that the controller works out its position once at the
    // offset it loaded with. Tests that expect the pin or a first title report start from here.
    void loadAndSettle() {
        controller->loadViewIfNeeded();
        controller->scrollViewDidScroll(*controller->scrollView());
    }
    // The handler may move the offset again while recentring, so y is where the drag arrives and
    // not necessarily where the scroll view rests afterwards. Read contentOffset() to learn that.
    void scrollTo(double y) {
        controller->scrollView()->setContentOffset({0, y});
        controller->scrollViewDidScroll(*controller->scrollView());
    }
    // Every ring group sits under its row's dates: its top (the rings view's centre is the
    // view's) where the row's cell ends on screen.
    void expectRingsFollowTheirRows(int line) {
        // Puts the caller's line in each failure message, because many tests share this helper.
        SCOPED_TRACE(line);
        const auto& rows = controller->weekViews();
        const double pan = controller->scrollView()->contentOffset().y;
        const double middle = controller->view()->frame().height() / 2;
        for (size_t r = 0; r < rows.size(); ++r)
            for (int64_t c = 0; c < 7; ++c) {
                // Groups lie row by row, seven to a week, in the same order as weekViews(): row 2,
                // column 3 is group 7 * 2 + 3 = 17. Recycling a row must move its seven groups
                // along with it or this pairing breaks.
                const auto& group = *controller->groups()[7 * r + size_t(c)];
                // A group's centre is measured from the middle of the view. Adding half the view's
                // height makes it a distance from the top, and taking off the radius gives the
                // upper edge. The other side turns the row's content position into a screen
                // position by subtracting the scroll offset, then goes down past the date cell.
                EXPECT_NEAR(group.center().y + middle - kLargeRingsDiameter / 2,
                            rows[r]->frame().y() - pan + rows[r]->heightForCellAtIndexOneTime(c, false), 1e-6)
                    << "row " << r << " column " << c;
            }
    }
    // The range travels as a two-element array, low before high. Both ends count as changed, so a
    // range that starts on the calendar's last index still overlaps it.
    static void postSummaryChange(int64_t low, int64_t high) {
        KQDictionary info;
        info.set(std::string(kNotificationKeyActivitySummaryRange), KQArray{KQValue(low), KQValue(high)});
        KQNotificationCenter::defaultCenter().postNotificationName(FitnessActivitySummaryCacheChangedNotification, nullptr, info);
    }

    std::shared_ptr<FitnessDateCache> dateCache;
    std::shared_ptr<MonthScrollViewController> controller;
    std::shared_ptr<RecordingMonthDelegate> delegate;
};

TEST_F(MonthScrollTest, AFreshBuildTilesFromTheWeekBeforeTheMonthAndPinsItsLastWeekToTheSafeAreaBottom) {
    loadAndSettle();
    const auto& rows = controller->weekViews();
    // Fatal on purpose: the lines below index rows and groups directly. Eleven rows of seven days
    // make the 77 groups.
    ASSERT_EQ(rows.size(), 11u);
    ASSERT_EQ(controller->groups().size(), 77u);
    EXPECT_EQ(controller->ringsView()->ringGroups().size(), 77u);
    EXPECT_EQ(controller->ringsView()->groupsPerRow(), 7);
    EXPECT_DOUBLE_EQ(controller->ringsView()->ringSpacing(), 44);
    EXPECT_EQ(controller->groups()[0]->thickness(), 4);
    // 1 January 2026 is a Thursday, so its week starts on Sunday 28 December. The build begins one
    // week earlier, on the 21st.
    EXPECT_EQ(rows[0]->currentWeekStartDate(), day(2025, 12, 21));
    // Each row starts where the one before it ends, with no gap or repeat. Ten steps on from 21
    // December, the eleventh row starts on 1 March.
    for (size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r]->currentWeekStartDate(), rows[r - 1]->nextWeekStartDate());

    ASSERT_TRUE(controller->lastVisibleWeek());
    EXPECT_EQ(controller->lastVisibleWeek()->currentWeekStartDate(), day(2026, 1, 25)) << "the week holding 31 January";
    EXPECT_TRUE(controller->scrollViewAdjustedToBottom());
    // The content is 667 + 128 = 795 points tall, so 128 is the furthest offset at which the
    // screen is still filled. The last week's lower edge is at 795 in the content and therefore at
    // 667 on screen.
    EXPECT_EQ(controller->scrollView()->contentOffset().y, 128);
    EXPECT_EQ(controller->scrollView()->contentSize().height, 667 + 128);
    EXPECT_DOUBLE_EQ(controller->lastVisibleWeek()->frame().maxY() - 128, 667);
    expectRingsFollowTheirRows(__LINE__);
    // The weeks past January's last lie beyond the content's end: hidden.
    for (const auto& row : rows)
        EXPECT_EQ(row->isHidden(), row->currentWeekStartDate() > day(2026, 1, 25)) << row->frame().y();

    // Scrolling further toward the future does not recentre while pinned.
    scrollTo(150);
    // 150 is beyond the furthest filled offset of 128 and is still left alone. Recentring would
    // have put the offset back to 64, as the scrolling tests show.
    EXPECT_EQ(controller->scrollView()->contentOffset().y, 150);
    EXPECT_TRUE(controller->scrollViewAdjustedToBottom());
}

// Under a navigation bar the rows stay where the rings behind them are drawn: the bars' inset
// moves no row, so what shows at an offset is the content at that offset.
TEST_F(MonthScrollTest, UnderTheBarsTheRowsShowWhereTheirRingsAre) {
    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    auto navigation = UXNavigationController::initWithRootViewController(controller);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // The layout pass settles the bars and their insets before the scroll handler runs. If the
    // window has already loaded the view, loadViewIfNeeded() in the next step does nothing.
    UXTestDriver::layout(*window);
    loadAndSettle();
    const auto& scroll = *controller->scrollView();
    // The rings are placed from contentOffset while the rows are shown through the bounds. If the
    // inset shifted one and not the other, dates and rings would part by the height of the bars.
    EXPECT_EQ(scroll.bounds().y(), scroll.contentOffset().y);
    expectRingsFollowTheirRows(__LINE__);
}

// Loaded out of any window (under the day page), the calendar pins its last week to the screen's bottom;
// once it appears over a tab bar that week rests on the bar instead, its rings with it.
TEST_F(MonthScrollTest, APinMadeOutOfAWindowMovesOntoTheTabBarOnceTheCalendarAppears) {
    // Loading before there is a window is the point of the test: the first pin is made without a
    // tab bar's inset and has to be corrected later.
    loadAndSettle();
    ASSERT_TRUE(controller->scrollViewAdjustedToBottom());
    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    auto tabs = UXTabBarController::init();
    tabs->setViewControllers({UXNavigationController::initWithRootViewController(controller)}, {});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    UXTestDriver::layout(*window);
    const double bar = controller->view()->safeAreaInsets().bottom;
    // With a zero inset the check on the week's lower edge would pass without the pin having moved
    // at all.
    ASSERT_GT(bar, 0);
    EXPECT_TRUE(controller->scrollViewAdjustedToBottom());
    // The week's lower edge on screen is its content position less the offset. It has to end where
    // the tab bar begins, not at the bottom of the view.
    EXPECT_DOUBLE_EQ(controller->lastVisibleWeek()->frame().maxY() - controller->scrollView()->contentOffset().y,
                     controller->view()->bounds().height() - bar);
    expectRingsFollowTheirRows(__LINE__);
}

TEST_F(MonthScrollTest, ScrollingBackRecentresAndRecyclesOneRowPerStepWithoutEnd) {
    UXScreenTesting::configureMainScreen({375, 667}, 2);
    loadAndSettle();
    // Addresses serve as identities here. They are compared with the final ones to prove that
    // scrolling reuses the objects made at load.
    std::set<const void*> rowsMade, groupsMade;
    for (const auto& row : controller->weekViews()) rowsMade.insert(row.get());
    for (const auto& group : controller->groups()) groupsMade.insert(group.get());

    KQDate first = controller->weekViews()[0]->currentWeekStartDate();
    for (int step = 0; step < 120; ++step) {
        // 64 is the resting offset. A drag to 24 is answered by moving the rows and returning the
        // offset to 64, which is what lets the calendar scroll on without running out of content.
        scrollTo(64 - 40);  // a 40-point drag toward the past
        ASSERT_EQ(controller->scrollView()->contentOffset().y, 64);
        const KQDate now = controller->weekViews()[0]->currentWeekStartDate();
        // Counts how many weeks the top row has moved into the past: 0 when no row was recycled, 1
        // when the bottom one went to the top. A plain week is 74 points tall, so a 40-point step
        // should not need two.
        const double weeks = std::round(first.timeIntervalSinceDate(now) / (7 * 86400));
        ASSERT_LE(weeks, 1) << "at most one row per step";
        first = now;
    }
    EXPECT_FALSE(controller->scrollViewAdjustedToBottom());
    EXPECT_FALSE(controller->lastVisibleWeek()) << "the current month is far below";
    // 120 steps of 40 points make 4800 points, enough to bring the top row from December to before
    // June.
    EXPECT_LT(first, day(2025, 6, 1));
    for (size_t r = 1; r < 11; ++r)
        EXPECT_EQ(controller->weekViews()[r]->currentWeekStartDate(), controller->weekViews()[r - 1]->nextWeekStartDate());
    expectRingsFollowTheirRows(__LINE__);

    // Back toward the present the rows come down again and the last week pins once more.
    for (int step = 0; step < 200 && !controller->scrollViewAdjustedToBottom(); ++step) scrollTo(64 + 40);
    // The loop above also ends after 200 steps, so this tells a real pin from a loop that ran out.
    // 200 steps cover 8000 points, well over the 4800 scrolled back.
    EXPECT_TRUE(controller->scrollViewAdjustedToBottom());
    ASSERT_TRUE(controller->lastVisibleWeek());
    EXPECT_EQ(controller->lastVisibleWeek()->currentWeekStartDate(), day(2026, 1, 25));
    expectRingsFollowTheirRows(__LINE__);

    // Sets are used because recycling changes the order of the rows and groups. Only the same
    // objects are required, not the same places.
    std::set<const void*> rowsNow, groupsNow;
    for (const auto& row : controller->weekViews()) rowsNow.insert(row.get());
    for (const auto& group : controller->groups()) groupsNow.insert(group.get());
    EXPECT_EQ(rowsNow, rowsMade) << "no row made after load";
    EXPECT_EQ(groupsNow, groupsMade) << "no group made after load";
}

TEST_F(MonthScrollTest, TheTitleComesFromTheRowAcrossTheMiddleAndAStatusBarTapFarAwayRebuilds) {
    loadAndSettle();
    ASSERT_FALSE(delegate->months.empty());
    const auto& rows = controller->weekViews();
    size_t across = 0;
    for (const auto& row : rows) {
        // Row frames are in content coordinates. The conversion takes the scroll offset into
        // account, so they can be compared with the middle of the screen.
        const GRRect frame = controller->scrollView()->convertRectToView(row->frame(), controller->view().get());
        // 667.0 keeps the division in floating point: the middle is 333.5, not 333. Both
        // comparisons are strict, so a row that merely touches the middle with an edge is not
        // counted.
        if (frame.y() < 667.0 / 2 && frame.maxY() > 667.0 / 2) {
            ++across;
            // The report carries the start of that row's week, not the first of a month. For the
            // week of 28 December it is a December date although the week holds 1 January.
            EXPECT_EQ(delegate->months.back(), row->currentWeekStartDate());
        }
    }
    EXPECT_EQ(across, 1u) << "one row spans the middle of the screen";

    // Forty steps of 40 points take the calendar 1600 points back. The assertion after the loop
    // confirms that the current week has no row left, so the tap cannot be answered by a short
    // scroll to it.
    for (int step = 0; step < 40; ++step) scrollTo(24);
    ASSERT_FALSE(controller->weekWithStartDate(day(2025, 12, 28)));
    // Drops the reports from scrolling, so that whatever is found after the tap was sent by the
    // tap.
    delegate->months.clear();
    ASSERT_TRUE(UXStatusBarTapInView(controller->view()));
    EXPECT_GT(controller->scrollView()->contentOffset().y, 0) << "answered no: the scroll view never scrolls to its top itself";
    EXPECT_EQ(controller->weekViews()[0]->currentWeekStartDate(), day(2025, 12, 21));
    EXPECT_TRUE(controller->lastVisibleWeek());
    ASSERT_FALSE(delegate->months.empty());
    // The rebuild reports the present moment itself, where scrolling reports a week's start. The
    // equality holds because the test clock stands still until a test advances it.
    EXPECT_EQ(delegate->months.back(), KQDate::now());
    expectRingsFollowTheirRows(__LINE__);
}

TEST_F(MonthScrollTest, OnlyOverlappingSummaryChangesReloadAndThenEveryGroupAndGoal) {
    auto cache = FitnessActivitySummaryCache::sharedInstance();
    loadAndSettle();
    const auto& rows = controller->weekViews();
    // Together the rows cover one unbroken run of cache indices, from the first day of the top row
    // to the last day of the bottom row. Taking the ends from the rows keeps the cases right if
    // the build starts elsewhere.
    const int64_t low = rows.front()->summaryIndexes().front(), high = rows.back()->summaryIndexes().back();
    const int64_t jan2 = ActivityCacheIndexForDate(day(2026, 1, 2));
    // Stored after load and before the posts, so the reload in the third case is what has to bring
    // it into the rings.
    cache->setObjectForCacheIndex(XJActivitySummaryWithCompletions(0.5, 0.25, 1), jan2);

    struct Case {
        int64_t from, to;
        bool reloads;
    };
    // The first two ranges stop one short of the calendar on either side. The third shares only
    // the index high with it, the smallest possible overlap.
    for (const auto& c : {Case{low - 10, low - 1, false}, Case{high + 1, high + 5, false}, Case{high, high + 5, true}}) {
        SCOPED_TRACE(c.from);
        // 0.123 marks a group as untouched: it matches none of the summary's values, so a group
        // that still holds it was not reloaded.
        for (const auto& group : controller->groups()) group->setPercentageOfRingAtIndexAnimated(0.123, 0, false);
        postSummaryChange(c.from, c.to);
        size_t reloaded = 0;
        for (const auto& group : controller->groups()) reloaded += group->percentageOfRingAtIndex(0) != 0.123;
        // The count is all or nothing. One overlapping index reloads all 77 groups, not just the
        // day or week that changed.
        EXPECT_EQ(reloaded, c.reloads ? 77u : 0u);
    }
    // 2 January is Friday of the second row's week.
    const auto& group = *controller->groups()[7 + 5];
    // The summary's completions land on the rings in reverse: the first argument on ring 2, the
    // second on ring 1, the third on ring 0.
    EXPECT_DOUBLE_EQ(group.percentageOfRingAtIndex(2), 0.5);
    EXPECT_DOUBLE_EQ(group.percentageOfRingAtIndex(1), 0.25);
    EXPECT_DOUBLE_EQ(group.percentageOfRingAtIndex(0), 1);
    // Group 11 is Thursday 1 January, today, which has no summary. It holds the no-ring value
    // rather than 0, so an absent day can be told from one with no progress.
    EXPECT_EQ(controller->groups()[7 + 4]->percentageOfRingAtIndex(2), XJRingPercentageValueNoRing);
    // A day with a summary draws its rings over their tracks; a day without one (to come, or before any) draws none.
    for (const auto& ring : group.rings()) EXPECT_TRUE(ring.topColor && ring.bottomColor);
    for (const auto& ring : controller->groups()[7 + 6]->rings()) EXPECT_FALSE(ring.topColor || ring.bottomColor);
    // One summary on 2 January is enough to give the whole week a goal. Row 3 is the week of 11
    // January, which has none.
    EXPECT_FALSE(rows[1]->goalTextLabel()->text().value_or("").empty()) << "the week's goal from its first summary";
    EXPECT_TRUE(rows[3]->goalTextLabel()->text().value_or("").empty()) << "a week without summaries has no goal";
}

TEST_F(MonthScrollTest, TheTransitionClampsDropsTinyMovesAndSnapsBackOnRelease) {
    loadAndSettle();
    auto& group = *controller->groups()[10];
    const double restX = group.center().x;
    struct Case {
        double given, stored;
    };
    // The order matters, as each case starts from the percent the last one stored. 0.505 is only
    // 0.005 away from the stored 0.5 and is dropped, while 1.7 and -0.3 are clamped to 1 and 0.
    for (const auto& c : {Case{0.5, 0.5}, Case{0.505, 0.5}, Case{1.7, 1}, Case{-0.3, 0}}) {
        SCOPED_TRACE(c.given);
        controller->transitionPercentFinal(c.given, false);
        EXPECT_DOUBLE_EQ(controller->transitionPercent(), c.stored);
        // The two rings fade from 1 at rest to 0.2 at the full transition, so at 0.5 they are at
        // 0.2 + 0.8 * 0.5 = 0.6.
        EXPECT_FLOAT_EQ(float(group.opacityOfRingAtIndex(0)), 0.2f + 0.8f * (1 - float(c.stored)));
        EXPECT_FLOAT_EQ(float(group.opacityOfRingAtIndex(1)), 0.2f + 0.8f * (1 - float(c.stored)));
        EXPECT_EQ(group.opacityOfRingAtIndex(2), 1) << "the move ring stays opaque";
        // The group shrinks from full size to 0.8. Halfway it is at 1 - 0.2 * 0.5 = 0.9.
        EXPECT_DOUBLE_EQ(group.scale(), 1 - 0.2 * c.stored);
        EXPECT_NEAR(group.center().x, controller->_centerXForRingAtPercent(10, c.stored), 1e-9);
    }
    controller->transitionPercentFinal(0.6, false);
    EXPECT_NE(group.center().x, restX);
    // Forgets what was recorded so far, so the count below covers the release alone.
    group.clearAddedAnimations();
    // A final call ends at rest whatever percent comes with it: 0.6 is passed and 0 is stored. The
    // group's own values are at rest as soon as the call returns, while the four animations still
    // have 0.272 s to run.
    controller->transitionPercentFinal(0.6, true);
    EXPECT_EQ(controller->transitionPercent(), 0);
    ASSERT_EQ(group.addedAnimations().size(), 4u);
    for (const auto& added : group.addedAnimations()) EXPECT_DOUBLE_EQ(added.animation->duration(), 0.272);
    EXPECT_EQ(group.center().x, restX);
    EXPECT_EQ(group.scale(), 1);
    EXPECT_EQ(group.opacityOfRingAtIndex(0), 1);
    EXPECT_EQ(group.opacityOfRingAtIndex(1), 1);
}

TEST_F(MonthScrollTest, PressesShrinkAndDimTheDaysRingsAndATapOpensTheDayWhenTheReleaseEnds) {
    loadAndSettle();
    auto& row = *controller->weekViews()[2];
    // Day 3 of row 2 is group 7 * 2 + 3 = 17.
    controller->weekPressedOnDayDown(row, 3, true);
    ASSERT_EQ(controller->pressedRingGroup(), controller->groups()[17]);
    auto& group = *controller->groups()[17];
    ASSERT_EQ(group.addedAnimations().size(), 2u);
    for (const auto& added : group.addedAnimations()) {
        EXPECT_DOUBLE_EQ(added.animation->duration(), 0.2);
        EXPECT_EQ(added.animation->timingCurve(), XJTimingCurve::EaseInEaseOut);
    }
    EXPECT_DOUBLE_EQ(group.scale(), 0.93);
    // A press dims all three rings alike, unlike the transition, which leaves ring 2 opaque.
    for (int64_t ring = 0; ring < 3; ++ring) EXPECT_DOUBLE_EQ(group.opacityOfRingAtIndex(ring), 0.7);

    // A row outside the calendar and a day past the groups are ignored.
    auto stranger = MonthWeekView::initWithDateCache(XJDateCache::init());
    controller->weekPressedOnDayDown(*stranger, 0, true);
    // Row 10, day 7 would be group 77, one past the last index of 76. It has to be turned away
    // before the groups are indexed, and the earlier press must stay in force.
    controller->weekPressedOnDayDown(*controller->weekViews()[10], 7, true);
    EXPECT_EQ(controller->pressedRingGroup(), controller->groups()[17]);

    // Selecting the cell also releases the press. Scale and opacity return to 1 at once as values,
    // but the delegate hears of the day only when the release animation is over.
    controller->weekCellSelected(row, *row.dayCells()[3]);
    EXPECT_DOUBLE_EQ(group.scale(), 1);
    EXPECT_DOUBLE_EQ(group.opacityOfRingAtIndex(2), 1);
    advance(0.1);
    EXPECT_TRUE(delegate->selected.empty()) << "not before the release ends";
    // Brings the total to 0.25 s. The two steps bracket the release: still running at 0.1 s, over
    // by 0.25 s.
    advance(0.15);
    ASSERT_EQ(delegate->selected.size(), 1u);
    EXPECT_EQ(delegate->selected[0], row.dayCells()[3]->date());
}

TEST_F(MonthScrollTest, ANewDayUnpinsInPlaceAndATimeZoneChangeRebuilds) {
    loadAndSettle();
    ASSERT_TRUE(controller->scrollViewAdjustedToBottom());
    const double before = controller->lastVisibleWeek()->frame().y();
    // The system's significant time change reaches the calendar through its date cache, on the main queue.
    KQNotificationCenter::defaultCenter().postNotificationName(KQSignificantTimeChangeNotification);
    runUntilIdle();
    EXPECT_FALSE(controller->scrollViewAdjustedToBottom());
    // The offset falls from 128 to 64 and the rows move up by the same 64 points. A week at y was
    // shown at y - 128 and is now at (y - 64) - 64, so nothing jumps on screen.
    EXPECT_EQ(controller->scrollView()->contentOffset().y, 64);
    EXPECT_DOUBLE_EQ(controller->lastVisibleWeek()->frame().y(), before - 64) << "rows 64 points higher, same place on screen";

    // Moves 800 points into the past first, so that finding 21 December in the top row again can
    // only mean a rebuild.
    for (int step = 0; step < 20; ++step) scrollTo(24);
    // Nothing is run between this post and the checks, so the rebuild has to happen within the
    // post itself. The significant time change above needs runUntilIdle() first.
    KQNotificationCenter::defaultCenter().postNotificationName(KQSystemTimeZoneDidChangeNotification);
    EXPECT_EQ(controller->weekViews()[0]->currentWeekStartDate(), day(2025, 12, 21));
    EXPECT_EQ(controller->incrementAmount(), 0);
    // The rebuild alone leaves the calendar unpinned. The pin seen in the other tests comes after
    // loadAndSettle() has sent a scroll.
    EXPECT_FALSE(controller->scrollViewAdjustedToBottom());
    expectRingsFollowTheirRows(__LINE__);
}

}  // namespace
