/*
 * Drives the peripheral-role side of the factory against the scripted platform in RVTesting and
 * checks what gets published, what the owners hear and how remote reads, writes and pairing
 * requests are answered. A test sets names, flags or handlers on the factory, takes advertisers
 * through the fixture and runs the engine until idle. It then compares two records: the platform
 * journal inside RVTesting, and the shared event list `journal` that the owners write into. Both
 * records only grow until cleared, so a test that looks at a later change empties them first.
 */
#include "registry/bluetooth/KWAdvertiser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/bluetooth/tests/KWEngineTest.h"

namespace {

// Dereferences the parse result unchecked, so the text must be a well-formed UUID. The constants
// below call it during static initialisation, before a test could report a failure.
KQUUID uuidOf(const char* text) { return *KQUUID::initWithUUIDString(text); }
const KQUUID kChar = uuidOf("33333333-0000-4000-8000-000000000001");
const KQUUID kOtherChar = uuidOf("33333333-0000-4000-8000-000000000002");
const KQUUID kCentral = uuidOf("44444444-0000-4000-8000-000000000001");

// Turns advertiser callbacks into text lines in an event list. Owners that share one list also
// show their order relative to each other: with owners "a" and "b", one write gives "a data sw"
// followed by "b data sw".
class AdvertiserOwner : public KQObject, public KWPlainOwner, public KWAdvertiserDelegate {
    KQ_CLASS(AdvertiserOwner, KQObject)

public:
    // The constructor is private, so std::make_shared could not reach it; the plain `new` inside a
    // member can.
    static std::shared_ptr<AdvertiserOwner> make(std::string name, std::shared_ptr<KWEvents> journal) {
        return std::shared_ptr<AdvertiserOwner>(new AdvertiserOwner(std::move(name), std::move(journal)));
    }
    void advertiserDeviceDidAppear(const std::shared_ptr<KWAdvertiser>&, const std::shared_ptr<KWDevice>& d) override {
        note("appear " + d->uuid().UUIDString());
    }
    void advertiserReceivedPairingRequestForDevice(const std::shared_ptr<KWAdvertiser>&,
                                                   const std::shared_ptr<KWDevice>& d) override {
        note("request " + d->uuid().UUIDString());
    }
    void advertiserReceivedData(const std::shared_ptr<KWAdvertiser>&, const KQData& data) override {
        note("data " + std::string(data.begin(), data.end()));
    }

private:
    AdvertiserOwner(std::string name, std::shared_ptr<KWEvents> journal)
        : KWPlainOwner(std::move(name), std::move(journal)) {}
};

// A second holder of the peripheral role, made after the advertiser's, so it
// hears a service confirmation right after the advertiser manager did.
class ServiceListener : public KQObject, public KWResourceOwnerDelegate, public RVPeripheralManagerDelegate {
    KQ_CLASS(ServiceListener, KQObject)

public:
    std::function<void()> onServiceAdded;
    void peripheralManagerDidAddServiceError(const std::shared_ptr<RVPeripheralManager>&,
                                             const std::shared_ptr<RVService>&, const KQErrorRef&) override {
        // The hook is emptied before it runs, so it fires once: a further service confirmation,
        // even one that the hook itself brings about, finds it empty.
        if (auto f = std::exchange(onServiceAdded, nullptr)) f();
    }
};

class KWAdvertiserTest : public KWEngineTest {
protected:
    // The advertisers and the extra peripheral manager are dropped on the engine queue, and time
    // then passes so that work queued by their release runs before the base fixture is taken down.
    void TearDown() override {
        onEngine([&] {
            advertisers.clear();
            peripheral.reset();
        });
        advance(5);
        KWEngineTest::TearDown();
    }

    // Returns before the engine has settled, so callers run until idle before they look at
    // services or availability. The fixture keeps both the owner and the advertiser; a test ends
    // the role by clearing `advertisers`.
    std::shared_ptr<KWAdvertiser> advertise(const std::string& name = "a") {
        owners.push_back(AdvertiserOwner::make(name, journal));
        auto owner = owners.back();
        auto advertiser = onEngine([&] { return factory->newAdvertiserWithDelegate(owner); });
        advertisers.push_back(advertiser);
        return advertiser;
    }
    KWAdvertiserManager& manager() { return *factory->advertiserManager(); }

    // The characteristics of each published service: uuid -> (properties, permissions).
    std::vector<std::map<std::string, std::pair<uint64_t, uint64_t>>> published() {
        std::vector<std::map<std::string, std::pair<uint64_t, uint64_t>>> out;
        // One map per "addService" entry, in journal order. A service that is published again
        // therefore shows up as a further element unless the journal was cleared in between.
        for (const auto& entry : RVTesting::journal("addService")) {
            std::map<std::string, std::pair<uint64_t, uint64_t>> service;
            for (const auto& c : entry.details.get("characteristics").arrayValue()) {
                auto d = c.dictionaryValue();
                service[d.get("uuid").uuidValue().UUIDString()] = {d.get("properties").unsignedValue(),
                                                                   d.get("permissions").unsignedValue()};
            }
            out.push_back(service);
        }
        return out;
    }
    // Filters the platform journal down to four operations, so that tests can compare exact
    // sequences without being disturbed by other entries such as "localOOBData".
    std::vector<std::string> operations() {
        std::vector<std::string> out;
        for (const auto& entry : RVTesting::journal()) {
            if (entry.operation == "addService" || entry.operation == "removeAllServices" ||
                entry.operation == "startAdvertising" || entry.operation == "stopAdvertising")
                out.push_back(entry.operation);
        }
        return out;
    }
    KQDictionary advertisement() { return RVTesting::phoneAdvertisement().dictionaryValue(); }
    // Registers a characteristic that can be read but not written, since the write handler is
    // null. The value is captured by copy and handed over at once; std::nullopt plays a handler
    // that has nothing to give. A second call with the same UUID replaces the handler.
    void readHandler(const KQUUID& uuid, std::optional<KQData> value) {
        onEngine([&] {
            factory->addAdvertisedCharacteristic(
                uuid, false, [value](KWAdvertiserReadCompletion done) { done(value); }, nullptr);
        });
    }
    // An empty optional means the request has not been answered. Tests that apply `->` directly
    // rely on an answer being there; the others assert it first.
    std::optional<RVTestAttResult> answer(uint64_t ticket) {
        runUntilIdle();
        return RVTesting::result(ticket);
    }

    // Shared by the owners that `advertise` makes, so it holds their callbacks in one common
    // order.
    std::shared_ptr<KWEvents> journal = std::make_shared<KWEvents>();
    std::vector<std::shared_ptr<AdvertiserOwner>> owners;
    std::vector<std::shared_ptr<KWAdvertiser>> advertisers;
    // Used only by the test that needs a second holder of the peripheral role; empty otherwise.
    std::shared_ptr<KWPeripheralManager> peripheral;
};

const std::string kSwitchModes = KWSwitchModesCharacteristicUUIDString;

TEST_F(KWAdvertiserTest, TheServiceIsPublishedFirstThenAdvertisingStartsAndGoesLive) {
    readHandler(kChar, KQData{1});
    factory->setAdvertisingName("Phone");
    factory->setFastAdvertising(true);
    auto advertiser = advertise();
    runUntilIdle();

    // The stop ahead of the start belongs to the normal start sequence, even when nothing was
    // advertised before.
    EXPECT_EQ(operations(), (std::vector<std::string>{"addService", "stopAdvertising", "startAdvertising"}));
    auto services = published();
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0].size(), 2u);
    // The switch-modes characteristic needs no registration by the test. Its 0x18 includes the
    // 0x08 that a write handler gives elsewhere in these tests, and 0x02 is the permission for
    // unencrypted writes.
    EXPECT_EQ(services[0].at(kSwitchModes), std::make_pair(uint64_t{0x18}, uint64_t{0x02}));
    EXPECT_EQ(services[0].at(kChar.UUIDString()), std::make_pair(uint64_t{0x02}, uint64_t{0x01}));
    // The out-of-band key was there before advertising began.
    EXPECT_TRUE(onEngine([&] { return manager().key() && manager().key()->key().has_value(); }));

    auto ad = advertisement();
    EXPECT_EQ(ad.get(RVAdvertisementDataLocalNameKey).stringValue(), "Phone");
    EXPECT_EQ(ad.get(RVAdvertisementDataServiceUUIDsKey).arrayValue(), (KQArray{KQValue(KWPairingServiceUUID())}));
    // The interval is present because fast advertising was switched on above; the next test leaves
    // it off and expects no such key.
    EXPECT_EQ(ad.get(RVAdvertisementDataAdvertisingIntervalKey).integerValue(), 48);
    EXPECT_EQ(*journal, KWEvents{"a availability 1"});
    EXPECT_EQ(advertiser->availability(), KWResourceAvailability::ResourceIsAvailable);
}

TEST_F(KWAdvertiserTest, NotAvailableToPairHoldsNoAgentAndAdvertisesNoServiceUUID) {
    readHandler(kChar, KQData{1});
    factory->setAdvertiserNotAvailableToPair(true);
    auto advertiser = advertise();
    runUntilIdle();
    // With pairing ruled out, neither an agent nor an out-of-band key is made, and the platform is
    // not even asked for local out-of-band data.
    EXPECT_EQ(onEngine([&] { return manager().agent(); }), nullptr);
    EXPECT_EQ(onEngine([&] { return manager().key(); }), nullptr);
    EXPECT_TRUE(RVTesting::journal("localOOBData").empty());
    auto services = published();
    ASSERT_EQ(services.size(), 1u);
    // The switch-modes characteristic goes away together with pairing, while the registered one is
    // still published. The advertiser counts as available all the same.
    EXPECT_EQ(services[0].count(kSwitchModes), 0u);
    EXPECT_EQ(services[0].count(kChar.UUIDString()), 1u);
    EXPECT_TRUE(advertisement().get(RVAdvertisementDataServiceUUIDsKey).isNil());
    EXPECT_TRUE(advertisement().get(RVAdvertisementDataAdvertisingIntervalKey).isNil());
    EXPECT_EQ(advertiser->availability(), KWResourceAvailability::ResourceIsAvailable);
}

TEST_F(KWAdvertiserTest, PropertiesAndPermissionsFollowTheHandlers) {
    const KQUUID readOnly = uuidOf("55555555-0000-4000-8000-000000000001");
    const KQUUID writeOnly = uuidOf("55555555-0000-4000-8000-000000000002");
    const KQUUID both = uuidOf("55555555-0000-4000-8000-000000000003");
    const KQUUID neither = uuidOf("55555555-0000-4000-8000-000000000004");
    // The permission for both handlers is the sum of the single ones: 0x01 + 0x02 = 0x03 in plain
    // form, 0x04 + 0x08 = 0x0C when encrypted. The properties below do not depend on encryption:
    // 0x02 for read, 0x08 for write and 0x0A for both.
    const struct {
        bool encrypted;
        uint64_t readPerm, writePerm, bothPerm;
    } cases[] = {{false, 0x01, 0x02, 0x03}, {true, 0x04, 0x08, 0x0C}};
    for (const auto& c : cases) {
        auto read = [](KWAdvertiserReadCompletion done) { done(KQData{}); };
        auto write = [](const KQData&, KWAdvertiserWriteCompletion done) { done(true); };
        onEngine([&] {
            factory->addAdvertisedCharacteristic(readOnly, c.encrypted, read, nullptr);
            factory->addAdvertisedCharacteristic(writeOnly, c.encrypted, nullptr, write);
            factory->addAdvertisedCharacteristic(both, c.encrypted, read, write);
            // An entry with neither handler is accepted here but left out of the published
            // service, as the count of 0 below shows.
            factory->addAdvertisedCharacteristic(neither, c.encrypted, nullptr, nullptr);
        });
        // Without this the second round would still see the service of the first, and the size
        // check of one would fail.
        RVTesting::clearJournal();
        auto advertiser = advertise();
        runUntilIdle();
        auto services = published();
        ASSERT_EQ(services.size(), 1u);
        EXPECT_EQ(services[0].at(readOnly.UUIDString()), std::make_pair(uint64_t{0x02}, c.readPerm));
        EXPECT_EQ(services[0].at(writeOnly.UUIDString()), std::make_pair(uint64_t{0x08}, c.writePerm));
        EXPECT_EQ(services[0].at(both.UUIDString()), std::make_pair(uint64_t{0x0A}, c.bothPerm));
        EXPECT_EQ(services[0].count(neither.UUIDString()), 0u);
        // Gives up the role, so that the encrypted round begins without a live advertiser, just as
        // the plain one did.
        onEngine([&] { advertisers.clear(); });
        runUntilIdle();
    }
}

TEST_F(KWAdvertiserTest, RenamingRestartsAdvertisingAndTheSameNameDoesNothing) {
    factory->setAdvertisingName("One");
    auto advertiser = advertise();
    runUntilIdle();
    journal->clear();
    RVTesting::clearJournal();

    // An unchanged name must not touch the platform: a restart would make the owners unavailable
    // for a moment for no gain.
    onEngine([&] { factory->setAdvertisingName("One"); });
    runUntilIdle();
    EXPECT_TRUE(operations().empty());

    onEngine([&] { factory->setAdvertisingName("Two"); });
    runUntilIdle();
    // The rename stops the running advertisement, and the start sequence then brings its own stop
    // ahead of the start, hence two stops in a row.
    EXPECT_EQ(operations(), (std::vector<std::string>{"stopAdvertising", "stopAdvertising", "startAdvertising"}));
    EXPECT_EQ(advertisement().get(RVAdvertisementDataLocalNameKey).stringValue(), "Two");
    EXPECT_EQ(*journal, (KWEvents{"a availability 0", "a availability 1"}));
}

TEST_F(KWAdvertiserTest, ANewCharacteristicRepublishesWithoutStoppingAdvertising) {
    auto advertiser = advertise();
    runUntilIdle();
    journal->clear();
    RVTesting::clearJournal();

    readHandler(kChar, KQData{1});
    runUntilIdle();
    // The old service is removed before the new one is added, and no stop or start appears, unlike
    // after a rename.
    EXPECT_EQ(operations(), (std::vector<std::string>{"removeAllServices", "addService"}));
    ASSERT_EQ(published().size(), 1u);
    EXPECT_EQ(published()[0].count(kChar.UUIDString()), 1u);
    // Advertising never stopped, so the confirmed service makes it live again.
    EXPECT_EQ(*journal, (KWEvents{"a availability 0", "a availability 1"}));

    // A replaced handler that builds the same characteristic publishes nothing.
    RVTesting::clearJournal();
    // Only the returned value differs; UUID, properties and permissions stay the same, so there is
    // nothing to publish.
    readHandler(kChar, KQData{2});
    runUntilIdle();
    EXPECT_TRUE(operations().empty());
    RVTesting::centralConnect(kCentral);
    // The new handler is in use although the service was not republished: the read gives 2, not
    // the 1 of the first handler.
    EXPECT_EQ(answer(RVTesting::centralRead(kCentral, kChar))->value, KQData{2});
}

TEST_F(KWAdvertiserTest, StartOutcomes) {
    const struct {
        KQErrorRef error;
        // An "already advertising" error is taken as success and leaves the advertiser available
        // (1). The other error, code 10, ends in availability 2.
        int availability;
    } cases[] = {{KQError::make(RVErrorDomain, RVErrorAlreadyAdvertising), 1}, {KQError::make(RVErrorDomain, 10), 2}};
    for (const auto& c : cases) {
        // Set before the advertiser exists, so that the very first start of this round meets the
        // error.
        RVTesting::failNextAdvertising(c.error);
        auto advertiser = advertise();
        runUntilIdle();
        EXPECT_EQ(static_cast<int>(advertiser->availability()), c.availability);
        onEngine([&] { advertisers.clear(); });
        runUntilIdle();
    }
    // A refused start is not tried again while the role stays.
    EXPECT_EQ(RVTesting::journal("startAdvertising").size(), 2u);
}

TEST_F(KWAdvertiserTest, AParameterChangeDuringAPendingStartRestartsAfterTheConfirmation) {
    factory->setAdvertisingName("One");
    auto listener = std::shared_ptr<ServiceListener>(new ServiceListener());
    auto advertiser = advertise();
    // The factory gets only a weak reference, so the local `listener` has to stay alive for its
    // callback to arrive.
    peripheral = onEngine([&] { return factory->newPeripheralManagerWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(listener.get())); });
    // Runs right after the manager asked to start with "One".
    listener->onServiceAdded = [&] { factory->setAdvertisingName("Two"); };
    runUntilIdle();
    // The first start carries "One". The rename comes while that start is unconfirmed, so the
    // second start, with "Two", follows once the confirmation is in.
    EXPECT_EQ(RVTesting::journal("startAdvertising").size(), 2u);
    EXPECT_EQ(advertisement().get(RVAdvertisementDataLocalNameKey).stringValue(), "Two");
    EXPECT_EQ(advertiser->availability(), KWResourceAvailability::ResourceIsAvailable);
}

TEST_F(KWAdvertiserTest, ReadsAnswerFromTheOffsetAndEveryRequestIsAnswered) {
    const KQData ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    readHandler(kChar, ten);
    readHandler(kOtherChar, std::nullopt);
    auto advertiser = advertise();
    runUntilIdle();
    RVTesting::centralConnect(kCentral);

    // The value has ten bytes. Offset 4 gives the last six, offset 10 equals the length and
    // succeeds with nothing left, and 11 lies past the end and is an error. A handler without data
    // answers with "request not supported" instead of an empty value.
    const struct {
        KQUUID characteristic;
        uint16_t offset;
        int64_t att;
        KQData value;
    } cases[] = {{kChar, 4, RVATTErrorSuccess, KQData{4, 5, 6, 7, 8, 9}},
                 {kChar, 10, RVATTErrorSuccess, KQData{}},
                 {kChar, 11, RVATTErrorInvalidOffset, KQData{}},
                 {kOtherChar, 0, RVATTErrorRequestNotSupported, KQData{}}};
    for (const auto& c : cases) {
        auto result = answer(RVTesting::centralRead(kCentral, c.characteristic, c.offset));
        ASSERT_TRUE(result) << c.offset;
        EXPECT_EQ(result->att, c.att) << c.offset;
        EXPECT_EQ(result->value, c.value) << c.offset;
    }

    // A request that arrives just after its entry went is still answered.
    uint64_t ticket = 0;
    // Both steps share one engine block. The request is already on its way when the entry is
    // removed, and the engine gets to handle it only after the block ends.
    onEngine([&] {
        ticket = RVTesting::centralRead(kCentral, kChar, 0);
        factory->removeAdvertisedCharacteristic(kChar);
    });
    auto result = answer(ticket);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->att, RVATTErrorRequestNotSupported);
}

TEST_F(KWAdvertiserTest, WritesReachTheHandlerOrTheOwners) {
    std::vector<std::string> written;
    onEngine([&] {
        factory->addAdvertisedCharacteristic(kChar, false, nullptr,
                                             [&](const KQData& data, KWAdvertiserWriteCompletion done) {
                                                 written.emplace_back(data.begin(), data.end());
                                                 // The handler's verdict becomes the answer to the
                                                 // remote side: false, given here for the bytes "no",
                                                 // turns into "write not permitted".
                                                 done(data != KQData{'n', 'o'});
                                             });
    });
    auto first = advertise("a");
    auto second = advertise("b");
    runUntilIdle();
    RVTesting::centralConnect(kCentral);
    journal->clear();

    EXPECT_EQ(answer(RVTesting::centralWrite(kCentral, kChar, KQData{'o', 'k'}))->att, RVATTErrorSuccess);
    EXPECT_EQ(answer(RVTesting::centralWrite(kCentral, kChar, KQData{'n', 'o'}))->att, RVATTErrorWriteNotPermitted);
    // The refused write is in the list as well, since the handler decides only after it has
    // received the data.
    EXPECT_EQ(written, (std::vector<std::string>{"ok", "no"}));

    // No handler is registered for this characteristic, so its data goes to both owners, in the
    // order in which they were made.
    EXPECT_EQ(answer(RVTesting::centralWrite(kCentral, KWSwitchModesCharacteristicUUID(), KQData{'s', 'w'}))->att,
              RVATTErrorSuccess);
    EXPECT_EQ(*journal, (KWEvents{"a data sw", "b data sw"}));
    // The central is known to the manager after its writes, without a subscribe call in this test.
    EXPECT_EQ(onEngine([&] { return manager().subscribedCentral()->identifier(); }), kCentral);

    uint64_t ticket = 0;
    onEngine([&] {
        ticket = RVTesting::centralWrite(kCentral, kChar, KQData{1});
        factory->removeAdvertisedCharacteristic(kChar);
    });
    // A write whose entry has gone is refused as "not permitted", whereas a read in the same
    // position gets "not supported".
    EXPECT_EQ(answer(ticket)->att, RVATTErrorWriteNotPermitted);
}

TEST_F(KWAdvertiserTest, APairingRequestMakesADeviceAndALaterAdvertiserHearsOfIt) {
    auto first = advertise("a");
    runUntilIdle();
    journal->clear();
    RVTestPairing pairing;
    pairing.type = RVPairingType::OutOfBand;
    // The script for the pairing has to be in place before the central connects and asks.
    RVTesting::setPairing(kCentral, pairing);
    RVTesting::centralConnect(kCentral);
    RVTesting::centralRequestPairing(kCentral);
    runUntilIdle();
    const std::string id = kCentral.UUIDString();
    // The device is announced before its request, so an owner knows the device by the time it has
    // to deal with the pairing.
    EXPECT_EQ(*journal, (KWEvents{"a appear " + id, "a request " + id}));
    auto device = onEngine([&] { return first->devices().at(kCentral); });
    EXPECT_TRUE(device->pendingPairingRequest());
    // The device connected to us as a central, so its record must not claim the peripheral role.
    EXPECT_FALSE(device->isPeripheral());

    journal->clear();
    // The request is still pending on the device, so the new owner is told of it once it is
    // available. It gets no "appear" line, and the first owner hears nothing a second time.
    auto second = advertise("b");
    runUntilIdle();
    EXPECT_EQ(*journal, (KWEvents{"b availability 1", "b request " + id}));
}

}  // namespace
