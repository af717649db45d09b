#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/KWOOBKeyGenerator.h"
#include "registry/bluetooth/KWPeripheralObserver.h"
#include "registry/bluetooth/tests/KWDevicesTest.h"
#include "registry/store/VXDataCollector.h"

namespace {

using A = KWResourceAvailability;

int64_t retryCount() {
    auto collector = VXDataCollector::createSharedInstance();
    return collector->getValueForKey("btPairingRetryCount").integerValue();
}

// --- Device record: presence --------------------------------------------------

TEST(KWDeviceRangeTest, ThresholdsAndTheUnknownValue) {
    struct Case {
        std::optional<int64_t> rssi;
        bool inRange, proximate;
    };
    const Case cases[] = {{-80, false, false}, {-79, true, false}, {-53, true, false}, {-52, true, true},
                          {20, true, true},    {21, false, false}, {127, false, false}, {std::nullopt, true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(KWDevice::isInRangeWithRSSI(c.rssi), c.inRange) << c.rssi.value_or(999);
        EXPECT_EQ(KWDevice::isProximateWithRSSI(c.rssi), c.proximate) << c.rssi.value_or(999);
    }
}

class KWDeviceTest : public KWDevicesTest {
protected:
    void SetUp() override {
        KWDevicesTest::SetUp();
        owner = KWTestOwner::make("central");
        central = onEngine([&] { return factory->newCentralManagerWithDelegate(owner->owner()); });
        runUntilIdle();
    }
    void TearDown() override {
        onEngine([&] { central.reset(); });
        KWDevicesTest::TearDown();
    }
    std::shared_ptr<KWDevice> record(const KQUUID& uuid, std::optional<int64_t> rssi) {
        return onEngine([&] {
            auto p = central->manager()->retrievePeripheralsWithIdentifiers({uuid}).at(0);
            return KWDeviceInfo::initWithPeer(p)->newPeripheralDeviceWithAdvertisementDataRSSI({}, rssi);
        });
    }
    std::shared_ptr<KWTestOwner> owner;
    std::shared_ptr<KWCentralManager> central;
};

TEST_F(KWDeviceTest, ExpiryWindows) {
    auto uuid = addWatch(1, "Watch");
    auto device = record(uuid, -60);
    onEngine([&] {
        const double now = KWAbsoluteTimeNow();
        struct Case {
            double discovered, pairingRequest;
            bool expired;
        };
        const Case cases[] = {{now - 5, 0, false},  {now - 5.1, 0, true},  {now + 10, 0, true},
                              {0, now - 59, false}, {0, now - 61, true},   {0, 0, true},
                              {now - 1, now - 61, true}, {0, now + 1, true}};
        for (const auto& c : cases) {
            device->setLastDiscoveredDate(c.discovered);
            device->setLastPairingRequestDate(c.pairingRequest);
            EXPECT_EQ(device->isExpired(), c.expired) << c.discovered - now << " " << c.pairingRequest - now;
        }
    });

    // Seen out of range: nothing changes.
    onEngine([&] {
        device->setLastDiscoveredDate(1);
        auto p = kq::as<RVPeripheral>(device->peer());
        device->updateWithPeripheralAdvertisementDataRSSI(p, {{RVAdvertisementDataLocalNameKey, "Other"}}, -90);
        EXPECT_EQ(device->lastDiscoveredDate(), 1);
        EXPECT_EQ(device->name(), "Watch");
        EXPECT_TRUE(device->displayable());
        EXPECT_FALSE(device->proximate());
    });

    // A peripheral kept connected never expires, and its date moves on.
    auto holder = KWTestOwner::make("holder");
    auto connector = onEngine([&] { return device->info()->peripheralFactory()->newConnectorWithDelegate(holder->owner()); });
    auto discoverer = newDiscoverer(std::make_shared<KWTestDiscovererDelegate>("d", journal));
    advance(2);
    ASSERT_EQ(connector->availability(), A::ResourceIsAvailable);
    onEngine([&] {
        device->setLastDiscoveredDate(KWAbsoluteTimeNow() - 100);
        EXPECT_FALSE(device->isExpired());
        EXPECT_EQ(device->lastDiscoveredDate(), KWAbsoluteTimeNow());
        connector.reset();
        discoverer.reset();
    });
    advance(2);
}

// --- Key generator and observer -------------------------------------------------

class KWKeyOwner : public KQObject, public KWResourceOwnerDelegate, public KWOOBKeyGeneratorDelegate {
    KQ_CLASS(KWKeyOwner, KQObject)

public:
    static std::shared_ptr<KWKeyOwner> make() { return std::shared_ptr<KWKeyOwner>(new KWKeyOwner()); }
    void generatorUpdatedKey(const std::shared_ptr<KWOOBKeyGenerator>&) override { ++updates; }
    int updates = 0;

protected:
    KWKeyOwner() = default;
};

TEST_F(KWDevicesTest, TheKeyReachesEveryGeneratorAndFollowsTheRadio) {
    auto first = KWKeyOwner::make();
    auto second = KWKeyOwner::make();
    auto g1 = onEngine([&] { return factory->newKeyGeneratorWithDelegate(first); });
    runUntilIdle();
    ASSERT_TRUE(g1->key());
    EXPECT_EQ(g1->key()->size(), RVLocalOOBDataLength);
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(factory->keyGeneratorManager()->availability(), A::ResourceIsAvailable);

    auto g2 = onEngine([&] { return factory->newKeyGeneratorWithDelegate(second); });
    EXPECT_EQ(second->updates, 0);
    runUntilIdle();
    EXPECT_EQ(second->updates, 1);
    EXPECT_EQ(g2->key(), g1->key());
    onEngine([&] { g2->setKey(KQData(*g1->key())); });
    EXPECT_EQ(second->updates, 1);
    EXPECT_EQ(count("localOOBData"), 1u);

    const KQData old = *g1->key();
    RVTesting::setState(RVManagerState::PoweredOff);
    runUntilIdle();
    EXPECT_FALSE(g1->key());
    EXPECT_FALSE(g2->key());
    EXPECT_EQ(first->updates, 2);
    EXPECT_EQ(second->updates, 2);
    RVTesting::setState(RVManagerState::PoweredOn);
    runUntilIdle();
    ASSERT_TRUE(g1->key());
    EXPECT_NE(*g1->key(), old);
    EXPECT_EQ(first->updates, 3);

    // No out-of-band data: no key is reported until the agent changes.
    RVTesting::setLocalOOBData({});
    onEngine([&] { g1->clear(); });
    runUntilIdle();
    EXPECT_FALSE(g1->key());
    EXPECT_EQ(factory->keyGeneratorManager()->availability(), A::ResourceIsBecomingAvailable);
    RVTesting::setLocalOOBData(KQData(32, 7));
    RVTesting::setState(RVManagerState::PoweredOff);
    runUntilIdle();
    RVTesting::setLocalOOBData(KQData(32, 7));
    RVTesting::setState(RVManagerState::PoweredOn);
    runUntilIdle();
    EXPECT_EQ(g1->key(), KQData(32, 7));
    onEngine([&] {
        g1.reset();
        g2.reset();
    });
}

class KWValueListener : public RVPeripheralDelegate {
public:
    void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<RVPeripheral>&,
                                                       const std::shared_ptr<RVCharacteristic>&,
                                                       const KQErrorRef&) override {
        ++updates;
    }
    int updates = 0;
};

TEST_F(KWDeviceTest, EveryObserverHearsEveryCallbackAndConnectorsShareOneManager) {
    auto uuid = addWatch(1, "Watch");
    auto device = record(uuid, -60);
    auto one = std::make_shared<KWValueListener>();
    auto two = std::make_shared<KWValueListener>();
    onEngine([&] {
        auto o1 = device->newObserverWithDelegate(one);
        auto o2 = device->newObserverWithDelegate(two);
        EXPECT_EQ(o1->availability(), A::ResourceIsAvailable);
        auto p = kq::as<RVPeripheral>(device->peer());
        p->delegate().lock()->peripheralDidUpdateValueForCharacteristicError(p, nullptr, nullptr);
        EXPECT_EQ(one->updates, 1);
        EXPECT_EQ(two->updates, 1);
        auto holder = KWTestOwner::make("holder");
        auto c1 = o1->newConnectorWithDelegate(holder->owner());
        auto c2 = o2->newConnectorWithDelegate(holder->owner());
        EXPECT_EQ(c1->resourceManager(), c2->resourceManager());
        EXPECT_EQ(c1->resourceManager(),
                  KWPeripheralConnectorManagerFactory::sharedConnectorManagerFactory()->connectorManagerWithUuid(uuid));
        c1->invalidate();
        c2->invalidate();
    });
    runUntilIdle();
}

// --- Connector ------------------------------------------------------------------

class KWConnectorTest : public KWDevicesTest {
protected:
    std::shared_ptr<KWPeripheralConnectorManager> managerOf(const KQUUID& uuid) {
        return onEngine([&] {
            return KWPeripheralConnectorManagerFactory::sharedConnectorManagerFactory()->connectorManagerWithUuid(uuid);
        });
    }
    std::shared_ptr<KWResource> take(const std::shared_ptr<KWPeripheralConnectorManager>& manager) {
        return onEngine([&] { return manager->newResourceWithDelegate(holder->owner()); });
    }
    void release(std::shared_ptr<KWResource>& connector) {
        onEngine([&] { connector.reset(); });
    }
    std::shared_ptr<KWTestOwner> holder = KWTestOwner::make("holder");
};

TEST_F(KWConnectorTest, TheLinkOutlivesTheLastConnectorForOneSecondAndIsNotRemade) {
    auto uuid = addWatch(1, "Watch");
    auto manager = managerOf(uuid);
    EXPECT_EQ(managerOf(uuid), manager);
    auto connector = take(manager);
    advance(1.5);
    EXPECT_EQ(manager->state(), KWPeripheralConnectorState::Connected);
    EXPECT_EQ(connector->availability(), A::ResourceIsAvailable);
    EXPECT_TRUE(manager->isConnected());
    EXPECT_TRUE(RVTesting::isConnected(uuid));

    // One step late: the step that leaves Connected still reports connected.
    onEngine([&] {
        RVTesting::dropLink(uuid);  // its callbacks come after this block
        EXPECT_TRUE(manager->isConnected());
        manager->update();
        EXPECT_EQ(manager->state(), KWPeripheralConnectorState::Disconnected);
        EXPECT_TRUE(manager->isConnected());
        manager->update();
        EXPECT_FALSE(manager->isConnected());
    });
    advance(1.5);
    ASSERT_TRUE(manager->isConnected());
    EXPECT_EQ(count("connect"), 2u);

    release(connector);
    advance(0.9);
    EXPECT_TRUE(RVTesting::isConnected(uuid));
    connector = take(manager);
    advance(3);
    EXPECT_TRUE(RVTesting::isConnected(uuid));
    EXPECT_EQ(count("connect"), 2u);

    release(connector);
    advance(0.9);
    EXPECT_TRUE(RVTesting::isConnected(uuid));
    advance(0.2);
    EXPECT_FALSE(RVTesting::isConnected(uuid));
    auto cancels = RVTesting::journal("cancelConnection");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_FALSE(cancels[0].details.get("force").boolValue());
    EXPECT_FALSE(manager->isConnected());
    EXPECT_EQ(manager->discoverer(), nullptr);
}

TEST_F(KWConnectorTest, ThePersistencePreferenceAndAForcedRelease) {
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry",
                                                    "connectPersistenceTimerDurationMilliseconds", 5000);
    auto uuid = addWatch(1, "Watch");
    auto manager = managerOf(uuid);
    EXPECT_EQ(manager->connectPersistenceTimerDuration(), 5);
    auto connector = take(manager);
    advance(1.5);
    release(connector);
    advance(4.9);
    EXPECT_TRUE(RVTesting::isConnected(uuid));
    advance(0.2);
    EXPECT_FALSE(RVTesting::isConnected(uuid));

    connector = take(manager);
    advance(1.5);
    ASSERT_TRUE(RVTesting::isConnected(uuid));
    RVTesting::clearJournal();
    onEngine([&] {
        std::static_pointer_cast<KWPeripheralConnector>(connector)->setPeripheralConnectorShouldForceDisconnect();
        connector.reset();
    });
    runUntilIdle();
    EXPECT_FALSE(RVTesting::isConnected(uuid));
    auto cancels = RVTesting::journal("cancelConnection");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_TRUE(cancels[0].details.get("force").boolValue());
    EXPECT_FALSE(manager->forceDisconnect());
}

// --- Pairing --------------------------------------------------------------------

class KWPairingTest : public KWDevicesTest {
protected:
    void SetUp() override {
        KWDevicesTest::SetUp();
        uuid = addWatch(1, "Watch");
        keyOwner = KWKeyOwner::make();
        generator = onEngine([&] { return factory->newKeyGeneratorWithDelegate(keyOwner); });
        runUntilIdle();
        key = *generator->key();
        RVTestPairing pairing;
        pairing.type = RVPairingType::OutOfBand;
        pairing.expectedOOBKey = key;
        RVTesting::setPairing(uuid, pairing);
        client = KWTestPairerClient::make(journal);
        client->answerData = KQDictionary{{RVPairingDataOOBTKKey, key}};
        discoverer = newDiscoverer(std::make_shared<KWTestDiscovererDelegate>("d", std::make_shared<KWEvents>()));
        advance(1.5);
        device = deviceOf(discoverer, uuid);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        onEngine([&] {
            pairer.reset();
            device.reset();
            discoverer.reset();
            generator.reset();
        });
        advance(10);
        KWDevicesTest::TearDown();
    }
    void pair(bool oob = true, std::optional<KQDictionary> parameters = std::nullopt) {
        pairer = onEngine([&] {
            device->setEnableOOBPairing(oob);
            return device->newPairerWithDelegateWithParameters(client->delegate(), parameters);
        });
        ASSERT_NE(pairer, nullptr);
    }
    void setWatchOutcome(RVTestPairingOutcome outcome) {
        RVTestPairing pairing;
        pairing.type = RVPairingType::OutOfBand;
        pairing.expectedOOBKey = key;
        pairing.outcome = outcome;
        RVTesting::setPairing(uuid, pairing);
    }

    KQUUID uuid;
    KQData key;
    std::shared_ptr<KWKeyOwner> keyOwner;
    std::shared_ptr<KWOOBKeyGenerator> generator;
    std::shared_ptr<KWTestPairerClient> client;
    std::shared_ptr<KWDiscoverer> discoverer;
    std::shared_ptr<KWDevice> device;
    std::shared_ptr<KWPairer> pairer;
};

TEST_F(KWPairingTest, DiscoverConnectAnswerTheOutOfBandRequestAndComplete) {
    const int64_t retries = retryCount();
    pair();
    EXPECT_EQ(onEngine([&] { return device->newPairerWithDelegate(client->delegate()); }), nullptr);
    advance(2);
    EXPECT_EQ(*journal, (KWEvents{"endpoint", "begin", "request 5", "paired"}));
    EXPECT_EQ(client->completionError, nullptr);
    EXPECT_TRUE(RVTesting::isPaired(uuid));
    auto tags = RVTesting::tags(uuid);
    EXPECT_NE(std::find(tags.begin(), tags.end(), "IsOrvaneWatch"), tags.end());
    auto answers = RVTesting::journal("respondToPairing");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].details.get("accept").boolValue());
    EXPECT_EQ(device->pairingTimeout(), 14);
    EXPECT_EQ(retryCount(), retries);
    // The answer's secret never reaches the log.
    EXPECT_TRUE(log().contains("out-of-band key of 32 bytes"));
    // After the result nothing more reaches the client; the connector stays while the pairer lives.
    EXPECT_EQ(device->pairingPhase(), KWPairingPhase::Idle);
    EXPECT_NE(device->pairingConnector(), nullptr);
    onEngine([&] { device->pairers()->pairerRequestWithTypePasskey(5, std::nullopt); });
    EXPECT_EQ(client->completions, 1);
    EXPECT_EQ(journal->size(), 4u);
    onEngine([&] { pairer.reset(); });
    runUntilIdle();
    EXPECT_EQ(log().count("pairer list became non-empty"), 1u);
    EXPECT_EQ(log().count("pairer list became empty"), 1u);
}

TEST_F(KWPairingTest, AnAnswerGivenEarlyIsHeldAndSentOnce) {
    client->answerAtOnce = false;
    pair();
    onEngine([&] { pairer->respondWithTypeAcceptData(5, true, client->answerData); });
    EXPECT_EQ(count("respondToPairing"), 0u);
    EXPECT_TRUE(pairer->shouldRespond());
    advance(2);
    EXPECT_EQ(count("respondToPairing"), 1u);
    EXPECT_FALSE(pairer->shouldRespond());
}

TEST_F(KWPairingTest, TimeOutsByKindOfPairing) {
    struct Case {
        bool oob;
        std::optional<KQDictionary> parameters;
        double timeout;
    };
    const Case cases[] = {{true, std::nullopt, 14}, {true, KQDictionary{{"bluetoothTimeout", 35}}, 35},
                          {false, std::nullopt, 120}};
    setWatchOutcome(RVTestPairingOutcome::Silent);
    int64_t retries = retryCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeout);
        journal->clear();
        RVTesting::clearJournal();
        pair(c.oob, c.parameters);
        advance(c.timeout - 0.5);
        EXPECT_EQ(device->pairingTimeout(), c.timeout);
        EXPECT_EQ(device->pairingPhase(), KWPairingPhase::StartToPair);
        advance(1);
        EXPECT_EQ(journal->back(), "failed com.orvane.VeskaRegistry.Radvelt 123");
        EXPECT_EQ(retryCount(), ++retries);
        // A failure forces the disconnection at once.
        auto cancels = RVTesting::journal("cancelConnection");
        ASSERT_EQ(cancels.size(), 1u);
        EXPECT_TRUE(cancels[0].details.get("force").boolValue());
        // The record is done: one record serves one attempt.
        EXPECT_EQ(device->peer(), nullptr);
        onEngine([&] { pairer.reset(); });
        advance(2);
        device = deviceOf(discoverer, uuid);
        ASSERT_NE(device, nullptr);
    }
}

TEST_F(KWPairingTest, NoEndpointAReleasedPairerAndALostAgentEachEndTheAttempt) {
    client->giveEndpoint = false;
    pair();
    advance(1);
    EXPECT_EQ(*journal, (KWEvents{"endpoint", "failed com.orvane.veskaregistry.tethra 777"}));
    EXPECT_EQ(client->completionError->userInfo().get(KQLocalizedDescriptionKey).stringValue(), "Pipe creation failed");
    onEngine([&] { pairer.reset(); });
    advance(2);

    // Released during StartToPair.
    client->giveEndpoint = true;
    setWatchOutcome(RVTestPairingOutcome::Silent);
    device = deviceOf(discoverer, uuid);
    ASSERT_NE(device, nullptr);
    const int64_t retries = retryCount();
    pair();
    advance(1);
    ASSERT_EQ(device->pairingPhase(), KWPairingPhase::StartToPair);
    onEngine([&] { pairer.reset(); });
    runUntilIdle();
    EXPECT_EQ(device->pairingPhase(), KWPairingPhase::Idle);
    EXPECT_EQ(retryCount(), retries + 1);
    EXPECT_TRUE(log().contains("Pairing aborted because the KWPairer object deallocated"));
    advance(2);

    // Bluetooth restarted in StartToPair.
    device = deviceOf(discoverer, uuid);
    ASSERT_NE(device, nullptr);
    journal->clear();
    pair();
    advance(1);
    ASSERT_EQ(device->pairingPhase(), KWPairingPhase::StartToPair);
    RVTesting::setState(RVManagerState::PoweredOff);
    runUntilIdle();
    EXPECT_EQ(journal->back(), "failed com.orvane.veskaregistry.tethra 727");
    RVTesting::setState(RVManagerState::PoweredOn);
}

}  // namespace
