#include "registry/workflows/KWSagaPairingTransactions.h"

#include <gtest/gtest.h>

#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/testing/VXTestRegistry.h"
#include "registry/workflows/KWSagaRegistryTransactions.h"
#include "registry/workflows/tests/KWSagaTransactionTestSupport.h"

namespace {

// The migrator as the device-link pairing step sees it: a notifier and a disconnector.
class FakePairingServices : public KQObject,
                            public KWRegisterQLXAccountPlusDeviceNotificationRequest,
                            public KWSetServiceDisconnection {
    KQ_CLASS(FakePairingServices, KQObject)

public:
    static std::shared_ptr<FakePairingServices> init() {
        return std::shared_ptr<FakePairingServices>(new FakePairingServices());
    }
    void clearPairingFlags() override { ++clears; }
    void notifyWhenQLXSuppliesAccountPlusDeviceWithBlock(Block block) override { blocks.push_back(std::move(block)); }
    void removeNotifyWhenQLXSuppliesAccountPlusDeviceWithBlock(const Block& block) override {
        std::erase(blocks, block);
        ++removals;
    }
    void setServiceDisconnectionWithBool(bool disconnected) override { disconnections.push_back(disconnected); }
    void supply(const KQUUID& bluetoothID) {
        auto copy = blocks;
        for (auto& block : copy) (*block)(bluetoothID);
    }

    int clears = 0;
    int removals = 0;
    std::vector<Block> blocks;
    std::vector<bool> disconnections;

protected:
    FakePairingServices() = default;
};

class KWSagaPairingTransactionsTest : public KWSagaTransactionTest {
protected:
    void SetUp() override {
        KWSagaTransactionTest::SetUp();
        link = QLXTestLink::install();
        fake = FakePairingServices::init();
        stash = KWSagaServiceOOBStash::init();
        services->addServiceForName(fake, KWSagaServiceNameQLXAccountPlusDeviceNotifier);
        services->addServiceForName(fake, KWSagaServiceNameSetServiceDisconnection);
        services->addServiceForName(stash, KWSagaServiceNameKWSagaServiceOOBStash);
    }

    std::shared_ptr<KWRoutingSlipEntry> pairEntry() {
        return standalone(entry("pairQLX", KWSagaTransactionPairQLXDevice::kqClass(),
                                {{KWOperandPelwaveID, KWSagaOperandUUID::initWithUUID(bluetooth)}}));
    }
    static std::vector<std::string> calls(const KQUUID& device, std::initializer_list<const char*> names) {
        std::vector<std::string> out;
        for (const char* name : names) out.push_back(std::string(name) + " " + device.UUIDString());
        return out;
    }
    static std::vector<std::string> rollbackCalls(const KQUUID& device) {
        return calls(device, {"QLXLocalPairingUnpairStartForDevice", "QLXLocalPairingDeletePairedDevice",
                              "QLXLocalPairingStopForDevice", "QLXLocalPairingUnpairForDevice"});
    }
    static std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    std::shared_ptr<FakePairingServices> fake;
    std::shared_ptr<KWSagaServiceOOBStash> stash;
    KQUUID bluetooth = KQUUID::random();
};

// ---- out-of-band key stash

TEST_F(KWSagaPairingTransactionsTest, StashKeepsAKeyForFiveMinutesAndANewKeyRestartsThem) {
    const KQData first{1, 2, 3}, second{4, 5, 6};
    stash->storeOOBKeyWithTimeout(first);
    advance(299);
    EXPECT_EQ(stash->oobKey(), first);
    stash->setOobKey(second);
    advance(299);
    EXPECT_EQ(stash->recallOOBKey(), second);  // 598 s after the first, 299 after the second
    advance(2);
    EXPECT_EQ(stash->recallOOBKey(), std::nullopt);

    stash->storeOOBKeyWithTimeout(first);
    stash->storeOOBKeyWithTimeout(std::nullopt);
    EXPECT_EQ(stash->recallOOBKey(), std::nullopt);
    stash->storeOOBKeyWithTimeout(second);
    stash->clearOOBKey();
    EXPECT_EQ(stash->recallOOBKey(), std::nullopt);
}

// ---- update diff

TEST_F(KWSagaPairingTransactionsTest, UpdateDiffActivatesTheMigratedWatchAndDeactivatesTheOther) {
    auto registry = VXTestRegistry::init();
    const KQUUID migrated = registry->addDevice("Old watch");
    const KQUUID other = registry->addDevice("Other watch");
    registry->setActiveDevice(other);
    services->addServiceForName(registry, KWSagaServiceNameVXRegistry);
    auto e = standalone(entry("createUpdateDiff", KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice::kqClass(),
                              {{KWOperandPelwaveID, KWSagaOperandUUID::initWithUUID(bluetooth)},
                               {KWOperandVXDeviceIdentifier, KWSagaOperandUUID::initWithUUID(migrated)}}));
    begin(make<KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice>(), e);
    EXPECT_EQ(recorder->count, 1);
    EXPECT_FALSE(recorder->offQueue);
    ASSERT_TRUE(e->errors().empty());
    auto diff = e->objectForKeyedSubscript(KWOperandTransactionDiff).objectAs<VXDeviceCollectionDiff>();
    ASSERT_TRUE(diff);
    ASSERT_EQ(diff->count(), 2u);

    auto after = registry->collection()->mutableCopy();
    after->applyDiff(*diff);
    auto migratedAfter = after->objectForKeyedSubscript(migrated);
    EXPECT_TRUE(migratedAfter->isActive());
    EXPECT_EQ(migratedAfter->valueForProperty(VXDevicePropertyBluetoothIdentifier), KQValue(bluetooth));
    EXPECT_FALSE(after->objectForKeyedSubscript(other)->isActive());
    auto otherDiff = diff->objectForKeyedSubscript(other)->diff();
    for (const auto& [key, change] : VXMutableDevice::diffsToClearStatusCodeAndCompatibilityState())
        EXPECT_TRUE(otherDiff->objectForKeyedSubscript(key)) << key;
}

TEST_F(KWSagaPairingTransactionsTest, UpdateDiffWithNothingToChangeOrNoDeviceFailsWithMissingOperand) {
    auto registry = VXTestRegistry::init();
    const KQUUID active = registry->addDevice("Watch");
    registry->setActiveDevice(active);
    services->addServiceForName(registry, KWSagaServiceNameVXRegistry);
    const std::vector<KWRoutingSlipEntry::Operands> cases{
        {{KWOperandVXDeviceIdentifier, KWSagaOperandUUID::initWithUUID(active)}},  // already active, no new identifier
        {{KWOperandPelwaveID, KWSagaOperandUUID::initWithUUID(bluetooth)}},         // no device
    };
    for (const auto& operands : cases) {
        auto e = standalone(entry("createUpdateDiff", KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice::kqClass(), operands));
        begin(make<KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice>(), e);
        ASSERT_EQ(e->errors().size(), 1u);
        EXPECT_TRUE(e->errors()[0]->is(KWSagaTransactionUpdateVXDeviceWithNewBluetoothDeviceErrorDomain, 0));
        EXPECT_EQ(descriptions(e), (std::vector<std::string>{"Missing operand"}));
        EXPECT_TRUE(e->objectForKeyedSubscript(KWOperandTransactionDiff).isNil());
    }
    EXPECT_EQ(recorder->count, 2);
}

// ---- device-link pairing

TEST_F(KWSagaPairingTransactionsTest, PairingRunsItsCallsInOrderAndWaitsForThePeersOwnIdentifier) {
    link->describeWatch(bluetooth, {});
    stash->storeOOBKeyWithTimeout(KQData{9});
    auto e = pairEntry();
    auto t = make<KWSagaTransactionPairQLXDevice>();
    begin(t, e);
    EXPECT_EQ(QLXDeviceLinkTesting::journal(),
              calls(bluetooth, {"QLXLocalPairingStopForDevice", "QLXLocalPairingAddPairedDevice",
                                "QLXLocalPairingConnectPairedDevice"}));
    EXPECT_EQ(fake->clears, 1);
    EXPECT_EQ(fake->disconnections, (std::vector<bool>{true, false}));
    EXPECT_EQ(stash->recallOOBKey(), std::nullopt);
    EXPECT_TRUE(t->qlxSPISHaveAllBeenCalled());
    ASSERT_EQ(fake->blocks.size(), 1u);
    EXPECT_EQ(recorder->count, 0);

    fake->supply(KQUUID::random());  // another watch
    runUntilIdle();
    EXPECT_FALSE(t->qlxIsPaired());
    EXPECT_EQ(fake->blocks.size(), 1u);

    fake->supply(bluetooth);
    runUntilIdle();
    EXPECT_TRUE(fake->blocks.empty());
    EXPECT_TRUE(t->transactionHasCompleted());
    EXPECT_EQ(QLXDeviceLinkTesting::journal().back(),
              "QLXLocalPairingSetupCompletedForPairedDevice " + bluetooth.UUIDString());
    EXPECT_TRUE(QLXDeviceLinkTesting::isSetupCompleted(bluetooth));
    EXPECT_EQ(recorder->count, 1);
    EXPECT_TRUE(e->errors().empty());
    EXPECT_FALSE(t->qlxTimer());
    advance(300);  // the cancelled time-out does nothing
    EXPECT_EQ(recorder->count, 1);
    EXPECT_TRUE(e->errors().empty());
}

TEST_F(KWSagaPairingTransactionsTest, TimeoutRecordsErrorTwoUnregistersAndRollsBackBeforeCompleting) {
    link->describeWatch(bluetooth, {});
    auto e = pairEntry();
    auto t = make<KWSagaTransactionPairQLXDevice>();
    begin(t, e);
    const auto forward = QLXDeviceLinkTesting::journal();
    advance(199);
    EXPECT_EQ(recorder->count, 0);
    advance(2);
    EXPECT_EQ(recorder->count, 1);
    ASSERT_EQ(e->errors().size(), 1u);
    EXPECT_TRUE(e->errors()[0]->is(KWSagaTransactionPairQLXDeviceErrorDomain, KWSagaTransactionPairQLXDeviceErrorTimeout));
    EXPECT_EQ(descriptions(e), (std::vector<std::string>{"QLX migration pairing timed out"}));
    EXPECT_TRUE(fake->blocks.empty());
    EXPECT_EQ(fake->removals, 1);
    EXPECT_EQ(QLXDeviceLinkTesting::journal(), concat(forward, rollbackCalls(bluetooth)));
    EXPECT_EQ(fake->disconnections, (std::vector<bool>{true, false, false}));

    fake->supply(bluetooth);  // too late: nothing holds a block, nothing more happens
    runUntilIdle();
    EXPECT_EQ(recorder->count, 1);
}

TEST_F(KWSagaPairingTransactionsTest, AddOrConnectFailureRecordsItsCodeClearsTheStashAndRollsBack) {
    const std::vector<std::pair<const char*, int64_t>> cases{
        {"QLXLocalPairingAddPairedDevice", KWSagaTransactionPairQLXDeviceErrorAdd},
        {"QLXLocalPairingConnectPairedDevice", KWSagaTransactionPairQLXDeviceErrorConnect},
    };
    for (const auto& [function, code] : cases) {
        link->describeWatch(bluetooth, {});
        QLXDeviceLinkTesting::reset();
        stash->storeOOBKeyWithTimeout(KQData{7});
        recorder->count = 0;
        QLXDeviceLinkTesting::failNextCall(function, KQError::make("com.test", 3, {{KQLocalizedDescriptionKey, "broken"}}));
        auto e = pairEntry();
        begin(make<KWSagaTransactionPairQLXDevice>(), e);
        EXPECT_EQ(recorder->count, 1) << function;
        ASSERT_EQ(e->errors().size(), 1u) << function;
        EXPECT_TRUE(e->errors()[0]->is(KWSagaTransactionPairQLXDeviceErrorDomain, code)) << function;
        EXPECT_EQ(descriptions(e), (std::vector<std::string>{"broken"})) << function;
        EXPECT_EQ(stash->recallOOBKey(), std::nullopt) << function;
        auto journal = QLXDeviceLinkTesting::journal();
        ASSERT_GE(journal.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(journal.end() - 4, journal.end()), rollbackCalls(bluetooth)) << function;
        EXPECT_TRUE(fake->blocks.empty()) << function;
    }
}

TEST_F(KWSagaPairingTransactionsTest, RollbackOfAFreshObjectRunsTheFourCallsAndSkipsTheDisconnector) {
    link->pairWatch(bluetooth);
    auto e = pairEntry();
    begin(make<KWSagaTransactionPairQLXDevice>(), e, /*rollback=*/true);
    EXPECT_EQ(recorder->count, 1);
    EXPECT_FALSE(recorder->offQueue);
    EXPECT_EQ(QLXDeviceLinkTesting::journal(), rollbackCalls(bluetooth));
    EXPECT_TRUE(fake->disconnections.empty());
    EXPECT_TRUE(e->errors().empty());
}

}  // namespace
