// The daemon's device-link services: creation and connection, readiness and
// what follows it, connectivity, traffic classes, the purge and the ping.

#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/devicelink/VXConnectivityPublisher.h"
#include "registry/devicelink/VXImmutableQLXDevice.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/devicelink/tests/VXTestWatch.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"
#include "registry/store/VXCoupraSyncNotifier.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXLocalPropertyMonitor.h"
#include "registry/workflows/KWPhoneMigrator.h"
#include "registry/workflows/KWSagaServices.h"

namespace {

class VXPairingDaemonDeviceLinkTest : public VXPairingDaemonTest {
protected:
    // The link is installed and the watch paired before a test creates its daemon, so the launch
    // already finds both. The daemon itself is left to the test, since some need other conditions
    // first.
    void SetUp() override {
        VXPairingDaemonTest::SetUp();
        link = QLXTestLink::install();
        watch = VXPairTestWatch(*link);
    }
    // The daemon with the watch as its active, paired device, its machine in `stateName`.
    void startWithWatch(const std::string& stateName = "paired") { startWithLinkedWatch(watch, stateName); }
    // The default maximum of 12 lies above the phone's range, so a device made without arguments
    // leads to the update state. Pass versions explicitly where the state matters.
    static VXImmutableQLXDeviceRef device(const KQUUID& id, bool isDefault = true, uint64_t maximum = 12,
                                          uint64_t protocol = 9) {
        QLXDeviceProperties properties;
        properties.maxCompatibilityVersion = maximum;
        properties.pairingProtocolVersion = protocol;
        QLXDevice::State state;
        state.isDefaultPairedDevice = isDefault;
        state.isConnected = true;
        return VXImmutableQLXDevice::initWithQLXDevice(
            QLXDevice::initWithBluetoothIdentifier(id, "service", properties, state));
    }
    // The completion is delivered on the daemon queue and writes into a local, so the queues must
    // drain before the return. A query error is dropped and looks like an empty list.
    std::vector<KQUUID> pairedInTheFramework() {
        std::vector<KQUUID> listed;
        QLXLocalPairingGetPairedDevicesWithCompletionBlock([&](std::vector<KQUUID> ids, KQErrorRef) { listed = ids; },
                                                           VXQueue::registryDaemonQueue()->queue());
        runUntilIdle();
        return listed;
    }

    std::shared_ptr<QLXTestLink> link;
    KQUUID watch;
};

// The launch alone must create the four services and record the watch's version, with no further
// call from the test.
TEST_F(VXPairingDaemonDeviceLinkTest, TheLaunchMakesTheServicesAndAReadyLinkMeetsTheWatch) {
    startWithWatch();
    ASSERT_NE(daemon->qlxService(), nullptr);
    ASSERT_NE(daemon->qlxServiceClassC(), nullptr);
    ASSERT_NE(daemon->qlxServiceClassA(), nullptr);
    ASSERT_NE(daemon->qlxServiceCloud(), nullptr);
    EXPECT_FALSE(daemon->qlxService()->isDisconnected());
    EXPECT_TRUE(log().contains("QLX account+device found"));
    EXPECT_TRUE(machine->state()->QLXAccountAndDevicePresent());
    EXPECT_EQ(machine->state()->remotePairingVersion(), 12);
    // Counted rather than compared with the whole list, as the launch may make other calls to this
    // neighbour as well.
    EXPECT_EQ(std::count(neighbours->tethra->calls.begin(), neighbours->tethra->calls.end(), "accountAndDeviceReady"),
              1);
    EXPECT_EQ(neighbours->trackerDevicesChanged.back(), pairingID);
    // The terms service is no object of its own: it is the class C service seen through its relay
    // interface.
    EXPECT_EQ(daemon->termsAcknowledgementServiceGetRemoteObject(),
              std::static_pointer_cast<VXTermsEventRelay>(daemon->qlxServiceClassC()));

    // A second creation only disconnects.
    const auto classD = daemon->qlxService();
    // With the services in place the call makes no new ones, and the class D pointer stays the
    // same. It also disconnects the cloud service, which connectQLXIfNeeded keeps connected.
    onDaemonQueue([&] { daemon->initQLXAsyncWithBlock(nullptr); });
    EXPECT_TRUE(log().containsLine("QLX services created, just disconnecting"));
    EXPECT_EQ(daemon->qlxService(), classD);
    for (const VXRemoteObjectRef& s : std::vector<VXRemoteObjectRef>{daemon->qlxService(), daemon->qlxServiceClassC(),
                                                                     daemon->qlxServiceClassA(),
                                                                     daemon->qlxServiceCloud()})
        EXPECT_TRUE(s->isDisconnected());
}

// Unlike a second creation after the launch, both calls here begin before any service is stored.
// The loser drops its own set, yet its completion still runs, so a caller waiting on it is not
// left hanging.
TEST_F(VXPairingDaemonDeviceLinkTest, ALostCreationRaceInvalidatesTheSecondSet) {
    daemon = VXPairingDaemon::initWithNeighbours(neighbours);
    int completions = 0;
    // Both calls sit in one block on the daemon queue, so nothing else on that queue can run
    // between them and store the first set early.
    onDaemonQueue([&] {
        daemon->initQLXAsyncWithBlock([&] { ++completions; });
        daemon->initQLXAsyncWithBlock([&] { ++completions; });
    });
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(log().count("Init race lost"), 1u);
    EXPECT_NE(daemon->qlxService(), nullptr);
}

// Only classes A, C and D follow the pairing state. The cloud service stays connected in each
// state tried, and also through the migration's disconnection.
TEST_F(VXPairingDaemonDeviceLinkTest, ConnectionFollowsThePairingStateAndMigration) {
    struct Case {
        std::optional<std::string> state;
        bool disconnected;
    };
    const std::vector<Case> cases = {{"paired", false},         {"configure", false}, {"compatibilityCheckState", false},
                                     {"bluetoothDiscovering", true}, {"unpaired", true},    {std::nullopt, true}};
    startWithWatch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state.value_or("none"));
        machineIn(c.state);
        onDaemonQueue([&] { daemon->connectQLXIfNeeded(); });
        EXPECT_FALSE(daemon->qlxServiceCloud()->isDisconnected());
        EXPECT_EQ(daemon->qlxServiceClassA()->isDisconnected(), c.disconnected);
        EXPECT_EQ(daemon->qlxServiceClassC()->isDisconnected(), c.disconnected);
        EXPECT_EQ(daemon->qlxService()->isDisconnected(), c.disconnected);
    }
    // While the watch is being paired the facade switches all four on, and doing it twice leaves them on.
    machineIn("completeBTQLXPairing");
    // In this state connectQLXIfNeeded still keeps class D off. That is why pairing has a separate
    // call that connects regardless of the state.
    onDaemonQueue([&] { daemon->connectQLXIfNeeded(); });
    EXPECT_TRUE(daemon->qlxService()->isDisconnected());
    // The second round starts with all four services on, so a call that toggled them instead of
    // setting them would fail here.
    for (int round = 0; round < 2; ++round) {
        onDaemonQueue([&] { daemon->connectQLXDuringPairing(); });
        EXPECT_TRUE(log().containsLine("connectQLXDuringPairing: trace"));
        EXPECT_FALSE(daemon->qlxServiceCloud()->isDisconnected());
        EXPECT_FALSE(daemon->qlxServiceClassA()->isDisconnected());
        EXPECT_FALSE(daemon->qlxServiceClassC()->isDisconnected());
        EXPECT_FALSE(daemon->qlxService()->isDisconnected());
    }
    // Both flags are set to the opposite of what the disconnection should leave, so the checks
    // after it cannot pass on values that were there before.
    auto paired = machineIn("paired");
    paired->state()->setQLXAccountAndDevicePresent(true);
    daemon->setInitRemoteProperties(false);
    // The migration's steps find the daemon by name in the phone migrator's services, as the
    // process's migrator is made (the daemon its disconnector and unpair trigger file).
    auto migrator = KWPhoneMigrator::initWithRegistry(daemon, nullptr, nullptr, daemon, daemon, nullptr, daemon,
                                                      VXQueue::registryDaemonQueue()->queue());
    // The services are looked up by name, so a wrong or missing name gives null. The disconnector
    // is asserted because the next step calls it.
    auto services = migrator->newServiceRegistry(nullptr, nullptr, nullptr);
    EXPECT_NE(KWServiceForName<VXCreateUnpairTriggerFile>(services, KWSagaServiceNameVXCreateUnpairTriggerFile), nullptr);
    auto disconnector = KWServiceForName<KWSetServiceDisconnection>(services, KWSagaServiceNameSetServiceDisconnection);
    ASSERT_NE(disconnector, nullptr);
    // Disconnecting also forgets that account and device were present and marks the full property
    // set as owed, so the next ready link begins the exchange again.
    onDaemonQueue([&] { disconnector->setServiceDisconnectionWithBool(true); });
    EXPECT_TRUE(log().containsLine("Service disconnection=YES requested by Migration"));
    EXPECT_FALSE(paired->state()->QLXAccountAndDevicePresent());
    EXPECT_TRUE(daemon->initRemoteProperties());
    EXPECT_FALSE(daemon->qlxServiceCloud()->isDisconnected());
    EXPECT_TRUE(daemon->qlxService()->isDisconnected());
    // Lifting the disconnection reconnects by itself; the test makes no connectQLXIfNeeded call of
    // its own.
    onDaemonQueue([&] { disconnector->setServiceDisconnectionWithBool(false); });
    EXPECT_FALSE(daemon->qlxService()->isDisconnected());
}

// Ready takes two devices with the same identifier. Anything less makes the full property set owed
// again and unregisters the property monitor, but the account flag is dropped only when both
// classes have no device.
TEST_F(VXPairingDaemonDeviceLinkTest, ReadinessNeedsTheSameDefaultDeviceOnClassCAndD) {
    struct Case {
        const char* name;
        bool classC, classD, same;
        bool ready;
        bool accountKept;
    };
    const std::vector<Case> cases = {
        {"same device", true, true, true, true, true},
        {"different devices", true, true, false, false, true},
        {"class C only", true, false, true, false, true},
        {"class D only", false, true, true, false, true},
        {"both none", false, false, true, false, false},
    };
    startWithWatch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = machineIn("paired")->state();
        state->setQLXAccountAndDevicePresent(true);
        // Cleared, with the monitor registered next, so that each row starts as if the link were
        // ready. A row that is not ready then has to change both.
        daemon->setInitRemoteProperties(false);
        onDaemonQueue([&] { daemon->localPropertyMonitor()->registerForNotifications(); });
        auto classC = c.classC ? device(watch) : nullptr;
        // A random identifier stands for class D having another default device than class C. Both
        // are present, so only the comparison can refuse them.
        auto classD = c.classD ? device(c.same ? watch : KQUUID::random()) : nullptr;
        onDaemonQueue([&] { daemon->_updateQLXIsReadyWithClassCDeviceAndClassDDevice(classC, classD); });
        EXPECT_EQ(daemon->initRemoteProperties(), !c.ready);
        EXPECT_EQ(state->QLXAccountAndDevicePresent(), c.accountKept);
        onDaemonQueue([&] { EXPECT_EQ(daemon->localPropertyMonitor()->hasRegisteredForNotifications(), c.ready); });
    }
    // An empty list does not count as consistent, although it contains no contradiction. In the
    // second list the identifiers agree but one device is not the default, and that is enough to
    // refuse it.
    EXPECT_FALSE(VXPairingDaemon::_isQLXPairedAndConsistentWithQLXDevices({}));
    EXPECT_FALSE(VXPairingDaemon::_isQLXPairedAndConsistentWithQLXDevices({device(watch), device(watch, false)}));
}

TEST_F(VXPairingDaemonDeviceLinkTest, TheMilestoneComesOnceAndVersionReportsOncePerChange) {
    startWithWatch();
    auto state = machineIn("paired")->state();
    // The launch has already reported a ready link, so its records are cleared and the counts
    // below cover only this test's calls.
    neighbours->tethra->calls.clear();
    neighbours->migratorMilestones.clear();
    log().clear();
    // Versions are derived from the phone's own maximum, so the mismatch (+5) and the match (+0)
    // hold even if that maximum is raised.
    const int64_t phoneMax = VXPairingCompatibilityVersionInfo::systemVersions()->maxPairingCompatibilityVersion();
    // Classes C and D get the same watch and the same versions, so the link is ready at each call
    // and only the version handling varies.
    auto ready = [&](uint64_t maximum, uint64_t protocol) {
        onDaemonQueue([&] {
            daemon->_updateQLXIsReadyWithClassCDeviceAndClassDDevice(device(watch, true, maximum, protocol),
                                                                     device(watch, true, maximum, protocol));
        });
    };
    // The second, identical report must add neither a milestone nor a log line, since a ready link
    // can be reported repeatedly.
    ready(uint64_t(phoneMax + 5), 9);
    ready(uint64_t(phoneMax + 5), 9);
    EXPECT_EQ(neighbours->tethra->calls, std::vector<std::string>{"accountAndDeviceReady"});
    EXPECT_EQ(neighbours->migratorMilestones, std::vector<std::string>{"accountPlusDevice " + watch.UUIDString()});
    EXPECT_EQ(log().count("pairing version mismatch detected"), 1u);
    EXPECT_TRUE(state->isPairingVersionMismatched());
    EXPECT_EQ(state->remotePairingVersion(), phoneMax + 5);
    // The return to a matching version is a change too, so it is logged once and clears the
    // mismatch flag.
    ready(uint64_t(phoneMax), 9);
    ready(uint64_t(phoneMax), 9);
    EXPECT_EQ(log().count("pairing version match detected"), 1u);
    EXPECT_FALSE(state->isPairingVersionMismatched());
    // A maximum of 0 takes the protocol version; "not reported" checks nothing and sends nothing.
    ready(0, 7);
    EXPECT_EQ(state->remotePairingVersion(), 7);
    // Past the resend fold, so a wrongful request would arm a new one instead of folding into it.
    advance(VXPairingDaemon::kCompatibilityStateFoldSeconds + 1);
    // With no timer pending here, one found after the next call could only have been armed by that
    // call.
    ASSERT_EQ(daemon->trovikSetCompatibilityStateTimer(), nullptr);
    log().clear();
    ready(0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull);
    // The 7 from the previous report stays; a missing version does not overwrite a known one. The
    // link itself still counts as ready, as the last check shows.
    EXPECT_EQ(state->remotePairingVersion(), 7);
    EXPECT_FALSE(log().contains("requestTrovikTransitionToCompatibilityState"));
    EXPECT_EQ(daemon->trovikSetCompatibilityStateTimer(), nullptr);
    EXPECT_TRUE(log().contains("QLX account+device found"));
}

TEST_F(VXPairingDaemonDeviceLinkTest, ConnectivityOfClassAAndCloudOnlyRestartsTheTimeOut) {
    startWithWatch();
    auto state = machineIn("paired")->state();
    neighbours->trackerConnected.clear();
    log().clear();
    // A loss on class A starts the time-out and the cloud's connection stops it, so these two
    // classes share one timer.
    onDaemonQueue([&] { daemon->remoteObjectIsConnected(daemon->qlxServiceClassA(), false); });
    EXPECT_NE(daemon->qlxConnectivityTimer(), nullptr);
    onDaemonQueue([&] { daemon->remoteObjectIsConnected(daemon->qlxServiceCloud(), true); });
    EXPECT_EQ(daemon->qlxConnectivityTimer(), nullptr);
    EXPECT_TRUE(neighbours->trackerConnected.empty());
    // The counter still has its unset value of -1, which shows that neither of the two calls
    // touched it.
    EXPECT_EQ(state->qlxDisconnectCounter(), -1);

    onDaemonQueue([&] { daemon->remoteObjectIsConnected(daemon->qlxService(), true); });
    // The tracker is told the registry's pairing ID, not the Bluetooth identifier the link uses
    // for the same watch.
    EXPECT_EQ(neighbours->trackerConnected, std::vector<KQUUID>{pairingID});
    // Taken from the publisher's dropout count.
    EXPECT_GE(state->qlxDisconnectCounter(), 0);
}

TEST_F(VXPairingDaemonDeviceLinkTest, OnlyClassDIsAskedForTrafficClasses) {
    startWithWatch();
    // The notifier is created and drained before the log is cleared, so its first report does not
    // add to the count below.
    VXCoupraSyncNotifier::sharedInstance();
    runUntilIdle();
    log().clear();
    // The optional around the reference separates "not called" (no value) from "called and
    // answered null", which is the expected answer for class C.
    std::optional<VXRemoteObjectTrafficClassesRef> classC, classD;
    onDaemonQueue([&] {
        classC = daemon->remoteObjectNeedsTrafficClassesWithQLXDevice(daemon->qlxServiceClassC(), device(watch));
        classD = daemon->remoteObjectNeedsTrafficClassesWithQLXDevice(daemon->qlxService(), device(watch));
    });
    runUntilIdle();
    ASSERT_TRUE(classC.has_value());
    EXPECT_EQ(*classC, nullptr);
    // Two services ask, but the line appears once, so the class C request returned before reaching
    // the class D part.
    EXPECT_EQ(log().count("called on class D QLXService returning trafficClasses"), 1u);
    // The classifiers were reset: the sync state goes out again, for class D only.
    EXPECT_EQ(log().count("CoupraSyncNotifier: _syncIsActive="), 1u);
    // A paired state and a watch above the phone's range: an update, nothing else passes.
    ASSERT_TRUE(classD.has_value() && *classD);
    // The device's default maximum of 12 gives state 2, and a paired machine does not restrict it
    // further, hence the update class.
    EXPECT_EQ((*classD)->trafficClasses(), std::set<std::string>{"com.orvane.qlx.trafficclass.veskaregistry.update"});
    EXPECT_TRUE((*classD)->shouldDropUnmatchingTraffic());
}

// The registry's observer runs on the registry's own queue: the traffic-mode
// update reads the services and the machine, so it waits for the daemon queue.
TEST_F(VXPairingDaemonDeviceLinkTest, ACompatibilityChangeSetsTheTrafficModeOnTheDaemonQueue) {
    startWithWatch();
    // Counts the calls that set classifiers. The launch may have made some already, so the test
    // compares counts before and after.
    auto setsClassifiers = [] {
        const auto journal = QLXDeviceLinkTesting::journal();
        return std::count_if(journal.begin(), journal.end(), [](const std::string& line) {
            return line.find("QLXLocalPairingSetAllowedTrafficClassifiers") != std::string::npos;
        });
    };
    const auto before = setsClassifiers();
    // With the daemon queue stopped, a classifier call made now could only come from the
    // registry's own queue. The count must therefore stand still until the resume.
    VXQueue::registryDaemonQueue()->suspend();
    auto diff = VXDeviceCollectionDiff::initWithDevice(
        pairingID, {{VXDevicePropertyCompatibilityState, VXDevicePropertyDiffType::setValue(KQValue(2))}},
        VXDiffChangeType::Add);
    // The write runs on the registry's queue and so completes although the daemon queue is
    // suspended; only the reaction to it has to wait.
    daemon->grabHistoryWithWriteBlock([&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
    runUntilIdle();
    EXPECT_EQ(setsClassifiers(), before);
    VXQueue::registryDaemonQueue()->resume();
    runUntilIdle();
    EXPECT_GT(setsClassifiers(), before);
}

TEST_F(VXPairingDaemonDeviceLinkTest, OnlyTheCloudServicesDeviceChangesReachTheMigrationAutoTrigger) {
    startWithWatch();
    // Reset because the launch may already have caused checks of its own.
    neighbours->autoTriggerChecks = 0;
    onDaemonQueue([&] {
        daemon->remoteObjectDevicesChanged(daemon->qlxService());
        daemon->remoteObjectDevicesChanged(daemon->qlxServiceClassA());
    });
    EXPECT_EQ(neighbours->autoTriggerChecks, 0);
    onDaemonQueue([&] { daemon->remoteObjectDevicesChanged(daemon->qlxServiceCloud()); });
    EXPECT_EQ(neighbours->autoTriggerChecks, 1);
}

TEST_F(VXPairingDaemonDeviceLinkTest, ThePurgeKeepsTheWantedWatchesAndAlwaysReportsSuccess) {
    startWithWatch();
    const KQUUID stray = KQUUID::random();
    link->pairWatch(stray, {}, {false, false});
    bool result = false;
    int answers = 0;
    // The wanted watch is listed twice to show that a duplicate does no harm. The result starts as
    // false, so true can only come from the completion.
    onDaemonQueue([&] {
        daemon->purgeQLXPairedDevicesExceptForWithQueueAndCompletion(
            {watch, watch}, VXQueue::registryDaemonQueue()->queue(), [&](bool ok) {
                result = ok;
                ++answers;
            });
    });
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(result);
    EXPECT_EQ(pairedInTheFramework(), std::vector<KQUUID>{watch});
    EXPECT_TRUE(log().contains("Deleting unwanted QLX device " + stray.UUIDString()));

    // A failing query is logged and still counts as answered.
    QLXDeviceLinkTesting::failNextCall("QLXLocalPairingGetPairingDevicesWithCompletionBlock",
                                       KQError::make(QLXErrorDomain, 1));
    answers = 0;
    onDaemonQueue([&] {
        // Adding the flag counts only answers that are true, so a total of 1 means one successful
        // answer even though the query failed.
        daemon->purgeQLXPairedDevicesExceptForWithQueueAndCompletion({}, VXQueue::registryDaemonQueue()->queue(),
                                                                     [&](bool ok) { answers += ok; });
    });
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(log().contains("calling QLXLocalPairingGetPairedDevices or GetPairingDevices"));
}

// The held delete call never completes, so only the time limit can end the wait. It must fall
// between 29 and 31 seconds.
TEST_F(VXPairingDaemonDeviceLinkTest, TheBlockingPurgeGivesUpAfterThirtySeconds) {
    startWithWatch();
    link->pairWatch(KQUUID::random(), {}, {false, false});
    QLXDeviceLinkTesting::holdNextCall("QLXLocalPairingDeletePairedDevice");
    bool returned = false;
    // The purge blocks the daemon queue until it returns, so it is dispatched asynchronously and
    // the test stays free to move the clock.
    VXQueue::registryDaemonQueue()->dispatchAsync([&] {
        daemon->purgeQLXPairedDevicesExceptFor({watch});
        returned = true;
    });
    runUntilIdle();
    advance(29);
    EXPECT_FALSE(returned);
    advance(2);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(log().contains("did not finish within 30 seconds"));
}

TEST_F(VXPairingDaemonDeviceLinkTest, ThePingWaitsTwoMinutesForTheWatch) {
    startWithWatch();
    // The peer is added after the launch, so its list holds the ping and not what the launch sent.
    auto peer = std::make_shared<QLXScriptedPeer>(VXRemoteObjectClassD::kServiceName);
    link->addPeer(watch, peer);
    peer->setSilent(true);
    std::optional<bool> answered;
    daemon->qipcPingActiveTrovikWithPriorityWithMessageSizeWithBlock(200, 0,
                                                                    [&](bool a, double, double) { answered = a; });
    runUntilIdle();
    // The ping did reach the watch. The false answer later therefore comes from the missing reply,
    // not from a failed send.
    ASSERT_EQ(peer->received().size(), 1u);
    // At 119 s there is no answer yet, and at 121 s there is a false one. The optional keeps
    // "still waiting" apart from "answered no".
    advance(119);
    EXPECT_FALSE(answered.has_value());
    advance(2);
    EXPECT_EQ(answered, std::optional<bool>(false));
}

TEST_F(VXPairingDaemonDeviceLinkTest, SetUpCompletedNamesTheActiveWatch) {
    startWithWatch();
    std::optional<bool> ok;
    daemon->QLXLocalPairingSetupCompletedWithBlock([&](bool success) { ok = success; });
    runUntilIdle();
    EXPECT_EQ(ok, std::optional<bool>(true));
    // The framework is told the watch's link identifier, although the registry files the same
    // watch under its pairing ID.
    EXPECT_TRUE(QLXDeviceLinkTesting::isSetupCompleted(watch));
    EXPECT_TRUE(log().containsLine("Completed successfully"));
}

// ---- property exchange

class VXPairingDaemonPropertiesTest : public VXPairingDaemonDeviceLinkTest {
protected:
    // The peer joins the link before the daemon starts, so a property set sent during the launch
    // is recorded too.
    void startWithPeer() {
        peer = std::make_shared<QLXScriptedPeer>(VXRemoteObjectClassC::kServiceName);
        link->addPeer(watch, peer);
        startWithWatch();
    }
    // The property sets the watch received: (count, all flag) each.
    std::vector<std::pair<size_t, bool>> sentSets() {
        // The order is that of arrival, so back() is the latest set. Messages that do not decode
        // or carry no properties are left out.
        std::vector<std::pair<size_t, bool>> sets;
        for (const auto& m : peer->received()) {
            auto changed = VXPBPropertiesChanged::initWithData(m.payload);
            if (changed && changed->propertiesCount() > 0)
                sets.emplace_back(changed->propertiesCount(), changed->thisIsAllOfThem());
        }
        return sets;
    }
    // A missing device and a missing property both come back as nil. Before relying on nil, a test
    // should know that the device is there.
    KQValue stored(const char* key) {
        auto device = daemon->collection()->objectForKeyedSubscript(pairingID);
        return device ? device->valueForProperty(key) : KQValue();
    }
    std::shared_ptr<QLXScriptedPeer> peer;
};

TEST_F(VXPairingDaemonPropertiesTest, TheFullSetWaitsForTheFirstUnlockAndAConnectedClassC) {
    // Locked before the start, so that the launch cannot send the full set either; the later check
    // for an empty list depends on this.
    KQDeviceTesting::setLockedSinceBoot();
    startWithPeer();
    // This flag says that the full set is still owed to the watch. A deferred refresh must leave
    // it on, or the set would be forgotten after the unlock.
    daemon->setInitRemoteProperties(true);
    log().clear();
    onDaemonQueue([&] { daemon->refreshPropertyCache(); });
    EXPECT_TRUE(log().contains("refreshPropertyCache: Deferring sending all the device properties"));
    EXPECT_TRUE(daemon->initRemoteProperties());
    // A monitor change meanwhile is not sent on its own.
    onDaemonQueue([&] {
        daemon->localMonitorPropertiesDidChangeThisIsAllOfThem(nullptr, KQDictionary{{"name", "Phone"}}, false);
    });
    // The change is held back because an increment means nothing to a watch without the full set.
    // The full set will carry the current values anyway.
    EXPECT_TRUE(sentSets().empty());

    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    // The same call that was deferred now goes through: it clears the flag, registers the monitor
    // and sends a set marked as complete.
    onDaemonQueue([&] { daemon->refreshPropertyCache(); });
    EXPECT_FALSE(daemon->initRemoteProperties());
    onDaemonQueue([&] { EXPECT_TRUE(daemon->localPropertyMonitor()->hasRegisteredForNotifications()); });
    auto sets = sentSets();
    ASSERT_FALSE(sets.empty());
    EXPECT_TRUE(sets.back().second);

    // From now on changes go out as increments.
    onDaemonQueue([&] {
        daemon->localMonitorPropertiesDidChangeThisIsAllOfThem(nullptr, KQDictionary{{"name", "Phone"}}, false);
    });
    // One property with the "all" flag off. The flag matters, as a complete set with one entry
    // would mean that the watch should know no others.
    EXPECT_EQ(sentSets().back(), (std::pair<size_t, bool>{1, false}));
}

TEST_F(VXPairingDaemonPropertiesTest, AFullSendResultCountsOnlyForTheWatchItWasSentTo) {
    startWithPeer();
    neighbours->migratorMilestones.clear();
    // The plain case first: the active watch stays the same, so the result is logged and the
    // migrator gets its milestone.
    onDaemonQueue([&] { daemon->qlxSendPropertiesThisIsAllOfThem(KQDictionary{{"name", "Phone"}}, true); });
    EXPECT_TRUE(log().contains("initialPropertiesSent"));
    EXPECT_EQ(neighbours->migratorMilestones, std::vector<std::string>{"propertiesSent"});
    log().clear();
    // The send and the switch are started in one block on the daemon queue, so the send's result
    // cannot be handled before the switch has been requested.
    onDaemonQueue([&] {
        daemon->qlxSendPropertiesThisIsAllOfThem(KQDictionary{{"name", "Phone"}}, true);
        // Another watch becomes the active one while the send is under way.
        auto diff = VXDeviceCollectionDiff::initWithDevice(
            pairingID, {{VXDevicePropertyBluetoothIdentifier, VXDevicePropertyDiffType::setValue(KQUUID::random())}},
            VXDiffChangeType::Add);
        // The diff is captured by value because the write runs later, when the local variable of
        // this block is gone.
        daemon->grabRegistryWithWriteBlockAsync([diff](const auto&, const auto&) { return diff; });
    });
    // The result is neither a success nor a failure for the new watch, so nothing is reported, and
    // the milestone list keeps its single entry from the first send.
    EXPECT_FALSE(log().contains("initialPropertiesSent"));
    EXPECT_FALSE(log().contains("initialPropertiesSendFailure"));
    EXPECT_EQ(neighbours->migratorMilestones, std::vector<std::string>{"propertiesSent"});
}

TEST_F(VXPairingDaemonPropertiesTest, ReceivedSetsAreWrittenOnlyAfterTheFirstUnlock) {
    // Before the first unlock a received set can only be held in memory. The test follows it from
    // its arrival to its writing.
    KQDeviceTesting::setLockedSinceBoot();
    startWithPeer();
    neighbours->tethra->calls.clear();
    neighbours->migratorMilestones.clear();
    onDaemonQueue([&] {
        daemon->remoteObjectReceivedPropertyChanges(
            daemon->qlxServiceClassC(),
            KQDictionary{{VXDevicePropertyName, "Renamed"}, {VXDevicePropertyLocalPairingDataStorePath, "/etc"}}, true,
            watch);
    });
    // The registry keeps the old name for now. The open transaction marks the unsaved set, and it
    // is released once the set is written.
    EXPECT_EQ(stored(VXDevicePropertyName).stringValue(), "Watch");
    ASSERT_NE(daemon->receivedPropertiesTransaction(), nullptr);
    // Only the first 25 characters, the length of this word, are compared, so the name may carry a
    // suffix.
    EXPECT_EQ(daemon->receivedPropertiesTransaction()->name().substr(0, 25), "unsavedreceivedproperties");
    // Neither neighbour hears of the properties while they are unsaved, since a restart at this
    // point would lose them.
    EXPECT_TRUE(neighbours->tethra->calls.empty());
    EXPECT_TRUE(neighbours->migratorMilestones.empty());

    // The unlock alone triggers the write; the watch does not send the set again.
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_EQ(stored(VXDevicePropertyName).stringValue(), "Renamed");
    // The watch never names this phone's folders.
    EXPECT_TRUE(stored(VXDevicePropertyLocalPairingDataStorePath).isNil());
    EXPECT_TRUE(log().contains("Dropping localPairingDataStorePath"));
    EXPECT_EQ(daemon->receivedPropertiesTransaction(), nullptr);
    // One report each, made after the write. The earlier hold must not add a second one.
    EXPECT_EQ(std::count(neighbours->tethra->calls.begin(), neighbours->tethra->calls.end(), "propertiesReceived"), 1);
    EXPECT_EQ(std::count(neighbours->migratorMilestones.begin(), neighbours->migratorMilestones.end(), "propertiesReceived"), 1);
    EXPECT_TRUE(log().containsLine("Full set of properties received from remote device"));

    // The sender is checked before anything is kept: an identifier that matches no device is
    // logged and opens no transaction, although the phone is unlocked by now.
    onDaemonQueue([&] {
        daemon->remoteObjectReceivedPropertyChanges(daemon->qlxServiceClassC(), KQDictionary{{"name", "x"}}, false,
                                                    KQUUID::random());
    });
    EXPECT_TRUE(log().contains("Property update received from unknown remote device"));
    EXPECT_EQ(daemon->receivedPropertiesTransaction(), nullptr);
}

// One write covers three kinds of value: a secret goes to the secure store, a number under the
// paired date becomes a date, and null removes the property.
TEST_F(VXPairingDaemonPropertiesTest, WritingASetKeepsSecretsByReferenceRemovesNullsAndDatesThePairedDate) {
    startWithPeer();
    const std::string secretKey = "someSecretProperty";
    bool done = false;
    daemon->updateDeviceIDWithPropertiesWithCompletion(pairingID,
                                                       KQDictionary{{secretKey, "secret"},
                                                                    {VXDevicePropertyPairedDate, 100.0},
                                                                    {VXDevicePropertyName, KQValue::null()}},
                                                       [&] { done = true; });
    runUntilIdle();
    EXPECT_TRUE(done);
    // The registry holds an object that points to the secret instead of the text. Only resolving
    // it through the secure store gives "secret" back.
    const KQValue reference = stored(secretKey.c_str());
    ASSERT_TRUE(reference.isObject());
    EXPECT_EQ(daemon->secureProperties()->resolve(reference).stringValue(), "secret");
    // The plain number 100.0 is read as seconds since the reference date and stored as a date.
    EXPECT_EQ(stored(VXDevicePropertyPairedDate).dateValue(), KQDate::dateWithTimeIntervalSinceReferenceDate(100));
    EXPECT_TRUE(stored(VXDevicePropertyName).isNil());
    done = false;
    // An empty set changes nothing but must still call its completion, or a caller waiting for it
    // would hang.
    daemon->updateDeviceIDWithPropertiesWithCompletion(pairingID, {}, [&] { done = true; });
    runUntilIdle();
    EXPECT_TRUE(done);
}

TEST_F(VXPairingDaemonPropertiesTest, DeviceLinkDataIntoTheRegistry) {
    constexpr uint64_t kNR = 0x7FFFFFFFFFFFFFFFull;
    struct Case {
        const char* name;
        uint64_t maximum, minimum, protocol;
        // The expected values after the report; no value means that the property must be absent
        // from the registry.
        std::optional<uint64_t> pairing, max, min;
        bool marketingRemoved;
    };
    // Each row starts from 20 for both versions, no minimum and marketing version "7". A maximum
    // of 14 replaces both versions, and because 14 differs from 20 the marketing version goes.
    // With maximum and minimum 0 and protocol 3, all three become 3. An unreported minimum is not
    // stored.
    const std::vector<Case> cases = {
        {"reported", 14, 4, 9, 14, 14, 4, true},
        {"a maximum of 0 takes the protocol", 0, 0, 3, 3, 3, 3, true},
        {"not reported changes nothing but the minimum", kNR, 5, kNR, 20, 20, 5, false},
        {"the same maximum keeps the marketing version", 20, kNR, kNR, 20, 20, std::nullopt, false},
    };
    startWithPeer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the starting point for each row. The null removes the minimum the previous row
        // wrote, without which the last row would find a leftover 5.
        daemon->updateDeviceIDWithPropertiesWithCompletion(
            pairingID,
            KQDictionary{{VXDevicePropertyPairingCompatibilityVersion, 20},
                         {VXDevicePropertyMaxPairingCompatibilityVersion, 20},
                         {VXDevicePropertyMinPairingCompatibilityVersion, KQValue::null()},
                         {VXDevicePropertyMarketingVersion, "7"}},
            nullptr);
        QLXDeviceProperties properties;
        properties.maxCompatibilityVersion = c.maximum;
        properties.minCompatibilityVersion = c.minimum;
        properties.pairingProtocolVersion = c.protocol;
        properties.productBuildVersion = "1A1";
        auto qlx = VXImmutableQLXDevice::initWithQLXDevice(
            QLXDevice::initWithBluetoothIdentifier(watch, "service", properties, {}));
        bool done = false;
        // The report runs on the daemon queue, and its completion has been called by the time the
        // block returns, with the write done.
        onDaemonQueue([&] { daemon->_updatePairedDevicePropertiesFromQLXDeviceCompletion(qlx, [&] { done = true; }); });
        EXPECT_TRUE(done);
        // An absent property becomes an empty optional, so it cannot be mistaken for a stored 0.
        auto number = [&](const char* key) {
            const KQValue v = stored(key);
            return v.isNumber() ? std::optional<uint64_t>(v.unsignedValue()) : std::nullopt;
        };
        EXPECT_EQ(number(VXDevicePropertyPairingCompatibilityVersion), c.pairing);
        EXPECT_EQ(number(VXDevicePropertyMaxPairingCompatibilityVersion), c.max);
        EXPECT_EQ(number(VXDevicePropertyMinPairingCompatibilityVersion), c.min);
        // The marketing version belongs to the system the watch had before, so it is dropped when
        // the maximum changes and kept when it does not.
        EXPECT_EQ(stored(VXDevicePropertyMarketingVersion).isNil(), c.marketingRemoved);
        // The build is written in each row, including those where no maximum was reported.
        EXPECT_EQ(stored(VXDevicePropertySystemBuildVersion).stringValue(), "1A1");
    }
}

TEST_F(VXPairingDaemonPropertiesTest, ANewWatchBuildAsksForTheUpdatedAlertOnce) {
    startWithPeer();
    // Only the build is set, and the completion is null, which the method has to accept.
    auto report = [&](const std::string& build) {
        QLXDeviceProperties properties;
        properties.productBuildVersion = build;
        auto qlx = VXImmutableQLXDevice::initWithQLXDevice(
            QLXDevice::initWithBluetoothIdentifier(watch, "service", properties, {}));
        onDaemonQueue([&] { daemon->_updatePairedDevicePropertiesFromQLXDeviceCompletion(qlx, nullptr); });
    };
    // The first build is the baseline and is cleared from the records. After it, "2B2" is a change
    // once; the repeat equals the remembered build and must not bring the alert back.
    report("1A1");
    log().clear();
    neighbours->alertCalls.clear();
    report("2B2");
    report("2B2");
    EXPECT_EQ(std::count(neighbours->alertCalls.begin(), neighbours->alertCalls.end(), "reset PairedWatchWasUpdated"), 1);
    // The remembered build lives in the machine's state. It is what a later report is compared
    // with, so it has to move on to the new build.
    EXPECT_EQ(machine->state()->remoteDeviceBuild(), std::optional<std::string>("2B2"));
}

// Enabling has three effects: the neighbour switches the daemons on, the framework is asked to
// redeliver messages, and the machine gets its event. Redelivery matters because messages may have
// come in while the daemons were off.
TEST_F(VXPairingDaemonPropertiesTest, EnablingTheDaemonsRedeliversThenTellsTheMachine) {
    startWithPeer();
    log().clear();
    neighbours->daemonsEnabled.clear();
    onDaemonQueue([&] { daemon->enableDaemons(); });
    EXPECT_EQ(neighbours->daemonsEnabled, std::vector<bool>{true});
    const auto journal = QLXDeviceLinkTesting::journal();
    // The journal holds one line per framework call, so the name is searched for inside the line
    // rather than compared with the whole of it.
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const std::string& line) {
        return line.find("QLXLocalPairingRedeliverMessages") != std::string::npos;
    }));
    EXPECT_TRUE(log().contains("daemonsEnabled"));
}

}  // namespace
