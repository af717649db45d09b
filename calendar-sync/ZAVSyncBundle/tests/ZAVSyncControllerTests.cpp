// The sync controller with the companion-sync kit's watch peer on the test
// link, the fake paired-sync coordinator and the calendar store substitute.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatTracker.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatusReporter.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/ZAVCalendarNotifications.h"
#include "calendar-sync/ZAVSyncBundle/tests/ZAVEngineTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncCoordinator.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/companionsync/ZWDefines.h"
#include "platform/kits/companionsync/ZWTestPeer.h"
#include "platform/launch/KQActivityTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

// Runs a started controller against the watch peer, with one seeded source and calendar. Tests
// change the store, ask for a sync through the observer callback and run until idle. They then
// read the sessions the watch saw, the fault counters in the tiny store, the phone's log and the
// events of the fake paired-sync coordinator.
class ZAVSyncControllerTest : public ZAVEngineTest {
protected:
    void SetUp() override
    {
        ZAVEngineTest::SetUp();
        controller = environment->syncController();
        JYWLog::setObfuscate(false);
        auto source = KQCalendarStoreTesting::seedSource({{"sourceIdentifier", "SRC"}, {"sourceType", 2}});
        calendarID = KQCalendarStoreTesting::seedCalendar(source, {{"calendarIdentifier", "CAL"}, {"title", "Work"}});
        // The calendar is seeded before the start and everything it triggers is run to the end, so
        // a test begins with no work pending.
        controller->start();
        runUntilIdle();
    }
    void TearDown() override
    {
        // The environment holds the controller too; this reference has to go before the base
        // fixture takes the environment down.
        controller.reset();
        ZAVEngineTest::TearDown();
    }

    // Runs from the present moment for an hour, so the tests don't hinge on a fixed date.
    void event(const std::string& uid)
    {
        const double now = KQDate::now().timeIntervalSinceReferenceDate();
        KQCalendarStoreTesting::seedEvent(calendarID,
                                          {{"uniqueIdentifier", uid}, {"startDate", KQDate(now)}, {"endDate", KQDate(now + 3600)}});
    }
    // Asks for a delta as the change observer does; answers the sessions the watch saw since.
    std::vector<ZWTestPeer::Session> delta()
    {
        // The peer keeps its whole history, so the earlier length marks where the new sessions
        // begin. An empty result means that the request opened no session.
        const size_t before = peer->sessions().size();
        controller->changeObserverDidObserveChanges(*controller->observer());
        runUntilIdle();
        auto all = peer->sessions();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
    // Keeps the order of sending, which matters where a test compares the whole list.
    static std::vector<std::string> identifiers(const ZWTestPeer::Session& session)
    {
        std::vector<std::string> out;
        for (const auto& change : session.changes)
            out.push_back(change.identifier);
        return out;
    }
    // A key that was never written reads as 0, the same as a cleared counter or flag.
    int64_t stored(const char* key) { return environment->tinyStore()->getIntegerValueForKeyDefault(key, 0); }
    void store(const char* key, int64_t value) { environment->tinyStore()->setIntegerValueForKey(value, key); }
    static void preference(const char* key, const KQValue& value)
    {
        KQPreferences::sharedInstance()->setValueForKey(ZAVDatebookSyncPreferencesDomain, key, value);
    }
    // Starts a paired-sync session so that a decline has someone to tell.
    void twinSyncSession()
    {
        fake->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
        runUntilIdle();
        // A failed assertion leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(environment->syncCoordinator()->session());
        // Clears the events of the start itself, so completedTwinSync() reports on what happens
        // afterwards.
        fake->clearEvents();
    }
    // The fake's events stay until cleared, so an old "begin YES" would still count. Call
    // twinSyncSession() again before checking another outcome.
    bool completedTwinSync() const
    {
        auto events = fake->events();
        return std::find(events.begin(), events.end(), "begin YES") != events.end();
    }

    std::shared_ptr<ZAVSyncController> controller;
    KQCalendarObjectIDRef calendarID;
};

TEST_F(ZAVSyncControllerTest, TheFirstDeltaBecomesAResetThenDeltasCarryOnlyTheirChanges)
{
    EXPECT_EQ(controller->syncService()->serviceName(), ZAVSyncServiceName);
    EXPECT_TRUE(controller->syncService()->isMasterStore());
    EXPECT_EQ(controller->syncService()->options(), (KQDictionary{{ZWServiceOptionDiskBufferProtectionClass, int64_t{3}}}));
    EXPECT_EQ(controller->syncService()->engineType(), 2);
    event("E1");
    twinSyncSession();

    // No anchor: the delta is truncated and turns into a reset, with no decline report.
    auto sessions = delta();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].reset);
    auto sent = identifiers(sessions[0]);
    // Checked by membership, not as a whole list: a reset may carry other objects besides the
    // source, the calendar and the event.
    for (const char* id : {"SRC", "CAL", "E1"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), id), sent.end()) << id;
    // A sending session offers its encodings as an array; a receiving one answers with a single
    // string, as a later test shows.
    EXPECT_EQ(sessions[0].phoneMetadata, (KQDictionary{{"encoding", KQArray{"ICS"}}}));
    EXPECT_EQ(phoneLinesContaining("Delta sync fired but it really wants to be a reset sync."), 1u);
    EXPECT_EQ(phoneLinesContaining("No session created so declaring completion to XTYSync"), 0u);
    // The reset leaves an anchor behind, and this is what allows the next request to remain a
    // delta.
    EXPECT_GT(controller->observer()->lastSequenceNumber(), 0);
    EXPECT_EQ(stored(ZAVFaultCountKey), 0);

    // A delta of that change alone.
    event("E2");
    sessions = delta();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_FALSE(sessions[0].reset);
    // The whole list is compared here: the source, the calendar and E1 lie before the anchor and
    // must not be sent again.
    EXPECT_EQ(identifiers(sessions[0]), (std::vector<std::string>{"E2"}));

    // Nothing changed: no session, and paired sync hears calendar is done.
    EXPECT_TRUE(delta().empty());
    EXPECT_EQ(phoneLinesContaining("Change set was empty, not starting a sync session."), 1u);
    EXPECT_TRUE(completedTwinSync());

    // Not clear to delta: declined.
    twinSyncSession();
    // With this flag set a delta is barred although E3 is a real change. The empty result
    // therefore comes from the refusal, not from an empty change set.
    store(ZAVRetryMustBeResetKey, 1);
    event("E3");
    EXPECT_TRUE(delta().empty());
    EXPECT_EQ(phoneLinesContaining("Sync request ignored: isReset: 0 isNightly: 0 clearToDelta: 0"), 1u);
    EXPECT_TRUE(completedTwinSync());
}

TEST_F(ZAVSyncControllerTest, TimeOutsComeFromTheTrackerCappedOrLongWhenAsked)
{
    // Puts the anchor at the present end of the store. Without it the request would become a
    // reset, and the delta tracker set up below would not be the one asked.
    controller->observer()->setLastSequenceNumber(open()->currentSequenceNumber());
    controller->deltaTimeoutTracker()->setMean(20000);
    // Lifts the tracker's own limit far out of the way, so a capped result must come from the
    // controller.
    controller->deltaTimeoutTracker()->setMaxTimeout(1e9);
    event("E1");
    delta();
    // The mean of 20000 s is cut to 14400 s, which is four hours.
    EXPECT_EQ(phoneLinesContaining("Session timeout: 14400.00"), 1u);

    preference("internal_enableLongTimeouts", KQValue(true));
    event("E2");
    delta();
    EXPECT_EQ(phoneLinesContaining("Comically long session timeouts enabled!"), 1u);
    // Ten times the ordinary cap, 40 hours.
    EXPECT_EQ(phoneLinesContaining("Session timeout: 144000.00"), 1u);
}

TEST_F(ZAVSyncControllerTest, AReceivingSessionAnswersICSAndWatchDeletionsNeedTheSwitch)
{
    peer->openIncomingSession({});
    runUntilIdle();
    auto sessions = peer->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    // The watch opened this session, so the phone is on the receiving side and sends no changes.
    EXPECT_FALSE(sessions[0].phoneSends);
    EXPECT_EQ(sessions[0].phoneMetadata, (KQDictionary{{"encoding", "ICS"}}));
    EXPECT_EQ(phoneLinesContaining("Recv complete with error: None"), 1u);

    auto deletion = ZAVDeletionWrapper::initWithIdentifierCalendarIdentifierType("GONE", std::string("CAL"), 4);
    // Called directly, with no session involved. The same wrapper is passed again once the
    // preference is set, so the switch alone makes the difference, and it is read at the time of
    // the call.
    controller->deleteZWObjectStore(deletion, open());
    EXPECT_EQ(phoneLinesContaining("Watch originated deletes are disabled, ignoring deleteZWObject."), 1u);
    preference("internal_enableWatchDeletes", KQValue(true));
    controller->deleteZWObjectStore(deletion, open());
    EXPECT_EQ(phoneLinesContaining("Got a deletion wrapper from ZWStore: "), 1u);
}

TEST_F(ZAVSyncControllerTest, EachFailureRunsExactlyOneRetryAction)
{
    // faults is the stored count expected after the failure, and tracksFailure tells whether the
    // delta tracker's failure timeout must have moved.
    struct Case {
        int64_t code;  // 0: a fake failure of a session that went well
        int64_t faults;
        bool tracksFailure;
        const char* line;
    };
    // Cancellation and a lost collision are not counted as faults. A timeout and an unavailable
    // device count and also move the failure timeout; code 1002 and the fake failure count without
    // touching it.
    const Case cases[] = {
        {ZWErrorCodeCancelled, 0, false, "UserCancelled error, retry should already be scheduled."},
        {ZWErrorCodeLostCollision, 0, false, "LostCollisionTest error, retry should already be scheduled."},
        {ZWErrorCodeTimedOut, 1, true, "There was a sync error."},
        {ZWErrorCodeDeviceUnavailable, 1, true, "There was a sync error."},
        {1002, 1, false, "There was a sync error."},
        {0, 1, false, "There was a sync error (FAKE)."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Brings the fault count back to zero, so each row expects 0 or 1 and not a running total.
        controller->clearRetryState();
        KQActivityTesting::reset();
        // Everything stored so far lies before the anchor, so the session is a delta with just
        // this row's new event.
        controller->observer()->setLastSequenceNumber(open()->currentSequenceNumber());
        const int64_t anchor = controller->observer()->lastSequenceNumber();
        const double failTimeout = controller->deltaTimeoutTracker()->failTimeout();
        if (c.code == 0) {
            // The fake failure takes both an internal install and a probability of 1.0, while the
            // peer itself is told to end without an error.
            KQDeviceTesting::setInternalInstall(true);
            preference("internal_probabilityOfSyncFailure", KQValue(1.0));
            peer->setEndsWithError(0, 1000);
        } else {
            peer->setEndsWithError(c.code, 0, 1);
        }
        // The line counts below belong to one row; several rows share the same text and would add
        // up otherwise.
        log().clear();
        event("F" + std::to_string(n++));
        auto sessions = delta();
        ASSERT_GE(sessions.size(), 1u);
        // Failure settings go back to normal before anything still queued is run, so follow-up
        // work isn't failed too and the next row starts from the same state.
        peer->setEndsWithError(0, 1000);
        KQDeviceTesting::setInternalInstall(false);
        preference("internal_probabilityOfSyncFailure", KQValue());
        runUntilIdle();
        EXPECT_EQ(phoneLinesContaining(c.line), 1u);
        EXPECT_EQ(stored(ZAVFaultCountKey), c.faults);
        // After a lost collision the repeated session succeeds at once and may move the anchor on,
        // so that row is left out.
        if (c.code != ZWErrorCodeLostCollision) {
            EXPECT_EQ(controller->observer()->lastSequenceNumber(), anchor);  // the changes are offered again
        }
        EXPECT_EQ(controller->deltaTimeoutTracker()->failTimeout() != failTimeout, c.tracksFailure);
        const auto registered = KQActivityTesting::registeredIdentifiers();
        const bool retryRegistered =
            std::find(registered.begin(), registered.end(), ZAVRetryActivityIdentifier) != registered.end();
        // A retry activity exists exactly when a fault was counted.
        EXPECT_EQ(retryRegistered, c.faults > 0);
        // Cancelling neither counts a fault nor registers a retry, so it is the one row where the
        // controller notes that nothing is scheduled. The two spaces in the text are part of the
        // logged line.
        EXPECT_EQ(phoneLinesContaining("Looks like I didn't schedule  retry. That's bad."), c.code == ZWErrorCodeCancelled ? 1u : 0u);
        if (c.code == ZWErrorCodeLostCollision) {
            // Asked again at once, and the same change went through.
            ASSERT_EQ(sessions.size(), 2u);
            // n was raised when the event was created, so n - 1 names this row's event.
            EXPECT_EQ(identifiers(sessions[1]), (std::vector<std::string>{"F" + std::to_string(n - 1)}));
        }
    }
}

TEST_F(ZAVSyncControllerTest, RetriesBackOffAndChooseResetOrDeltaByTheState)
{
    struct Bound {
        int64_t faults;
        double low, high;
    };
    // The bounds describe 5 * 2^faults give or take 20 percent, with the base capped at 5400. One
    // fault gives 10, so 8 to 12; ten give 5120, so 4096 to 6144; eleven would give 10240 and are
    // held at 5400, so 4320 to 6480. Forty faults check that the doubling doesn't run away.
    for (const Bound& b : {Bound{1, 8, 12}, Bound{2, 16, 24}, Bound{10, 4096, 6144}, Bound{11, 4320, 6480}, Bound{40, 4320, 6480}})
        for (int i = 0; i < 50; ++i) {
            // Drawn 50 times per row because the delay varies from call to call.
            const double delay = ZAVSyncController::_nextDelay(b.faults);
            EXPECT_GE(delay, b.low);
            EXPECT_LE(delay, b.high);
        }

    store(ZAVFaultCountKey, 3);
    controller->scheduleRetry();
    KQValue criteria = KQActivityTesting::criteria(ZAVRetryActivityIdentifier);
    const int64_t delay = criteria.dictionaryValue().objectForKey(KQActivityDelayKey).integerValue();
    // Three faults give 5 * 8 = 40, so the registered delay lies between 32 and 48.
    EXPECT_GE(delay, 32);
    EXPECT_LE(delay, 48);
    EXPECT_EQ(criteria.dictionaryValue().objectForKey(KQActivityPriorityKey).stringValue(), KQActivityPriorityUtility);
    EXPECT_TRUE(criteria.dictionaryValue().objectForKey(KQActivityAllowBatteryKey).boolValue());
    EXPECT_EQ(criteria.dictionaryValue().objectForKey(KQActivityGracePeriodKey).integerValue(), 10);

    // The activity posts the retry; with faults below the limit it asks for a delta.
    std::vector<std::string> posted;
    // The block captures posted by reference, so the observer has to be removed before the test
    // returns.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZAVDatabaseChangedExternallyNotification, nullptr, nullptr, [&](const KQNotification& n) { posted.push_back(n.name); });
    // Follows the whole chain: the activity posts the retry, the controller sees 3 faults and,
    // instead of opening a reset, posts the database change that asks for a delta.
    ASSERT_TRUE(KQActivityTesting::runActivity(ZAVRetryActivityIdentifier));
    runUntilIdle();
    EXPECT_EQ(phoneLinesContaining("Retrying a failed sync (3) (delta)"), 1u);
    EXPECT_EQ(posted.size(), 1u);

    // At the limit, or when a reset is owed: a reset session.
    store(ZAVFaultCountKey, ZAVSyncController::maxDeltaRetries());
    const size_t before = peer->sessions().size();
    // Posts the retry directly, without an activity, since just the choice between reset and delta
    // matters here.
    KQNotificationCenter::defaultCenter().postNotificationName(ZAVRetrySyncNotification);
    runUntilIdle();
    EXPECT_EQ(phoneLinesContaining("(reset)"), 1u);
    ASSERT_EQ(peer->sessions().size(), before + 1);
    EXPECT_TRUE(peer->sessions().back().reset);
    EXPECT_EQ(stored(ZAVFaultCountKey), 0);  // it went well
    KQNotificationCenter::defaultCenter().removeObserver(token);

    // With no faults nothing is registered or retried.
    KQActivityTesting::reset();
    // The successful reset brought the count back to 0, so scheduling has nothing to do.
    controller->scheduleRetry();
    EXPECT_TRUE(KQActivityTesting::registeredIdentifiers().empty());
}

TEST_F(ZAVSyncControllerTest, NightlyRequestsWaitForNoFaultsAndAreFollowedByADelta)
{
    controller->observer()->setLastSequenceNumber(open()->currentSequenceNumber());
    store(ZAVFaultCountKey, 1);
    // One fault is enough to turn the request away, and the nightly flag must not stay set after
    // that, or later syncs would pass for nightly ones.
    controller->changeObserverDidObserveNightlySync(*controller->observer());
    EXPECT_EQ(phoneLinesContaining("Nightly sync requested but we have faults. Ignoring request."), 1u);
    EXPECT_FALSE(controller->isNightlySync());

    store(ZAVFaultCountKey, 0);
    event("N1");
    const size_t before = peer->sessions().size();
    controller->changeObserverDidObserveNightlySync(*controller->observer());
    runUntilIdle();
    // The flag is down again once the session has finished, before the next request can be
    // misread.
    EXPECT_FALSE(controller->isNightlySync());
    EXPECT_EQ(phoneLinesContaining("Following nightly sync with request for delta"), 1u);
    auto sessions = peer->sessions();
    // At least one new session: the delta that follows may find nothing left to send and open
    // none. Index "before" is therefore the nightly one.
    ASSERT_GE(sessions.size(), before + 1);
    auto nightly = identifiers(sessions[before]);
    EXPECT_NE(std::find(nightly.begin(), nightly.end(), "N1"), nightly.end());
}

TEST_F(ZAVSyncControllerTest, APreemptedSessionsProgressGoesToTheCoordinatorSessionBegunAfterAnAbort)
{
    twinSyncSession();
    // Kept for the comparison further down, which proves that the coordinator has moved on to
    // another session.
    const auto aborted = environment->syncCoordinator()->session();
    // The watch takes nothing, so the delta stays in progress until it is set aside.
    peer->setSilent(true);
    event("E1");
    delta();
    auto first = controller->syncService()->currentSession();
    ASSERT_TRUE(first && first->isSending());
    // Makes the call the kit makes when another session is preferred; here none is named, just the
    // one to set aside.
    controller->serviceWillPreferSessionOverSession(controller->syncService(), nullptr, first);

    // An unpair or a reset ends the coordinator's session; a new one begins.
    fake->abortSyncSession();
    runUntilIdle();
    EXPECT_EQ(environment->syncCoordinator()->session(), nullptr);
    // Removes what the abort left behind, so a later "begin YES" has to come from the newly begun
    // session.
    fake->clearEvents();
    fake->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
    runUntilIdle();
    ASSERT_TRUE(environment->syncCoordinator()->session());
    ASSERT_NE(environment->syncCoordinator()->session(), aborted);

    // The watch must answer again before the cancel, or the changes offered anew would hang as the
    // first session did.
    peer->setSilent(false);
    first->cancel();
    runUntilIdle();
    ASSERT_FALSE(peer->sessions().empty());
    const auto sent = identifiers(peer->sessions().back());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "E1"), sent.end()) << "the set-aside session's changes, again";
    // The progress has to reach the coordinator's present session. Reporting to the aborted one
    // would leave the new session waiting.
    EXPECT_TRUE(completedTwinSync());
}

TEST_F(ZAVSyncControllerTest, TwinSyncRequestsBeforeTheStartAreIssuedByIt)
{
    // Built beside the environment's own controller and not yet started, so both requests can be
    // made ahead of the start.
    auto early = ZAVSyncController::initWithEnvironment(environment);
    early->setNeedsFullSync();
    early->setNeedsReunionSync();
    EXPECT_FALSE(early->isStarted());
    EXPECT_EQ(phoneLinesContaining("Enqueueing a delta reunion sync"), 0u);
    // Another controller's service already serves the name here; only the requests matter.
    controller.reset();
    // The fixture and the environment each hold the old controller, and both references must go
    // before the new one starts its service under the same name.
    environment->setSyncController(nullptr);
    early->start();
    runUntilIdle();
    EXPECT_EQ(phoneLinesContaining("Enqueueing a full sync"), 2u);
    // Zero before the start and one after it: the early request was remembered and issued once.
    EXPECT_EQ(phoneLinesContaining("Enqueueing a delta reunion sync"), 1u);
    // With a full and a reunion sync both waiting, the last session the watch saw is a reset.
    EXPECT_TRUE(peer->sessions().back().reset);
}

}  // namespace
