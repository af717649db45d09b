/*
 * Runs the pairing step inside routing slips against a scripted watch and checks what it leaves
 * behind: error codes and operands on the entry, the paired state, and the calls made on a fake of
 * the migrator's services. The fixture gives the scripted watch a key taken from the keymaster and
 * fills the registry the step looks its services up in. Its run() resumes a slip on the queue and
 * settles the work that is ready; the tests then move time with advance() to reach delayed reads,
 * pairing requests and time-outs. A scripted watch has to be configured and installed before its
 * slip runs.
 */
#include "registry/workflows/KWSagaTransactionPairing.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/bluetooth/RVTesting.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/security/KQCrypto.h"
#include "registry/bluetooth/KWDiscoverer.h"
#include "registry/bluetooth/tests/KWMigrationTestSupport.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/workflows/KWRoutingSlip.h"
#include "registry/workflows/KWSagaPairingTransactions.h"
#include "registry/workflows/tests/KWSagaTestSupport.h"
#include "registry/workflows/tests/KWTestMigrationWatch.h"

namespace {

// The migrator's side as the step sees it: services switched off and on, pairing flags cleared.
class FakeMigratorServices : public KQObject,
                             public KWSetServiceDisconnection,
                             public KWRegisterQLXAccountPlusDeviceNotificationRequest {
    KQ_CLASS(FakeMigratorServices, KQObject)

public:
    static std::shared_ptr<FakeMigratorServices> init() {
        return std::shared_ptr<FakeMigratorServices>(new FakeMigratorServices());
    }
    // Keeps the argument of each call in order, so {true} means switched off and left off, while
    // {true, false} means switched off and then back on.
    void setServiceDisconnectionWithBool(bool disconnected) override { disconnections.push_back(disconnected); }
    void clearPairingFlags() override { ++clears; }
    // Drops the block, so a step under this fake is never told about an account plus device
    // through it.
    void notifyWhenQLXSuppliesAccountPlusDeviceWithBlock(Block) override {}
    void removeNotifyWhenQLXSuppliesAccountPlusDeviceWithBlock(const Block&) override {}
    std::vector<bool> disconnections;
    int clears = 0;

protected:
    FakeMigratorServices() = default;
};

class KWSagaTransactionPairingTest : public KWMigrationKeyTest {
protected:
    void SetUp() override {
        KWMigrationKeyTest::SetUp();
        // The keymaster has to exist before takeKey() on the next line, which supplies the key the
        // scripted watch uses to open what the phone seals.
        makeKeymaster(true);
        watch.peer = KWTestPeer{*takeKey()->key()->key()};
        fake = FakeMigratorServices::init();
        // No ready-to-pair service is registered here, so the step runs without one except in the
        // advertising test, which adds its own.
        services = KWStaticServiceRegistry::init();
        services->addServiceForName(factory, KWSagaServiceNameKWFactory);
        services->addServiceForName(keymaster, KWSagaServiceNameKWMigrationKeymaster);
        services->addServiceForName(KWSagaServiceOOBStash::init(), KWSagaServiceNameKWSagaServiceOOBStash);
        // One fake stands behind two service names, so the disconnections and the flag clears end
        // up in the same object.
        services->addServiceForName(fake, KWSagaServiceNameSetServiceDisconnection);
        services->addServiceForName(fake, KWSagaServiceNameQLXAccountPlusDeviceNotifier);
        slipOwner = KWTestSlipOwner::init();
        KWTestTransaction::reset();
    }
    void TearDown() override {
        // Slips are released on the engine while the fixture is still up, and the advance that
        // follows gives work started by their release time to finish before the base class tears
        // down.
        onEngine([&] { slips.clear(); });
        advance(10);
        KWTestTransaction::reset();
        KWMigrationKeyTest::TearDown();
    }
    // Reads watch.identifier at the time of the call, so a test that gives the watch a new
    // identifier must do so before asking for the entry.
    std::shared_ptr<KWRoutingSlipEntry> pairingEntry() {
        return KWRoutingSlipEntry::initWithNameTransactionClassOperands(
            "pairBluetooth", KWSagaTransactionPairing::kqClass(),
            {{KWOperandIAmACompanionDevice, KWSagaOperandNumber::initWithNumber(KQValue(true))},
             {KWOperandDiscoverablePelwaveID, KWSagaOperandUUID::initWithUUID(watch.identifier)}});
    }
    // Returns once the queue is idle, which is not the same as the slip being finished: a step
    // waiting on a delay or time-out stays in process until the caller advances time.
    std::shared_ptr<KWRoutingSlip> run(KWRoutingSlip::Entries entries) {
        auto slip = KWRoutingSlip::initWithRoutingSlipEntries(std::move(entries));
        slip->setQueue(queue);
        slip->setDelegate(slipOwner);
        slips.push_back(slip);
        queue->async([this, slip] { slip->resumeWithServiceRegistry(services); });
        runUntilIdle();
        return slip;
    }
    // Lists the codes in the order they were recorded. Comparing the whole list also catches an
    // extra error, for example a time-out recorded after the real cause.
    static std::vector<int64_t> codes(const std::shared_ptr<KWRoutingSlipEntry>& e) {
        std::vector<int64_t> out;
        for (const auto& error : e->errors()) out.push_back(error->code());
        return out;
    }

    KWTestMigrationWatch watch;
    std::shared_ptr<FakeMigratorServices> fake;
    std::shared_ptr<KWStaticServiceRegistry> services;
    std::shared_ptr<KWTestSlipOwner> slipOwner;
    // Holds each slip until TearDown, so a step can still be reached through its slip's
    // transactionReferences() after run() returns.
    std::vector<std::shared_ptr<KWRoutingSlip>> slips;
};

TEST_F(KWSagaTransactionPairingTest, CompanionReadsWritesTheSealedChallengeAndPairsWithTheWatchsKey) {
    KQDeviceTesting::setAnswer(KQDeviceAnswerUserAssignedDeviceName, KQValue("Kim's phone"));
    watch.install();
    auto entry = pairingEntry();
    auto slip = run({entry});
    advance(10);
    ASSERT_EQ(slip->state(), KWRoutingSlipState::Completed);
    EXPECT_FALSE(slip->didFail());
    EXPECT_TRUE(entry->errors().empty());
    EXPECT_EQ(entry->objectForKeyedSubscript(KWOperandNewlyPairedPelwaveID), KQValue(watch.identifier));
    EXPECT_TRUE(RVTesting::isPaired(watch.identifier));
    auto written = watch.lastChallengeWrite();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->challenge(), watch.challenge);
    ASSERT_TRUE(written->encryptedPhoneName());
    // Opening the name with the watch's own key shows that it was sealed for this watch, not
    // merely that some bytes were written.
    EXPECT_EQ(watch.peer.open(*written->encryptedPhoneName(), KQDate::now()), KQDataWithString("Kim's phone"));
    // A single true: after a successful pairing the step leaves the services off. The failure and
    // rollback tests expect a false after it.
    EXPECT_EQ(fake->disconnections, (std::vector<bool>{true}));
    EXPECT_EQ(fake->clears, 1);
    auto step = kq::as<KWSagaTransactionPairing>(slip->transactionReferences().begin()->second);
    ASSERT_TRUE(step);
    EXPECT_NE(step->connector(), nullptr);  // the connection stays while the slip keeps the step
    EXPECT_FALSE(log().contains(KQCrypto::base64Encode(watch.oobKey)));
}

// Matching by advertised name alone: every watch found under that name is read, not only the first.
TEST_F(KWSagaTransactionPairingTest, WithoutAWatchIdentifierEveryWatchAdvertisingTheNameIsRead) {
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.veskaregistryd", "QLXAdvertiseMigrationWithNameEnabled",
                                                    KQValue(true));
    // The copy takes over the key and settings of the first watch; only the identifier has to
    // differ for the two to count as separate devices.
    KWTestMigrationWatch second = watch;
    second.identifier = *KQUUID::initWithUUIDString("BBBBBBBB-0000-4000-8000-000000000047");
    // The reads stay out, so both entries are still there to count.
    watch.readDelay = second.readDelay = 30;
    watch.install("migration");
    second.install("migration");
    RVTestPeer other;
    other.identifier = KQUUID::random();
    other.name = "Someone else";
    other.services = {KWPairingServiceUUID()};
    other.interval = 1.0;
    RVTesting::addPeer(other);
    RVTesting::appear(other.identifier);
    // Another scan has already found them, so the step's discoverer lists both at once.
    auto earlier = onEngine([&] {
        factory->setDiscovererDeviceUUIDs({});
        return factory->newDiscovererWithDelegate({});
    });
    advance(2);
    // Two watches plus "Someone else" make three. The stranger is visible to a scan, so its
    // absence from the readers below comes from the name match and not from being out of range.
    ASSERT_EQ(onEngine([&] { return earlier->displayableDevices().size(); }), 3u);
    auto entry = KWRoutingSlipEntry::initWithNameTransactionClassOperands(
        "pairBluetooth", KWSagaTransactionPairing::kqClass(),
        {{KWOperandIAmACompanionDevice, KWSagaOperandNumber::initWithNumber(KQValue(true))}});
    auto slip = run({entry});
    advance(2);
    auto step = kq::as<KWSagaTransactionPairing>(slip->transactionReferences().begin()->second);
    ASSERT_TRUE(step);
    std::set<KQUUID> read;
    // The readers belong to the running step, so they are collected on the engine. With a read
    // delay of 30 s and only 2 s advanced since the slip started, neither read has been answered
    // yet.
    onEngine([&] {
        for (const auto& e : step->readers()) read.insert(e->device->uuid());
    });
    EXPECT_EQ(read, (std::set<KQUUID>{watch.identifier, second.identifier}));
}

TEST_F(KWSagaTransactionPairingTest, AWatchErrorCodeFailsWithSevenOrEightAndTheServicesComeBack) {
    for (bool fatal : {false, true}) {
        // A new identifier per round keeps the watch installed in the previous round from matching
        // this round's entry.
        watch.identifier = KQUUID::random();
        watch.errorCode = 42;
        watch.fatal = fatal;
        fake->disconnections.clear();
        watch.install();
        auto entry = pairingEntry();
        auto slip = run({entry});
        advance(10);
        EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed) << fatal;
        EXPECT_TRUE(slip->didFail());
        ASSERT_EQ(codes(entry), (std::vector<int64_t>{fatal ? 8 : 7})) << fatal;
        EXPECT_TRUE(entry->errors()[0]->is(KWSagaTransactionPairingErrorDomain, fatal ? 8 : 7));
        EXPECT_EQ(entry->errors()[0]->userInfo().get("watchErrorCode").integerValue(), 42);
        // The error code ends the step before the challenge is written back, so nothing has
        // reached the watch.
        EXPECT_TRUE(watch.writes.empty());
        EXPECT_FALSE(RVTesting::isPaired(watch.identifier));
        EXPECT_EQ(fake->disconnections, (std::vector<bool>{true, false})) << fatal;
    }
}

TEST_F(KWSagaTransactionPairingTest, ATimeOutWhileStillReadingGivesNineWithoutAWatchZero) {
    auto entry = pairingEntry();  // no watch in range: the reader never starts
    auto slip = run({entry});
    // One second past the step's 60 s time-out. No read was started, so the code is 0; the second
    // half, with a read under way, expects 9 after the same 61 s.
    advance(61);
    EXPECT_EQ(codes(entry), (std::vector<int64_t>{0}));
    EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed);

    watch.identifier = KQUUID::random();
    RVTestPeer silent;  // in range, but its service has no characteristics to read
    silent.identifier = watch.identifier;
    silent.name = "Watch";
    silent.services = {KWPairingServiceUUID()};
    silent.interval = 1.0;
    RVTestCharacteristic slow;
    slow.uuid = *KQUUID::initWithUUIDString(KWSagaTransactionPairingReadCharacteristicUUIDString);
    // The read is accepted but not answered within the 61 s advanced below, which keeps the step
    // in its reading phase when the time-out fires.
    slow.readHandler = [] { return RVTestAttResult{RVATTErrorSuccess, {}, 100}; };
    silent.gatt = {RVTestService{KWPairingServiceUUID(), {slow}}};
    RVTesting::addPeer(silent);
    RVTesting::appear(watch.identifier);
    auto reading = pairingEntry();
    run({reading});
    advance(61);
    EXPECT_EQ(codes(reading), (std::vector<int64_t>{9}));
}

// The pairing entry succeeds first, then the second entry fails and the slip walks back over it.
// If the watch goes away, the recorded identifier is cleared and no error is added; if it stays
// paired, the entry gets code 4 and keeps the identifier, so the operand still matches the real
// pairing.
TEST_F(KWSagaTransactionPairingTest, RollbackUnpairsTheWatchOrRecordsFourWhenItStaysPaired) {
    for (bool stuck : {false, true}) {
        watch.identifier = KQUUID::random();
        watch.ignoresUnpair = stuck;
        fake->disconnections.clear();
        watch.install();
        auto entry = pairingEntry();
        auto failing = KWRoutingSlipEntry::initWithNameTransactionClassOperands(
            "fail", KWTestTransaction::kqClass(), {{"fail", KWSagaOperandNumber::initWithNumber(KQValue(true))}});
        auto slip = run({entry, failing});
        advance(10);
        EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed) << stuck;
        EXPECT_TRUE(slip->didFail());
        // The true comes from the forward run and the false from the rollback. Services are
        // switched back on even when the unpairing did not work.
        EXPECT_EQ(fake->disconnections, (std::vector<bool>{true, false})) << stuck;
        if (stuck) {
            EXPECT_EQ(codes(entry), (std::vector<int64_t>{4}));
            EXPECT_EQ(entry->objectForKeyedSubscript(KWOperandNewlyPairedPelwaveID), KQValue(watch.identifier));
            EXPECT_TRUE(RVTesting::isPaired(watch.identifier));
        } else {
            EXPECT_TRUE(entry->errors().empty());
            EXPECT_TRUE(entry->objectForKeyedSubscript(KWOperandNewlyPairedPelwaveID).isNil());
            EXPECT_FALSE(RVTesting::isPaired(watch.identifier));
        }
    }
}

TEST_F(KWSagaTransactionPairingTest, PasskeyRequestsCancelWithFiveAndOtherTypesGetNoAnswer) {
    const struct {
        RVPairingType type;
        std::vector<int64_t> codes;  // after the pairing timer has had its time
    } cases[] = {
        {RVPairingType::PasskeyDisplay, {5}},
        {RVPairingType::PasskeyEntry, {5}},
        // Never answered: the device record's own pairing time-out ends it.
        {RVPairingType::NumericComparison, {123}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        watch.identifier = KQUUID::random();
        watch.pairingType = c.type;
        watch.install();
        // Cleared after the install, so the check on respondToPairing below covers this round
        // only.
        RVTesting::clearJournal();
        auto entry = pairingEntry();
        auto slip = run({entry});
        // 40 s is short of the step's own 60 s time-out, so the expected codes cannot be mistaken
        // for its 0 or 9.
        advance(40);
        EXPECT_EQ(codes(entry), c.codes);
        EXPECT_TRUE(RVTesting::journal("respondToPairing").empty());
        EXPECT_FALSE(RVTesting::isPaired(watch.identifier));
        EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed);
    }
}

TEST_F(KWSagaTransactionPairingTest, TheFirstReadRestartsTheSixtySecondTimeOut) {
    // Read at 57 s, pairing asked 8 s after the challenge: past the first 60 s, inside the restarted ones
    // (and inside the device record's own 14 s out-of-band pairing time-out).
    watch.readDelay = 57;
    // The pairing request comes at 57 + 8 = 65 s. Counted from the start the limit would be 60 s;
    // restarted by the read at 57 s it runs to 117 s.
    watch.pairingRequestDelay = 8;
    watch.install();
    auto entry = pairingEntry();
    auto slip = run({entry});
    // 62 s lies between the original limit at 60 s and the request at 65 s, so a slip still in
    // process without errors proves the restart. The next advance reaches 82 s, past the request.
    advance(62);
    EXPECT_EQ(slip->state(), KWRoutingSlipState::InProcess);
    EXPECT_TRUE(entry->errors().empty());
    advance(20);
    EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed);
    EXPECT_FALSE(slip->didFail()) << ::testing::PrintToString(codes(entry));
    EXPECT_TRUE(RVTesting::isPaired(watch.identifier));
}

class FakeReadyToPair : public KQObject, public KWSagaTransactionPairingIsReadyToPair {
    KQ_CLASS(FakeReadyToPair, KQObject)

public:
    static std::shared_ptr<FakeReadyToPair> init() { return std::shared_ptr<FakeReadyToPair>(new FakeReadyToPair()); }
    void pairingTransactionIsReadyToPair(const std::shared_ptr<KWTransaction>&) override { ++calls; }
    int calls = 0;

protected:
    FakeReadyToPair() = default;
};

TEST_F(KWSagaTransactionPairingTest, AdvertisingStashesItsKeyTellsReadyToPairOnceAndAChangedKeyIsErrorTwo) {
    auto ready = FakeReadyToPair::init();
    services->addServiceForName(ready, KWSagaServiceNameKWSagaTransactionPairingIsReadyToPair);
    auto stash = KWServiceForName<KWSagaServiceOOBStash>(services, KWSagaServiceNameKWSagaServiceOOBStash);
    auto advertising = [] {
        return KWRoutingSlipEntry::initWithNameTransactionClassOperands(
            "pairBluetooth", KWSagaTransactionPairing::kqClass(),
            {{KWOperandIAmACompanionDevice, KWSagaOperandNumber::initWithNumber(KQValue(false))}});
    };
    // With the companion operand false the step advertises instead of looking for a watch, so no
    // scripted watch is installed in this test.
    auto entry = advertising();
    auto slip = run({entry});
    advance(1);
    EXPECT_EQ(slip->state(), KWRoutingSlipState::InProcess);
    EXPECT_EQ(ready->calls, 1);
    ASSERT_TRUE(stash->recallOOBKey());
    auto step = kq::as<KWSagaTransactionPairing>(slip->transactionReferences().begin()->second);
    // Runs the step's update a second time by hand; the count must stay at 1, because the
    // ready-to-pair call is made once per step and not once per update.
    onEngine([&] { step->update(); });
    EXPECT_EQ(ready->calls, 1);
    advance(31);  // nobody asked to pair
    EXPECT_EQ(codes(entry), (std::vector<int64_t>{0}));

    // Stored after the first slip has timed out and before the second starts, so only the second
    // step meets a stash that disagrees with its generator. It fails with 2 within a second
    // instead of waiting for the time-out's 0.
    stash->storeOOBKeyWithTimeout(KQData(16, 0x01));  // not the generator's key
    auto changed = advertising();
    run({changed});
    advance(1);
    EXPECT_EQ(codes(changed), (std::vector<int64_t>{2}));
    EXPECT_EQ(changed->errors()[0]->localizedDescription(), "OOB key changed");
}

}  // namespace
