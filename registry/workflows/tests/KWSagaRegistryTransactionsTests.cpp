#include "registry/workflows/KWSagaRegistryTransactions.h"

#include <gtest/gtest.h>

#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/testing/VXTestRegistry.h"
#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/workflows/KWSagaServices.h"
#include "registry/workflows/tests/KWSagaTransactionTestSupport.h"

namespace {

constexpr const char* kColor = "color";

std::shared_ptr<VXDeviceCollectionDiff> colorDiff(const KQUUID& device, const std::string& color) {
    return VXDeviceCollectionDiff::initWithDevice(device, {{kColor, VXDevicePropertyDiffType::setValue(color)}},
                                                  VXDiffChangeType::Add);
}

class FakeMigrator : public KQObject, public KWPhoneMigrationCommitting {
    KQ_CLASS(FakeMigrator, KQObject)

public:
    static std::shared_ptr<FakeMigrator> init() { return std::shared_ptr<FakeMigrator>(new FakeMigrator()); }
    void phoneMigrationCommitted() override { ++commits; }
    int commits = 0;

protected:
    FakeMigrator() = default;
};

class KWSagaRegistryTransactionsTest : public KWSagaTransactionTest {
protected:
    void SetUp() override {
        KWSagaTransactionTest::SetUp();
        registry = VXTestRegistry::init();
        watch = registry->addDevice("Watch");
        registry->setProperty(watch, kColor, KQValue("blue"));
        services->addServiceForName(registry, KWSagaServiceNameVXRegistry);
    }

    static std::shared_ptr<KWRoutingSlipEntry> wait(const std::shared_ptr<VXDeviceCollectionDiff>& diff,
                                                    std::optional<double> timeout = std::nullopt) {
        KWRoutingSlipEntry::Operands operands{{KWOperandDeviceCollectionWaitingTransactionDiff, KWSagaOperandDiff::initWithDiff(diff)}};
        if (timeout) operands[KWOperandDeviceCollectionWaitingTransactionTimeout] = KWSagaOperandNumber::initWithNumber(*timeout);
        return entry("wait", KWSagaTransactionWaitForDeviceCollectionChanges::kqClass(), std::move(operands));
    }
    static std::shared_ptr<KWRoutingSlipEntry> apply(const std::shared_ptr<VXDeviceCollectionDiff>& diff,
                                                     KWRoutingSlipEntry::Operands operands = {}) {
        operands[KWOperandTransactionDiff] = KWSagaOperandDiff::initWithDiff(diff);
        return entry("pair", KWSagaTransactionApplyDiff::kqClass(), std::move(operands));
    }
    KQValue color() {
        auto property = registry->collection()->objectForKeyedSubscript(watch)->objectForKeyedSubscript(kColor);
        return property ? property->value() : KQValue();
    }

    std::shared_ptr<VXTestRegistry> registry;
    KQUUID watch;
};

// ---- wait for device-collection changes

TEST_F(KWSagaRegistryTransactionsTest, WaitCompletesAtTheFirstCheckWhenTheRegistryAlreadyHoldsTheDiff) {
    auto waiting = wait(colorDiff(watch, "blue"));
    auto slip = run({waiting});
    EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed);
    EXPECT_FALSE(slip->didFail());
    EXPECT_EQ(owner->completedTransactions, (std::vector<std::string>{"wait"}));
}

TEST_F(KWSagaRegistryTransactionsTest, WaitWithATimeoutRecordsTimeoutWhenNoMatchingChangeCameAndTheSlipWalksBack) {
    auto waiting = wait(colorDiff(watch, "red"), 30);
    auto slip = run({plain("before"), waiting});
    advance(29);
    registry->setProperty(watch, kColor, KQValue("green"));  // not what it waits for
    runUntilIdle();
    EXPECT_EQ(slip->state(), KWRoutingSlipState::InProcess);
    advance(2);
    EXPECT_EQ(descriptions(waiting), (std::vector<std::string>{"Timeout"}));
    EXPECT_TRUE(waiting->errors()[0]->is(KWSagaTransactionWaitForDeviceCollectionChangesErrorDomain, 0));
    EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"wait", "before"}));
    EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed);
}

TEST_F(KWSagaRegistryTransactionsTest, WaitWithoutATimeoutWaitsForTheChangeAndCompletesOnce) {
    auto waiting = standalone(wait(colorDiff(watch, "red")));
    auto transaction = make<KWSagaTransactionWaitForDeviceCollectionChanges>();
    begin(transaction, waiting);
    advance(24 * 3600);
    EXPECT_EQ(recorder->count, 0);
    EXPECT_TRUE(transaction->diffObserverToken().has_value());

    registry->setProperty(watch, kColor, KQValue("red"));
    runUntilIdle();
    EXPECT_EQ(recorder->count, 1);
    EXPECT_FALSE(recorder->offQueue);
    EXPECT_TRUE(waiting->errors().empty());

    registry->setProperty(watch, kColor, KQValue("blue"));
    registry->setProperty(watch, kColor, KQValue("red"));
    runUntilIdle();
    EXPECT_EQ(recorder->count, 1);
    EXPECT_FALSE(transaction->diffObserverToken().has_value());
}

// ---- state machine

TEST_F(KWSagaRegistryTransactionsTest, SwitchPuppetsTheMachineIntoTheCheckStateAndItsRollbackHandsItBack) {
    auto machine = VXStateMachine::init();
    services->addServiceForName(machine, KWSagaServiceNameVXStateMachine);
    auto toCheck = entry("switchToCheckState", KWSagaTransactionSwitchToCheckState::kqClass(),
                         {{KWOperandShouldSwitchToCheckState, KWSagaOperandNumber::initWithNumber(true)}});
    run({toCheck, holding()});
    EXPECT_EQ(machine->currentStateName(), std::optional<std::string>(KWMigrationCheckStateName));
    EXPECT_NE(machine->puppetDelegate(), nullptr);
    KWTestTransaction::completeHeld();
    runUntilIdle();

    run({toCheck, failing()});
    EXPECT_EQ(machine->puppetDelegate(), nullptr);
    EXPECT_TRUE(log().contains("Exiting puppet state migrationCheckState with event migrationJumpToCompatibilityUpdateState"));

    // The rollback of the switch back to configuring puts the machine into the check state again.
    auto toConfigure = entry("switchToConfigureState", KWSagaTransactionSwitchToCheckState::kqClass(),
                             {{KWOperandShouldSwitchToCheckState, KWSagaOperandNumber::initWithNumber(false)}});
    run({toConfigure, failing()});
    EXPECT_NE(machine->puppetDelegate(), nullptr);
    EXPECT_EQ(machine->currentStateName(), std::optional<std::string>(KWMigrationCheckStateName));
}

TEST_F(KWSagaRegistryTransactionsTest, SwitchWithNoOnAMachineNeitherPuppetedNorInTheCheckStateSendsNoEvent) {
    auto machine = VXStateMachine::init();
    services->addServiceForName(machine, KWSagaServiceNameVXStateMachine);
    auto toConfigure = entry("switchToConfigureState", KWSagaTransactionSwitchToCheckState::kqClass(),
                             {{KWOperandShouldSwitchToCheckState, KWSagaOperandNumber::initWithNumber(false)}});
    auto slip = run({toConfigure});
    EXPECT_FALSE(slip->didFail());
    EXPECT_TRUE(log().contains("switchToMigrationCheckState:NO"));
    EXPECT_FALSE(log().contains("Exiting puppet state"));
    EXPECT_EQ(machine->puppetDelegate(), nullptr);
}

TEST_F(KWSagaRegistryTransactionsTest, SuspendStateMachineAnswersOnlyCanRollbackAndASlipCannotRunIt) {
    EXPECT_TRUE(KWSagaTransactionSuspendStateMachine::canRollback());
    EXPECT_NE(KQClass::named("KWSagaTransactionSuspendStateMachine"), nullptr);
    EXPECT_EQ(KWTransactionClassNamed("KWSagaTransactionSuspendStateMachine"), nullptr);
    auto suspend = entry("suspend", KWSagaTransactionSuspendStateMachine::kqClass());
    auto slip = run({plain("before"), suspend});
    EXPECT_TRUE(slip->didFail());
    EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"suspend", "before"}));
}

// ---- busy check

TEST_F(KWSagaRegistryTransactionsTest, BusyCheckGoesOnOnlyWhileTheRegistryIsReadyOrMigrating) {
    auto migrator = FakeMigrator::init();
    services->addServiceForName(migrator, KWSagaServiceNameKWPhoneMigrator);
    auto election = KWVeskaRegistryStatusCodeElection::sharedInstance();
    for (VXPairedDeviceRegistryStatusCode code : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(code);
        migrator->commits = 0;
        election->setStatusCode(code);
        auto check = entry("checkIfVeskaRegistryIsBusy", KWSagaTransactionCheckIfVeskaRegistryIsBusy::kqClass());
        auto slip = run({check});
        const bool goesOn = code == VXPairedDeviceRegistryStatusCodeReady || code == VXPairedDeviceRegistryStatusCodeMigrating;
        EXPECT_EQ(slip->didFail(), !goesOn);
        EXPECT_EQ(migrator->commits, goesOn ? 1 : 0);
        if (!goesOn) {
            EXPECT_EQ(descriptions(check), (std::vector<std::string>{"VeskaRegistry is busy"}));
            EXPECT_EQ(check->errors()[0]->domain(), KWSagaTransactionCheckIfVeskaRegistryIsBusyErrorDomain);
        }
    }
}

// ---- apply diff

TEST_F(KWSagaRegistryTransactionsTest, ApplyDiffRecordsItsProgressBeforeTheChangeAndARollbackRestoresTheDevices) {
    const auto before = registry->collection();
    const KQUUID added = KQUUID::random();
    auto diff = colorDiff(watch, "red");
    auto both = VXDeviceDiffs(diff->diffs());
    both[added] = VXDeviceDiffType::initWithDiff(
        VXDeviceDiff::initWithDiffs({{kColor, VXDevicePropertyDiffType::setValue(KQValue("gold"))}}), VXDiffChangeType::Update);
    auto pair = apply(VXDeviceCollectionDiff::initWithDiffs(both));
    run({pair, holding()});
    EXPECT_EQ(color(), KQValue("red"));
    EXPECT_NE(registry->collection()->objectForKeyedSubscript(added), nullptr);
    EXPECT_TRUE(pair->objectForKeyedSubscript(KWOperandTransactionCompleted).boolValue());
    EXPECT_FALSE(pair->objectForKeyedSubscript(KWOperandCalculatedRollbackDiff).isNil());
    // The archive asked for before the registry changed already says it was applied.
    auto archived = decode(owner->archives.at(1).data);
    ASSERT_NE(archived, nullptr);
    EXPECT_TRUE(archived->entries()[0]->objectForKeyedSubscript(KWOperandTransactionCompleted).boolValue());

    KWTestTransaction::completeHeld();
    owner = KWTestSlipOwner::init();
    run({pair, failing()});
    EXPECT_TRUE(registry->collection()->isEqual(*before));
    EXPECT_TRUE(pair->objectForKeyedSubscript(KWOperandTransactionCompleted).isNil());
    EXPECT_TRUE(pair->objectForKeyedSubscript(KWOperandCalculatedRollbackDiff).isNil());
    EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"fail", "pair"}));
}

TEST_F(KWSagaRegistryTransactionsTest, ApplyDiffAfterARestartAndRollbacksThatHaveNothingOrAGivenDiffToApply) {
    struct Case {
        const char* name;
        bool rollback;
        bool completed;
        const char* rollbackColor;  // a "rollbackDiff" operand setting this color
        const char* colorAfter;
    };
    const Case cases[] = {
        {"begun again after a restart", false, true, nullptr, "blue"},
        {"rollback that never ran", true, false, nullptr, "blue"},
        {"rollback with a given diff", true, true, "violet", "violet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry->setProperty(watch, kColor, KQValue("blue"));
        KWRoutingSlipEntry::Operands operands;
        if (c.completed) operands[KWOperandTransactionCompleted] = KWSagaOperandNumber::initWithNumber(true);
        if (c.rollbackColor) operands[KWOperandRollbackDiff] = KWSagaOperandDiff::initWithDiff(colorDiff(watch, c.rollbackColor));
        // The calculated undo would set another color: the given diff wins.
        operands[KWOperandCalculatedRollbackDiff] = KWSagaOperandDiff::initWithDiff(colorDiff(watch, "black"));
        auto pair = standalone(apply(colorDiff(watch, "red"), operands));
        recorder->count = 0;
        begin(make<KWSagaTransactionApplyDiff>(), pair, c.rollback);
        EXPECT_EQ(recorder->count, 1);
        EXPECT_EQ(color(), KQValue(c.colorAfter));
        EXPECT_TRUE(pair->errors().empty());
        if (c.rollbackColor) {
            EXPECT_FALSE(pair->objectForKeyedSubscript(KWOperandRollbackDiff).isNil());
        }
    }
}

}  // namespace
