/*
 * Runs the sync coordinator and the progress reporter against a fake session service on a virtual
 * clock. The fake is set up under the coordinator's service name before the coordinator exists; a
 * session begun on it comes back through coordinator->session() once pending work has run. The
 * first fixture records posted notification names, while the second adds an open Initial session
 * and a list of reporters to stop. Assertions read the fake's event list, the posted names and the
 * log, so work has to be run to idle before they are checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/ZAVProgressLiar.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncCoordinator.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

class ZAVSyncCoordinatorTest : public KQTestEnvironment {
protected:
    // The observers append to posted through a captured this, so TearDown has to remove them
    // before the fixture goes away.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        fake = XTYTestCoordinator::initWithServiceName(ZAVSyncCoordinatorServiceName);
        for (const char* name : {ZAVSyncCoordinator::receivedStartSyncNotificationString(),
                                 ZAVSyncCoordinator::receivedReunionSyncNotificationString()}) {
            tokens.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
                name, nullptr, nullptr, [this](const KQNotification& n) { posted.push_back(n.name); }));
        }
    }
    // Order matters: observers go first so that shutting down records nothing more, then the
    // coordinator is invalidated, and idle work runs while both it and the fake still exist.
    void TearDown() override {
        for (auto& t : tokens) KQNotificationCenter::defaultCenter().removeObserver(t);
        if (coordinator) coordinator->syncCoordinator()->invalidate();
        runUntilIdle();
        coordinator.reset();
        fake.reset();
        KQTestEnvironment::TearDown();
    }
    // Kept out of SetUp so that a test can prepare the fake first, as the restriction test does.
    void makeCoordinator() {
        coordinator = ZAVSyncCoordinator::initWithEnvironment({});
        runUntilIdle();
    }
    std::shared_ptr<XTYServiceSyncSession> begin(XTYSyncSessionType type) {
        fake->beginSyncSessionOfType(type);
        runUntilIdle();
        return coordinator->session();
    }

    std::shared_ptr<XTYTestCoordinator> fake;
    std::shared_ptr<ZAVSyncCoordinator> coordinator;
    std::vector<KQObserverToken> tokens;
    std::vector<std::string> posted;
};

TEST_F(ZAVSyncCoordinatorTest, BeginPostsTheRequestOfItsTypeAndInvalidateForgetsTheSession) {
    makeCoordinator();
    struct Case {
        XTYSyncSessionType type;
        std::vector<std::string> posted;
    };
    // A Migration session opens like the others but posts neither request, hence its empty list.
    const Case cases[] = {
        {XTYSyncSessionType::Initial, {"com.orvane.datebooksync.recievedtwinsyncstart"}},
        {XTYSyncSessionType::Reunion, {"com.orvane.datebooksync.recievedreunionsyncstart"}},
        {XTYSyncSessionType::Migration, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KQStringfromXTYSyncSessionType(c.type));
        // Both records accumulate, so each round starts from nothing; otherwise the second type
        // would also see the first type's name and marks.
        posted.clear();
        log().clear();
        auto session = begin(c.type);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->syncSessionType(), c.type);
        EXPECT_EQ(posted, c.posted);
        EXPECT_EQ(log().count("--mark--"), 1u);
        session->syncDidComplete();
        runUntilIdle();
        EXPECT_EQ(coordinator->session(), nullptr);
        // The count runs from the clear at the top of the round: one mark when the session began
        // and a second when it completed.
        EXPECT_EQ(log().count("--mark--"), 2u);
    }
}

TEST_F(ZAVSyncCoordinatorTest, RestrictionShadowGatesDeltaSyncs) {
    // Published before the coordinator is made, so this shows that a restriction already in force
    // is picked up at creation and not just on a change.
    fake->publishRestriction();
    runUntilIdle();
    makeCoordinator();
    EXPECT_FALSE(coordinator->okToPerformDeltaSync());
    EXPECT_TRUE(coordinator->hasDeferredChanges());

    fake->liftRestrictionWithSwitchIndex(3);
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("Restriction is now None"));
    EXPECT_TRUE(coordinator->okToPerformDeltaSync());
    EXPECT_FALSE(coordinator->hasDeferredChanges());

    // Restricting again after the lift shows that the gate follows each change in both directions.
    fake->publishRestriction();
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("Restriction is now LimitPush"));
    EXPECT_FALSE(coordinator->okToPerformDeltaSync());
    EXPECT_TRUE(coordinator->hasDeferredChanges());
}

// Gives reporters a live Initial session, and keeps each one made so that TearDown can stop it.
class ZAVProgressLiarTest : public ZAVSyncCoordinatorTest {
protected:
    void SetUp() override {
        ZAVSyncCoordinatorTest::SetUp();
        makeCoordinator();
        session = begin(XTYSyncSessionType::Initial);
        ASSERT_TRUE(session);
    }
    void TearDown() override {
        // A ticking reporter would keep the virtual clock busy for a day.
        for (auto& liar : liars) liar->doneForRealNotifyingTwinSync(false);
        ZAVSyncCoordinatorTest::TearDown();
    }
    std::shared_ptr<ZAVProgressLiar> make(double span, std::shared_ptr<XTYServiceSyncSession> s) {
        liars.push_back(ZAVProgressLiar::initWithSpanSession(span, std::move(s)));
        return liars.back();
    }
    void seconds(int n) {
        for (int i = 0; i < n; ++i) advance(1);
    }
    // Counts "begin YES", the event the fake records when a reporter tells it that the sync is
    // complete; each comparison adds 0 or 1.
    size_t completions() const {
        size_t n = 0;
        for (const auto& e : fake->events()) n += e == "begin YES";
        return n;
    }
    std::shared_ptr<XTYServiceSyncSession> session;
    std::vector<std::shared_ptr<ZAVProgressLiar>> liars;
};

TEST_F(ZAVProgressLiarTest, ReportsStepsOfAtLeastTwoPercentAndCompletesOncePastItsSpan) {
    // With a span of 100 seconds, one second is worth 1 %, so a 2 % step falls due about every two
    // seconds.
    auto liar = make(100, session);
    liar->start();
    runUntilIdle();
    seconds(100);
    auto reports = fake->progressReports();
    // 0, 2, 4 … 100 %; a step that rounds to just under 2 % waits a second.
    ASSERT_GE(reports.size(), 34u);
    // Reports every two seconds, from 0 to 100, make 51. If each step waited a third second, 0, 3
    // … 99 would make 34, the lower bound.
    ASSERT_LE(reports.size(), 51u);
    EXPECT_FLOAT_EQ(reports.front(), 0.0f);
    EXPECT_FLOAT_EQ(reports.back(), 1.0f);
    // The limit sits just under 0.02 to leave room for float rounding in the difference.
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i] - reports[i - 1], 0.0199f);
    EXPECT_TRUE(log().containsLine("Lying about progress: 2.00%"));
    // Reaching 100 % is not completion: that comes in the following seconds, once, and without a
    // further progress report.
    EXPECT_EQ(completions(), 0u);

    seconds(30);
    EXPECT_EQ(completions(), 1u);
    EXPECT_EQ(fake->progressReports().size(), reports.size());
    // The reporter has already completed by itself, so the real end must not send a second
    // completion.
    liar->doneForRealNotifyingTwinSync(true);
    runUntilIdle();
    EXPECT_EQ(completions(), 1u);
}

TEST_F(ZAVProgressLiarTest, ZeroSpanActsAsOneSecond) {
    auto liar = make(0, session);
    EXPECT_EQ(liar->span(), 1.0);
    liar->start();
    runUntilIdle();
    seconds(3);
    // The zero span is raised to 1, so the first second already goes from 0 to 100 %, and
    // completion follows within the three seconds.
    EXPECT_EQ(fake->events(), (std::vector<std::string>{"progress 0.00", "progress 1.00", "begin YES"}));
}

TEST_F(ZAVProgressLiarTest, StopWithoutCompletionAndTwiceWithIt) {
    auto liar = make(10, session);
    liar->start();
    runUntilIdle();
    seconds(1);
    liar->doneForRealNotifyingTwinSync(false);
    runUntilIdle();
    auto before = fake->progressReports().size();
    // Thirty seconds run well past the ten-second span, so a reporter that was still ticking would
    // have reported and completed by now.
    seconds(30);
    EXPECT_EQ(fake->progressReports().size(), before);
    EXPECT_EQ(completions(), 0u);
    EXPECT_TRUE(log().containsLine("doneForRealNotifyingTwinSync: 0"));

    // An earlier stop without notice does not use up the completion: the first of these calls
    // sends it and the second adds nothing.
    liar->doneForRealNotifyingTwinSync(true);
    liar->doneForRealNotifyingTwinSync(true);
    runUntilIdle();
    EXPECT_EQ(completions(), 1u);
}

TEST_F(ZAVProgressLiarTest, TimeRunsOnWhilePaused) {
    auto liar = make(100, session);
    liar->start();
    runUntilIdle();
    seconds(10);
    liar->pause();
    auto before = fake->progressReports().size();
    seconds(20);
    EXPECT_EQ(fake->progressReports().size(), before);
    liar->resume();
    seconds(1);
    ASSERT_EQ(fake->progressReports().size(), before + 1);
    // 10 seconds before the pause, 20 during it and 1 after make 31 of 100, so the single new
    // report jumps to 0.31 instead of going on from 0.10.
    EXPECT_NEAR(fake->progressReports().back(), 0.31f, 1e-4);
}

TEST_F(ZAVProgressLiarTest, WithoutASessionNothingIsSent) {
    auto liar = make(1, nullptr);
    liar->start();
    runUntilIdle();
    seconds(3);
    EXPECT_TRUE(fake->events().empty());
    // The one-second span still runs out and the reporter still ends itself; without a session
    // that shows in the log alone.
    EXPECT_TRUE(log().containsLine("doneForRealNotifyingTwinSync: 1"));
}

}  // namespace
