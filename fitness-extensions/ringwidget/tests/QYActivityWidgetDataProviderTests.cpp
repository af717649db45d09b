// The widget's data provider against the health store (syncs asked, one
// query at a time, results on the main queue, the last summary kept) and the
// lock listener (the lock rule, change reports, storage without content
// protection, each listener's own registration).

#include <gtest/gtest.h>

#include "fitness-extensions/ringwidget/QYActivityWidgetDataProvider.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Gives the provider under test and saveToday the same store, so whatever a test saves is what the
// provider's query can find.
class WidgetDataTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        store = XJHealthStore::init();
        provider = QYActivityWidgetDataProvider::initWithHealthStore(store);
    }
    // Today's summary with that much energy burned.
    void saveToday(double kilocalories) {
        auto q = [](const char* unit, double value) {
            return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value);
        };
        // The summary is dated by the clock at the moment of the call, which makes it the one a
        // query for today matches. The goal stays at 300 because the tests compare only the energy
        // burned.
        XJActivitySummary::Values values;
        values.dateComponents = XJDateOfBirthComponentsFromDate(KQDate::now());
        values.activeEnergyBurned = q("kcal", kilocalories);
        values.activeEnergyBurnedGoal = q("kcal", 300);
        // The completion captures this local by reference, so the queues have to be drained before
        // the function returns.
        bool saved = false;
        store->saveObjectWithCompletion(XJActivitySummary::activitySummaryWithValues(values),
                                        [&](bool success, KQErrorRef) { saved = success; });
        // This also delivers the update to a query that is already running, so callers can check
        // the new results right after saveToday.
        runUntilIdle();
        // A fatal assertion in a helper leaves only the helper; the calling test goes on with its
        // next line.
        ASSERT_TRUE(saved);
    }
    // Returns -1 when there is no summary, which keeps "none" apart from a summary with zero
    // energy burned.
    static double energyOf(const XJActivitySummaryRef& summary) {
        return summary ? summary->values().activeEnergyBurned->doubleValueForUnit(*XJUnit::unitFromString("kcal")) : -1;
    }
    // Records each result the completion gets, and whether it came on the main queue.
    struct Results {
        std::vector<double> energies;
        // Stays true when no result came at all, so it means something only next to a check of
        // energies.
        bool allOnMain = true;
    };
    // The closure shares ownership of the results, so a provider may hold its completion for as
    // long as it likes.
    QYActivityWidgetDataProvider::Completion recorder(std::shared_ptr<Results> results) {
        return [results](XJActivitySummaryRef summary, KQErrorRef) {
            results->energies.push_back(energyOf(summary));
            // Once false it stays false: one result on another queue is enough to fail the check.
            results->allOnMain = results->allOnMain && KQQueue::main()->isCurrent();
        };
    }

    std::shared_ptr<XJHealthStore> store;
    // Declared after the store, so it is destroyed before it.
    std::shared_ptr<QYActivityWidgetDataProvider> provider;
};

TEST_F(WidgetDataTest, TwoStartsRunOneSyncAndOneQueryWhoseChangesReachOnlyTheFirstCompletionOnMain) {
    saveToday(120);
    auto first = std::make_shared<Results>(), second = std::make_shared<Results>();
    provider->startRefreshingTodayActivitySummaryWithCompletion(recorder(first));
    // The second start comes before the queues have run, while the first is still pending. It must
    // add neither a sync nor a query, and its completion is never called.
    provider->startRefreshingTodayActivitySummaryWithCompletion(recorder(second));
    runUntilIdle();
    EXPECT_EQ(XJHealthStoreTesting::forcedSyncCount(), 1u);
    EXPECT_EQ(first->energies, std::vector<double>{120});
    // Nothing is restarted here: the running query has to notice the save by itself, which turns
    // {120} into {120, 150}.
    saveToday(150);
    EXPECT_EQ(first->energies, (std::vector<double>{120, 150}));
    EXPECT_TRUE(first->allOnMain);
    EXPECT_TRUE(second->energies.empty());
    EXPECT_EQ(energyOf(provider->lastActivitySummary()), 150);
    // The log keeps its line but not the user's summary.
    bool logged = false;
    // Searching with rfind from position 0 is a prefix test. The flag is needed because a log
    // without such a line would skip the inner check and pass unnoticed.
    for (const auto& line : log().lines())
        if (line.publicText.rfind("Query returned: ", 0) == 0) {
            logged = true;
            EXPECT_NE(line.publicText.find("summary: <private>"), std::string::npos) << line.publicText;
        }
    EXPECT_TRUE(logged);
}

TEST_F(WidgetDataTest, StartStopStartRunsTwoOfEachAndKeepsTheLastSummaryBetween) {
    saveToday(80);
    auto first = std::make_shared<Results>(), second = std::make_shared<Results>();
    provider->startRefreshingTodayActivitySummaryWithCompletion(recorder(first));
    runUntilIdle();
    provider->stopRefreshingTodayActivitySummary();
    EXPECT_FALSE(provider->isRefreshing());
    // Saved while stopped: the first completion must not hear of 90, and the last summary has to
    // remain 80.
    saveToday(90);
    EXPECT_EQ(first->energies, std::vector<double>{80});
    EXPECT_EQ(energyOf(provider->lastActivitySummary()), 80);

    provider->startRefreshingTodayActivitySummaryWithCompletion(recorder(second));
    runUntilIdle();
    // The second start asks for a sync of its own, and its new query begins with the stored 90
    // rather than the remembered 80.
    EXPECT_EQ(XJHealthStoreTesting::forcedSyncCount(), 2u);
    EXPECT_EQ(second->energies, std::vector<double>{90});
    provider->stopRefreshingTodayActivitySummary();
}

TEST_F(WidgetDataTest, ADayWithoutASummaryClearsTheLastOneAndAReleasedProviderDropsItsResults) {
    // Puts a summary in place first, since otherwise the null at the end would not prove that
    // anything was cleared.
    provider->setLastActivitySummary(XJActivitySummary::activitySummaryWithValues({}));
    auto results = std::make_shared<Results>();
    provider->startRefreshingTodayActivitySummaryWithCompletion(recorder(results));
    runUntilIdle();
    // The completion is still called once, with a null summary that energyOf records as -1.
    EXPECT_EQ(results->energies, std::vector<double>{-1});
    EXPECT_FALSE(provider->lastActivitySummary());

    auto late = std::make_shared<Results>();
    auto other = QYActivityWidgetDataProvider::initWithHealthStore(store);
    other->startRefreshingTodayActivitySummaryWithCompletion(recorder(late));
    // Released after the start but before the queues run, so the results arrive when their
    // provider is already gone.
    other.reset();
    runUntilIdle();
    EXPECT_TRUE(late->energies.empty());
}

class LockListenerTest : public KQTestEnvironment {};

TEST_F(LockListenerTest, OnlyStatesZeroAndThreeCountAsUnlocked) {
    // States 1 and 2 read as locked, while 0, 3 and 6 do not. A plain test for non-zero would
    // therefore fail on 3 and 6.
    const std::pair<int32_t, bool> cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {6, false}};
    for (const auto& [state, locked] : cases) {
        KQDeviceTesting::setDeviceLockState(state);
        EXPECT_EQ(_QYActivityWidgetDeviceUnlockStateListener::deviceIsLocked(), locked) << state;
    }
}

TEST_F(LockListenerTest, ChangesReachTheHandlerOnMainAndEachListenerCancelsOnlyItsOwnRegistration) {
    auto kept = _QYActivityWidgetDeviceUnlockStateListener::init();
    auto dropped = _QYActivityWidgetDeviceUnlockStateListener::init();
    auto silent = _QYActivityWidgetDeviceUnlockStateListener::init();  // no handler: nothing happens
    std::vector<bool> seen;
    bool onMain = true;
    kept->setLockedStateChangedHandler([&](bool locked) {
        seen.push_back(locked);
        onMain = onMain && KQQueue::main()->isCurrent();
    });
    int droppedCalls = 0;
    dropped->setLockedStateChangedHandler([&](bool) { ++droppedCalls; });
    runUntilIdle();
    // Goes away before the first change, so a count above 0 would mean its registration outlived
    // it, and an empty seen that it took the registration of kept along.
    dropped.reset();

    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    // Draining between the two changes lets the first be reported before the state moves on.
    runUntilIdle();
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    // Exactly two entries: setting the handler does not report the current state, only later
    // changes count.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(droppedCalls, 0);
}

TEST_F(LockListenerTest, StorageWithoutContentProtectionReportsNoChangeButStillAnswers) {
    // Set before the listener is created, so that it starts out under this condition.
    KQDeviceTesting::setFormattedForContentProtection(false);
    auto listener = _QYActivityWidgetDeviceUnlockStateListener::init();
    int calls = 0;
    listener->setLockedStateChangedHandler([&](bool) { ++calls; });
    runUntilIdle();
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    runUntilIdle();
    EXPECT_EQ(calls, 0);
    // The static query reads the state when asked, so it answers even where no change is reported.
    EXPECT_TRUE(_QYActivityWidgetDeviceUnlockStateListener::deviceIsLocked());
}

}  // namespace
