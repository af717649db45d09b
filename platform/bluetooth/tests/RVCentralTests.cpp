/*
 * Drives a central manager against scripted peers and checks, event by event, what its delegates
 * hear. RVTesting plays the radio and the remote devices, and runUntilIdle or advance lets pending
 * callbacks arrive on virtual time. The recorder keeps those callbacks as short strings in arrival
 * order, so a test empties it with take, acts, lets time pass and compares the list. The RVTesting
 * journal gives a second view, the operations and arguments that were requested. A separate test
 * without the fixture checks how integers convert to states and pairing types.
 */
#include <string>
#include <vector>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/bluetooth/RVPeripheralManager.h"
#include "platform/bluetooth/RVScalablePipeManager.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/bluetooth/tests/RVRecorder.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Events = std::vector<std::string>;

// Each parse result is dereferenced without a check, so the text must be a well-formed UUID. This
// happens during static initialization, before a test could report a failure.
const KQUUID kPairingService = *KQUUID::initWithUUIDString("9AA4730F-B25C-4CC3-B821-C931559FC196");
const KQUUID kOtherService = *KQUUID::initWithUUIDString("0000180F-0000-1000-8000-00805F9B34FB");
const KQUUID kCharacteristic = *KQUUID::initWithUUIDString("1F9636E6-CA97-4C30-BC5F-C477D6A6CF32");
const KQUUID kWatchA = *KQUUID::initWithUUIDString("AAAAAAAA-0000-4000-8000-000000000001");
const KQUUID kWatchB = *KQUUID::initWithUUIDString("BBBBBBBB-0000-4000-8000-000000000002");

// Copies the characters alone, without a terminating zero, so bytes("hello") holds five bytes.
KQData bytes(const std::string& text) { return KQData(text.begin(), text.end()); }

// Gives each test a central manager whose first state report has already been delivered and
// dropped, so expected event lists start with the test's own actions.
class RVCentralTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        queue = KQQueue::serial("com.kq.test.bluetooth");
        recorder = RVRecorder::make(queue);
        // The recorder is the manager's delegate and shares its serial queue, so callbacks are
        // recorded one after another in the order they are delivered.
        manager = RVCentralManager::initWithDelegateQueueOptions(recorder->as<RVCentralManagerDelegate>(), queue);
        // A new manager reports its state once the queue runs. Without running it here and
        // emptying the recorder afterwards, a "state 5" would lead the first list in the tests.
        runUntilIdle();
        recorder->take();
    }

    // Builds a peer that is not yet known to the stack: a test still has to pass it to addPeer and
    // then call appear before a scan can find it. The interval is the number of virtual seconds
    // between two reports in a scan that allows duplicates.
    static RVTestPeer watch(const KQUUID& id, const std::string& name, std::vector<KQUUID> services, double interval = 1.0) {
        RVTestPeer peer;
        peer.identifier = id;
        peer.name = name;
        peer.services = std::move(services);
        peer.interval = interval;
        return peer;
    }

    KQQueueRef queue;
    // take empties the events but leaves the discovered peripherals in place, so tests can go on
    // using discovered[0] after it and clear that list themselves when they count it.
    std::shared_ptr<RVRecorder> recorder;
    std::shared_ptr<RVCentralManager> manager;
};

// Sets up a scan, a connection, advertising, an endpoint and an open pipe, then switches the radio
// off and on. Power-off has to end each of them with nothing but a state report, and power-on must
// not bring them back.
TEST_F(RVCentralTest, EveryManagerHearsStateChangesAndPowerOffEndsEverythingForGood) {
    auto second = RVRecorder::make(queue);
    auto other = RVCentralManager::initWithDelegateQueueOptions(second->as<RVCentralManagerDelegate>(), queue);
    EXPECT_EQ(other->state(), RVManagerState::Unknown);  // until its first report
    runUntilIdle();
    EXPECT_EQ(second->events, Events{"state 5"});

    auto peripheralRecorder = RVRecorder::make(queue);
    auto peripheralManager =
        RVPeripheralManager::initWithDelegateQueueOptions(peripheralRecorder->as<RVPeripheralManagerDelegate>(), queue);
    auto pipeRecorder = RVRecorder::make(queue);
    auto pipeManager = RVScalablePipeManager::initWithDelegateQueue(pipeRecorder->as<RVScalablePipeManagerDelegate>(), queue);
    RVTesting::addPeer(watch(kWatchA, "Watch A", {kPairingService}));
    RVTesting::appear(kWatchA);
    manager->scanForPeripheralsWithServicesOptions({kPairingService}, {});
    runUntilIdle();
    ASSERT_EQ(recorder->discovered.size(), 1u);
    // Connects the very object the scan delivered, so its state can be read from the recorder's
    // list after the power-off.
    manager->connectPeripheralOptions(recorder->discovered[0]);
    peripheralManager->startAdvertising({{RVAdvertisementDataLocalNameKey, "Phone"}});
    pipeManager->registerEndpointTypePriority("com.orvane.kw", 1, 1);
    runUntilIdle();
    // The queue has run since the connect and the endpoint registration were requested, so both
    // are in effect when the pipe is opened for that type.
    const uint64_t pipe = RVTesting::openPipe(kWatchA, "com.orvane.kw");
    runUntilIdle();
    // These preconditions give the later checks their meaning: with no link or no pipe to begin
    // with, "not connected" after power-off would hold trivially.
    ASSERT_TRUE(RVTesting::isConnected(kWatchA));
    ASSERT_NE(pipe, 0u);
    for (auto* r : {recorder.get(), second.get(), peripheralRecorder.get(), pipeRecorder.get()}) r->take();

    // Changes the state for every role at once, which is why the central, peripheral and pipe
    // recorders all expect the same single report. "state 4" is PoweredOff and "state 5" is
    // PoweredOn.
    RVTesting::setState(RVManagerState::PoweredOff);
    runUntilIdle();
    for (auto* r : {recorder.get(), second.get(), peripheralRecorder.get(), pipeRecorder.get()}) {
        EXPECT_EQ(r->events, Events{"state 4"});  // the report is all they hear
    }
    EXPECT_EQ(manager->state(), RVManagerState::PoweredOff);
    EXPECT_FALSE(manager->isScanning());
    EXPECT_EQ(recorder->discovered[0]->state(), RVPeripheralState::Disconnected);
    EXPECT_FALSE(RVTesting::isConnected(kWatchA));
    EXPECT_FALSE(peripheralManager->isAdvertising());
    EXPECT_TRUE(RVTesting::registeredEndpoints().empty());
    EXPECT_FALSE(pipeRecorder->pipes.at(0)->isConnected());

    for (auto* r : {recorder.get(), second.get(), peripheralRecorder.get(), pipeRecorder.get()}) r->take();
    RVTesting::setState(RVManagerState::PoweredOn);
    // The peer is still in range with an interval of one second, so ten virtual seconds leave
    // ample time for a revived scan or connection to show up as an extra event.
    advance(10);
    for (auto* r : {recorder.get(), second.get(), peripheralRecorder.get(), pipeRecorder.get()}) {
        EXPECT_EQ(r->events, Events{"state 5"});
    }
    EXPECT_FALSE(manager->isScanning());
    EXPECT_FALSE(RVTesting::isConnected(kWatchA));
    EXPECT_FALSE(peripheralManager->isAdvertising());
    EXPECT_TRUE(RVTesting::registeredEndpoints().empty());

    // The stack may report an unchanged state again.
    for (auto* r : {recorder.get(), pipeRecorder.get()}) r->take();
    RVTesting::repeatStateReport();
    runUntilIdle();
    EXPECT_EQ(recorder->events, Events{"state 5"});
    EXPECT_EQ(pipeRecorder->events, Events{"state 5"});

    // A role set alone is heard only by managers of that role; setting it again is silent.
    for (auto* r : {recorder.get(), peripheralRecorder.get()}) r->take();
    RVTesting::setPeripheralState(RVManagerState::Unauthorized);
    // The second call sets the value already in place, so one "state 3" is expected rather than
    // two. repeatStateReport above differs in that it delivers the unchanged state again.
    RVTesting::setPeripheralState(RVManagerState::Unauthorized);
    runUntilIdle();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_EQ(peripheralRecorder->events, Events{"state 3"});
}

// Runs one scan per table row against the same two peers. Each scan starts its own once-per-peer
// count, so Watch A is expected again in a later row although an earlier scan already reported it.
TEST_F(RVCentralTest, ScanReportsMatchingPeersOnceOrAtTheirIntervalWithDuplicates) {
    RVTesting::addPeer(watch(kWatchA, "Watch A", {kPairingService}, 1.0));
    RVTesting::addPeer(watch(kWatchB, "Watch B", {kOtherService}, 0.5));
    RVTesting::appear(kWatchA);
    RVTesting::appear(kWatchB);

    struct Case {
        const char* name;
        std::vector<KQUUID> services;
        KQDictionary options;
        Events afterTwoSeconds;
    };
    // With duplicates, Watch A at an interval of 1.0 is reported at 0, 1 and 2 seconds, hence
    // three events in the two-second window. Without the option the same window gives one event
    // per matching peer, whatever its interval.
    const std::vector<Case> cases = {
        {"filtered, once per peer", {kPairingService}, {}, {"discovered Watch A"}},
        {"every service, once per peer", {}, {}, {"discovered Watch A", "discovered Watch B"}},
        {"filtered with duplicates",
         {kPairingService},
         {{RVCentralManagerScanOptionAllowDuplicatesKey, true}},
         {"discovered Watch A", "discovered Watch A", "discovered Watch A"}},
        {"known peers only",
         {},
         {{RVCentralManagerScanOptionPeersKey, KQArray{kWatchB}}, {RVCentralManagerScanOptionPrivilegedClientKey, true}},
         {"discovered Watch B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->take();
        manager->scanForPeripheralsWithServicesOptions(c.services, c.options);
        advance(2.0);
        manager->stopScan();
        // The comparison comes after two more seconds with the scan stopped, so a report that
        // arrives after stopScan makes the list too long and fails the row.
        advance(2.0);
        EXPECT_EQ(recorder->events, c.afterTwoSeconds);
        const auto scans = RVTesting::journal("scan");
        ASSERT_FALSE(scans.empty());
        // The journal keeps growing across the rows, so the last scan entry is the one for this
        // row. Its options must equal the dictionary that was passed in, including keys that do
        // not affect the events.
        EXPECT_EQ(scans.back().details.get("options").dictionaryValue(), c.options);
    }

    // The advertisement carries the name and services; RSSI follows the script.
    recorder->discovered.clear();
    // The reports of the table's scans are still in both lists. Without clearing them, the checks
    // for exactly one peripheral and one RSSI value would count old entries.
    recorder->rssi.clear();
    RVTesting::setRSSI(kWatchA, RVRSSIUnknown);
    manager->scanForPeripheralsWithServicesOptions({kPairingService}, {});
    runUntilIdle();
    ASSERT_EQ(recorder->discovered.size(), 1u);
    EXPECT_EQ(recorder->discovered[0]->identifier(), kWatchA);
    EXPECT_EQ(recorder->discovered[0]->name(), "Watch A");
    EXPECT_EQ(recorder->rssi, std::vector<int64_t>{RVRSSIUnknown});

    // A peer that goes quiet stops being reported; one that appears mid-scan is reported.
    manager->scanForPeripheralsWithServicesOptions({}, {{RVCentralManagerScanOptionAllowDuplicatesKey, true}});
    // Watch A leaves before the queue has run for the new scan, so not even a first report of it
    // is due. Watch B at an interval of 0.5 is then reported at 0, 0.5 and 1.0 seconds, which
    // makes three events.
    RVTesting::disappear(kWatchA);
    recorder->take();
    advance(1.0);
    // The parentheses around the list are needed: the preprocessor does not treat braces as
    // grouping, so the commas inside would otherwise split it into extra macro arguments.
    EXPECT_EQ(recorder->events, (Events{"discovered Watch B", "discovered Watch B", "discovered Watch B"}));
    manager->stopScan();  // a running scan with duplicates would keep reporting through teardown
}

// Follows one connection from start to end: connect, discover, read, write, cancel, and one read
// after the link is gone. Each stage needs the objects the stage before it delivered, so the order
// cannot be changed.
TEST_F(RVCentralTest, ConnectDiscoverReadWriteAndForcedCancelRunAsScripted) {
    RVTestPeer peer = watch(kWatchA, "Watch A", {kPairingService});
    peer.connectDelay = 0.5;
    // Two instances of the pairing service; the characteristic lives in the second.
    peer.gatt = {RVTestService{kPairingService, {}},
                 RVTestService{kOtherService, {}},
                 RVTestService{kPairingService, {RVTestCharacteristic{kCharacteristic, 0x0A, bytes("hello"), {}, {}}}}};
    RVTesting::addPeer(peer);
    RVTesting::appear(kWatchA);
    auto p = manager->retrievePeripheralsWithIdentifiers({kWatchB, kWatchA});
    ASSERT_EQ(p.size(), 1u);  // the unknown identifier is skipped
    auto peripheral = p[0];
    peripheral->setDelegate(recorder->as<RVPeripheralDelegate>());

    manager->connectPeripheralOptions(peripheral);
    // The connect delay is 0.5 seconds: after 0.4 the peripheral is still Connecting, and the
    // further 0.1 reaches the delay exactly and completes the connection.
    advance(0.4);
    EXPECT_EQ(peripheral->state(), RVPeripheralState::Connecting);
    advance(0.1);
    EXPECT_EQ(recorder->events, (Events{"connection state 1", "connection state 2", "connected Watch A"}));

    recorder->take();
    // The filter matches two of the three scripted services, so "services 2" is expected and the
    // kOtherService entry between them is left out.
    peripheral->discoverServices(std::vector<KQUUID>{kPairingService});
    runUntilIdle();
    auto services = peripheral->services();
    ASSERT_EQ(services.size(), 2u);
    // Both services have the same UUID, so they are told apart by object and by position. The
    // first yields "characteristics 0" and the second "characteristics 1", and so the
    // characteristic is taken from services[1].
    for (const auto& s : services) peripheral->discoverCharacteristicsForService(std::vector<KQUUID>{kCharacteristic}, s);
    runUntilIdle();
    ASSERT_EQ(services[1]->characteristics().size(), 1u);
    auto characteristic = services[1]->characteristics()[0];
    // The three operations are issued without waiting in between. The answers must keep that
    // order, and the second read must see the written value: "hello", then "wrote", then "bye".
    peripheral->readValueForCharacteristic(characteristic);
    peripheral->writeValueForCharacteristicType(bytes("bye"), characteristic, RVCharacteristicWriteType::WithResponse);
    peripheral->readValueForCharacteristic(characteristic);
    runUntilIdle();
    EXPECT_EQ(recorder->events, (Events{"services 2", "characteristics 0", "characteristics 1", "read hello", "wrote",
                                        "read bye"}));
    const auto writes = RVTesting::journal("write");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].details.get("data").dataValue(), bytes("bye"));

    recorder->take();
    manager->cancelPeripheralConnectionForce(peripheral, true);
    runUntilIdle();
    EXPECT_EQ(recorder->events, (Events{"connection state 0", "disconnected Watch A"}));
    const auto cancels = RVTesting::journal("cancelConnection");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_TRUE(cancels[0].details.get("force").boolValue());

    // Once disconnected, an operation ends at once with an error.
    recorder->take();
    // The characteristic object outlives the link and still holds the last value it read. The
    // event therefore shows "bye" next to the error, although nothing new was read.
    peripheral->readValueForCharacteristic(characteristic);
    runUntilIdle();
    EXPECT_EQ(recorder->events, (Events{"read bye error RVErrorDomain 3"}));
}

// Checks that answers keep the order of the requests even when a later one is ready first, and
// what happens to waiting work when the link drops or a connect fails.
TEST_F(RVCentralTest, ScriptedAttErrorsDelaysAndLinkLossReachTheDelegateInOrder) {
    RVTestPeer peer = watch(kWatchA, "Watch A", {kPairingService});
    RVTestCharacteristic slow{kCharacteristic, 0x0A, bytes("v"), {}, {}};
    int writes = 0;
    // The counter is captured by reference, so the handler may run only while this test body is
    // active. The third value of the result is the delay in seconds before the answer.
    slow.writeHandler = [&writes](const KQData&) {
        ++writes;
        // The first write takes long, the second fails at once: answers still come in order.
        return writes == 1 ? RVTestAttResult{0, {}, 5.0} : RVTestAttResult{RVATTErrorWriteNotPermitted, {}, 0};
    };
    slow.readHandler = [] { return RVTestAttResult{RVATTErrorRetryAfterReconnect, {}, 0}; };
    peer.gatt = {RVTestService{kPairingService, {slow}}};
    RVTesting::addPeer(peer);
    RVTesting::appear(kWatchA);
    auto peripheral = manager->retrievePeripheralsWithIdentifiers({kWatchA}).at(0);
    peripheral->setDelegate(recorder->as<RVPeripheralDelegate>());
    manager->connectPeripheralOptions(peripheral);
    runUntilIdle();
    peripheral->discoverServices(std::nullopt);
    runUntilIdle();
    peripheral->discoverCharacteristicsForService(std::nullopt, peripheral->services().at(0));
    runUntilIdle();
    auto characteristic = peripheral->services().at(0)->characteristics().at(0);
    recorder->take();

    peripheral->writeValueForCharacteristicType(bytes("1"), characteristic, RVCharacteristicWriteType::WithResponse);
    peripheral->writeValueForCharacteristicType(bytes("2"), characteristic, RVCharacteristicWriteType::WithResponse);
    peripheral->readValueForCharacteristic(characteristic);
    // The first write is due at 5.0 seconds. The failed second write and the failed read have no
    // delay of their own but wait behind it, so nothing is heard at 4.9 and all three arrive at
    // 5.0.
    advance(4.9);
    EXPECT_TRUE(recorder->events.empty());
    advance(0.1);
    // The two spaces after "read" enclose an empty value, because no read of this characteristic
    // has ever succeeded.
    EXPECT_EQ(recorder->events, (Events{"wrote", "wrote error RVATTErrorDomain 3", "read  error RVATTErrorDomain 241"}));

    // A dropped link reports its error; pending work is not answered after it.
    recorder->take();
    peripheral->writeValueForCharacteristicType(bytes("3"), characteristic, RVCharacteristicWriteType::WithResponse);
    // The third write is still waiting when the link goes. Advancing by ten seconds gives a late
    // answer time to appear, and the expected list has none after the disconnect.
    RVTesting::dropLink(kWatchA);
    advance(10);
    EXPECT_EQ(recorder->events, (Events{"connection state 0", "disconnected Watch A error RVErrorDomain 6"}));

    // A scripted connect failure, then a connect that waits until the peer is in range.
    recorder->take();
    // The scripted failure applies to one connect only: the next attempt, made out of range,
    // neither fails nor times out in thirty seconds and completes as soon as the peer appears. The
    // states run 1, 0 for the failure and then 1, 2 for the success.
    RVTesting::failNextConnect(kWatchA, KQError::make(RVErrorDomain, RVErrorConnectionFailed));
    manager->connectPeripheralOptions(peripheral);
    runUntilIdle();
    RVTesting::disappear(kWatchA);
    manager->connectPeripheralOptions(peripheral);
    advance(30);
    EXPECT_EQ(peripheral->state(), RVPeripheralState::Connecting);
    RVTesting::appear(kWatchA);
    runUntilIdle();
    EXPECT_EQ(recorder->events, (Events{"connection state 1", "connection state 0",
                                        "failed to connect Watch A error RVErrorDomain 10", "connection state 1",
                                        "connection state 2", "connected Watch A"}));
}

// Drops the manager while a scan with duplicates is running. The peer stays in range at one report
// per second, so a scan that outlived its manager would be heard during the five seconds that
// follow.
TEST_F(RVCentralTest, ReleasingTheManagerEndsItsScanAndJournalRecordsErrorReports) {
    RVTesting::addPeer(watch(kWatchA, "Watch A", {kPairingService}, 1.0));
    RVTesting::appear(kWatchA);
    manager->scanForPeripheralsWithServicesOptions({}, {{RVCentralManagerScanOptionAllowDuplicatesKey, true}});
    manager->takeBluetoothErrorReport(true);
    runUntilIdle();
    recorder->take();
    // Releases the fixture's reference without calling stopScan first. The journal belongs to
    // RVTesting, so its entries can still be read afterwards.
    manager.reset();
    advance(5);
    EXPECT_TRUE(recorder->events.empty());
    const auto reports = RVTesting::journal("errorReport");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].details.get("enabled").boolValue());
}

}  // namespace

namespace {

TEST(RVDefinesTest, IntegersMapOnlyToKnownStatesAndPairingTypes) {
    // The range goes one step past each end: -1 and 6 must give no value, while 0 to 5 must each
    // give one.
    for (int64_t v = -1; v <= 6; ++v) {
        const bool known = v >= 0 && v <= 5;
        EXPECT_EQ(RVManagerStateFromInteger(v).has_value(), known) << v;
        EXPECT_EQ(RVPairingTypeFromInteger(v).has_value(), known) << v;
    }
    // An empty optional is unequal to any value, so these lines also fail if the conversion
    // returns nothing. They tie the numbers to names, which the event strings rely on, as in
    // "state 4" or "pairing request type 5".
    EXPECT_EQ(RVManagerStateFromInteger(4), RVManagerState::PoweredOff);
    EXPECT_EQ(RVPairingTypeFromInteger(5), RVPairingType::OutOfBand);
}

}  // namespace
