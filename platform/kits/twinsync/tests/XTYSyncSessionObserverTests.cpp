/*
 * Runs an observer against a test service in the same process and checks what the start's
 * completion and the delegate each hear. The recorder turns each delegate call into a short
 * string, so one vector comparison checks the calls, their order and the session states. Tests
 * change the service or send through its client, then call runUntilIdle, because the results are
 * delivered asynchronously. Observer and service are both invalidated and drained before a test or
 * loop pass ends, so nothing carries over into the next.
 */
#include <gtest/gtest.h>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/kits/twinsync/XTYInterfaces.h"
#include "platform/kits/twinsync/XTYSyncSessionObserver.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/XTYTestProgressService.h"

namespace {

// The pairing identifier is random on every call, and so is the session identifier unless one is
// passed, so two calls give two different sessions.
XTYSyncSessionRef session(XTYSyncSessionState state, KQUUID id = KQUUID::random()) {
    return XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
        KQUUID::random(), 1, id, XTYSyncSessionType::Initial, false, {}, state);
}

class Recorder : public XTYSyncSessionObserverDelegate {
public:
    std::vector<std::string> heard;
    void syncSessionObserverReceivedSyncSession(const std::shared_ptr<XTYSyncSessionObserver>&,
                                                const XTYSyncSessionRef& s) override {
        // The number is the enum's integer value: 0 is NotStarted, 1 Running, 2 Complete.
        heard.push_back("received " + std::to_string(int(s->syncSessionState())));
    }
    void syncSessionObserverDidReceiveUpdate(const std::shared_ptr<XTYSyncSessionObserver>&,
                                             const std::shared_ptr<XTYSyncSessionUpdate>& u) override {
        // Only the presence of an original session is recorded, which shows whether the observer
        // still remembered one when the update came.
        heard.push_back(std::string("update ") + (u->originalSession() ? "from last" : "from none") + " to " +
                        std::to_string(int(u->updatedSession()->syncSessionState())));
    }
    void syncSessionObserverDidInvalidateSyncSession(const std::shared_ptr<XTYSyncSessionObserver>&,
                                                     const XTYSyncSessionRef&) override {
        heard.push_back("invalidated");
    }
};

class XTYSyncSessionObserverTests : public KQTestEnvironment {
protected:
    // A service running a session, and an observer with a recorder started on it.
    void serveAndObserve(std::function<void(XTYSyncSessionRef)> completion) {
        service = XTYTestProgressService::init();
        // Set before listening starts, so the observer's check-in already finds a running session.
        service->running = session(XTYSyncSessionState::Running);
        service->startListening();
        recorder = std::make_shared<Recorder>();
        observer = XTYSyncSessionObserver::init();
        // The delegate must be in place before the start, or the update that the check-in produces
        // would go unheard.
        observer->setDelegate(recorder);
        observer->startObservingSyncSessionsWithCompletion(std::move(completion));
        runUntilIdle();
    }
    std::shared_ptr<XTYTestProgressService> service;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<XTYSyncSessionObserver> observer;
};

TEST_F(XTYSyncSessionObserverTests, StartAnswersTheRunningSessionAndTheDelegateHearsEachChange) {
    XTYSyncSessionRef started;
    bool answered = false;
    serveAndObserve([&](XTYSyncSessionRef s) { answered = true, started = s; });
    ASSERT_TRUE(answered);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->sessionIdentifier(), service->running->sessionIdentifier());

    // This session has a new random identifier, yet it is still expected as an update from the
    // last one.
    service->client()->updateSyncSession(session(XTYSyncSessionState::Running));
    runUntilIdle();
    // Invalidating makes the observer forget its last session, so the update that follows reads
    // "from none". These three calls are sent without draining in between, so the expectation also
    // covers their order.
    service->client()->invalidateSyncSession(session(XTYSyncSessionState::Complete));
    service->client()->updateSyncSession(session(XTYSyncSessionState::Running));
    service->client()->syncSessionWillStart(session(XTYSyncSessionState::NotStarted));
    runUntilIdle();
    // The check-in's own update of the running session comes first.
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"update from none to 1", "update from last to 1", "invalidated",
                                                         "update from none to 1", "received 0"}));

    observer->invalidate();
    service->invalidate();
    runUntilIdle();
}

// The start's completion is not called again: the delegate hears the session running then.
TEST_F(XTYSyncSessionObserverTests, ALostOrRelaunchedServiceIsCheckedInWithAgainAndItsRunningSessionHeard) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"lost", [] { KQQIPCTesting::interruptService(XTYProgressConnServiceName); }},
        {"relaunched", [] { KQKelpra::post(XTYDaemonDidLaunchKelpraNotification); }},
    };
    for (const auto& [name, goAway] : cases) {
        SCOPED_TRACE(name);
        int answers = 0;
        serveAndObserve([&](XTYSyncSessionRef) { ++answers; });
        // Drops the "update from none to 1" of the first check-in, leaving only what the second
        // one causes.
        recorder->heard.clear();

        // Changed before the service goes away, so that the 2 heard afterwards can only come from
        // a fresh check-in. "From last" shows that the observer kept its session across the loss.
        service->running = session(XTYSyncSessionState::Complete);
        goAway();
        runUntilIdle();
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(recorder->heard, std::vector<std::string>{"update from last to 2"});
        observer->invalidate();
        service->invalidate();
        runUntilIdle();
    }
}

TEST_F(XTYSyncSessionObserverTests, ARefusedOrMissingServiceAnswersNoSession) {
    for (bool listening : {false, true}) {
        SCOPED_TRACE(listening ? "refused" : "no service");
        auto service = XTYTestProgressService::init();
        service->entitled = false;
        service->running = session(XTYSyncSessionState::Running);
        if (listening) service->startListening();
        auto observer = XTYSyncSessionObserver::init();
        int answers = 0;
        // Starts out non-null, so the null check below proves that the completion delivered a null
        // session.
        XTYSyncSessionRef started = service->running;
        observer->startObservingSyncSessionsWithCompletion([&](XTYSyncSessionRef s) { ++answers, started = s; });
        runUntilIdle();
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(started, nullptr);
        observer->invalidate();
        service->invalidate();
        runUntilIdle();
    }
}

}  // namespace
