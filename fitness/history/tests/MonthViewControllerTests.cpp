// The history tab's month screen: the sideways pan (begins only when mostly
// sideways, drops changes under a thousandth, sends percent then release in
// 0.4 s transactions, nothing without a width), choosing a day, and titles
// that follow only a new month number. The clock starts on Thursday
// 1 January 2026, UTC.

#include <gtest/gtest.h>

#include "fitness/history/MonthViewController.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessDateCache.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXPanVelocity.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// A pan fed by hand: one finger that starts at the origin and moves along x.
struct DrivenPan : UXPanGestureRecognizer {
    // The touch has no window or view. The translation is set to zero once the finger is tracked,
    // so later positions count from the origin.
    static std::shared_ptr<DrivenPan> make() {
        auto made = std::shared_ptr<DrivenPan>(new DrivenPan());
        made->finger = UXTouch::_initInWindow(nullptr, nullptr, {0, 0}, 0);
        made->track({made->finger});
        made->setTranslationInView({0, 0}, nullptr);
        return made;
    }
    // x is the finger's absolute position, not a step. The finger moves before the state changes,
    // so whatever reacts to the new state already sees the new position.
    void drive(UXGestureRecognizerState state, double x, const UXView* in) {
        finger->_moveTo({x, 0}, 0);
        (void)in;
        setState(state);
    }
    std::shared_ptr<UXTouch> finger;
};

class MonthScreenTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        ASSERT_TRUE(installFitnessTestBundle(root(), {}));
        auto store = XJHealthStore::init();
        auto workouts =
            QYWorkoutsListDataProvider::initWithHealthStoreQueryManager(store, _XJAnchoredObjectQueryManager::initWithHealthStore(store));
        dateCache = FitnessDateCache::init();
        auto formatting = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(
            KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(store)), store);
        month = MonthViewController::
            initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
                KVUIModel::initWithHealthStore(store), dateCache, workouts, QYActivityChartDataCache::init(), formatting, nullptr, nullptr);
        // Choosing a day pushes a pager, so the screen needs a navigation controller around it
        // before any test selects a date.
        navigation = UXNavigationController::initWithRootViewController(month);
        month->loadViewIfNeeded();
    }
    void TearDown() override {
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    static KQDate day(int64_t monthNumber, int64_t dayOfMonth, int64_t year = 2026) {
        KQDateComponents c;
        c.year = year, c.month = monthNumber, c.day = dayOfMonth;
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
    }
    // The pan is not attached to the screen, so the screen's handler is called by hand after each
    // change, with the recognizer already holding its new state and position.
    void drive(UXGestureRecognizerState state, double x) {
        pan->drive(state, x, month->scrollVC()->scrollView().get());
        month->handleMonthsViewGesture(*pan);
    }

    std::shared_ptr<FitnessDateCache> dateCache;
    std::shared_ptr<MonthViewController> month;
    std::shared_ptr<UXNavigationController> navigation;
    std::shared_ptr<DrivenPan> pan = DrivenPan::make();
};

TEST_F(MonthScreenTest, ThePanBeginsOnlyWhenMostlySideways) {
    ASSERT_TRUE(month->panGestureRecognizer());
    EXPECT_EQ(month->panGestureRecognizer()->view(), month->scrollVC()->scrollView());
    struct Case {
        GRPoint velocity;
        bool begins;
    };
    // Speeds are compared by size, not by sign: {100, -300} would begin if 100 were simply
    // compared with -300, and {-300, 120} would not. A tie, as in {80, 80}, counts as sideways.
    for (const auto& c : {Case{{300, 120}, true}, Case{{-300, 120}, true}, Case{{100, -300}, false}, Case{{80, 80}, true}}) {
        SCOPED_TRACE(c.velocity.x);
        UXPanGestureRecognizerSetVelocity(*pan, c.velocity);
        EXPECT_EQ(month->gestureRecognizerShouldBegin(*pan), c.begins);
    }
    UXPanGestureRecognizerClearVelocity(*pan);
}

TEST_F(MonthScreenTest, PercentGoesToTheCalendarInTransactionsAndTheReleaseSendsFinalZero) {
    // The count runs on across tests, so only the difference from this value means anything.
    const int before = UXTransaction::committedCount();
    // The start is at 20 rather than 0, which shows that the percent is measured from where the
    // pan began. Beginning commits no transaction.
    drive(UXGestureRecognizerState::Began, 20);
    // The finger is 62.5 points from its start, and 62.5 / 125 gives 0.5.
    drive(UXGestureRecognizerState::Changed, 20 + 125.0 / 2);  // a third of 375 is 125
    EXPECT_DOUBLE_EQ(month->panXPercent(), 0.5);
    EXPECT_DOUBLE_EQ(month->scrollVC()->transitionPercent(), 0.5);
    EXPECT_EQ(UXTransaction::committedCount(), before + 1);
    EXPECT_FALSE(UXTransaction::disableActions()) << "actions are disabled only inside the transaction";

    // 0.1 / 125 is 0.0008. A change this small is dropped before a transaction is opened, so the
    // count stays the same.
    drive(UXGestureRecognizerState::Changed, 20 + 125.0 / 2 + 0.1);  // under a thousandth
    EXPECT_EQ(UXTransaction::committedCount(), before + 1);
    // -30 / 125 is -0.24. The screen keeps the negative value, and the clamping is left to the
    // calendar.
    drive(UXGestureRecognizerState::Changed, 20 - 30);  // left of the start
    EXPECT_LT(month->panXPercent(), 0);
    EXPECT_EQ(month->scrollVC()->transitionPercent(), 0) << "the calendar treats a negative percent as 0";

    drive(UXGestureRecognizerState::Ended, 0);
    // Three transactions in all: the two changes that counted and the release.
    EXPECT_EQ(UXTransaction::committedCount(), before + 3);
    EXPECT_LT(month->panXPercent(), 0) << "kept until the next pan begins";
    auto durations = UXTransaction::_committedAnimationDurations();
    ASSERT_GE(durations.size(), 3u);
    // Looks only at the last three entries, since the list may hold durations from transactions
    // committed before this pan.
    for (size_t i = durations.size() - 3; i < durations.size(); ++i) EXPECT_DOUBLE_EQ(durations[i], kSnapBackAnimationTime);
    // Four animations in total, though nothing was cleared since the pan began. The moves during
    // the pan therefore added none to the group, and all four come from the release.
    EXPECT_EQ(month->scrollVC()->groups()[0]->addedAnimations().size(), 4u) << "the rings snap back";
}

TEST_F(MonthScreenTest, WithoutAWidthThePanMovesNothing) {
    auto bare = MonthViewController::
        initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
            nullptr, dateCache, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The screen shrinks before the view loads, so the view gets no width. A third of that width,
    // the divisor for the percent, would be zero.
    UXScreenTesting::configureMainScreen({0, 0}, 2);
    bare->loadViewIfNeeded();
    const int before = UXTransaction::committedCount();
    pan->drive(UXGestureRecognizerState::Began, 0, bare->scrollVC()->scrollView().get());
    bare->handleMonthsViewGesture(*pan);
    // A move of 40 points would be a clear change on a normal screen. Here the percent stays 0 and
    // not even an empty transaction is committed.
    pan->drive(UXGestureRecognizerState::Changed, 40, bare->scrollVC()->scrollView().get());
    bare->handleMonthsViewGesture(*pan);
    EXPECT_EQ(bare->panXPercent(), 0);
    EXPECT_EQ(UXTransaction::committedCount(), before);
}

TEST_F(MonthScreenTest, ChoosingADayPushesAPagerAndTitlesFollowOnlyANewMonthNumber) {
    ASSERT_TRUE(month->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(month->navigationItem()->leftBarButtonItem()->customView(), month->leftTitleLabel());
    const auto january = month->leftTitleLabel()->text();
    ASSERT_TRUE(january);
    // 0 is no real month number, so the first report is bound to count as new.
    EXPECT_EQ(month->currentMonth(), 0) << "the calendar's first report came before it had a delegate";
    // Sets the month number to 1, which the later January and March dates are compared with.
    month->scrolledPastMonthWithDate(day(1, 10));
    EXPECT_EQ(month->currentMonth(), 1);

    std::vector<const KQObject*> senders;
    // Without a queue the block runs inside the post, so senders can be read straight after the
    // call. Without an object it hears every sender, which is how a second, unwanted post would
    // show up.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        FitnessCurrentDateChangedNotification, nullptr, nullptr, [&](const KQNotification& n) { senders.push_back(n.object); });
    month->dateSelected(day(11, 20, 2025));
    EXPECT_EQ(dateCache->currentDate(), day(11, 20, 2025));
    // Exactly one post, with the screen itself as sender. The sender is what lets the screen tell
    // its own change from one made elsewhere.
    EXPECT_EQ(senders, (std::vector<const KQObject*>{month.get()}));
    EXPECT_EQ(month->leftTitleLabel()->text(), january) << "its own change does not retitle";
    const std::string novemberBack = month->navigationItem()->backBarButtonItem()->title();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(kq::as<DayPagingViewController>(navigation->viewControllers().back()));

    // Only the identity of this controller matters: it is a sender other than the month screen.
    auto pager = UXViewController::init();
    dateCache->setCurrentDateFrom(day(1, 20, 2025), pager.get());  // same month number, another year
    EXPECT_EQ(month->leftTitleLabel()->text(), january);
    EXPECT_EQ(month->navigationItem()->backBarButtonItem()->title(), novemberBack);
    // March is month 3 and differs from 1, so both the title and the back button change.
    dateCache->setCurrentDateFrom(day(3, 2, 2025), pager.get());
    EXPECT_EQ(month->currentMonth(), 3);
    EXPECT_NE(month->leftTitleLabel()->text(), january);
    EXPECT_NE(month->navigationItem()->backBarButtonItem()->title(), novemberBack);
    // The block holds a reference to the local senders, so it must be gone before this test
    // returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
