// The registry records written while a watch pairs: discoveries, the request
// record, engine devices, the Bluetooth paired status and local store,
// storing the watch as paired, the active-watch diffs and the counters.

#include <filesystem>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/KWDevice.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXPairingReport.h"
#include "registry/store/VXSimpleReferenceCounter.h"
#include "registry/workflows/KWWatchPusher.h"

namespace fs = std::filesystem;

namespace {

class VXPairingDaemonRecordsTest : public VXPairingDaemonTest {
protected:
    void startDiscovering(const std::vector<SeedDevice>& devices = {}) {
        start(devices);
        onDaemonQueue([&] { daemon->beginDiscoveryWithDeviceIDToDiscover(false, std::nullopt); });
    }
    // A watch advertising the pairing service every `interval` seconds.
    KQUUID advertise(const std::string& name, int64_t rssi, double interval = 1000) {
        RVTestPeer peer;
        peer.identifier = KQUUID::random();
        peer.name = name;
        peer.services = {*KQUUID::initWithUUIDString(VXPairingDaemon::kPairingServiceUUID)};
        peer.rssi = rssi;
        peer.interval = interval;
        RVTesting::addPeer(peer);
        RVTesting::appear(peer.identifier);
        runUntilIdle();
        return peer.identifier;
    }
    // The records whose advertised name is `name`.
    std::vector<std::shared_ptr<const VXDevice>> named(const std::string& name) {
        std::vector<std::shared_ptr<const VXDevice>> found;
        daemon->collection()->enumerateDevices([&](const KQUUID&, const std::shared_ptr<const VXDevice>& d) {
            const KQValue stored = d->valueForProperty(VXDevicePropertyAdvertisedName);
            if (stored.isString() && stored.stringValue() == name) found.push_back(d);
        });
        return found;
    }
    KQValue property(const KQUUID& id, std::string_view key) {
        auto device = daemon->collection()->objectForKeyedSubscript(id);
        return device ? device->valueForProperty(key) : KQValue();
    }
};

TEST_F(VXPairingDaemonRecordsTest, ADiscoveryIsRecordedOnlyWithinTheSignalBoundsAndWithAName) {
    struct Case {
        std::optional<int64_t> minimum;
        const char* name;
        int64_t rssi;
        bool recorded;
    };
    const Case cases[] = {
        {std::nullopt, "Loud", 21, false}, {std::nullopt, "Near", 20, true},  {std::nullopt, "Faint", -80, false},
        {std::nullopt, "Far", -79, true},  {std::nullopt, "", -50, false},    {-60, "Edge", -60, false},
        {-60, "Inside", -59, true},
    };
    startDiscovering();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.rssi));
        KQPreferences::sharedInstance()->setValueForKey("com.orvane.Preferences", "MinimumRSSIValue",
                                                        c.minimum ? KQValue(*c.minimum) : KQValue());
        const KQUUID bluetoothID = advertise(c.name, c.rssi);
        const auto records = named(c.name);
        ASSERT_EQ(records.size(), c.recorded ? 1u : 0u);
        if (!c.recorded) continue;
        const auto& record = records.front();
        EXPECT_EQ(record->valueForProperty(VXDevicePropertyRSSI).integerValue(), c.rssi);
        EXPECT_EQ(record->valueForProperty(VXDevicePropertyBluetoothIdentifier).uuidValue(), bluetoothID);
        EXPECT_EQ(daemon->bluetoothIDToPairingID().at(bluetoothID), *record->pairingID());
        EXPECT_FALSE(record->isPaired());
    }
}

TEST_F(VXPairingDaemonRecordsTest, TheRSSIIsRewrittenOnlyWhenOlderThanTwoSecondsAndOffByMoreThanTen) {
    const KQDate now = KQDate::dateWithTimeIntervalSinceReferenceDate(1000);
    struct Case {
        KQValue stored, update;
        int64_t rssi;
        bool rewrite;
    };
    const Case cases[] = {
        {int64_t(-50), 999.0, -35, false},   // 1 s old
        {int64_t(-50), 997.0, -45, false},   // 5 dB
        {int64_t(-50), 997.0, -35, true},    // 3 s and 15 dB
        {int64_t(-50), 997.0, -40, false},   // exactly 10 dB
        {int64_t(-50), 1005.0, -30, true},   // an update time in the future
        {KQValue(), KQValue(), -50, true},   // nothing stored reads as 0
        {KQValue(), KQValue(), -5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.description() + " " + c.update.description() + " " + std::to_string(c.rssi));
        EXPECT_EQ(VXPairingDaemon::shouldRewriteRSSI(c.stored, c.update, c.rssi, now), c.rewrite);
    }
}

TEST_F(VXPairingDaemonRecordsTest, ARepeatedAdvertisementKeepsItsRecordAndAPairedNamesakeGetsANewOne) {
    startDiscovering({{"Mine", true}});
    const KQUUID paired = seeded[0];
    auto named_ = VXDeviceCollectionDiff::initWithDevice(
        paired, {{VXDevicePropertyAdvertisedName, VXDevicePropertyDiffType::setValue(std::string("Mine"))}},
        VXDiffChangeType::Add);
    daemon->grabHistoryWithWriteBlock([&](const auto& history, const auto&) { return history->applyDiff(*named_) != nullptr; });
    const KQUUID peer = advertise("Mine", -50, 1);
    auto records = named("Mine");
    ASSERT_EQ(records.size(), 2u);
    const KQUUID fresh = *(records[0]->pairingID() == paired ? records[1] : records[0])->pairingID();
    EXPECT_NE(fresh, paired);
    const double firstUpdate = property(fresh, VXDevicePropertyLastRSSIUpdate).doubleValue();

    // 5 dB stronger a second later: a duplicate, nothing is written.
    RVTesting::setRSSI(peer, -45);
    log().clear();
    advance(1);
    EXPECT_EQ(property(fresh, VXDevicePropertyRSSI).integerValue(), -50);
    EXPECT_FALSE(log().contains("Updating or creating device"));
    // 15 dB stronger three seconds on: rewritten, with its line.
    RVTesting::setRSSI(peer, -35);
    advance(3);
    EXPECT_EQ(property(fresh, VXDevicePropertyRSSI).integerValue(), -35);
    EXPECT_GT(property(fresh, VXDevicePropertyLastRSSIUpdate).doubleValue(), firstUpdate);
    EXPECT_TRUE(log().contains("Updating or creating device Mine " + fresh.UUIDString()));
    EXPECT_EQ(named("Mine").size(), 2u);
}

TEST_F(VXPairingDaemonRecordsTest, ThePairingRequestRecordBecomesActiveAndFollowsTheMetadata) {
    // Archived, so the launch's clean-ups keep it.
    daemon = VXPairingDaemon::initWithNeighbours(neighbours);
    const KQUUID active = seed({"Active", false, true, true});
    runUntilIdle();
    // Unpairing holds the idle settle's clean-ups off the unpaired records here.
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> unpairing;
    onDaemonQueue([&] { unpairing = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing); });
    auto described = VXDeviceCollectionDiff::initWithDevice(
        active,
        {{VXDevicePropertyProductType, VXDevicePropertyDiffType::setValue(std::string("Wrist60,19"))},
         {VXDevicePropertyChipID, VXDevicePropertyDiffType::setValue(int64_t(1))}},
        VXDiffChangeType::Add);
    daemon->grabHistoryWithWriteBlock([&](const auto& history, const auto&) { return history->applyDiff(*described) != nullptr; });
    // No metadata: product type and chip ID go, and no chip ID is broadcast.
    std::optional<KQUUID> made;
    onDaemonQueue([&] { daemon->createDeviceFromPairingRequestWithBlock("Watch", [&](auto id) { made = id; }); });
    ASSERT_EQ(made, std::optional<KQUUID>(active));
    EXPECT_EQ(property(active, VXDevicePropertyAdvertisedName).stringValue(), "Watch");
    EXPECT_TRUE(property(active, VXDevicePropertyProductType).isNil());
    EXPECT_TRUE(property(active, VXDevicePropertyChipID).isNil());
    EXPECT_TRUE(property(active, VXDevicePropertyIsActive).boolValue());
    EXPECT_EQ(property(active, VXDevicePropertyStatusCode).integerValue(), int64_t(daemon->statusCode()));

    // With metadata from the pusher: both written, the chip ID broadcast.
    auto record = VXPBWatchPairingExtendedMetadata::init();
    record->setProductType("Wrist67,11");
    record->setChipID(0x1301);
    std::shared_ptr<KWWatchPusher> pusher;
    KWFactory::queue()->async([&] {
        pusher = KWWatchPusher::init();
        pusher->readResult(record->data(), "Watch", KQUUID::random());
    });
    runUntilIdle();
    daemon->setWatchPushers(nullptr, pusher);
    onDaemonQueue([&] { daemon->createDeviceFromPairingRequestWithBlock("Watch", [&](auto id) { made = id; }); });
    EXPECT_EQ(property(active, VXDevicePropertyProductType).stringValue(), "Wrist67,11");
    EXPECT_EQ(property(active, VXDevicePropertyChipID).integerValue(), 0x1301);
    EXPECT_EQ(daemon->chipIDOfActiveDevice(), std::optional<uint64_t>(0x1301));
}

TEST_F(VXPairingDaemonRecordsTest, WithoutAnActiveWatchTheRequestMakesANewActiveRecord) {
    start();
    // Unpairing holds the idle settle's clean-ups off the unpaired records here.
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> unpairing;
    onDaemonQueue([&] { unpairing = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing); });
    std::optional<KQUUID> made;
    onDaemonQueue([&] { daemon->createDeviceFromPairingRequestWithBlock("Watch", [&](auto id) { made = id; }); });
    ASSERT_TRUE(made);
    EXPECT_EQ(daemon->collection()->activeDeviceID(), made);
    EXPECT_EQ(property(*made, VXDevicePropertyPairingID).uuidValue(), *made);
}

// The engine makes the watch it paired by passkey the active one: the record it was given.
TEST_F(VXPairingDaemonRecordsTest, ActivatingARecordMakesItTheOnlyActiveOneThenCompletes) {
    start();
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> unpairing;
    onDaemonQueue([&] { unpairing = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing); });
    const KQUUID before = seed({"Before", false, true, true});
    const KQUUID found = seed({"Found", false, false, true});
    runUntilIdle();
    bool done = false;
    onDaemonQueue([&] { daemon->activateDeviceWithCompletion(found, [&] { done = true; }); });
    EXPECT_TRUE(done);
    EXPECT_EQ(daemon->collection()->activeDeviceID(), std::optional<KQUUID>(found));
    EXPECT_TRUE(property(found, VXDevicePropertyIsActive).boolValue());
    EXPECT_FALSE(property(before, VXDevicePropertyIsActive).boolValue());
}

TEST_F(VXPairingDaemonRecordsTest, AnEngineDeviceIsRecordedAtMinusThirtyWithTheContextsNameWhenItHasNone) {
    start();
    auto m = machineIn("configure");
    m->state()->setAdvertisedName(std::string("FromContext"));
    RVTestPeer peer;
    peer.identifier = KQUUID::random();
    RVTesting::addPeer(peer);
    runUntilIdle();
    std::shared_ptr<KWDevice> device;
    KWFactory::queue()->async([&] {
        auto found = daemon->central()->retrievePeripheralsWithIdentifiers({peer.identifier});
        if (!found.empty()) device = KWDeviceInfo::initWithPeer(found.front())->newCentralDevice();
    });
    runUntilIdle();
    ASSERT_NE(device, nullptr);
    std::optional<KQUUID> made;
    std::vector<VXDiffChangeType> recordTypes;  // the engine device's record is written as an added one
    const uint64_t token = daemon->addDiffObserverWithWriteBlock(
        nullptr, [&](const std::shared_ptr<const VXDeviceCollectionDiff>& diff, const auto&, const auto&, uint64_t) {
            for (const auto& [id, entry] : diff->diffs()) recordTypes.push_back(entry->changeType());
        });
    onDaemonQueue([&] { daemon->updateVXMutableDeviceFromKWDeviceWithVXUUIDWithBlock(device, std::nullopt, [&](auto id) { made = id; }); });
    daemon->removeDiffObserver(token);
    ASSERT_TRUE(made);
    EXPECT_EQ(recordTypes, std::vector<VXDiffChangeType>{VXDiffChangeType::Add});
    EXPECT_EQ(property(*made, VXDevicePropertyRSSI).integerValue(), -30);
    EXPECT_EQ(property(*made, VXDevicePropertyAdvertisedName).stringValue(), device->name().empty() ? "FromContext" : device->name());
    EXPECT_EQ(property(*made, VXDevicePropertyBluetoothIdentifier).uuidValue(), peer.identifier);
    EXPECT_EQ(daemon->bluetoothIDToPairingID().at(peer.identifier), *made);
    EXPECT_EQ(property(*made, VXDevicePropertyBluetoothMACAddress).isNil(), device->btAddress().empty());
}

TEST_F(VXPairingDaemonRecordsTest, BluetoothPairedStatusGoesNoThenYesWithTheStoreAndAFailedStoreWritesNothing) {
    start({{"Watch", false, false, true}});
    const KQUUID watch = seeded[0];
    bool done = false;
    onDaemonQueue([&] { daemon->sendQIPCBTPairRequestMessageWithCompletion(watch, [&] { done = true; }); });
    EXPECT_TRUE(done);
    EXPECT_EQ(property(watch, VXDevicePropertyPairingStatusBluetoothPaired), KQValue(false));
    std::optional<bool> stored;
    onDaemonQueue([&] {
        daemon->createLocalPairingStoreAndNotifyPairingBeginningWithBlock(watch, true, [&](bool ok) { stored = ok; });
    });
    EXPECT_EQ(stored, std::optional<bool>(true));
    EXPECT_EQ(property(watch, VXDevicePropertyPairingStatusBluetoothPaired), KQValue(true));
    const std::string path = property(watch, VXDevicePropertyLocalPairingDataStorePath).stringValue();
    EXPECT_EQ(path, daemon->getLocalPairingStorePairingID(watch));
    EXPECT_TRUE(fs::is_directory(path));
    // An unknown watch: no directory, no write.
    const KQUUID unknown = KQUUID::random();
    onDaemonQueue([&] {
        daemon->createLocalPairingStoreAndNotifyPairingBeginningWithBlock(unknown, true, [&](bool ok) { stored = ok; });
    });
    EXPECT_EQ(stored, std::optional<bool>(false));
    EXPECT_EQ(daemon->collection()->objectForKeyedSubscript(unknown), nullptr);
    EXPECT_FALSE(fs::exists(daemon->getLocalPairingStorePairingID(unknown)));
}

// Peers that replay the registry's diffs tell an added record from an updated one by these change
// types: a discovery and an engine device write their record as type 0, the store path and the
// Bluetooth paired status are property writes of type 0 on a record updated as type 1.
TEST_F(VXPairingDaemonRecordsTest, EachRecordWriteCarriesItsChangeTypes) {
    startDiscovering({{"Watch", false, false, true}});
    const KQUUID watch = seeded[0];
    std::vector<std::string> written;  // "<record> <device type> <property>=<property type>"
    const uint64_t token = daemon->addDiffObserverWithWriteBlock(
        nullptr, [&](const std::shared_ptr<const VXDeviceCollectionDiff>& diff, const auto&, const auto&, uint64_t) {
            for (const auto& [id, entry] : diff->diffs())
                for (const auto& [key, property] : entry->diff()->diffs())
                    written.push_back((id == watch ? std::string("watch") : std::string("new")) + " " +
                                      std::to_string(int(entry->changeType())) + " " + key + "=" +
                                      std::to_string(int(property->changeType())));
        });
    const auto has = [&](const std::string& line) { return std::find(written.begin(), written.end(), line) != written.end(); };

    advertise("Seen", -50);
    EXPECT_TRUE(has(std::string("new 0 ") + VXDevicePropertyAdvertisedName + "=1")) << ::testing::PrintToString(written);
    EXPECT_TRUE(has(std::string("new 0 ") + VXDevicePropertyRSSI + "=1"));

    written.clear();
    onDaemonQueue([&] { daemon->sendQIPCBTPairRequestMessageWithCompletion(watch, nullptr); });
    EXPECT_EQ(written, std::vector<std::string>{std::string("watch 1 ") + VXDevicePropertyPairingStatusBluetoothPaired + "=0"});

    written.clear();
    onDaemonQueue([&] { daemon->createLocalPairingStoreAndNotifyPairingBeginningWithBlock(watch, true, nullptr); });
    std::sort(written.begin(), written.end());
    std::vector<std::string> store{std::string("watch 1 ") + VXDevicePropertyLocalPairingDataStorePath + "=0",
                                   std::string("watch 1 ") + VXDevicePropertyPairingStatusBluetoothPaired + "=0"};
    std::sort(store.begin(), store.end());
    EXPECT_EQ(written, store);
    daemon->removeDiffObserver(token);
}

TEST_F(VXPairingDaemonRecordsTest, StoringTheWatchAsPairedDoesItsWorkOnceAndOnlyForANewlyPairedWatch) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    // The linked watch is already paired: a fresh, unpaired record is what pairing stores.
    const KQUUID fresh = seed({"Fresh", false, false, true});
    machine->state()->setDeviceID(fresh);
    auto report = machine->state()->pairingReport();
    ASSERT_NE(report, nullptr);
    report->setShouldFilePairingReport(true);
    daemon->setPairingAttemptCounter(4);
    runUntilIdle();
    log().clear();
    bool done = false;
    onDaemonQueue([&] { daemon->setIsPairedWithPairingIDWithCompletion(true, fresh, [&] { done = true; }); });
    EXPECT_TRUE(done);
    EXPECT_TRUE(property(fresh, VXDevicePropertyIsPaired).boolValue());
    const auto held = daemon->pairingInitialSyncSwitchAssertion();
    ASSERT_TRUE(held);
    EXPECT_TRUE(fs::exists(VXDataFilePaths::_pathToUnpairTriggerFile()));
    EXPECT_TRUE(log().contains("Cleaning up extra devices"));
    EXPECT_TRUE(fs::exists(VXDataFilePaths::pathToVeskaRegistryHistoryActiveStateMachineFile(fresh)));
    EXPECT_EQ(daemon->pairingAttemptCounter(), 0u);
    EXPECT_EQ(daemon->activeRecoveryManager()->deviceID(), std::optional<KQUUID>(fresh));

    // Again, or for a watch not in the history: nothing changes.
    daemon->setPairingAttemptCounter(2);
    log().clear();
    for (const KQUUID& id : {fresh, KQUUID::random()}) {
        done = false;
        onDaemonQueue([&] { daemon->setIsPairedWithPairingIDWithCompletion(true, id, [&] { done = true; }); });
        EXPECT_TRUE(done);
    }
    EXPECT_EQ(daemon->pairingAttemptCounter(), 2u);
    EXPECT_EQ(daemon->pairingInitialSyncSwitchAssertion(), held);
    EXPECT_FALSE(log().contains("saveActiveSlotToPairedSlot: pairingID"));
}

// What the radio's discovery hands over as a watch's peer.
class ScannedPeerStandIn : public KQObject {};

// Another watch the client's scan found goes on advertising after the pairing: its record is a stray then.
TEST_F(VXPairingDaemonRecordsTest, StoringTheWatchAsPairedDropsTheRecordsOfTheOtherWatchesTheScanFound) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    // No settle meanwhile: it would take the advertising watch's record for a stray before its scan is over.
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> busy;
    onDaemonQueue([&] { busy = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing); });
    const KQUUID fresh = seed({"Fresh", false, false, true});
    const KQUUID scanned = seed({"Advertising", false, false, false});
    machine->state()->setDeviceID(fresh);
    runUntilIdle();
    bool done = false;
    onDaemonQueue([&] {
        for (const KQUUID& id : {fresh, scanned}) daemon->pairingIDToBluetoothPeer()[id] = std::make_shared<ScannedPeerStandIn>();
        daemon->setIsPairedWithPairingIDWithCompletion(true, fresh, [&] { done = true; });
    });
    EXPECT_TRUE(done);
    EXPECT_TRUE(property(fresh, VXDevicePropertyIsPaired).boolValue());
    EXPECT_EQ(daemon->collection()->objectForKeyedSubscript(scanned), nullptr);
    EXPECT_EQ(daemon->collection()->count(), 2u) << "the linked watch and the new one";
    EXPECT_TRUE(daemon->pairingIDToBluetoothPeer().contains(fresh));
    onDaemonQueue([&] { busy->invalidate(); });
}

TEST_F(VXPairingDaemonRecordsTest, ThePairingClientsLeaveOnlyForTheMirroredActiveWatch) {
    startWithLinkedWatch(KQUUID::random(), "paired");
    auto holder = VXOSTransaction::transactionWithName("client");
    for (const auto& [id, empties] : std::vector<std::pair<KQUUID, bool>>{{KQUUID::random(), false}, {pairingID, true}}) {
        onDaemonQueue([&] { daemon->pairingClients()->addObject(holder); });
        onDaemonQueue([&] { daemon->setIsPairedWithPairingIDWithCompletion(true, id, nullptr); });
        EXPECT_EQ(daemon->pairingClients()->containsObject(holder), !empties);
    }
}

TEST_F(VXPairingDaemonRecordsTest, TheActiveWatchDiffsFollowTheirTable) {
    start({{"Active", true, true}, {"Other", true}});
    const KQUUID active = seeded[0], other = seeded[1];
    struct Case {
        const char* name;
        bool flag;
        std::optional<KQUUID> id;
        std::map<KQUUID, std::set<std::string>> keys;  // nothing: no diffs
    };
    const std::set<std::string> status = {VXDevicePropertyStatusCode, VXDevicePropertyCompatibilityState};
    std::set<std::string> activation = status;
    for (const auto& [key, diff] : VXMutableDevice::diffsToActivate(true, KQDate::now())) activation.insert(key);
    std::set<std::string> deactivation;
    for (const auto& [key, diff] : VXMutableDevice::diffsToActivate(false, KQDate::now())) deactivation.insert(key);
    for (const auto& [key, diff] : VXMutableDevice::diffsToClearStatusCodeAndCompatibilityState()) deactivation.insert(key);
    const Case cases[] = {
        {"the active watch again: only its status", true, active, {{active, status}}},
        {"another watch: it activates, the active one goes", true, other, {{other, activation}, {active, deactivation}}},
        {"off for a watch, active or not", false, other, {{other, deactivation}}},
        {"off without a watch: the active one", false, std::nullopt, {{active, deactivation}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<VXDeviceDiffs> diffs;
        onDaemonQueue([&] { diffs = daemon->_diffsForSetIsActiveWithPairingID(c.flag, c.id); });
        ASSERT_TRUE(diffs);
        std::map<KQUUID, std::set<std::string>> keys;
        for (const auto& [id, entry] : *diffs) {
            EXPECT_EQ(entry->changeType(), VXDiffChangeType::Update);
            for (const auto& [key, diff] : entry->diff()->diffs()) keys[id].insert(key);
        }
        EXPECT_EQ(keys, c.keys);
    }
    // Nothing active and no watch: none.
    auto off = daemon->_getSetIsActiveDiffWithIsActiveWithPairingID(false, active);
    daemon->grabHistoryWithWriteBlock([&](const auto& history, const auto&) { return history->applyDiff(*off) != nullptr; });
    std::shared_ptr<VXDeviceCollectionDiff> none;
    onDaemonQueue([&] { none = daemon->_getSetIsActiveDiffWithIsActiveWithPairingID(false, std::nullopt); });
    EXPECT_EQ(none, nullptr);
}

TEST_F(VXPairingDaemonRecordsTest, TheTallyCountersFollowTheRegistryEveryTwelveHours) {
    start({{"Watch", true, true}});
    onDaemonQueue([&] { daemon->updateIsPairedTallyDKey(); });
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.VeskaRegistry.isPaired"), std::optional<int64_t>(1));
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.veskaregistry.pairedDeviceBuild.none"),
              std::optional<int64_t>(1));
    auto build = VXDeviceCollectionDiff::initWithDevice(
        seeded[0], {{VXDevicePropertySystemBuildVersion, VXDevicePropertyDiffType::setValue(std::string("21A100"))},
                    {VXDevicePropertyIsPaired, VXDevicePropertyDiffType::setValue(false)}},
        VXDiffChangeType::Add);
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> unpairing;
    onDaemonQueue([&] { unpairing = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing); });
    daemon->grabHistoryWithWriteBlock([&](const auto& history, const auto&) { return history->applyDiff(*build) != nullptr; });
    advance(43200);
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.VeskaRegistry.isPaired"), std::optional<int64_t>(0));
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.veskaregistry.pairedDeviceBuild.21A100"),
              std::optional<int64_t>(1));
}

TEST_F(VXPairingDaemonRecordsTest, TheLookUpsAnswerFromTheRegistry) {
    start({{"Watch", false, false, true}});
    const KQUUID watch = seeded[0], bluetoothID = KQUUID::random();
    auto linked = VXDeviceCollectionDiff::initWithDevice(
        watch, {{VXDevicePropertyBluetoothIdentifier, VXDevicePropertyDiffType::setValue(bluetoothID)}},
        VXDiffChangeType::Add);
    daemon->grabHistoryWithWriteBlock([&](const auto& history, const auto&) { return history->applyDiff(*linked) != nullptr; });
    std::optional<KQUUID> found = KQUUID::random(), missing = KQUUID::random();
    onDaemonQueue([&] {
        daemon->getPairedPairingIDForBluetoothIDCompletion(bluetoothID, [&](auto id) { found = id; });
        daemon->getPairedPairingIDForBluetoothIDCompletion(KQUUID::random(), [&](auto id) { missing = id; });
        daemon->setPairingIDForBluetoothID(watch, bluetoothID);
    });
    EXPECT_EQ(found, std::optional<KQUUID>(watch));
    EXPECT_EQ(missing, std::nullopt);
    EXPECT_EQ(daemon->bluetoothIDToPairingID().at(bluetoothID), watch);
    EXPECT_EQ(daemon->_bluetoothIDFromPairingID(watch), std::optional<KQUUID>(bluetoothID));
    machineIn("paired")->state()->setDeviceID(watch);
    EXPECT_EQ(daemon->_bluetoothIDOfActiveStateMachineDevice(), std::optional<KQUUID>(bluetoothID));
}

}  // namespace
