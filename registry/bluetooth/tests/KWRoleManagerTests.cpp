#include <string>
#include <vector>

#include "registry/bluetooth/tests/KWEngineTest.h"

namespace {

using A = KWResourceAvailability;

const KQUUID kWatch = *KQUUID::initWithUUIDString("AAAAAAAA-0000-4000-8000-000000000001");

class KWRoleManagerTest : public KWEngineTest {};

TEST_F(KWRoleManagerTest, ComponentsShareOneCentralManagerAndEachHearsEveryDiscovery) {
    auto journal = std::make_shared<KWEvents>();
    auto discoverer = KWTestOwner::make("discoverer", journal);
    auto connector = KWTestOwner::make("connector", journal);
    auto plain = std::make_shared<KWPlainOwner>("plain", journal);
    std::shared_ptr<KWCentralManager> a, b, c;
    onEngine([&] {
        a = factory->newCentralManagerWithDelegate(discoverer->owner());
        b = factory->newCentralManagerWithDelegate(connector->owner());
        c = factory->newCentralManagerWithDelegate(plain);
    });
    EXPECT_EQ(a->availability(), A::ResourceIsBecomingAvailable);  // until the first state report
    runUntilIdle();
    ASSERT_NE(a->manager(), nullptr);
    EXPECT_EQ(a->manager(), b->manager());
    EXPECT_EQ(a->manager(), factory->centralManagerManager()->manager());
    EXPECT_EQ(a->manager()->options(), KQDictionary{});
    EXPECT_EQ(*journal, (KWEvents{"discoverer central state 5", "connector central state 5",
                                  "discoverer availability 1", "connector availability 1", "plain availability 1"}));

    RVTestPeer peer;
    peer.identifier = kWatch;
    RVTesting::addPeer(peer);
    journal->clear();
    // A discoverer that lets go in the middle of a fan-out hears nothing more.
    discoverer->onNextCallback = [&] { a->invalidate(); };  // already on the engine queue
    onEngine([&] { b->manager()->scanForPeripheralsWithServicesOptions({}, {}); });
    RVTesting::appear(kWatch);
    runUntilIdle();
    onEngine([&] { b->manager()->stopScan(); });
    EXPECT_EQ(*journal, (KWEvents{"discoverer discovered " + kWatch.UUIDString(),
                                  "connector discovered " + kWatch.UUIDString()}));
    journal->clear();
    onEngine([&] { b->manager()->scanForPeripheralsWithServicesOptions({}, {}); });
    runUntilIdle();
    onEngine([&] { b->manager()->stopScan(); });
    EXPECT_EQ(*journal, KWEvents{"connector discovered " + kWatch.UUIDString()});
}

TEST_F(KWRoleManagerTest, TheLastResourceReleasesThePlatformObjectAndTheNextMakesANewOne) {
    auto owner = KWTestOwner::make("owner");
    auto resource = onEngine([&] { return factory->newPeripheralManagerWithDelegate(owner->owner()); });
    runUntilIdle();
    ASSERT_EQ(resource->availability(), A::ResourceIsAvailable);
    std::weak_ptr<RVPeripheralManager> first = resource->manager();

    onEngine([&] { resource.reset(); });
    EXPECT_FALSE(first.expired());  // its removal is still queued
    runUntilIdle();
    EXPECT_TRUE(first.expired());
    auto manager = factory->peripheralManagerManager();
    EXPECT_EQ(manager->availability(), A::ResourceIsBecomingAvailable);
    EXPECT_EQ(manager->error(), nullptr);

    owner->take();
    resource = onEngine([&] { return factory->newPeripheralManagerWithDelegate(owner->owner()); });
    EXPECT_NE(resource->manager(), nullptr);
    EXPECT_EQ(resource->availability(), A::ResourceIsBecomingAvailable);
    runUntilIdle();
    EXPECT_EQ(resource->availability(), A::ResourceIsAvailable);
    EXPECT_EQ(owner->events(), (KWEvents{"owner peripheral state 5", "owner availability 1"}));

    // An invalidated last resource releases it at once.
    onEngine([&] { resource->invalidate(); });
    EXPECT_EQ(resource->manager(), nullptr);
}

TEST_F(KWRoleManagerTest, PeripheralCallbacksReachEveryOwnerWhoeverCausedThem) {
    auto journal = std::make_shared<KWEvents>();
    auto advertiser = KWTestOwner::make("advertiser", journal);
    auto generator = KWTestOwner::make("generator", journal);
    std::shared_ptr<KWPeripheralManager> a, b;
    onEngine([&] {
        a = factory->newPeripheralManagerWithDelegate(advertiser->owner());
        b = factory->newPeripheralManagerWithDelegate(generator->owner());
    });
    runUntilIdle();
    journal->clear();
    onEngine([&] { a->manager()->startAdvertising({{RVAdvertisementDataLocalNameKey, "Phone"}}); });
    runUntilIdle();
    onEngine([&] { b->manager()->startAdvertising({}); });  // the shared object advertises already
    runUntilIdle();
    EXPECT_EQ(*journal, (KWEvents{"advertiser advertising", "generator advertising", "advertiser advertising failed 9",
                                  "generator advertising failed 9"}));
    onEngine([&] { a->manager()->stopAdvertising(); });
}

TEST_F(KWRoleManagerTest, PlatformStatesBecomeAvailabilityAndErrorOfEachRole) {
    struct Case {
        RVManagerState state;
        A availability;
        int64_t code;  // 0: no error
        const char* description;
    };
    const std::vector<Case> cases = {
        {RVManagerState::Resetting, A::ResourceIsBecomingAvailable, 0, nullptr},
        {RVManagerState::Unsupported, A::ResourceWillNotBecomeAvailable, 3, "Bluetooth is not supported"},
        {RVManagerState::Unauthorized, A::ResourceWillNotBecomeAvailable, 4, "Bluetooth is unauthorized"},
        {RVManagerState::PoweredOff, A::ResourceWillNotBecomeAvailable, 2, "Bluetooth is powered off"},
        {RVManagerState::Unknown, A::ResourceIsBecomingAvailable, 0, nullptr},
        {RVManagerState::PoweredOn, A::ResourceIsAvailable, 0, nullptr},
    };
    auto owner = KWTestOwner::make("owner");
    auto central = onEngine([&] { return factory->newCentralManagerWithDelegate(owner->owner()); });
    auto peripheral = onEngine([&] { return factory->newPeripheralManagerWithDelegate(owner->owner()); });
    runUntilIdle();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        RVTesting::setState(c.state);
        runUntilIdle();
        for (const auto& [resource, domain] :
             {std::pair<std::shared_ptr<KWResource>, std::string>{central, KWCentralManagerErrorDomain},
              {peripheral, KWPeripheralManagerErrorDomain}}) {
            EXPECT_EQ(resource->availability(), c.availability);
            if (c.code == 0) {
                EXPECT_EQ(resource->error(), nullptr);
            } else {
                ASSERT_NE(resource->error(), nullptr);
                EXPECT_EQ(resource->error()->domain(), domain);
                EXPECT_EQ(resource->error()->code(), c.code);
                EXPECT_EQ(resource->error()->localizedDescription(), c.description);
            }
        }
    }
}

TEST_F(KWRoleManagerTest, TheStateCallbackComesFirstAndARepeatedReportIsSilent) {
    auto owner = KWTestOwner::make("owner");
    auto plain = std::make_shared<KWPlainOwner>("plain", std::make_shared<KWEvents>());
    auto central = onEngine([&] { return factory->newCentralManagerWithDelegate(owner->owner()); });
    auto quiet = onEngine([&] { return factory->newCentralManagerWithDelegate(plain); });
    runUntilIdle();
    owner->take();
    RVTesting::setCentralState(RVManagerState::PoweredOff);
    runUntilIdle();
    EXPECT_EQ(owner->take(),
              (KWEvents{"owner central state 4", "owner availability 2 com.orvane.tethra.radvelt.centralmanager 2"}));
    RVTesting::repeatStateReport();
    runUntilIdle();
    EXPECT_EQ(owner->take(), KWEvents{"owner central state 4"});
    EXPECT_EQ(quiet->availability(), A::ResourceWillNotBecomeAvailable);
}

TEST_F(KWRoleManagerTest, PeripheralStateNames) {
    const std::vector<std::pair<int64_t, std::optional<std::string>>> cases = {{0, "RVPeripheralStateDisconnected"},
                                                                               {1, "RVPeripheralStateConnecting"},
                                                                               {2, "RVPeripheralStateConnected"},
                                                                               {3, "RVPeripheralStateDisconnecting"},
                                                                               {4, std::nullopt},
                                                                               {-1, std::nullopt}};
    for (const auto& [value, name] : cases) EXPECT_EQ(KWCentralManagerManager::stringForRVPeripheralState(value), name);
}

}  // namespace
