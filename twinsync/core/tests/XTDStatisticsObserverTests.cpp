/*
 * Plays scripted sessions to the scheduler's observers and checks what they send out: device-link
 * notices, aggregate counters, power events and report metrics. No scheduler runs here; the
 * fixture builds successive states of one session and hands them over through start and update.
 * Delivery statistics come from a script, and draining the queues after a step lets its answers
 * arrive before the next. Start has to come first, since update pairs the new state with the one
 * before. Several tests make a second logger from the first one's archive to act out a restart in
 * mid-session.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQString.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/diagnostics/KQAggregateCounters.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/launch/KQPowerTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "twinsync/core/XTDQLXServiceStatistics.h"
#include "twinsync/core/XTDSchedulerOWDLogger.h"
#include "twinsync/core/XTDSchedulerQLXObserver.h"
#include "twinsync/core/XTDSchedulerRiluLogger.h"
#include "twinsync/core/XTDSchedulerWattbookger.h"
#include "twinsync/core/tests/XTDTestFixture.h"

namespace {

using State = XTYSyncSessionActivityState;

// The arguments are bytes and messages queued, then bytes and messages delivered. The helpers
// below keep this order.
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

// Flattens the four numbers so that one comparison covers them and a failure prints the whole set.
std::vector<int64_t> values(const XTDQLXServiceStatistics& s) {
    return {s.bytes(), s.messageCount(), s.deliveredBytes(), s.deliveredMessageCount()};
}

// Delivery statistics answered from a script; an empty entry never answers.
struct ScriptedStatistics {
    // Answers in request order, with the last entry repeated for further requests. It must hold at
    // least one entry, or at() throws on the first request.
    std::vector<std::optional<KQDictionary>> snapshots;
    size_t requests = 0;
    // The returned function captures this, so the script must outlive the observer that asks it.
    XTDDeliveryStatisticsRequest request() {
        return [this](std::function<void(KQDictionary)> completion, KQQueueRef queue) {
            auto snapshot = snapshots.at(std::min(requests, snapshots.size() - 1));
            ++requests;
            // The answer is queued and not given within the call, so the asking code runs on
            // before it arrives. An empty entry has been counted as a request by then but stays
            // silent.
            if (snapshot) queue->async([completion, s = *snapshot] { completion(s); });
        };
    }
};

// One activity's state in a scripted session.
struct Act {
    // Tests fill this struct by position, so the order of the fields is fixed: {"a",
    // State::Finished, true, failure} sets the state, the finished-sending flag and the error.
    std::string label;
    State state = State::NotStarted;
    bool sent = false;
    KQErrorRef error = nullptr;
    uint64_t interruptions = 0;
    bool dropout = false;
};

class XTDStatisticsObserverTests : public XTDTestFixture {
protected:
    // Builds one state of the session. Progress is derived from the activity state, and the
    // session identifier is the fixture's, so two results count as stages of the same session.
    XTYSyncSessionRef make(const std::vector<Act>& acts, XTYSyncSessionState state,
                           XTYSyncSessionType type = XTYSyncSessionType::Initial) {
        XTYSyncSession::Activities activities;
        for (const auto& a : acts)
            activities.push_back(
                XTYSyncSessionActivity::initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
                    info(a.label), a.state == State::Finished ? 1.0 : 0.0, a.error, a.state, a.sent, a.interruptions, 0,
                    a.dropout));
        return XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
            watch, 1, sessionIdentifier, type, false, std::move(activities), state);
    }
    // Remembers the session as the starting point for the first update.
    void start(XTDSchedulerObserver& observer, const XTYSyncSessionRef& session) {
        current = session;
        observer.schedulerWillStartSyncSession(nullptr, session);
    }
    // Observers find changes by comparing the original session with the updated one. The new state
    // then becomes the original of the next call, so a skipped step would be seen as one jump.
    void update(XTDSchedulerObserver& observer, const XTYSyncSessionRef& next) {
        observer.schedulerDidUpdateSyncSessionWithUpdate(
            nullptr, XTYSyncSessionUpdate::initWithOriginalSessionUpdatedSession(current, next));
        current = next;
    }
    KQURL owdURL() { return KQURL::fileURLWithPath(storageDirectory() + "/OWDLogger.dat"); }
    // Writes the table that tells which services belong to which activity. A service found in no
    // entry gets a report of its own.
    void mapActivities(const KQDictionary& map) {
        writeFile(XTYActivityServiceMapPath(),
                  *KQPlist::dataFromValue(KQDictionary{{"activity-service", map}}, KQPlistFormat::XML));
    }
    // The submitted reports by name, in submission order.
    static std::vector<std::shared_ptr<OWDTwinSyncSyncReport>> reports() {
        std::vector<std::shared_ptr<OWDTwinSyncSyncReport>> out;
        for (const auto& m : KQDiagnosticsTesting::submittedMetrics(XTDSyncReportMetricIdentifier)) {
            // Checked on every reading, so any test that looks at reports also checks the
            // component.
            EXPECT_EQ(m.componentId, 62u);
            out.push_back(OWDTwinSyncSyncReport::initWithData(m.bytes));
        }
        return out;
    }
    // Gives the first report of that name or null. Undecodable reports are passed over here but
    // still count in reports().
    static std::shared_ptr<OWDTwinSyncSyncReport> named(const std::string& name) {
        for (const auto& r : reports())
            if (r && r->activityName() == name) return r;
        return nullptr;
    }
    KQURL riluURL() { return KQURL::fileURLWithPath(storageDirectory() + "/riluLogger.dat"); }
    static std::optional<int64_t> counter(const std::string& key) { return KQDiagnosticsTesting::counterValue(key); }
    // Counts entries that equal the text in full, so the trailing part about the services has to
    // be given too.
    static size_t journalCount(const std::string& entry) {
        auto j = QLXDeviceLinkTesting::journal();
        return static_cast<size_t>(std::count(j.begin(), j.end(), entry));
    }

    // One identifier per test, shared by the sessions made in it.
    KQUUID sessionIdentifier = KQUUID::random();
    XTYSyncSessionRef current;
};

// --- statistics values

TEST_F(XTDStatisticsObserverTests, StatisticsArithmeticAndChecks) {
    auto a = stats(100, 10, 60, 6);
    auto b = stats(40, 4, 20, 2);
    // Traced: 100-40, 10-4, 60-20 and 6-2 give 60, 6, 40 and 4.
    EXPECT_EQ(values(*a->statisticsByDiffingStatistics(b.get())), (std::vector<int64_t>{60, 6, 40, 4}));
    EXPECT_EQ(values(*a->statisticsBySummingStatistics(b.get())), (std::vector<int64_t>{140, 14, 80, 8}));
    // Without an earlier statistic the whole amount counts as the difference.
    EXPECT_EQ(values(*a->statisticsByDiffingStatistics(nullptr)), values(*a));
    EXPECT_EQ(a->statisticsByDiffingStatistics(b.get())->serviceName(), "svc");
    // A missing key counts 0.
    auto partial = XTDQLXServiceStatistics::statisticsWithServiceNameServiceStatisticsDictionary(
        "p", KQDictionary{{"localDeliveryQueueStatBytes", 5}});
    EXPECT_EQ(values(*partial), (std::vector<int64_t>{5, 0, 0, 0}));

    // The limits are inclusive: 50000000 bytes and 500000 messages still pass, while one more is
    // bogus. So is any negative number, which is how a difference taken the wrong way round shows
    // up: the last entry starts with 40-100=-60.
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
    // The junk entry is a number and not a dictionary, so it is skipped and two services remain.
    KQDictionary channel{{"a", serviceCounts(10, 1, 10, 1)}, {"b", serviceCounts(5, 1, 5, 1)}, {"junk", 7}};
    auto now = XTDQLXServiceStatisticsCollection::statisticsCollectionWithChannelNameStatisticsDictionary(
        "syncMessagesStats", channel);
    EXPECT_EQ(now->count(), 2u);
    // A value that is no dictionary gives an empty collection and not null, so callers may go on
    // using the result.
    EXPECT_EQ(XTDQLXServiceStatisticsCollection::statisticsCollectionWithChannelNameStatisticsDictionary("x", KQValue())
                  ->count(),
              0u);

    auto before = XTDQLXServiceStatisticsCollection::statisticsCollectionWithChannelNameStatisticsDictionary(
        "syncMessagesStats", KQDictionary{{"a", serviceCounts(4, 0, 4, 0)}, {"gone", serviceCounts(1, 1, 1, 1)}});
    // The newer collection decides which services appear: a gives 10-4=6 bytes, b has no earlier
    // entry and counts in full, and gone is left out.
    auto diff = now->statisticsCollectionByDiffingStatisticsCollection(before.get());
    EXPECT_EQ(diff->channelName(), "syncMessagesStats");
    EXPECT_EQ(values(*diff->statisticsForServiceName("a")), (std::vector<int64_t>{6, 1, 6, 1}));
    EXPECT_EQ(values(*diff->statisticsForServiceName("b")), (std::vector<int64_t>{5, 1, 5, 1}));
    EXPECT_EQ(diff->statisticsForServiceName("gone"), nullptr);

    diff->addServiceStatistics(XTDQLXServiceStatistics::init());  // nameless: ignored
    EXPECT_EQ(diff->count(), 2u);

    // Round trip through the archiver, as the loggers keep such collections on disk.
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
    // The class is only ever written. Its archives are decoded as the real collection, so this
    // returns null.
    static std::shared_ptr<XTDTestNamedChannel> initWithCoder(KQCoder&) { return nullptr; }
    void encodeWithCoder(KQCoder& coder) const override { coder.encodeObjectForKey("defaultMessagesStats", "channelName"); }
    static std::shared_ptr<XTDTestNamedChannel> make() { return std::shared_ptr<XTDTestNamedChannel>(new XTDTestNamedChannel()); }
};
KQ_REGISTER_SECURE_CODING(XTDTestNamedChannel)

TEST_F(XTDStatisticsObserverTests, ACollectionArchivedWithoutStatisticsDecodesEmptyAndUsable) {
    // Makes the unarchiver build a collection from an archive that carries the other class name.
    // That way an archive lacking its statistics reaches the collection's own decoder.
    KQKeyedUnarchiver::setClassForClassName(XTDQLXServiceStatisticsCollection::kqClass(), "XTDTestNamedChannel");
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(XTDTestNamedChannel::make()));
    ASSERT_TRUE(data);
    auto back = KQKeyedUnarchiver::unarchivedObjectOfClass(XTDQLXServiceStatisticsCollection::kqClass(), *data)
                    .objectAs<XTDQLXServiceStatisticsCollection>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->count(), 0u);
    // Adding must work on the incomplete result too, which shows that it was given an empty store
    // rather than none.
    back->addServiceStatistics(stats(1, 1, 1, 1));
    EXPECT_EQ(back->count(), 1u);
    EXPECT_TRUE(log().contains("Failed unarchiving XTDQLXServiceStatisticsCollection"));
}

// --- device-link observer

TEST_F(XTDStatisticsObserverTests, AnInitialSessionNotifiesAndCountsWhatEachServiceDelivered) {
    ScriptedStatistics script;
    // The first entry is the snapshot at the start and the second the one at the clearing. The
    // services differ between them on purpose: one disappears, one is new, and one channel exists
    // only at the end.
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
    // Lets the start snapshot arrive; without it the clearing would have nothing to subtract from.
    runUntilIdle();
    int cleared = 0;
    observer->schedulerDidClearSyncSessionWithBlock(nullptr, s, [&] { ++cleared; });
    runUntilIdle();

    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(journalCount("QLXInitialLocalSyncStartedForServices *"), 1u);
    EXPECT_EQ(journalCount("QLXInitialLocalSyncCompletedForServices *"), 1u);
    EXPECT_EQ(script.requests, 2u);
    // Service a delivered 350-100=250 bytes in 5-2=3 messages. An idle service is still written,
    // with 0, new ones count in full, and startOnly gets no counter. The 99 left from before must
    // be gone, or a would show 349.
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
        // The journal is shared by both passes, so the entries of the first would spoil the counts
        // of the second.
        QLXDeviceLinkTesting::reset();
        ScriptedStatistics script;
        script.snapshots = {KQDictionary{}};
        auto observer = XTDSchedulerQLXObserver::initWithStatisticsRequest(script.request());
        auto s = make({{"x"}}, XTYSyncSessionState::NotStarted, type);
        observer->schedulerWillStartSyncSession(nullptr, s);
        // Checked before the queues are drained: the start notice goes out during the call itself.
        EXPECT_EQ(journalCount("QLXLocalPairingReunionSyncStartedForServices *"), 1u);
        int cleared = 0;
        bool completedBeforeBlock = false;
        observer->schedulerDidClearSyncSessionWithBlock(nullptr, s, [&] {
            ++cleared;
            // Recorded inside the block, because the completed notice has to be out before the
            // scheduler is told to go on. A check after draining could not tell the order.
            completedBeforeBlock = journalCount("QLXLocalPairingReunionSyncCompletedForServices *") == 1;
        });
        runUntilIdle();
        EXPECT_EQ(cleared, 1);
        EXPECT_TRUE(completedBeforeBlock);
        // These session types take no delivery statistics, and therefore write no counters.
        EXPECT_EQ(script.requests, 0u);
        EXPECT_EQ(journalCount("QLXInitialLocalSyncStartedForServices *"), 0u);
        EXPECT_TRUE(KQDiagnosticsTesting::counters().empty());
    }
}

TEST_F(XTDStatisticsObserverTests, WithoutAStartSnapshotTheClearingEndsAtOnceWithoutCounters) {
    ScriptedStatistics script;
    // The first request is left unanswered. The second entry is there to be noticed if the
    // clearing should ask for it.
    script.snapshots = {std::nullopt, KQDictionary{}};
    auto observer = XTDSchedulerQLXObserver::initWithStatisticsRequest(script.request());
    auto s = make({{"x"}}, XTYSyncSessionState::NotStarted);
    observer->schedulerWillStartSyncSession(nullptr, s);
    int cleared = 0;
    observer->schedulerDidClearSyncSessionWithBlock(nullptr, s, [&] { ++cleared; });
    runUntilIdle();
    // The block has to run even so, or the scheduler would wait for this observer for good.
    EXPECT_EQ(cleared, 1);
    // With no start snapshot a difference is impossible, so the clearing does not even ask.
    EXPECT_EQ(script.requests, 1u);
    EXPECT_TRUE(KQDiagnosticsTesting::counters().empty());
}

// --- duration counters

TEST_F(XTDStatisticsObserverTests, DurationCountersPerActivityAndSession) {
    auto logger = XTDSchedulerRiluLogger::initWithSessionStateURL(XTDSchedulerRiluSessionState::init(), riluURL());
    // The clock stands at 0 here. Activity a runs until 7.5 and b from there until 9.5, when the
    // session completes.
    start(*logger, make({{"a"}, {"b"}}, XTYSyncSessionState::NotStarted));
    update(*logger, make({{"a", State::Running}, {"b"}}, XTYSyncSessionState::Running));
    advance(3.2);
    update(*logger, make({{"a", State::Running, true}, {"b"}}, XTYSyncSessionState::Running));
    advance(4.3);
    update(*logger, make({{"a", State::Finished, true}, {"b", State::Running}}, XTYSyncSessionState::Running));
    // The dates are archived during the session, which is what lets a restarted logger pick them
    // up.
    EXPECT_TRUE(fileExists(riluURL().path()));
    advance(2);
    update(*logger, make({{"a", State::Finished, true}, {"b", State::Finished}}, XTYSyncSessionState::Complete));

    // Whole seconds are counted: 7.5 becomes 8 and lands in 5-10, and the session's 9.5 becomes 10
    // and lands in <60, since sessions have wider buckets. The send times have no distribution
    // counter.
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
    // Completion removes the archive as well as the records, so the next session does not inherit
    // old dates.
    EXPECT_FALSE(fileExists(riluURL().path()));
    EXPECT_TRUE(logger->sessionState()->stateDictionary().empty());
}

// The lower bound belongs to a bucket and the upper one does not: 5.0 falls in 5-10 and 299.9 in
// 120-300, while 300 is already >300. For sessions 45*60=2700 opens 2700-3000, and 6*3600=21600
// lies beyond the last bound.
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

    // The first logger is left as it is, without a clearing, as a process that died would leave
    // it. The new one has just the archive to go by.
    auto restarted = XTDSchedulerRiluLogger::loggerRestoredFromURL(riluURL());
    EXPECT_TRUE(log().contains("Succeeded at unarchiving XTDSchedulerRiluSessionState"));
    // Starting again must not replace the archived dates, or the durations below would be 20
    // instead of 100+20=120.
    start(*restarted, make({{"a", State::Running}}, XTYSyncSessionState::Running));
    advance(20);
    update(*restarted, make({{"a", State::Finished}}, XTYSyncSessionState::Complete));
    EXPECT_EQ(counter("twinsync.a.SyncTime.duration"), 120);
    EXPECT_EQ(counter("twinsync.initialSyncSession.SyncTime.duration"), 120);
    // Exactly 120 seconds belongs to the bucket that begins there.
    EXPECT_EQ(counter("twinsync.initialSyncSession.SyncTime.distribution.120-180"), 1);

    // An unreadable archive gives an empty state.
    writeFile(riluURL().path(), "not an archive");
    EXPECT_TRUE(XTDSchedulerRiluLogger::loggerRestoredFromURL(riluURL())->sessionState()->stateDictionary().empty());
}

// --- power events

TEST_F(XTDStatisticsObserverTests, PowerEventsOfSessionAndActivities) {
    auto logger = XTDSchedulerWattbookger::init();
    auto failure = KQError::errorWithDomain("test", 7, KQDictionary{{"KQLocalizedDescription", "it broke"}});
    // The session is taken up midway. Just b and c are unfinished, hence the activity count of 2,
    // and the work already done makes it a resumed one.
    start(*logger, make({{"a", State::Finished}, {"b", State::Running}, {"c"}}, XTYSyncSessionState::Running));
    // One update ends b and starts c. The events show the start first and the end after it.
    update(*logger, make({{"a", State::Finished}, {"b", State::Finished, false, failure}, {"c", State::Running}},
                         XTYSyncSessionState::Running));
    update(*logger, make({{"a", State::Finished}, {"b", State::Finished, false, failure}, {"c", State::Finished}},
                         XTYSyncSessionState::Complete));
    // A fresh session in the same logger: nothing has begun yet, so its start event has no
    // resuming key at all.
    start(*logger, make({{"d"}}, XTYSyncSessionState::NotStarted));

    // There is no start event for b, which was running before the logger came in, and none at all
    // for a. Payloads are compared whole, so an extra key fails the test too.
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
        // The failed activity reports its error's localized text; the successful one has no error
        // key.
        EXPECT_EQ(events[i].payload, expected[i].second) << i << " " << events[i].payload.description();
    }
}

// The scheduler waits for the clear block of every observer, so one that forgets it, or calls it
// twice, would upset the others. The session is cleared here without a Complete update, as after a
// cancel.
TEST_F(XTDStatisticsObserverTests, EachObserverCallsItsClearBlockOnce) {
    ScriptedStatistics script;
    script.snapshots = {KQDictionary{}};
    std::vector<std::shared_ptr<XTDSchedulerObserver>> observers{
        XTDSchedulerQLXObserver::initWithStatisticsRequest(script.request()),
        XTDSchedulerRiluLogger::initWithSessionStateURL(XTDSchedulerRiluSessionState::init(), riluURL()),
        XTDSchedulerWattbookger::init(), XTDSchedulerOWDLogger::loggerRestoredFromURL(owdURL(), script.request())};
    auto s = make({{"a"}}, XTYSyncSessionState::NotStarted);
    for (const auto& o : observers) {
        o->schedulerWillStartSyncSession(nullptr, s);
        // The observers that ask for a snapshot get it before the clearing.
        runUntilIdle();
        int calls = 0;
        o->schedulerDidClearSyncSessionWithBlock(nullptr, s, [&] { ++calls; });
        runUntilIdle();
        EXPECT_EQ(calls, 1);
    }
}

// --- report metrics

TEST_F(XTDStatisticsObserverTests, ReportsPerActivitySessionAndUnmappedService) {
    // Ties svcA to activity a. The service called other is left out so that it has to be reported
    // by itself.
    mapActivities(KQDictionary{{"a", KQArray{"svcA"}}});
    ScriptedStatistics script;
    KQDictionary end{{"syncMessagesStats", KQDictionary{{"svcA", serviceCounts(1000, 10, 900, 9)}}},
                     {"defaultMessagesStats", KQDictionary{{"other", serviceCounts(50, 1, 40, 1)}}}};
    // svcA starts from zeros, so its end values are also its differences. The end entry serves the
    // later requests as well, which adds nothing twice.
    script.snapshots = {KQDictionary{{"syncMessagesStats", KQDictionary{{"svcA", serviceCounts(0, 0, 0, 0)}}}}, end};
    auto logger = XTDSchedulerOWDLogger::loggerRestoredFromURL(owdURL(), script.request());
    auto failure = KQError::errorWithDomain("test", 7);
    start(*logger, make({{"a"}}, XTYSyncSessionState::NotStarted));
    runUntilIdle();
    update(*logger, make({{"a", State::Running}}, XTYSyncSessionState::Running));
    // The snapshot has to arrive and the archive be written before the file is looked for.
    runUntilIdle();
    EXPECT_TRUE(fileExists(owdURL().path()));
    advance(2.5);
    update(*logger, make({{"a", State::Finished, true, failure}}, XTYSyncSessionState::Running));
    runUntilIdle();
    advance(1);
    update(*logger, make({{"a", State::Finished, true, failure}}, XTYSyncSessionState::Complete));
    runUntilIdle();

    // One report for the activity, one for the session and one for the unmapped service.
    ASSERT_EQ(reports().size(), 3u);
    auto a = named("a");
    ASSERT_TRUE(a);
    // Durations are in nanoseconds: 2.5 seconds give 2500000000.
    EXPECT_EQ(a->syncDuration(), 2500000000u);
    EXPECT_EQ(a->syncErrorCode(), 7u);
    // Records and bytes of an activity are the delivered ones, 9 and 900, and not the 10 and 1000
    // that were queued.
    EXPECT_EQ(a->recordCount(), 9u);
    EXPECT_EQ(a->syncByteCount(), 900u);
    EXPECT_EQ(a->defaultByteCount(), 0u);
    EXPECT_FALSE(a->isAutomated());
    auto session = named("initialSyncSession");
    ASSERT_TRUE(session);
    // The session runs one second longer than its activity: 2.5+1=3.5 seconds.
    EXPECT_EQ(session->syncDuration(), 3500000000u);
    // The failure belongs to the activity's report; the session itself reports no error.
    EXPECT_EQ(session->syncErrorCode(), 0u);
    // The session adds up all services, mapped or not: 9+1=10 records, with the bytes kept apart
    // by channel.
    EXPECT_EQ(session->recordCount(), 10u);
    EXPECT_EQ(session->syncByteCount(), 900u);
    EXPECT_EQ(session->defaultByteCount(), 40u);
    auto other = named("service-other");
    ASSERT_TRUE(other);
    // A service has no start or end of its own, so its duration is 0.
    EXPECT_EQ(other->syncDuration(), 0u);
    EXPECT_EQ(other->recordCount(), 1u);
    EXPECT_EQ(other->defaultByteCount(), 50u);  // queued bytes
    EXPECT_FALSE(fileExists(owdURL().path()));
    EXPECT_TRUE(logger->sessionState()->stateDictionary().empty());
}

TEST_F(XTDStatisticsObserverTests, AnArchiveThatCannotBeClearedLogsOnlyTheErrorsDomainAndCode) {
    ScriptedStatistics script;
    script.snapshots = {KQDictionary{}};
    auto logger = XTDSchedulerOWDLogger::loggerRestoredFromURL(owdURL(), script.request());
    start(*logger, make({{"a"}}, XTYSyncSessionState::NotStarted));
    runUntilIdle();
    ASSERT_TRUE(fileExists(owdURL().path()));
    // Makes the next removal fail once, which hits the clearing of the archive at the end of the
    // session.
    KQFileManagerTesting::failNextCallsWithErrno("removeItemAtPath", 1, EACCES);
    update(*logger, make({{"a", State::Finished, true}}, XTYSyncSessionState::Complete));
    runUntilIdle();

    ASSERT_TRUE(named("initialSyncSession")) << "the reports go out before the clearing";
    // Keeps the last matching line and compares it whole, so anything printed after the code would
    // fail the test.
    std::string line;
    for (const auto& text : log().texts())
        if (KQString::hasPrefix(text, "XTDSchedulerOWDLogger - error clearing session state ")) line = text;
    // The refused removal arrives as code 513 of the base domain, not as the raw errno.
    EXPECT_EQ(line, "XTDSchedulerOWDLogger - error clearing session state Error Domain=" +
                        std::string(KQBaseErrorDomain) + " Code=513");
    EXPECT_FALSE(KQString::contains(line, "OWDLogger.dat")) << "the archive's path stays out of the log";
    EXPECT_TRUE(logger->sessionState()->stateDictionary().empty()) << "the logger is empty all the same";
}

TEST_F(XTDStatisticsObserverTests, SessionStateRecordsAndLoggerAccessors) {
    auto state = XTDSchedulerOWDSessionState::init();
    // Asking for a record creates it when it is absent, so a mere look changes the state.
    auto record = state->stateDictionaryForActivity("a");
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->empty());
    EXPECT_TRUE(state->stateDictionary().contains("a")) << "a missing record is stored";
    // An empty name gives null and leaves the state alone, so callers have to check the result.
    EXPECT_FALSE(state->stateDictionaryForActivity(""));
    EXPECT_EQ(state->stateDictionary().count(), 1u) << "no record for a missing name";
    // With no activity given, the note goes to the session's own record, filed under a name that
    // follows from the session type.
    state->noteActivityStartedSyncSession(nullptr, *make({{"a"}}, XTYSyncSessionState::Running));
    EXPECT_TRUE(state->stateDictionaryForActivity("initialSyncSession")->get("startDate").isDate());

    auto logger = XTDSchedulerOWDLogger::init();
    logger->setSessionState(state);
    EXPECT_EQ(logger->sessionState(), state);
    auto queue = KQQueue::serial("test.owd");
    logger->setQueue(queue);
    EXPECT_EQ(logger->queue(), queue);
}

TEST_F(XTDStatisticsObserverTests, AnInterruptedActivityReportsOneTimeoutAndItsLastRun) {
    ScriptedStatistics script;
    script.snapshots = {KQDictionary{}};
    auto logger = XTDSchedulerOWDLogger::loggerRestoredFromURL(owdURL(), script.request());
    // Drains the queues after each change, so that the logger has dealt with one state before the
    // next arrives.
    auto step = [&](const std::vector<Act>& acts, XTYSyncSessionState state) {
        update(*logger, make(acts, state));
        runUntilIdle();
    };
    // The times are: a runs from 0, is interrupted at 5, runs again from 6 and finishes at 8.
    start(*logger, make({{"a"}}, XTYSyncSessionState::NotStarted));
    runUntilIdle();
    step({{"a", State::Running}}, XTYSyncSessionState::Running);
    advance(5);
    // An interruption shows as a return to NotStarted with a higher count. The later states repeat
    // the count of 1, which must not be taken for new interruptions.
    step({{"a", State::NotStarted, false, nullptr, 1, true}}, XTYSyncSessionState::Running);
    advance(1);
    step({{"a", State::Running, false, nullptr, 1, true}}, XTYSyncSessionState::Running);
    advance(2);
    step({{"a", State::Finished, true, nullptr, 1, true}}, XTYSyncSessionState::Running);
    step({{"a", State::Finished, true, nullptr, 1, true}}, XTYSyncSessionState::Complete);

    auto a = named("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->timeoutCount(), 1u);
    // Just the last run counts for the activity, 8-6=2 seconds, while the session below keeps its
    // full 8.
    EXPECT_EQ(a->syncDuration(), 2000000000u);
    EXPECT_TRUE(a->sawADropout());
    auto session = named("initialSyncSession");
    ASSERT_TRUE(session);
    // The session takes over the interruptions and the dropout of its activities.
    EXPECT_EQ(session->timeoutCount(), 1u);
    EXPECT_TRUE(session->sawADropout());
    EXPECT_EQ(session->syncDuration(), 8000000000u);
}

TEST_F(XTDStatisticsObserverTests, ARestartInMidSessionReportsTheWholeSessionOnceAndAutomated) {
    // This setting is what marks the reports as automated.
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.veskapathmate.automationhelper",
                                                    "_ShowInternalAutomationUI", true);
    KQPreferences::sharedInstance()->synchronize("com.orvane.veskapathmate.automationhelper");
    ScriptedStatistics script;
    script.snapshots = {KQDictionary{}};
    auto first = XTDSchedulerOWDLogger::loggerRestoredFromURL(owdURL(), script.request());
    start(*first, make({{"a"}}, XTYSyncSessionState::NotStarted));
    runUntilIdle();
    update(*first, make({{"a", State::Running}}, XTYSyncSessionState::Running));
    runUntilIdle();
    advance(10);

    // A second logger on the same archive, while the first one has not finished its session.
    auto restarted = XTDSchedulerOWDLogger::loggerRestoredFromURL(owdURL(), script.request());
    EXPECT_TRUE(log().contains("Succeeded at unarchiving OWDLogger"));
    start(*restarted, make({{"a", State::Running}}, XTYSyncSessionState::Running));
    runUntilIdle();
    EXPECT_TRUE(log().contains("Inheriting start datestamp for initialSyncSession"));
    advance(5);
    update(*restarted, make({{"a", State::Finished}}, XTYSyncSessionState::Complete));
    runUntilIdle();

    auto all = reports();
    // The activity and the session, each reported once. The part before the restart must not give
    // reports of its own.
    ASSERT_EQ(all.size(), 2u);
    for (const auto& r : all) EXPECT_TRUE(r->isAutomated());
    // The inherited start date gives 10+5=15 seconds; a new one would give 5.
    EXPECT_EQ(named("a")->syncDuration(), 15000000000u);
    EXPECT_EQ(named("initialSyncSession")->syncDuration(), 15000000000u);
}

TEST_F(XTDStatisticsObserverTests, ABogusSnapshotDropsTheChannelsSegmentAndRebookmarks) {
    ScriptedStatistics script;
    // The same number serves as queued and delivered bytes, so it does not matter here which of
    // them is read.
    auto channel = [](int64_t bytes) {
        return KQDictionary{{"defaultMessagesStats", KQDictionary{{"s", serviceCounts(bytes, 1, bytes, 1)}}}};
    };
    // The fall from 100 to 50 is a difference of -50, which is bogus and gets dropped. The 50 then
    // becomes the new mark, so the rise to 80 gives 80-50=30.
    script.snapshots = {channel(100), channel(50), channel(80)};
    auto logger = XTDSchedulerOWDLogger::loggerRestoredFromURL(owdURL(), script.request());
    start(*logger, make({{"a"}}, XTYSyncSessionState::NotStarted));
    runUntilIdle();
    update(*logger, make({{"a", State::Running}}, XTYSyncSessionState::Running));
    update(*logger, make({{"a", State::Finished}}, XTYSyncSessionState::Running));
    runUntilIdle();
    update(*logger, make({{"a", State::Finished}}, XTYSyncSessionState::Complete));
    runUntilIdle();
    auto service = named("service-s");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->defaultByteCount(), 30u);
    // The session total leaves out the dropped segment too, so it agrees with the service's
    // report.
    EXPECT_EQ(named("initialSyncSession")->defaultByteCount(), 30u);
}

// A logger archive an interrupted write can leave: the session state and the
// cumulative collections, but no segment-starting collections.
class XTDTestPartialLogger : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTDTestPartialLogger, KQObject)
public:
    static std::shared_ptr<XTDTestPartialLogger> initWithCoder(KQCoder&) { return nullptr; }
    // Writes two of the three values the logger's decoder reports on, leaving out the
    // segment-starting collections.
    void encodeWithCoder(KQCoder& coder) const override {
        coder.encodeObjectForKey(KQValue(state), "sessionState");
        coder.encodeObjectForKey(KQDictionary{{"syncMessagesStats", KQValue(XTDQLXServiceStatisticsCollection::init())}},
                                 "cumulativeStatisticsCollections");
    }
    static std::shared_ptr<XTDTestPartialLogger> make() { return std::shared_ptr<XTDTestPartialLogger>(new XTDTestPartialLogger()); }
    std::shared_ptr<XTDSchedulerOWDSessionState> state = XTDSchedulerOWDSessionState::init();
};
KQ_REGISTER_SECURE_CODING(XTDTestPartialLogger)

// A session state archived without its dictionary.
class XTDTestEmptySessionState : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTDTestEmptySessionState, KQObject)
public:
    static std::shared_ptr<XTDTestEmptySessionState> initWithCoder(KQCoder&) { return nullptr; }
    // Writes no keys at all, so the decoder finds the object but not its dictionary.
    void encodeWithCoder(KQCoder&) const override {}
    static std::shared_ptr<XTDTestEmptySessionState> make() { return std::shared_ptr<XTDTestEmptySessionState>(new XTDTestEmptySessionState()); }
};
KQ_REGISTER_SECURE_CODING(XTDTestEmptySessionState)

TEST_F(XTDStatisticsObserverTests, AnUnreadableOrPartialLoggerArchiveGivesAnEmptyLogger) {
    writeFile(owdURL().path(), "garbage");
    auto logger = XTDSchedulerOWDLogger::loggerRestoredFromURL(owdURL());
    EXPECT_TRUE(logger->sessionState()->stateDictionary().empty());
    EXPECT_TRUE(log().contains("No OWDLogger at"));

    // A partial archive decodes, but as an empty logger, and its error line tells which key was missing.
    KQKeyedUnarchiver::setClassForClassName(XTDSchedulerOWDLogger::kqClass(), "XTDTestPartialLogger");
    auto partial = XTDTestPartialLogger::make();
    // The state is given a record, so that an empty logger below means the decoded state was
    // thrown away and not that it was empty to begin with.
    partial->state->noteActivityStartedSyncSession(nullptr, *make({{"a"}}, XTYSyncSessionState::Running));
    ASSERT_FALSE(partial->state->stateDictionary().empty());
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(partial));
    ASSERT_TRUE(data);
    writeFile(owdURL().path(), *data);
    // The garbage file above has logged the very line that must be absent now.
    log().clear();
    logger = XTDSchedulerOWDLogger::loggerRestoredFromURL(owdURL());
    EXPECT_FALSE(log().contains("No OWDLogger at"));
    EXPECT_TRUE(logger->sessionState()->stateDictionary().empty());
    // The error line ends with three addresses, in the order session state, cumulative and
    // segment-starting collections. One that could not be decoded prints as 0x0.
    std::vector<std::string> values;
    for (const auto& text : log().texts())
        if (text.rfind("Failed unarchiving XTDSchedulerOWDLogger ", 0) == 0)
            values = KQString::split(text.substr(std::string("Failed unarchiving XTDSchedulerOWDLogger ").size()), " ");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NE(values[0], "0x0") << "the session state was decoded";
    EXPECT_NE(values[1], "0x0") << "the cumulative collections were decoded";
    EXPECT_EQ(values[2], "0x0") << "the segment-starting collections are missing";

    // A session state without its dictionary is an empty one.
    KQKeyedUnarchiver::setClassForClassName(XTDSchedulerOWDSessionState::kqClass(), "XTDTestEmptySessionState");
    data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(XTDTestEmptySessionState::make()));
    ASSERT_TRUE(data);
    // Decoded on its own, without a logger around it. The result must be a usable empty state and
    // not null.
    auto state = KQKeyedUnarchiver::unarchivedObjectOfClass(XTDSchedulerOWDSessionState::kqClass(), *data)
                     .objectAs<XTDSchedulerOWDSessionState>();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->stateDictionary().empty());
    EXPECT_TRUE(log().contains("Failed unarchiving XTDSchedulerOWDSessionState"));
}

}  // namespace
