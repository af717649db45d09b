/*
 * Tests how the setup layer learns the state and progress of a watch's first sync, and how the
 * progress view shows a share. A test sync-state server and a test progress service play the
 * coordinator, and a test registry supplies the active watch. Tests set up the answers, start the
 * services, and run until idle so that replies and signals reach the shared monitor before they
 * read it.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQBitmapStore.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/setupsupport/QDRZizaziInitialSync.h"
#include "platform/kits/setupsupport/QDRZizaziProgressView.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/testing/XTYTestProgressService.h"
#include "platform/testing/XTYTestSyncStateServer.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPNGWriter.h"

namespace {

class QDRZizaziInitialSyncTests : public KQTestEnvironment {
protected:
    // Both services are made here but do not listen yet, so a test can prepare their answers first
    // or leave the coordinator silent.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::initListeningWithDevice({.pairingID = watch});
        states = XTYTestSyncStateServer::init();
        progress = XTYTestProgressService::init();
    }
    // The services stop before the registry and the environment go, so neither outlives the watch
    // it speaks about.
    void TearDown() override {
        states->invalidate();
        progress->invalidate();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    void startServices() {
        states->startListening();
        progress->startListening();
    }
    // The watch's initial session, its two activities at these progresses.
    XTYSyncSessionRef session(double first, double second, XTYSyncSessionState state = XTYSyncSessionState::Running,
                              XTYSyncSessionType type = XTYSyncSessionType::Initial) {
        // An activity counts as finished from a progress of 1, so its state agrees with its
        // number.
        auto activity = [](const char* label, double p) {
            return XTYSyncSessionActivity::
                initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
                    XTYActivityInfo::initWithLabel(label, std::string("com.test.") + label), p, nullptr,
                    p >= 1 ? XTYSyncSessionActivityState::Finished : XTYSyncSessionActivityState::Running, false, 0, 0,
                    false);
        };
        // Each call makes a session with a new random identifier but the same watch. The monitor
        // must therefore go by the watch and the session type, not by an identifier it saw before.
        return XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
            watch, 1, KQUUID::random(), type, false, {activity("a", first), activity("b", second)}, state);
    }

    const KQUUID watch = KQUUID::random();
    std::shared_ptr<VXTestRegistry> registry;
    std::shared_ptr<XTYTestSyncStateServer> states;
    std::shared_ptr<XTYTestProgressService> progress;
};

// Follows one watch from unknown to not complete, then to complete and back by signals alone.
TEST_F(QDRZizaziInitialSyncTests, TheCompletionStateIsAskedOfTheCoordinatorAndFollowsItsSignals) {
    states->setInitialSyncComplete(watch, false);
    startServices();
    // Not yet answered: ask the coordinator; the setup layer asks it too.
    EXPECT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncAskCoordinator);
    runUntilIdle();
    // One entry shows that the single unknown answer led to a single question.
    EXPECT_EQ(states->requestedPairingIDs(), (std::vector<KQUUID>{watch}));
    EXPECT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncNotComplete);
    EXPECT_FALSE(QDRZizaziIsTwinSyncComplete());

    // The server's stored answer is still false here, so the change to complete comes from the
    // signal.
    states->sendDidUpdateSync(watch);
    runUntilIdle();
    EXPECT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncComplete);
    EXPECT_TRUE(QDRZizaziIsTwinSyncComplete());
    states->sendDidResetSync(watch);
    runUntilIdle();
    EXPECT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncNotComplete);
}

TEST_F(QDRZizaziInitialSyncTests, AnErrorLeavesTheWatchUnknownUntilTheCoordinatorLaunchesAgain) {
    states->setFailsRequestsForPairingID(watch, true);
    startServices();
    EXPECT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncAskCoordinator);
    runUntilIdle();
    // A failed request must not be stored as "not complete": the state stays at asking.
    EXPECT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncAskCoordinator);

    states->setFailsRequestsForPairingID(watch, false);
    states->setInitialSyncComplete(watch, true);
    states->postDaemonDidLaunch();
    runUntilIdle();
    // Reading the monitor directly starts no new question, unlike the completion function, which
    // refreshes when it finds nothing known.
    EXPECT_EQ(QDRZizaziInitialSyncMonitor::sharedMonitor()->knownCompletion(watch), true);
    EXPECT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncComplete);
}

TEST_F(QDRZizaziInitialSyncTests, TheProgressIsTheRunningSessionsInWholePercent) {
    // The percentage is the mean of the two activities: (0.5 + 0) / 2 gives 25.
    progress->running = session(0.5, 0);
    startServices();
    auto monitor = QDRZizaziInitialSyncMonitor::sharedMonitor();
    runUntilIdle();
    EXPECT_EQ(QDRZizaziInitialSyncProgress(), 25);

    struct Step {
        XTYSyncSessionRef heard;
        int64_t percent;
    };
    // The order matters: the reunion session would read 100 if it were accepted, so it follows a
    // step that leaves 99 in place.
    const std::vector<Step> steps = {
        {session(1, 0.989), 99},                                                   // 99.45 shows 99
        {session(1, 1, XTYSyncSessionState::Running, XTYSyncSessionType::Reunion), 99},  // a reunion is not setup's
        {session(1, 1, XTYSyncSessionState::Complete), 100},
    };
    for (const auto& step : steps) {
        // The session is pushed through the service's client connection, as a running coordinator
        // would report it.
        progress->client()->updateSyncSession(step.heard);
        runUntilIdle();
        EXPECT_EQ(QDRZizaziInitialSyncProgress(), step.percent);
    }
    // A completed session tells the completion without a question.
    EXPECT_EQ(QDRZizaziInitialSyncCompletionState(), QDRZizaziInitialSyncComplete);
    EXPECT_TRUE(states->requestedPairingIDs().empty());

    // A reset takes the progress back from 100 to 0.
    states->sendDidResetSync(watch);
    runUntilIdle();
    EXPECT_EQ(QDRZizaziInitialSyncProgress(), 0);
    // An aborted session leaves what was known.
    progress->client()->invalidateSyncSession(session(1, 0.5));
    runUntilIdle();
    // The aborted session's own mean would be 75, so 0 shows that its activities were not taken
    // over.
    EXPECT_EQ(QDRZizaziInitialSyncProgress(), 0);
}

TEST_F(QDRZizaziInitialSyncTests, ARelaunchedCoordinatorsRunningSessionGivesTheProgress) {
    progress->running = session(0.5, 0);
    startServices();
    // Asking for the shared monitor is enough to make it fetch the running session; no progress
    // has been read yet.
    QDRZizaziInitialSyncMonitor::sharedMonitor();
    runUntilIdle();
    ASSERT_EQ(QDRZizaziInitialSyncProgress(), 25);
    progress->running = session(1, 0.5);
    // The service sends no session update here. The launch notice alone must make the monitor
    // fetch the running session again, now (1 + 0.5) / 2 = 75.
    states->postDaemonDidLaunch();
    runUntilIdle();
    EXPECT_EQ(QDRZizaziInitialSyncProgress(), 75);
}

TEST_F(QDRZizaziInitialSyncTests, TheFirstSyncTestAsksTheCoordinatorAndCountsSilenceAsComplete) {
    // No coordinator at all: nothing is pending.
    EXPECT_TRUE(QDRZizaziIsTwinSyncComplete());
    states->setInitialSyncComplete(watch, false);
    states->startListening();
    // The queues are not run between starting the server and this check, so the answer has to
    // arrive within the call itself.
    EXPECT_FALSE(QDRZizaziIsTwinSyncComplete());
    // The value set for testing wins over the server, which still says not complete.
    QDRZizaziSetTwinSyncCompleteForTesting(true);
    EXPECT_TRUE(QDRZizaziIsTwinSyncComplete());
}

TEST_F(QDRZizaziInitialSyncTests, TheProgressViewShowsItsWholePercent) {
    auto view = QDRZizaziProgressView::initWithStyleVersion(0, true);
    // 0.994 must not show as 100%, and the other two values lie outside the range and are clamped
    // at either end.
    for (auto [value, shown] : std::vector<std::pair<double, const char*>>{{0.994, "99%"}, {1.5, "100%"}, {-1, "0%"}}) {
        view->setCurrentProgress(value);
        EXPECT_EQ(view->percentLabel()->text(), shown) << value;
    }
}

// The ring's track shows at 0% (where the ring is); the share done covers it from the top, clockwise.
TEST_F(QDRZizaziInitialSyncTests, TheRingShowsItsTrackAtZeroAndItsDonePartClockwiseFromTheTop) {
    auto view = QDRZizaziProgressView::initWithStyleVersion(0, true);
    // A view made by its factory has an empty frame, and an empty frame leaves no radius to draw,
    // so it is given its fitting size of 56 by 56.
    view->setFrame({{0, 0}, view->sizeThatFits({})});
    // On black, the brightness of a pixel depends only on how much white the ring laid over it.
    view->setBackgroundColor(UXColor::blackColor());
    // The grey of a pixel on the ring: at the top, on the right and at the bottom.
    auto ring = [&view](double progress) {
        view->setCurrentProgress(progress);
        const auto picture = UXViewPictureImage(*view);
        const auto& bitmap = *picture->bitmap();
        // The picture may have more pixels than the view has points, so sample positions given in
        // points are scaled first.
        const double scale = double(bitmap.width) / view->bounds().width();
        auto grey = [&](double x, double y) {
            // Pixels take four bytes each. One colour byte is enough, as white over black gives
            // equal colour channels.
            return int(bitmap.pixels[(size_t(y * scale) * bitmap.width + size_t(x * scale)) * 4 + 1]);
        };
        // Two points in from the edge is the middle of the 4-point stroke. With a side of 56 the
        // samples are (28, 2), (54, 28) and (28, 54).
        const double side = view->bounds().width(), in = 2;
        return std::vector<int>{grey(side / 2, in), grey(side - in, side / 2), grey(side / 2, side - in)};
    };
    const auto empty = ring(0);
    // White at a quarter opacity over black gives about 64 of 255, well inside these limits.
    for (int shade : empty) {
        EXPECT_GT(shade, 20) << "the track shows";
        EXPECT_LT(shade, 150) << "faintly";
    }
    // 0.3 of a turn is 108 degrees: past the right-hand sample at 90 and short of the bottom one
    // at 180.
    const auto quarter = ring(0.3);
    EXPECT_GT(quarter[0], 200) << "done from the top";
    EXPECT_GT(quarter[1], 200) << "past a quarter";
    EXPECT_LT(quarter[2], 150) << "not yet at the bottom";
    UXReleasePictureCaches();
}

}  // namespace
