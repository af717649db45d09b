// Switching the active watch: the entry, the last-chance health sync, the
// device-link switch and its retries, the end, the waiting callers and the
// repair at launch.

#include <filesystem>

#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/launch/KQProcessTableTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/devicelink/tests/VXTestWatch.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/store/VXOSTransaction.h"

namespace {

using Results = std::vector<KQErrorRef>;

class VXPairingDaemonSwitchingTest : public VXPairingDaemonTest {
protected:
    void SetUp() override {
        VXPairingDaemonTest::SetUp();
        link = QLXTestLink::install();
        relay = KQProcessTableTesting::addProcess(VXPairingDaemon::kSwitchRelayProcessName);
    }

    // Watch A active, connected and loaded; watch B paired and parked in its slot.
    void startWithTwoWatches() {
        btA = VXPairTestWatch(*link);
        startWithLinkedWatch(btA, "paired");
        a = pairingID;
        b = addWatch("B", btB);
    }

    // A paired watch on the link (not its default) with its parked slot.
    KQUUID addWatch(const std::string& name, KQUUID& bluetoothID, bool withSteps = true, bool archived = false) {
        bluetoothID = KQUUID::random();
        link->pairWatch(bluetoothID, watchProperties(), {.makeDefault = false});
        const KQUUID id = seed({name, !archived, false, archived});
        auto diff = VXDeviceCollectionDiff::initWithDevice(
            id,
            {{VXDevicePropertyBluetoothIdentifier, VXDevicePropertyDiffType::setValue(bluetoothID)},
             // Archived just now, so it is not a stale archive to unpair.
             {VXDevicePropertyLastInactiveDate, VXDevicePropertyDiffType::setValue(KQDate::now())}},
            VXDiffChangeType::Add);
        daemon->grabHistoryWithWriteBlock(
            [&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
        auto parked = VXStateMachine::init();
        parked->state()->setCurrentStateName("paired");
        parked->state()->setDeviceID(id);
        seedActiveSlot(parked, id);
        if (!withSteps) std::filesystem::remove(VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(id));
        runUntilIdle();
        return id;
    }

    // What a watch reports, so the device link counts it as ready once it is the default.
    static QLXDeviceProperties watchProperties() {
        QLXDeviceProperties properties;
        properties.pairingProtocolVersion = 9;
        properties.maxCompatibilityVersion = 12;
        return properties;
    }
    VXPairingDaemon::ErrorReply into(Results& results) {
        return [&results](KQErrorRef error) { results.push_back(error); };
    }
    void request(const std::optional<KQUUID>& target, bool force, Results& results, int64_t type = 1) {
        onDaemonQueue([&] {
            daemon->_switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(target, force, type,
                                                                                     into(results));
        });
    }
    void releaseDaemonAnswers() {
        neighbours->holdDaemonsEnabled = false;
        for (auto& answer : std::exchange(neighbours->heldDaemonAnswers, {})) answer();
        runUntilIdle();
    }
    std::optional<KQUUID> activeInRegistry() { return daemon->collection()->activeDeviceID(); }
    size_t qlxSwitchCalls() {
        size_t calls = 0;
        for (const auto& entry : QLXDeviceLinkTesting::journal())
            if (entry.rfind("QLXLocalPairingSwitchActivePairedDevice", 0) == 0) ++calls;
        return calls;
    }
    bool relayKilled() {
        for (const auto& sent : KQProcessTableTesting::signalsSent())
            if (sent.pid == relay && sent.signal == 9) return true;
        return false;
    }
    bool hasAssertion() {
        bool has = false;
        KQQueue::main()->async([&] { has = VXActiveDeviceAssertionManager::sharedInstance()->hasActiveAssertion(); });
        runUntilIdle();
        return has;
    }
    void releaseAllAssertions() {
        KQQueue::main()->async([] { VXActiveDeviceAssertionManager::sharedInstance()->releaseAllAssertions(); });
        runUntilIdle();
    }

    std::shared_ptr<QLXTestLink> link;
    int32_t relay = 0;
    KQUUID btA, btB, a, b;
};

TEST_F(VXPairingDaemonSwitchingTest, TheSelectedWatchAnswersAtOnceAndReloadsTouchNeitherLinkNorProcesses) {
    startWithTwoWatches();
    log().clear();
    const auto daemonsBefore = neighbours->daemonsEnabled.size();
    Results results;
    bool answeredInline = false;
    onDaemonQueue([&] {
        daemon->_switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(a, false, 1, into(results));
        answeredInline = results.size() == 1;
    });
    EXPECT_TRUE(answeredInline);
    EXPECT_EQ(results, Results{nullptr});
    EXPECT_TRUE(neighbours->trackerRequests.empty());
    EXPECT_EQ(neighbours->daemonsEnabled.size(), daemonsBefore);

    // The active watch without its loaded pair reloads it: daemons on, no device link, no kill.
    daemon->setActiveRecoveryManager(nullptr);
    results.clear();
    request(a, false, results);
    EXPECT_TRUE(log().containsLine(a.UUIDString() + " Switch request- reloading state machine"));
    EXPECT_EQ(results, Results{nullptr});
    EXPECT_EQ(qlxSwitchCalls(), 0u);
    EXPECT_FALSE(relayKilled());
    EXPECT_EQ(neighbours->daemonsEnabled.back(), true);
    EXPECT_FALSE(daemon->isSwitchingDevices());
    EXPECT_EQ(daemon->switchCompletionQueueSuspensions(), 0);

    // An archived watch takes the same road, even while an assertion pins another watch.
    KQUUID btC;
    const KQUUID archived = addWatch("C", btC, true, true);
    const auto pairing = holdIdleSettle();
    ASSERT_TRUE(takeAssertion(a));
    results.clear();
    request(archived, false, results);
    EXPECT_EQ(results, Results{nullptr});
    EXPECT_TRUE(log().containsLine(archived.UUIDString() + " Switch request- reloading state machine"));
    EXPECT_TRUE(neighbours->trackerRequests.empty());
    EXPECT_EQ(qlxSwitchCalls(), 0u);
    EXPECT_FALSE(relayKilled());
    EXPECT_EQ(daemon->activeMachine()->state()->deviceID(), std::optional<KQUUID>(archived));
    EXPECT_EQ(activeInRegistry(), std::optional<KQUUID>(archived));
    EXPECT_TRUE(hasAssertion());
}

TEST_F(VXPairingDaemonSwitchingTest, AssertionsRefuseUnforcedSwitchesWith34AndForceReleasesThemAll) {
    startWithTwoWatches();
    const auto pairing = holdIdleSettle();
    ASSERT_TRUE(takeAssertion(a));
    Results results;
    request(b, false, results);
    request(a, false, results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]->code(), 34);
    EXPECT_EQ(results[1], nullptr);
    EXPECT_TRUE(log().containsLine(b.UUIDString() + " Switch blocked due to assertion"));
    EXPECT_TRUE(neighbours->trackerRequests.empty());
    EXPECT_FALSE(daemon->switchTargetDevice());
    EXPECT_TRUE(hasAssertion());

    results.clear();
    request(b, true, results);
    EXPECT_TRUE(log().containsLine("Switch forced- assertions blown away!"));
    EXPECT_FALSE(hasAssertion());
    EXPECT_EQ(results, Results{nullptr});
    EXPECT_EQ(activeInRegistry(), std::optional<KQUUID>(b));

    // An assertion for no watch refuses any watch but lets a switch to no watch through.
    ASSERT_TRUE(takeAssertion(std::nullopt));
    results.clear();
    request(a, false, results);
    request(std::nullopt, false, results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]->code(), 34);
    EXPECT_EQ(results[1]->code(), 5);
    EXPECT_TRUE(hasAssertion());
    EXPECT_FALSE(activeInRegistry());
}

TEST_F(VXPairingDaemonSwitchingTest, TheLastChanceSyncRunsOnlyWhenLeavingAConnectedWatchAndChangesNothing) {
    startWithTwoWatches();
    Results results;
    request(b, true, results);  // forced: no sync
    EXPECT_EQ(XJHealthStoreTesting::lastChanceSyncCount(), 0u);
    ASSERT_EQ(activeInRegistry(), std::optional<KQUUID>(b));

    XJHealthStoreTesting::setLastChanceSyncAnswer({true, 0, KQError::make("com.kq.health.store", 7)});
    request(a, false, results);
    EXPECT_EQ(XJHealthStoreTesting::lastChanceSyncCount(), 1u);
    EXPECT_EQ(XJHealthStoreTesting::lastChanceSyncPairingID(), std::optional<KQUUID>(b));
    EXPECT_EQ(XJHealthStoreTesting::lastChanceSyncTimeout(), 10);
    EXPECT_TRUE(log().containsLine(b.UUIDString() + " Kicking off Salvex last chance sync on switch-away"));
    EXPECT_EQ(results, (Results{nullptr, nullptr}));
    EXPECT_EQ(activeInRegistry(), std::optional<KQUUID>(a));

    link->setLinkUp(btA, false);
    runUntilIdle();
    request(b, false, results);
    EXPECT_EQ(XJHealthStoreTesting::lastChanceSyncCount(), 1u);
    EXPECT_TRUE(log().containsLine(a.UUIDString() + " Skipping Salvex last chance sync, no connectivity"));
    EXPECT_EQ(activeInRegistry(), std::optional<KQUUID>(b));
}

TEST_F(VXPairingDaemonSwitchingTest, ANewSwitchHoldsVoteTransactionAndSuspensionAndEndsInOrder) {
    startWithTwoWatches();
    log().clear();
    neighbours->daemonsEnabled.clear();
    neighbours->holdDaemonsEnabled = true;
    Results results;
    // The second request joins before the start-of-switch publication has ended.
    onDaemonQueue([&] {
        daemon->_switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(b, true, 1, into(results));
        daemon->_switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(b, true, 1, into(results));
    });
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(daemon->isSwitchingDevices());
    EXPECT_EQ(daemon->statusCode(), VXPairedDeviceRegistryStatusCodeSwitching);
    ASSERT_NE(daemon->switchingTransaction(), nullptr);
    EXPECT_EQ(daemon->switchingTransaction()->name().substr(0, 9), "switching");
    EXPECT_EQ(daemon->switchCompletionQueueSuspensions(), 1);
    ASSERT_EQ(neighbours->trackerRequests.size(), 1u);
    EXPECT_EQ(neighbours->trackerRequests[0].target, b);
    EXPECT_EQ(neighbours->daemonsEnabled, std::vector<bool>{false});

    releaseDaemonAnswers();
    EXPECT_EQ(results, (Results{nullptr, nullptr}));
    EXPECT_EQ(neighbours->daemonsEnabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(neighbours->trackerQLXCalls, std::vector<KQUUID>{b});
    EXPECT_EQ(QLXDeviceLinkTesting::defaultPairedDevice(), std::optional<KQUUID>(btB));
    EXPECT_TRUE(relayKilled());
    EXPECT_EQ(activeInRegistry(), std::optional<KQUUID>(b));
    EXPECT_EQ(daemon->activeMachine()->state()->deviceID(), std::optional<KQUUID>(b));
    EXPECT_FALSE(daemon->qlxService()->isDisconnected());
    EXPECT_FALSE(daemon->isSwitchingDevices());
    EXPECT_EQ(daemon->switchingStatusCodeVote(), nullptr);
    EXPECT_EQ(daemon->switchingTransaction(), nullptr);
    EXPECT_EQ(daemon->statusCode(), VXPairedDeviceRegistryStatusCodeReady);
    EXPECT_EQ(daemon->switchCompletionQueueSuspensions(), 0);
    // The end: registry, slots, daemons, the link's early connection.
    EXPECT_LT(logIndexOf("QLXLocalPairingSwitchActivePairedDevice(" + btB.UUIDString() + ") completion block"),
              logIndexOf("_endDeviceSwitchWithDeviceID: deviceID=" + b.UUIDString()));
    EXPECT_LT(logIndexOf("_endDeviceSwitchWithDeviceID:"), logIndexOf("switchStateMachine: " + b.UUIDString()));
    EXPECT_LT(logIndexOf("switchStateMachine: "), logIndexOf("QLX Early Connection"));
}

TEST_F(VXPairingDaemonSwitchingTest, ANewerTargetIsTakenAtARestartAndEveryCallerGetsItsResult) {
    startWithTwoWatches();
    KQUUID btC;
    const KQUUID c = addWatch("C", btC);
    neighbours->holdDaemonsEnabled = true;
    Results results;
    request(b, true, results);
    request(c, true, results);
    EXPECT_EQ(daemon->switchTargetDevice(), std::optional<KQUUID>(c));
    releaseDaemonAnswers();
    EXPECT_EQ(results, (Results{nullptr, nullptr}));
    EXPECT_TRUE(log().containsLine("restarting switch switchTargetDevice=" + c.UUIDString()));
    EXPECT_EQ(QLXDeviceLinkTesting::defaultPairedDevice(), std::optional<KQUUID>(btC));
    EXPECT_EQ(activeInRegistry(), std::optional<KQUUID>(c));
    EXPECT_EQ(daemon->activeMachine()->state()->deviceID(), std::optional<KQUUID>(c));
    EXPECT_EQ(daemon->switchCompletionQueueSuspensions(), 0);
}

TEST_F(VXPairingDaemonSwitchingTest, TheDeviceLinkIsTriedAtMostFourTimesWithTheDaemonsOff) {
    struct Case {
        int failures;
        bool endsWithError;
        size_t calls;
    };
    startWithTwoWatches();
    const KQErrorRef linkError = KQError::make("com.kq.devicelink", 3);
    bool towardsB = true;
    for (const Case& c : {Case{4, true, 4}, Case{2, false, 3}}) {
        SCOPED_TRACE(c.failures);
        neighbours->daemonsEnabled.clear();
        const size_t callsBefore = qlxSwitchCalls();
        for (int i = 0; i < c.failures; ++i)
            QLXDeviceLinkTesting::failNextCall("QLXLocalPairingSwitchActivePairedDevice", linkError);
        const KQUUID target = towardsB ? b : a;
        Results results;
        request(target, true, results);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0] != nullptr, c.endsWithError);
        if (c.endsWithError) {
            EXPECT_EQ(results[0]->code(), 3);
        }
        EXPECT_EQ(qlxSwitchCalls() - callsBefore, c.calls);
        // Each try asks for the daemons off again; they come on only at the end.
        std::vector<bool> expected(c.calls, false);
        expected.push_back(true);
        EXPECT_EQ(neighbours->daemonsEnabled, expected);
        // The end runs in full even after the last failure.
        EXPECT_EQ(activeInRegistry(), std::optional<KQUUID>(target));
        towardsB = !towardsB;
    }
}

TEST_F(VXPairingDaemonSwitchingTest, SlotFailuresGive12345AndDeletedOrNoTargetsGive5) {
    startWithTwoWatches();
    const auto pairing = holdIdleSettle();
    KQUUID btBroken;
    const KQUUID broken = addWatch("Broken", btBroken, false);
    Results results;
    request(broken, true, results);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_NE(results[0], nullptr);
    EXPECT_EQ(results[0]->domain(), "com.orvane.VeskaRegistry");
    EXPECT_EQ(results[0]->code(), 12345);
    EXPECT_EQ(results[0]->userInfo().get("englishMessage").stringValue(), "switching failure in VeskaRegistry");

    // A watch whose record went while its slot stayed: only its machine is loaded.
    const KQUUID deleted = KQUUID::random();
    auto parked = VXStateMachine::init();
    parked->state()->setDeviceID(deleted);
    seedActiveSlot(parked, deleted);
    results.clear();
    request(deleted, true, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->code(), 5);
    EXPECT_TRUE(log().containsLine("Desired switch-to device " + deleted.UUIDString() + " was deleted"));

    // No watch: daemons off, class A, C and D disconnected, no tracker record.
    results.clear();
    neighbours->trackerRequests.clear();
    neighbours->daemonsEnabled.clear();
    request(std::nullopt, true, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->code(), 5);
    EXPECT_EQ(neighbours->daemonsEnabled, std::vector<bool>{false});
    EXPECT_TRUE(neighbours->trackerRequests.empty());
    EXPECT_TRUE(daemon->qlxService()->isDisconnected());
    EXPECT_TRUE(daemon->qlxServiceClassA()->isDisconnected());
    EXPECT_TRUE(daemon->qlxServiceClassC()->isDisconnected());
    EXPECT_FALSE(daemon->qlxServiceCloud()->isDisconnected());
    EXPECT_FALSE(activeInRegistry());
}

TEST_F(VXPairingDaemonSwitchingTest, RequestsDuringTheLastChanceSyncGetTheResultOfTheSwitchThatFollows) {
    startWithTwoWatches();
    XJHealthStoreTesting::setLastChanceSyncAnswer({true, 5, nullptr});
    Results results;
    request(b, false, results);
    EXPECT_TRUE(daemon->salvexLastChanceSyncInProgress());
    request(b, false, results);
    EXPECT_TRUE(results.empty());
    advance(5);
    runUntilIdle();
    EXPECT_EQ(results, (Results{nullptr, nullptr}));
    EXPECT_EQ(XJHealthStoreTesting::lastChanceSyncCount(), 1u);
    EXPECT_EQ(activeInRegistry(), std::optional<KQUUID>(b));
}

TEST_F(VXPairingDaemonSwitchingTest, ARecoveryActiveWhenTheSyncEndsAnswersEveryWaitingCallerWith21) {
    startWithTwoWatches();
    XJHealthStoreTesting::setLastChanceSyncAnswer({true, 5, nullptr});
    Results results;
    request(b, false, results);
    request(b, false, results);
    ASSERT_NE(daemon->activeRecoveryManager(), nullptr);
    daemon->activeRecoveryManager()->addRecoveryStep(VXPendingRecoveryStep::init());
    daemon->activeRecoveryManager()->setRecoveryActive(true);
    runUntilIdle();
    advance(5);
    runUntilIdle();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]->code(), 21);
    EXPECT_EQ(results[1]->code(), 21);
    EXPECT_TRUE(log().containsLine(
        "Salvex last chance sync completed, but we're unpairing now. Ignoring previous switch request."));
    EXPECT_EQ(activeInRegistry(), std::optional<KQUUID>(a));
    EXPECT_EQ(qlxSwitchCalls(), 0u);
}

TEST_F(VXPairingDaemonSwitchingTest, TheLaunchRepairFinishesAnInterruptedSwitchOnceWithTypeSeven) {
    btA = KQUUID::random();
    btB = KQUUID::random();
    link->pairWatch(btA, watchProperties(), {.makeDefault = false});
    link->pairWatch(btB, watchProperties());  // the device link already points at B
    seedTriggerFile();
    daemon = VXPairingDaemon::initWithNeighbours(neighbours);
    auto seedLinked = [&](const std::string& name, bool active, const KQUUID& bluetoothID) {
        const KQUUID id = seed({name, true, active});
        auto diff = VXDeviceCollectionDiff::initWithDevice(
            id, {{VXDevicePropertyBluetoothIdentifier, VXDevicePropertyDiffType::setValue(bluetoothID)}},
            VXDiffChangeType::Add);
        daemon->grabHistoryWithWriteBlock(
            [&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
        auto stored = VXStateMachine::init();
        stored->state()->setCurrentStateName("paired");
        stored->state()->setDeviceID(id);
        seedActiveSlot(stored, active ? std::nullopt : std::optional<KQUUID>(id));
        return id;
    };
    a = seedLinked("A", true, btA);
    b = seedLinked("B", false, btB);
    runUntilIdle();
    EXPECT_TRUE(log().contains("SWITCH MISMATCH resuming switch to " + b.UUIDString()));
    EXPECT_TRUE(log().contains("SWITCH MISMATCH switch done with error (no error)"));
    ASSERT_EQ(neighbours->trackerRequests.size(), 1u);
    EXPECT_EQ(neighbours->trackerRequests[0].type, 7u);
    EXPECT_EQ(activeInRegistry(), std::optional<KQUUID>(b));
    // The idle settle follows the repaired switch.
    const auto lines = log().texts();
    const size_t done = logIndexOf("SWITCH MISMATCH switch done");
    EXPECT_TRUE(std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(std::min(done, lines.size())), lines.end(),
                            [](const std::string& line) { return line == "onIdleSettleState"; }));
    EXPECT_TRUE(daemon->alreadyRepairedTheSwitch());

    bool continued = false;
    onDaemonQueue([&] { daemon->repairTheSwitchOnLaunch([&] { continued = true; }); });
    EXPECT_TRUE(continued);
    EXPECT_EQ(neighbours->trackerRequests.size(), 1u);
}

}  // namespace
