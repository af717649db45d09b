#include "registry/statemachine/VXPairingStates.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXRecoveryStep.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineNames.h"
#include "registry/statemachine/tests/VXStateMachineTestSupport.h"
#include "registry/statemachine/VXStateTimer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RecordingRecovery : public VXRecoveryRequesting {
public:
    void setRecoveryRequested(bool requested) override { requests.push_back(requested); }
    void addRecoveryStep(const std::shared_ptr<VXRecoveryStep>& step) override { steps.push_back(step->className()); }
    std::vector<bool> requests;
    std::vector<std::string> steps;
};

// The daemon controller: follow-up events hop to the registry daemon queue,
// and every call the states make is journaled.
class FakeController : public KQObject, public VXQueuedEventsDelegate {
    KQ_CLASS(FakeController, KQObject)

public:
    static std::shared_ptr<FakeController> make() { return std::shared_ptr<FakeController>(new FakeController()); }

    void forceEndAdvertising() override { calls.push_back("forceEndAdvertising"); }
    void forceEndDiscovery() override { calls.push_back("forceEndDiscovery"); }
    void enableDaemons() override { calls.push_back("enableDaemons"); }
    void setIsPairedWithPairingIDWithCompletion(bool paired, const KQUUID& pairingID, Completion completion) override {
        calls.push_back(std::string("setIsPaired:") + (paired ? "true" : "false"));
        pairedID = pairingID;
        completion();
    }
    void notifyStateChangedWithCompletion(Completion completion) override {
        if (completion) completion();
    }
    void QLXLocalPairingSetupCompletedWithBlock(std::function<void(bool)> block) override {
        calls.push_back("QLXLocalPairingSetupCompletedWithBlock");
        localPairingBlock = std::move(block);
    }
    void clearStateMachineTimeouts() override { calls.push_back("clearStateMachineTimeouts"); }
    void displayRunZizaziDialog() override { calls.push_back("displayRunZizaziDialog"); }
    void requestTrovikTransitionToCompatibilityState(uint16_t) override {}
    std::shared_ptr<VXRecoveryRequesting> sharedRecoveryManager() override { return recovery; }
    void startRecovery() override { calls.push_back("startRecovery"); }
    std::string _pathToVeskaRegistryStateDirectory() override { return "/var/owner/Library/DeviceRegistry"; }
    int64_t maxPairingCompatibilityVersion() override { return 20; }
    void clearPairingTransaction() override { calls.push_back("clearPairingTransaction"); }
    bool isDeviceUnlocked() override { return unlocked; }
    void clearRedisplayRunZizaziAlertTimer() override { calls.push_back("clearRedisplayRunZizaziAlertTimer"); }
    void pushVersion4CompatibilityMessageIfNeeded() override { calls.push_back("pushVersion4CompatibilityMessageIfNeeded"); }

    void attach(const std::shared_ptr<VXStateMachine>& machine) {
        machine_ = machine;
        machine->setDelegate(std::static_pointer_cast<FakeController>(shared_from_this()));
    }
    size_t count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

    std::shared_ptr<RecordingRecovery> recovery = std::make_shared<RecordingRecovery>();
    std::vector<std::string> calls;
    std::function<void(bool)> localPairingBlock;
    KQUUID pairedID;
    bool unlocked = true;

private:
    FakeController() = default;
};

// The Bluetooth pairing facade: holds the machine in its states until it lets go.
class PuppetFacade : public KQObject, public VXStateMachinePuppetDelegate {
    KQ_CLASS(PuppetFacade, KQObject)

public:
    static std::shared_ptr<PuppetFacade> make() { return std::shared_ptr<PuppetFacade>(new PuppetFacade()); }
    void stateMachineDidReceiveEvent(const std::shared_ptr<VXStateMachine>&, const std::string&) override {}

private:
    PuppetFacade() = default;
};

class VXPairingStatesTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        VXRegisterPairingStates();
        controller = FakeController::make();
    }

    std::shared_ptr<VXStateMachine> running() {
        auto machine = VXStateMachine::init();
        controller->attach(machine);
        machine->resume();
        runUntilIdle();
        controller->calls.clear();
        return machine;
    }
    std::shared_ptr<VXStateMachine> restoredIn(const std::string& name) {
        auto original = VXStateMachine::init();
        original->state()->setCurrentStateName(name);
        auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(original), nullptr);
        EXPECT_TRUE(data);
        auto machine = KQKeyedUnarchiver::unarchivedObjectOfClass(VXStateMachine::kqClass(), data.value_or(KQData{}),
                                                                   nullptr)
                           .objectAs<VXStateMachine>();
        EXPECT_NE(machine, nullptr);
        controller->attach(machine);
        return machine;
    }
    void raise(const std::string& event) {
        controller->processEvent(event);
        runUntilIdle();
    }
    // Unpaired, then held by the facade in its last Bluetooth state and let go.
    std::shared_ptr<VXStateMachine> throughBluetooth(bool mismatch = false, int64_t remoteVersion = 0) {
        auto machine = running();
        raise(VXStateMachineEventQIPCCompanionOOBPairRequest);
        EXPECT_EQ(machine->state()->currentStateName(), VXStateNameBluetoothDiscovering);
        machine->setPuppetStateWithDelegate(VXStateNameCompleteBTQLXPairing, facade);
        machine->state()->setIsPairingVersionMismatched(mismatch);
        machine->state()->setRemotePairingVersion(remoteVersion);
        machine->exitPuppetModeWithEvent(VXStateMachineEventTethraJumpToCheckState);
        runUntilIdle();
        return machine;
    }
    static std::string stateOf(const std::shared_ptr<VXStateMachine>& machine) {
        return machine->state()->currentStateName().value_or("(none)");
    }
    static int64_t errorCode(const std::shared_ptr<VXStateMachine>& machine) {
        auto error = machine->state()->pairingError();
        return error ? error->code() : -1;
    }

    std::shared_ptr<FakeController> controller;
    std::shared_ptr<PuppetFacade> facade = PuppetFacade::make();
};

TEST_F(VXPairingStatesTest, MainRoadPairsAndRegistersTheRecoveryStepsInOrder) {
    auto machine = throughBluetooth();
    EXPECT_EQ(stateOf(machine), VXStateNameConfigure);
    const KQUUID watch = KQUUID::random();
    machine->state()->setDeviceID(watch);
    machine->state()->setOperationOOBKey(KQData{1, 2, 3});

    raise(VXStateMachineEventQIPCActivationComplete);
    EXPECT_EQ(stateOf(machine), VXStateNameEnablingDaemons);
    EXPECT_TRUE(machine->isAlmostPaired());
    raise(VXStateMachineEventDaemonsEnabled);
    EXPECT_EQ(stateOf(machine), VXStateNameFinalizePairing);
    ASSERT_TRUE(controller->localPairingBlock);

    controller->localPairingBlock(true);
    EXPECT_EQ(stateOf(machine), VXStateNameFinalizePairing);  // the answer hops to the daemon queue first
    runUntilIdle();
    EXPECT_EQ(stateOf(machine), VXStateNamePaired);
    EXPECT_EQ(controller->pairedID, watch);
    EXPECT_FALSE(machine->state()->operationOOBKey());
    EXPECT_FALSE(machine->state()->isPairingErrorSet());

    EXPECT_THAT(controller->recovery->steps,
                ElementsAre("VXRecoveryStepObliterate", "VXRecoveryStepDeleteAccounts", "VXRecoveryStepBackup",
                            "VXRecoveryStepDisableDaemons", "VXRecoveryStepNimbrelDeletePaymentCards",
                            "VXRecoveryStepTriggerHealthSync"));
    EXPECT_THAT(controller->calls,
                ElementsAre("enableDaemons", "pushVersion4CompatibilityMessageIfNeeded",
                            "QLXLocalPairingSetupCompletedWithBlock", "setIsPaired:true", "clearPairingTransaction",
                            "clearPairingTransaction"));  // the completion's, then paired's entry
}

TEST_F(VXPairingStatesTest, UnpairedTakesThePasscodeRequestsWatchAndEndsBluetoothWork) {
    auto machine = VXStateMachine::init();
    controller->attach(machine);
    machine->state()->setIsBluetoothOn(true);
    machine->state()->setDeviceID(KQUUID::random());
    machine->resume();
    EXPECT_THAT(controller->calls, ElementsAre("clearStateMachineTimeouts", "forceEndAdvertising", "forceEndDiscovery"));
    EXPECT_FALSE(machine->state()->deviceID());

    const KQUUID requested = KQUUID::random();
    machine->state()->setQipcPairRequestDeviceID(requested);
    raise(VXStateMachineEventQIPCCompanionPasscodePairRequest);
    EXPECT_EQ(stateOf(machine), VXStateNameBluetoothDiscovering);
    EXPECT_EQ(machine->state()->deviceID(), requested);
}

TEST_F(VXPairingStatesTest, CompatibilityCheckNeverStaysCurrent) {
    struct Case {
        bool mismatch;
        int64_t remoteVersion;
        const char* expected;
        int64_t error;
    };
    for (const Case& c : {Case{false, 99, VXStateNameConfigure, -1},
                          Case{true, 20, VXStateNameCompatibilityUpdateState, -1},
                          Case{true, -3, VXStateNameCompatibilityUpdateState, -1},
                          Case{true, 21, VXStateNameTriggerRecoveryManager, 25}}) {
        SCOPED_TRACE(c.remoteVersion);
        controller->recovery->steps.clear();
        auto machine = throughBluetooth(c.mismatch, c.remoteVersion);
        EXPECT_EQ(stateOf(machine), c.expected);
        EXPECT_EQ(errorCode(machine), c.error);
        EXPECT_EQ(controller->count("startRecovery"), c.error == 25 ? 1u : 0u);
        controller->calls.clear();
    }
}

TEST_F(VXPairingStatesTest, CompatibilityUpdateWaitsForTheConfigureRequestAndChecksAgain) {
    auto machine = throughBluetooth(true, 5);
    ASSERT_EQ(stateOf(machine), VXStateNameCompatibilityUpdateState);
    machine->state()->setIsPairingVersionMismatched(false);
    raise(VXStateMachineEventQIPCPairingModeRequestConfigure);
    EXPECT_EQ(stateOf(machine), VXStateNameConfigure);
}

TEST_F(VXPairingStatesTest, EnablingDaemonsGoesOnToFinalizeAfterItsTimeout) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        KQPreferences::sharedInstance()->setValueForKey(VXRegistryPreferencesDomain, VXExtendedPairingTimersKey,
                                                        extended);
        auto machine = throughBluetooth();
        raise(VXStateMachineEventQIPCPairingModeRequestNormal);
        ASSERT_EQ(stateOf(machine), VXStateNameEnablingDaemons);
        const double limit = extended ? 20 : 10;
        advance(limit - 0.1);
        EXPECT_EQ(stateOf(machine), VXStateNameEnablingDaemons);
        advance(0.1);
        EXPECT_EQ(stateOf(machine), VXStateNameFinalizePairing);
        EXPECT_FALSE(machine->state()->isPairingErrorSet());
    }
}

TEST_F(VXPairingStatesTest, FailedLocalPairingLeadsToRecovery) {
    auto machine = throughBluetooth();
    raise(VXStateMachineEventQIPCActivationComplete);
    raise(VXStateMachineEventDaemonsEnabled);
    ASSERT_TRUE(controller->localPairingBlock);
    controller->localPairingBlock(false);
    runUntilIdle();
    EXPECT_EQ(stateOf(machine), VXStateNameTriggerRecoveryManager);
    EXPECT_EQ(controller->count("startRecovery"), 1u);
    EXPECT_EQ(controller->count("setIsPaired:true"), 0u);
    EXPECT_TRUE(log().contains("starting enhanced recovery"));
}

TEST_F(VXPairingStatesTest, PairedFollowsTheVersionMismatchWithinOneSwitchAndBack) {
    auto machine = restoredIn(VXStateNameFinalizePairing);
    machine->state()->setStartupEventQueue(std::nullopt);  // running, not resuming
    machine->state()->setIsPairingVersionMismatched(true);
    machine->_switchStateEvent(VXStateNamePaired, VXStateMachineEventQlxLocalPairingSetupCompleted);
    EXPECT_EQ(stateOf(machine), VXStateNamePairedCompatibilityUpdateState);

    machine->state()->setIsPairingVersionMismatched(false);
    raise(VXStateMachineEventPairingVersionMatched);
    EXPECT_EQ(stateOf(machine), VXStateNamePaired);

    // Entered with matching versions, the update state resolves itself at once.
    raise(VXStateMachineEventPairingVersionMismatch);
    EXPECT_EQ(stateOf(machine), VXStateNamePaired);
}

TEST_F(VXPairingStatesTest, RunTheCompanionAppDialogIsAskedOnceAndOnlyAfterUnlock) {
    auto machine = restoredIn(VXStateNamePaired);
    machine->resume();
    runUntilIdle();
    machine->state()->setIsPairingVersionMismatched(true);
    controller->unlocked = false;
    raise(VXStateMachineEventPairingVersionMismatch);
    EXPECT_EQ(stateOf(machine), VXStateNamePairedCompatibilityUpdateState);
    EXPECT_EQ(controller->count("displayRunZizaziDialog"), 0u);
    EXPECT_FALSE(machine->state()->lastCompatibilityDialogDisplayDate());

    controller->unlocked = true;
    raise(VXStateMachineEventRedisplayRunZizaziDialog);
    EXPECT_EQ(controller->count("displayRunZizaziDialog"), 1u);
    EXPECT_TRUE(machine->state()->lastCompatibilityDialogDisplayDate());
    raise(VXStateMachineEventRedisplayRunZizaziDialog);
    EXPECT_EQ(controller->count("displayRunZizaziDialog"), 1u);
    EXPECT_EQ(controller->count("clearRedisplayRunZizaziAlertTimer"), 2u);
}

TEST_F(VXPairingStatesTest, RestartedOnARestoredMachineRecoversOnlyFromPairingWork) {
    struct Case {
        const char* state;
        const char* after;
        int64_t error;
    };
    for (const Case& c : {
             Case{VXStateNameConfigure, VXStateNameTriggerRecoveryManager, 11},
             Case{VXStateNameEnablingDaemons, VXStateNameTriggerRecoveryManager, 11},
             Case{VXStateNameFinalizePairing, VXStateNameTriggerRecoveryManager, -1},
             Case{VXStateNameBluetoothDiscovering, VXStateNameTriggerRecoveryManager, -1},
             Case{VXStateNameBluetoothAdvertising, VXStateNameTriggerRecoveryManager, -1},
             Case{VXStateNameCompleteBTQLXPairing, VXStateNameTriggerRecoveryManager, 11},
             Case{VXStateNameMigrationCheckState, VXStateNameTriggerRecoveryManager, -1},
             Case{VXStateNameTriggerRecoveryManager, VXStateNameTriggerRecoveryManager, -1},
             Case{VXStateNamePaired, VXStateNamePaired, -1},
             Case{VXStateNamePairedCompatibilityUpdateState, VXStateNamePairedCompatibilityUpdateState, -1},
             Case{VXStateNamePairedConfigureState, VXStateNamePairedConfigureState, -1},
             Case{VXStateNameCompatibilityUpdateState, VXStateNameCompatibilityUpdateState, -1},
             Case{VXStateNameUnpaired, VXStateNameUnpaired, -1},
         }) {
        SCOPED_TRACE(c.state);
        controller->calls.clear();
        auto machine = restoredIn(c.state);
        machine->resume();
        runUntilIdle();
        EXPECT_EQ(stateOf(machine), c.after);
        EXPECT_EQ(errorCode(machine), c.error);
        const bool recovers = std::string(c.after) == VXStateNameTriggerRecoveryManager;
        EXPECT_EQ(controller->count("startRecovery"), recovers ? 1u : 0u);
    }
}

TEST_F(VXPairingStatesTest, ExitMapsRecordTheFirstFailureOnly) {
    auto machine = throughBluetooth();
    raise(VXStateMachineEventQIPCAbortPairing);
    EXPECT_EQ(stateOf(machine), VXStateNameTriggerRecoveryManager);
    EXPECT_EQ(errorCode(machine), 19);

    machine = throughBluetooth();
    machine->state()->setPairingError(vxGetPairingError(8));
    raise(VXStateMachineEventDiskFull);
    EXPECT_EQ(stateOf(machine), VXStateNameTriggerRecoveryManager);
    EXPECT_EQ(errorCode(machine), 8);
}

}  // namespace
