/*
 * Seeds a test registry with devices, starts it listening, and checks what clients with different
 * entitlements get from it over connections. Devices are added before startListening(); a call
 * then goes through a proxy from client(), and runUntilIdle() lets the reply block fill the test's
 * local variables before they are checked. The registry object is the test's direct view of the
 * state the clients reach remotely, so a change made on one side is checked from the other.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQFileManager.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/registry/VXQIPCRegistryDelegate.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

constexpr const char* kMigration = "119C9267-C24D-4FC3-8FE9-2D394943F2E6";

class VXTestRegistryTests : public KQTestEnvironment {
protected:
    // The caller gets only the proxy, so the connection is kept in `connections`: TearDown()
    // invalidates it there, and a test can reach the newest one with connections.back().
    std::shared_ptr<VXQIPCRegistryDelegate> client(KQDictionary entitlements) {
        auto connection = KQQIPCTesting::connectAs(VXRegistryServiceName,
                                                   KQPeerIdentity::withBundleIdentifier("com.orvane.client", entitlements));
        connection->setRemoteObjectInterface(VXQIPCRegistryInterface::clientRemoteObjectInterface());
        connection->resume();
        connections.push_back(connection);
        return connection->remoteObjectProxy<VXQIPCRegistryDelegate>();
    }
    void TearDown() override {
        for (auto& c : connections) c->invalidate();
        KQTestEnvironment::TearDown();
    }
    // Made anew for each test with the fixture. Declared before `connections`, so it is destroyed
    // after them.
    std::shared_ptr<VXTestRegistry> registry = VXTestRegistry::init();
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
};

TEST_F(VXTestRegistryTests, SeededDevicesReachClientsWithTheirCapabilitiesAndStores) {
    KQUUID first = registry->addDevice("First", {kMigration});
    VXTestRegistryDevice device;
    device.name = "Second";
    device.secureProperties = {{VXDevicePropertySerialNumber, "SN-2"}};
    KQUUID second = registry->addDevice(device);
    registry->startListening();

    // The second active device took over.
    auto collection = registry->collection();
    EXPECT_EQ(collection->activeDeviceID(), second);
    EXPECT_TRUE(collection->objectForKeyedSubscript(first)->supportsCapability(kMigration));
    EXPECT_FALSE(collection->objectForKeyedSubscript(second)->supportsCapability(kMigration));
    bool isDirectory = false;
    EXPECT_TRUE(KQFileManager::defaultManager()->fileExistsAtPath(registry->pairingDataStorePath(first), &isDirectory));
    EXPECT_TRUE(isDirectory);

    struct Case {
        const char* name;
        KQDictionary entitlements;
        bool seesSecure;
    };
    // Both clients get the collection; only the entitled one also gets the store that turns secure
    // property IDs into values.
    for (const auto& c : {Case{"plain client", {}, false}, Case{"entitled client", {{"com.orvane.veska.veskaregistry", true}}, true}}) {
        std::shared_ptr<VXMutableDeviceCollection> seen;
        std::shared_ptr<VXSecureDevicePropertyStore> store;
        client(c.entitlements)->qipcGetDeviceCollectionWithBlock([&](auto devices, auto secure, uint64_t) {
            seen = devices;
            store = secure;
        });
        runUntilIdle();
        // Fatal, because the checks below dereference `seen`.
        ASSERT_TRUE(seen) << c.name;
        EXPECT_EQ(seen->allPairingIDs(), (std::vector<KQUUID>{first, second})) << c.name;
        EXPECT_EQ(seen->objectForKeyedSubscript(first)->valueForProperty(VXDevicePropertyLocalPairingDataStorePath),
                  KQValue(registry->pairingDataStorePath(first)));
        ASSERT_EQ(store != nullptr, c.seesSecure) << c.name;
        if (store) {
            // The device holds an ID in place of the serial number, and the store resolves that ID
            // to "SN-2".
            EXPECT_EQ(store->resolve(seen->objectForKeyedSubscript(second)->valueForProperty(VXDevicePropertySerialNumber)),
                      KQValue("SN-2"));
        }
    }
}

TEST_F(VXTestRegistryTests, ChangesMadeByTheTestAreVisibleThroughDiffsSinceAToken) {
    KQUUID watch = registry->addDevice("Watch");
    registry->startListening();
    auto remote = client({});
    // Fetched before the changes below, so that the diff since this token contains them.
    uint64_t token = 0;
    remote->qipcGetDeviceCollectionWithBlock([&](auto, auto, uint64_t t) { token = t; });
    runUntilIdle();

    registry->setCapabilities(watch, {kMigration});
    registry->setActiveDevice(std::nullopt);
    std::shared_ptr<VXDeviceCollectionDiff> diff;
    // Starts as true, so a false afterwards can only have come from the reply.
    bool reset = true;
    remote->qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(token, true, [&](auto d, auto secure, bool r, uint64_t) {
        diff = d;
        reset = r;
        EXPECT_FALSE(secure);  // not entitled
    });
    runUntilIdle();
    ASSERT_TRUE(diff);
    EXPECT_FALSE(reset);
    auto changes = diff->objectForKeyedSubscript(watch)->diff();
    EXPECT_TRUE(changes->objectForKeyedSubscript(VXDevicePropertyCapabilities));
    // Clearing the active device reaches the client as this property turning false.
    EXPECT_EQ(changes->objectForKeyedSubscript(VXDevicePropertyIsActive)->value(), KQValue(false));

    uint32_t switches = 0;
    remote->qipcSwitchIndex([&](uint32_t index) { switches = index; });
    remote->qipcSetMigrationConsentedForDeviceIDWithBlock(true, watch, [] {});
    runUntilIdle();
    EXPECT_EQ(switches, 2u);
    // The client set the consent; the registry object reads it back directly.
    EXPECT_EQ(registry->migrationConsent(watch), true);
}

TEST_F(VXTestRegistryTests, SecureLookupsAreForEntitledClientsAndSetsOfIDsOnly) {
    VXTestRegistryDevice device;
    device.secureProperties = {{VXDevicePropertySerialNumber, "SN-1"}};
    KQUUID watch = registry->addDevice(device);
    registry->startListening();
    KQValue propertyID = registry->collection()->objectForKeyedSubscript(watch)->valueForProperty(VXDevicePropertySerialNumber);
    ASSERT_TRUE(propertyID.objectAs<VXSecureDevicePropertyID>());

    // The two start in opposite states: a reply must fill the first and must clear the second, so
    // a reply that never came fails either check.
    std::optional<KQDictionary> entitledAnswer, plainAnswer = KQDictionary();
    client({{"com.orvane.bluetoothregistry", true}})->qipcRetrieveSecurePropertiesBlock(KQSet{propertyID}, [&](auto answer) {
        entitledAnswer = answer;
    });
    client({})->qipcRetrieveSecurePropertiesBlock(KQSet{propertyID}, [&](auto answer) { plainAnswer = answer; });
    runUntilIdle();
    ASSERT_TRUE(entitledAnswer);
    EXPECT_EQ(entitledAnswer->get(propertyID), KQValue("SN-1"));
    EXPECT_FALSE(plainAnswer);

    // Anything but IDs in the set is refused by the server's decoder.
    client({{"com.orvane.bluetoothregistry", true}});
    KQErrorRef error;
    bool replied = false;
    // The client() call above is made for the connection it stores; its plain proxy is dropped,
    // because this call needs one with an error handler to see the refusal.
    connections.back()
        ->remoteObjectProxyWithErrorHandler<VXQIPCRegistryDelegate>([&](KQErrorRef e) { error = e; })
        ->qipcRetrieveSecurePropertiesBlock(KQSet{KQValue(VXDevice::init())}, [&](auto) { replied = true; });
    runUntilIdle();
    EXPECT_FALSE(replied);
    EXPECT_TRUE(error);
}

}  // namespace
