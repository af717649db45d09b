// The workouts list model on scripted store deliveries under the virtual
// clock: the initial batch, groupings and filters, incremental changes with
// the deleted notification, errors and retries, deletion, look-ups, names,
// and whole snapshots for readers while batches arrive on real threads.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fitness/shell/FitnessConstants.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Runs a list provider against a test store and records its callbacks as words in an event list,
// so tests can assert both which handlers ran and in what order. Most tests start a query the
// store never answers, hand batches to that query, let the queues drain and then read the
// provider's groupings. The provider may replace its query after an error, so the helpers ask for
// the current one at each delivery. A derived fixture swaps the deterministic scheduler for real
// threads.
class WorkoutsListProviderTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Month and day keys depend on the zone, so it is pinned before any date is built.
        KQIntlTesting::setSystemTimeZoneName("UTC");
        store = XJHealthStore::init();
        makeProvider();
    }

    // Also called inside a test to get a fresh provider on the same store; clearing the events
    // keeps the callbacks of the previous one out of the next comparison.
    void makeProvider() {
        events.clear();
        provider = QYWorkoutsListDataProvider::initWithHealthStoreQueryManager(store, _XJAnchoredObjectQueryManager::initWithHealthStore(store));
        // The word itself tells the queue, so a plain comparison with "update" also proves that
        // the handler ran on the main queue.
        provider->addUpdateHandler([this] { events.push_back(KQQueue::main()->isCurrent() ? "update" : "update off main"); });
        provider->addAnimatedUpdateHandler([this] { events.push_back("animated"); });
        provider->addFilterActionStartedHandler([this] { events.push_back("started"); });
        provider->addFilterActionFinishedHandler([this] { events.push_back("finished"); });
    }

    // Reads the components in the current calendar, so the instant depends on the zone set at the
    // time of the call. The components must form a valid date, since the result is dereferenced
    // unchecked.
    static KQDate at(int64_t year, int64_t month, int64_t day, int64_t hour = 12) {
        KQDateComponents c;
        c.year = year;
        c.month = month;
        c.day = day;
        c.hour = hour;
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
    }
    // Leaves the day unset, because the provider's month keys carry year and month alone and must
    // compare equal to this.
    static KQDateComponents month(int64_t year, int64_t m) {
        KQDateComponents c;
        c.year = year;
        c.month = m;
        return c;
    }
    static KQDateComponents year(int64_t y) {
        KQDateComponents c;
        c.year = y;
        return c;
    }
    static KQDateComponents day(int64_t year, int64_t m, int64_t d) {
        KQDateComponents c = month(year, m);
        c.day = d;
        return c;
    }
    // A workout is placed by its end, and the start is counted back from it: the default 30
    // minutes ending at 12:00 start at 11:30. Tests on day grouping have to keep this in mind, as
    // days go by the start.
    static XJWorkoutRef workout(int64_t type, KQDate end, KQDictionary metadata = {}, std::string productType = "CompanionPhone",
                                double minutes = 30) {
        auto source = XJSource::initWithNameBundleIdentifierIsApplication("Workouts", "com.orvane.workout", true);
        source->_setProductType(productType);
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(type, end.dateByAddingTimeInterval(-minutes * 60), end, {}, {},
                                                                  {nullptr, metadata, source, std::nullopt});
    }
    static std::vector<XJSampleRef> samples(std::initializer_list<XJWorkoutRef> list) { return {list.begin(), list.end()}; }
    static QYWorkoutTypeKeyRef key(uint64_t type, bool indoor = false, int64_t location = 0) {
        auto k = QYWorkoutTypeKey::init();
        k->setActivityType(type);
        k->setIndoor(indoor);
        k->setSwimLocationType(location);
        return k;
    }

    // Every batch comes from the test, none from the store itself.
    void startScripted() {
        // Has to come before fetching starts; otherwise the store could answer the query itself
        // and mix its batch with the scripted ones.
        XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Never);
        provider->startFetching();
    }
    // Delivers to whichever query is current, then drains the queues so that regrouping and
    // handlers are done on return. Delayed work such as a later retry does not run here; it needs
    // the clock to be advanced.
    void deliver(std::vector<XJSampleRef> added, std::vector<XJDeletedObject> deleted = {}, KQErrorRef error = nullptr) {
        XJHealthStoreTesting::deliverAnchoredBatch(provider->currentAnchoredObjectQuery(), std::move(added), std::move(deleted), error);
        runUntilIdle();
    }
    // Gives an empty list both for a month without an entry and for a month whose list is empty. A
    // test that cares about the difference must look at the month keys as well.
    std::vector<XJWorkoutRef> monthList(const KQDateComponents& m) {
        auto months = provider->workoutsByMonthAndYear();
        auto found = months->find(m);
        return found == months->end() ? std::vector<XJWorkoutRef>{} : found->second;
    }

    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<QYWorkoutsListDataProvider> provider;
    std::vector<std::string> events;
};

TEST_F(WorkoutsListProviderTest, TheInitialBatchMakesDataAvailableAndRunsTheUpdateHandlersOnceOnTheMainQueue) {
    struct Case {
        const char* name;
        size_t workouts;
    };
    // The empty store is a case of its own: a first batch without workouts still makes data
    // available and still runs the update handler.
    for (const Case& c : {Case{"empty store", 0}, Case{"two workouts", 2}}) {
        SCOPED_TRACE(c.name);
        makeProvider();
        std::vector<XJSampleRef> batch;
        // The workouts fall on consecutive days of December 2025, so two of them still make a
        // single month key.
        for (size_t k = 0; k < c.workouts; ++k) batch.push_back(workout(37, at(2025, 12, 1 + int64_t(k))));
        startScripted();
        EXPECT_FALSE(provider->dataAvailable());
        deliver(batch);
        EXPECT_TRUE(provider->dataAvailable());
        // Also proves that the initial batch does not go through the animated handler, which would
        // have added its own word.
        EXPECT_EQ(events, std::vector<std::string>{"update"});
        EXPECT_EQ(provider->hasWorkouts(), c.workouts > 0);
        EXPECT_EQ(provider->sortedDateComponentKeys()->size(), c.workouts ? 1u : 0u);
        EXPECT_FALSE(provider->isCurrentFilterValid());
    }
}

TEST_F(WorkoutsListProviderTest, DeletionsInTheInitialBatchChangeNothing) {
    int posted = 0;
    KQNotificationCenter::defaultCenter().addObserverForName(RorovezUdariruDurAzeduroDavidavavedi, nullptr, nullptr,
                                                             [&](const KQNotification&) { ++posted; });
    auto kept = workout(37, at(2025, 11, 3));
    startScripted();
    // The same batch adds the workout and reports it deleted. In a first batch the deletion is
    // ignored, so the workout stays and no notification goes out.
    deliver(samples({kept}), {XJDeletedObject{kept->UUID(), {}}});
    EXPECT_TRUE(provider->hasWorkouts());
    EXPECT_EQ(posted, 0);
}

TEST_F(WorkoutsListProviderTest, MonthsGoByEndDateAndDaysByStartDateNewestFirst) {
    // Three hours ending on 1 February at 01:00, so this one workout belongs to the month of
    // February but to the day of 31 January.
    auto overnight = workout(37, at(2026, 2, 1, 1), {}, "", 180);  // starts 31 January 22:00
    auto january = workout(52, at(2026, 1, 10));
    auto december = workout(13, at(2025, 12, 24));
    auto laterFebruary = workout(37, at(2026, 2, 9));
    startScripted();
    // Handed over out of order, so the order found below is the provider's own sorting and not
    // that of the batch.
    deliver(samples({january, overnight, december, laterFebruary}));

    EXPECT_EQ(*provider->sortedDateComponentKeys(), (std::vector<KQDateComponents>{month(2026, 2), month(2026, 1), month(2025, 12)}));
    EXPECT_EQ(*provider->sortedYearDateComponents(), (std::vector<KQDateComponents>{year(2026), year(2025)}));
    EXPECT_EQ(provider->dateComponentsByYear()->at(year(2026)), (std::vector<KQDateComponents>{month(2026, 2), month(2026, 1)}));
    EXPECT_EQ(monthList(month(2026, 2)), (std::vector<XJWorkoutRef>{laterFebruary, overnight}));
    EXPECT_EQ(provider->workoutsByDay()->at(day(2026, 1, 31)), std::vector<XJWorkoutRef>{overnight});
    // Counts the January workout and the two that end in February; the December one belongs to
    // 2025.
    EXPECT_EQ(provider->workoutStatisticsForYear()->at(year(2026))->workoutCount(), 3u);
}

TEST_F(WorkoutsListProviderTest, DayKeysMatchTheActivityCacheDayAcrossZoneChanges) {
    // Changed before the calendar is fetched and the dates are built, so both use a zone with
    // clock changes instead of the fixture's UTC.
    KQIntlTesting::setSystemTimeZoneName("America/New_York");
    auto calendar = KQGregorianCalendar::currentCalendar();
    // Every 20 minutes over the spring-forward (8 March) and fall-back (1 November) days of 2026.
    std::vector<XJSampleRef> all;
    // Takes 216 steps of 20 minutes, or 72 hours, from the midnight before each change. A
    // ten-minute workout ending 600 seconds after a step starts right on it, so some start exactly
    // at midnight. In March the short day pushes the last start to 00:40 on the 10th; in autumn
    // the long day leaves it at 22:40 on 2 November.
    for (KQDate first : {at(2026, 3, 7, 0), at(2026, 10, 31, 0)})
        for (int k = 0; k < 3 * 72; ++k) all.push_back(workout(37, first.dateByAddingTimeInterval(k * 1200.0 + 600), {}, "", 10));
    // Built oldest first, so the reversal hands the grouping function a list that runs newest
    // first.
    std::reverse(all.begin(), all.end());
    // Calls the static grouping directly with a null filter, so no query, queue or handler takes
    // part.
    auto snap = QYWorkoutsListDataProvider::_sortAllWorkoutsByMonthAndYear(all, nullptr, *calendar);
    size_t placed = 0;
    for (const auto& [dayKey, list] : snap->workoutsByDay)
        for (const auto& w : list) {
            ++placed;
            EXPECT_EQ(dayKey, _XJActivityCacheDateComponentsFromDate(w->startDate(), *calendar));
        }
    // Without this count the loop above would also pass if workouts were lost, or if no day had
    // been filled at all.
    EXPECT_EQ(placed, all.size());
    for (const auto& [monthKey, list] : snap->workoutsByMonthAndYear)
        for (const auto& w : list) EXPECT_EQ(monthKey, QYWorkoutsListDataProvider::monthKeyForDate(w->endDate(), *calendar));
}

TEST_F(WorkoutsListProviderTest, UnderAFilterEveryMonthStaysWithItsOwnListAndStatistics) {
    auto indoorRide = workout(13, at(2026, 2, 3), {{XJMetadataKeyIndoorWorkout, true}});
    auto outdoorRide = workout(13, at(2026, 2, 4));
    auto run = workout(37, at(2026, 1, 5));
    auto poolSwim = workout(46, at(2026, 1, 6), {{XJMetadataKeySwimmingLocationType, 1}});
    auto plainSwim = workout(46, at(2026, 1, 7));
    // A stored location of 0 must land under the same key as the swim above it that has no
    // location at all.
    auto zeroSwim = workout(46, at(2026, 1, 8), {{XJMetadataKeySwimmingLocationType, 0}});
    startScripted();
    deliver(samples({indoorRide, outdoorRide, run, poolSwim, plainSwim, zeroSwim}));

    struct Case {
        const char* name;
        QYWorkoutTypeKeyRef filter;
        std::vector<XJWorkoutRef> february, january;
    };
    // The lists run newest first. The run filter carries the indoor flag and still finds the
    // outdoor run, while for rides the flag separates the two. The empty key and a null filter
    // both show everything.
    const Case cases[] = {
        {"outdoor rides", key(13), {outdoorRide}, {}},
        {"indoor rides", key(13, true), {indoorRide}, {}},
        {"swims without location", key(46, false, 0), {}, {zeroSwim, plainSwim}},
        {"pool swims", key(46, false, 1), {}, {poolSwim}},
        {"runs, indoor flag ignored", key(37, true), {}, {run}},
        {"everything", QYWorkoutTypeKey::emptyKey(), {outdoorRide, indoorRide}, {zeroSwim, plainSwim, poolSwim, run}},
        {"no filter", nullptr, {outdoorRide, indoorRide}, {zeroSwim, plainSwim, poolSwim, run}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one provider, so each filter replaces the previous one and must leave
        // nothing of it behind.
        provider->setCurrentFilteredTypeIdentifier(c.filter);
        runUntilIdle();
        // A filter empties a month's list but keeps the month: under the ride filters January
        // remains as a key with no workouts.
        EXPECT_EQ(provider->sortedDateComponentKeys()->size(), 2u);
        EXPECT_EQ(monthList(month(2026, 2)), c.february);
        EXPECT_EQ(monthList(month(2026, 1)), c.january);
        // The statistics follow the filtered list; with pool swims selected, January counts one
        // workout out of four.
        EXPECT_EQ(provider->workoutStatisticsForMonthAndYear()->at(month(2026, 1))->workoutCount(), c.january.size());
        // The day grouping ignores the filter: the six workouts lie on six different days, and all
        // six stay.
        EXPECT_EQ(provider->workoutsByDay()->size(), 6u);
    }
}

TEST_F(WorkoutsListProviderTest, AFilterChangeStartsOnTheCallingThreadThenFinishesAndCompletesOnTheMainQueue) {
    startScripted();
    deliver(samples({workout(37, at(2026, 1, 5))}));
    // Drops the initial batch's update, so the comparisons below hold the filter change alone.
    events.clear();
    provider->setCurrentFilteredTypeIdentifierCompletion(key(37), [this] { events.push_back("completion"); });
    // Checked before the queues run, which shows that the started handler is called inside the
    // setter while the rest is still pending.
    EXPECT_EQ(events, std::vector<std::string>{"started"});
    runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"started", "finished", "completion"}));
    EXPECT_TRUE(provider->isCurrentFilterValid());
}

TEST_F(WorkoutsListProviderTest, AnIncrementalDeletionPostsOnceOnTheDeliveryThreadAndAnEmptiedFilterBecomesTheEmptyKey) {
    auto ride = workout(13, at(2026, 1, 4));
    auto run = workout(37, at(2026, 1, 5));
    startScripted();
    deliver(samples({ride, run}));
    provider->setCurrentFilteredTypeIdentifier(key(13));
    runUntilIdle();

    std::vector<KQNotification> posts;
    // Starts as true so that the later check fails unless the observer really ran away from the
    // main queue.
    bool onMain = true;
    KQNotificationCenter::defaultCenter().addObserverForName(RorovezUdariruDurAzeduroDavidavavedi, nullptr, nullptr,
                                                             [&](const KQNotification& n) {
                                                                 posts.push_back(n);
                                                                 onMain = KQQueue::main()->isCurrent();
                                                             });
    std::vector<KQDateComponents> monthsSeenByAnimated;
    QYWorkoutTypeKeyRef filterSeenByAnimated;
    // Reads the filter from inside the callback, to show that the switch to the empty key is
    // already visible when the animated handlers run.
    provider->addAnimatedUpdateHandler([&] { filterSeenByAnimated = provider->currentFilteredTypeIdentifier(); });
    events.clear();
    XJDeletedObject gone{ride->UUID(), {{"why", "elsewhere"}}};
    // Removes the only ride while rides are the filter. Nothing is left for that key to count, so
    // the provider falls back to the empty key.
    deliver({}, {gone});

    ASSERT_EQ(posts.size(), 1u);
    EXPECT_FALSE(onMain);
    // The sender is the provider itself, so an observer can tell several providers apart.
    EXPECT_EQ(posts[0].object, provider.get());
    auto objects = posts[0].userInfo.get("QYDeletedWorkoutKey").arrayValue();
    ASSERT_EQ(objects.count(), 1u);
    auto record = objects[0].objectAs<const XJDeletedObjectRecord>();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->UUID(), ride->UUID());
    EXPECT_EQ(record->metadata().get("why").stringValue(), "elsewhere");

    ASSERT_TRUE(filterSeenByAnimated);
    EXPECT_TRUE(filterSeenByAnimated->isEqual(*QYWorkoutTypeKey::emptyKey()));
    // Replacing the filter brings its own started and finished calls ahead of the animated one,
    // and an incremental change does not run the plain update handler.
    EXPECT_EQ(events, (std::vector<std::string>{"started", "finished", "animated"}));
    // The run was hidden by the ride filter and shows up again now that the empty key is in force.
    EXPECT_EQ(monthList(month(2026, 1)), std::vector<XJWorkoutRef>{run});
}

TEST_F(WorkoutsListProviderTest, AnAdditionKeepsAFilterThatStillCountsWorkouts) {
    startScripted();
    deliver(samples({workout(37, at(2026, 1, 5))}));
    auto runs = key(37);
    provider->setCurrentFilteredTypeIdentifier(runs);
    runUntilIdle();
    deliver(samples({workout(52, at(2026, 1, 6))}));
    // Compares pointers, so the very key object that was set must survive the regrouping, not
    // merely an equal one.
    EXPECT_EQ(provider->currentFilteredTypeIdentifier(), runs);
    // The walk is stored but filtered out, so January still lists the run alone.
    EXPECT_EQ(monthList(month(2026, 1)).size(), 1u);
}

TEST_F(WorkoutsListProviderTest, AnErrorIsLoggedAndRetriedAtOnceThenAtGrowingCappedIntervals) {
    startScripted();
    auto failure = KQError::make("com.kq.test", 5);
    auto first = provider->currentAnchoredObjectQuery();
    // The first failure is retried without any delay, so a new query is already in place once the
    // queues are idle.
    deliver({}, {}, failure);
    EXPECT_TRUE(log().contains("[ACTIVITY] Error updating workouts:"));
    auto second = provider->currentAnchoredObjectQuery();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->isStopped());
    // The failed first query still ran the update handler, so listeners hear of the outcome even
    // without data.
    EXPECT_EQ(events, std::vector<std::string>{"update"});

    // Waits after the second and later failures, in seconds: doubling from 1 to 32, then 60 where
    // doubling would give 64, and no growth after that.
    const double expected[] = {1, 2, 4, 8, 16, 32, 60, 60};
    for (double delay : expected) {
        SCOPED_TRACE(delay);
        // Held here because the provider lets go of its query while it waits, and the test still
        // has to see that this one was stopped.
        auto failing = provider->currentAnchoredObjectQuery();
        deliver({}, {}, failure);
        EXPECT_EQ(provider->currentAnchoredObjectQuery(), nullptr);
        // Stops half a second short to prove that the retry does not come early; the remaining
        // half then reaches the full delay.
        advance(delay - 0.5);
        EXPECT_EQ(provider->currentAnchoredObjectQuery(), nullptr);
        advance(0.5);
        ASSERT_TRUE(provider->currentAnchoredObjectQuery());
        EXPECT_TRUE(failing->isStopped());
    }
    deliver(samples({workout(37, at(2026, 1, 5))}));
    EXPECT_TRUE(provider->hasWorkouts());
    // A good batch puts the delay back to 0, so the next failure would again be retried at once.
    EXPECT_EQ(provider->nextRetryDelay(), 0);
}

TEST_F(WorkoutsListProviderTest, ARetryAgainstTheRealStoreStartsOverFromItsContents) {
    XJHealthStoreTesting::addObjects({workout(37, at(2026, 1, 5)), workout(52, at(2026, 1, 6))});
    // Fails one query, so the retry gets its answer from the two workouts stored above.
    XJHealthStoreTesting::failNext(XJStoreCall::Query, KQError::make("com.kq.test", 9));
    provider->startFetching();
    runUntilIdle();
    EXPECT_EQ(XJHealthStoreTesting::queriesRun().size(), 2u);
    EXPECT_EQ(XJHealthStoreTesting::queriesStopped(), std::vector<std::string>{"XJAnchoredObjectQuery"});
    EXPECT_EQ(monthList(month(2026, 1)).size(), 2u);
    // One update for the failed query and one for the retry, whose batch counts as an initial one
    // again.
    EXPECT_EQ(events, (std::vector<std::string>{"update", "update"}));
}

TEST_F(WorkoutsListProviderTest, ARestartedQueryReplacesTheStoredWorkoutsInsteadOfAddingThemAgain) {
    auto kept = workout(37, at(2026, 1, 5));
    auto removedMeanwhile = workout(52, at(2026, 1, 6));
    startScripted();
    deliver(samples({kept, removedMeanwhile}));
    provider->cancelAllFetches();
    EXPECT_EQ(XJHealthStoreTesting::queriesStopped().size(), 1u);
    // Cancelling stops the query but keeps the workouts already grouped, so the list does not go
    // blank in between.
    EXPECT_TRUE(provider->hasWorkouts());
    provider->startFetching();
    // The first batch of a new query replaces what is stored. The walk is missing from it and
    // disappears without a deletion being reported, and the run is not listed twice.
    deliver(samples({kept}));
    EXPECT_EQ(monthList(month(2026, 1)), std::vector<XJWorkoutRef>{kept});
    EXPECT_EQ(provider->workoutCountByTypeIdentifier()->size(), 1u);
}

TEST_F(WorkoutsListProviderTest, DeletingPassesTheOptionsWordAndCompletesOnTheMainQueue) {
    auto run = workout(37, at(2026, 1, 5));
    XJHealthStoreTesting::addObjects({run});
    // Both passes delete the same workout, and the second is also expected to report success.
    for (bool associated : {true, false}) {
        SCOPED_TRACE(associated);
        int calls = 0;
        bool onMain = false, succeeded = false;
        provider->deleteWorkoutShouldDeleteAssociatedSamplesCompletion(run, associated, [&](bool ok, KQErrorRef) {
            ++calls;
            succeeded = ok;
            onMain = KQQueue::main()->isCurrent();
        });
        runUntilIdle();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(succeeded);
        EXPECT_TRUE(onMain);
        // The flag becomes the options word: 1 with the associated samples, 0 without them.
        EXPECT_EQ(XJHealthStoreTesting::deletions().back().options, associated ? 1u : 0u);
        EXPECT_EQ(XJHealthStoreTesting::deletions().back().objects, std::vector<KQUUID>{run->UUID()});
    }
    XJHealthStoreTesting::failNext(XJStoreCall::Delete, KQError::make("com.kq.test", 3));
    KQErrorRef error;
    // Starts as true, so the check below passes only if the completion reported the failure.
    bool ok = true;
    provider->deleteWorkoutShouldDeleteAssociatedSamplesCompletion(run, false, [&](bool success, KQErrorRef e) {
        ok = success;
        error = e;
    });
    runUntilIdle();
    EXPECT_FALSE(ok);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 3);
}

TEST_F(WorkoutsListProviderTest, WatchFlagsAndWorkoutsEndingAtAnInstant) {
    auto watchRun = workout(37, at(2026, 1, 5), {}, "VeskaWatch2,1");
    auto phoneWalk = workout(52, at(2026, 1, 5), {}, "CompanionPhone");
    auto later = workout(37, at(2026, 1, 6));
    startScripted();
    deliver(samples({watchRun, phoneWalk, later}));
    EXPECT_TRUE(provider->isWatchWorkout(watchRun->UUID()));
    EXPECT_FALSE(provider->isWatchWorkout(phoneWalk->UUID()));
    EXPECT_FALSE(provider->isWatchWorkout(KQUUID::random()));
    // Workouts sharing an end instant all come back, whatever their type or device; the hour-later
    // query below finds none, so the match is not by day.
    EXPECT_EQ(provider->_UUIDsForWorkoutsWithEndDate(at(2026, 1, 5)), (std::set<KQUUID>{watchRun->UUID(), phoneWalk->UUID()}));
    EXPECT_TRUE(provider->_UUIDsForWorkoutsWithEndDate(at(2026, 1, 5, 13)).empty());
}

TEST_F(WorkoutsListProviderTest, TypeKeysCountStoredWorkoutsMostFirst) {
    startScripted();
    deliver(samples({workout(37, at(2026, 1, 1), {{XJMetadataKeyIndoorWorkout, true}}), workout(37, at(2026, 1, 2)),
                     workout(37, at(2026, 1, 3)), workout(13, at(2026, 1, 4), {{XJMetadataKeyIndoorWorkout, true}}),
                     workout(13, at(2026, 1, 5)), workout(13, at(2026, 1, 6))}));
    // Three runs share one key whether indoor or not, while the rides split into two outdoor and
    // one indoor, which gives the order 3, 2, 1.
    auto sorted = provider->sortedTypeIdentifiers();
    ASSERT_EQ(sorted->size(), 3u);
    EXPECT_TRUE((*sorted)[0]->isEqual(*key(37)));
    EXPECT_TRUE((*sorted)[1]->isEqual(*key(13)));
    EXPECT_TRUE((*sorted)[2]->isEqual(*key(13, true)));
    // Looks up with a freshly made key, which works because the map goes by the key's contents and
    // not by its address.
    EXPECT_EQ(provider->workoutCountByTypeIdentifier()->at(key(37)), 3u);
}

TEST_F(WorkoutsListProviderTest, DisplayNamesFollowTheirRules) {
    // Needed before any name is looked up, or the expected swim name would have no text to come
    // from.
    installLibraryBundles();  // the swim names are the fitness kit's texts
    struct Case {
        const char* name;
        QYWorkoutTypeKeyRef key;
        std::optional<std::string> full, shortName;
    };
    // A swim at a location without a name yields no value rather than a general swim name, so
    // callers must handle an absent result. The run is compared with the indoor-agnostic name
    // although its key carries the indoor flag.
    const Case cases[] = {
        {"all workouts", QYWorkoutTypeKey::emptyKey(), "All Workouts", "All Workouts"},
        {"indoor ride", key(13, true), "Indoor Cycle", "Indoor Cycle"},
        {"outdoor ride", key(13), "Outdoor Cycle", "Outdoor Cycle"},
        {"pool swim", key(46, false, 1), "Pool Swim", "Pool Swim"},
        {"swim of an unknown location", key(46, false, 5), std::nullopt, std::nullopt},
        {"run, indoor or not", key(37, true), KVUILocalizedNameForIndoorAgnosticActivityType(37),
         KVUILocalizedNameForIndoorAgnosticActivityType(37)},
        {"hiking", key(24), KVUILocalizedNameForActivityType(24, 0, false), KVUILocalizedNameForActivityType(24, 0, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QYWorkoutsListDataProvider::localizedNameForWorkoutTypeKey(*c.key), c.full);
        EXPECT_EQ(QYWorkoutsListDataProvider::localizedShortNameForWorkoutTypeKey(*c.key), c.shortName);
    }
}

// A provider needs its store and query manager, so the plain initializer hands back null.
TEST_F(WorkoutsListProviderTest, InitIsUnavailable) { EXPECT_EQ(QYWorkoutsListDataProvider::init(), nullptr); }

// Real worker threads: batches land while the main thread keeps reading.
class ThreadedWorkoutsListProviderTest : public WorkoutsListProviderTest {
protected:
    // The base builds the store and provider first; the scheduler is then reset and replaced
    // before any fetching has started.
    void SetUp() override {
        WorkoutsListProviderTest::SetUp();
        KQDispatchTesting::reset();
        KQDispatchTesting::installThreadedScheduler();
    }
    // Puts the deterministic scheduler back before the base tears down, so the base and later
    // tests meet the one they expect.
    void TearDown() override {
        KQDispatchTesting::reset();
        KQDispatchTesting::installDeterministicScheduler();
        WorkoutsListProviderTest::TearDown();
    }
};

TEST_F(ThreadedWorkoutsListProviderTest, MainQueueReadersSeeOneRegroupingWhole) {
    // Does the scripted start by hand and leaves deliver() aside, because that helper drains the
    // queues while here batches must arrive during the reads.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Never);
    provider->startFetching();
    constexpr int kBatches = 40;
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        // An empty first batch uses up the initial delivery, so the forty that follow are all
        // handled as incremental additions.
        XJHealthStoreTesting::deliverAnchoredBatch(provider->currentAnchoredObjectQuery(), {}, {}, nullptr);
        for (int b = 0; b < kBatches; ++b) {
            std::vector<XJSampleRef> batch;
            // Even batches are walks and odd ones runs, spread over the months of 2025: batch 13
            // puts five runs into February. That makes 200 workouts in 12 months, with lists that
            // keep growing.
            for (int k = 0; k < 5; ++k) batch.push_back(workout(b % 2 ? 37 : 52, at(2025, 1 + (b % 12), 1 + k)));
            XJHealthStoreTesting::deliverAnchoredBatch(provider->currentAnchoredObjectQuery(), batch, {}, nullptr);
        }
        done = true;
    });
    size_t inconsistent = 0, reads = 0;
    // Keeps reading until the feeder is done, some day has been filled and at least 200 reads were
    // made, so a fast feeder cannot leave the check without substance.
    while (!done || provider->workoutsByDay()->empty() || reads < 200) {
        // All the counts below come from this one snapshot; separate getter calls could each fall
        // into a different regrouping and disagree for no fault.
        auto snap = provider->snapshot();
        size_t inMonths = 0, inDays = 0;
        for (const auto& [m, list] : snap->workoutsByMonthAndYear) inMonths += list.size();
        for (const auto& [d, list] : snap->workoutsByDay) inDays += list.size();
        // Without a filter the months and the days hold the same workouts, so their totals must
        // match, and each month key must have both a list and statistics.
        if (inMonths != inDays || snap->workoutsByMonthAndYear.size() != snap->sortedDateComponentKeys.size() ||
            snap->workoutStatisticsForMonthAndYear.size() != snap->sortedDateComponentKeys.size())
            ++inconsistent;
        ++reads;
        // An upper bound, so the test ends even if no workout ever becomes visible.
        if (reads > 2000000) break;
    }
    // The feeder uses locals by reference, so it has to finish before they go out of scope.
    feeder.join();
    // The scheduler can only go once the last regroupings reached the main queue: pump it until the
    // snapshot stops changing.
    auto last = provider->snapshot();
    // Needs ten turns in a row without a new snapshot; a change sets the count back to 0. The
    // limit of 1000 turns keeps a list that never settles from hanging the test.
    for (int quiet = 0, turns = 0; quiet < 10 && turns < 1000; ++turns) {
        KQRunLoop::main().runFor(0.01);
        auto now = provider->snapshot();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    EXPECT_EQ(inconsistent, 0u);
}

}  // namespace
