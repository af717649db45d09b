// Carrying an unpair out: the need-to-unpair check, the driver, the
// recovery's three reports, the watch's own unpair request, and the whole
// road from a client's request (or a request left by a previous run) to the
// record's removal.

#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/statemachine/VXRecoveryStepRemoteUnpair.h"
#include "registry/store/VXPairingReport.h"
#include "registry/store/VXSimpleReferenceCounter.h"

namespace {

namespace fs = std::filesystem;

class VXPairingDaemonRecoveryTest : public VXPairingDaemonConnectedTest {
protected:
    static void request(const KQUUID& id) {
        auto manager = stored(id);
        manager->setRecoveryRequested(true);
        ASSERT_TRUE(manager->writeRecoveryDatabase());
    }
    bool holds(const KQUUID& id) { return daemon->collection()->objectForKeyedSubscript(id) != nullptr; }
    static bool triggerFileExists() { return fs::exists(VXDataFilePaths::_pathToUnpairTriggerFile()); }
    std::optional<bool> needToUnpair() {
        std::optional<bool> answer;
        onDaemonQueue([&] { daemon->getNeedToUnpairADeviceWithCompletion([&](bool need) { answer = need; }); });
        return answer;
    }
    static void setStoreMode(bool on) {
        KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry", "store", KQValue(on));
    }
};

TEST_F(VXPairingDaemonRecoveryTest, TheNeedToUnpairCheckAndItsCache) {
    start();
    const auto pairing = holdIdleSettle();
    EXPECT_EQ(needToUnpair(), false);  // an empty registry
    EXPECT_TRUE(daemon->nothingNeedsToBeUnpaired());

    struct Case {
        const char* name;
        SeedDevice device;
        bool withoutDatabase, requested, storeMode, need;
    };
    const Case cases[] = {
        {"paired with its obliterate step", {"A", true}, false, false, false, false},
        {"paired, database lost", {"B", true}, true, false, false, true},
        {"a record never paired, no database", {"C"}, true, false, false, false},
        {"archived, database lost", {"D", false, false, true}, true, false, false, true},
        {"requested", {"E", true}, false, true, false, true},
        {"requested in store mode", {"F", true}, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KQUUID id = seed(c.device);
        if (c.withoutDatabase) fs::remove(VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(id));
        if (c.requested) request(id);
        setStoreMode(c.storeMode);
        onDaemonQueue([&] { daemon->unpairDeviceIDsBecauseLaterWithCompletion({}, 0, true, nullptr); });
        // A fresh look: the cache is cleared as any new request clears it.
        onDaemonQueue([&] {
            daemon->unpairDeviceIDsBecauseLaterWithCompletion({KQUUID::random()}, 0, true, nullptr);
        });
        EXPECT_EQ(needToUnpair(), c.need);
        EXPECT_EQ(daemon->nothingNeedsToBeUnpaired(), !c.need);
        daemon->grabHistoryWithWriteBlock([&](const auto& history, const auto&) {
            return history->applyDiff(*VXDeviceCollectionDiff::initWithDevice(id, {}, VXDiffChangeType::Remove)) !=
                   nullptr;
        });
        runUntilIdle();
    }
    setStoreMode(false);

    // The cache answers NO even with a request waiting, until a request clears it.
    const KQUUID waiting = seed({"Waiting", true});
    request(waiting);
    EXPECT_EQ(needToUnpair(), false);
    onDaemonQueue([&] { daemon->unpairDeviceIDsBecauseLaterWithCompletion({waiting}, 0, true, nullptr); });
    EXPECT_EQ(needToUnpair(), true);
    EXPECT_FALSE(daemon->nothingNeedsToBeUnpaired());
}

TEST_F(VXPairingDaemonRecoveryTest, TheDriverWaitsWhileBusyAndKeepsItsCompletionsForAFreeRun) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    // A client's assertion and nothing requested on the active watch: busy, no hunt.
    const KQUUID lost = seed({"Lost", true});
    const auto pinned = takeAssertion(pairingID);
    ASSERT_TRUE(pinned);
    onDaemonQueue([&] { daemon->unpairDeviceIDsBecauseLaterWithCompletion({lost}, 0, true, nullptr); });
    int done = 0;
    bool busy = false;
    log().clear();
    onDaemonQueue([&] { busy = daemon->unpairIfNeededWithBlock([&] { ++done; }); });
    EXPECT_TRUE(busy);
    EXPECT_TRUE(log().containsLine("NOT unpairing device because we're busy or maybe nothing needs to be unpaired"));
    EXPECT_TRUE(log().containsLine("unpairIfNeededWithBlock: returning that it is busy"));
    EXPECT_FALSE(log().contains("hunting"));
    EXPECT_EQ(done, 0);
    EXPECT_EQ(daemon->unpairDevicesCompletionBlockCount(), 1u);

    // Free: the settle's driver hunts the watch down; the kept completion is served.
    KQQueue::main()->async([&] { VXActiveDeviceAssertionManager::sharedInstance()->releaseAssertionWithIdentifier(*pinned); });
    runUntilIdle();
    EXPECT_FALSE(holds(lost));  // the release settles the daemon, whose driver unpairs it
    EXPECT_EQ(done, 1);
    EXPECT_EQ(daemon->unpairDevicesCompletionBlockCount(), 0u);
    EXPECT_TRUE(log().containsLine("Unpairing device " + lost.UUIDString()));
    ASSERT_FALSE(neighbours->trackerRequests.empty());
    const bool unpairSwitch = std::any_of(neighbours->trackerRequests.begin(), neighbours->trackerRequests.end(),
                                          [&](const auto& r) { return r.target == lost && r.type == 5; });
    EXPECT_TRUE(unpairSwitch);
    EXPECT_EQ(daemon->unpairAssertion(), std::nullopt);
    EXPECT_EQ(daemon->recoveryStatusCodeVote(), nullptr);
    EXPECT_EQ(daemon->statusCode(), VXPairedDeviceRegistryStatusCodeReady);
}

TEST_F(VXPairingDaemonRecoveryTest, ASecondRunDuringAnUnpairIsRedundantAndClientAssertionsGo) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    const KQUUID other = seed({"Other", true});
    runUntilIdle();
    const auto client = takeAssertion(pairingID);
    ASSERT_TRUE(client);
    std::vector<bool> answers;
    int done = 0;
    log().clear();
    onDaemonQueue([&] {
        daemon->activeRecoveryManager()->setRecoveryRequested(true);
        answers.push_back(daemon->unpairIfNeededWithBlock([&] { ++done; }));
        answers.push_back(daemon->unpairIfNeededWithBlock([&] { ++done; }));
        // Taken on the main queue while the registry daemon queue waited: the client's went, the unpair's holds.
        auto assertions = VXActiveDeviceAssertionManager::sharedInstance()->activeAssertions();
        ASSERT_TRUE(assertions);
        ASSERT_EQ(assertions->size(), 1u);
        EXPECT_NE(assertions->front().find("VeskaRegistry.unpair"), std::string::npos);
    });
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_TRUE(log().containsLine("Skipping redundant call to unpairIfNeededWithBlock: because we're already unpairing"));
    EXPECT_FALSE(holds(pairingID));
    EXPECT_TRUE(holds(other));
    // Kept through the unpair, until a later run that is free.
    EXPECT_EQ(done, 0);
    bool busy = true;
    onDaemonQueue([&] { busy = daemon->unpairIfNeededWithBlock(nullptr); });
    EXPECT_FALSE(busy);
    EXPECT_EQ(done, 2);
}

TEST_F(VXPairingDaemonRecoveryTest, AnUnpairWhoseSwitchLeavesNoRecoveryManagerFreesTheDriver) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    runUntilIdle();
    // Without an active manager the request lands in the watch's own database, where the hunt finds it.
    onDaemonQueue([&] {
        daemon->setActiveRecoveryManager(nullptr);
        daemon->unpairDeviceIDsBecauseLaterWithCompletion({pairingID}, 0, true, nullptr);
    });
    runUntilIdle();
    onDaemonQueue([&] { daemon->unpairIfNeededWithBlock(nullptr); });
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("Unpairing device " + pairingID.UUIDString()));
    EXPECT_TRUE(log().contains("no recovery manager after the switch"));
    log().clear();
    bool busy = true;
    onDaemonQueue([&] { busy = daemon->unpairIfNeededWithBlock(nullptr); });
    EXPECT_FALSE(log().contains("Skipping redundant call to unpairIfNeededWithBlock"));
    EXPECT_FALSE(busy);
}

TEST_F(VXPairingDaemonRecoveryTest, AClientUnpairWhilePairingStartsTheRecoveryAtOnce) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    runUntilIdle();
    auto pairing = holdIdleSettle();  // the settle waits: only the operation itself can start the unpair
    log().clear();
    onDaemonQueue([&] { daemon->qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(pairingID, {}, nullptr); });
    EXPECT_TRUE(log().containsLine("Unpairing device " + pairingID.UUIDString()));
    pairing.reset();
    runUntilIdle();
    EXPECT_FALSE(holds(pairingID));
}

TEST_F(VXPairingDaemonRecoveryTest, InStoreModeARequestOnTheActiveWatchIsStillCarriedOut) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    runUntilIdle();
    setStoreMode(true);
    log().clear();
    onDaemonQueue([&] {
        daemon->activeRecoveryManager()->setRecoveryRequested(true);
        EXPECT_TRUE(daemon->unpairIfNeededWithBlock(nullptr));
    });
    EXPECT_TRUE(log().containsLine("Unpairing device " + pairingID.UUIDString()));
    runUntilIdle();
    EXPECT_FALSE(holds(pairingID));
    setStoreMode(false);
}

TEST_F(VXPairingDaemonRecoveryTest, BecomingActiveAndBeginningTearDownThePairing) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    const KQUUID other = seed({"Other", true});
    runUntilIdle();
    auto manager = daemon->activeRecoveryManager();
    onDaemonQueue([&] {
        daemon->pairingClients()->addObject(VXRecoveryManager::init());  // any holder
        daemon->recoveryManagerActiveStateDidChange(manager, false);
    });
    EXPECT_EQ(daemon->recoveryStatusCodeVote(), nullptr);  // only the active state counts
    onDaemonQueue([&] { daemon->recoveryManagerActiveStateDidChange(manager, true); });
    EXPECT_NE(daemon->recoveryStatusCodeVote(), nullptr);
    EXPECT_EQ(daemon->pairingStatusCodeVote(), nullptr);
    EXPECT_EQ(daemon->pairingTransaction(), nullptr);
    bool empty = true;
    daemon->pairingClients()->enumerateObjects([&](const auto&) { empty = false; });
    EXPECT_TRUE(empty);

    log().clear();
    neighbours->tethra->calls.clear();
    onDaemonQueue([&] { daemon->recoveryManagerDidBeginRecovery(manager); });
    EXPECT_TRUE(daemon->isPairedWhenUnpairing());
    EXPECT_EQ(neighbours->tethra->calls, std::vector<std::string>{"reset nil"});
    EXPECT_EQ(daemon->qlxService(), nullptr);
    EXPECT_EQ(daemon->qlxServiceCloud(), nullptr);
    // Another paired watch keeps the trigger file.
    EXPECT_TRUE(log().containsLine("Not going to delete the unpair trigger file."));
    EXPECT_TRUE(triggerFileExists());
    auto record = daemon->collection()->objectForKeyedSubscript(pairingID);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->isPaired());
    EXPECT_TRUE(record->valueForProperty(VXDevicePropertyLastPairingError).isNil());
    EXPECT_EQ(daemon->pairingAttemptCounter(), 0u);  // a paired watch files no report

    // The end without a device ID deletes nothing and drops the vote.
    auto anonymous = VXRecoveryManager::init();
    onDaemonQueue([&] { daemon->recoveryManagerDidEndRecovery(anonymous); });
    EXPECT_TRUE(log().containsLine("recoveryManagerDidEndRecovery no deviceID in recovery manager so not deleting anything"));
    EXPECT_EQ(daemon->recoveryStatusCodeVote(), nullptr);
    EXPECT_TRUE(holds(other));
}

TEST_F(VXPairingDaemonRecoveryTest, AFailedPairingIsRecordedOnceWithItsErrorAndTheLastWatchTakesTheTriggerFile) {
    // Launched paired (a pairing state would be unwound by the launch), then pairing again.
    startWithLinkedWatch(KQUUID::random(), "paired");
    auto state = daemon->activeMachine()->state();
    state->setCurrentStateName(std::string("configure"));
    state->setPairingReport(VXPairingReport::init());
    state->setPairingError(vxGetPairingError(19));
    ASSERT_TRUE(state->pairingReport()->shouldFilePairingReport());
    auto manager = daemon->activeRecoveryManager();
    manager->addRecoveryStep(VXRecoveryStepRemoteUnpair::init());
    std::vector<std::shared_ptr<VXPairingReport>> filed;
    VXStateMachineState::setReportSubmitter([&](const std::shared_ptr<VXPairingReport>& report) { filed.push_back(report); });
    log().clear();
    std::shared_ptr<const VXDevice> record;
    // Read at once: the record goes soon after, with the machine that held it.
    onDaemonQueue([&] {
        daemon->recoveryManagerDidBeginRecovery(manager);
        record = daemon->collection()->objectForKeyedSubscript(pairingID);
    });
    EXPECT_FALSE(daemon->isPairedWhenUnpairing());
    EXPECT_EQ(daemon->pairingAttemptCounter(), 1u);
    runUntilIdle();
    VXStateMachineState::setReportSubmitter(nullptr);
    ASSERT_EQ(filed.size(), 1u);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->isPaired());
    EXPECT_FALSE(record->valueForProperty(VXDevicePropertyLastPairingError).isNil());
    auto step = std::dynamic_pointer_cast<VXRecoveryStepRemoteUnpair>(
        manager->objectForKeyedSubscript(VXRecoveryStepRemoteUnpair::kqClass()));
    ASSERT_TRUE(step);
    EXPECT_EQ(step->pairingErrorCode(), 19u);
    EXPECT_TRUE(log().containsLine("Going to delete the unpair trigger file!"));
    EXPECT_FALSE(triggerFileExists());
}

// The watch's own unpair request; each case is a launch of its own.
const KQUUID kWatchBluetoothID = KQUUID::random();
const KQUUID kStrangerBluetoothID = KQUUID::random();
struct WatchRequestCase {
    const char* name;
    const char* stateName;
    const char* advertisedName;
    bool obliterate, brick;
    std::optional<KQUUID> sender;  // none: no sender
    bool presetError;
    std::optional<int32_t> failureCode;
    bool carriedOut, obliterates, bricks;
    int64_t pairingError;  // 0: none set; -1: the report holds the watch's error instead
};
class VXPairingDaemonWatchRequestTest : public VXPairingDaemonTest, public testing::WithParamInterface<WatchRequestCase> {};

TEST_P(VXPairingDaemonWatchRequestTest, TheWatchsUnpairRequest) {
    const WatchRequestCase c = GetParam();
    startWithLinkedWatch(kWatchBluetoothID, "paired");
    auto state = daemon->activeMachine()->state();
    state->setCurrentStateName(std::string(c.stateName));
    state->setAdvertisedName(std::string("Watch"));
    state->setPairingReport(VXPairingReport::init());
    if (c.presetError) state->setPairingError(vxGetPairingError(3));
    // The step object itself: the unpair that follows may run it and drop it from the list.
    auto step = VXRecoveryStepRemoteUnpair::init();
    daemon->activeRecoveryManager()->addRecoveryStep(step);
    auto protobuf = QLXProtobuf::init();
    auto context = QLXMessageContext::init();
    context->setOutgoingResponseIdentifier(KQUUID::random().UUIDString());
    protobuf->setContext(context);
    auto message = VXRemoteObjectMessage::initWithProtobufAndQLXBTUUID(protobuf, c.sender);
    log().clear();
    KQErrorRef error;
    // The error is read at once: the unpair that follows reloads the machine.
    onDaemonQueue([&] {
        daemon->remoteObjectReceivedUnpairRequest(nullptr, std::string(c.advertisedName), c.obliterate, c.brick,
                                                  false, c.failureCode, std::string("timeout"), message, c.sender);
        error = state->pairingError();
    });
    EXPECT_EQ(log().contains("QLX unpair message- enhanced recovery triggered"), c.carriedOut);
    EXPECT_EQ(step->isObliterationEnabled(), c.obliterates);
    EXPECT_EQ(step->isBrickEnabled(), c.bricks);
    if (c.pairingError >= 0) {
        EXPECT_EQ(error ? error->code() : 0, c.pairingError);
    } else {
        EXPECT_TRUE(state->isPairingErrorSet());
    }
    EXPECT_EQ(log().containsLine("pairing failure code returned from paired device: 7/timeout"), c.pairingError == -1);
    EXPECT_EQ(log().contains("which is not the watch being paired; ignored"), c.sender == kStrangerBluetoothID);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, VXPairingDaemonWatchRequestTest,
    testing::Values(
        WatchRequestCase{"pairedWithoutObliterate", "paired", "Watch", false, false, std::nullopt, false, 7, true, true,
                         false, 0},
        WatchRequestCase{"brickAloneFromTheWatch", "paired", "Watch", false, true, kWatchBluetoothID, false, 7, true,
                         true, true, 0},
        WatchRequestCase{"anotherName", "paired", "Stranger", true, false, std::nullopt, false, 7, false, false, false,
                         0},
        WatchRequestCase{"aStrangersSender", "paired", "Watch", true, false, kStrangerBluetoothID, false, 7, false,
                         false, false, 0},
        WatchRequestCase{"notYetPaired", "configure", "Watch", false, false, std::nullopt, false, std::nullopt, true,
                         false, false, 15},
        WatchRequestCase{"notYetPairedWithTheWatchsCode", "configure", "Watch", false, false, std::nullopt, false, 7,
                         true, false, false, -1},
        WatchRequestCase{"notYetPairedErrorAlreadySet", "configure", "Watch", false, false, std::nullopt, true, 7, true,
                         false, false, 3}),
    [](const testing::TestParamInfo<WatchRequestCase>& info) { return std::string(info.param.name); });

TEST_F(VXPairingDaemonRecoveryTest, AClientUnpairsTheOnlyWatchToTheEnd) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    ASSERT_TRUE(triggerFileExists());
    const int didUnpair = KQKelpra::registerCheck(VXPairedDeviceRegistryDeviceDidUnpairKelpraNotification);
    bool changed = false;
    KQKelpra::check(didUnpair, &changed);
    auto client = connect({{VXRegistryEntitlementPairUnpairObliterate, true}});
    std::vector<KQErrorRef> answers;
    client->qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(pairingID, {},
                                                               [&](KQErrorRef e) { answers.push_back(e); });
    runUntilIdle();
    EXPECT_EQ(answers, std::vector<KQErrorRef>{nullptr});
    EXPECT_FALSE(holds(pairingID));
    KQKelpra::check(didUnpair, &changed);
    EXPECT_TRUE(changed);
    KQKelpra::cancel(didUnpair);
    EXPECT_FALSE(triggerFileExists());
    EXPECT_EQ(daemon->statusCode(), VXPairedDeviceRegistryStatusCodeReady);
    EXPECT_EQ(daemon->lastUnpairReason(), 0u);
}

TEST_F(VXPairingDaemonRecoveryTest, ARequestLeftByAnEarlierRunIsCarriedOutAtTheFirstSettle) {
    seedTriggerFile();
    daemon = VXPairingDaemon::initWithNeighbours(neighbours);
    const KQUUID kept = seed({"Kept", true, true}), flagged = seed({"Flagged", true});
    auto keptMachine = VXStateMachine::init();
    keptMachine->state()->setCurrentStateName("paired");
    keptMachine->state()->setDeviceID(kept);
    seedActiveSlot(keptMachine);
    request(flagged);
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("Unpairing device " + flagged.UUIDString()));
    EXPECT_FALSE(holds(flagged));
    EXPECT_TRUE(holds(kept));
    EXPECT_TRUE(triggerFileExists());
}

}  // namespace
