// The day screen: its rows, the chart query with its retries and the shared
// cache, active minutes, basal energy, the summary, wheelchair use, taps,
// scrolling and teardown.

#include <gtest/gtest.h>

#include "fitness/history/ActivityDayViewController.h"
#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/QYNavigationTracker.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/fitnessinterface/KVUIActivityQueries.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJActivitySummaryTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTableViewScrolling.h"
#include "platform/ui/UXTestDriver.h"

// Runs the day screen against a scripted health store, chart query and clock, and reads the
// outcome from its cells, the shared caches, the log and the navigation stack. The fixture builds
// one store, model, workouts provider and chart cache, and the screens a test makes share them, so
// a second screen sees what the first left behind. Scripted answers and screen makers have to be
// set before the view loads, because loading is what starts the queries and asks for the awards
// strip. Answers, retries and provider updates then arrive while advance() moves time on, so a
// check placed before it sees just the synchronous part of the load.
std::shared_ptr<QYAchievementsDataProvider> DayViewTestAwardsProvider(std::shared_ptr<XJHealthStore> store);

namespace {

// The awards strip as the screen sees it, with a scripted badge count.
struct FakeAwardsCell : ActivityDayAwardsCell {
    std::shared_ptr<UXTableViewCell> cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "awards");
    bool visible = false;
    // Counts the calls to setAchievements; the list itself is ignored, so tests can tell that the
    // strip was fed but not with what.
    size_t updates = 0;
    std::shared_ptr<UXTableViewCell> tableViewCell() override { return cell; }
    void setAchievements(const ActivityDayAchievementList&) override { ++updates; }
    // Answers from the plain flag, so a test can flip it after the screen has loaded and see
    // whether the screen reacts.
    bool hasVisibleAchievements() const override { return visible; }
};

// Declared in this anonymous namespace, so the screen under test cannot refer to the type itself;
// KQ_CLASS supplies the class name and parent it is known by at run time.
class QYAchievementDetailViewController : public UXViewController {
    KQ_CLASS(QYAchievementDetailViewController, UXViewController)
};

// Takes no time and completes the transition in the same call, so a push or pop that uses it is
// never left half done. The award test also compares this object by identity to see which
// transitions the screen hands it to.
struct Animator : KQObject, UXViewControllerAnimatedTransitioning {
    double transitionDuration(const UXTransitionContextRef&) override { return 0; }
    void animateTransition(const UXTransitionContextRef& context) override { context->completeTransition(true); }
};

// Builds a controller whose initializer is not called from outside: the local struct derives from
// T and calls it through `this`. That happens in setUp(), after make_shared has returned, so the
// object already has its owner while it initializes. The caller gets it as a plain T.
template <class T>
std::shared_ptr<T> makeController() {
    struct Made : T {
        void setUp() { this->_initWithLayoutNameBundle(std::nullopt, nullptr); }
    };
    auto made = std::make_shared<Made>();
    made->setUp();
    return made;
}

// Owns the objects a screen is built from. They are members rather than locals so that a test can
// create several screens over the same store and cache, destroy one, and still drive the provider.
class DayViewControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        // The base environment comes up first, since the steps below already use its root() folder
        // and its clock.
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        // Each string is its own key with "t:" in front, so "t:STAND_WHEELCHAIR" on a label proves
        // a lookup took place, where the bare key would not.
        KQDictionary strings;
        for (const char* key : {"MOVE", "EXERCISE", "STAND", "STAND_WHEELCHAIR", "HOURS_STOOD", "HOURS_STOOD_WHEELCHAIR", "IDLE_HOURS",
                                "BRISK_MINUTES", "TOTAL_ACTIVE_TIME", "MIN", "WORKOUTS"})
            strings.set(key, std::string("t:") + key);
        // A fatal failure here ends SetUp early, and gtest then skips the test body, so no test
        // runs with the members below still null.
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", strings}}));
        KVUITesting::reset();
        store = XJHealthStore::init();
        model = KVUIModel::initWithHealthStore(store);
        workouts = QYWorkoutsListDataProvider::initWithHealthStoreQueryManager(store, _XJAnchoredObjectQueryManager::initWithHealthStore(store));
        cache = QYActivityChartDataCache::init();
        formatting = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(
            KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(store)), store);
        awards = DayViewTestAwardsProvider(store);
        // Midnight three days back: a finished day, which keeps the behaviour reserved for today,
        // such as the basal energy timer, out of the tests that don't ask for it.
        day = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now().dateByAddingTimeInterval(-3 * 86400));
        // The makers are global, so they are emptied both here and in TearDown. Those a test
        // installs capture the fixture or the test's locals by reference and must not be called by
        // a later test.
        ActivityDaySetScreenMakers({});
    }
    void TearDown() override {
        ActivityDaySetScreenMakers({});
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }

    // Leaves the view unloaded, so the caller can still set properties or put the screen in a
    // navigation controller before the queries start. The badge image factory is null throughout.
    std::shared_ptr<ActivityDayViewController> makeScreen(KQDate date) {
        return ActivityDayViewController::
            initWithDateModelWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
                date, model, workouts, cache, formatting, awards, nullptr);
    }
    // For tests that need nothing between creation and loading. On return the queries have been
    // started, but their answers still need advance().
    std::shared_ptr<ActivityDayViewController> loadedScreen(KQDate date) {
        auto screen = makeScreen(date);
        screen->loadViewIfNeeded();
        return screen;
    }
    // Awards strips that show a badge when `visible`; the last one made is kept.
    void installAwardsStrip(bool visible) {
        // Starts from the makers in use and replaces one entry, so others set earlier survive. The
        // reverse order, assigning a fresh set after this call, would drop the strip.
        ActivityDayScreenMakers makers = ActivityDayScreenMakersInUse();
        makers.awardsCell = [this, visible](const std::shared_ptr<QAUIBadgeImageFactory>&, const std::weak_ptr<ActivityDayViewController>&) {
            strip = std::make_shared<FakeAwardsCell>();
            strip->visible = visible;
            return strip;
        };
        ActivityDaySetScreenMakers(makers);
    }
    // A half-hour workout that starts `hour` hours into the test day: 8 gives 08:00 to 08:30 on a
    // day without a clock change. Without a source the common fields stay at their defaults.
    XJWorkoutRef workoutAt(double hour, XJSourceRef source = nullptr) {
        XJObject::Common common;
        common.source = source;
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(37, day.dateByAddingTimeInterval(hour * 3600),
                                                                  day.dateByAddingTimeInterval(hour * 3600 + 1800), {}, {}, common);
    }
    // Only fills the store. The workouts provider learns of the new objects after startFetching()
    // and an advance().
    void storeWorkouts(const std::vector<XJWorkoutRef>& list) {
        std::vector<XJObjectRef> objects(list.begin(), list.end());
        XJHealthStoreTesting::addObjects(objects);
    }
    // A 30-second energy sample whose start is given in seconds from the day's midnight, which
    // makes it easy to aim at a given minute or quarter hour.
    XJSampleRef energyAt(const char* identifier, double seconds, double kcal) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(identifier), XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), kcal),
            day.dateByAddingTimeInterval(seconds), day.dateByAddingTimeInterval(seconds + 30));
    }
    // Searches everything logged so far in the test, not just the latest step. A test that
    // triggers the same message more than once has to take a count beforehand and compare the
    // difference.
    size_t logLines(const std::string& prefix) {
        size_t n = 0;
        for (const auto& line : log().lines())
            if (line.fullText.starts_with(prefix)) ++n;
        return n;
    }
    // Asks the screen for its row count and then for the type of each row, the way a table would,
    // so the result is the current order without any cells being created.
    std::vector<ActivityRowType> rowsShown(ActivityDayViewController& screen) {
        std::vector<ActivityRowType> rows;
        const auto count = screen.tableViewNumberOfRowsInSection(*screen.tableView(), 0);
        for (int64_t row = 0; row < count; ++row) rows.push_back(screen._activityRowTypeForIndexPath({0, row}));
        return rows;
    }
    // Sends the changed range as a low and high cache index. It does not touch the summary cache,
    // so a test stores its summary first and then posts.
    void postSummaryChange(int64_t low, int64_t high) {
        KQDictionary info;
        info.set(std::string(kNotificationKeyActivitySummaryRange), KQArray{KQValue(low), KQValue(high)});
        KQNotificationCenter::defaultCenter().postNotificationName(FitnessActivitySummaryCacheChangedNotification, nullptr, info);
    }

    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<KVUIModel> model;
    std::shared_ptr<QYWorkoutsListDataProvider> workouts;
    std::shared_ptr<QYActivityChartDataCache> cache;
    std::shared_ptr<QYWorkoutFormattingManager> formatting;
    std::shared_ptr<QYAchievementsDataProvider> awards;
    // Null until a screen asks the installed maker for its strip, and replaced each time another
    // screen does.
    std::shared_ptr<FakeAwardsCell> strip;
    KQDate day;
};

using T = ActivityRowType;

TEST_F(DayViewControllerTest, RowsFollowTheDaysWorkoutsAndAwards) {
    // Five hours into the day on purpose: the next check shows that the screen moves the moment
    // back to midnight.
    auto plain = loadedScreen(day.dateByAddingTimeInterval(5 * 3600));
    EXPECT_EQ(plain->date(), day) << "the start of the given moment's day";
    EXPECT_EQ(rowsShown(*plain), (std::vector<T>{T::ThreeRing, T::Move, T::Exercise, T::Stand, T::StepsDistance}));

    installAwardsStrip(true);
    const auto first = workoutAt(8), second = workoutAt(12), third = workoutAt(18);
    storeWorkouts({first, second, third});
    // The provider is filled before the second screen exists, so that screen has the workouts from
    // its first load.
    workouts->startFetching();
    advance(1);
    auto full = loadedScreen(day);
    EXPECT_EQ(rowsShown(*full), (std::vector<T>{T::ThreeRing, T::Move, T::Exercise, T::Stand, T::Achievements, T::WorkoutTitle,
                                                T::Workout, T::Workout, T::Workout, T::StepsDistance}));
    auto& table = *full->tableView();
    std::vector<KQUUID> order;
    std::vector<bool> borderHidden;
    // With awards and three workouts the list runs rings 0, move 1, exercise 2, stand 3, awards 4,
    // title 5, workouts 6 to 8, steps 9.
    for (int64_t row = 6; row <= 8; ++row) {
        auto cell = std::dynamic_pointer_cast<WorkoutDetailRowCell>(full->tableViewCellForRowAtIndexPath(table, {0, row}));
        ASSERT_NE(cell, nullptr);
        order.push_back(full->_workoutValueForIndexPath({0, row})->workout()->UUID());
        borderHidden.push_back(cell->bottomBorder()->isHidden());
    }
    // The stored workouts all lie on one day, so the first entry of the map is the test day.
    const auto& dayList = workouts->workoutsByDay()->begin()->second;
    ASSERT_EQ(dayList.size(), 3u);
    // Row 6 shows dayList[2], row 7 dayList[1] and row 8 dayList[0]. Comparing with the provider's
    // own array pins the reversal without assuming how the provider sorts.
    EXPECT_EQ(order, (std::vector<KQUUID>{dayList[2]->UUID(), dayList[1]->UUID(), dayList[0]->UUID()})) << "last of the day array first";
    // Only the last workout row hides its bottom border; the two above keep theirs as separators.
    EXPECT_EQ(borderHidden, (std::vector<bool>{false, false, true}));
    // Row 9 is the steps row, and a row that isn't a workout yields null rather than the nearest
    // workout.
    EXPECT_EQ(full->_workoutValueForIndexPath({0, 9}), nullptr);
    EXPECT_EQ(full->tableViewCellForRowAtIndexPath(table, {0, 5}), full->workoutTitleCell());
    EXPECT_EQ(full->tableViewCellForRowAtIndexPath(table, {0, 1}), full->moveCell()) << "fixed cells are single";

    // The provider's next update after the workouts go takes the title away.
    XJHealthStoreTesting::resetDatabase();
    for (const auto& workout : {first, second, third}) store->deleteObjectOptionsWithCompletion(workout, 0, nullptr);
    // The running fetches are dropped first so that the restart reads the store again. The screen
    // is the same one as before and is not reloaded by hand: it must shrink from ten rows to six
    // through the provider's update alone.
    workouts->cancelAllFetches();
    workouts->startFetching();
    advance(1);
    EXPECT_EQ(rowsShown(*full), (std::vector<T>{T::ThreeRing, T::Move, T::Exercise, T::Stand, T::Achievements, T::StepsDistance}));
}

TEST_F(DayViewControllerTest, AwardsRowComesOnlyAtTheFirstLoadAndOnlyWithAVisibleBadge) {
    installAwardsStrip(true);
    auto shown = loadedScreen(day);
    std::vector<UXTableViewUpdate> inserts;
    // Filters the recorded table updates down to row inserts, since the table may have logged
    // other kinds during loading.
    for (const auto& update : shown->tableView()->updates())
        if (update.kind == UXTableViewUpdate::Kind::InsertRows) inserts.push_back(update);
    ASSERT_EQ(inserts.size(), 1u);
    // Row 4 lies between stand (3) and steps, which moves down to 5.
    EXPECT_EQ(inserts[0].indexPaths, (std::vector<UXIndexPath>{{0, 4}}));
    EXPECT_EQ(inserts[0].animation, UXTableViewRowAnimation::Automatic);
    EXPECT_EQ(shown->tableViewCellForRowAtIndexPath(*shown->tableView(), {0, 4}), strip->cell);

    installAwardsStrip(false);
    auto hidden = loadedScreen(day);
    // Holds on to this screen's strip, because the member would change if another screen were
    // made.
    auto hiddenStrip = strip;
    // The badge becomes visible only after loading, which is too late: the reload below feeds the
    // strip but must not add a row.
    hiddenStrip->visible = true;
    hidden->_reloadAchievements();
    // One update from loading and one from the explicit reload.
    EXPECT_EQ(hiddenStrip->updates, 2u) << "the strip gets the day's awards again";
    EXPECT_EQ(rowsShown(*hidden).size(), 5u) << "a strip without badges never gets a row later";
}

TEST_F(DayViewControllerTest, ChartQueryRetriesEveryFifteenHundredthsAndGivesUpAfterTenRunsInARow) {
    // `failures` is how many runs are scripted to fail before one succeeds; `runs`, `counterAfter`
    // and `giveUps` are what must be seen once retrying is over.
    struct Case {
        size_t failures;
        size_t runs;
        int64_t counterAfter;
        size_t giveUps;
    };
    // With 3 failures the fourth run succeeds and the counter returns to 0. With 100 the tenth run
    // is the last; the counter then stays at 11, so it is not simply the number of runs.
    for (const auto& c : {Case{3, 4, 0, 0}, Case{100, 10, 11, 1}}) {
        KVUIActivityQueriesTesting::reset();
        KVUIActivityQueriesTesting::setChartAnswer({c.failures, 0, true});
        // Both cases share one log, so the earlier lines are subtracted below.
        const size_t giveUpsBefore = logLines("Maximum number of query retries reached for");
        auto screen = loadedScreen(day);
        advance(0.1);
        EXPECT_EQ(KVUIActivityQueriesTesting::chartQueryRunCount(), 1u) << "no retry before 0.15 s";
        // Nine retries at 0.15 s apart need 1.35 s, so after 5 s both cases have finished, and any
        // run beyond the tenth would have shown up.
        advance(5);
        EXPECT_EQ(KVUIActivityQueriesTesting::chartQueryRunCount(), c.runs) << c.failures;
        EXPECT_EQ(screen->nChartQueryRetries(), c.counterAfter) << c.failures;
        EXPECT_EQ(logLines("Maximum number of query retries reached for") - giveUpsBefore, c.giveUps) << c.failures;
    }
}

TEST_F(DayViewControllerTest, ChartSeriesGoToTheSharedCacheWithoutWatchWorkoutsAndAScreenMadeAgainShowsThemAtOnce) {
    // The two workouts differ in their source: one is marked as a watch, the other is an ordinary
    // app. Only the second may reach the chart data.
    auto watch = XJSource::initWithNameBundleIdentifierIsApplication("Watch", "com.orvane.watch", false);
    watch->_setOrvaneWatch(true);
    auto phone = XJSource::initWithNameBundleIdentifierIsApplication("Trainer", "com.example.trainer", true);
    storeWorkouts({workoutAt(9, watch), workoutAt(15, phone)});
    // The three samples start 3610, 3700 and 3800 s into the day. All fall in the quarter hour
    // from 3600 to 4500 s, so they add up in one chart slot, yet they start in three different
    // minutes: 60, 61 and 63.
    XJHealthStoreTesting::addObjects({energyAt(XJQuantityTypeIdentifierActiveEnergyBurned, 900 * 4 + 10, 20),
                                      energyAt(XJQuantityTypeIdentifierActiveEnergyBurned, 900 * 4 + 100, 30),
                                      energyAt(XJQuantityTypeIdentifierActiveEnergyBurned, 900 * 4 + 200, 5)});
    auto screen = loadedScreen(day);
    advance(1);
    const auto key = cache->dateComponentsForDate(day);
    auto data = cache->chartDataForDateComponents(key);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->moveData());
    // One entry for each quarter hour: 86400 / 900 = 96, with the empty ones included.
    EXPECT_EQ(data->moveData()->size(), 96u);
    // Slot 4 starts at 4 × 900 = 3600 s and holds 20 + 30 + 5 = 55 kcal.
    EXPECT_DOUBLE_EQ((*data->moveData())[4]->quantityValue()->doubleValueForUnit(*XJUnit::kilocalorieUnit()), 55);
    ASSERT_TRUE(data->workoutData());
    ASSERT_EQ(data->workoutData()->size(), 1u) << "workouts the watch recorded are dropped";
    EXPECT_EQ(data->workoutData()->front()->sourceName(), "Trainer");
    // The sample at 3700 s runs on to 3730 and so touches minute 62 as well, but the count stays
    // at 3.
    EXPECT_EQ(data->numberOfActiveMinutes(), 3) << "the statistics' count stays beside the series";
    EXPECT_EQ(screen->moveCell()->quantityChart()->dataPoints()->size(), 96u);

    KVUIActivityQueriesTesting::setChartAnswer({0, 0, false});
    // No advance() follows, so the points on this second screen can only be those the first one
    // left in the cache.
    auto again = loadedScreen(day);
    ASSERT_TRUE(again->moveCell()->quantityChart()->dataPoints());
    EXPECT_EQ(again->moveCell()->quantityChart()->dataPoints()->size(), 96u) << "before any query answers";
    EXPECT_NE(again->exerciseCell()->rowLabels()[1]->valueLabel()->attributedText()->string(), "-");
}

TEST_F(DayViewControllerTest, ActiveMinutesAreTheCountOfMinutesWithActiveEnergyAndKeepTheSeries) {
    KVUIActivityQueriesTesting::setChartAnswer({0, 0, false});
    auto series = QYActivityChartData::init();
    // The array is empty but set, which is enough: the check at the end asks whether the series is
    // still there, not what it holds.
    series->setMoveData(QYQuantityInfoArray{});
    const auto key = cache->dateComponentsForDate(day);
    cache->cacheChartDataForDateComponents(series, key);
    // The samples at 60 s and 65 s both fall in minute 1 and the one at 3600 s in minute 60, so
    // three samples make two active minutes.
    XJHealthStoreTesting::addObjects({energyAt(XJQuantityTypeIdentifierActiveEnergyBurned, 60, 2),
                                      energyAt(XJQuantityTypeIdentifierActiveEnergyBurned, 65, 2),
                                      energyAt(XJQuantityTypeIdentifierActiveEnergyBurned, 3600, 2)});
    auto screen = loadedScreen(day);
    advance(1);
    auto data = cache->chartDataForDateComponents(key);
    EXPECT_EQ(data->numberOfActiveMinutes(), 2);
    EXPECT_TRUE(data->moveData()) << "the count's write keeps the series";
    EXPECT_FALSE(screen->activeTimeEnergyQuery()->isStopped()) << "it keeps reporting updates";
}

TEST_F(DayViewControllerTest, BasalEnergyIsTheDaysSumElseTheRateAndGivesUpAfterTenRuns) {
    KVUIActivityQueriesTesting::setChartAnswer({0, 0, false});
    // Both samples cover the same hour, 01:00 to 02:00, and are still simply added: 700 + 50 =
    // 750.
    auto basal = [&](double kcal) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBasalEnergyBurned),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), kcal), day.dateByAddingTimeInterval(3600),
            day.dateByAddingTimeInterval(7200));
    };
    XJHealthStoreTesting::addObjects({basal(700), basal(50)});
    auto summed = loadedScreen(day);
    advance(1);
    ASSERT_NE(summed->moveCell()->basalEnergy(), nullptr);
    EXPECT_DOUBLE_EQ(summed->moveCell()->basalEnergy()->doubleValueForUnit(*XJUnit::kilocalorieUnit()), 750);
    // A sum for a past day is final, so there is neither a timer to count up nor a request for the
    // rate.
    EXPECT_EQ(summed->moveCell()->bmrTimer(), nullptr);
    EXPECT_TRUE(XJHealthStoreTesting::basalRateRequests().empty());

    // With the samples gone there is no sum for the same day, which sends the next screen to the
    // scripted rate.
    XJHealthStoreTesting::resetDatabase();
    XJHealthStoreTesting::setBasalRateAnswer(XJBasalRateAnswer{0.01, nullptr});
    auto rated = loadedScreen(day);
    advance(1);
    EXPECT_EQ(rated->moveCell()->bmrkCalPerSecond(), 0.01);
    ASSERT_EQ(XJHealthStoreTesting::basalRateRequests().size(), 1u);
    EXPECT_TRUE(XJHealthStoreTesting::basalRateRequests()[0].second) << "the end-of-day rate";

    // Today counts up on the rate until a sum arrives, which stops the timer.
    auto today = loadedScreen(KQDate::now());
    advance(1);
    EXPECT_NE(today->moveCell()->bmrTimer(), nullptr);
    // Added while the screen is up, so the sum arrives as an update to the running query and not
    // as its first result.
    XJHealthStoreTesting::addObjects({XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBasalEnergyBurned),
        XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), 40), today->date(), today->date().dateByAddingTimeInterval(60))});
    advance(1);
    EXPECT_EQ(today->moveCell()->bmrTimer(), nullptr);
    ASSERT_NE(today->moveCell()->basalEnergy(), nullptr);
    EXPECT_DOUBLE_EQ(today->moveCell()->basalEnergy()->doubleValueForUnit(*XJUnit::kilocalorieUnit()), 40);
    // Drops the screen for the current day before the requests are counted, so it cannot add any
    // of its own.
    today.reset();

    // Earlier screens have already asked for the rate, so only requests from here on count towards
    // the ten.
    const size_t requestsBefore = XJHealthStoreTesting::basalRateRequests().size();
    // The day still has no basal samples, so the screen falls back on the rate, and now every
    // request ends in an error.
    XJHealthStoreTesting::setBasalRateAnswer(XJBasalRateAnswer{std::nullopt, KQError::make("test", 1)});
    auto failing = loadedScreen(day);
    // Long enough for all the retries to run out. As with the chart query, ten runs leave the
    // counter at 11.
    advance(30);
    EXPECT_EQ(failing->nBasalEnergyRetries(), 11);
    EXPECT_EQ(XJHealthStoreTesting::basalRateRequests().size() - requestsBefore, 10u);
    EXPECT_EQ(logLines("Max number of basal energy retries reached. Giving up."), 1u);
}

TEST_F(DayViewControllerTest, SummaryRefreshesOnlyForARangeThatHoldsTheDayAndKeepsItsValuesOutOfThePublicLog) {
    KVUIActivityQueriesTesting::setChartAnswer({0, 0, false});
    auto screen = makeScreen(day);
    // Has to be set before loading, which is why this test starts from makeScreen().
    screen->setDelayBeforeRingAnimation(0.25);
    screen->loadViewIfNeeded();
    EXPECT_EQ(screen->activitySummary(), nullptr);
    EXPECT_EQ(screen->delayBeforeRingAnimation(), 0.25) << "kept until a summary is shown";
    auto summary = XJActivitySummaryWithCompletions(0.5, 1, 0.25);
    // Storing the summary tells nobody. The screen still has none until a notification names a
    // range with its index.
    FitnessActivitySummaryCache::sharedInstance()->setObjectForCacheIndex(summary, screen->cacheIndex());
    const auto index = screen->cacheIndex();
    // The range starts one past the day. The summary is already in the cache, so a screen that
    // ignored the range would pick it up here.
    postSummaryChange(index + 1, index + 3);
    EXPECT_EQ(screen->activitySummary(), nullptr);
    postSummaryChange(index - 5, index + 5);
    // Compares pointers: the screen holds the very object from the cache.
    EXPECT_EQ(screen->activitySummary(), summary);
    EXPECT_DOUBLE_EQ(screen->threeRingCell()->energyPercentage(), 0.5);
    EXPECT_EQ(screen->delayBeforeRingAnimation(), 0) << "used once";
    // The last of the three completions is the stand value, 0.25, just as the first, 0.5, reaches
    // the energy ring.
    EXPECT_DOUBLE_EQ(screen->standCell()->ringIconView()->ringGroups().front()->percentageOfRingAtIndex(0), 0.25);

    std::vector<KQLogLine> lines;
    for (const auto& line : log().lines())
        if (line.fullText.starts_with("[ADVC] Set activity summary")) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    // The full text of the line may hold the summary, but the public text must leave it out and
    // still name the day.
    EXPECT_EQ(lines[0].publicText.find(summary->description()), std::string::npos);
    EXPECT_NE(lines[0].publicText.find(KQValue(day).description()), std::string::npos);
    // The cache is a shared instance and not one of the fixture's objects, so the entry is taken
    // out by hand to keep it from lasting beyond this test.
    FitnessActivitySummaryCache::sharedInstance()->removeObjectForCacheIndex(index);
}

TEST_F(DayViewControllerTest, TheScrollIndicatorsFlashWhenTheViewLoadsAndWhenTheRingsAnimate) {
    KVUIActivityQueriesTesting::setChartAnswer({0, 0, false});
    auto screen = loadedScreen(day);
    EXPECT_EQ(screen->tableView()->scrollIndicatorFlashes(), 1);
    screen->animateRings();
    EXPECT_EQ(screen->tableView()->scrollIndicatorFlashes(), 2);
    // Setting the rings to zero is not an animation of them, so the count stays at 2.
    screen->setRingsToZero();
    EXPECT_EQ(screen->tableView()->scrollIndicatorFlashes(), 2);
}

TEST_F(DayViewControllerTest, WheelchairUseSwitchesTheStandAndStepsCellsOnlyOnARealChange) {
    KVUIActivityQueriesTesting::setChartAnswer({0, 0, false});
    auto screen = loadedScreen(day);
    // Takes the values of a finished summary and adds both a step and a push count, so the number
    // on the label shows which of the two the cell chose.
    auto values = XJActivitySummaryWithCompletions(1, 1, 1)->values();
    values.stepCount = XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), 5000);
    values.pushCount = XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), 300);
    // Stored without a change notification, so the summary on the screen stays null until
    // something makes it refresh. That makes it a probe for whether a wheelchair check did any
    // work.
    FitnessActivitySummaryCache::sharedInstance()->setObjectForCacheIndex(XJActivitySummary::activitySummaryWithValues(values),
                                                                         screen->cacheIndex());
    // Coming to the foreground makes the screen look at wheelchair use again; since nothing
    // changed, the waiting summary must not be picked up.
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillEnterForegroundNotification);
    advance(1);
    EXPECT_EQ(screen->activitySummary(), nullptr) << "the same state does nothing";

    XJHealthStoreTesting::setWheelchairUse(true);
    advance(1);
    EXPECT_TRUE(screen->isWheelchairUser());
    EXPECT_TRUE(screen->stepsDistanceCell()->isWheelchairUser());
    EXPECT_EQ(screen->standCell()->title()->text(), "t:STAND_WHEELCHAIR");
    EXPECT_NE(screen->activitySummary(), nullptr) << "pushes are shown from the summary";
    EXPECT_EQ(screen->stepsDistanceCell()->stepsValue()->text(), "300");
    XJHealthStoreTesting::setWheelchairUse(false);
    advance(1);
    EXPECT_EQ(screen->stepsDistanceCell()->stepsValue()->text(), "5,000") << "back to steps";
    FitnessActivitySummaryCache::sharedInstance()->removeObjectForCacheIndex(screen->cacheIndex());
}

TEST_F(DayViewControllerTest, OnlyWorkoutRowsPushTheWorkoutDetail) {
    KVUIActivityQueriesTesting::setChartAnswer({0, 0, false});
    std::vector<XJWorkoutRef> opened;
    // Starts from an empty set, so there is no awards strip and no awards row in this test.
    ActivityDayScreenMakers makers;
    makers.workoutDetail = [&](const XJWorkoutRef& workout, const std::shared_ptr<XJHealthStore>& detailStore,
                               const std::shared_ptr<KVUIModel>& detailModel, const std::shared_ptr<QYWorkoutFormattingManager>&) {
        EXPECT_EQ(detailStore, store);
        EXPECT_EQ(detailModel, model);
        opened.push_back(workout);
        return makeController<UXViewController>();
    };
    ActivityDaySetScreenMakers(makers);
    storeWorkouts({workoutAt(10)});
    workouts->startFetching();
    advance(1);
    auto screen = makeScreen(day);
    // The screen needs a navigation controller to push onto, and gets it before the view loads.
    auto navigation = UXNavigationController::initWithRootViewController(screen);
    screen->loadViewIfNeeded();
    auto& table = *screen->tableView();
    // Here the rows are rings 0, move 1, exercise 2, stand 3, title 4, the workout 5 and steps 6.
    // The workout's own title row counts among those that do nothing.
    for (int64_t row : {0, 1, 4, 6}) screen->tableViewDidSelectRowAtIndexPath(table, {0, row});
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    screen->tableViewDidSelectRowAtIndexPath(table, {0, 5});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(logLines("[ADVC] Selected workout:"), 1u);
}

TEST_F(DayViewControllerTest, AnAwardTapHidesItsBadgeUntilDismissalAndOnlyAwardDetailsGetTheTransition) {
    KVUIActivityQueriesTesting::setChartAnswer({0, 0, false});
    installAwardsStrip(true);
    auto animator = std::make_shared<Animator>();
    std::function<void(bool)> completion;
    // Built on the makers in use so that the strip installed above remains.
    ActivityDayScreenMakers makers = ActivityDayScreenMakersInUse();
    makers.awardDetail = [&](const ActivityDayAwardDetailRequest& request) {
        // Keeps the callback so that the test can play the detail screen's part and report its
        // appearance and dismissal itself.
        completion = request.completion;
        // The tapped frame is in the strip's coordinates, so the request must carry the strip's
        // cell as the view to convert from, and the frame unchanged.
        EXPECT_EQ(request.conversionView, strip->cell);
        EXPECT_EQ(request.badgeFrame, (GRRect{10, 5, 60, 60}));
        EXPECT_NE(request.localizationProvider, nullptr);
        return ActivityDayAwardDetail{makeController<QYAchievementDetailViewController>(), animator};
    };
    ActivityDaySetScreenMakers(makers);
    auto screen = makeScreen(day);
    auto navigation = UXNavigationController::initWithRootViewController(screen);
    screen->loadViewIfNeeded();
    auto badge = UXView::initWithFrame({});
    JEHAchievementRef award = JEHAchievement::initWithTemplate(JEHTemplate::initWithUniqueName("Perfect Week"));
    screen->achievementsCellDidTapAchievementSubCellFrameInQYHorizontalScrollingAchievementsTableViewCellCoordinates(
        *strip, award, badge, {10, 5, 60, 60});
    // Stops the test if the tap never reached the maker: calling an empty std::function below
    // would throw.
    ASSERT_TRUE(completion);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    // True hides the tapped badge and false brings it back, so it is not seen twice while the
    // detail is up.
    completion(true);
    EXPECT_TRUE(badge->isHidden());
    completion(false);
    EXPECT_FALSE(badge->isHidden());

    using Op = UXNavigationControllerOperation;
    auto detail = navigation->viewControllers()[1];
    auto plain = makeController<UXViewController>();
    // The award detail gets the animator whether it is the destination of a push or the origin of
    // a pop. For an ordinary controller the null answer leaves the navigation controller its
    // standard transition.
    EXPECT_EQ(screen->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(*navigation, Op::Push, screen, detail),
              animator);
    EXPECT_EQ(screen->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(*navigation, Op::Pop, detail, screen),
              animator);
    EXPECT_EQ(screen->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(*navigation, Op::Push, screen, plain),
              nullptr);
}

TEST_F(DayViewControllerTest, OnlyScrollsBeyondATenthOfTheHeightAreReported) {
    KVUIActivityQueriesTesting::setChartAnswer({0, 0, false});
    auto screen = makeScreen(day);
    auto navigation = UXNavigationController::initWithRootViewController(screen);
    // The tracker follows a tab bar, so the screen is put inside a complete tab and navigation
    // hierarchy; without it there might be no visit to mark as scrolled.
    qy_setActivityTab(*navigation, 1);
    auto tabs = UXTabBarController::init();
    tabs->setViewControllers({navigation});
    screen->loadViewIfNeeded();
    auto& table = *screen->tableView();
    // Set after loading, so the height is a known 600 and a tenth of it is 60.
    table.setFrame({0, 0, 375, 600});
    struct Case {
        double offset;
        bool reported;
    };
    // The limit itself is not reported: 60 is quiet and 60.5 counts. The sign doesn't matter, so
    // -60 and -61 behave alike.
    for (const auto& c : {Case{60, false}, Case{-60, false}, Case{60.5, true}, Case{-61, true}}) {
        // A new tracker for each case gives a new visit, so a scroll reported in one case cannot
        // carry over into the next.
        auto tracker = QYNavigationTracker::initWithTabBarControllerServerConnection(tabs, nullptr);
        QYNavigationTracker::setSharedNavigationTracker(tracker);
        tracker->start();
        ASSERT_NE(tracker->currentVisitEvent(), nullptr);
        UXTableViewScrollToContentOffset(table, {0, c.offset});
        EXPECT_EQ(tracker->currentVisitEvent()->didScroll(), c.reported) << c.offset;
    }

    // A finger drag reaches the tracker through the table alone.
    auto window = UXWindow::initWithFrame({0, 0, 375, 600});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    table.setContentOffset({0, 0});
    (void)table.panGestureRecognizer();  // the toolkit's scroll views drag once their pan exists
    struct Drag {
        double distance;
        bool reported;
    };
    // Both distances stand well clear of the limit of 60, so the result does not hang on how far
    // the finger must move before a drag begins.
    for (const auto& d : {Drag{30, false}, Drag{100, true}}) {
        auto tracker = QYNavigationTracker::initWithTabBarControllerServerConnection(tabs, nullptr);
        QYNavigationTracker::setSharedNavigationTracker(tracker);
        tracker->start();
        // The touch driver works in window coordinates, which is what converting to a null view
        // gives.
        const GRPoint start = table.convertPointToView({180, 400}, nullptr);
        UXTestDriver::touchDown(start);
        // The finger moves up, which raises the content offset, in two steps of half the distance
        // each.
        UXTestDriver::touchMove({start.x, start.y - d.distance / 2});
        UXTestDriver::touchMove({start.x, start.y - d.distance});
        // Read while the finger is still down, so motion after the release has no part in the
        // result.
        EXPECT_EQ(tracker->currentVisitEvent()->didScroll(), d.reported) << d.distance;
        UXTestDriver::touchUp({start.x, start.y - d.distance});
        // Lets any motion after the release die down, so that it cannot move the table again once
        // the offset is put back to zero.
        advance(1);
        table.setContentOffset({0, 0});
    }
    // The shared tracker is global and was built on this test's tab bar, so it is cleared.
    QYNavigationTracker::setSharedNavigationTracker(nullptr);
}

TEST_F(DayViewControllerTest, TeardownStopsTheQueriesAndLeavesPendingRetriesAndProviderBlocksInert) {
    // Both the chart query and the rate request fail, so the screen is destroyed with retries of
    // both kinds outstanding.
    KVUIActivityQueriesTesting::setChartAnswer({100, 0, true});
    XJHealthStoreTesting::setBasalRateAnswer(XJBasalRateAnswer{std::nullopt, KQError::make("test", 1)});
    auto screen = loadedScreen(day);
    // Long enough for the first runs, but short of the 0.15 s after which the chart query is tried
    // again.
    advance(0.05);
    // The test holds the two queries itself, because after the screen is gone there is no other
    // way to ask whether they were stopped.
    auto activeQuery = screen->activeTimeEnergyQuery();
    auto basalQuery = screen->basalEnergyQuery();
    const size_t runs = KVUIActivityQueriesTesting::chartQueryRunCount();
    const size_t rateRequests = XJHealthStoreTesting::basalRateRequests().size();
    // Drops the test's only reference. The log line below proves the screen really went, so
    // neither the waiting retries nor the provider's blocks kept it alive.
    screen.reset();
    EXPECT_EQ(logLines("[ADVC] Deallocating day view controller for date:"), 1u);
    EXPECT_TRUE(activeQuery->isStopped());
    EXPECT_TRUE(basalQuery->isStopped());
    // Runs well past the time of the pending retries, which fire with no screen behind them and
    // must start nothing.
    advance(5);
    // A late workout makes the provider report a change, which would reach whatever blocks the
    // screen had left there.
    storeWorkouts({workoutAt(10)});
    workouts->startFetching();
    advance(1);
    EXPECT_EQ(KVUIActivityQueriesTesting::chartQueryRunCount(), runs) << "pending retries do nothing";
    EXPECT_EQ(XJHealthStoreTesting::basalRateRequests().size(), rateRequests);
}

}  // namespace
