// The reactions to registry changes, the incompatibility alert and the
// sharing-folder removal.

#include <filesystem>
#include <fstream>

#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/notify/KQKelpra.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXRecoveryManager.h"
#include "registry/store/VXTwinSyncAdvisor.h"

namespace {

namespace fs = std::filesystem;

class VXPairingDaemonHistoryTest : public VXPairingDaemonTest {
protected:
    void SetUp() override {
        VXPairingDaemonTest::SetUp();
        for (const char* name : {VXPairedDeviceRegistryDeviceDidPairKelpraNotification,
                                 VXPairedDeviceRegistryDeviceDidUnpairKelpraNotification,
                                 VXPairedDeviceRegistryPairedDeviceDidChangeVersionKelpraNotification,
                                 VXPairedDeviceRegistryPairedDeviceDidChangeCapabilitiesKelpraNotification,
                                 VXPairedDeviceRegistryDeviceIsPairingLinkIsUpKelpraNotification,
                                 VXPairedDeviceRegistryRemoteUnpairingBeginningKelpraNotification})
            watchers[name] = KQKelpra::registerCheck(name);
    }
    // Sets properties of one device (nil removes) and lets every reaction run.
    void change(const KQUUID& pairingID, std::vector<std::pair<const char*, KQValue>> properties) {
        VXDevicePropertyDiffs diffs;
        for (auto& [key, value] : properties)
            diffs[key] = value.isNil() ? VXDevicePropertyDiffType::remove()
                                       : VXDevicePropertyDiffType::setValue(std::move(value));
        auto diff = VXDeviceCollectionDiff::initWithDevice(pairingID, std::move(diffs), VXDiffChangeType::Add);
        daemon->grabHistoryWithWriteBlock(
            [&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
        runUntilIdle();
    }
    // The notifications posted since the last call.
    std::set<std::string> posted() {
        std::set<std::string> names;
        for (auto& [name, token] : watchers) {
            bool changed = false;
            KQKelpra::check(token, &changed);
            if (changed) names.insert(name);
        }
        return names;
    }
    std::map<std::string, int> watchers;
};

TEST_F(VXPairingDaemonHistoryTest, TheReactionsToEachWatchedProperty) {
    start();
    const KQUUID watch = seed({"Watch"});
    runUntilIdle();
    posted();
    using Names = std::set<std::string>;

    struct Step {
        const char* name;
        std::vector<std::pair<const char*, KQValue>> properties;
        Names notifications;
        const char* logLine;
    };
    const std::vector<Step> steps = {
        {"compatibility 3 while pairing", {{VXDevicePropertyCompatibilityState, 3}},
         {VXPairedDeviceRegistryDeviceIsPairingLinkIsUpKelpraNotification}, nullptr},
        {"paired", {{VXDevicePropertyIsPaired, true}}, {VXPairedDeviceRegistryDeviceDidPairKelpraNotification},
         "startMigration"},
        {"compatibility 3 once paired", {{VXDevicePropertyCompatibilityState, 3}}, {}, nullptr},
        {"unpaired after a failed pairing",
         {{VXDevicePropertyLastPairingError, "error"}, {VXDevicePropertyIsPaired, false}}, {}, nullptr},
        {"paired again", {{VXDevicePropertyLastPairingError, KQValue()}, {VXDevicePropertyIsPaired, true}},
         {VXPairedDeviceRegistryDeviceDidPairKelpraNotification}, nullptr},
        {"unpaired", {{VXDevicePropertyIsPaired, false}}, {VXPairedDeviceRegistryDeviceDidUnpairKelpraNotification},
         nullptr},
        {"a new build", {{VXDevicePropertySystemBuildVersion, "2B2"}},
         {VXPairedDeviceRegistryPairedDeviceDidChangeVersionKelpraNotification}, nullptr},
        {"the build removed", {{VXDevicePropertySystemBuildVersion, KQValue()}},
         {VXPairedDeviceRegistryPairedDeviceDidChangeVersionKelpraNotification}, nullptr},
        {"capabilities", {{VXDevicePropertyCapabilities, KQArray{"x"}}},
         {VXPairedDeviceRegistryPairedDeviceDidChangeCapabilitiesKelpraNotification}, nullptr},
        {"remote unpairing", {{VXDevicePropertyRemoteUnpairingStarted, true}},
         {VXPairedDeviceRegistryRemoteUnpairingBeginningKelpraNotification}, nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        log().clear();
        change(watch, step.properties);
        EXPECT_EQ(posted(), step.notifications);
        if (step.logLine) {
            EXPECT_TRUE(log().contains(step.logLine));
        }
    }
    EXPECT_EQ(std::count(neighbours->calls.begin(), neighbours->calls.end(), "clearFlag"), 2);

    const KQUUID bluetoothID = KQUUID::random();
    change(watch, {{VXDevicePropertyBluetoothIdentifier, bluetoothID}});
    EXPECT_EQ(daemon->bluetoothIDToPairingID().at(bluetoothID), watch);
}

TEST_F(VXPairingDaemonHistoryTest, ANewActiveWatchIsPublishedRelabelsTheRecoveryAndGetsTheMarker) {
    start();
    const auto pairing = holdIdleSettle();
    const KQUUID watch = seed({"Watch", true, false, false});
    change(watch, {{VXDevicePropertyChipID, uint64_t(0x1301)}, {VXDevicePropertyCompatibilityState, 4}});
    auto recovery = VXRecoveryManager::init();
    recovery->setDeviceID(KQUUID::random());
    daemon->setActiveRecoveryManager(recovery);
    daemon->setCompletedCheckForMigratableDevices(true);
    neighbours->trackerNormal.clear();
    log().clear();
    change(watch, {{VXDevicePropertyIsActive, true}});
    EXPECT_TRUE(log().containsLine("ChipID 4865 broadcast from New device became active"));
    EXPECT_EQ(recovery->deviceID(), std::optional<KQUUID>(watch));
    EXPECT_TRUE(daemon->hasClassAFile());
    EXPECT_EQ(neighbours->trackerNormal, std::vector<KQUUID>{watch});

    // On the active watch a chip change is published, and a normal state is reported.
    log().clear();
    change(watch, {{VXDevicePropertyChipID, uint64_t(0xB2E8)}, {VXDevicePropertyCompatibilityState, 2}});
    EXPECT_TRUE(log().containsLine("ChipID 45800 broadcast from chipID property change in active device"));
    change(watch, {{VXDevicePropertyCompatibilityState, 4}});
    EXPECT_EQ(neighbours->trackerNormal, (std::vector<KQUUID>{watch, watch}));
}

TEST_F(VXPairingDaemonHistoryTest, AnotherRecordWithTheSameMACAddressIsUnpairedLater) {
    start();
    const KQUUID older = seed({"Older", true, false, false});
    const KQUUID unrelated = seed({"Unrelated", true, false, false});
    const KQUUID newer = seed({"Newer"});
    change(older, {{VXDevicePropertyBluetoothMACAddress, "aa:bb"}});
    change(unrelated, {{VXDevicePropertyBluetoothMACAddress, "cc:dd"}});
    log().clear();
    change(newer, {{VXDevicePropertyBluetoothMACAddress, "aa:bb"}});
    EXPECT_EQ(log().count("unpair requested for [" + older.UUIDString() + "] reason 0 later 1"), 1u);
    // The record that reported the address and one with another address are left alone.
    EXPECT_FALSE(log().contains("unpair requested for [" + newer.UUIDString() + "]"));
    EXPECT_FALSE(log().contains("unpair requested for [" + unrelated.UUIDString() + "]"));
    EXPECT_EQ(log().count("unpair requested for ["), 1u);
}

TEST_F(VXPairingDaemonHistoryTest, TheTwinSyncAdvisorIsToldOnlyOfAPairedUnarchivedActiveWatch) {
    start({{"Watch", true, true, false}});
    const KQUUID watch = seeded.front();
    const auto pairing = holdIdleSettle();  // the settle would unpair or re-activate what the cases set up
    struct Case {
        const char* name;
        bool paired, archived, told;
    };
    const Case cases[] = {
        {"archived", true, true, false},
        {"paired again", true, false, true},
        {"not paired", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        change(watch, {{VXDevicePropertyIsPaired, c.paired}, {VXDevicePropertyIsArchived, c.archived}});
        EXPECT_EQ(VXTwinSyncAdvisor::sharedInstance()->activeDeviceID(),
                  c.told ? std::optional<KQUUID>(watch) : std::nullopt);
    }
}

TEST_F(VXPairingDaemonHistoryTest, TheIncompatibilityAlertFollowsThePairedWatches) {
    start();
    ASSERT_FALSE(neighbours->alertsEnabled.empty());
    EXPECT_EQ(neighbours->alertsEnabled.back(), (std::pair<bool, std::string>{false, "PairedWatchIsIncompatible"}));
    const KQUUID unpaired = seed({"Unpaired"});
    change(unpaired, {{VXDevicePropertyCompatibilityState, 2}});
    EXPECT_FALSE(neighbours->alertsEnabled.back().first);
    const KQUUID paired = seed({"Paired", true, true, false});
    change(paired, {{VXDevicePropertyCompatibilityState, 2}});
    EXPECT_TRUE(neighbours->alertsEnabled.back().first);
    change(paired, {{VXDevicePropertyCompatibilityState, 4}});
    EXPECT_FALSE(neighbours->alertsEnabled.back().first);
}

TEST_F(VXPairingDaemonHistoryTest, OnlyTheWatchsOwnStoreLosesItsSharingFolder) {
    start();
    const KQUUID watch = seed({"Watch", true, true, false});
    const std::string store = VXDataFilePaths::pathToPairingDataStore(watch);
    const std::string elsewhere = fs::path(store).parent_path().parent_path().string() + "/Elsewhere";
    for (const auto& folder : {store, elsewhere}) fs::create_directories(folder + "/com.orvane.sharing");

    daemon->_deleteSharingPathWithPairingID(watch);  // no stored path: nothing
    EXPECT_TRUE(fs::exists(store + "/com.orvane.sharing"));
    change(watch, {{VXDevicePropertyLocalPairingDataStorePath, elsewhere}});
    daemon->_deleteSharingPathWithPairingID(watch);
    EXPECT_TRUE(fs::exists(elsewhere + "/com.orvane.sharing"));
    EXPECT_TRUE(log().contains("is not its pairing store"));
    change(watch, {{VXDevicePropertyLocalPairingDataStorePath, store + "/../" + watch.UUIDString()}});
    daemon->_deleteSharingPathWithPairingID(watch);
    EXPECT_FALSE(fs::exists(store + "/com.orvane.sharing"));
    EXPECT_TRUE(fs::exists(store));
}

}  // namespace
