// The launch sequence's paths, the idle settle's paired-sync stall and
// initial-sync assertion, the choice of a watch to make active, and the
// device-link connectivity time-out.

#include "platform/device/KQLockState.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchTesting.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/store/VXTwinSyncAdvisor.h"

namespace {

class VXPairingDaemonIdleTest : public VXPairingDaemonTest {
protected:
    std::optional<std::string> heldAssertion() {
        std::optional<std::vector<std::string>> held;
        KQQueue::main()->async([&] { held = VXActiveDeviceAssertionManager::sharedInstance()->activeAssertions(); });
        runUntilIdle();
        if (!held || held->empty()) return std::nullopt;
        return held->front();
    }
    void observe(std::optional<uint64_t> status) {
        onDaemonQueue([&] { daemon->twinSyncAdvisorSyncStatusMayHaveChangedTo(VXTwinSyncAdvisor::sharedInstance(), status); });
    }
    size_t count(std::string_view line) {
        size_t n = 0;
        for (const auto& text : log().texts()) n += text == line;
        return n;
    }
};

TEST_F(VXPairingDaemonIdleTest, TheSyncPredicatesFollowTheirTable) {
    constexpr std::optional<uint64_t> unknown;
    struct Case {
        bool activePaired, timedOut;
        std::optional<uint64_t> status;
        bool advising, stall, block;
    };
    const Case cases[] = {
        {false, false, unknown, true, false, false},
        {false, false, 1, true, false, false},
        {true, true, unknown, true, false, false},
        {true, true, 1, true, false, false},
        {true, false, unknown, false, true, true},
        {true, false, 1, true, false, true},
        {true, false, 3, true, false, true},
        {true, false, 1, false, false, false},
        {true, false, 0, true, false, false},
        {true, false, 2, true, false, false},  // only bit 0 means the initial sync
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.activePaired << c.timedOut << c.status.value_or(99) << c.advising);
        EXPECT_EQ(VXPairingDaemon::shouldStallForSyncInputs(c.activePaired, c.status, c.timedOut), c.stall);
        EXPECT_EQ(VXPairingDaemon::shouldBlockForSyncInputs(c.activePaired, c.status, c.advising, c.timedOut), c.block);
    }
}

TEST_F(VXPairingDaemonIdleTest, TheLaunchRunsInOrderAndEndsReady) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    const size_t loading = logIndexOf("onLaunchContinueUntilIdle: Loading current state machine and recovery manager");
    const size_t loaded = logIndexOf("Calling completion (success- loaded state machine)");
    const size_t restore = logIndexOf("archiveWatchesIfRestoredFromBackup");
    const size_t normalised = logIndexOf("onLaunchContinueUntilIdle: State machine loaded");
    const size_t enabled = logIndexOf("-[VXPairingDaemon enableStateMachineWithBlock:]: trace");
    EXPECT_LT(loading, loaded);
    EXPECT_LT(loaded, restore);
    EXPECT_LT(restore, normalised);
    EXPECT_LT(normalised, enabled);
    EXPECT_LT(enabled, log().texts().size());
    EXPECT_EQ(machine->state()->deviceID(), std::optional<KQUUID>(pairingID));
    EXPECT_EQ(daemon->statusCode(), VXPairedDeviceRegistryStatusCodeReady);
    EXPECT_TRUE(daemon->isStateMachineEnabled());
    EXPECT_FALSE(daemon->qlxServiceCloud()->isDisconnected());
    // The launch events' handler is registered: the set-up-done event schedules the last-unpair alert.
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, KQDictionary{{KQLaunchEventNameKey, std::string(VXPairingDaemon::kSetupDoneEvent)}});
    runUntilIdle();
    EXPECT_TRUE(log().contains("Pathmate setup done notification received"));
    // The advisor learns the active watch.
    EXPECT_EQ(VXTwinSyncAdvisor::sharedInstance()->activeDeviceID(), std::optional<KQUUID>(pairingID));
}

TEST_F(VXPairingDaemonIdleTest, AnInterruptedPairingIsUnwoundWithErrorElevenOnlyWhereItCannotRestart) {
    struct Case {
        const char* state;
        bool requested, presetError, recovers, error11;
    };
    const Case cases[] = {
        {"configure", false, false, true, true},
        {"bluetoothAdvertising", false, false, true, false},
        {"configure", false, true, true, false},  // an error already set stays
        {"paired", true, false, true, false},     // a requested recovery on a paired machine
        {"paired", false, false, false, false},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state) + (c.requested ? " requested" : "") + (c.presetError ? " with error" : ""));
        auto m = machineIn(c.state);
        if (c.presetError) m->state()->setPairingError(vxGetPairingError(3));
        auto manager = VXRecoveryManager::init();
        manager->setRecoveryRequested(c.requested);
        daemon->setActiveRecoveryManager(manager);
        // Reporting to the daemon, so the recovery's end drops its Unpairing vote.
        manager->setDelegateQueue(VXQueue::registryDaemonQueue()->queue());
        manager->setDelegate(daemon);
        runUntilIdle();
        log().clear();
        onDaemonQueue([&] { daemon->_launchTakePath(); });
        EXPECT_EQ(log().contains("onLaunchContinueUntilIdle: We seem to be pairing- starting to unpair SM: "), c.recovers);
        EXPECT_EQ(log().contains("startRecovery"), c.recovers);
        EXPECT_EQ(log().contains("-[VXPairingDaemon enableStateMachineWithBlock:]"), !c.recovers);
        const auto error = m->state()->pairingError();
        EXPECT_EQ(error && error->code() == 11, c.error11);
        if (c.presetError) {
            EXPECT_EQ(error ? error->code() : 0, 3);
        }
        EXPECT_EQ(daemon->statusCode(), VXPairedDeviceRegistryStatusCodeReady);
    }
}

TEST_F(VXPairingDaemonIdleTest, MigrationIsSetUpOnceAfterTheFirstUnlockAndAnInterruptedOneRollsBack) {
    KQDeviceTesting::setLockedSinceBoot();
    start();
    EXPECT_EQ(neighbours->migratorsMade, 0);
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_EQ(neighbours->migratorsMade, 1);
    EXPECT_TRUE(log().contains("firstUnlockQueue: Migration initialized"));
    ASSERT_TRUE(neighbours->okayToCreateKey);
    EXPECT_EQ(neighbours->okayToCreateKey(), daemon->mirrorOfIsPaired());
    EXPECT_FALSE(log().contains("startMigration"));
    advance(VXPairingDaemon::kStartMigrationDelaySeconds - 0.5);
    EXPECT_FALSE(log().contains("startMigration"));
    advance(0.5);
    EXPECT_TRUE(log().contains("startMigration"));

    // With the migrator there, a slip to roll back takes the launch's first path.
    neighbours->rollingBack = true;
    log().clear();
    onDaemonQueue([&] { daemon->_launchTakePath(); });
    EXPECT_TRUE(log().contains("onLaunchContinueUntilIdle: We seem to be migrating- starting to roll back"));
    EXPECT_FALSE(log().contains("enableStateMachineWithBlock"));
    EXPECT_FALSE(log().contains("startRecovery"));
}

TEST_F(VXPairingDaemonIdleTest, AnUnknownSyncStatusStallsTheSettleUntilTheLinkTimesOut) {
    neighbours->syncStatus.reset();
    startWithLinkedWatch(KQUUID::random(), "paired");
    // Stalled: the gates opened at start-up stay as the last complete pass left them.
    log().clear();
    onDaemonQueue([&] { daemon->onIdleSettleState(); });
    EXPECT_TRUE(log().contains("shouldStallBecauseSyncStatusIsUnknown: YES"));
    EXPECT_FALSE(log().contains("onIdleSettleStateAfterDeterminingIfWeAreSyncing"));

    onDaemonQueue([&] { daemon->startQLXConnectivityTimeout(); });
    auto timer = daemon->qlxConnectivityTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->timeInterval(), 300);
    EXPECT_EQ(timer->serviceIdentifier(), "com.orvane.veskaregistry.connectivitytimer");
    advance(299);
    EXPECT_FALSE(daemon->qlxConnectivityTimedOut());
    // A connection starts the count again.
    onDaemonQueue([&] {
        daemon->resetQLXConnectivityTimeout();
        daemon->startQLXConnectivityTimeout();
    });
    EXPECT_FALSE(timer->isValid());
    advance(299);
    EXPECT_FALSE(daemon->qlxConnectivityTimedOut());
    advance(1);
    EXPECT_TRUE(daemon->qlxConnectivityTimedOut());
    EXPECT_EQ(daemon->qlxConnectivityTimer(), nullptr);
    // Expired: no second timer, and the settle goes on.
    onDaemonQueue([&] { daemon->startQLXConnectivityTimeout(); });
    EXPECT_EQ(daemon->qlxConnectivityTimer(), nullptr);
    log().clear();
    onDaemonQueue([&] { daemon->onIdleSettleState(); });
    EXPECT_TRUE(log().contains("onIdleSettleStateAfterDeterminingIfWeAreSyncing"));
    onDaemonQueue([&] { daemon->resetQLXConnectivityTimeout(); });
    EXPECT_FALSE(daemon->qlxConnectivityTimedOut());
}

TEST_F(VXPairingDaemonIdleTest, AnInitialSyncHoldsOneAssertionUntilItNoLongerBlocks) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    neighbours->syncStatus = VXTwinSyncStatusInitialSyncNeeded;
    neighbours->advising = true;
    log().clear();
    observe(1);
    observe(1);
    const auto held = daemon->pairingInitialSyncSwitchAssertion();
    ASSERT_TRUE(held);
    EXPECT_EQ(heldAssertion(), held);
    std::optional<KQUUID> asserted;
    KQQueue::main()->async([&] { asserted = VXActiveDeviceAssertionManager::sharedInstance()->assertedPairingID(); });
    runUntilIdle();
    EXPECT_EQ(asserted, std::optional<KQUUID>(pairingID));
    EXPECT_GE(count("onIdleSettleStateAfterDeterminingIfWeAreSyncing"), 2u);

    neighbours->syncStatus = 0;
    log().clear();
    observe(0);
    EXPECT_FALSE(daemon->pairingInitialSyncSwitchAssertion());
    EXPECT_FALSE(heldAssertion());
    EXPECT_TRUE(log().contains("twinSyncAdvisorSyncCompleted: clearing _pairingInitialSyncSwitchAssertion"));
    EXPECT_GE(count("onIdleSettleStateAfterDeterminingIfWeAreSyncing"), 1u);
}

TEST_F(VXPairingDaemonIdleTest, TheAdvisorObserverReturnsEarlyWhileUnpairingOrStalled) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> unpairing;
    onDaemonQueue([&] { unpairing = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing); });
    log().clear();
    observe(1);
    EXPECT_TRUE(log().contains("twinSyncAdvisor:syncStatusMayHaveChangedTo: Unpairing, returning early"));
    EXPECT_FALSE(log().contains("onIdleSettleState"));
    onDaemonQueue([&] { unpairing->invalidate(); });

    neighbours->syncStatus.reset();
    log().clear();
    observe(std::nullopt);
    EXPECT_FALSE(log().contains("onIdleSettleState"));
    EXPECT_FALSE(daemon->pairingInitialSyncSwitchAssertion());
}

TEST_F(VXPairingDaemonIdleTest, TheFirstHalfReleasesTheUnpairAssertionEvenWhileUnpairingButGoesNoFurther) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    std::optional<std::string> assertion;
    KQQueue::main()->async([&] {
        assertion = VXActiveDeviceAssertionManager::sharedInstance()->takeAssertionForPairingIDRequestorPIDProcessName(
            pairingID, 0, "unpair");
    });
    runUntilIdle();
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> unpairing;
    onDaemonQueue([&] {
        daemon->setUnpairAssertion(assertion);
        unpairing = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing);
    });
    log().clear();
    onDaemonQueue([&] { daemon->onIdleSettleState(); });
    EXPECT_FALSE(daemon->unpairAssertion());
    EXPECT_FALSE(heldAssertion());
    EXPECT_TRUE(log().containsLine("onIdleSettleStateAfterDeterminingIfWeAreSyncing: Unpairing, returning early"));
    EXPECT_FALSE(log().contains("Checking for stale devices"));

    // Neither Ready, Unpairing nor discovering: nothing at all.
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> pairing;
    onDaemonQueue([&] {
        unpairing->invalidate();
        pairing = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodePairing);
    });
    log().clear();
    onDaemonQueue([&] { daemon->onIdleSettleState(); });
    EXPECT_TRUE(log().containsLine("onIdleSettleState: Not ready or invalid, returning early"));
    EXPECT_FALSE(log().contains("Determining sync status"));
}

TEST_F(VXPairingDaemonIdleTest, TheWatchToMakeActiveIsTheLatestPairedOne) {
    const KQUUID a = KQUUID::random(), b = KQUUID::random(), c = KQUUID::random();
    const KQDate early = KQDate::dateWithTimeIntervalSinceReferenceDate(100);
    const KQDate late = KQDate::dateWithTimeIntervalSinceReferenceDate(200);
    struct Device {
        KQUUID id;
        bool paired, active;
        std::optional<KQDate> lastActive;
    };
    struct Case {
        const char* name;
        std::vector<Device> devices;
        std::optional<KQUUID> answer;
    };
    const Case cases[] = {
        {"the paired active watch", {{a, true, false, late}, {b, true, true, early}}, b},
        {"the latest date wins", {{a, true, false, early}, {b, true, false, late}}, b},
        {"a tie keeps the earlier", {{a, true, false, late}, {b, true, false, late}}, a},
        {"an undated watch never replaces a dated one", {{a, true, false, early}, {b, true, false, std::nullopt}}, a},
        {"undated watches: the later replaces", {{a, true, false, std::nullopt}, {b, true, false, std::nullopt}}, b},
        {"unpaired watches are not considered", {{a, false, false, late}, {b, true, false, early}}, b},
        {"an unpaired active watch is replaced", {{a, true, false, early}, {c, false, true, late}}, a},
        {"nothing paired", {{a, false, false, late}}, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto collection = VXMutableDeviceCollection::init();
        for (const auto& d : test.devices) {
            VXDevicePropertyDiffs diffs = {{VXDevicePropertyIsPaired, VXDevicePropertyDiffType::setValue(d.paired)},
                                           {VXDevicePropertyIsActive, VXDevicePropertyDiffType::setValue(d.active)}};
            if (d.lastActive) diffs[VXDevicePropertyLastActiveDate] = VXDevicePropertyDiffType::setValue(*d.lastActive);
            collection->applyDiff(*VXDeviceCollectionDiff::initWithDevice(d.id, std::move(diffs), VXDiffChangeType::Update));
        }
        EXPECT_EQ(VXPairingDaemon::ensureActiveDeviceInCollection(collection), test.answer);
    }
}

TEST_F(VXPairingDaemonIdleTest, TheSettleSwitchesWithTypeEightToTheChosenOrTheFirstWatch) {
    // Paired collection whose active watch is not paired: the chosen watch.
    start({{"Old", false, true}, {"Paired", true}});
    EXPECT_TRUE(log().containsLine("onIdleSettleStateAfterDeterminingIfWeAreSyncing: Active device is NOT paired"));
    EXPECT_TRUE(log().containsLine("Switching active device to: " + seeded[1].UUIDString() + " forceVXSwitch=YES"));
    ASSERT_FALSE(neighbours->trackerRequests.empty());
    EXPECT_EQ(neighbours->trackerRequests.front().target, seeded[1]);
    EXPECT_EQ(neighbours->trackerRequests.front().type, 8u);
    // A pass that switched asks paired sync again, from the delayed request queue.
    EXPECT_TRUE(log().contains("onIdleSettleStateAfterDeterminingIfWeAreSyncing: Refreshing TwinSync status"));
}

TEST_F(VXPairingDaemonIdleTest, AnUnpairedCollectionWithoutAnActiveWatchMakesTheFirstOneActiveUnlessUnpairing) {
    start();
    log().clear();
    // The settle that follows the new record makes it active.
    const KQUUID first = seed({"First", false, false, true});
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("onIdleSettleStateAfterDeterminingIfWeAreSyncing: Making something (anything) active"));
    EXPECT_TRUE(log().containsLine("Switching active device to: " + first.UUIDString() + " forceVXSwitch=YES"));
}

TEST_F(VXPairingDaemonIdleTest, TheFinalStepRefreshesTwinSyncBehindTheDelayedRequestsAndDropsTheGatesOnce) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    EXPECT_EQ(daemon->transactionForInit(), nullptr);
    EXPECT_EQ(daemon->notIdleTransaction(), nullptr);
    EXPECT_TRUE(log().contains("onIdleSettleStateAfterDeterminingIfWeAreSyncing: Updating Zizazi Badger"));
    EXPECT_TRUE(log().contains("onIdleSettleStateAfterDeterminingIfWeAreSyncing: Updating CoupraSyncNotifier"));
    // A settle that switched queues its refresh behind the requests already waiting.
    std::vector<std::string> order;
    onDaemonQueue([&] {
        VXQueue::delayPairingRequestQueue()->suspend();
        VXQueue::delayPairingRequestQueue()->dispatchAsync([&] { order.push_back("request"); });
        daemon->onIdleSettleState();
    });
    EXPECT_TRUE(order.empty());  // the flag was not set: the queue stays as the caller left it
    VXQueue::delayPairingRequestQueue()->resume();
    runUntilIdle();
    EXPECT_EQ(order, std::vector<std::string>{"request"});
}

// A client that scans as the daemon becomes Ready: the launch's pass stops for the scan, so the
// scan's end lets the requests held behind the start-up go, once, without a pass that would clean up.
TEST_F(VXPairingDaemonIdleTest, AScanThatStopsTheLaunchSettleReleasesTheDelayedRequestsWhenItEnds) {
    int released = 0;
    daemon = VXPairingDaemon::initWithNeighbours(neighbours);
    // Behind the start-up's second step, which holds the delayed requests: a vote that keeps the
    // launch from being Ready until the scan runs.
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> notYet;
    VXQueue::registryDaemonQueue()->dispatchAsync([&] {
        VXQueue::registryDaemonQueue()->dispatchAsync([&] {
            notYet = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodePairing);
            VXQueue::delayPairingRequestQueue()->dispatchAsync([&] { ++released; });
        });
    });
    runUntilIdle();
    ASSERT_TRUE(daemon->isStateMachineEnabled());
    onDaemonQueue([&] {
        daemon->beginDiscoveryWithDeviceIDToDiscover(false, std::nullopt);
        notYet->invalidate();
    });
    ASSERT_TRUE(log().containsLine("onIdleSettleStateAfterDeterminingIfWeAreSyncing: Unpairing, returning early"));
    EXPECT_EQ(released, 0);
    log().clear();
    onDaemonQueue([&] { daemon->forceEndDiscovery(); });
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(log().contains("Checking for stale devices"));
    EXPECT_NE(daemon->transactionForInit(), nullptr);  // left for the next complete pass
    // The queue runs freely now; a second end has nothing to release.
    onDaemonQueue([&] {
        daemon->forceEndDiscovery();
        VXQueue::delayPairingRequestQueue()->dispatchAsync([&] { ++released; });
    });
    EXPECT_EQ(released, 2);
    onDaemonQueue([&] { daemon->onIdleSettleState(); });
    EXPECT_EQ(daemon->transactionForInit(), nullptr);
}

}  // namespace
