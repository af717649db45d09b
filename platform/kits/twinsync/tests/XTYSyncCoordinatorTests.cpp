/*
 * Tests the client side of the sync coordinator against a fake coordinator in the test
 * environment. The fake begins or aborts sessions and publishes restrictions; the client passes
 * these to a recording delegate, whose session the tests then drive by hand. What the session
 * reports comes back as strings in the fake's event list, so both ends can be compared. The answer
 * to a begin is held until its session ends, which is why "begin YES" or "begin NO" comes after
 * the progress.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kits/twinsync/XTYSyncCoordinator.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

constexpr const char* kService = "com.kq.test.twinsync.client";

class RecordingDelegate : public XTYSyncCoordinatorDelegate {
public:
    std::vector<std::string> events;
    std::shared_ptr<XTYServiceSyncSession> session;
    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& c,
                                         const std::shared_ptr<XTYServiceSyncSession>& s) override {
        events.push_back("begin " + std::to_string(static_cast<uint64_t>(s->syncSessionType())));
        // Checked inside the callback, to show that the session is already the active one when the
        // delegate hears of it.
        sawActive = c->activeSyncSession() == s;
        session = s;
    }
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& c,
                                                 const std::shared_ptr<XTYServiceSyncSession>& s) override {
        // Compares with the session last begun, so the end of a different one shows up as its own
        // string.
        events.push_back(s == session ? "invalidate" : "invalidate other");
        // Reuses the flag with another meaning: whether any session is still active during the
        // callback. Tests expect false, so the client must clear its session before calling.
        sawActive = c->activeSyncSession() != nullptr;
    }
    void syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>& c) override {
        events.push_back("restriction " + std::to_string(static_cast<uint64_t>(c->syncRestriction())));
    }
    bool sawActive = false;
};

class XTYSyncCoordinatorTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        delegate = std::make_shared<RecordingDelegate>();
        fake = XTYTestCoordinator::initWithServiceName(kService);
    }
    void TearDown() override {
        // Null in the test that makes no client. The loop then runs once more, so messages caused
        // by the invalidation are delivered while both ends still exist.
        if (client) client->invalidate();
        runUntilIdle();
        client.reset();
        fake.reset();
        KQTestEnvironment::TearDown();
    }
    // Left to each test, because some need the fake to act before a client exists, or no client at
    // all.
    void makeClient() {
        client = XTYSyncCoordinator::syncCoordinatorWithServiceName(kService);
        client->setDelegate(delegate);
        runUntilIdle();
    }
    void begin(XTYSyncSessionType type) {
        fake->beginSyncSessionOfType(type);
        runUntilIdle();
    }

    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<XTYTestCoordinator> fake;
    std::shared_ptr<XTYSyncCoordinator> client;
};

TEST_F(XTYSyncCoordinatorTests, BeginReachesTheDelegateWithItsTypeAndReportsArriveOnceInOrder) {
    makeClient();
    for (auto type : {XTYSyncSessionType::Initial, XTYSyncSessionType::Reunion, XTYSyncSessionType::Migration}) {
        SCOPED_TRACE(KQStringfromXTYSyncSessionType(type));
        // Client and fake live through all three rounds, so both lists are emptied to let each
        // round be compared in full.
        delegate->events.clear();
        fake->clearEvents();
        begin(type);
        ASSERT_EQ(delegate->events, (std::vector<std::string>{"begin " + std::to_string(static_cast<uint64_t>(type))}));
        EXPECT_TRUE(delegate->sawActive);
        auto session = delegate->session;
        EXPECT_EQ(session->syncSessionType(), type);

        session->reportProgress(0.25);
        session->reportProgress(0.5);
        session->syncDidCompleteSending();
        // Each repeated call below, and the failure and progress after completion, must leave no
        // trace: eight calls give just four events.
        session->syncDidCompleteSending();
        session->syncDidComplete();
        session->syncDidComplete();
        session->syncDidFailWithError(XTYErrorForCode(XTYErrorTimedOut));
        session->reportProgress(0.75);
        runUntilIdle();

        EXPECT_EQ(fake->events(),
                  (std::vector<std::string>{"progress 0.25", "progress 0.50", "sending complete", "begin YES"}));
        // The strings above are rounded to two decimals, so the numbers are checked too. 0.25 and
        // 0.5 are exact in binary, which makes plain equality sound.
        EXPECT_EQ(fake->progressReports(), (std::vector<float>{0.25f, 0.5f}));
        EXPECT_EQ(delegate->events.back(), "invalidate");
        EXPECT_EQ(delegate->events.size(), 2u);
        EXPECT_FALSE(delegate->sawActive);
        EXPECT_EQ(client->activeSyncSession(), nullptr);
    }
}

TEST_F(XTYSyncCoordinatorTests, FailureAndAbortAnswerTheBeginWithAnErrorAndEndTheSession) {
    makeClient();
    begin(XTYSyncSessionType::Initial);
    delegate->session->syncDidFailWithError(KQError::make("com.kq.test", 7));
    // The first outcome stands: completing after a failure adds no second answer.
    delegate->session->syncDidComplete();
    runUntilIdle();
    EXPECT_EQ(fake->events(), (std::vector<std::string>{"begin NO com.kq.test 7"}));

    fake->clearEvents();
    begin(XTYSyncSessionType::Reunion);
    // Kept because the session is used again after its end, further down.
    auto aborted = delegate->session;
    fake->abortSyncSession();
    runUntilIdle();
    // The abort gives two answers in a fixed order: first the pending begin fails with code 5,
    // then the abort itself succeeds.
    EXPECT_EQ(fake->events(),
              (std::vector<std::string>{"begin NO com.orvane.twinsync.XTYErrorDomain 5", "abort YES"}));
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"begin 0", "invalidate", "begin 1", "invalidate"}));

    // Too late: the coordinator hears nothing more of it.
    fake->clearEvents();
    aborted->reportProgress(0.5);
    aborted->syncDidComplete();
    runUntilIdle();
    EXPECT_TRUE(fake->events().empty());
}

TEST_F(XTYSyncCoordinatorTests, ANewBeginOrALostCoordinatorEndsTheActiveSession) {
    makeClient();
    begin(XTYSyncSessionType::Initial);
    auto first = delegate->session;
    fake->dropConnection();
    runUntilIdle();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"begin 0", "invalidate"}));
    EXPECT_EQ(client->activeSyncSession(), nullptr);
    // With the connection gone no reply can arrive, so the begin ends in the fake's error handler:
    // "begin error" and not "begin NO".
    EXPECT_EQ(fake->events().at(0).rfind("begin error", 0), 0u);

    // A begin on a fresh connection while a session runs replaces it.
    begin(XTYSyncSessionType::Initial);
    auto second = delegate->session;
    fake->clearEvents();
    // A second fake for the same service brings its own connection, while the first one keeps
    // waiting for its answer.
    auto other = XTYTestCoordinator::initWithServiceName(kService);
    other->beginSyncSessionOfType(XTYSyncSessionType::Migration);
    runUntilIdle();
    // The coordinator that was replaced gets the same code 5 as after an abort.
    EXPECT_EQ(fake->events(), (std::vector<std::string>{"begin NO com.orvane.twinsync.XTYErrorDomain 5"}));
    EXPECT_EQ(delegate->events.back(), "begin 2");
    EXPECT_NE(delegate->session, second);
    EXPECT_EQ(client->activeSyncSession(), delegate->session);
}

TEST_F(XTYSyncCoordinatorTests, RestrictionFollowsThePublishedStateAndEachChangeIsHeard) {
    // Published before the client exists, so the client has to read the current state when it is
    // created and not wait for a change.
    fake->publishRestriction();
    runUntilIdle();
    makeClient();
    EXPECT_EQ(client->syncRestriction(), XTYSyncRestriction::LimitPush);

    fake->liftRestrictionWithSwitchIndex(4);
    runUntilIdle();
    EXPECT_EQ(client->syncRestriction(), XTYSyncRestriction::None);
    fake->liftRestrictionWithSwitchIndex(5);  // another index, still no restriction
    runUntilIdle();
    fake->publishRestriction();
    runUntilIdle();
    EXPECT_EQ(client->syncRestriction(), XTYSyncRestriction::LimitPush);
    // Publishing the same restriction again is no change, so the delegate is not called.
    fake->publishRestriction();
    runUntilIdle();
    // Two calls for four actions: the first lift gives 0, the second is still no restriction, the
    // publish gives 1 and its repeat is silent. The state found at creation is not announced
    // either.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"restriction 0", "restriction 1"}));
}

TEST_F(XTYSyncCoordinatorTests, AbsentClientReachesTheErrorHandler) {
    // No client was made, so nothing serves the name; the begin must still end in exactly one
    // event.
    begin(XTYSyncSessionType::Initial);
    ASSERT_EQ(fake->events().size(), 1u);
    EXPECT_EQ(fake->events()[0].rfind("begin error", 0), 0u) << fake->events()[0];
}

}  // namespace
