// The contacts daemon core against the companion-sync kit's watch half over
// the in-process link, the fake paired-sync coordinator and the virtual clock.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "contacts-sync/KDSyncInterface.h"
#include "contacts-sync/ZNTContactsInterface.h"
#include "contacts-sync/ZNTDatabaseFileManager.h"
#include "contacts-sync/ZNTFavorites.h"
#include "contacts-sync/ZNTRetrySchedule.h"
#include "contacts-sync/tests/ZNTPairedTest.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/dispatch/KQClock.h"
#include "platform/prefs/KQPreferences.h"
#include "contacts-sync/ZNTLog.h"
#include "platform/kits/companionsync/ZWTestPeer.h"
#include "platform/launch/KQActivityTesting.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

class KDSyncInterfaceTest : public ZNTPairedTest {
protected:
    void SetUp() override {
        ZNTPairedTest::SetUp();
        kq::detail::resetFavoritesStatePath();
        kq::detail::resetReceivedPacketNumber();
        kq::detail::resetPacketCounter();
        KQActivityTesting::reset();
        KQDeviceTesting::setInternalInstall(false);
        link = QLXTestLink::install();
        link->pairWatch(watch, properties("16R200"));
        peer = ZWTestPeer::init(KDSyncServiceName);
        link->addPeer(watch, peer->linkPeer());
        peer->setMetadataAnswer({{"encoding", "fast"}});
        coordinator = XTYTestCoordinator::initWithServiceName(KDSyncCoordinatorClientName);
        PCContactStoreTesting::seedContacts({contact("a"), contact("b"), contact("c")});
    }
    void TearDown() override {
        core.reset();
        kq::detail::resetSharedSyncInterface();
        runUntilIdle();
        coordinator.reset();
        KQActivityTesting::reset();
        KQDeviceTesting::setInternalInstall(std::nullopt);
        ZNTPairedTest::TearDown();
    }

    static QLXDeviceProperties properties(const std::string& build) {
        QLXDeviceProperties p;
        p.productBuildVersion = build;
        return p;
    }
    static PCMutableContactRef contact(const std::string& id) {
        auto c = PCMutableContact::initWithIdentifier(id);
        c->setFamilyName("F" + id);
        c->setModificationDate(KQDate::dateWithTimeIntervalSince1970(1000));
        return c;
    }
    void start() {
        core = KDSyncInterface::init();
        runUntilIdle();
    }
    // A process restart: the core goes, a new one reads the same files.
    void restart() {
        core.reset();
        kq::detail::resetSharedSyncInterface();
        runUntilIdle();
        start();
    }
    size_t sessions() const { return peer->sessions().size(); }
    ZWTestPeer::Session lastSession() const { return peer->sessions().back(); }

    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<ZWTestPeer> peer;
    std::shared_ptr<XTYTestCoordinator> coordinator;
    KDSyncInterfaceRef core;
};

TEST_F(KDSyncInterfaceTest, FirstStartRunsAFullSyncWhoseGoodEndLeavesTheNextStartQuiet) {
    core = KDSyncInterface::init();
    EXPECT_EQ(core->failureCount(), 1);
    EXPECT_EQ(KDSyncInterface::sharedInstance(), core);
    runUntilIdle();
    EXPECT_EQ(log().count("Requesting full sync because: Scheduled full sync because edition < CURRENT_EDITION"), 1u);
    ASSERT_EQ(sessions(), 1u);
    EXPECT_TRUE(lastSession().reset);
    EXPECT_EQ(lastSession().changes.size(), 4u);  // three contacts and the favourites
    EXPECT_EQ(lastSession().phoneMetadata, (KQDictionary{{"encoding", KQArray{"fast"}}}));
    EXPECT_EQ(core->failureCount(), 0);
    EXPECT_EQ(core->sessionEdition(), 1);
    EXPECT_FALSE(core->isCurrentlySyncing());
    // In-process sessions take no virtual time: no infinite rate reaches the estimates.
    EXPECT_EQ(log().count("Session took no measurable time, not updating rate estimates."), 1u);
    EXPECT_EQ(core->fullRateEstimate(), KDDefaultRate);
    EXPECT_GE(log().tracePoints().size(), 2u);

    restart();
    EXPECT_EQ(log().count("Requesting full sync because:"), 1u);
    EXPECT_EQ(sessions(), 1u);
}

TEST_F(KDSyncInterfaceTest, AFailedSessionRefusesDeltasAndItsRetryRunsAFullSync) {
    peer->setEndsWithError(5, 1, 1);
    start();
    ASSERT_EQ(sessions(), 1u);
    // Raised once by the start-up check and once by the session's start.
    EXPECT_EQ(core->failureCount(), 2);
    EXPECT_EQ(log().count("There was a sync error"), 1u);
    EXPECT_EQ(log().count("Scheduling a retry sync in 296 seconds."), 1u);
    const KQValue criteria = KQActivityTesting::criteria(ZNTRetryActivityIdentifier);
    EXPECT_EQ(criteria.dictionaryValue().objectForKey(KQActivityDelayKey).intValue(), 296);
    EXPECT_TRUE(criteria.dictionaryValue().objectForKey(KQActivityAllowBatteryKey).boolValue());

    // A change: the coalesced delta is refused while failing.
    core->startSyncTimer();
    advance(2.1);
    EXPECT_EQ(log().count("Delta sync request dropped as we are in failure state."), 1u);
    EXPECT_EQ(core->failureCount(), 2);

    advance(290);
    EXPECT_EQ(log().count("Running scheduled recovery sync check"), 0u);
    advance(10);
    EXPECT_EQ(log().count("Requesting full sync because: Scheduled retry after failed sync"), 1u);
    EXPECT_TRUE(lastSession().reset);
    EXPECT_EQ(core->failureCount(), 0);
}

TEST_F(KDSyncInterfaceTest, AFailedSessionCutShortByARestartAsksForAFullSyncAtTheNextStart) {
    peer->setEndsWithError(5, 1, 1);
    start();
    EXPECT_EQ(core->failureCount(), 2);
    restart();
    EXPECT_EQ(log().count("Requesting full sync because: Scheduled retry after failed sync and process restart"), 1u);
    EXPECT_EQ(core->failureCount(), 0);
}

TEST_F(KDSyncInterfaceTest, ATimedOutFullSyncSetsTheFullEstimateFromWhatItSentThenRetries) {
    peer->setEndsWithError(KDSessionTimedOutCode, 2, 1);
    start();
    ASSERT_EQ(sessions(), 1u);
    // count / (2 x 10800 s): a whole number of contacts over 21600 s.
    const double sent = core->fullRateEstimate() * 21600;
    EXPECT_NEAR(sent, std::round(sent), 1e-6);
    EXPECT_GE(sent, 1);
    EXPECT_LE(sent, 3);
    EXPECT_EQ(core->deltaRateEstimate(), KDDefaultRate);
    EXPECT_EQ(log().count("Scheduling a retry sync in 296 seconds."), 1u);
    // Both rates were stored.
    auto state = JYWServerState::initWithPath(ZNTDatabaseFileManager::syncStateDBPathFor(KDServerStateFileName));
    EXPECT_DOUBLE_EQ(state->getDoubleValueForKeyDefault(KDFullRateKey, 0), core->fullRateEstimate());
    EXPECT_DOUBLE_EQ(state->getDoubleValueForKeyDefault(KDDeltaRateKey, 0), KDDefaultRate);
}

TEST_F(KDSyncInterfaceTest, ChangeEventsAreCoalescedIntoOneDeltaExceptUnderARestriction) {
    start();
    ASSERT_EQ(sessions(), 1u);
    PCContactStoreTesting::seedContacts({contact("d")});
    for (int i = 0; i < 3; ++i) {
        core->handleLaunchEventNamed(i == 1 ? KDFavoritesChangedEvent : KDDataBaseChangedEvent);
        advance(1);
    }
    advance(0.9);
    EXPECT_EQ(sessions(), 1u);
    advance(0.2);
    ASSERT_EQ(sessions(), 2u);
    EXPECT_EQ(log().count("KDSyncInterface, syncTimer fired"), 1u);
    EXPECT_FALSE(lastSession().reset);
    ASSERT_EQ(lastSession().changes.size(), 2u);  // the new contact and the favourites
    EXPECT_EQ(lastSession().changes[0].identifier, "d");

    coordinator->publishRestriction();
    runUntilIdle();
    core->startSyncTimer();
    advance(3);
    EXPECT_EQ(log().count("Disregarding sync request. Under sync restriction"), 1u);
    EXPECT_EQ(sessions(), 2u);
}

TEST_F(KDSyncInterfaceTest, AMultiSaveSuspendsTheSyncQueueUntilTheResumeTimer) {
    start();
    // Begin with no end: the safety resume after 300 s.
    core->multiSaveBegan();
    advance(299);
    EXPECT_EQ(log().count("CHANGES SUSPENDED"), 1u);
    EXPECT_EQ(log().count("CHANGES RESUMED"), 0u);
    advance(1);
    EXPECT_EQ(log().count("CHANGES RESUMED"), 1u);

    // Begin, begin, end: suspended once, resumed once 2 s after the end; queued work waits.
    core->multiSaveBegan();
    core->multiSaveBegan();
    runUntilIdle();
    core->requestFullSync("test");
    core->multiSaveFinished();
    advance(1.9);
    EXPECT_EQ(log().count("CHANGES SUSPENDED"), 2u);
    EXPECT_EQ(log().count("Requesting full sync because: test"), 0u);
    advance(0.1);
    EXPECT_EQ(log().count("CHANGES RESUMED"), 2u);
    EXPECT_EQ(log().count("Requesting full sync because: test"), 1u);

    // An end alone finds nothing to resume.
    core->multiSaveFinished();
    advance(3);
    EXPECT_EQ(log().count("CHANGES RESUMED"), 2u);
}

TEST_F(KDSyncInterfaceTest, WatchUpdatesAskForAFullSyncOnlyAcrossSixteenOrWhileFailing) {
    link->pairWatch(watch, properties("15R100"));
    start();
    ASSERT_EQ(sessions(), 1u);
    EXPECT_EQ(core->watchBuildVersion(), "15R100");

    link->pairWatch(watch, properties("16R200"));
    runUntilIdle();
    EXPECT_EQ(log().count("watchUpdated: newPre16: 0, oldPre16: 1"), 1u);
    EXPECT_EQ(log().count("Requesting full sync because: watchUpdated: We need a full sync as watch crossed the 15-16 boundary."), 1u);
    ASSERT_EQ(sessions(), 2u);
    EXPECT_TRUE(lastSession().reset);

    link->pairWatch(watch, properties("16S100"));
    runUntilIdle();
    EXPECT_EQ(log().count("watchUpdated: Benign watch update, no action taken."), 1u);
    EXPECT_EQ(sessions(), 2u);

    peer->setEndsWithError(5, 1, 1);
    core->requestFullSync("test");
    runUntilIdle();
    ASSERT_EQ(core->failureCount(), 1);
    log().clear();
    link->pairWatch(watch, properties("16T100"));
    runUntilIdle();
    EXPECT_EQ(log().count("watchUpdated: Triggering a full sync due to watch upgrade and positive failure count"), 1u);
    EXPECT_EQ(core->failureCount(), 0);
}

TEST_F(KDSyncInterfaceTest, CoordinatorSessionsOfTypeOneCompleteAtOnceAndTypeZeroWithTheFullSync) {
    start();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
    runUntilIdle();
    EXPECT_EQ(log().count("Paired sync coordinator wants a delta sync."), 1u);
    EXPECT_NE(std::find(coordinator->events().begin(), coordinator->events().end(), "begin YES"), coordinator->events().end());
    EXPECT_EQ(sessions(), 2u);

    coordinator->clearEvents();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    EXPECT_EQ(log().count("Requesting full sync because: Paired sync coordinator commanded it."), 1u);
    ASSERT_EQ(sessions(), 3u);
    EXPECT_TRUE(lastSession().reset);
    const auto events = coordinator->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "begin YES"), events.end());
}

TEST_F(KDSyncInterfaceTest, AnOldStateFileAsksForAFullSyncAtEveryStart) {
    start();
    const auto old = ZNTDatabaseFileManager::syncStateDBPathFor(KDOldStateFileName);
    ASSERT_TRUE(old);
    ASSERT_TRUE(KQFileManager::defaultManager()->writeData(KQData(), KQRoot::resolve(*old)));
    restart();
    restart();
    EXPECT_EQ(log().count("Requesting full sync because: Old database found"), 2u);
}

TEST_F(KDSyncInterfaceTest, ASessionThatTakesTimeIsReportedAsRunningAndMovesItsEstimateAThirdOfTheWay) {
    start();
    ASSERT_EQ(core->failureCount(), 0);
    std::vector<PCMutableContactRef> added;
    for (int i = 0; i < 10; ++i) added.push_back(contact("n" + std::to_string(i)));
    PCContactStoreTesting::seedContacts(added);
    // The watch out of reach: the delta waits for the link with its start time taken.
    link->setLinkUp(watch, false);
    core->startSyncTimer();
    advance(2.1);
    ASSERT_TRUE(core->syncSession());
    auto running = core->syncSession();
    const double started = running->start();
    auto client = KQQIPCTesting::connectAs(ZNTStatusReporterServiceName,
                                           KQPeerIdentity::withBundleIdentifier("com.test.AnyClient", {}));
    client->setRemoteObjectInterface(ZNTStatusReporterQIPCInterface());
    client->resume();
    auto ask = [&] {
        std::optional<bool> answer;
        client->remoteObjectProxyWithErrorHandler<ZNTStatusReporterProtocol>([](KQErrorRef) {})->isSyncingReply(
            [&](bool syncing) { answer = syncing; });
        runUntilIdle();
        return answer;
    };
    EXPECT_EQ(ask(), true);

    advance(100);
    link->setLinkUp(watch, true);
    runUntilIdle();
    ASSERT_EQ(sessions(), 2u);
    EXPECT_FALSE(lastSession().reset);
    EXPECT_EQ(lastSession().endCode, 0);
    EXPECT_EQ(running->count(), 10u);
    const double elapsed = KQClock::now(KQClockKind::Uptime) - started;
    ASSERT_GE(elapsed, 100);
    EXPECT_DOUBLE_EQ(core->deltaRateEstimate(), (10 / elapsed + 2 * KDDefaultRate) / 3);
    EXPECT_EQ(core->fullRateEstimate(), KDDefaultRate);
    auto state = JYWServerState::initWithPath(ZNTDatabaseFileManager::syncStateDBPathFor(KDServerStateFileName));
    EXPECT_DOUBLE_EQ(state->getDoubleValueForKeyDefault(KDDeltaRateKey, 0), core->deltaRateEstimate());
    EXPECT_EQ(log().count("Session rate:"), 1u);
    EXPECT_EQ(ask(), false);

    // Once the core is gone, a connection still open hears false.
    core.reset();
    kq::detail::resetSharedSyncInterface();
    runUntilIdle();
    EXPECT_NE(ask(), true);
    client->invalidate();
}

TEST_F(KDSyncInterfaceTest, ACollisionAsksForTheSameKindAgainWithoutARetry) {
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "delta");
        start();
        ASSERT_EQ(core->failureCount(), 0);
        const size_t before = sessions();
        log().clear();
        // The watch ends the phone's next session as lost to a collision.
        peer->setEndsWithError(ZNTSessionCollisionCode, 0, 1);
        if (reset) {
            core->requestFullSync("test");
        } else {
            core->startSyncTimer();
            advance(2.1);
        }
        runUntilIdle();
        EXPECT_EQ(log().count(reset ? "Requesting reset sync due to collision" : "Requesting delta sync due to collision"), 1u);
        EXPECT_EQ(log().count("Scheduling a retry sync"), 0u);
        if (reset) {
            // The reset asked again runs and clears the failure.
            EXPECT_TRUE(lastSession().reset);
            EXPECT_GT(sessions(), before + 1);
            EXPECT_EQ(core->failureCount(), 0);
        } else {
            // The delta asked again is refused: the count raised at the collided start stays.
            EXPECT_GE(log().count("Delta sync request dropped as we are in failure state."), 1u);
            EXPECT_EQ(core->failureCount(), 1);
        }
        core.reset();
        kq::detail::resetSharedSyncInterface();
        runUntilIdle();
    }
}

TEST_F(KDSyncInterfaceTest, AFakedFailureOnAnInternalDeviceIsRetriedLikeARealOne) {
    start();
    ASSERT_EQ(core->failureCount(), 0);
    KQDeviceTesting::setInternalInstall(true);
    KQPreferences::sharedInstance()->setValueForKey(ZNTCardfileSyncDomain, KDProbabilityOfSyncFailureKey, 1.0);
    core->requestFullSync("test");
    runUntilIdle();
    EXPECT_EQ(lastSession().endCode, 0);  // the watch saw a good end
    EXPECT_EQ(log().count("There was a sync error (FAKE)."), 1u);
    EXPECT_EQ(core->failureCount(), 1);
    EXPECT_EQ(log().count("Scheduling a retry sync in 60 seconds."), 1u);

    KQPreferences::sharedInstance()->setValueForKey(ZNTCardfileSyncDomain, KDProbabilityOfSyncFailureKey, 0.0);
    advance(60);
    EXPECT_EQ(log().count("Requesting full sync because: Scheduled retry after failed sync"), 1u);
    EXPECT_EQ(core->failureCount(), 0);
}

TEST_F(KDSyncInterfaceTest, AServiceThatCannotResumeEndsTheProcessAtTheFirstLaunchEvent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            log().setEcho(true);
            // A link with no watch: the service cannot resume.
            QLXDeviceLinkTesting::reset();
            link = QLXTestLink::install();
            start();
            core->queue()->async([this] { core->handleLaunchEventNamed(KDDataBaseChangedEvent); });
            advance(4.9);
            std::fprintf(stderr, "still running after 4.9 s\n");
            advance(0.2);
        },
        ::testing::ExitedWithCode(255),
        "Error resuming sync service, will exit.*still running after 4\\.9 s.*TL did not startup correctly\\. Exiting\\.");
}

}  // namespace
