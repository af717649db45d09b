#include <gtest/gtest.h>

#include <algorithm>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/diagnostics/KQAggregateCounters.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/launch/KQPowerTesting.h"
#include "twinsync/core/XTDQLXServiceStatistics.h"
#include "twinsync/core/XTDSchedulerQLXObserver.h"
#include "twinsync/core/XTDSchedulerRiluLogger.h"
#include "twinsync/core/XTDSchedulerWattbookger.h"
#include "twinsync/core/tests/XTDTestFixture.h"

namespace {

using State = XTYSyncSessionActivityState;

KQDictionary serviceCounts(int64_t bytes, int64_t messages, int64_t deliveredBytes, int64_t delivered) {
    return KQDictionary{{"localDeliveryQueueStatBytes", bytes},
                        {"localDeliveryQueueStatMessageCount", messages},
                        {"localDeliveryQueueStatDeliveredBytes", deliveredBytes},
                        {"localDeliveryQueueStatDeliveredMessageCount", delivered}};
}

XTDQLXServiceStatistics::Ref stats(int64_t bytes, int64_t messages, int64_t deliveredBytes, int64_t delivered) {
    return XTDQLXServiceStatistics::statisticsWithServiceNameServiceStatisticsDictionary(
        "svc", serviceCounts(bytes, messages, deliveredBytes, delivered));
}

std::vector<int64_t> values(const XTDQLXServiceStatistics& s) {
    return {s.bytes(), s.messageCount(), s.deliveredBytes(), s.deliveredMessageCount()};
}

// Delivery statistics answered from a script; an empty entry never answers.
struct ScriptedStatistics {
    std::vector<std::optional<KQDictionary>> snapshots;
    size_t requests = 0;
    XTDDeliveryStatisticsRequest request() {
        return [this](std::function<void(KQDictionary)> completion, KQQueueRef queue) {
            auto snapshot = snapshots.at(std::min(requests, snapshots.size() - 1));
            ++requests;
            if (snapshot) queue->async([completion, s = *snapshot] { completion(s); });
        };
    }
};

// One activity's state in a scripted session.
struct Act {
    std::string label;
    State state = State::NotStarted;
    bool sent = false;
    KQErrorRef error = nullptr;
};

class XTDStatisticsObserverTests : public XTDTestFixture {
protected:
    XTYSyncSessionRef make(const std::vector<Act>& acts, XTYSyncSessionState state,
                           XTYSyncSessionType type = XTYSyncSessionType::Initial) {
        XTYSyncSession::Activities activities;
        for (const auto& a : acts)
            activities.push_back(
                XTYSyncSessionActivity::initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
                    info(a.label), a.state == State::Finished ? 1.0 : 0.0, a.error, a.state, a.sent, 0, 0, false));
        return XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
            watch, 1, sessionIdentifier, type, false, std::move(activities), state);
    }
    void start(XTDSchedulerObserver& observer, const XTYSyncSessionRef& session) {
        current = session;
        observer.schedulerWillStartSyncSession(nullptr, session);
    }
    void update(XTDSchedulerObserver& observer, const XTYSyncSessionRef& next) {
        observer.schedulerDidUpdateSyncSessionWithUpdate(
            nullptr, XTYSyncSessionUpdate::initWithOriginalSessionUpdatedSession(current, next));
        current = next;
    }
    KQURL riluURL() { return KQURL::fileURLWithPath(storageDirectory() + "/riluLogger.dat"); }
    static std::optional<int64_t> counter(const std::string& key) { return KQDiagnosticsTesting::counterValue(key); }
    static size_t journalCount(const std::string& entry) {
        auto j = QLXDeviceLinkTesting::journal();
        return static_cast<size_t>(std::count(j.begin(), j.end(), entry));
    }

    KQUUID sessionIdentifier = KQUUID::random();
    XTYSyncSessionRef current;
};

// --- statistics values

TEST_F(XTDStatisticsObserverTests, StatisticsArithmeticAndChecks) {
    auto a = stats(100, 10, 60, 6);
    auto b = stats(40, 4, 20, 2);
    EXPECT_EQ(values(*a->statisticsByDiffingStatistics(b.get())), (std::vector<int64_t>{60, 6, 40, 4}));
    EXPECT_EQ(values(*a->statisticsBySummingStatistics(b.get())), (std::vector<int64_t>{140, 14, 80, 8}));
    EXPECT_EQ(values(*a->statisticsByDiffingStatistics(nullptr)), values(*a));
    EXPECT_EQ(a->statisticsByDiffingStatistics(b.get())->serviceName(), "svc");
    // A missing key counts 0.
    auto partial = XTDQLXServiceStatistics::statisticsWithServiceNameServiceStatisticsDictionary(
        "p", KQDictionary{{"localDeliveryQueueStatBytes", 5}});
    EXPECT_EQ(values(*partial), (std::vector<int64_t>{5, 0, 0, 0}));

    struct Case {
        XTDQLXServiceStatistics::Ref s;
        bool bogus, zero;
    } cases[] = {
        {stats(0, 0, 0, 0), false, true},
        {stats(-1, 0, 0, 0), true, false},
        {stats(50000000, 500000, 50000000, 500000), false, false},
        {stats(50000001, 0, 0, 0), true, false},
        {stats(0, 500001, 0, 0), true, false},
        {stats(0, 0, 0, -3), true, false},
        {b->statisticsByDiffingStatistics(a.get()), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.s->statisticsAreBogus(), c.bogus) << c.s->description();
        EXPECT_EQ(c.s->statisticsAreZero(), c.zero) << c.s->description();
    }
}

TEST_F(XTDStatisticsObserverTests, CollectionsBuildDiffAndArchive) {
    KQDictionary channel{{"a", serviceCounts(10, 1, 10, 1)}, {"b", serviceCounts(5, 1, 5, 1)}, {"junk", 7}};
    auto now = XTDQLXServiceStatisticsCollection::statisticsCollectionWithChannelNameStatisticsDictionary(
        "syncMessagesStats", channel);
    EXPECT_EQ(now->count(), 2u);
    EXPECT_EQ(XTDQLXServiceStatisticsCollection::statisticsCollectionWithChannelNameStatisticsDictionary("x", KQValue())
                  ->count(),
              0u);

    auto before = XTDQLXServiceStatisticsCollection::statisticsCollectionWithChannelNameStatisticsDictionary(
        "syncMessagesStats", KQDictionary{{"a", serviceCounts(4, 0, 4, 0)}, {"gone", serviceCounts(1, 1, 1, 1)}});
    auto diff = now->statisticsCollectionByDiffingStatisticsCollection(before.get());
    EXPECT_EQ(diff->channelName(), "syncMessagesStats");
    EXPECT_EQ(values(*diff->statisticsForServiceName("a")), (std::vector<int64_t>{6, 1, 6, 1}));
    EXPECT_EQ(values(*diff->statisticsForServiceName("b")), (std::vector<int64_t>{5, 1, 5, 1}));
    EXPECT_EQ(diff->statisticsForServiceName("gone"), nullptr);

    diff->addServiceStatistics(XTDQLXServiceStatistics::init());  // nameless: ignored
    EXPECT_EQ(diff->count(), 2u);

    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(diff));
    ASSERT_TRUE(data);
    auto back = KQKeyedUnarchiver::unarchivedObjectOfClass(XTDQLXServiceStatisticsCollection::kqClass(), *data)
                    .objectAs<XTDQLXServiceStatisticsCollection>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->channelName(), "syncMessagesStats");
    EXPECT_EQ(values(*back->statisticsForServiceName("a")), (std::vector<int64_t>{6, 1, 6, 1}));
}

// Archives a collection's channel name only, as an older writer might.
class XTDTestNamedChannel : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTDTestNamedChannel, KQObject)
public:
    static std::shared_ptr<XTDTestNamedChannel> initWithCoder(KQCoder&) { return nullptr; }
    void encodeWithCoder(KQCoder& coder) const override { coder.encodeObjectForKey("defaultMessagesStats", "channelName"); }
    static std::shared_ptr<XTDTestNamedChannel> make() { return std::shared_ptr<XTDTestNamedChannel>(new XTDTestNamedChannel()); }
};
KQ_REGISTER_SECURE_CODING(XTDTestNamedChannel)

TEST_F(XTDStatisticsObserverTests, ACollectionArchivedWithoutStatisticsDecodesEmptyAndUsable) {
    KQKeyedUnarchiver::setClassForClassName(XTDQLXServiceStatisticsCollection::kqClass(), "XTDTestNamedChannel");
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(XTDTestNamedChannel::make()));
    ASSERT_TRUE(data);
    auto back = KQKeyedUnarchiver::unarchivedObjectOfClass(XTDQLXServiceStatisticsCollection::kqClass(), *data)
                    .objectAs<XTDQLXServiceStatisticsCollection>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->count(), 0u);
    back->addServiceStatistics(stats(1, 1, 1, 1));
    EXPECT_EQ(back->count(), 1u);
    EXPECT_TRUE(log().contains("Failed unarchiving XTDQLXServiceStatisticsCollection"));
}

// --- device-link observer

TEST_F(XTDStatisticsObserverTests, AnInitialSessionNotifiesAndCountsWhatEachServiceDelivered) {
    ScriptedStatistics script;
    script.snapshots = {
        KQDictionary{{"syncMessagesStats", KQDictionary{{"a", serviceCounts(100, 2, 100, 2)},
                                                        {"idle", serviceCounts(5, 1, 5, 1)},
                                                        {"startOnly", serviceCounts(9, 9, 9, 9)}}}},
        KQDictionary{{"syncMessagesStats", KQDictionary{{"a", serviceCounts(400, 5, 350, 5)},
                                                        {"idle", serviceCounts(5, 1, 5, 1)},
                                                        {"new", serviceCounts(10, 1, 10, 1)}}},
                     {"urgentMessagesStats", KQDictionary{{"u", serviceCounts(3, 1, 3, 1)}}}},
    };
    KQAggregateCounters::addValue("twinsync.syncMessagesStats.a.deliveredBytes", 99);  // an earlier session's
    auto observer = XTDSchedulerQLXObserver::initWithStatisticsRequest(script.request());
    auto s = make({{"x"}}, XTYSyncSessionState::NotStarted);
    observer->schedulerWillStartSyncSession(nullptr, s);
    runUntilIdle();
    int cleared = 0;
    observer->schedulerDidClearSyncSessionWithBlock(nullptr, s, [&] { ++cleared; });
    runUntilIdle();

    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(journalCount("QLXInitialLocalSyncStartedForServices *"), 1u);
    EXPECT_EQ(journalCount("QLXInitialLocalSyncCompletedForServices *"), 1u);
    EXPECT_EQ(script.requests, 2u);
    std::map<std::string, int64_t> expected{
        {"twinsync.syncMessagesStats.a.deliveredBytes", 250},     {"twinsync.syncMessagesStats.a.deliveredMessagesCount", 3},
        {"twinsync.syncMessagesStats.idle.deliveredBytes", 0},    {"twinsync.syncMessagesStats.idle.deliveredMessagesCount", 0},
        {"twinsync.syncMessagesStats.new.deliveredBytes", 10},    {"twinsync.syncMessagesStats.new.deliveredMessagesCount", 1},
        {"twinsync.urgentMessagesStats.u.deliveredBytes", 3},     {"twinsync.urgentMessagesStats.u.deliveredMessagesCount", 1},
    };
    EXPECT_EQ(KQDiagnosticsTesting::counters(), expected);
}

TEST_F(XTDStatisticsObserverTests, ReunionAndMigrationSessionsSendReunionNoticesOnly) {
    for (auto type : {XTYSyncSessionType::Reunion, XTYSyncSessionType::Migration}) {
        QLXDeviceLinkTesting::reset();
        ScriptedStatistics script;
        script.snapshots = {KQDictionary{}};
        auto observer = XTDSchedulerQLXObserver::initWithStatisticsRequest(script.request());
        auto s = make({{"x"}}, XTYSyncSessionState::NotStarted, type);
        observer->schedulerWillStartSyncSession(nullptr, s);
        EXPECT_EQ(journalCount("QLXLocalPairingReunionSyncStartedForServices *"), 1u);
        int cleared = 0;
        bool completedBeforeBlock = false;
        observer->schedulerDidClearSyncSessionWithBlock(nullptr, s, [&] {
            ++cleared;
            completedBeforeBlock = journalCount("QLXLocalPairingReunionSyncCompletedForServices *") == 1;
        });
        runUntilIdle();
        EXPECT_EQ(cleared, 1);
        EXPECT_TRUE(completedBeforeBlock);
        EXPECT_EQ(script.requests, 0u);
        EXPECT_EQ(journalCount("QLXInitialLocalSyncStartedForServices *"), 0u);
        EXPECT_TRUE(KQDiagnosticsTesting::counters().empty());
    }
}

TEST_F(XTDStatisticsObserverTests, WithoutAStartSnapshotTheClearingEndsAtOnceWithoutCounters) {
    ScriptedStatistics script;
    script.snapshots = {std::nullopt, KQDictionary{}};
    auto observer = XTDSchedulerQLXObserver::initWithStatisticsRequest(script.request());
    auto s = make({{"x"}}, XTYSyncSessionState::NotStarted);
    observer->schedulerWillStartSyncSession(nullptr, s);
    int cleared = 0;
    observer->schedulerDidClearSyncSessionWithBlock(nullptr, s, [&] { ++cleared; });
    runUntilIdle();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(script.requests, 1u);
    EXPECT_TRUE(KQDiagnosticsTesting::counters().empty());
}

// --- duration counters

TEST_F(XTDStatisticsObserverTests, DurationCountersPerActivityAndSession) {
    auto logger = XTDSchedulerRiluLogger::initWithSessionStateURL(XTDSchedulerRiluSessionState::init(), riluURL());
    start(*logger, make({{"a"}, {"b"}}, XTYSyncSessionState::NotStarted));
    update(*logger, make({{"a", State::Running}, {"b"}}, XTYSyncSessionState::Running));
    advance(3.2);
    update(*logger, make({{"a", State::Running, true}, {"b"}}, XTYSyncSessionState::Running));
    advance(4.3);
    update(*logger, make({{"a", State::Finished, true}, {"b", State::Running}}, XTYSyncSessionState::Running));
    EXPECT_TRUE(fileExists(riluURL().path()));
    advance(2);
    update(*logger, make({{"a", State::Finished, true}, {"b", State::Finished}}, XTYSyncSessionState::Complete));

    std::map<std::string, int64_t> expected{
        {"twinsync.a.SyncTime.duration", 8},
        {"twinsync.a.SyncTime.activityCount", 1},
        {"twinsync.a.SyncTime.distribution.5-10", 1},
        {"twinsync.a.SendTime.duration", 4},
        {"twinsync.a.SendTime.activityCount", 1},
        // b never reported finished sending: no SendTime counters.
        {"twinsync.b.SyncTime.duration", 2},
        {"twinsync.b.SyncTime.activityCount", 1},
        {"twinsync.b.SyncTime.distribution.2-5", 1},
        {"twinsync.initialSyncSession.SyncTime.duration", 10},
        {"twinsync.initialSyncSession.SyncTime.activityCount", 1},
        {"twinsync.initialSyncSession.SyncTime.distribution.<60", 1},
    };
    EXPECT_EQ(KQDiagnosticsTesting::counters(), expected);
    EXPECT_FALSE(fileExists(riluURL().path()));
    EXPECT_TRUE(logger->sessionState()->stateDictionary().empty());
}

TEST_F(XTDStatisticsObserverTests, HistogramBucketNames) {
    const auto& activity = XTDSchedulerRiluLogger::activityBins();
    const auto& session = XTDSchedulerRiluLogger::sessionBins();
    struct Case {
        double seconds;
        const std::vector<int32_t>* bins;
        const char* name;
    } cases[] = {
        {0, &activity, "<2"},        {1.9, &activity, "<2"},           {5.0, &activity, "5-10"},
        {299.9, &activity, "120-300"}, {300, &activity, ">300"},       {30, &session, "<60"},
        {45 * 60, &session, "2700-3000"}, {6 * 3600, &session, ">18000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XTDSchedulerRiluLogger::binNameForDurationBins(c.seconds, *c.bins), c.name) << c.seconds;
}

TEST_F(XTDStatisticsObserverTests, ArchivedDatesSurviveARestart) {
    auto first = XTDSchedulerRiluLogger::loggerRestoredFromURL(riluURL());
    start(*first, make({{"a"}}, XTYSyncSessionState::NotStarted));
    update(*first, make({{"a", State::Running}}, XTYSyncSessionState::Running));
    advance(100);

    auto restarted = XTDSchedulerRiluLogger::loggerRestoredFromURL(riluURL());
    EXPECT_TRUE(log().contains("Succeeded at unarchiving XTDSchedulerRiluSessionState"));
    start(*restarted, make({{"a", State::Running}}, XTYSyncSessionState::Running));
    advance(20);
    update(*restarted, make({{"a", State::Finished}}, XTYSyncSessionState::Complete));
    EXPECT_EQ(counter("twinsync.a.SyncTime.duration"), 120);
    EXPECT_EQ(counter("twinsync.initialSyncSession.SyncTime.duration"), 120);
    EXPECT_EQ(counter("twinsync.initialSyncSession.SyncTime.distribution.120-180"), 1);

    // An unreadable archive gives an empty state.
    writeFile(riluURL().path(), "not an archive");
    EXPECT_TRUE(XTDSchedulerRiluLogger::loggerRestoredFromURL(riluURL())->sessionState()->stateDictionary().empty());
}

// --- power events

TEST_F(XTDStatisticsObserverTests, PowerEventsOfSessionAndActivities) {
    auto logger = XTDSchedulerWattbookger::init();
    auto failure = KQError::errorWithDomain("test", 7, KQDictionary{{"KQLocalizedDescription", "it broke"}});
    start(*logger, make({{"a", State::Finished}, {"b", State::Running}, {"c"}}, XTYSyncSessionState::Running));
    update(*logger, make({{"a", State::Finished}, {"b", State::Finished, false, failure}, {"c", State::Running}},
                         XTYSyncSessionState::Running));
    update(*logger, make({{"a", State::Finished}, {"b", State::Finished, false, failure}, {"c", State::Finished}},
                         XTYSyncSessionState::Complete));
    start(*logger, make({{"d"}}, XTYSyncSessionState::NotStarted));

    std::vector<std::pair<std::string, KQDictionary>> expected{
        {"InitialSync", {{"state", "start"}, {"activityCount", uint64_t(2)}, {"resuming", true}}},
        {"InitialSyncActivity", {{"state", "start"}, {"activity", "c"}}},
        {"InitialSyncActivity", {{"state", "end"}, {"success", false}, {"error", failure->localizedDescription()}}},
        {"InitialSyncActivity", {{"state", "end"}, {"success", true}}},
        {"InitialSync", {{"state", "end"}}},
        {"InitialSync", {{"state", "start"}, {"activityCount", uint64_t(1)}}},
    };
    auto events = KQPowerTesting::powerLogEvents();
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].agent, 43);
        EXPECT_EQ(events[i].eventName, expected[i].first) << i;
        EXPECT_EQ(events[i].payload, expected[i].second) << i << " " << events[i].payload.description();
    }
}

TEST_F(XTDStatisticsObserverTests, EachObserverCallsItsClearBlockOnce) {
    ScriptedStatistics script;
    script.snapshots = {KQDictionary{}};
    std::vector<std::shared_ptr<XTDSchedulerObserver>> observers{
        XTDSchedulerQLXObserver::initWithStatisticsRequest(script.request()),
        XTDSchedulerRiluLogger::initWithSessionStateURL(XTDSchedulerRiluSessionState::init(), riluURL()),
        XTDSchedulerWattbookger::init()};
    auto s = make({{"a"}}, XTYSyncSessionState::NotStarted);
    for (const auto& o : observers) {
        o->schedulerWillStartSyncSession(nullptr, s);
        runUntilIdle();
        int calls = 0;
        o->schedulerDidClearSyncSessionWithBlock(nullptr, s, [&] { ++calls; });
        runUntilIdle();
        EXPECT_EQ(calls, 1);
    }
}

}  // namespace
