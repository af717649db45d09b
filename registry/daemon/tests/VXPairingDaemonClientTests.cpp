// The daemon's side of the registry service: the holder sets and the
// suspension monitoring, suspend and disconnect, the dead pairing client,
// the simple operations and their access rules, the terms look-ups and the
// state machine's event queue.

#include <filesystem>

#include "platform/bluetooth/RVTesting.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXQIPCServer.h"
#include "platform/log/KQLogTesting.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/devicelink/VXRemoteObjectClassC.h"
#include "registry/devicelink/VXRemoteObjectClassD.h"
#include "registry/devicelink/tests/VXTestWatch.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/store/VXSimpleReferenceCounter.h"

namespace {

class VXPairingDaemonClientTest : public VXPairingDaemonConnectedTest {
protected:
    std::vector<std::shared_ptr<VXSimpleReferenceCounter>> sets() const {
        return {daemon->pairingClients(), daemon->pushingClients(), daemon->discoveringClients(),
                daemon->advertisingClients()};
    }
    // Membership in pairing, pushing, discovering, advertising.
    std::vector<bool> memberships(const std::shared_ptr<KQObject>& proxy) const {
        std::vector<bool> in;
        for (const auto& set : sets()) in.push_back(set->containsObject(proxy));
        return in;
    }
    // The central's last scan call started a scan.
    static bool centralScans() {
        std::string last;
        for (const auto& entry : RVTesting::journal())
            if (entry.operation == "scan" || entry.operation == "stopScan") last = entry.operation;
        return last == "scan";
    }
    void addToAllSets(const std::shared_ptr<KQObject>& proxy) {
        for (const auto& set : sets()) set->addObject(proxy);
        runUntilIdle();
    }
    // The active watch's recovery database, holding a step or none.
    void activeRecoveryWithSteps(bool steps) {
        const KQUUID pairingID = KQUUID::random();
        auto manager = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(
            VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(pairingID), pairingID, "test");
        if (steps) manager->addRecoveryStep(VXRecoveryStepObliterate::initWithDeviceRegistryStatePath(std::nullopt));
        onDaemonQueue([&] { daemon->setActiveRecoveryManager(manager); });
    }
};

TEST_F(VXPairingDaemonClientTest, TheHolderSetsHaveTheirSettingsAndMonitoringFollowsMembership) {
    start();
    const auto delay = VXQueue::delayPairingRequestQueue()->queue();
    struct Expect {
        std::shared_ptr<VXSimpleReferenceCounter> set;
        bool allocate, free;
        KQQueueRef queue;
    };
    const std::vector<Expect> expected = {
        {daemon->pairingClients(), false, false, delay},
        {daemon->pushingClients(), true, true, VXQueue::registryDaemonQueue()->queue()},
        {daemon->discoveringClients(), false, true, delay},
        {daemon->advertisingClients(), false, true, delay},
    };
    for (const auto& e : expected) {
        ASSERT_NE(e.set, nullptr);
        EXPECT_EQ(bool(e.set->allocateBlock()), e.allocate);
        EXPECT_EQ(bool(e.set->freeBlock()), e.free);
        EXPECT_EQ(e.set->queue(), e.queue);
        EXPECT_TRUE(e.set->async());
    }

    connect();
    auto proxy = endpoint();
    ASSERT_NE(proxy, nullptr);
    EXPECT_FALSE(proxy->monitorClientForSuspension());
    daemon->discoveringClients()->addObject(proxy);
    runUntilIdle();
    EXPECT_TRUE(proxy->monitorClientForSuspension());
    EXPECT_TRUE(log().contains(std::string("MONITORING pairing client ") + kApp));
    daemon->advertisingClients()->addObject(proxy);
    daemon->discoveringClients()->removeObject(proxy);
    runUntilIdle();
    EXPECT_TRUE(proxy->monitorClientForSuspension());
    daemon->advertisingClients()->removeObject(proxy);
    runUntilIdle();
    EXPECT_FALSE(proxy->monitorClientForSuspension());
    EXPECT_TRUE(log().contains(std::string("NOT MONITORING pairing client ") + kApp));
}

TEST_F(VXPairingDaemonClientTest, ASuspendedClientLeavesOnlyThePushingAndDiscoveringSets) {
    start();
    connect();
    auto proxy = endpoint();
    addToAllSets(proxy);
    log().clear();
    daemon->qipcServerProxyDidSuspend(daemon->qipcServer(), proxy);
    runUntilIdle();
    EXPECT_EQ(memberships(proxy), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(log().count("Stopping watch pushing"), 1u);
    EXPECT_EQ(log().count("forceEndDiscovery"), 1u);
    EXPECT_EQ(log().count("forceEndAdvertising"), 0u);
}

TEST_F(VXPairingDaemonClientTest, ADisconnectReleasesEveryHoldInOrder) {
    start();
    machineIn("configure");
    activeRecoveryWithSteps(true);
    connect();
    auto proxy = endpoint();
    addToAllSets(proxy);
    log().clear();
    daemon->qipcServerProxyDidDisconnect(daemon->qipcServer(), proxy);
    runUntilIdle();
    EXPECT_EQ(memberships(proxy), (std::vector<bool>(4, false)));
    std::vector<std::string> order;
    for (const auto& text : log().texts()) {
        for (const char* step : {"Stopping watch pushing", "forceEndDiscovery", "startRecovery", "forceEndAdvertising"})
            if (text.find(step) != std::string::npos) order.push_back(step);
    }
    // The recovery that starts ends discovery and advertising once more as it begins.
    order.resize(std::min<size_t>(order.size(), 4));
    EXPECT_EQ(order,
              (std::vector<std::string>{"Stopping watch pushing", "forceEndDiscovery", "startRecovery", "forceEndAdvertising"}));
}

TEST_F(VXPairingDaemonClientTest, TheDeadPairingClientRules) {
    struct Case {
        const char* name;
        std::optional<std::string> state;
        bool steps;
        bool monitoringDisabled;
        bool otherClientStays;
        std::optional<int64_t> earlierError;
        bool recovers;
        std::optional<int64_t> errorAfter;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"paired", "paired", true, false, false, std::nullopt, false, std::nullopt, nullptr},
        {"unpaired", std::nullopt, true, false, false, std::nullopt, false, std::nullopt, nullptr},
        {"may restart", "bluetoothAdvertising", false, false, false, std::nullopt, true, std::nullopt, nullptr},
        {"mid-pairing with steps", "configure", true, false, false, std::nullopt, true, 8,
         "pairing client missing, aborting pairing"},
        {"mid-pairing keeps an earlier error", "configure", true, false, false, 3, true, 3, nullptr},
        {"mid-pairing without steps", "configure", false, false, false, std::nullopt, false, std::nullopt,
         "pairing client missing, aborting pairing"},
        {"monitoring disabled", "configure", true, true, false, std::nullopt, false, std::nullopt,
         "app monitoring disabled, doing nothing"},
        {"not the last client", "configure", true, false, true, std::nullopt, false, std::nullopt, nullptr},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto machine = machineIn(c.state);
        machine->state()->setIsPairingClientProcessMonitoringDisabled(c.monitoringDisabled);
        if (c.earlierError) machine->state()->setPairingError(vxGetPairingError(*c.earlierError));
        activeRecoveryWithSteps(c.steps);
        connect();
        auto proxy = endpoint();
        daemon->pairingClients()->addObject(proxy);
        std::shared_ptr<VXPairingProxy> other;
        if (c.otherClientStays) {
            connect();
            other = endpoint();
            daemon->pairingClients()->addObject(other);
        }
        runUntilIdle();
        log().clear();
        daemon->qipcServerProxyDidDisconnect(daemon->qipcServer(), proxy);
        runUntilIdle();
        EXPECT_EQ(log().contains("startRecovery"), c.recovers);
        auto error = machine->state()->pairingError();
        EXPECT_EQ(error ? std::optional<int64_t>(error->code()) : std::nullopt, c.errorAfter);
        if (c.line) {
            EXPECT_TRUE(log().contains(c.line));
        }
        daemon->pairingClients()->clear();
        runUntilIdle();
    }
}

TEST_F(VXPairingDaemonClientTest, TheSimpleOperationsAndTheirAccessRules) {
    const KQDictionary pairUnpair{{VXRegistryEntitlementPairUnpairObliterate, true}};
    const KQDictionary brick{{VXRegistryEntitlementPairUnpairObliterate, true},
                             {VXRegistryEntitlementUnpairWithBrick, true}};
    const KQDictionary internal{{VXRegistryEntitlementInternal, true}};
    using Call = std::function<void(VXQIPCPairingDelegate&, VXQIPCPairingDelegate::ErrorReply)>;
    struct Case {
        const char* name;
        KQDictionary entitlements;
        bool internalInstall;
        Call call;
        std::optional<std::pair<std::string, int64_t>> answer;  // none: no error
        bool reachesDaemon;                                     // its "not available yet" line
    };
    const KQUUID watch = KQUUID::random();
    const std::pair<std::string, int64_t> internalError{VXPairingErrorDomain, 5};
    const std::vector<Case> cases = {
        {"pair with simulator",
         {},
         false,
         [](auto& d, auto r) { d.qipcPairWithSimulatorWithCompletion("sim", r); },
         internalError,
         false},
        {"unpair simulator",
         {},
         false,
         [](auto& d, auto r) { d.qipcUnpairWithSimulatorWithCompletion("sim", r); },
         internalError,
         false},
        {"switch to simulator",
         {},
         false,
         [](auto& d, auto r) { d.qipcSwitchToSimulatorWithCompletion("sim", r); },
         internalError,
         false},
        {"fake sync", internal, true, [](auto& d, auto r) { d.qipcFakeTwinSyncIsCompleteWithCompletion(r); },
         std::pair<std::string, int64_t>{"", 0}, false},
        {"fake sync on a customer install", internal, false,
         [](auto& d, auto r) { d.qipcFakeTwinSyncIsCompleteWithCompletion(r); }, internalError, false},
        {"fake sync unentitled",
         {},
         true,
         [](auto& d, auto r) { d.qipcFakeTwinSyncIsCompleteWithCompletion(r); },
         internalError,
         false},
        {"keep unlocked", internal, true, [](auto& d, auto r) { d.qipcKeepPhoneUnlockedInternalTestSPI(r); },
         std::nullopt, false},
        {"pair unentitled",
         {},
         false,
         [watch](auto& d, auto r) {
             d.qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(watch, {}, r);
         },
         internalError,
         false},
        {"pair entitled", pairUnpair, false,
         [watch](auto& d, auto r) {
             d.qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(watch, {}, r);
         },
         std::pair<std::string, int64_t>{"com.orvane.veskaregistry.pairingerror", 4}, true},
        {"brick without its entitlement", pairUnpair, false,
         [watch](auto& d, auto r) {
             d.qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(watch, {{VXUnpairOptionBrick, true}}, r);
         },
         internalError, false},
        {"brick as a string is no brick", pairUnpair, false,
         [watch](auto& d, auto r) {
             d.qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(watch, {{VXUnpairOptionBrick, "YES"}}, r);
         },
         std::nullopt, true},
        {"brick entitled", brick, false,
         [watch](auto& d, auto r) {
             d.qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(watch, {{VXUnpairOptionBrick, true}}, r);
         },
         std::nullopt, true},
        {"unpair", pairUnpair, false,
         [watch](auto& d, auto r) { d.qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(watch, {}, r); },
         std::nullopt, true},
        {"switch unentitled",
         {},
         false,
         [watch](auto& d, auto r) {
             d.qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted(watch, false, r);
         },
         internalError,
         false},
        {"migration unentitled",
         {},
         false,
         [watch](auto& d, auto r) { d.qipcBeginMigrationWithDeviceIDCompletion(watch, r); },
         internalError,
         false},
        {"migration without a watch", pairUnpair, false, [](auto& d, auto r) { d.qipcBeginMigrationWithCompletion(r); },
         std::pair<std::string, int64_t>{"com.orvane.VeskaRegistry", 1200}, false},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQDeviceTesting::setInternalInstall(c.internalInstall);
        log().clear();
        auto client = connect(c.entitlements);
        int answers = 0;
        KQErrorRef got;
        c.call(*client, [&](KQErrorRef e) {
            ++answers;
            got = e;
        });
        runUntilIdle();
        EXPECT_EQ(answers, 1);
        if (c.answer) {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->domain(), c.answer->first);
            EXPECT_EQ(got->code(), c.answer->second);
        } else {
            EXPECT_EQ(got, nullptr);
        }
        const bool reached = log().contains("not available yet") || log().contains("qipcUnpairWithDeviceID: deviceID=") ||
                             log().contains("_companionPasscodePairWithDeviceID with unknown device ignored");
        EXPECT_EQ(reached && !log().contains("is not entitled"), c.reachesDaemon);
    }
}

TEST_F(VXPairingDaemonClientTest, ThePairingHooksAnnounceTheCallerBeforeTheOperation) {
    start();
    auto client = connect({{VXRegistryEntitlementPairUnpairObliterate, true}});
    client->qipcBeginDiscoveryWithBlock([] {});
    runUntilIdle();
    auto proxy = endpoint();
    EXPECT_TRUE(daemon->discoveringClients()->containsObject(proxy));
    client->qipcEndDiscoveryWithBlock([] {});
    client->qipcSuspendPairingClientCrashMonitoring([] {});
    runUntilIdle();
    EXPECT_FALSE(daemon->discoveringClients()->containsObject(proxy));
    EXPECT_EQ(daemon->lastCaller(), proxy);
}

// The app's pairing list asks to discover while the daemon it started is still starting (its Bluetooth
// stack not reachable yet): the scan runs once the daemon has started, until the client ends it.
TEST_F(VXPairingDaemonClientTest, ADiscoveryAskedForWhileTheDaemonStartsRunsOnceItHasStarted) {
    RVTesting::setCentralState(RVManagerState::Unknown);
    start();
    ASSERT_FALSE(daemon->isStateMachineEnabled());
    auto client = connect({{VXRegistryEntitlementPairUnpairObliterate, true}});
    client->qipcBeginDiscoveryWithBlock([] {});
    runUntilIdle();
    RVTesting::setCentralState(RVManagerState::PoweredOn);
    runUntilIdle();
    ASSERT_TRUE(daemon->isStateMachineEnabled());
    EXPECT_TRUE(daemon->bluetoothIsScanning());
    EXPECT_TRUE(centralScans());

    client->qipcEndDiscoveryWithBlock([] {});
    runUntilIdle();
    EXPECT_FALSE(daemon->bluetoothIsScanning());
    EXPECT_FALSE(centralScans());
}

TEST_F(VXPairingDaemonClientTest, AClientGoneWhileItsDiscoveryWaitsForTheStartLeavesNoScanBehind) {
    RVTesting::setCentralState(RVManagerState::Unknown);
    start();
    const KQDictionary entitled{{VXRegistryEntitlementPairUnpairObliterate, true}};
    auto leaving = connect(entitled);
    auto leavingEndpoint = endpoint();
    auto suspended = connect(entitled);
    auto suspendedEndpoint = endpoint();
    leaving->qipcBeginDiscoveryWithBlock([] {});
    suspended->qipcBeginDiscoveryWithBlock([] {});
    runUntilIdle();
    daemon->qipcServerProxyDidDisconnect(nullptr, leavingEndpoint);
    daemon->qipcServerProxyDidSuspend(nullptr, suspendedEndpoint);
    runUntilIdle();
    RVTesting::setCentralState(RVManagerState::PoweredOn);
    runUntilIdle();
    ASSERT_TRUE(daemon->isStateMachineEnabled());
    EXPECT_FALSE(daemon->discoveringClients()->containsObject(leavingEndpoint));
    EXPECT_FALSE(daemon->discoveringClients()->containsObject(suspendedEndpoint));
    EXPECT_FALSE(daemon->bluetoothIsScanning()) << "a gone client's held scan is dropped with it";
    EXPECT_FALSE(centralScans());
}

TEST_F(VXPairingDaemonClientTest, WatchSetupPushingHoldsTheCallerUnlessItIsPairing) {
    start();
    const KQDictionary entitled{{VXRegistryEntitlementPairUnpairObliterate, true}};
    auto pusher = connect(entitled);
    auto pusherEndpoint = endpoint();
    auto pairer = connect(entitled);
    auto pairerEndpoint = endpoint();
    daemon->pairingClients()->addObject(pairerEndpoint);
    log().clear();
    int answers = 0;
    pusher->qipcStartWatchSetupPushWithBlock([&] { ++answers; });
    pairer->qipcStartWatchSetupPushWithBlock([&] { ++answers; });
    runUntilIdle();
    EXPECT_EQ(answers, 2);
    EXPECT_TRUE(daemon->pushingClients()->containsObject(pusherEndpoint));
    EXPECT_FALSE(daemon->pushingClients()->containsObject(pairerEndpoint));
    EXPECT_EQ(log().count("Starting to push watches"), 1u);
    pusher->qipcStopWatchSetupPushWithBlock([&] { ++answers; });
    runUntilIdle();
    EXPECT_EQ(answers, 3);
    EXPECT_FALSE(daemon->pushingClients()->containsObject(pusherEndpoint));
    EXPECT_EQ(log().count("Stopping watch pushing"), 1u);
}

TEST_F(VXPairingDaemonClientTest, RetriggeringTheUnpairDialog) {
    struct Case {
        uint64_t reason;
        bool paired;
        bool shown;
        uint64_t reasonAfter;
    };
    const std::vector<Case> cases = {
        {0, true, false, 0}, {4, true, false, 4}, {5, true, false, 5}, {1, true, true, 0}, {2, false, true, 2},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        seeded.clear();
        for (const auto& id : daemon->collection()->allPairingIDs()) {
            daemon->grabHistoryWithWriteBlock([&](const auto& history, const auto&) {
                return history->applyDiff(*VXDeviceCollectionDiff::initWithDevice(id, {}, VXDiffChangeType::Remove)) !=
                       nullptr;
            });
        }
        if (c.paired) seed({"watch", true, true, false});
        daemon->updateMirrorWithCollection(daemon->collection());
        runUntilIdle();
        daemon->setLastUnpairReason(c.reason);
        log().clear();
        bool done = false;
        daemon->qipcRetriggerUnpairInfoDialogWithBlock([&] { done = true; });
        EXPECT_TRUE(done);
        runUntilIdle();
        EXPECT_EQ(log().contains("Displaying run zizazi dialog #3"), c.shown);
        EXPECT_EQ(daemon->lastUnpairReason(), c.reasonAfter);
    }
}

TEST_F(VXPairingDaemonClientTest, CrashMonitoringSuspensionIsArchivedAtOnce) {
    start();
    auto machine = machineIn("configure");
    const std::string file = VXDataFilePaths::pathToVeskaRegistryHistoryActiveStateMachineFile(std::nullopt);
    std::filesystem::remove(file);
    bool done = false;
    daemon->qipcSuspendPairingClientCrashMonitoring([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(machine->state()->isPairingClientProcessMonitoringDisabled());
    EXPECT_TRUE(std::filesystem::exists(file));
    daemon->qipcResumePairingClientCrashMonitoring([] {});
    EXPECT_FALSE(machine->state()->isPairingClientProcessMonitoringDisabled());
    daemon->qipcPairingClientDidEnterPhaseWithBlock("passcode", [] {});
    EXPECT_EQ(machine->state()->screenName(), std::optional<std::string>("passcode"));
}

TEST_F(VXPairingDaemonClientTest, ARequestReportIsMadeOnlyWithAnActiveDevice) {
    start();
    const auto pairing = holdIdleSettle();
    seeded.push_back(seed({"watch", true, false, false}));
    runUntilIdle();
    for (bool active : {false, true}) {
        SCOPED_TRACE(active);
        if (active) {
            daemon->grabHistoryWithWriteBlock([&](const auto& history, const auto&) {
                auto diff = VXDeviceCollectionDiff::initWithDevice(
                    seeded.front(), {{VXDevicePropertyIsActive, VXDevicePropertyDiffType::setValue(true)}},
                    VXDiffChangeType::Add);
                return history->applyDiff(*diff) != nullptr;
            });
        }
        log().clear();
        bool done = false;
        daemon->qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock("sync", 1.5, 7,
                                                                                   [&] { done = true; });
        EXPECT_TRUE(done);
        EXPECT_EQ(log().contains("Submitting server request report requestType=sync duration=1.500 errorCode=7"),
                  active);
        EXPECT_EQ(log().contains("No active device, not submitting server request report"), !active);
    }
}

// The ping of the active watch and the version-4 push reach the daemon from a
// client process; the ping is a test hook, the push needs the pairing entitlement.
TEST_F(VXPairingDaemonClientTest, APingAndTheVersionFourPushAreServedToEntitledClients) {
    KQDeviceTesting::setInternalInstall(true);
    auto link = QLXTestLink::install();
    const KQUUID watch = VXPairTestWatch(*link);
    auto classD = std::make_shared<QLXScriptedPeer>(VXRemoteObjectClassD::kServiceName);
    auto pong = VXPBPingResponse::init();
    pong->setResponseDate(1);
    classD->replyToRequest(5, 5, pong->data());
    link->addPeer(watch, classD);
    auto classC = std::make_shared<QLXScriptedPeer>(VXRemoteObjectClassC::kServiceName);
    link->addPeer(watch, classC);
    startWithLinkedWatch(watch, "paired");
    auto pings = [&] {
        std::vector<int64_t> priorities;
        for (const auto& m : classD->received())
            if (!m.isResponse && m.type == 5) priorities.push_back(m.priority);
        return priorities;
    };

    for (bool entitled : {false, true}) {
        SCOPED_TRACE(entitled);
        auto client = connect(entitled ? KQDictionary{{VXRegistryEntitlementInternal, true}} : KQDictionary{});
        std::vector<bool> answers;
        client->qipcPingActiveTrovikWithPriorityWithMessageSizeWithBlock(
            200, 64, [&](bool answered, double, double) { answers.push_back(answered); });
        runUntilIdle();
        EXPECT_EQ(answers, std::vector<bool>{entitled});
        EXPECT_EQ(pings(), entitled ? std::vector<int64_t>{200} : std::vector<int64_t>{});
    }

    // A watch of pairing version 4 is sent the phone's maximum, and nothing else, again.
    machine->state()->setRemotePairingVersion(4);
    const int64_t maximum = VXPairingCompatibilityVersionInfo::systemVersions()->maxPairingCompatibilityVersion();
    auto versionSets = [&] {
        size_t sets = 0;
        for (const auto& m : classC->received()) {
            auto changed = VXPBPropertiesChanged::initWithData(m.payload);
            if (!changed || changed->thisIsAllOfThem() || changed->properties().size() != 1) continue;
            const auto& only = changed->properties()[0];
            const auto& value = only->value();
            if (only->name() == std::optional<std::string>(VXDevicePropertyPairingCompatibilityVersion) && value &&
                value->numberValue() && value->numberValue()->int64Value() == maximum)
                ++sets;
        }
        return sets;
    };
    const size_t before = versionSets();
    connect()->qipcTriggerVersion4Workaround();
    runUntilIdle();
    EXPECT_EQ(versionSets(), before);
    connect({{VXRegistryEntitlementPairUnpairObliterate, true}})->qipcTriggerVersion4Workaround();
    runUntilIdle();
    EXPECT_EQ(versionSets(), before + 1);
}

TEST_F(VXPairingDaemonClientTest, TheTermsLookUpAnswersTheDeviceOrNoneAndNone) {
    start({{"watch", true, true, false}});
    struct Answer {
        bool called = false;
        std::shared_ptr<VXMutableDevice> device;
        KQDictionary secure{{"marker", true}};
    };
    Answer known, unknown;
    daemon->termsAcknowledgementServiceGetDeviceMirrorFromDeviceIDBlock(seeded.front(),
                                                                        [&](auto device, KQDictionary secure) {
                                                                            known = {true, device, secure};
                                                                        });
    daemon->termsAcknowledgementServiceGetDeviceMirrorFromDeviceIDBlock(KQUUID::random(),
                                                                        [&](auto device, KQDictionary secure) {
                                                                            unknown = {true, device, secure};
                                                                        });
    runUntilIdle();
    ASSERT_TRUE(known.called);
    ASSERT_NE(known.device, nullptr);
    EXPECT_EQ(known.device->valueForProperty(VXDevicePropertyName).stringValue(), "watch");
    ASSERT_TRUE(unknown.called);
    EXPECT_EQ(unknown.device, nullptr);
    EXPECT_EQ(unknown.secure.count(), 0u);
}

class RecordingPuppet : public VXStateMachinePuppetDelegate {
public:
    explicit RecordingPuppet(std::vector<std::string>& events, std::string name)
        : events_(events), name_(std::move(name)) {}
    void stateMachineDidReceiveEvent(const std::shared_ptr<VXStateMachine>&, const std::string& event) override {
        events_.push_back(name_ + ":" + event);
    }

private:
    std::vector<std::string>& events_;
    std::string name_;
};

TEST_F(VXPairingDaemonClientTest, PostedEventsKeepTheirOrderAndReachTheMachineActiveWhenTheyRun) {
    start();
    std::vector<std::string> events;
    auto first = machineIn("configure");
    auto firstPuppet = std::make_shared<RecordingPuppet>(events, "first");
    first->setPuppetDelegate(firstPuppet);
    daemon->processEvent("a");
    daemon->processEvent("b");
    auto second = machineIn("configure");
    auto secondPuppet = std::make_shared<RecordingPuppet>(events, "second");
    second->setPuppetDelegate(secondPuppet);
    daemon->processEvent("c");
    EXPECT_TRUE(events.empty());
    runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"second:a", "second:b", "second:c"}));
}

TEST_F(VXPairingDaemonClientTest, TheRecoveryFlagOperationsGoToTheRootCommander) {
    start();
    std::optional<bool> flagged;
    bool cleared = false;
    daemon->qipcCheckIfFlaggedForRecoveryWithCompletion([&](bool f, KQErrorRef) { flagged = f; });
    daemon->qipcClearRecoveryFlagWithCompletion([&](KQErrorRef e) { cleared = e == nullptr; });
    EXPECT_FALSE(flagged.has_value());
    runUntilIdle();
    EXPECT_EQ(flagged, std::optional<bool>(true));
    EXPECT_TRUE(cleared);
}

}  // namespace
