// What the daemon publishes: notification states, the active watch's chip
// ID, the mirror, the compatibility state and the status written into the
// active device's record.

#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/store/VXLocalPropertyMonitor.h"
#include "registry/store/VXTwinSyncAdvisor.h"

namespace {

class VXPairingDaemonPublicationTest : public VXPairingDaemonTest {
protected:
    // Whether `name` was posted since the watcher was made or last asked.
    struct Watcher {
        int token;
        bool posted() {
            bool changed = false;
            KQKelpra::check(token, &changed);
            return changed;
        }
    };
    Watcher watch(const std::string& name) { return {KQKelpra::registerCheck(name)}; }

    void setProperty(const KQUUID& pairingID, const char* key, KQValue value) {
        auto diff = VXDeviceCollectionDiff::initWithDevice(
            pairingID, {{key, VXDevicePropertyDiffType::setValue(std::move(value))}}, VXDiffChangeType::Add);
        daemon->grabHistoryWithWriteBlock(
            [&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
    }
};

TEST_F(VXPairingDaemonPublicationTest, NotificationStatesSkipAnUnchangedValueUnlessAlwaysPosted) {
    start();
    const std::string name = "com.orvane.test.state";
    const int token = daemon->getNotifyTokenWithName(name);
    ASSERT_NE(token, -1);
    auto watcher = watch(name);
    daemon->updateNotifyTokenWithValueWithNotificationNameAlwaysPost(token, 7, name, false);
    EXPECT_TRUE(watcher.posted());
    EXPECT_EQ(daemon->readNotifyToken(token), 7u);
    daemon->updateNotifyTokenWithValueWithNotificationNameAlwaysPost(token, 7, name, false);
    EXPECT_FALSE(watcher.posted());
    EXPECT_TRUE(log().contains("Skipping token com.orvane.test.state update, looks like it is already set to value 7"));
    daemon->updateNotifyTokenWithValueWithNotificationName(token, 7, name);
    EXPECT_TRUE(watcher.posted());

    daemon->updateNotifyTokenWithValueWithNotificationName(-1, 7, name);
    EXPECT_TRUE(log().containsLine("Can't update token com.orvane.test.state, == INVALID_NOTIFY_TOKEN"));
    EXPECT_EQ(daemon->readNotifyToken(-1), 0u);
    EXPECT_EQ(daemon->getNotifyTokenWithName(""), -1);
    EXPECT_TRUE(log().containsLine("Failed to get notify token for "));
}

TEST_F(VXPairingDaemonPublicationTest, TheSameChipIDPostsOnceButIsStoredAndHandedOnEachTime) {
    start();
    auto watcher = watch(VXPairingDaemon::kActiveDeviceChipIDNotification);
    daemon->broadcastActiveDeviceChipIDFrom(KQValue(uint64_t(0x1301)), "test");
    EXPECT_TRUE(watcher.posted());
    EXPECT_TRUE(log().containsLine("ChipID 4865 broadcast from test"));
    EXPECT_EQ(daemon->chipIDOfActiveDevice(), std::optional<uint64_t>(0x1301));
    EXPECT_EQ(VXLocalPropertyMonitor::remoteDeviceChipIDNumber().unsignedValue(), 0x1301u);

    VXLocalPropertyMonitor::init()->setRemoteDeviceChipIDNumber(KQValue(1));
    log().clear();
    daemon->broadcastActiveDeviceChipIDFrom(KQValue(uint64_t(0x1301)), "again");
    EXPECT_FALSE(watcher.posted());
    EXPECT_FALSE(log().contains("broadcast from again"));
    EXPECT_EQ(VXLocalPropertyMonitor::remoteDeviceChipIDNumber().unsignedValue(), 0x1301u);

    daemon->broadcastActiveDeviceChipIDFrom(KQValue("8302"), "a string");
    EXPECT_FALSE(watcher.posted());
    EXPECT_EQ(daemon->chipIDOfActiveDevice(), std::optional<uint64_t>(0x1301));
}

TEST_F(VXPairingDaemonPublicationTest, TheStartUpStepRunsInOrderAndPublishesTheActiveWatchsChip) {
    start();
    const KQUUID watch = seed({"Watch", true, true, false});
    setProperty(watch, VXDevicePropertyChipID, KQValue(uint64_t(0xB2D6)));
    // The new active watch's reactions (migration set-up among them) run first; the chip is then forgotten.
    runUntilIdle();
    daemon->setChipIDOfActiveDevice(std::nullopt);
    runUntilIdle();
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry", "maxPairingCompatibilityVersion", 13);
    VXPairingCompatibilityVersionInfo::systemVersions()->setPairingCompatibilityVersion(-1);
    log().clear();
    onDaemonQueue([&] { EXPECT_TRUE(daemon->pairingCompatibilityVersionInitWithCollection(daemon->collection())); });
    // The legacy version first (no machine: 4), then the chip, then the override lines.
    EXPECT_EQ(VXPairingCompatibilityVersionInfo::systemVersions()->pairingCompatibilityVersion(), 4);
    const size_t chip = logIndexOf("ChipID 45782 broadcast from Init from active device in device collection");
    const size_t overrides = logIndexOf("Local compatibility versions have been overridden via defaults");
    EXPECT_LT(chip, overrides);
    EXPECT_LT(overrides, log().texts().size());
    uint64_t state = 0;
    KQKelpra::getState(KQKelpra::registerCheck(VXPairingDaemon::kActiveDeviceChipIDNotification), &state);
    EXPECT_EQ(state, 0xB2D6u);
}

TEST_F(VXPairingDaemonPublicationTest, TheMirrorIsReplacedWholeOnTheDaemonQueue) {
    start();
    const KQUUID first = seed({"First", true, true, false});
    const KQUUID second = seed({"Second", false, false, false});
    const KQUUID firstBT = KQUUID::random();
    setProperty(first, VXDevicePropertyBluetoothIdentifier, KQValue(firstBT));
    setProperty(second, VXDevicePropertyBluetoothIdentifier, KQValue("not a uuid"));
    // Every registry change rebuilds the mirror.
    runUntilIdle();
    EXPECT_TRUE(daemon->mirrorOfIsPaired());
    EXPECT_EQ(daemon->mirrorOfActiveDeviceID(), std::optional<KQUUID>(first));
    EXPECT_EQ(daemon->bluetoothIDToPairingID(), (std::map<KQUUID, KQUUID>{{firstBT, first}}));
    onDaemonQueue([&] {
        auto mirrored = daemon->mirrorOfActiveDevice();
        ASSERT_NE(mirrored, nullptr);
        EXPECT_EQ(mirrored->valueForProperty(VXDevicePropertyName).stringValue(), "First");
    });

    daemon->updateMirrorWithCollection(VXDeviceCollection::init());
    // Nothing changes before the daemon queue runs.
    EXPECT_TRUE(daemon->mirrorOfIsPaired());
    runUntilIdle();
    EXPECT_FALSE(daemon->mirrorOfIsPaired());
    EXPECT_EQ(daemon->mirrorOfActiveDeviceID(), std::nullopt);
    EXPECT_TRUE(daemon->bluetoothIDToPairingID().empty());
    onDaemonQueue([&] { EXPECT_EQ(daemon->mirrorOfActiveDevice(), nullptr); });
}

TEST_F(VXPairingDaemonPublicationTest, ThePublishedCompatibilityState) {
    struct Case {
        const char* name;
        std::optional<VXPairedDeviceRegistryStatusCode> vote;
        bool invalidated;
        bool deviceID;
        std::optional<std::string> stateName;
        uint16_t expected;
    };
    const std::vector<Case> cases = {
        {"paired", std::nullopt, false, true, "paired", 4},
        {"configure", std::nullopt, false, true, "configure", 3},
        {"a stored 0 gives 1", std::nullopt, false, true, "unpaired", 1},
        {"unpairing", VXPairedDeviceRegistryStatusCodeUnpairing, false, true, "paired", 0},
        {"switching", VXPairedDeviceRegistryStatusCodeSwitching, false, true, "paired", 0},
        {"invalidated", std::nullopt, true, true, "paired", 0},
        {"no device ID", std::nullopt, false, false, "paired", 0},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<KWVeskaRegistryStatusCodeVote> vote;
        if (c.vote) onDaemonQueue([&] { vote = neighbours->election->newStatusCodeVote(*c.vote); });
        auto machine = machineIn(c.stateName);
        machine->setInvalidated(c.invalidated);
        if (c.deviceID) machine->state()->setDeviceID(KQUUID::random());
        log().clear();
        EXPECT_EQ(daemon->compatibilityState(), c.expected);
        EXPECT_EQ(log().contains("compatibilityState: Returning VXCompatibilityStateInvalid"), c.expected == 0);
        if (vote) onDaemonQueue([&] { vote->invalidate(); });
        vote.reset();
    }
}

TEST_F(VXPairingDaemonPublicationTest, AStateChangeWritesTheStatusOnlyWithAnActiveDeviceThenTellsTheAdvisor) {
    start();
    auto machine = machineIn("configure");
    machine->state()->setDeviceID(KQUUID::random());
    auto token = daemon->changeToken();
    bool done = false;
    onDaemonQueue([&] { daemon->notifyStateChangedWithCompletion([&] { done = true; }); });
    EXPECT_TRUE(done);
    EXPECT_EQ(daemon->changeToken(), token);
    EXPECT_EQ(VXTwinSyncAdvisor::sharedInstance()->compatibilityState(), 3);

    const KQUUID watch = seed({"Watch", true, true, false});
    runUntilIdle();
    machine->state()->setCurrentStateName("paired");
    done = false;
    onDaemonQueue([&] { daemon->notifyStateChangedWithCompletion([&] { done = true; }); });
    EXPECT_TRUE(done);
    auto device = daemon->collection()->objectForKeyedSubscript(watch);
    ASSERT_NE(device, nullptr);
    const auto expected = VXMutableDevice::diffsToSetStatusCode(VXPairedDeviceRegistryStatusCodeReady, 4);
    for (const auto& [key, diff] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(device->valueForProperty(key), diff->value());
    }
    EXPECT_EQ(VXTwinSyncAdvisor::sharedInstance()->compatibilityState(), 4);
    EXPECT_LT(logIndexOf("_saveVXState"), logIndexOf("QLXSetTrafficMode"));
}

TEST_F(VXPairingDaemonPublicationTest, ReadyRunsTheSwitchRepairAndThenTheIdleSettle) {
    start();
    EXPECT_TRUE(daemon->alreadyRepairedTheSwitch());
    EXPECT_LT(logIndexOf("onIdleSettleState"), log().texts().size());
}

}  // namespace
