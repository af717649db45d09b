// The whole migration slip: a consented watch of the test registry moves to
// this phone over the simulated radio and the test device link, with the real
// root commander (against the privileged daemon in process), the real state
// machine and the phone migrator building, running and completing the slip.
// The daemon controller's part is played by the test: it hands the migrator the
// device link's account-plus-device report and the watch's completion request.

#include <gtest/gtest.h>

#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/testing/XTYTestSyncStateServer.h"
#include "registry/devicelink/VXRemoteObjectClassD.h"
#include "registry/devicelink/VXRemoteObjectCloud.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/statemachine/VXRootCommander.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/workflows/KWMigrationAutoTrigger.h"
#include "registry/workflows/KWPhoneMigrator.h"
#include "registry/workflows/tests/KWSagaFakes.h"
#include "registry/workflows/tests/KWTestMigrationWatch.h"

namespace {

constexpr uint16_t kMigrationCompletionType = 6;

// What the migrator would otherwise get from the registry daemon.
class FakeDaemonSide : public KQObject, public KWSetServiceDisconnection, public VXCreateUnpairTriggerFile,
                       public KWUpdateLastUnpairReason {
    KQ_CLASS(FakeDaemonSide, KQObject)

public:
    static std::shared_ptr<FakeDaemonSide> init() { return std::shared_ptr<FakeDaemonSide>(new FakeDaemonSide()); }
    // As the daemon does: the device-link services go off line and come back.
    void setServiceDisconnectionWithBool(bool disconnected) override {
        disconnections.push_back(disconnected);
        for (const auto& weak : services)
            if (auto service = weak.lock()) service->setDisconnected(disconnected);
    }
    void createUnpairTriggerFile(bool create) override { triggers.push_back(create); }
    bool unpairTriggerFileDoesNotExist() override { return true; }
    void updateLastUnpairReason(uint64_t reason) override { reasons.push_back(reason); }
    std::vector<std::weak_ptr<VXRemoteObject>> services;
    std::vector<bool> disconnections, triggers;
    std::vector<uint64_t> reasons;

protected:
    FakeDaemonSide() = default;
};

// The class-D and cloud services' delegate: the watch's completion request goes to the migrator.
class Controller : public VXRemoteObjectDelegate, public VXRemoteObjectClassDDelegate, public VXRemoteObjectCloudDelegate {
public:
    void remoteObjectReceivedUnpairRequest(const std::shared_ptr<VXRemoteObjectClassD>&, const std::optional<std::string>&,
                                           bool, bool, bool, std::optional<int32_t>, const std::optional<std::string>&,
                                           const VXRemoteObjectMessageRef&, const std::optional<KQUUID>&) override {}
    int64_t maxPairingCompatibilityVersion() override { return 21; }
    int64_t minPairingCompatibilityVersion() override { return 4; }
    void remoteObjectReceivedMigrationRequestWithShouldCancel(const std::shared_ptr<VXRemoteObjectCloud>&, bool,
                                                              std::function<void(int32_t)>) override {}
    void remoteObjectReceivedMigratedAwayWithAdvertisedName(const std::shared_ptr<VXRemoteObjectCloud>&,
                                                            const std::optional<std::string>&) override {}
    void remoteObjectReceivedWatchMigrationCompletion(uint64_t status) override {
        auto m = migrator.lock();
        if (m) queue->async([m, status] { m->migrationCompletionRequestReceivedWithStatus(status); });
    }
    std::weak_ptr<KWPhoneMigrator> migrator;
    KQQueueRef queue;
};

class KWMigrationEndToEndTest : public KWMigrationKeyTest {
protected:
    void SetUp() override {
        KWMigrationKeyTest::SetUp();
        KQDeviceTesting::setCapability(KQDeviceCapabilityWatchCompanion, true);
        KQQIPCTesting::setCurrentProcessIdentity(
            KQPeerIdentity::withBundleIdentifier("com.orvane.veskaregistryd", {{VXLaunchDaemonEntitlement, true}}));
        privileged = ScriptedPrivilegedDaemon::start();
        makeKeymaster(true);
        radio.peer = KWTestPeer{*takeKey()->key()->key()};

        registry = VXTestRegistry::init();
        current = registry->addDevice("Current watch");
        migrating = registry->addDevice("Migrating watch");
        registry->setActiveDevice(current);
        registry->setProperty(migrating, VXDevicePropertyIsPaired, KQValue(false));
        registry->setProperty(migrating, VXDevicePropertyIsArchived, KQValue(true));
        registry->setProperty(migrating, VXDevicePropertyBluetoothIdentifier, KQValue(radio.identifier));
        registry->setProperty(migrating, VXDevicePropertyMigrationConsent, KQValue(true));
        auto cloudID = registry->secureProperties()->storeSecureProperty(KQValue("watch-cloud-id"));
        registry->setProperty(migrating, VXDevicePropertyMigrationQLXCloudIdentifier, KQValue(cloudID));

        link = QLXTestLink::install();
        QLXDeviceProperties properties;
        properties.pairingProtocolVersion = 9;
        properties.maxCompatibilityVersion = 12;
        link->describeWatch(radio.identifier, properties);
        classD = VXRemoteObjectClassD::initWithDelegateAndQueue(controller, nullptr);
        cloud = VXRemoteObjectCloud::initWithDelegateAndQueue(controller, nullptr);
        watchClassD = std::make_shared<QLXScriptedPeer>(classD->serviceName());
        link->addPeer(radio.identifier, watchClassD);
        runUntilIdle();
        classD->setDisconnected(false);
        cloud->setDisconnected(false);
        runUntilIdle();

        daemonSide = FakeDaemonSide::init();
        daemonSide->services = {classD, cloud};
        recovery = FakeRecoveryManager::init();
        advisor = std::make_shared<FakeTwinSyncAdvisor>();
        KWSagaTransactionUpdateTwinsync::setAdvisorForTesting(advisor);
        machine = VXStateMachine::init();
        migrator = onEngine([&] {
            return KWPhoneMigrator::initWithRegistry(registry, keymaster, VXRootCommander::init(), daemonSide, daemonSide,
                                                     unlockManager, daemonSide, queue);
        });
        controller->migrator = migrator;
        controller->queue = queue;
        radio.install();
    }
    void TearDown() override {
        onEngine([&] { migrator.reset(); });
        classD->invalidate();
        cloud->invalidate();
        KWSagaTransactionUpdateTwinsync::setAdvisorForTesting(nullptr);
        privileged->stop();
        advance(10);
        registry.reset();
        runUntilIdle();
        KWMigrationKeyTest::TearDown();
    }

    // Virtual time runs a second at a time until `done` or `limit` seconds.
    bool until(const std::function<bool()>& done, double limit = 400) {
        for (double t = 0; t < limit; ++t) {
            if (done()) return true;
            advance(1);
        }
        return done();
    }
    bool journaled(const std::string& call) {
        for (const auto& line : QLXDeviceLinkTesting::journal())
            if (line == call) return true;
        return false;
    }
    KQValue property(const KQUUID& device, const char* key) {
        return registry->collection()->objectForKeyedSubscript(device)->valueForProperty(key);
    }

    // Runs the migration; the watch reports `watchStatus` at its completion.
    KQErrorRef migrate(uint64_t watchStatus) {
        bool finished = false;
        KQErrorRef result;
        onEngine([&] {
            migrator->beginMigrationToDevice(migrating, classD, cloud, recovery, nullptr, machine, [&](KQErrorRef e) {
                finished = true;
                result = e;
            });
        });
        driveRunningMigration(watchStatus);
        EXPECT_TRUE(until([&] { return finished; }));
        return result;
    }
    // What the device link and the watch do while the migrator runs its slip.
    void driveRunningMigration(uint64_t watchStatus) {
        // The device link reports the new watch once its pairing started.
        EXPECT_TRUE(until([&] { return journaled("QLXLocalPairingConnectPairedDevice " + radio.identifier.UUIDString()); }));
        onEngine([&] {
            migrator->propertiesReceived();
            migrator->propertiesSent();
            migrator->qlxAccountPlusDeviceReceivedWithBTID(radio.identifier);
        });
        EXPECT_TRUE(until([&] { return journaled("QLXLocalPairingSetupCompletedForPairedDevice " + radio.identifier.UUIDString()); }));
        link->setLinkUp(radio.identifier, true);
        auto completion = VXPBWatchMigrationCompletionRequest::init();
        completion->setStatus(static_cast<int32_t>(watchStatus));
        EXPECT_FALSE(watchClassD->sendProtobuf(kMigrationCompletionType, completion->data()).empty());
        runUntilIdle();
        EXPECT_TRUE(log().contains("received watch migration completion request status"));
    }

    std::shared_ptr<ScriptedPrivilegedDaemon> privileged;
    KWTestMigrationWatch radio;
    std::shared_ptr<VXTestRegistry> registry;
    KQUUID current, migrating;
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<Controller> controller = std::make_shared<Controller>();
    std::shared_ptr<VXRemoteObjectClassD> classD;
    std::shared_ptr<VXRemoteObjectCloud> cloud;
    std::shared_ptr<QLXScriptedPeer> watchClassD;
    std::shared_ptr<FakeDaemonSide> daemonSide;
    std::shared_ptr<FakeRecoveryManager> recovery;
    std::shared_ptr<FakeTwinSyncAdvisor> advisor;
    std::shared_ptr<VXStateMachine> machine;
    std::shared_ptr<KWPhoneMigrator> migrator;
};

TEST_F(KWMigrationEndToEndTest, AConsentedWatchMovesToThisPhoneAndItsQuarantineIsDeleted) {
    KQErrorRef error = migrate(0);
    EXPECT_EQ(error, nullptr) << error->description();
    EXPECT_EQ(property(migrating, VXDevicePropertyIsActive), KQValue(true));
    EXPECT_EQ(property(migrating, VXDevicePropertyIsPaired), KQValue(true));
    EXPECT_TRUE(property(migrating, VXDevicePropertyIsArchived).isNil());
    EXPECT_NE(property(current, VXDevicePropertyIsActive), KQValue(true));
    EXPECT_TRUE(RVTesting::isPaired(radio.identifier));
    const std::string store = migrating.UUIDString();
    EXPECT_EQ(privileged->requests,
              (std::vector<std::string>{"disable", "quarantine " + store, "delete " + store, "enable"}));
    EXPECT_EQ(daemonSide->reasons, std::vector<uint64_t>{0});
    EXPECT_EQ(recovery->calls.size(), 1u);
    EXPECT_FALSE(migrator->isBusy());
}

TEST_F(KWMigrationEndToEndTest, AWatchThatFailsAtItsCompletionWalksTheSlipBack) {
    KQErrorRef error = migrate(3);
    ASSERT_TRUE(error);
    EXPECT_EQ(property(migrating, VXDevicePropertyIsArchived), KQValue(true));
    EXPECT_NE(property(migrating, VXDevicePropertyIsPaired), KQValue(true));
    EXPECT_NE(property(migrating, VXDevicePropertyIsActive), KQValue(true));
    EXPECT_EQ(property(current, VXDevicePropertyIsActive), KQValue(true));
    EXPECT_FALSE(RVTesting::isPaired(radio.identifier));
    const std::string store = migrating.UUIDString();
    EXPECT_EQ(privileged->requests,
              (std::vector<std::string>{"disable", "quarantine " + store, "unquarantine " + store, "enable"}));
    EXPECT_TRUE(daemonSide->reasons.empty());
    EXPECT_TRUE(recovery->calls.empty());
    EXPECT_FALSE(migrator->isBusy());
}

TEST_F(KWMigrationEndToEndTest, TheAutoTriggerMovesAConsentedWatchInRangeAfterAnUnlock) {
    // The registry daemon's side of the begin: this phone's migrator runs the slip.
    registry->setMigrationHandler([this](const KQUUID& pairingID, std::function<void(KQErrorRef)> reply) {
        queue->async([this, pairingID, reply] {
            migrator->beginMigrationToDevice(pairingID, classD, cloud, recovery, nullptr, machine, reply);
        });
    });
    registry->startListening();
    auto syncState = XTYTestSyncStateServer::init();
    syncState->setInitialSyncComplete(current, true);
    syncState->startListening();
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    runUntilIdle();
    auto trigger = onEngine([&] {
        auto t = KWMigrationAutoTrigger::initWithRegistryMigrator(registry, migrator);
        t->setCloud(cloud);
        return t;
    });
    runUntilIdle();
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    const std::string begun = "beginMigration " + migrating.UUIDString();
    EXPECT_TRUE(until([&] { return !registry->pairingRequests().empty(); }, 10));
    EXPECT_EQ(registry->pairingRequests(), std::vector<std::string>{begun});
    driveRunningMigration(0);
    EXPECT_TRUE(until([&] { return log().contains("KWMigrationAutoTrigger: Migration succeeded"); }));
    EXPECT_EQ(property(migrating, VXDevicePropertyIsActive), KQValue(true));
    EXPECT_EQ(property(migrating, VXDevicePropertyIsPaired), KQValue(true));
    EXPECT_FALSE(property(migrating, VXDevicePropertyMigrationConsent).boolValue());
    onEngine([&] { trigger.reset(); });
    syncState->invalidate();
}

}  // namespace
