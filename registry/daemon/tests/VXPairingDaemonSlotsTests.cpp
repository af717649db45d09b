// The active and paired slots: parking, loading, clearing, deleting, the
// slot part of a switch and the nuke.

#include <filesystem>

#include "platform/prefs/KQPreferences.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"

namespace fs = std::filesystem;

namespace {

std::string machinePath(const std::optional<KQUUID>& slot) {
    return VXDataFilePaths::pathToVeskaRegistryHistoryActiveStateMachineFile(slot);
}
std::string recoveryPath(const std::optional<KQUUID>& slot) {
    return VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(slot);
}

class VXPairingDaemonSlotsTest : public VXPairingDaemonTest {
protected:
    // A live pair for `deviceID` in `stateName`, its manager holding a step at the active slot's path.
    void installLive(const std::optional<KQUUID>& deviceID, const std::string& stateName = "paired") {
        auto live = VXStateMachine::init();
        live->state()->setCurrentStateName(stateName);
        if (deviceID) live->state()->setDeviceID(*deviceID);
        auto manager = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(recoveryPath(std::nullopt),
                                                                                    deviceID, "test");
        manager->addRecoveryStep(VXRecoveryStepDeleteAccounts::init());
        onDaemonQueue([&] { daemon->_switchToStateMachineAndRecoveryManagerWithBlock(live, manager, nullptr); });
    }
    std::optional<bool> switchSlot(const std::optional<KQUUID>& target) {
        std::optional<bool> answer;
        onDaemonQueue([&] { daemon->switchStateMachineWithCompletion(target, [&](bool ok) { answer = ok; }); });
        return answer;
    }
    static bool exists(const std::string& path) { return fs::exists(path); }

    // Every nuke releases the unpair assertion and the Unpairing vote; only store mode keeps the slot files.
    void nuke(bool store) {
        KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry", "store", KQValue(store));
        start({{"Watch", true}});
        const KQUUID watch = seeded[0];
        auto parked = VXStateMachine::init();
        parked->state()->setDeviceID(watch);
        seedActiveSlot(parked, watch);
        std::optional<std::string> assertion;
        KQQueue::main()->async([&] {
            assertion = VXActiveDeviceAssertionManager::sharedInstance()->takeAssertionForPairingIDRequestorPIDProcessName(
                watch, 0, "unpair");
        });
        runUntilIdle();
        ASSERT_TRUE(assertion);
        std::shared_ptr<KWVeskaRegistryStatusCodeVote> vote;
        bool done = false;
        onDaemonQueue([&] {
            daemon->setUnpairAssertion(assertion);
            vote = neighbours->election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing);
            daemon->setRecoveryStatusCodeVote(vote);
            daemon->nukeCompletion(watch, [&] { done = true; });
        });
        EXPECT_TRUE(done);
        EXPECT_FALSE(daemon->unpairAssertion());
        EXPECT_FALSE(VXActiveDeviceAssertionManager::sharedInstance()->hasActiveAssertion());
        EXPECT_TRUE(vote->invalidated());
        EXPECT_EQ(daemon->recoveryStatusCodeVote(), nullptr);
        EXPECT_NE(daemon->statusCode(), VXPairedDeviceRegistryStatusCodeUnpairing);
        EXPECT_EQ(exists(machinePath(watch)), store);
        EXPECT_EQ(exists(recoveryPath(watch)), store);
        EXPECT_EQ(daemon->collection()->objectForKeyedSubscript(watch) != nullptr, store);
        EXPECT_FALSE(daemon->activeMachine()->state()->deviceID());
    }
};

TEST_F(VXPairingDaemonSlotsTest, WhetherToParkAndWhetherToSwitchFollowTheMachine) {
    start();
    struct Case {
        std::optional<std::string> state;
        bool withDeviceID, invalidated, save, okay;
    };
    const Case cases[] = {
        {"paired", true, false, true, true},
        {"paired", false, false, false, true},
        {"paired", true, true, false, true},
        {"configure", true, false, false, false},             // busy mid-pairing
        {"bluetoothAdvertising", true, false, false, true},   // busy, but pairing may restart
        {std::nullopt, true, false, false, true},             // nothing started yet
        {"configure", true, true, false, true},               // an invalidated machine never holds a switch
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state.value_or("none") + (c.invalidated ? " invalidated" : ""));
        auto m = VXStateMachine::init();
        if (c.state) m->state()->setCurrentStateName(*c.state);
        if (c.withDeviceID) m->state()->setDeviceID(KQUUID::random());
        m->setInvalidated(c.invalidated);
        bool save = false, okay = false;
        onDaemonQueue([&] {
            daemon->setActiveMachine(m);
            save = daemon->shouldSaveActiveSlot();
            okay = daemon->okayToSwitchActiveSlot();
        });
        EXPECT_EQ(save, c.save);
        EXPECT_EQ(okay, c.okay);
    }
}

TEST_F(VXPairingDaemonSlotsTest, OnlyAPairedPairWithAWatchIsParkedAndNoWatchAnswersNo) {
    start();
    const KQUUID watch = KQUUID::random();
    installLive(watch, "configure");
    bool parked = false;
    onDaemonQueue([&] { parked = daemon->saveActiveSlotToPairedSlot(); });
    EXPECT_TRUE(parked);
    EXPECT_TRUE(log().contains("Not saving active slot (unpaired)"));
    EXPECT_FALSE(exists(machinePath(watch)));

    installLive(watch);
    onDaemonQueue([&] { parked = daemon->saveActiveSlotToPairedSlot(); });
    EXPECT_TRUE(parked);
    EXPECT_TRUE(exists(machinePath(watch)));
    EXPECT_TRUE(exists(recoveryPath(watch)));
    EXPECT_EQ(daemon->activeRecoveryManager()->recoveryStepsPath(), recoveryPath(watch));

    // Paired, but neither the machine nor the manager names a watch.
    auto nameless = VXStateMachine::init();
    nameless->state()->setCurrentStateName("paired");
    onDaemonQueue([&] {
        daemon->_switchToStateMachineAndRecoveryManagerWithBlock(nameless, VXRecoveryManager::init(), nullptr);
    });
    onDaemonQueue([&] { parked = daemon->shouldSaveActiveSlot(); });
    EXPECT_FALSE(parked);
}

TEST_F(VXPairingDaemonSlotsTest, AFailedParkRemovesTheParkedFilesButKeepsTheLiveSteps) {
    start();
    const KQUUID watch = KQUUID::random();
    installLive(watch);
    // The machine's archive cannot be written where a folder stands.
    fs::create_directories(machinePath(watch));
    bool parked = true;
    onDaemonQueue([&] { parked = daemon->saveActiveSlotToPairedSlot(); });
    EXPECT_FALSE(parked);
    EXPECT_TRUE(log().contains("Failed to write active slot to paired slot for pairingID"));
    EXPECT_FALSE(exists(machinePath(watch)));
    EXPECT_FALSE(exists(recoveryPath(watch)));
    EXPECT_EQ(daemon->activeRecoveryManager()->recoveryStepsPath(), recoveryPath(std::nullopt));
    EXPECT_TRUE(exists(recoveryPath(std::nullopt)));
    EXPECT_TRUE(daemon->activeRecoveryManager()->containsSteps());
    // A switch away is refused and leaves the live pair as it was.
    fs::create_directories(machinePath(watch));
    auto live = daemon->activeMachine();
    EXPECT_EQ(switchSlot(KQUUID::random()), std::optional<bool>(false));
    EXPECT_EQ(daemon->activeMachine(), live);
    EXPECT_TRUE(log().contains("Calling completion (failure)"));
}

TEST_F(VXPairingDaemonSlotsTest, DeletingASlotRemovesItsFilesItsStoreAndItsRecord) {
    start({{"Watch", true}});
    const KQUUID watch = seeded[0];
    auto parked = VXStateMachine::init();
    parked->state()->setDeviceID(watch);
    seedActiveSlot(parked, watch);
    ASSERT_TRUE(exists(machinePath(watch)) && exists(recoveryPath(watch)));
    bool done = false;
    onDaemonQueue([&] { daemon->deleteSlotWithPairingIDWithCompletion(watch, [&] { done = true; }); });
    EXPECT_TRUE(done);
    EXPECT_FALSE(exists(machinePath(watch)));
    EXPECT_FALSE(exists(recoveryPath(watch)));
    EXPECT_EQ(neighbours->deletedStores, std::vector<std::string>{watch.UUIDString()});
    EXPECT_EQ(daemon->collection()->objectForKeyedSubscript(watch), nullptr);
}

TEST_F(VXPairingDaemonSlotsTest, ClearingInstallsAFreshMachineAndAnEmptyManagerInOrder) {
    start();
    installLive(KQUUID::random());
    auto old = daemon->activeMachine();
    auto oldManager = daemon->activeRecoveryManager();
    neighbours->tethra->calls.clear();
    log().clear();
    std::optional<bool> cleared;
    onDaemonQueue([&] { daemon->clearActiveSlotWithCompletion([&](bool ok) { cleared = ok; }); });
    EXPECT_EQ(cleared, std::optional<bool>(true));
    auto fresh = daemon->activeMachine();
    ASSERT_NE(fresh, old);
    EXPECT_TRUE(old->invalidated());
    EXPECT_FALSE(fresh->state()->deviceID());
    EXPECT_EQ(fresh->delegate(), std::static_pointer_cast<VXStateMachineDelegate>(daemon));
    EXPECT_EQ(neighbours->tethra->machine, fresh);
    auto manager = daemon->activeRecoveryManager();
    ASSERT_NE(manager, oldManager);
    EXPECT_FALSE(manager->containsSteps());
    EXPECT_EQ(oldManager->delegate(), nullptr);
    EXPECT_EQ(manager->delegate(), std::static_pointer_cast<VXRecoveryManagerDelegate>(daemon));
    EXPECT_EQ(manager->delegateQueue(), VXQueue::registryDaemonQueue()->queue());
    // Installed, the Bluetooth state brought up to date, then prepared.
    const size_t install = logIndexOf("_switchToStateMachine: setting _activeRecoveryManager=");
    const size_t bluetooth = logIndexOf("-[VXPairingDaemon updateFromBTState]: trace");
    const size_t prepared = logIndexOf("-[VXPairingDaemon initializeStateMachineWithBlock:]: trace");
    const size_t answered = logIndexOf("clearActiveSlotWithCompletion: Calling completion (success)");
    EXPECT_LT(install, bluetooth);
    EXPECT_LT(bluetooth, prepared);
    EXPECT_LT(prepared, answered);
    EXPECT_LT(answered, log().texts().size());
}

TEST_F(VXPairingDaemonSlotsTest, ASlotLoadsOnlyTogetherWithAManagerThatHoldsSteps) {
    start();
    const KQUUID watch = KQUUID::random();
    enum class Steps { Active, Watch, None };
    struct Case {
        const char* name;
        bool machineNamesWatch;
        Steps steps;
        bool machineFile;
        bool loads;
    };
    const Case cases[] = {
        {"active steps, nameless machine", false, Steps::Active, true, true},
        {"the watch's own steps", true, Steps::Watch, true, true},
        {"no steps at all", true, Steps::None, true, false},
        {"steps but no machine", false, Steps::Active, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& path : {machinePath(std::nullopt), recoveryPath(std::nullopt), recoveryPath(watch)}) {
            fs::remove_all(path);
        }
        auto stored = VXStateMachine::init();
        stored->state()->setCurrentStateName("paired");
        if (c.machineNamesWatch) stored->state()->setDeviceID(watch);
        if (c.machineFile) {
            ASSERT_TRUE(VXDataFileHelpers::archiveStateMachine(std::nullopt, stored));
        }
        if (c.steps != Steps::None) {
            const auto at = c.steps == Steps::Active ? std::optional<KQUUID>() : std::optional<KQUUID>(watch);
            VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(recoveryPath(at), watch, "test")
                ->addRecoveryStep(VXRecoveryStepDeleteAccounts::init());
        }
        auto before = daemon->activeMachine();
        std::optional<bool> loaded;
        onDaemonQueue([&] {
            daemon->movePairedSlotToActiveSlotWithPairingIDWithCompletion(std::nullopt, [&](bool ok) { loaded = ok; });
        });
        EXPECT_EQ(loaded, std::optional<bool>(c.loads));
        if (c.loads) {
            EXPECT_NE(daemon->activeMachine(), before);
            EXPECT_TRUE(daemon->activeRecoveryManager()->containsSteps());
        } else {
            EXPECT_EQ(daemon->activeMachine(), before);
        }
    }
}

TEST_F(VXPairingDaemonSlotsTest, SwitchingParksTheLivePairAndLoadsTheTarget) {
    start({{"Here", true, true}, {"There", true}});
    const KQUUID here = seeded[0], there = seeded[1];
    installLive(here);
    log().clear();
    // Already there: nothing moves.
    EXPECT_EQ(switchSlot(here), std::optional<bool>(true));
    EXPECT_TRUE(log().contains("Been asked to switch but we're already there"));
    EXPECT_FALSE(exists(machinePath(here)));

    auto target = VXStateMachine::init();
    target->state()->setCurrentStateName("paired");
    target->state()->setDeviceID(there);
    seedActiveSlot(target, there);
    EXPECT_EQ(switchSlot(there), std::optional<bool>(true));
    EXPECT_EQ(daemon->activeMachine()->state()->deviceID(), std::optional<KQUUID>(there));
    EXPECT_TRUE(exists(machinePath(here)));
    EXPECT_TRUE(exists(recoveryPath(here)));
    // The target's parked files stay until the next park.
    EXPECT_TRUE(exists(machinePath(there)));

    // To no watch: a fresh, unpaired pair.
    EXPECT_EQ(switchSlot(std::nullopt), std::optional<bool>(true));
    EXPECT_FALSE(daemon->activeMachine()->state()->deviceID());
    EXPECT_FALSE(daemon->activeRecoveryManager()->containsSteps());
}

TEST_F(VXPairingDaemonSlotsTest, ATargetWithoutStepsIsNukedAndTheSwitchFails) {
    start();
    const auto pairing = holdIdleSettle();
    const KQUUID broken = seed({"Broken", true});
    runUntilIdle();
    fs::remove(recoveryPath(broken));
    auto parked = VXStateMachine::init();
    parked->state()->setCurrentStateName("paired");
    parked->state()->setDeviceID(broken);
    ASSERT_TRUE(VXDataFileHelpers::archiveStateMachine(broken, parked));
    EXPECT_EQ(switchSlot(broken), std::optional<bool>(false));
    EXPECT_TRUE(log().contains("Calling completion (failure- could not find state machine"));
    EXPECT_TRUE(log().contains("Nuking device " + broken.UUIDString()));
    EXPECT_EQ(daemon->collection()->objectForKeyedSubscript(broken), nullptr);
    EXPECT_FALSE(exists(machinePath(broken)));
}

TEST_F(VXPairingDaemonSlotsTest, ANukeRemovesTheWatchAndItsSlotAndReleasesTheUnpairHolds) { nuke(false); }

TEST_F(VXPairingDaemonSlotsTest, ANukeInStoreModeKeepsTheSlotFilesButStillReleasesTheUnpairHolds) { nuke(true); }

}  // namespace
