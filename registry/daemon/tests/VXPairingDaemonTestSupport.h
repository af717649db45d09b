#pragma once

// The daemon controller with scripted neighbours, on a fresh test root.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/device/KQDeviceTesting.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/registry/VXQIPCPairingDelegate.h"
#include "platform/kits/registry/VXQIPCServer.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXTethraFacade.h"
#include "registry/devicelink/VXQueue.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "registry/statemachine/VXPairingStates.h"
#include "registry/statemachine/VXRecoveryManager.h"
#include "registry/statemachine/VXRecoverySteps.h"
#include "registry/store/VXDataFileHelpers.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"

// A recovery step that stays running until its minute is up, so the recovery stays active.
class VXPendingRecoveryStep : public VXRecoveryStep {
    KQ_CLASS(VXPendingRecoveryStep, VXRecoveryStep)

public:
    static std::shared_ptr<VXPendingRecoveryStep> init() {
        return std::shared_ptr<VXPendingRecoveryStep>(new VXPendingRecoveryStep());
    }
    void encodeWithCoder(KQCoder&) const override {}
    double start(const std::shared_ptr<VXRecoveryManagerStepDelegate>&) override { return 60; }

protected:
    VXPendingRecoveryStep() = default;
};

// The pairing engine facade as a recorder.
class RecordingTethra : public VXTethraFacade {
public:
    std::vector<std::string> calls;
    std::optional<bool> postFailsafeObliteration;
    std::shared_ptr<VXStateMachine> machine;
    bool pairing = false;

    void setPostFailsafeObliteration(bool enabled) override { postFailsafeObliteration = enabled; }
    void resetWithMachine(std::shared_ptr<VXStateMachine> m) override {
        calls.push_back(m ? "reset machine" : "reset nil");
        machine = std::move(m);
    }
    void accountAndDeviceReady() override { calls.push_back("accountAndDeviceReady"); }
    void propertiesReceived() override { calls.push_back("propertiesReceived"); }
    void discoverAndPairWithAdvertisedNameAndOOBKey(const std::string& name, const KQData&) override {
        calls.push_back("discoverOOB " + name);
    }
    void discoverAndPairWithAdvertisedNameAndDeviceID(const std::string& name, const KQUUID&) override {
        calls.push_back("discoverID " + name);
    }
    void advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(const std::string& name, int64_t mode,
                                                                             std::function<void()> started) override {
        calls.push_back("advertise " + name + " " + std::to_string(mode));
        getStarted = std::move(started);
    }
    std::function<void()> getStarted;
    bool isPairing() override { return pairing; }
    void respondWithPasscode(const std::string& passcode) override { calls.push_back("passcode " + passcode); }
};

class RecordingNeighbours : public VXPairingDaemonNeighbours {
public:
    std::shared_ptr<RecordingTethra> tethra = std::make_shared<RecordingTethra>();
    std::shared_ptr<KWVeskaRegistryStatusCodeElection> election;
    // A pairing vote from the start keeps the unpair driver from carrying out what a test flags.
    bool holdUnpairs = false;
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> heldPairingVote;
    int alertResumes = 0;
    std::vector<std::string> calls;
    bool flagged = true;
    KQErrorRef cleanupError;
    std::vector<KQUUID> kept;
    uint64_t cleanupIndex = 0;
    int alertSigTerms = 0;

    // The real states, so machines behave as in the daemon.
    void registerPairingStates() override {
        calls.push_back("pairingStates");
        VXRegisterPairingStates();
    }
    // A real election of the test's own, so the daemon's votes count.
    std::shared_ptr<KWVeskaRegistryStatusCodeElection> createStatusCodeElection(
        KQQueueRef queue, std::weak_ptr<VXPairingDaemon> delegate) override {
        calls.push_back("election");
        election = KWVeskaRegistryStatusCodeElection::initWithQueue(
            queue, std::weak_ptr<KWVeskaRegistryStatusCodeElectionDelegate>(delegate.lock()));
        if (holdUnpairs) heldPairingVote = election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodePairing);
        return election;
    }
    std::shared_ptr<VXTethraFacade> createTethra(const std::shared_ptr<KWFactory>& factory) override {
        calls.push_back(factory ? "tethra" : "tethra without factory");
        return tethra;
    }
    void createRepeatingAlertEngine(KQQueueRef) override { calls.push_back("alerts"); }
    void repeatingAlertEngineResume() override { ++alertResumes; }
    void repeatingAlertEngineSigTerm() override { ++alertSigTerms; }
    void repeatingAlertEngineSetPhoneMigrator(std::weak_ptr<VXRepeatingAlertMigrator>) override {
        calls.push_back("alertsMigrator");
    }
    void createRootCommander() override { calls.push_back("rootCommander"); }
    void rootCommanderCheckIfFlaggedForRecovery(KQQueueRef queue,
                                                std::function<void(bool, KQErrorRef)> completion) override {
        calls.push_back("flagged?");
        queue->async([completion, flagged = flagged] { completion(flagged, nullptr); });
    }
    void rootCommanderClearRecoveryFlag(KQQueueRef queue, std::function<void(KQErrorRef)> completion) override {
        calls.push_back("clearFlag");
        if (!completion) return;
        if (queue)
            queue->async([completion] { completion(nullptr); });
        else
            completion(nullptr);
    }
    std::optional<KQData> backupHash = KQData{};
    std::optional<KQData> rootCommanderBackupHash() override { return backupHash; }
    std::vector<bool> daemonsEnabled;
    bool holdDaemonsEnabled = false;  // answers wait in heldDaemonAnswers
    std::vector<std::function<void()>> heldDaemonAnswers;
    void rootCommanderEnableVeskaDaemons(bool enable, KQQueueRef queue,
                                         std::function<void(KQErrorRef)> completion) override {
        daemonsEnabled.push_back(enable);
        auto answer = [queue, completion] { queue->async([completion] { completion(nullptr); }); };
        if (holdDaemonsEnabled)
            heldDaemonAnswers.push_back(answer);
        else
            answer();
    }
    void rootCommanderCleanupPairedStores(std::vector<KQUUID> keep, uint64_t index, KQQueueRef queue,
                                          std::function<void(KQErrorRef)> completion) override {
        calls.push_back("cleanup");
        kept = std::move(keep);
        cleanupIndex = index;
        queue->async([completion, error = cleanupError] { completion(error); });
    }
    void switchTrackerSetRegistry(std::weak_ptr<VXPairingDaemon>) override { calls.push_back("trackerRegistry"); }
    void switchTrackerAddObserver(std::weak_ptr<VXPairingDaemon>, KQQueueRef) override {
        calls.push_back("trackerObserver");
    }
    void badgerSetRegistry(std::weak_ptr<VXPairingDaemon>) override { calls.push_back("badger"); }
    std::vector<KQUUID> trackerDevicesChanged, trackerConnected;
    void switchTrackerReceivedQLXDevicesChanged(const KQUUID& pairingID) override {
        trackerDevicesChanged.push_back(pairingID);
    }
    void switchTrackerReceivedQLXConnected(const KQUUID& pairingID) override { trackerConnected.push_back(pairingID); }
    struct TrackerRequest {
        KQUUID target;
        std::optional<KQUUID> previous;
        uint32_t type;
    };
    std::vector<TrackerRequest> trackerRequests;
    std::vector<KQUUID> trackerQLXCalls;
    int trackerQLXCompletions = 0;
    void switchTrackerReceivedUserSwitchRequest(const KQUUID& target, const std::optional<KQUUID>& previous,
                                                uint32_t type) override {
        trackerRequests.push_back({target, previous, type});
    }
    void switchTrackerCalledQLXSwitch(const KQUUID& target) override { trackerQLXCalls.push_back(target); }
    void switchTrackerReceivedQLXSwitchCompletion() override { ++trackerQLXCompletions; }
    int trackerFirstUnlocked = 0;
    void switchTrackerSetFirstUnlocked(bool) override { ++trackerFirstUnlocked; }
    std::vector<KQUUID> trackerNormal;
    void switchTrackerReceivedCompatibilityStateNormal(const KQUUID& pairingID) override {
        trackerNormal.push_back(pairingID);
    }
    std::vector<std::string> deletedStores;
    void rootCommanderDeletePairedStore(const KQUUID& pairingID, KQQueueRef) override {
        deletedStores.push_back(pairingID.UUIDString());
    }
    std::vector<std::string> alertCalls;
    void repeatingAlertEngineResetState(const std::string& name) override { alertCalls.push_back("reset " + name); }
    void repeatingAlertEnginePresentAlertsIfNeeded() override { alertCalls.push_back("present"); }
    // Known and idle unless a test says otherwise.
    std::optional<uint64_t> syncStatus = 0;
    bool advising = false;
    std::optional<uint64_t> twinSyncStatus() override { return syncStatus; }
    bool twinSyncAdvising() override { return advising; }
    int migratorsMade = 0;
    bool rollingBack = false;
    std::function<bool()> okayToCreateKey;
    void createPhoneMigrator(std::shared_ptr<VXPairingDaemon>, KQQueueRef, std::function<bool()> okay) override {
        ++migratorsMade;
        okayToCreateKey = std::move(okay);
    }
    bool phoneMigratorResumeRollbackIfNeeded(const std::shared_ptr<KQObject>&, const std::shared_ptr<KQObject>&,
                                             const std::shared_ptr<KQObject>&) override {
        calls.push_back("resumeRollback?");
        return rollingBack;
    }
    // The migrator: consents and passcodes recorded, runs held until the test answers them.
    std::vector<std::pair<bool, KQUUID>> consents;
    std::vector<std::string> passcodes;
    struct MigrationRun {
        KQUUID pairingID;
        std::shared_ptr<KQObject> recoveryManager;
        std::function<void(KQErrorRef)> completion;
    };
    std::vector<MigrationRun> migrations;
    std::vector<uint64_t> migrationCompletions;
    int autoTriggerChecks = 0;
    std::shared_ptr<KWKeymaster> keymasterObject;
    void phoneMigratorSetMigrationConsent(bool consent, const KQUUID& id, std::function<void()> completion) override {
        consents.emplace_back(consent, id);
        if (completion) completion();
    }
    void phoneMigratorSetPasscode(std::optional<std::string> passcode) override {
        passcodes.push_back(passcode.value_or(""));
    }
    void phoneMigratorBeginMigration(const KQUUID& id, const std::shared_ptr<KQObject>&, const std::shared_ptr<KQObject>&,
                                     const std::shared_ptr<KQObject>& recoveryManager,
                                     const std::shared_ptr<KQProgress>&, const std::shared_ptr<KQObject>&,
                                     std::function<void(KQErrorRef)> completion) override {
        migrations.push_back({id, recoveryManager, std::move(completion)});
    }
    void phoneMigratorMigrationCompletionReceived(uint64_t status) override { migrationCompletions.push_back(status); }
    std::optional<std::string> phoneMigratorLastMigrationRequestPhoneName() override { return "Old Phone"; }
    // The pairing milestones told to the migrator, in order.
    std::vector<std::string> migratorMilestones;
    void phoneMigratorPropertiesSent() override { migratorMilestones.push_back("propertiesSent"); }
    void phoneMigratorPropertiesReceived() override { migratorMilestones.push_back("propertiesReceived"); }
    void phoneMigratorQLXAccountPlusDeviceReceived(const KQUUID& bluetoothID) override {
        migratorMilestones.push_back("accountPlusDevice " + bluetoothID.UUIDString());
    }
    std::shared_ptr<KWKeymaster> keymaster() override { return keymasterObject; }
    void migrationAutoTriggerCheckIfShouldRetry() override { ++autoTriggerChecks; }
    void migrationAutoTriggerSetCloud(const std::shared_ptr<VXRemoteObjectCloud>&) override {}
    std::vector<std::pair<bool, std::string>> alertsEnabled;
    void repeatingAlertEngineSetEnabled(bool enabled, const std::string& name) override {
        alertsEnabled.emplace_back(enabled, name);
    }
};

struct SeedDevice {
    std::string name;
    bool paired = false;
    bool active = false;
    bool archived = false;
};

class VXPairingDaemonTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQDeviceTesting::setInternalInstall(false);
    }
    void TearDown() override {
        stop();
        // A vote let go posts its recount to the election's queue, and that block keeps the
        // election (and its queue) alive: let go of them while the scheduler still runs.
        neighbours->heldPairingVote.reset();
        neighbours->election.reset();
        runUntilIdle();
        KQDeviceTesting::setInternalInstall(std::nullopt);
        KQTestEnvironment::TearDown();
    }

    // Drops the controller.
    void stop() {
        // The device-link services wait for their own queue when they go: ended here, off it.
        if (daemon) {
            for (const VXRemoteObjectRef& service : std::vector<VXRemoteObjectRef>{
                     daemon->qlxService(), daemon->qlxServiceClassC(), daemon->qlxServiceClassA(),
                     daemon->qlxServiceCloud()})
                if (service) service->invalidate();
        }
        daemon.reset();
    }

    // The controller, with its start-up chain run to the end.
    void start(const std::vector<SeedDevice>& devices = {}) {
        // Paired watches on a phone that was not restored from a backup.
        for (const auto& device : devices)
            if (device.paired || device.archived) seedTriggerFile();
        daemon = VXPairingDaemon::initWithNeighbours(neighbours);
        for (const auto& device : devices) seeded.push_back(seed(device));
        runUntilIdle();
    }

    KQUUID seed(const SeedDevice& device) {
        const KQUUID pairingID = KQUUID::random();
        VXDevicePropertyDiffs diffs = {
            {VXDevicePropertyPairingID, VXDevicePropertyDiffType::setValue(pairingID)},
            {VXDevicePropertyName, VXDevicePropertyDiffType::setValue(device.name)},
            {VXDevicePropertyIsPaired, VXDevicePropertyDiffType::setValue(device.paired)},
            {VXDevicePropertyIsActive, VXDevicePropertyDiffType::setValue(device.active)},
            {VXDevicePropertyIsArchived, VXDevicePropertyDiffType::setValue(device.archived)},
        };
        // Archived just now: not stale, so the settles leave it alone.
        if (device.archived) diffs[VXDevicePropertyLastInactiveDate] = VXDevicePropertyDiffType::setValue(KQDate::now());
        auto diff = VXDeviceCollectionDiff::initWithDevice(pairingID, std::move(diffs), VXDiffChangeType::Update);
        daemon->grabHistoryWithWriteBlock(
            [&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
        // A waiting watch has its parked slot, so a switch to it loads instead of nuking it.
        if (!device.active && (device.paired || device.archived)) parkSlot(pairingID);
        else if (device.paired || device.archived) seedObliterateStep(pairingID);
        return pairingID;
    }

    // An unpair trigger file (in its older form, which the launch takes up), so a launch with
    // paired watches does not count as a restore from a backup.
    static void seedTriggerFile() {
        const std::filesystem::path path = VXDataFilePaths::_pathToUnpairTriggerFile();
        std::filesystem::create_directories(path.parent_path());
        const KQData contents = VXPairingDaemon::legacyUnpairTriggerFileContents();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(contents.data()),
                                                     static_cast<std::streamsize>(contents.size()));
    }

    // The watch's recovery database as a fresh manager reads it.
    static std::shared_ptr<VXRecoveryManager> stored(const KQUUID& id) {
        return VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(
            VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(id), id, "test");
    }

    // A paired watch's database as pairing leaves it: with its obliterate step.
    static void seedObliterateStep(const KQUUID& pairingID) {
        auto recovery = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(
            VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(pairingID), pairingID, "test");
        recovery->addRecoveryStep(VXRecoveryStepObliterate::initWithDeviceRegistryStatePath(std::nullopt));
    }

    // A parked slot for the watch, whose recovery database holds a step.
    static void parkSlot(const KQUUID& pairingID) {
        auto parked = VXStateMachine::init();
        parked->state()->setCurrentStateName("paired");
        parked->state()->setDeviceID(pairingID);
        seedActiveSlot(parked, pairingID);
    }

    // A fresh active machine in `stateName` (none: no state yet).
    std::shared_ptr<VXStateMachine> machineIn(const std::optional<std::string>& stateName) {
        auto machine = VXStateMachine::init();
        if (stateName) machine->state()->setCurrentStateName(*stateName);
        daemon->setActiveMachine(machine);
        return machine;
    }

    // A pairing under way keeps the daemon from settling (and choosing a watch of its own) while held.
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> holdIdleSettle() {
        std::shared_ptr<KWVeskaRegistryStatusCodeVote> vote;
        onDaemonQueue([&] { vote = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodePairing); });
        return vote;
    }

    // A switch assertion for `pinned`; the manager belongs to the main queue, which the test body runs on.
    std::optional<std::string> takeAssertion(const std::optional<KQUUID>& pinned) {
        std::optional<std::string> identifier;
        KQQueue::main()->async([&] {
            identifier = VXActiveDeviceAssertionManager::sharedInstance()->takeAssertionForPairingIDRequestorPIDProcessName(
                pinned, 0, "test");
        });
        runUntilIdle();
        return identifier;
    }

    void onDaemonQueue(std::function<void()> work) {
        VXQueue::registryDaemonQueue()->dispatchAsync(std::move(work));
        runUntilIdle();
    }

    // The controller with one active, paired watch whose Bluetooth identifier is `bluetoothID`
    // and a machine for it in `stateName`, its start-up chain run.
    void startWithLinkedWatch(const KQUUID& bluetoothID, const std::string& stateName) {
        seedTriggerFile();
        daemon = VXPairingDaemon::initWithNeighbours(neighbours);
        pairingID = seed({"Watch", true, true, false});
        auto diff = VXDeviceCollectionDiff::initWithDevice(
            pairingID, {{VXDevicePropertyBluetoothIdentifier, VXDevicePropertyDiffType::setValue(bluetoothID)}},
            VXDiffChangeType::Add);
        daemon->grabHistoryWithWriteBlock(
            [&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
        auto stored = VXStateMachine::init();
        stored->state()->setCurrentStateName(stateName);
        stored->state()->setDeviceID(pairingID);
        seedActiveSlot(stored);
        runUntilIdle();
        machine = daemon->activeMachine();
    }

    // Stores `stored` in the active slot with a recovery database that holds a
    // step, so the launch loads it (a copy: read the daemon's machine afterwards).
    static void seedActiveSlot(const std::shared_ptr<VXStateMachine>& stored,
                               const std::optional<KQUUID>& slot = std::nullopt) {
        ASSERT_TRUE(VXDataFileHelpers::archiveStateMachine(slot, stored));
        auto recovery = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(
            VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(slot), stored->state()->deviceID(), "test");
        recovery->addRecoveryStep(VXRecoveryStepDeleteAccounts::init());
        // A paired watch without one counts as needing an unpair.
        recovery->addRecoveryStep(VXRecoveryStepObliterate::initWithDeviceRegistryStatePath(std::nullopt));
        ASSERT_TRUE(recovery->containsSteps());
    }

    // Where the first log line holding `text` is (the line count when none does).
    size_t logIndexOf(std::string_view text) {
        const auto lines = log().texts();
        size_t index = 0;
        while (index < lines.size() && lines[index].find(text) == std::string::npos) ++index;
        return index;
    }

    std::shared_ptr<RecordingNeighbours> neighbours = std::make_shared<RecordingNeighbours>();
    std::shared_ptr<VXPairingDaemon> daemon;
    std::vector<KQUUID> seeded;
    KQUUID pairingID;
    std::shared_ptr<VXStateMachine> machine;
};

// The controller with clients connected through the registry service.
class VXPairingDaemonConnectedTest : public VXPairingDaemonTest {
protected:
    static constexpr const char* kApp = "/usr/bin/setupclient";

    void TearDown() override {
        for (auto& c : connections) c->invalidate();
        connections.clear();
        VXPairingDaemonTest::TearDown();
    }

    // A client of the pairing interface; `exported` answers the daemon's messages.
    std::shared_ptr<VXQIPCPairingDelegate> connect(KQDictionary entitlements = {}, std::string app = kApp,
                                                   std::shared_ptr<VXQIPCPairingClientDelegate> exported = nullptr) {
        auto client = connectWithoutRunning(std::move(entitlements), std::move(app), std::move(exported));
        // The endpoint exists once the first message arrives; this one changes nothing.
        client->qipcSwitchToSimulatorWithCompletion("", [](KQErrorRef) {});
        runUntilIdle();
        return client;
    }
    // The same, nothing run yet: its messages wait for the daemon's pairing queue.
    std::shared_ptr<VXQIPCPairingDelegate> connectWithoutRunning(KQDictionary entitlements = {}, std::string app = kApp,
                                                                 std::shared_ptr<VXQIPCPairingClientDelegate> exported = nullptr) {
        KQPeerIdentity identity = KQPeerIdentity::withBundleIdentifier("com.orvane.setup", std::move(entitlements));
        identity.executablePath = std::move(app);
        auto connection = KQQIPCTesting::connectAs(VXRegistryServiceName, identity);
        connection->setRemoteObjectInterface(VXQIPCPairingInterface::serverExportedInterface());
        if (exported) {
            connection->setExportedInterface(VXQIPCPairingInterface::clientRemoteObjectInterface());
            connection->setExportedObject(exported);
        }
        connection->resume();
        connections.push_back(connection);
        return connection->remoteObjectProxy<VXQIPCPairingDelegate>();
    }

    // The endpoint of the newest connection, as the daemon sees it.
    std::shared_ptr<VXPairingProxy> endpoint() {
        runUntilIdle();
        auto proxies = daemon->qipcServer()->proxies();
        return proxies.empty() ? nullptr : std::dynamic_pointer_cast<VXPairingProxy>(proxies.back());
    }

    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
};
