/*
 * Runs a real scheduler against fake sync clients and checks the order of activities, progress,
 * cancelling, time-outs, restarts and the internal alert. The fixture builds the scheduler with a
 * recording observer, a relaunch handler and notification listeners already attached. A test
 * serves clients under labels, schedules a session that names those labels, then answers held
 * begins or advances the clock. It judges the outcome by the recorded updates, the cleared
 * sessions, the notification counts and the log. Clients must be served before scheduling, because
 * the first begin goes out while schedule drains the queues.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/fs/KQBundle.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/kits/registry/VXConnectivitySubscriber.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "twinsync/core/XTDScheduler.h"
#include "twinsync/core/tests/XTDFakeSyncClient.h"
#include "twinsync/core/tests/XTDTestFixture.h"

namespace {

using Mode = XTDFakeSyncClient::Mode;
using ActivityState = XTYSyncSessionActivityState;

// Keeps what the scheduler reports in order of arrival, so tests can look at past sessions after
// the scheduler has let go of them.
class RecordingObserver : public XTDSchedulerObserver {
public:
    std::vector<XTYSyncSessionRef> willStart;
    std::vector<std::shared_ptr<XTYSyncSessionUpdate>> updates;
    std::vector<XTYSyncSessionRef> cleared;
    // When set, clear blocks are stored instead of run, which leaves the scheduler waiting for
    // this observer until the test calls them.
    bool holdClear = false;
    std::vector<std::function<void()>> heldClearBlocks;

    void schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>&, const XTYSyncSessionRef& s) override {
        willStart.push_back(s);
    }
    void schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>&,
                                                 const std::shared_ptr<XTYSyncSessionUpdate>& u) override {
        updates.push_back(u);
    }
    // The scheduler counts on the block being called exactly once: without the call the relaunch
    // handler gets no false, and a second call asserts.
    void schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>&, const XTYSyncSessionRef& s,
                                               std::function<void()> block) override {
        cleared.push_back(s);
        if (holdClear) heldClearBlocks.push_back(std::move(block));
        else block();
    }
};

// One scheduler per test, wired to listeners that only collect. Helpers that drain the queues let
// a test read results straight after a call.
class XTDSchedulerTests : public XTDTestFixture {
protected:
    // What must hold before the scheduler is made.
    virtual void beforeScheduler() {}

    // The order matters: beforeScheduler sets what the scheduler reads while being made, and the
    // handler and observer are attached before a session can be scheduled, so nothing is missed.
    void SetUp() override {
        XTDTestFixture::SetUp();
        beforeScheduler();
        scheduler = XTDScheduler::init();
        scheduler->setShouldRelaunchHandler([this](bool v) { relaunches.push_back(v); });
        scheduler->addSchedulerObserver(observer);
        // Both local notifications are counted in one map under their names. A name that was not
        // posted reads as 0, since operator[] inserts a zero.
        for (const char* name : {XTDSchedulerDidCompleteNotification, XTDSchedulerDidCancelNotification})
            tokens.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
                name, nullptr, nullptr, [this, name](const KQNotification&) { ++local[name]; }));
        completeToken = KQKelpra::registerCheck(XTYDeviceSyncDidCompleteKelpraNotification);
        dropoutToken = KQKelpra::registerCheck(VXDropoutCounterKelpraNotification);
        runUntilIdle();
    }
    // The notification blocks capture this, so they are removed before the members they write to
    // go away. The clients and scheduler are dropped before the base fixture is taken down.
    void TearDown() override {
        for (auto& t : tokens) KQNotificationCenter::defaultCenter().removeObserver(t);
        KQKelpra::cancel(completeToken);
        KQKelpra::cancel(dropoutToken);
        clients.clear();
        scheduler.reset();
        XTDTestFixture::TearDown();
    }

    // Puts a fake client behind the service name made from the label, so "a" is reached at
    // com.test.activity.a. Serving a label again replaces its client; on first use the lookup
    // inserts a null entry and there is nothing to stop.
    std::shared_ptr<XTDFakeSyncClient> serve(const std::string& label, Mode mode = Mode::Answer) {
        if (auto old = clients[label]) old->stop();  // frees the service name
        auto client = XTDFakeSyncClient::serve("com.test.activity." + label, mode);
        clients[label] = client;
        return client;
    }
    // Needs at least one recorded update, since back() on an empty vector is undefined. It still
    // works after the session is cleared, because the observer holds the update.
    XTYSyncSessionRef last() const { return observer->updates.back()->updatedSession(); }
    XTYSyncSessionActivityRef lastActivity(const std::string& label) const { return last()->activityForLabel(label); }
    bool systemCompletionPosted() {
        bool changed = false;
        KQKelpra::check(completeToken, &changed);
        return changed;
    }
    // Packs both facts into one 64-bit state: the counter in the low bits and the link-down flag
    // in bit 63. For example (3, true) gives 0x8000000000000003. The counter must stay below 2^63
    // or it would set the flag itself.
    void setDropout(uint64_t counter, bool down) {
        KQKelpra::setState(dropoutToken, counter | (down ? uint64_t{1} << 63 : 0));
    }
    // Counts requests whose reason contains the text and whose exception code is the scheduler's,
    // so "(3 of 3)" picks a single shot and a shorter text the whole series.
    size_t stackshotsWith(const std::string& text) {
        size_t n = 0;
        for (const auto& r : KQDiagnosticsTesting::stackshotRequests()) {
            if (r.reason.find(text) != std::string::npos && r.exceptionCode == XTDStackshotExceptionCode) ++n;
        }
        return n;
    }
    // Returns the scheduler's immediate answer but drains the queues first. With answering clients
    // the whole session may therefore be over on return; use Mode::Hold to look at it midway.
    bool schedule(const XTYSyncSessionRef& s) {
        bool ok = scheduler->scheduleSyncSession(s);
        runUntilIdle();
        return ok;
    }

    std::shared_ptr<XTDScheduler> scheduler;
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
    std::map<std::string, std::shared_ptr<XTDFakeSyncClient>> clients;
    // The handler's arguments in order. An empty vector means it was not called, which is
    // different from being called with false.
    std::vector<bool> relaunches;
    std::vector<KQObserverToken> tokens;
    std::map<std::string, int> local;
    // Both tokens are -1 until SetUp registers them.
    int completeToken = -1;
    int dropoutToken = -1;
};

TEST_F(XTDSchedulerTests, RefusalsAndAnAlreadyCompleteSession) {
    EXPECT_FALSE(scheduler->scheduleSyncSession(nullptr));
    EXPECT_TRUE(log().contains("Tried to schedule a nil syncSession"));
    // A session that is already complete is accepted but not taken on: the answer is true, yet no
    // observer hears of it and the scheduler holds nothing.
    EXPECT_TRUE(scheduler->scheduleSyncSession(session({info("a")}, XTYSyncSessionType::Initial, XTYSyncSessionState::Complete)));
    runUntilIdle();
    EXPECT_FALSE(scheduler->syncSession());
    EXPECT_TRUE(observer->willStart.empty());

    // The held begin keeps the first session alive, so the second one meets it and is refused.
    serve("a", Mode::Hold);
    auto first = session({info("a")});
    EXPECT_TRUE(schedule(first));
    EXPECT_FALSE(schedule(session({info("b")})));
    EXPECT_TRUE(log().contains("while one already exists"));
    // The refusal must leave the running session in place.
    EXPECT_EQ(scheduler->syncSession()->sessionIdentifier(), first->sessionIdentifier());
    clients["a"]->answerHeld();
    runUntilIdle();
}

// The paired-sync bundle's texts by key; without the bundle, nothing.
TEST_F(XTDSchedulerTests, LocalizedStringsComeFromTheTwinSyncBundle) {
    EXPECT_EQ(scheduler->_localizedString("SYNC_TIMEOUT"), "") << "no bundle of that identifier";
    writeFile("/bundles/TwinSync.bundle/Bundle.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>KQBundleIdentifier</key><string>com.orvane.private.TwinSync</string></dict></plist>\n");
    writeFile("/bundles/TwinSync.bundle/en.lang/Localizable.strings",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>SYNC_TIMEOUT</key><string>Sync timed out</string></dict></plist>\n");
    KQBundle::setMainBundle(KQBundle::bundleWithPath(pathUnderRoot("/bundles/TwinSync.bundle")));
    EXPECT_EQ(scheduler->_localizedString("SYNC_TIMEOUT"), "Sync timed out");
    // A key without a text gives an empty string, not the key itself.
    EXPECT_EQ(scheduler->_localizedString("MISSING"), "") << "an empty default";
}

TEST_F(XTDSchedulerTests, ActivitiesRunStrictlyInOrderAndTheSessionCompletes) {
    // With all three clients held, the test decides when each activity ends and can see that the
    // next one has not begun too early.
    auto a = serve("a", Mode::Hold);
    auto b = serve("b", Mode::Hold);
    auto c = serve("c", Mode::Hold);
    auto s = session({info("a"), info("b"), info("c")}, XTYSyncSessionType::Reunion);
    ASSERT_TRUE(schedule(s));
    ASSERT_EQ(observer->willStart.size(), 1u);
    EXPECT_EQ(last()->syncSessionState(), XTYSyncSessionState::Running);
    EXPECT_EQ(a->begins, 1);
    EXPECT_EQ(b->begins, 0);
    EXPECT_EQ(lastActivity("a")->activityState(), ActivityState::Running);
    // The begin carries the pairing, session and type, so the client can tell which sync it
    // serves.
    ASSERT_EQ(a->options.size(), 1u);
    EXPECT_EQ(a->options[0]->pairingIdentifier(), watch);
    EXPECT_EQ(a->options[0]->sessionIdentifier(), s->sessionIdentifier());
    EXPECT_EQ(a->options[0]->syncSessionType(), XTYSyncSessionType::Reunion);

    a->answerHeld(false, KQError::make("com.test", 5));  // a failure still moves on
    runUntilIdle();
    EXPECT_EQ(lastActivity("a")->activityState(), ActivityState::Finished);
    // The client sent no progress. Finishing alone sets it to 1.0, even after a failure.
    EXPECT_EQ(lastActivity("a")->activityProgress(), 1.0);
    EXPECT_EQ(lastActivity("a")->error()->code(), 5);
    EXPECT_EQ(b->begins, 1);
    // The handler hears nothing between activities, only once the session is cleared.
    EXPECT_TRUE(relaunches.empty());

    // A failure without an error gets one of the coordinator's, or it would read as success.
    b->answerHeld(false, nullptr);
    runUntilIdle();
    ASSERT_TRUE(lastActivity("b")->error());
    EXPECT_TRUE(lastActivity("b")->error()->is(XTYErrorDomain, XTYErrorFailedWithoutReason));
    c->answerHeld();
    runUntilIdle();
    EXPECT_FALSE(lastActivity("c")->error());
    // The scheduler has dropped the session by now; this state comes from the last recorded
    // update.
    EXPECT_EQ(last()->syncSessionState(), XTYSyncSessionState::Complete);
    EXPECT_EQ(local[XTDSchedulerDidCompleteNotification], 1);
    // Completion is announced twice, by the local notification counted above and by the
    // system-wide one checked here.
    EXPECT_TRUE(systemCompletionPosted());
    ASSERT_EQ(observer->cleared.size(), 1u);
    EXPECT_EQ(observer->cleared[0]->sessionIdentifier(), s->sessionIdentifier());
    EXPECT_FALSE(scheduler->syncSession());
    EXPECT_EQ(relaunches, (std::vector<bool>{false}));
}

// No client is served here, so the session could not get on if the scheduler tried to begin the
// finished activity.
TEST_F(XTDSchedulerTests, SessionWhoseActivitiesAreAllFinishedCompletesAtOnce) {
    auto done = XTYSyncSessionActivity::
        initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
            info("a"), 1, nullptr, ActivityState::Finished, true, 0, 0, false);
    // The session itself is still Running. Marked Complete it would be accepted without a word to
    // the observers, and the willStart and cleared counts below would be 0.
    auto s = XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
        watch, 1, KQUUID::random(), XTYSyncSessionType::Initial, false, {done}, XTYSyncSessionState::Running);
    ASSERT_TRUE(schedule(s));
    EXPECT_EQ(observer->willStart.size(), 1u);
    EXPECT_EQ(last()->syncSessionState(), XTYSyncSessionState::Complete);
    EXPECT_EQ(observer->cleared.size(), 1u);
    EXPECT_EQ(local[XTDSchedulerDidCompleteNotification], 1);
    EXPECT_EQ(relaunches, (std::vector<bool>{false}));
}

TEST_F(XTDSchedulerTests, ProgressIsClampedNeverGoesDownAndNotANumberIsDropped) {
    auto a = serve("a", Mode::Hold);
    ASSERT_TRUE(schedule(session({info("a")})));
    struct Step {
        float sent;
        double stored;
    };
    // Traced in order: 0.5 is stored, 0.25 is lower and changes nothing, 1.5 is cut to 1.0, and -1
    // cannot lower that. These fractions are exact in float and double, so comparing with
    // EXPECT_EQ is sound.
    const Step steps[] = {{0.5f, 0.5}, {0.25f, 0.5}, {1.5f, 1.0}, {-1.0f, 1.0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.sent);
        a->sendProgress(step.sent);
        runUntilIdle();
        EXPECT_EQ(lastActivity("a")->activityProgress(), step.stored);
    }
    size_t updates = observer->updates.size();
    // Not-a-number goes straight to the scheduler, past the client. The log line shows that it
    // arrived, and the unchanged update count that it went no further.
    scheduler->activityDidUpdateProgress(nullptr, NAN);
    runUntilIdle();
    EXPECT_TRUE(log().contains("Current progress is NAN"));
    EXPECT_EQ(observer->updates.size(), updates);

    // Having finished sending is a flag of its own: the activity keeps running until its begin is
    // answered.
    a->sendFinishedSending();
    runUntilIdle();
    EXPECT_TRUE(lastActivity("a")->isFinishedSending());
    a->answerHeld();
    runUntilIdle();
}

TEST_F(XTDSchedulerTests, CancelAbortsTheClientAndClearsAtOnce) {
    auto a = serve("a", Mode::Hold);
    serve("b");
    ASSERT_TRUE(schedule(session({info("a"), info("b")})));
    // Cancelling does not wait for the client. The session is gone once the queues are drained,
    // although the begin is still unanswered.
    scheduler->cancelSyncSession();
    runUntilIdle();
    EXPECT_EQ(a->aborts, 1);
    EXPECT_FALSE(scheduler->syncSession());
    EXPECT_EQ(local[XTDSchedulerDidCancelNotification], 1);
    EXPECT_EQ(local[XTDSchedulerDidCompleteNotification], 0);
    EXPECT_FALSE(systemCompletionPosted());
    // Cancelling sends no Complete update, so the last recorded state stays Running. Observers
    // learn of the end through the clear call.
    EXPECT_EQ(last()->syncSessionState(), XTYSyncSessionState::Running);
    EXPECT_EQ(observer->cleared.size(), 1u);
    EXPECT_EQ(relaunches, (std::vector<bool>{false}));

    size_t updates = observer->updates.size();
    a->answerHeld();  // the begin's and the abort's answers come too late
    runUntilIdle();
    EXPECT_EQ(observer->updates.size(), updates);
    // The late answer must not start the next activity of a session that no longer exists.
    EXPECT_EQ(clients["b"]->begins, 0);

    // Idle: still posted, observers told of no session, no relaunch change.
    scheduler->cancelSyncSession();
    runUntilIdle();
    EXPECT_EQ(local[XTDSchedulerDidCancelNotification], 2);
    ASSERT_EQ(observer->cleared.size(), 2u);
    // With nothing to cancel, the observers are handed a null session and have to cope with it.
    EXPECT_FALSE(observer->cleared[1]);
    EXPECT_EQ(relaunches.size(), 1u);
}

TEST_F(XTDSchedulerTests, DidClearCompletionRunsOnceAfterEveryObserver) {
    auto second = std::make_shared<RecordingObserver>();
    scheduler->addSchedulerObserver(second);
    observer->holdClear = true;
    second->holdClear = true;
    serve("a");
    // Client a answers at once, so the session is complete on return and both observers are
    // holding their blocks.
    ASSERT_TRUE(schedule(session({info("a")})));
    ASSERT_EQ(observer->heldClearBlocks.size(), 1u);
    ASSERT_EQ(second->heldClearBlocks.size(), 1u);
    // One of two blocks is done, so the handler must still wait. Releasing them in reverse order
    // shows that the count matters and not the order.
    second->heldClearBlocks[0]();
    runUntilIdle();
    EXPECT_TRUE(relaunches.empty());
    // A new session may start before the observers are done with the old one.
    serve("b", Mode::Hold);
    EXPECT_TRUE(schedule(session({info("b")})));
    // The last outstanding block triggers the handler, even though session b is already running.
    observer->heldClearBlocks[0]();
    runUntilIdle();
    EXPECT_EQ(relaunches, (std::vector<bool>{false}));
    // A second call of the same block would upset the count of observers still busy, so it is
    // caught by an assertion.
    EXPECT_THROW(observer->heldClearBlocks[0](), KQAssertionFailure);
    clients["b"]->answerHeld();
    runUntilIdle();
}

TEST_F(XTDSchedulerTests, WithoutObserversTheRelaunchCallbackStillGetsFalse) {
    // With no observers there is no block to wait for, and the handler must be called all the same
    // or it would wait forever.
    scheduler->removeSchedulerObserver(observer);
    serve("a");
    ASSERT_TRUE(schedule(session({info("a")})));
    EXPECT_TRUE(observer->cleared.empty());
    EXPECT_EQ(relaunches, (std::vector<bool>{false}));
}


// A positive client value wins. Otherwise a preference other than 0 is taken, and failing that 300
// seconds. So -5 from the client falls through to 45, and a preference of 0 falls through to 300.
TEST_F(XTDSchedulerTests, TimeoutLengthComesFromTheClientThenThePreferenceThenTheDefault) {
    struct Case {
        const char* name;
        double client;
        std::optional<double> preference;
        const char* scheduled;
    };
    const Case cases[] = {
        {"client value", 90, 45.0, "in 90.00 seconds"},
        {"preference", 0, 45.0, "in 45.00 seconds"},
        {"negative client value", -5, 45.0, "in 45.00 seconds"},
        {"zero preference", 0, 0.0, "in 300.00 seconds"},
        {"nothing", 0, std::nullopt, "in 300.00 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto prefs = KQPreferences::sharedInstance();
        // The preference outlives one pass of the loop, so the case without one has to remove what
        // the earlier cases stored.
        if (c.preference) prefs->setValueForKey("com.orvane.twinsync", "activityTimeout", *c.preference);
        else prefs->removeValueForKey("com.orvane.twinsync", "activityTimeout");
        // Without clearing, a line from an earlier case could satisfy the check, as three of the
        // cases expect the same activity with one of two repeated lengths.
        log().clear();
        serve("a", Mode::Hold);
        ASSERT_TRUE(schedule(session({info("a", c.client)})));
        EXPECT_TRUE(log().contains(std::string("Scheduling timeout for activity a ") + c.scheduled));
        // A session left running would make the next case's schedule fail.
        scheduler->cancelSyncSession();
        runUntilIdle();
    }
}

TEST_F(XTDSchedulerTests, ANegativePreferredTimeoutEndsASilentActivityAtOnce) {
    // Unlike a negative client value, a negative preference is used as it stands, which puts the
    // deadline in the past.
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.twinsync", "activityTimeout", -10.0);
    auto a = serve("a", Mode::Hold);
    serve("b");
    ASSERT_TRUE(schedule(session({info("a"), info("b")})));
    // No time needs to pass: the timer is already due and fires when the clock is advanced by 0.
    advance(0);
    EXPECT_TRUE(log().contains("Scheduling timeout for activity a in -10.00 seconds"));
    EXPECT_TRUE(log().contains("Activity a timed out"));
    EXPECT_EQ(lastActivity("a")->activityState(), ActivityState::Finished);
    ASSERT_TRUE(lastActivity("a")->error());
    EXPECT_EQ(lastActivity("a")->error()->code(), XTYErrorTimedOut);
    a->answerHeld();
    runUntilIdle();
}

TEST_F(XTDSchedulerTests, TimeoutWithTheLinkUpTakesStackshotsAndALateAnswerIsIgnored) {
    auto a = serve("a", Mode::Hold);
    auto b = serve("b", Mode::Hold);
    ASSERT_TRUE(schedule(session({info("a"), info("b")})));
    // The default of 300 seconds applies here. At 299 the activity must still run, and one second
    // later it must have ended.
    advance(299);
    EXPECT_EQ(lastActivity("a")->activityState(), ActivityState::Running);
    advance(1);
    auto timedOut = lastActivity("a");
    EXPECT_EQ(timedOut->activityState(), ActivityState::Finished);
    ASSERT_TRUE(timedOut->error());
    EXPECT_EQ(timedOut->error()->domain(), XTYErrorDomain);
    EXPECT_EQ(timedOut->error()->code(), XTYErrorTimedOut);
    EXPECT_FALSE(timedOut->sawADropout());
    EXPECT_TRUE(log().contains("Activity a timed out - moving on to next activity. dropout=NO"));
    // The first stackshot comes with the time-out itself and the other two within the next two
    // seconds, which makes three.
    EXPECT_EQ(stackshotsWith("Sync client a timed out (1 of 3)"), 1u);
    advance(2);
    EXPECT_EQ(stackshotsWith("Sync client a timed out"), 3u);
    EXPECT_EQ(stackshotsWith("(3 of 3)"), 1u);
    // The next activity begins without waiting for the stackshots or for the silent client.
    EXPECT_EQ(b->begins, 1);
    EXPECT_EQ(a->aborts, 0);  // the client is not told to stop

    size_t updates = observer->updates.size();
    // Activity a has ended already, so its answer must neither change its result nor be taken for
    // an answer of b.
    a->answerHeld();
    runUntilIdle();
    EXPECT_EQ(observer->updates.size(), updates);
    EXPECT_EQ(lastActivity("b")->activityState(), ActivityState::Running);
    b->answerHeld();
    runUntilIdle();
}

// A dropout is seen in either of two ways: the counter differs from the one noted at the start, or
// the link is down at the end. The second case keeps the counter at 3 so that only the flag can
// tell.
TEST_F(XTDSchedulerTests, TimeoutAfterADropoutEndsWithTheDropoutErrorAndNoStackshots) {
    struct Case {
        const char* name;
        uint64_t counter;
        bool down;
    };
    const Case cases[] = {{"counter moved", 4, false}, {"link down", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before scheduling, because the activity notes the counter when it starts. It
        // also takes away the link-down flag or the higher counter of another case.
        setDropout(3, false);
        serve("a", Mode::Hold);
        ASSERT_TRUE(schedule(session({info("a", 10)})));
        EXPECT_EQ(lastActivity("a")->startDropoutCount(), 3u);
        setDropout(c.counter, c.down);
        advance(10);
        // Both cases record into the same observer. Searching from the newest update back reaches
        // the current session before an older one.
        auto finished = std::find_if(observer->updates.rbegin(), observer->updates.rend(), [](const auto& u) {
            auto a = u->updatedSession()->activityForLabel("a");
            return a && a->isFinished();
        });
        ASSERT_NE(finished, observer->updates.rend());
        auto a = (*finished)->updatedSession()->activityForLabel("a");
        EXPECT_EQ(a->error()->code(), XTYErrorTimedOutAfterDropout);
        EXPECT_TRUE(a->sawADropout());
        EXPECT_TRUE(log().contains("dropout=YES"));
        // A lost link explains the silence, so no stackshot of the client is taken.
        EXPECT_EQ(KQDiagnosticsTesting::stackshotRequests().size(), 0u);
        runUntilIdle();
    }
}

TEST_F(XTDSchedulerTests, BrokenClientsAreRestartedTwiceThenEndWithTheirError) {
    struct Case {
        const char* name;
        bool served;
    };
    const Case cases[] = {{"connection breaks", true}, {"no such service", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stackshots are counted per case, so those of the case before must go.
        KQDiagnosticsTesting::reset();
        // The second case needs nobody behind the name of a, so the references to the first case's
        // clients are dropped.
        clients.clear();
        auto a = c.served ? serve("a", Mode::Break) : nullptr;
        auto b = serve("b");
        ASSERT_TRUE(schedule(session({info("a"), info("b")})));
        advance(3);
        if (a) {
            // The first begin plus two restarts make three begins. The third interruption ends the
            // activity instead of restarting it.
            EXPECT_EQ(a->begins, 3);
        }
        // The cleared session holds the final state. The error is the client's connection error,
        // not one of the scheduler's time-out codes.
        auto ended = observer->cleared.back()->activityForLabel("a");
        EXPECT_EQ(ended->interruptionCount(), 3u);
        ASSERT_TRUE(ended->error());
        EXPECT_EQ(ended->error()->domain(), "com.orvane.twinsync");
        EXPECT_EQ(ended->error()->code(), 42);
        EXPECT_TRUE(log().contains("Activity a was interrupted 3 times.  Bailing out and moving onto the next activity."));
        EXPECT_EQ(stackshotsWith("Sync client a interrupted"), 3u);
        EXPECT_EQ(b->begins, 1);
    }
}

// The first timer would fire at 300. The restart at 100 sets a new deadline of 400, so at 350 the
// activity must still run and at 400 it must end. A leftover first timer would end it too early.
TEST_F(XTDSchedulerTests, RestartedActivityKeepsOnlyItsNewTimer) {
    auto a = serve("a", Mode::Hold);
    ASSERT_TRUE(schedule(session({info("a")})));
    advance(100);
    a->mode = Mode::Hold;
    a->stop();  // the client dies: the held begin breaks and the activity restarts
    // The new client takes over the name before the queues are drained, so the restart finds a
    // service to talk to.
    clients["a"] = serve("a", Mode::Hold);
    runUntilIdle();
    EXPECT_EQ(lastActivity("a")->interruptionCount(), 1u);
    EXPECT_EQ(lastActivity("a")->activityState(), ActivityState::Running);
    EXPECT_EQ(clients["a"]->begins, 1);
    advance(250);  // past the first timer's deadline
    EXPECT_EQ(lastActivity("a")->activityState(), ActivityState::Running);
    advance(50);
    EXPECT_EQ(lastActivity("a")->activityState(), ActivityState::Finished);
    EXPECT_EQ(lastActivity("a")->error()->code(), XTYErrorTimedOut);
}

// An internal install that asks for the time-out alert (both answered once per process).
class XTDSchedulerInternalTests : public XTDSchedulerTests {
protected:
    // Both values are set before the scheduler exists, because making it decides whether there is
    // an alert queue.
    void beforeScheduler() override {
        KQDeviceTesting::setInternalInstall(true);
        KQPreferences::sharedInstance()->setValueForKey("com.orvane.TwinSync", "disableSyncShame", false);
    }
};

TEST_F(XTDSchedulerInternalTests, TimeoutAlertFilesAnEncodedReportUnlessADropoutWasSeen) {
    ASSERT_TRUE(scheduler->alertQueue());
    // Registers an app for the URL scheme, so that the report's URL has somewhere to go.
    KQApplicationTesting::installApplication("com.orvane.feedback", {"orvane-feedback"});

    serve("a", Mode::Hold);
    ASSERT_TRUE(schedule(session({info("a", 10)}, XTYSyncSessionType::Reunion)));
    advance(10);
    runUntilIdle();
    auto alerts = KQUserAlertTesting::alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].header, "INTERNAL: Help Improve TwinSync Performance");
    // The text follows the session type: a reunion session speaks of switching the watch.
    EXPECT_NE(alerts[0].message.find("while switching your Orvane Watch"), std::string::npos);
    EXPECT_EQ(alerts[0].alternateButtonTitle, "Ignore");
    // The default button files the report; the other one is titled Ignore.
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Default);
    runUntilIdle();
    auto requests = KQApplicationTesting::requests();
    ASSERT_FALSE(requests.empty());
    const std::string& url = requests.back().url;
    // The values must be percent-encoded, with %20 for a space and %2C for a comma, or the URL
    // would break at the first blank.
    EXPECT_NE(url.find("description=One%20or%20more%20TwinSync%20clients%20timed%20out%20during%20reunion%20sync."),
              std::string::npos);
    EXPECT_NE(url.find("autodiagnostics=phone%2Cwatch"), std::string::npos);
    EXPECT_EQ(url.find(' '), std::string::npos);

    // One activity timed out, the next saw the link drop: no alert.
    setDropout(0, false);
    serve("a", Mode::Hold);
    auto b = serve("b", Mode::Hold);
    ASSERT_TRUE(schedule(session({info("a", 10), info("b", 10)})));
    // Ends a by time-out and starts b, which notes the counter as 0. The counter moves to 1 while
    // b runs, so b has seen a dropout although it answers in time.
    advance(10);
    setDropout(1, false);
    b->answerHeld();
    runUntilIdle();
    EXPECT_TRUE(last()->activityForLabel("b")->sawADropout());
    // Still the single alert of the first session: one dropout anywhere in the session is enough
    // to hold back the next.
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), 1u);
}

TEST_F(XTDSchedulerTests, SyncShameIsOffUnlessThePreferenceSaysOtherwise) {
    // Being an internal install is not enough. Without the preference the alert stays disabled and
    // no queue is made for it.
    KQDeviceTesting::setInternalInstall(true);
    EXPECT_TRUE(XTDScheduler::_isSyncShameDisabled());
    EXPECT_FALSE(XTDScheduler::init()->alertQueue());
}

}  // namespace
