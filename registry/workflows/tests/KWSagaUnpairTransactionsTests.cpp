#include "registry/workflows/KWSagaUnpairTransactions.h"

#include <gtest/gtest.h>

#include "platform/bluetooth/RVTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/workflows/KWSagaServices.h"
#include "registry/workflows/tests/KWSagaTransactionTestSupport.h"

namespace {

class KWSagaUnpairTransactionsTest : public KWSagaTransactionTest {
protected:
    void SetUp() override {
        KWSagaTransactionTest::SetUp();
        completion = KWTestCompletionService::init();
        services->addServiceForName(completion, KWSagaServiceNameWaitForWatchCompletion);
    }
    std::shared_ptr<KWRoutingSlipEntry> waiting() {
        return standalone(entry("wait4Watch2Pair", KWSagaTransactionWaitForWatchCompletion::kqClass()));
    }
    std::shared_ptr<KWRoutingSlipEntry> requestUnpair(bool withIdentifier) {
        KWRoutingSlipEntry::Operands operands{{KWOperandAdvertisedName, KWSagaOperandString::initWithString("Phone")}};
        if (withIdentifier) operands[KWOperandQLXDeviceIdentifier] = KWSagaOperandString::initWithString("watch-cloud-id");
        return standalone(entry("requestUnpair", KWSagaTransactionRequestUnpair::kqClass(), std::move(operands)));
    }
    std::shared_ptr<KWRoutingSlipEntry> onWatch(const std::string& name, const KQClass* cls) {
        return entry(name, cls, {{KWOperandPelwaveID, KWSagaOperandUUID::initWithUUID(watch)}});
    }

    std::shared_ptr<KWTestCompletionService> completion;
};

// ---- wait for the watch's completion

TEST_F(KWSagaUnpairTransactionsTest, AReportThatCameBeforeTheStepCompletesItAtOnce) {
    completion->reported = true;
    auto e = waiting();
    begin(make<KWSagaTransactionWaitForWatchCompletion>(), e);
    EXPECT_EQ(recorder->count, 1);
    EXPECT_FALSE(recorder->offQueue);
    EXPECT_TRUE(e->errors().empty());
    advance(KWSagaTransactionWaitForWatchCompletion::kTimeout + 1);  // the cancelled time-out stays quiet
    EXPECT_EQ(recorder->count, 1);
    EXPECT_TRUE(e->errors().empty());
}

TEST_F(KWSagaUnpairTransactionsTest, OfTheReportAndTheTimeOutExactlyOneWins) {
    struct Case {
        const char* name;
        double reportAfter;  // seconds; past the time-out: never in time
        KQErrorRef watchError;
        std::vector<std::string> errors;
    };
    const KQErrorRef watchFailure = KQError::make(KWSagaTransactionWaitForWatchCompletionErrorDomain, 1,
                                                  {{KQLocalizedDescriptionKey, "Watch migration failed on watch side"}});
    const Case cases[] = {
        {"success in time", 120, nullptr, {}},
        {"failure on the watch", 10, watchFailure, {"Watch migration failed on watch side"}},
        {"no report in time", 400, nullptr, {"Migration timed out waiting for watch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        completion->reported = false;
        recorder->count = 0;
        auto e = waiting();
        auto transaction = make<KWSagaTransactionWaitForWatchCompletion>();  // the slip would keep it
        begin(transaction, e);
        advance(c.reportAfter - 1);
        EXPECT_EQ(recorder->count, c.reportAfter > KWSagaTransactionWaitForWatchCompletion::kTimeout ? 1 : 0);
        // A notification whose status still says NO keeps it waiting.
        KQNotificationCenter::defaultCenter().postNotificationName(KWSagaTransactionMigrationCompletionRequestNotification);
        advance(1);
        completion->report(c.watchError);
        runUntilIdle();
        advance(KWSagaTransactionWaitForWatchCompletion::kTimeout);
        EXPECT_EQ(recorder->count, 1);
        EXPECT_EQ(descriptions(e), c.errors);
        if (c.watchError) {
            EXPECT_EQ(e->errors()[0]->code(), 1);
        }
    }
}

TEST_F(KWSagaUnpairTransactionsTest, AWatchFailureMakesTheSlipWalkBack) {
    completion->reported = true;
    completion->reportedError = KQError::make(KWSagaTransactionWaitForWatchCompletionErrorDomain, 1,
                                              {{KQLocalizedDescriptionKey, "Watch migration failed on watch side"}});
    auto slip = run({plain("before"), entry("wait4Watch2Pair", KWSagaTransactionWaitForWatchCompletion::kqClass())});
    EXPECT_TRUE(slip->didFail());
    EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"wait4Watch2Pair", "before"}));
}

// ---- request unpair

TEST_F(KWSagaUnpairTransactionsTest, RequestUnpairWithTheLinkUpCompletesAtOnce) {
    startDeviceLink(true, true);
    for (bool withIdentifier : {true, false}) {
        SCOPED_TRACE(withIdentifier);
        log().clear();
        recorder->count = 0;
        auto e = requestUnpair(withIdentifier);
        auto transaction = make<KWSagaTransactionRequestUnpair>();
        begin(transaction, e);
        EXPECT_EQ(recorder->count, 1);
        EXPECT_TRUE(transaction->finished());
        EXPECT_TRUE(e->errors().empty());
        EXPECT_EQ(log().contains("No qlx destination defined"), !withIdentifier);
        advance(KWSagaTransactionRequestUnpair::kTimeout + 1);
        EXPECT_EQ(recorder->count, 1);
    }
}

TEST_F(KWSagaUnpairTransactionsTest, RequestUnpairWithTheLinkDownWaitsUpToAMinuteForIt) {
    startDeviceLink(false);
    for (bool comesUp : {true, false}) {
        SCOPED_TRACE(comesUp);
        recorder->count = 0;
        link->setLinkUp(watch, false);
        runUntilIdle();
        auto e = requestUnpair(true);
        auto transaction = make<KWSagaTransactionRequestUnpair>();
        begin(transaction, e);
        advance(KWSagaTransactionRequestUnpair::kTimeout - 1);
        EXPECT_EQ(recorder->count, 0);
        if (comesUp) link->setLinkUp(watch, true);
        runUntilIdle();
        advance(2);
        link->setLinkUp(watch, !comesUp);  // later changes change nothing
        advance(KWSagaTransactionRequestUnpair::kTimeout);
        EXPECT_EQ(recorder->count, 1);
        EXPECT_EQ(descriptions(e), comesUp ? std::vector<std::string>{} : std::vector<std::string>{"QLX reconnect timeout"});
        if (!comesUp) {
            EXPECT_EQ(e->errors()[0]->domain(), KWSagaTransactionRequestUnpairErrorDomain);
        }
    }
}

// ---- Bluetooth and device-link removal

TEST_F(KWSagaUnpairTransactionsTest, UnpairAndDeleteDeviceLinkDeviceCompleteAndRefuseToRollBack) {
    startDeviceLink();
    auto unpair = entry("unpair", KWSagaTransactionUnpairBluetoothDevice::kqClass());  // no pelwaveID
    auto forget = onWatch("forget", KWSagaTransactionDeleteQLXDevice::kqClass());
    run({unpair, forget, failing()});
    EXPECT_TRUE(log().contains("Calling QLXLocalPairingForgetPairedDevice " + watch.UUIDString()));
    EXPECT_TRUE(log().contains("QLXLocalPairingForgetPairedDevice " + watch.UUIDString() + " completed"));
    EXPECT_EQ(owner->completedTransactions, (std::vector<std::string>{"unpair", "forget"}));
    for (const auto& [e, domain] : {std::pair{unpair, KWSagaTransactionUnpairBluetoothDeviceErrorDomain},
                                    std::pair{forget, KWSagaTransactionDeleteQLXDeviceErrorDomain}}) {
        SCOPED_TRACE(e->name());
        ASSERT_EQ(descriptions(e), (std::vector<std::string>{"Unable to rollback"}));
        EXPECT_TRUE(e->errors()[0]->is(domain, 0));
    }

    auto alone = standalone(entry("unpair", KWSagaTransactionUnpairBluetoothDevice::kqClass()));
    auto transaction = make<KWSagaTransactionUnpairBluetoothDevice>();
    recorder->count = 0;
    begin(transaction, alone);
    EXPECT_EQ(recorder->count, 1);
    EXPECT_EQ(transaction->unpairer(), nullptr);
}

TEST_F(KWSagaUnpairTransactionsTest, UnpairBluetoothDeviceCompletesOnceItsPeerIsUnpaired) {
    // The slip runs on the engine queue, as the migrator sets it up.
    queue->sync([&] { KWFactory::sharedFactoryWithQueue(queue); });
    RVTestPeer paired;
    paired.identifier = KQUUID::random();
    paired.name = "Watch";
    RVTesting::addPeer(paired);
    RVTesting::setPaired(paired.identifier, true);
    auto unpair = entry("unpair", KWSagaTransactionUnpairBluetoothDevice::kqClass(),
                        {{KWOperandPelwaveID, KWSagaOperandUUID::initWithUUID(paired.identifier)}});
    auto slip = run({unpair, plain("after")});
    advance(1);
    EXPECT_FALSE(RVTesting::isPaired(paired.identifier));
    EXPECT_EQ(owner->completedTransactions, (std::vector<std::string>{"unpair", "after"}));
    EXPECT_FALSE(slip->didFail());
}

// ---- notify the watch

TEST_F(KWSagaUnpairTransactionsTest, NotifyCompanionSendsTheCompletionAndFailsWhenItIsNotSent) {
    startDeviceLink();
    auto sent = onWatch("notify", KWSagaTransactionNotifyCompanionOfCompletion::kqClass());
    run({sent});
    EXPECT_TRUE(sent->errors().empty());
    ASSERT_FALSE(peer->received().empty());
    EXPECT_EQ(peer->received().back().type, 6);

    owner = KWTestSlipOwner::init();
    auto unsent = entry("notify", KWSagaTransactionNotifyCompanionOfCompletion::kqClass(),
                        {{KWOperandPelwaveID, KWSagaOperandUUID::initWithUUID(KQUUID::random())}});
    auto slip = run({plain("before"), unsent});
    EXPECT_EQ(descriptions(unsent), (std::vector<std::string>{"Message send failed"}));
    EXPECT_EQ(unsent->errors()[0]->domain(), KWSagaTransactionNotifyCompanionOfCompletionErrorDomain);
    EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"notify", "before"}));
}

// ---- test steps

TEST_F(KWSagaUnpairTransactionsTest, SleepAfterQLXCompletesFiveMinutesLaterAndItsRollbackRecordsNothing) {
    auto e = standalone(entry("SleepAfterQLX", KWSagaTransactionSleepAfterQLX::kqClass()));
    auto transaction = make<KWSagaTransactionSleepAfterQLX>();
    begin(transaction, e);
    EXPECT_TRUE(log().contains("Sleeping after QLX connect to allow metric testing"));
    advance(KWSagaTransactionSleepAfterQLX::kSleep - 1);
    EXPECT_EQ(recorder->count, 0);
    advance(1);
    EXPECT_EQ(recorder->count, 1);
    begin(transaction, e, true);
    EXPECT_EQ(recorder->count, 2);
    EXPECT_TRUE(e->errors().empty());
}

TEST_F(KWSagaUnpairTransactionsTest, FakeErrorFailsInsideItsBeginAndTheSlipWalksBack) {
    auto e = standalone(entry("FakeError", KWSagaTransactionFakeError::kqClass()));
    auto transaction = make<KWSagaTransactionFakeError>();
    transaction->beginTransactionWithRoutingSlipEntryServiceRegistry(e, services);
    EXPECT_EQ(recorder->count, 1);  // synchronously
    EXPECT_EQ(descriptions(e), (std::vector<std::string>{"Fake Failure for testing"}));
    EXPECT_EQ(e->errors()[0]->domain(), KWSagaTransactionFakeErrorDomain);

    auto fake = entry("FakeError", KWSagaTransactionFakeError::kqClass());
    auto slip = run({plain("before"), fake, plain("after")});
    EXPECT_TRUE(slip->didFail());
    EXPECT_EQ(KWTestTransaction::callNames("begin"), (std::vector<std::string>{"before"}));
    EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"FakeError", "before"}));
}

}  // namespace
