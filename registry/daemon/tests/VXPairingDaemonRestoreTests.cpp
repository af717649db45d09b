// The launch-time restore check, the stale-device clean-up, and the clean-up
// of device records and local pairing stores.

#include <filesystem>

#include "platform/device/KQLockState.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "registry/bluetooth/KWDUIDTracker.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/store/VXDataFileHistoryHelpersMigration.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kMigration[] = "119C9267-C24D-4FC3-8FE9-2D394943F2E6";

class VXPairingDaemonRestoreTest : public VXPairingDaemonTest {
protected:
    struct Watch {
        Watch(bool paired = true, bool archived = false, bool migratable = false,
              std::optional<KQUUID> bluetoothID = std::nullopt, VXDevicePropertyDiffs extra = {})
            : paired(paired), archived(archived), migratable(migratable), bluetoothID(bluetoothID),
              extra(std::move(extra)) {}
        bool paired, archived, migratable;
        std::optional<KQUUID> bluetoothID;
        VXDevicePropertyDiffs extra;
    };
    KQUUID add(const Watch& w) {
        const KQUUID id = KQUUID::random();
        VXDevicePropertyDiffs diffs = w.extra;
        diffs[VXDevicePropertyPairingID] = VXDevicePropertyDiffType::setValue(id);
        diffs[VXDevicePropertyIsPaired] = VXDevicePropertyDiffType::setValue(w.paired);
        diffs[VXDevicePropertyIsArchived] = VXDevicePropertyDiffType::setValue(w.archived);
        if (w.bluetoothID) diffs[VXDevicePropertyBluetoothIdentifier] = VXDevicePropertyDiffType::setValue(*w.bluetoothID);
        if (w.migratable) {
            diffs[VXDevicePropertyCapabilities] = VXDevicePropertyDiffType::setValue(KQSet{KQValue(std::string(kMigration))});
            diffs.try_emplace(VXDevicePropertyMigrationKeyRevision, VXDevicePropertyDiffType::setValue(int64_t(2)));
        }
        auto diff = VXDeviceCollectionDiff::initWithDevice(id, std::move(diffs), VXDiffChangeType::Update);
        daemon->grabHistoryWithWriteBlock(
            [&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
        if (w.paired || w.archived) parkSlot(id);
        return id;
    }
    // The controller with `watches` in a registry restored from a backup (no trigger file).
    // The unpairs the restore asks for are held (not carried out) unless `carryOut`.
    std::vector<KQUUID> launchWith(const std::vector<Watch>& watches, bool carryOut = false) {
        neighbours->holdUnpairs = !carryOut;
        daemon = VXPairingDaemon::initWithNeighbours(neighbours);
        std::vector<KQUUID> ids;
        for (const auto& w : watches) ids.push_back(add(w));
        runUntilIdle();
        return ids;
    }
    KQValue property(const KQUUID& id, std::string_view key) {
        auto device = daemon->collection()->objectForKeyedSubscript(id);
        return device ? device->valueForProperty(key) : KQValue();
    }
    static std::string list(const std::vector<KQUUID>& ids) {
        std::string text;
        for (const auto& id : ids) text += (text.empty() ? "" : ",") + id.UUIDString();
        return text;
    }
    static bool triggerFileExists() { return fs::exists(VXDataFilePaths::_pathToUnpairTriggerFile()); }
};

TEST_F(VXPairingDaemonRestoreTest, OnAnotherPhoneMigratableWatchesAreArchivedAndTheRestUnpairedWithReasonThree) {
    const KQUUID bluetooth = KQUUID::random();
    Watch migratable{true, false, true, bluetooth,
                     {{VXDevicePropertyMigrationConsent, VXDevicePropertyDiffType::setValue(true)},
                      {VXDevicePropertyMigrationConsentDate, VXDevicePropertyDiffType::setValue(KQDate::now())},
                      {VXDevicePropertyIsActive, VXDevicePropertyDiffType::setValue(true)}}};
    const KQDate now = KQDate::now();
    const auto ids = launchWith({migratable, {true}, {false, true}});
    const KQUUID m = ids[0], plain = ids[1], archived = ids[2];
    EXPECT_TRUE(log().contains("Restored from backup...New DUID"));
    EXPECT_TRUE(property(m, VXDevicePropertyIsArchived).boolValue());
    EXPECT_FALSE(property(m, VXDevicePropertyIsPaired).boolValue());
    EXPECT_FALSE(property(m, VXDevicePropertyIsActive).boolValue());
    EXPECT_EQ(property(m, VXDevicePropertyLastInactiveDate).dateValue().timeIntervalSinceDate(now), 0);
    EXPECT_TRUE(property(m, VXDevicePropertyMigrationConsent).isNil());
    EXPECT_TRUE(property(m, VXDevicePropertyMigrationConsentDate).isNil());
    const auto journal = QLXDeviceLinkTesting::journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "QLXLocalPairingDeletePairedDevice " + bluetooth.UUIDString()),
              journal.end());
    EXPECT_TRUE(log().contains("unpair requested for [" + list({plain, archived}) + "] reason 3 later 0"));
    // The finish: the identity stored, the trigger file written.
    EXPECT_FALSE(KWDUIDTracker().DUIDChanged());
    EXPECT_TRUE(triggerFileExists());
    EXPECT_EQ(log().count("onLaunchContinueUntilIdle: State machine loaded"), 1u);
}

TEST_F(VXPairingDaemonRestoreTest, OnAnotherPhoneOnlyMigratableOrOnlyArchivedWatches) {
    // A migratable watch without a Bluetooth identifier is still archived.
    launchWith({{true, false, true}});
    EXPECT_TRUE(log().contains("Want to unpair QLX device for archived watch but BTUUID is unexpectedly nil"));
    EXPECT_FALSE(log().contains("later 0"));
}

TEST_F(VXPairingDaemonRestoreTest, AWatchWithItsKeychainOffOrNoMigrationKeyIsUnpairedWithTheArchivedOnes) {
    const auto ids = launchWith(
        {{false, true},
         {true, false, true, std::nullopt, {{VXDevicePropertyKeychainTurnedOff, VXDevicePropertyDiffType::setValue(true)}}},
         {true, false, true, std::nullopt, {{VXDevicePropertyMigrationKeyRevision, VXDevicePropertyDiffType::setValue(int64_t(0))}}}});
    EXPECT_TRUE(log().contains("unpair requested for [" + list({ids[1], ids[2], ids[0]}) + "] reason 3 later 0"));
    EXPECT_TRUE(property(ids[1], VXDevicePropertyIsPaired).boolValue());
}

TEST_F(VXPairingDaemonRestoreTest, WhenEveryOtherWatchIsArchivedTheArchivedOnesGoWithReasonZero) {
    const auto ids = launchWith({{false, true}, {true, false, true, KQUUID::random()}});
    EXPECT_TRUE(log().contains("unpair requested for [" + ids[0].UUIDString() + "] reason 0 later 0"));
}

TEST_F(VXPairingDaemonRestoreTest, OnTheSamePhoneWithTheMarkerMigratableWatchesStayAndCountAMigration) {
    KWDUIDTracker().writeDUID();
    ASSERT_TRUE(VXDataFileHistoryHelpersMigration::createClassAFile());
    daemon = VXPairingDaemon::initWithNeighbours(neighbours);
    Watch w{true, false, true};
    w.extra[VXDevicePropertyMigrationCount] = VXDevicePropertyDiffType::setValue(int64_t(2));
    const KQUUID m = add(w);
    const std::string store = daemon->getLocalPairingStorePairingID(m);
    fs::create_directories(store + "/com.orvane.sharing");
    auto path = VXDeviceCollectionDiff::initWithDevice(
        m, {{VXDevicePropertyLocalPairingDataStorePath, VXDevicePropertyDiffType::setValue(store)}},
        VXDiffChangeType::Add);
    daemon->grabHistoryWithWriteBlock([&](const auto& history, const auto&) { return history->applyDiff(*path) != nullptr; });
    const KQUUID plain = add({true});
    runUntilIdle();
    EXPECT_TRUE(log().contains("Restored from backup with paired devices- to same device! Not archiving devices!"));
    EXPECT_TRUE(property(m, VXDevicePropertyIsPaired).boolValue());
    EXPECT_EQ(property(m, VXDevicePropertyMigrationCount).integerValue(), 3);
    EXPECT_FALSE(fs::exists(store + "/com.orvane.sharing"));
    // The same-phone notice; the unpair that follows resets the did-not-reset alert.
    EXPECT_EQ(neighbours->alertCalls, (std::vector<std::string>{"reset SamePhone", "present",
                                                                "reset RepeatingAlertPairedWatchDidNotReset"}));
    const auto& enabled = neighbours->alertsEnabled;
    EXPECT_NE(std::find(enabled.begin(), enabled.end(), std::make_pair(true, std::string("SamePhone"))), enabled.end());
    EXPECT_TRUE(log().contains("unpair requested for [" + plain.UUIDString() + "] reason 3 later 0"));
}

TEST_F(VXPairingDaemonRestoreTest, OnTheSamePhoneWithoutTheMarkerEveryPairedWatchIsUnpaired) {
    KWDUIDTracker().writeDUID();
    const auto ids = launchWith({{true, false, true}});
    EXPECT_EQ(property(ids[0], VXDevicePropertyMigrationCount).integerValue(), 0);
    EXPECT_EQ(neighbours->alertCalls, std::vector<std::string>{"reset RepeatingAlertPairedWatchDidNotReset"});
    EXPECT_TRUE(log().contains("unpair requested for [" + ids[0].UUIDString() + "] reason 3 later 0"));
}

TEST_F(VXPairingDaemonRestoreTest, WithoutPairedWatchesOnlyTheTriggerFileAndIdentityAreAligned) {
    const auto ids = launchWith({{false, true}});
    EXPECT_FALSE(log().contains("Restored from backup with paired devices"));
    EXPECT_TRUE(property(ids[0], VXDevicePropertyIsArchived).boolValue());
    EXPECT_TRUE(triggerFileExists());
    EXPECT_FALSE(KWDUIDTracker().DUIDChanged());
    EXPECT_FALSE(log().contains("later 0"));
}

TEST_F(VXPairingDaemonRestoreTest, TheMigratableCheckAndTheMarkerWaitForTheFirstUnlock) {
    KQDeviceTesting::setLockedSinceBoot();
    launchWith({{true, false, true, KQUUID::random()}}, true);
    EXPECT_FALSE(daemon->completedCheckForMigratableDevices());
    EXPECT_FALSE(VXDataFileHistoryHelpersMigration::hasClassAFile());
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_TRUE(daemon->completedCheckForMigratableDevices());
    EXPECT_TRUE(daemon->hasClassAFile());
    EXPECT_TRUE(VXDataFileHistoryHelpersMigration::hasClassAFile());
}

TEST_F(VXPairingDaemonRestoreTest, StaleArchivedWatchesAndUnpairedRecordsAreFlaggedWithReasonZeroLater) {
    KWDUIDTracker().writeDUID();
    const KQDate now = KQDate::now();
    constexpr double day = 86400;
    auto archivedAt = [](std::optional<KQDate> date) {
        Watch w{false, true};
        if (date) w.extra[VXDevicePropertyLastInactiveDate] = VXDevicePropertyDiffType::setValue(*date);
        return w;
    };
    auto at = [&](double seconds) { return KQDate::dateWithTimeIntervalSinceReferenceDate(now.timeIntervalSinceReferenceDate() + seconds); };
    neighbours->holdUnpairs = true;
    daemon = VXPairingDaemon::initWithNeighbours(neighbours);
    const KQUUID undated = add(archivedAt(std::nullopt));
    const KQUUID tooOld = add(archivedAt(at(-8 * day - 1)));
    const KQUUID exactly = add(archivedAt(at(-8 * day)));
    const KQUUID farFuture = add(archivedAt(at(9 * day)));
    const KQUUID nearFuture = add(archivedAt(at(7 * day)));
    const KQUUID paired = add({true});
    // A record neither paired nor archived: the clean-up with YES drops it first unless a machine holds it.
    const KQUUID held = add({false});
    runUntilIdle();
    machineIn("configure")->state()->setDeviceID(held);
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> unpairing;
    onDaemonQueue([&] { unpairing = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing); });
    log().clear();
    onDaemonQueue([&] { daemon->flagForUnpairStaleArchivedDevicesAndUnpairedDevices(); });
    EXPECT_TRUE(log().contains("Checking for stale devices"));
    EXPECT_FALSE(log().contains("Cleaning up extra devices"));
    EXPECT_FALSE(log().contains("unpair requested for"));
    onDaemonQueue([&] { unpairing->invalidate(); });

    log().clear();
    onDaemonQueue([&] { daemon->flagForUnpairStaleArchivedDevicesAndUnpairedDevices(); });
    std::string flagged;
    for (const auto& text : log().texts())
        if (text.rfind("unpair requested for [", 0) == 0) flagged = text;
    for (const auto& [id, stale] : std::vector<std::pair<KQUUID, bool>>{
             {undated, true}, {tooOld, true}, {exactly, false}, {farFuture, true}, {nearFuture, false}, {paired, false},
             {held, true}}) {
        SCOPED_TRACE(id.UUIDString());
        EXPECT_EQ(flagged.find(id.UUIDString()) != std::string::npos, stale);
    }
    EXPECT_NE(flagged.find("reason 0 later 1"), std::string::npos);
    EXPECT_TRUE(log().contains("Unpaired/unarchived device " + held.UUIDString() + " found- unpairing"));
}

TEST_F(VXPairingDaemonRestoreTest, TheRecordCleanUpKeepsTheLiveMachinesWatchAndAlwaysDeletesTheOneAsked) {
    KWDUIDTracker().writeDUID();
    start();
    // Unpairing holds the idle settle's own clean-ups off these records.
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> unpairing;
    onDaemonQueue([&] { unpairing = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing); });
    for (const bool activeMayGo : {false, true}) {
        SCOPED_TRACE(activeMayGo ? "active may go" : "active stays");
        const KQUUID btPaired = KQUUID::random(), btMachine = KQUUID::random(), btDelete = KQUUID::random(),
                     btActive = KQUUID::random();
        const KQUUID pairedID = add({true, false, false, btPaired});
        const KQUUID machineID = add({false, false, false, btMachine});
        const KQUUID deleteID = add({true, false, false, btDelete});
        const KQUUID activeID =
            add({false, false, false, btActive, {{VXDevicePropertyIsActive, VXDevicePropertyDiffType::setValue(true)}}});
        for (const auto& bt : {btPaired, btMachine, btDelete, btActive})
            QLXLocalPairingAddPairedDevice(bt, [](KQErrorRef) {}, VXQueue::registryDaemonQueue()->queue());
        runUntilIdle();
        machineIn("configure")->state()->setDeviceID(machineID);
        bool done = false;
        onDaemonQueue([&] {
            daemon->cleanUpDevicesWithDeviceToDeleteWithCompletion(activeMayGo, deleteID, [&] { done = true; });
        });
        EXPECT_TRUE(done);
        auto collection = daemon->collection();
        EXPECT_NE(collection->objectForKeyedSubscript(pairedID), nullptr);
        EXPECT_NE(collection->objectForKeyedSubscript(machineID), nullptr);
        EXPECT_EQ(collection->objectForKeyedSubscript(deleteID), nullptr);
        EXPECT_EQ(collection->objectForKeyedSubscript(activeID) != nullptr, !activeMayGo);
        std::vector<KQUUID> linked;
        QLXLocalPairingGetPairedDevicesWithCompletionBlock([&](std::vector<KQUUID> ids, KQErrorRef) { linked = ids; },
                                                           VXQueue::registryDaemonQueue()->queue());
        runUntilIdle();
        auto has = [&](const KQUUID& id) { return std::find(linked.begin(), linked.end(), id) != linked.end(); };
        EXPECT_TRUE(has(btPaired));
        EXPECT_TRUE(has(btMachine));
        EXPECT_FALSE(has(btDelete));
        EXPECT_EQ(has(btActive), !activeMayGo);
    }
}

// What the radio's discovery hands over as the watch's peer.
class RadioPeerStandIn : public KQObject {};

TEST_F(VXPairingDaemonRestoreTest, TheRecordCleanUpKeepsAWatchJustDiscoveredOnTheRadio) {
    KWDUIDTracker().writeDUID();
    start();
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> unpairing;
    onDaemonQueue([&] { unpairing = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing); });
    const KQUUID discoveredID = add({false, false, false, KQUUID::random()});
    const KQUUID strayID = add({false, false, false, KQUUID::random()});
    runUntilIdle();
    bool done = false;
    onDaemonQueue([&] {
        daemon->pairingIDToBluetoothPeer()[discoveredID] = std::make_shared<RadioPeerStandIn>();
        daemon->cleanUpDevicesWithCompletion(false, [&] { done = true; });
    });
    EXPECT_TRUE(done);
    auto collection = daemon->collection();
    EXPECT_NE(collection->objectForKeyedSubscript(discoveredID), nullptr) << "a pairing request may name it next";
    EXPECT_EQ(collection->objectForKeyedSubscript(strayID), nullptr);

    // Nor does a settle unpair it as a stray or make it the active watch.
    const KQUUID otherStray = add({false, false, false, KQUUID::random()});
    runUntilIdle();
    log().clear();
    onDaemonQueue([&] {
        unpairing->invalidate();
        daemon->onIdleSettleState();
    });
    EXPECT_TRUE(log().contains("Unpaired device " + discoveredID.UUIDString() + " just discovered, NOT unpairing"));
    EXPECT_FALSE(log().contains("unpair requested for [" + discoveredID.UUIDString()));
    EXPECT_FALSE(log().contains("Switching to " + discoveredID.UUIDString()));
    EXPECT_NE(daemon->collection()->objectForKeyedSubscript(discoveredID), nullptr);
    EXPECT_TRUE(log().contains("Deleting " + otherStray.UUIDString() + " because it is neither paired nor active nor archived"))
        << "a stray not on the radio is cleaned up";
    EXPECT_EQ(daemon->collection()->objectForKeyedSubscript(otherStray), nullptr);
}

TEST_F(VXPairingDaemonRestoreTest, DeletingAStoreAlwaysAsksTheRootCommanderAndForgetsAKnownPath) {
    start();
    const KQUUID known = add({true, false, false, std::nullopt,
                              {{VXDevicePropertyLocalPairingDataStorePath, VXDevicePropertyDiffType::setValue(std::string("/x"))}}});
    const KQUUID unknown = KQUUID::random();
    int done = 0;
    onDaemonQueue([&] {
        daemon->deleteLocalPairingStoreWithCompletion(std::optional<KQUUID>(unknown), [&] { ++done; });
        daemon->deleteLocalPairingStoreWithCompletion(std::optional<KQUUID>(known), [&] { ++done; });
    });
    EXPECT_EQ(done, 2);
    EXPECT_EQ(neighbours->deletedStores, (std::vector<std::string>{unknown.UUIDString(), known.UUIDString()}));
    EXPECT_TRUE(property(known, VXDevicePropertyLocalPairingDataStorePath).isNil());
    EXPECT_EQ(daemon->collection()->objectForKeyedSubscript(unknown), nullptr);
}

}  // namespace
