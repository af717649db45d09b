#include "registry/workflows/KWSagaMigrationTransactions.h"

#include <gtest/gtest.h>

#include "registry/devicelink/VXRemoteObjectServiceSupport.h"
#include "registry/workflows/KWSagaServices.h"
#include "registry/workflows/KWSagaUnpairTransactions.h"
#include "registry/workflows/tests/KWSagaFakes.h"
#include "registry/workflows/tests/KWSagaTransactionTestSupport.h"

namespace {

class KWSagaMigrationTransactionsTest : public KWSagaTransactionTest {
protected:
    static std::shared_ptr<KWRoutingSlipEntry> startAdvertising(bool withIdentifier) {
        KWRoutingSlipEntry::Operands operands;
        if (withIdentifier) operands[KWOperandQLXDeviceIdentifier] = KWSagaOperandString::initWithString("watch-cloud-id");
        return entry("startAdvertising", KWSagaTransactionRequestMigration::kqClass(), std::move(operands));
    }
    size_t sent() { return log().count("Cloud migration sent"); }
};

TEST_F(KWSagaMigrationTransactionsTest, WithoutADestinationTheRequestFailsWithCode4BeforeAnySend) {
    startDeviceLink(true, true);
    auto request = startAdvertising(false);
    auto slip = run({plain("before"), request});
    ASSERT_EQ(request->errors().size(), 1u);
    EXPECT_TRUE(request->errors()[0]->is(KWSagaTransactionRequestMigrationErrorDomain, 4));
    EXPECT_EQ(descriptions(request), (std::vector<std::string>{"no destination device identifier for device"}));
    EXPECT_EQ(sent(), 0u);
    EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"startAdvertising", "before"}));
}

TEST_F(KWSagaMigrationTransactionsTest, TheQueuedSuccessCompletesTheStepOnceAndALateSendResultChangesNothing) {
    startDeviceLink(true, true);
    auto request = startAdvertising(true);
    auto slip = run({request});
    EXPECT_TRUE(log().contains("KWSagaTransactionRequestMigration: sending migration request to watch-cloud-id"));
    EXPECT_EQ(sent(), 1u);
    EXPECT_TRUE(log().contains("KWSagaTransactionRequestMigration: sentBlock called"));
    EXPECT_EQ(log().count("We are done with error"), 1u);
    EXPECT_TRUE(request->errors().empty());
    EXPECT_FALSE(slip->didFail());
    EXPECT_EQ(owner->completedTransactions, (std::vector<std::string>{"startAdvertising"}));
}

TEST_F(KWSagaMigrationTransactionsTest, ASendErrorThatComesFirstIsRecordedAndTheCloudsOwnBecomesCode1) {
    // The entry's queue is held, so the failed send's report gets in before the queued success.
    startDeviceLink(true, true);
    auto request = standalone(startAdvertising(true));
    auto transaction = make<KWSagaTransactionRequestMigration>();
    queue->suspend();
    transaction->beginTransactionWithRoutingSlipEntryServiceRegistry(request, services);
    runUntilIdle();
    queue->resume();
    runUntilIdle();
    EXPECT_EQ(recorder->count, 1);
    ASSERT_EQ(request->errors().size(), 1u);
    EXPECT_NE(request->errors()[0]->domain(), KWSagaTransactionRequestMigrationErrorDomain);  // kept as it was

    struct Case {
        KQErrorRef error;
        const char* domain;
        int64_t code;
    };
    const Case cases[] = {
        {KQError::make(VXRemoteObjectCloud::kErrorDomain, 7), KWSagaTransactionRequestMigrationErrorDomain, 1},
        {KQError::make("com.orvane.other", 7), "com.orvane.other", 7},
    };
    for (const auto& c : cases) {
        auto mapped = KWSagaTransactionRequestMigration::errorForSendError(c.error);
        EXPECT_TRUE(mapped->is(c.domain, c.code)) << c.domain;
    }
    EXPECT_EQ(KWSagaTransactionRequestMigration::errorForSendError(nullptr), nullptr);
    EXPECT_EQ(KWSagaTransactionRequestMigration::errorForSendError(cases[0].error)->localizedDescription(),
              "message send failure");
}

TEST_F(KWSagaMigrationTransactionsTest, TheRecoveryStepHandsOverTheNewBluetoothIdentity) {
    auto recovery = FakeRecoveryManager::init();
    services->addServiceForName(recovery, KWSagaServiceNameVXRecoveryManager);
    const KQUUID uuid = KQUUID::random();
    auto migrate = entry("migrateRecoveryManager", KWSagaTransactionMigrateRecoveryManager::kqClass(),
                         {{KWOperandPelwaveID, KWSagaOperandUUID::initWithUUID(uuid)}});
    auto without = entry("withoutOperand", KWSagaTransactionMigrateRecoveryManager::kqClass());
    auto slip = run({migrate, without});
    ASSERT_EQ(recovery->calls.size(), 1u);
    EXPECT_EQ(recovery->calls[0], (KQDictionary{{"bluetoothUUID", uuid}}));
    EXPECT_FALSE(slip->didFail());
    EXPECT_FALSE(KWSagaTransactionMigrateRecoveryManager::canRollback());
    EXPECT_TRUE(KWSagaTransactionRequestMigration::canRollback());
}

TEST_F(KWSagaMigrationTransactionsTest, BothRollbacksCompleteAtOnceAndSendNothing) {
    startDeviceLink(true, true);
    auto recovery = FakeRecoveryManager::init();
    services->addServiceForName(recovery, KWSagaServiceNameVXRecoveryManager);
    for (auto transaction : std::vector<std::shared_ptr<KWTransaction>>{make<KWSagaTransactionRequestMigration>(),
                                                                        make<KWSagaTransactionMigrateRecoveryManager>()}) {
        recorder->count = 0;
        auto e = standalone(entry("step", transaction->objectClass(), {{KWOperandQLXDeviceIdentifier, KWSagaOperandString::initWithString("id")},
                                                                     {KWOperandPelwaveID, KWSagaOperandUUID::initWithUUID(watch)}}));
        begin(transaction, e, true);
        EXPECT_EQ(recorder->count, 1);
        EXPECT_TRUE(e->errors().empty());
    }
    EXPECT_EQ(sent(), 0u);
    EXPECT_TRUE(recovery->calls.empty());
}

}  // namespace
