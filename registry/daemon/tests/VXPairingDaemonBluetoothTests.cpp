// The controller's Bluetooth central: start-up blocks, the on and off events,
// the bookkeeping a lost stack empties, and discovery scanning.

#include "platform/bluetooth/RVTesting.h"
#include "platform/log/KQLogTesting.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXSimpleReferenceCounter.h"

namespace {

class VXPairingDaemonBluetoothTest : public VXPairingDaemonTest {
protected:
    size_t scans() { return RVTesting::journal("scan").size(); }
};

TEST_F(VXPairingDaemonBluetoothTest, StartUpBlocksRunOnceInOrderWhenTheStackIsFirstReachable) {
    RVTesting::setCentralState(RVManagerState::Unknown);
    start();
    EXPECT_EQ(std::count(daemon->startupTrace().begin(), daemon->startupTrace().end(), "E.launch"), 0);
    std::vector<std::string> ran;
    onDaemonQueue([&] {
        daemon->initBluetoothWithBlock([&] {
            ran.push_back("first");
            // A block may start Bluetooth again: its own block waits for the new central.
            daemon->initBluetoothWithBlock([&] { ran.push_back("nested"); });
        });
        daemon->initBluetoothWithBlock([&] { ran.push_back("second"); });
    });
    EXPECT_TRUE(ran.empty());
    RVTesting::setCentralState(RVManagerState::PoweredOn);
    runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "nested"}));
    EXPECT_EQ(std::count(daemon->startupTrace().begin(), daemon->startupTrace().end(), "E.launch"), 1);
    RVTesting::repeatStateReport();
    runUntilIdle();
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_EQ(std::count(daemon->startupTrace().begin(), daemon->startupTrace().end(), "E.launch"), 1);
}

TEST_F(VXPairingDaemonBluetoothTest, OnAndOffAreToldOnlyOnAChange) {
    start();
    auto machine = machineIn("paired");
    onDaemonQueue([&] { machine->resume(); });
    machine->state()->setIsBluetoothOn(false);
    log().clear();
    onDaemonQueue([&] { daemon->updateFromBTState(); });
    RVTesting::repeatStateReport();
    runUntilIdle();
    EXPECT_TRUE(machine->state()->isBluetoothOn());
    EXPECT_EQ(log().count("Ignoring unmatched event bluetoothOn"), 1u);
    RVTesting::setCentralState(RVManagerState::PoweredOff);
    runUntilIdle();
    RVTesting::setCentralState(RVManagerState::Unauthorized);
    runUntilIdle();
    EXPECT_FALSE(machine->state()->isBluetoothOn());
    EXPECT_EQ(log().count("Ignoring unmatched event bluetoothOff"), 1u);
}

TEST_F(VXPairingDaemonBluetoothTest, LosingTheStackOrPowerEmptiesTheBookkeeping) {
    struct Case {
        int64_t state;
        bool peersKept;
        bool dedupeKept;
    };
    const std::vector<Case> cases = {{5, true, true}, {4, false, true}, {0, false, false}};
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const KQUUID id = KQUUID::random();
        onDaemonQueue([&] {
            daemon->pairingIDToBluetoothPeer()[id] = VXOSTransaction::transactionWithName("peer");
            daemon->bluetoothDiscoveryEventDedupe()->insert(id.UUIDString());
            daemon->updateFromBTState(c.state);
            EXPECT_EQ(daemon->pairingIDToBluetoothPeer().count(id), c.peersKept ? 1u : 0u);
            EXPECT_EQ(daemon->bluetoothDiscoveryEventDedupe()->count(id.UUIDString()), c.dedupeKept ? 1u : 0u);
            daemon->pairingIDToBluetoothPeer().clear();
        });
    }
}

TEST_F(VXPairingDaemonBluetoothTest, DiscoveryScansForThePairingServiceAndRestartsWhenPowerReturns) {
    start();
    RVTesting::clearJournal();
    onDaemonQueue([&] { daemon->beginDiscoveryWithDeviceIDToDiscover(true, std::nullopt); });
    ASSERT_EQ(scans(), 1u);
    const auto scan = RVTesting::journal("scan").front().details;
    EXPECT_EQ(scan.get("services").arrayValue().count(), 1u);
    EXPECT_TRUE(scan.get("options").dictionaryValue().get("RVCentralManagerScanOptionAllowDuplicates").boolValue());
    EXPECT_TRUE(daemon->bluetoothIsScanning());
    ASSERT_NE(daemon->discoveryTransaction(), nullptr);
    EXPECT_EQ(daemon->discoveryTransaction()->name().substr(0, 9), "discovery");
    EXPECT_TRUE(log().contains("Cleaning up extra devices- state machine"));

    RVTesting::setCentralState(RVManagerState::PoweredOff);
    runUntilIdle();
    EXPECT_TRUE(daemon->bluetoothIsScanning());
    RVTesting::setCentralState(RVManagerState::PoweredOn);
    runUntilIdle();
    EXPECT_EQ(scans(), 2u);
    size_t tracePoints = 0;
    for (const auto& record : log().tracePoints()) tracePoints += record.code == 733610388;
    EXPECT_EQ(tracePoints, 2u);

    // Power returning just before the client ends its scan restarts nothing after the end.
    onDaemonQueue([&] {
        daemon->updateFromBTState(static_cast<int64_t>(RVManagerState::PoweredOn));
        daemon->forceEndDiscovery();
    });
    EXPECT_EQ(scans(), 2u);
    EXPECT_FALSE(daemon->bluetoothIsScanning());
    EXPECT_EQ(daemon->discoveryTransaction(), nullptr);
}

TEST_F(VXPairingDaemonBluetoothTest, EndingDiscoveryEmptiesTheHoldersAndReleasesTheTransaction) {
    start();
    auto pusher = VXOSTransaction::transactionWithName("pusher");
    auto discoverer = VXOSTransaction::transactionWithName("discoverer");
    onDaemonQueue([&] {
        daemon->pushingClients()->addObject(pusher);
        daemon->discoveringClients()->addObject(discoverer);
        daemon->beginDiscoveryWithDeviceIDToDiscover(false, std::nullopt);
    });
    ASSERT_NE(daemon->discoveryTransaction(), nullptr);
    onDaemonQueue([&] { daemon->forceEndDiscovery(); });
    EXPECT_FALSE(daemon->bluetoothIsScanning());
    EXPECT_EQ(daemon->discoveryTransaction(), nullptr);
    EXPECT_FALSE(daemon->pushingClients()->containsObject(pusher));
    EXPECT_FALSE(daemon->discoveringClients()->containsObject(discoverer));
    EXPECT_FALSE(RVTesting::journal("stopScan").empty());
    // Also when no scan runs.
    onDaemonQueue([&] { daemon->forceEndDiscovery(); });
    EXPECT_EQ(daemon->discoveryTransaction(), nullptr);

    const KQUUID unknown = KQUUID::random();
    onDaemonQueue([&] { daemon->cancelCompanionBluetoothPairingRequest(unknown); });
    EXPECT_TRUE(log().containsLine("Could not find peer/peripheral for " + unknown.UUIDString()));
}

}  // namespace
