#include "registry/statemachine/VXStateMachine.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"
#include "platform/fs/KQPlistCodec.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXStateMachineNames.h"
#include "registry/statemachine/tests/VXStateMachineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Journal of entry and exit actions, shared by the test kinds.
std::vector<std::string> gActions;
std::function<void(const std::string& state, const std::string& event)> gEntryHook;

// A configurable kind; the engine only sees the overrides.
class VXTestState : public VXState {
    KQ_CLASS(VXTestState, VXState)

public:
    struct Behaviour {
        std::string name;
        std::optional<VXStateTransitionTable> table = VXStateTransitionTable{};
        double timeout = -1;
        std::optional<std::string> globalTimeout = std::nullopt;
        double localWithGlobal = -1;
        std::optional<std::string> entryResult = std::nullopt;
    };
    static VXStateRef make(Behaviour behaviour) { return std::shared_ptr<VXTestState>(new VXTestState(std::move(behaviour))); }

    const VXStateTransitionTable* eventStateTransitionTable() const override {
        return behaviour_.table ? &*behaviour_.table : nullptr;
    }
    double timeout() const override { return behaviour_.timeout; }
    std::optional<std::string> globalTimeoutEvent() const override { return behaviour_.globalTimeout; }
    double inAdditionToAGlobalTimeoutHeresALocalTimeout() const override { return behaviour_.localWithGlobal; }
    std::optional<std::string> entryEvent(const std::shared_ptr<VXStateMachineState>&,
                                          const std::string& event) const override {
        gActions.push_back("entry:" + behaviour_.name + ":" + event);
        if (gEntryHook) gEntryHook(behaviour_.name, event);
        return behaviour_.entryResult;
    }
    void exitEvent(const std::shared_ptr<VXStateMachineState>&, const std::string& event) const override {
        gActions.push_back("exit:" + behaviour_.name + ":" + event);
    }
    std::string stateName() const override { return behaviour_.name; }

private:
    explicit VXTestState(Behaviour behaviour) : behaviour_(std::move(behaviour)) {}
    Behaviour behaviour_;
};

std::vector<VXStateRef> testKinds() {
    using S = VXTestState::Behaviour;
    return {
        VXTestState::make(S{.name = "unpaired",
                            .table = VXStateTransitionTable{{"go", "alpha"},
                                                            {"chain", "chainStart"},
                                                            {"toMissing", "nowhere"},
                                                            {"toKindless", "companionBackup"},
                                                            {"toGlobal", "globalState"},
                                                            {"toNoTable", "noTable"}}}),
        VXTestState::make(S{.name = "alpha", .table = VXStateTransitionTable{{"back", "unpaired"},
                                                                             {"timeout", "unpaired"}},
                            .timeout = 10}),
        VXTestState::make(S{.name = "chainStart", .entryResult = "chainMiddle"}),
        VXTestState::make(S{.name = "chainMiddle", .entryResult = "alpha"}),
        VXTestState::make(S{.name = "enablingDaemons",
                            .table = VXStateTransitionTable{{"restarted", "triggerRecoveryManager"}},
                            .timeout = 10}),
        VXTestState::make(S{.name = "triggerRecoveryManager",
                            .table = VXStateTransitionTable{{"restarted", "triggerRecoveryManager"}}}),
        VXTestState::make(S{.name = "bluetoothDiscovering",
                            .table = VXStateTransitionTable{{"tethraJumpToCheckState", "alpha"}}}),
        VXTestState::make(S{.name = "globalState",
                            .table = VXStateTransitionTable{{"globalTimeout", "afterGlobal"}, {"next", "afterGlobal"}},
                            .timeout = 30,
                            .globalTimeout = "globalTimeout",
                            .localWithGlobal = 5}),
        VXTestState::make(S{.name = "afterGlobal",
                            .table = VXStateTransitionTable{{"again", "globalState"}},
                            .timeout = 40,
                            .globalTimeout = "globalTimeout"}),
        VXTestState::make(S{.name = "noTable", .table = std::nullopt}),
    };
}

class FakeRecoveryManager : public VXRecoveryRequesting {
public:
    void setRecoveryRequested(bool requested) override { requests.push_back(requested); }
    std::vector<bool> requests;
};

// The daemon controller as the machine sees it: follow-up events hop to the
// registry daemon queue, and every notification records the archived name.
class FakeDaemon : public KQObject, public VXQueuedEventsDelegate {
    KQ_CLASS(FakeDaemon, KQObject)

public:
    static std::shared_ptr<FakeDaemon> make() { return std::shared_ptr<FakeDaemon>(new FakeDaemon()); }

    void forceEndAdvertising() override {}
    void forceEndDiscovery() override {}
    void enableDaemons() override {}
    void setIsPairedWithPairingIDWithCompletion(bool, const KQUUID&, Completion) override {}
    void notifyStateChangedWithCompletion(Completion completion) override {
        auto machine = machine_.lock();
        notifiedNames.push_back(machine ? machine->state()->currentStateName().value_or("(none)") : "(gone)");
        if (completion) completion();
    }
    void QLXLocalPairingSetupCompletedWithBlock(std::function<void(bool)>) override {}
    void clearStateMachineTimeouts() override {}
    void displayRunZizaziDialog() override {}
    void requestTrovikTransitionToCompatibilityState(uint16_t state) override { compatibilityRequests.push_back(state); }
    std::shared_ptr<VXRecoveryRequesting> sharedRecoveryManager() override { return recovery; }
    void startRecovery() override {}
    std::string _pathToVeskaRegistryStateDirectory() override { return "/var/owner/Library/DeviceRegistry"; }
    int64_t maxPairingCompatibilityVersion() override { return 20; }
    void clearPairingTransaction() override {}
    bool isDeviceUnlocked() override { return true; }
    void clearRedisplayRunZizaziAlertTimer() override {}
    void pushVersion4CompatibilityMessageIfNeeded() override {}

    void attach(const std::shared_ptr<VXStateMachine>& machine) {
        machine_ = machine;
        machine->setDelegate(std::static_pointer_cast<FakeDaemon>(shared_from_this()));
    }

    std::shared_ptr<FakeRecoveryManager> recovery = std::make_shared<FakeRecoveryManager>();
    std::vector<std::string> notifiedNames;
    std::vector<uint16_t> compatibilityRequests;

private:
    FakeDaemon() = default;
};

class FakePuppet : public KQObject, public VXStateMachinePuppetDelegate {
    KQ_CLASS(FakePuppet, KQObject)

public:
    static std::shared_ptr<FakePuppet> make() { return std::shared_ptr<FakePuppet>(new FakePuppet()); }
    void stateMachineDidReceiveEvent(const std::shared_ptr<VXStateMachine>&, const std::string& event) override {
        events.push_back(event);
    }
    std::vector<std::string> events;

private:
    FakePuppet() = default;
};

class VXStateMachineTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        gActions.clear();
        gEntryHook = nullptr;
        VXStateMachine::setStateKindProvider(&testKinds);
        daemon = FakeDaemon::make();
    }
    void TearDown() override {
        gEntryHook = nullptr;
        KQTestEnvironment::TearDown();
    }

    std::shared_ptr<VXStateMachine> makeMachine(std::shared_ptr<VXStateMachine> machine = VXStateMachine::init()) {
        daemon->attach(machine);
        return machine;
    }
    std::shared_ptr<VXStateMachine> runningMachine() {
        auto machine = makeMachine();
        machine->resume();
        runUntilIdle();
        gActions.clear();
        daemon->notifiedNames.clear();
        return machine;
    }
    // Events from outside arrive through the daemon's queue hop.
    void raise(const std::string& event) {
        daemon->processEvent(event);
        runUntilIdle();
    }
    static KQData archive(const std::shared_ptr<VXStateMachine>& machine) {
        KQErrorRef error;
        auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(machine), &error);
        EXPECT_TRUE(data) << (error ? error->description() : "");
        return data.value_or(KQData{});
    }
    static std::shared_ptr<VXStateMachine> unarchive(const KQData& data, KQErrorRef* error = nullptr) {
        return KQKeyedUnarchiver::unarchivedObjectOfClass(VXStateMachine::kqClass(), data, error)
            .objectAs<VXStateMachine>();
    }
    std::shared_ptr<VXStateMachine> restoredIn(const std::string& name) {
        auto original = VXStateMachine::init();
        original->state()->setCurrentStateName(name);
        auto machine = unarchive(archive(original));
        EXPECT_NE(machine, nullptr);
        return makeMachine(machine);
    }

    std::shared_ptr<FakeDaemon> daemon;
};

// --- start-up

TEST_F(VXStateMachineTest, FreshMachineResumesIntoUnpairedThroughFreshStart) {
    auto machine = makeMachine();
    EXPECT_FALSE(machine->state()->currentStateName());
    machine->resume();
    EXPECT_THAT(gActions, ElementsAre("entry:unpaired:freshStart"));
    EXPECT_EQ(machine->state()->currentStateName(), "unpaired");
    EXPECT_EQ(machine->currentState()->stateName(), "unpaired");
    EXPECT_EQ(machine->timer(), nullptr);  // no timeout declared
    EXPECT_THAT(daemon->compatibilityRequests, ElementsAre(0));
    // Before the entry the archive still names no state; after it, "unpaired".
    EXPECT_THAT(daemon->notifiedNames, ElementsAre("(none)", "unpaired"));
    runUntilIdle();  // the closing notification is queued
    EXPECT_THAT(daemon->notifiedNames, ElementsAre("(none)", "unpaired", "unpaired"));
    EXPECT_TRUE(log().contains("State machine started up: Queued events processed, now at state unpaired."));

    machine->resume();  // a running machine ignores it
    EXPECT_THAT(gActions, ElementsAre("entry:unpaired:freshStart"));
}

TEST_F(VXStateMachineTest, RestoredMachineEntersItsStateWithoutEntryThenHandlesRestarted) {
    auto machine = restoredIn("enablingDaemons");
    machine->resume();
    EXPECT_THAT(gActions, ElementsAre("exit:enablingDaemons:restarted", "entry:triggerRecoveryManager:restarted"));
    EXPECT_EQ(machine->state()->currentStateName(), "triggerRecoveryManager");
}

TEST_F(VXStateMachineTest, RestoredStateRestartsItsLocalTimeoutInFull) {
    auto machine = restoredIn("alpha");
    advance(7);  // time that passed before the restart does not count
    machine->resume();
    EXPECT_TRUE(log().contains("Ignoring unmatched event restarted (in state alpha)"));
    ASSERT_NE(machine->timer(), nullptr);
    EXPECT_EQ(machine->timer()->name(), "alpha");
    advance(9.9);
    EXPECT_EQ(machine->state()->currentStateName(), "alpha");
    advance(0.1);
    EXPECT_EQ(machine->state()->currentStateName(), "unpaired");
    EXPECT_THAT(gActions, ElementsAre("exit:alpha:timeout", "entry:unpaired:timeout"));
}

TEST_F(VXStateMachineTest, StartupEventsReplayAfterRestartHandlingInOrderAndBadPINCountsOnce) {
    auto machine = makeMachine();
    machine->processEvent(VXStateMachineEventBluetoothPairBadPINFailure);
    machine->processEvent("go");
    machine->processEvent("back");
    EXPECT_TRUE(log().contains("State machine starting up: Enqueuing event go"));
    EXPECT_THAT(gActions, IsEmpty());
    EXPECT_EQ(machine->state()->pairingReport()->incorrectPINcount(), 1u);

    machine->resume();
    EXPECT_THAT(gActions, ElementsAre("entry:unpaired:freshStart", "exit:unpaired:go", "entry:alpha:go",
                                      "exit:alpha:back", "entry:unpaired:back"));
    EXPECT_EQ(machine->state()->pairingReport()->incorrectPINcount(), 1u);

    machine->processEvent(VXStateMachineEventBluetoothPairBadPINFailure);
    EXPECT_EQ(machine->state()->pairingReport()->incorrectPINcount(), 2u);
}

// --- switching

TEST_F(VXStateMachineTest, ChainedEntryRunsExitsWithTheSameEventAndOnlyTheLastBecomesCurrent) {
    auto machine = runningMachine();
    raise("chain");
    EXPECT_THAT(gActions, ElementsAre("exit:unpaired:chain", "entry:chainStart:chain", "exit:chainStart:chain",
                                      "entry:chainMiddle:chain", "exit:chainMiddle:chain", "entry:alpha:chain"));
    EXPECT_EQ(machine->state()->currentStateName(), "alpha");
    // Every archive inside the chain still names the state it left.
    EXPECT_THAT(daemon->notifiedNames, ElementsAre("unpaired", "unpaired", "unpaired", "alpha"));
    EXPECT_TRUE(log().contains("state entry() returned state chainMiddle. Proceeding with stale event chain."));
    ASSERT_NE(machine->timer(), nullptr);
    EXPECT_EQ(machine->timer()->name(), "alpha");
}

TEST_F(VXStateMachineTest, UnmatchedEventIsLoggedAndIgnored) {
    auto machine = runningMachine();
    raise("nonsense");
    EXPECT_TRUE(log().contains("Ignoring unmatched event nonsense (in state unpaired)"));
    EXPECT_THAT(gActions, IsEmpty());
    EXPECT_THAT(daemon->notifiedNames, IsEmpty());
    EXPECT_EQ(machine->state()->currentStateName(), "unpaired");
}

TEST_F(VXStateMachineTest, MissingTargetStateRequestsRecoveryAndInvalidates) {
    for (const char* event : {"toMissing", "toKindless"}) {
        SCOPED_TRACE(event);
        daemon = FakeDaemon::make();
        auto machine = runningMachine();
        raise(event);
        EXPECT_THAT(daemon->recovery->requests, ElementsAre(true));
        EXPECT_TRUE(machine->invalidated());
        EXPECT_EQ(machine->state()->currentStateName(), "triggerRecoveryManager");
        EXPECT_EQ(machine->delegate(), nullptr);
        EXPECT_TRUE(machine->isBusy());
        machine->processEvent("go");  // ignored from now on
        EXPECT_THAT(gActions, ElementsAre(std::string("exit:unpaired:") + event));
        gActions.clear();
    }
    EXPECT_TRUE(log().contains("Missing state nowhere in state table"));
}

TEST_F(VXStateMachineTest, RestoredMachineInAnUnknownStateRequestsRecovery) {
    auto machine = restoredIn("companionBackup");
    machine->resume();
    EXPECT_THAT(daemon->recovery->requests, ElementsAre(true));
    EXPECT_TRUE(machine->invalidated());
    EXPECT_THAT(gActions, IsEmpty());
}

TEST_F(VXStateMachineTest, InvalidateIsIdempotentAndRetiresTheMachine) {
    auto machine = runningMachine();
    raise("go");
    ASSERT_NE(machine->timer(), nullptr);
    EXPECT_TRUE(machine->isBusy());  // "alpha" is neither paired nor unpaired
    machine->invalidate();
    machine->invalidate();
    EXPECT_EQ(log().count("Invalidating the state machine"), 1u);
    EXPECT_EQ(machine->timer(), nullptr);
    EXPECT_FALSE(machine->isAlmostPaired());
    gActions.clear();
    advance(60);  // the local timeout is gone
    raise("back");
    EXPECT_THAT(gActions, IsEmpty());
}

TEST_F(VXStateMachineTest, AlmostPairedOnlyInTheLastPairingSteps) {
    auto machine = restoredIn("enablingDaemons");
    EXPECT_TRUE(machine->isAlmostPaired());
    EXPECT_TRUE(machine->isBusy());
    machine->state()->setCurrentStateName(std::string("finalizePairing"));
    EXPECT_TRUE(machine->isAlmostPaired());
    EXPECT_FALSE(machine->isBusy());
    machine->state()->setCurrentStateName(std::string("paired"));
    EXPECT_FALSE(machine->isAlmostPaired());
}

TEST_F(VXStateMachineTest, ReentrantEventProcessingIsFatal) {
    auto machine = runningMachine();
    gEntryHook = [machine](const std::string& state, const std::string&) {
        if (state == "alpha") machine->processEvent("back");
    };
    try {
        machine->processEvent("go");
        FAIL() << "recursion was not caught";
    } catch (const KQAssertionFailure&) {
    }
    EXPECT_TRUE(log().contains("FATAL ERROR: recursing, event back, current state unpaired"));
}

TEST_F(VXStateMachineTest, EventInAKindWithoutTableIsFatal) {
    auto machine = runningMachine();
    raise("toNoTable");
    ASSERT_EQ(machine->state()->currentStateName(), "noTable");
    EXPECT_THROW(machine->processEvent("go"), KQAssertionFailure);
    EXPECT_TRUE(log().contains("FATAL ERROR: Event go received, but no event state transition table for state noTable"));
}

// --- puppet mode

TEST_F(VXStateMachineTest, PuppetModeRoutesEveryEventAndExitGoesThroughTheTable) {
    auto machine = runningMachine();
    auto puppet = FakePuppet::make();
    machine->setPuppetStateWithDelegate("bluetoothDiscovering", puppet);
    EXPECT_TRUE(log().contains("Setting puppet state to bluetoothDiscovering with delegate FakePuppet"));
    EXPECT_EQ(machine->state()->currentStateName(), "bluetoothDiscovering");
    EXPECT_THAT(daemon->notifiedNames, ElementsAre("bluetoothDiscovering"));

    raise("go");
    raise("tethraJumpToCheckState");
    EXPECT_THAT(puppet->events, ElementsAre("go", "tethraJumpToCheckState"));
    EXPECT_TRUE(log().contains("Routing event go to puppet delegate"));
    EXPECT_THAT(gActions, IsEmpty());  // no entry or exit in puppet mode

    auto other = FakePuppet::make();
    machine->setPuppetStateWithDelegate("bluetoothDiscovering", other);  // same name: only the delegate changes
    EXPECT_THAT(daemon->notifiedNames, ElementsAre("bluetoothDiscovering"));
    EXPECT_EQ(machine->puppetDelegate(), other);

    machine->exitPuppetModeWithEvent("tethraJumpToCheckState");
    EXPECT_THAT(gActions, IsEmpty());  // delivered later, on the daemon queue
    runUntilIdle();
    EXPECT_THAT(gActions, ElementsAre("exit:bluetoothDiscovering:tethraJumpToCheckState",
                                      "entry:alpha:tethraJumpToCheckState"));
    EXPECT_EQ(machine->state()->currentStateName(), "alpha");
}

TEST_F(VXStateMachineTest, ReleasedPuppetHandsEventsBackToTheTables) {
    auto machine = runningMachine();
    auto puppet = FakePuppet::make();
    machine->setPuppetStateWithDelegate("bluetoothDiscovering", puppet);
    puppet.reset();
    raise("tethraJumpToCheckState");
    EXPECT_EQ(machine->state()->currentStateName(), "alpha");
}

// --- global timeouts

TEST_F(VXStateMachineTest, GlobalTimeoutOutlivesLocalOneAndIsRemovedBeforeItsEvent) {
    auto machine = runningMachine();
    raise("toGlobal");
    ASSERT_NE(machine->timer(), nullptr);
    EXPECT_DOUBLE_EQ(machine->timer()->duration(), 5);  // the local timeout beside a global one
    ASSERT_EQ(machine->globalTimers().count("globalTimeout"), 1u);
    const auto first = machine->globalTimers().at("globalTimeout");
    EXPECT_DOUBLE_EQ(first->duration(), 30);

    machine->createTimeoutWithDuration("globalTimeout", 99);  // exists: resumed, not replaced
    EXPECT_EQ(machine->globalTimers().at("globalTimeout"), first);

    advance(30);
    // The expired timer left the table before "afterGlobal" was entered, so that
    // state started a fresh one rather than keeping the old one.
    EXPECT_EQ(machine->state()->currentStateName(), "afterGlobal");
    EXPECT_FALSE(log().contains("NOT restarting"));
    ASSERT_EQ(machine->globalTimers().count("globalTimeout"), 1u);
    EXPECT_NE(machine->globalTimers().at("globalTimeout"), first);
    EXPECT_DOUBLE_EQ(machine->globalTimers().at("globalTimeout")->duration(), 40);
}

TEST_F(VXStateMachineTest, EnteringAStateKeepsARunningGlobalTimerAndResumesASuspendedOne) {
    auto machine = runningMachine();
    raise("toGlobal");
    const auto timer = machine->globalTimers().at("globalTimeout");
    advance(10);
    raise("next");  // afterGlobal shares the running 30 s timer
    EXPECT_TRUE(log().contains("NOT restarting 40 second global timeout globalTimeout on state afterGlobal"));
    EXPECT_EQ(machine->globalTimers().at("globalTimeout"), timer);

    machine->suspendTimeout(std::string("globalTimeout"));
    log().clear();
    raise("again");  // a suspended timer does not count as running: it is resumed, not replaced
    EXPECT_FALSE(log().contains("NOT restarting"));
    EXPECT_EQ(machine->globalTimers().at("globalTimeout"), timer);
    EXPECT_TRUE(timer->isRunning());
    advance(20);  // the 20 s it had left
    EXPECT_EQ(machine->state()->currentStateName(), "afterGlobal");
}

TEST_F(VXStateMachineTest, SuspendedLocalTimeoutKeepsItsRemainingTime) {
    auto machine = runningMachine();
    raise("go");  // alpha times out after 10 s
    advance(4);
    machine->suspendTimeout(std::nullopt);
    advance(100);
    EXPECT_EQ(machine->state()->currentStateName(), "alpha");
    machine->resumeTimeout(std::nullopt);
    advance(5.9);
    EXPECT_EQ(machine->state()->currentStateName(), "alpha");
    advance(0.2);
    EXPECT_EQ(machine->state()->currentStateName(), "unpaired");
}

TEST_F(VXStateMachineTest, RestartKeepsTheEffectiveDurationEvenWhenStretched) {
    KQPreferences::sharedInstance()->setValueForKey(VXRegistryPreferencesDomain, VXExtendedPairingTimersKey, true);
    auto machine = runningMachine();
    machine->createTimeoutWithDuration("pairing", 60);
    ASSERT_DOUBLE_EQ(machine->globalTimers().at("pairing")->duration(), 120);
    advance(50);
    machine->restartTimeout("pairing");
    EXPECT_DOUBLE_EQ(machine->globalTimers().at("pairing")->duration(), 120);
    EXPECT_DOUBLE_EQ(machine->globalTimers().at("pairing")->remaining(), 120);

    machine->suspendTimeout(std::string("pairing"));
    machine->restartTimeout("pairing");  // not running: nothing
    EXPECT_FALSE(machine->globalTimers().at("pairing")->isRunning());
    machine->restartTimeout("unknown");
    EXPECT_EQ(machine->globalTimers().count("unknown"), 0u);
}

TEST_F(VXStateMachineTest, ExpiredGlobalTimeoutRaisesTheEventOfItsName) {
    auto machine = runningMachine();
    machine->createTimeoutWithDuration("go", 15);
    machine->logTimeoutWithReason(std::string("go"), "waiting");
    EXPECT_TRUE(log().contains("waiting VXStateTimer: name=go duration=15.0 remaining=15.0 running=YES"));
    advance(15);
    EXPECT_EQ(machine->state()->currentStateName(), "alpha");
    EXPECT_TRUE(machine->globalTimers().empty());

    machine->createTimeoutWithDuration("back", 15);
    machine->clearTimeout(std::string("back"));
    machine->clearTimeout(std::nullopt);  // the local one of "alpha"
    advance(60);
    EXPECT_EQ(machine->state()->currentStateName(), "alpha");
    EXPECT_TRUE(machine->globalTimers().empty());
    EXPECT_EQ(machine->timer(), nullptr);
}

// --- persistence

TEST_F(VXStateMachineTest, MachineSurvivesARestart) {
    auto machine = runningMachine();
    raise("go");
    machine->state()->setAdvertisedName(std::string("Watch 42"));
    const std::string path = pathUnderRoot("/var/owner/Library/DeviceRegistry/active/stateMachine.archive");
    writeFile(path, archive(machine));
    machine->invalidate();
    machine.reset();
    daemon = FakeDaemon::make();
    gActions.clear();

    auto bytes = readFile(path);
    ASSERT_TRUE(bytes);
    auto restored = unarchive(KQData(bytes->begin(), bytes->end()));
    ASSERT_NE(restored, nullptr);
    makeMachine(restored);
    EXPECT_EQ(restored->state()->advertisedName(), "Watch 42");
    EXPECT_EQ(restored->puppetDelegate(), nullptr);
    EXPECT_TRUE(restored->globalTimers().empty());
    restored->resume();
    EXPECT_EQ(restored->state()->currentStateName(), "alpha");
    EXPECT_THAT(gActions, IsEmpty());  // no entry on restore, and "restarted" is unmatched in alpha
    ASSERT_NE(restored->timer(), nullptr);
}

TEST_F(VXStateMachineTest, DecodingRefusesClassesOutsideTheAllowedSet) {
    KQErrorRef error;
    // A context is not a machine.
    auto context = KQKeyedArchiver::archivedDataWithRootObject(KQValue(VXStateMachineState::init()));
    ASSERT_TRUE(context);
    EXPECT_EQ(unarchive(*context, &error), nullptr);
    EXPECT_NE(error, nullptr);

    // A machine whose context slot holds another archivable class.
    auto tree = kq::detail::decodePlist(archive(VXStateMachine::init()), nullptr).dictionaryValue();
    auto top = tree.get("$top").dictionaryValue();
    auto root = top.get(KQKeyedArchiveRootObjectKey).dictionaryValue();
    auto inner = root.get("stateMachineState").dictionaryValue();
    ASSERT_EQ(inner.get("$class").stringValue(), "VXStateMachineState");
    inner.set("$class", "VXPairingReport");
    root.set("stateMachineState", inner);
    top.set(KQKeyedArchiveRootObjectKey, root);
    tree.set("$top", top);
    auto forged = kq::detail::encodePlist(KQValue(tree), true, nullptr);
    ASSERT_TRUE(forged);
    error = nullptr;
    EXPECT_EQ(unarchive(*forged, &error), nullptr);
    EXPECT_NE(error, nullptr);

    // No context at all decodes to no machine.
    root.remove("stateMachineState");
    top.set(KQKeyedArchiveRootObjectKey, root);
    tree.set("$top", top);
    auto empty = kq::detail::encodePlist(KQValue(tree), true, nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(unarchive(*empty), nullptr);
}

}  // namespace
