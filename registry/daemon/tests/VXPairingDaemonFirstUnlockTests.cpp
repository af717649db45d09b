// The first unlock, the device-management restriction, the launch events,
// the normalisation of the watch-support daemons and the keychain-off marks.

#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/store/VXDataFileHistoryHelpersMigration.h"

namespace {

class VXPairingDaemonFirstUnlockTest : public VXPairingDaemonTest {
protected:
    KQValue stored(const KQUUID& pairingID, const char* key) {
        auto device = daemon->collection()->objectForKeyedSubscript(pairingID);
        return device ? device->valueForProperty(key) : KQValue();
    }
};

TEST_F(VXPairingDaemonFirstUnlockTest, TheFirstUnlockQueueIsReleasedOnceHoweverManyObserversWait) {
    KQDeviceTesting::setLockedSinceBoot();
    start();
    int ran = 0;
    VXQueue::firstUnlockQueue()->dispatchAsync([&] { ++ran; });
    onDaemonQueue([&] {
        daemon->startFirstUnlockQueueIfNotAlreadyUnlocked();
        daemon->startFirstUnlockQueueIfNotAlreadyUnlocked();
    });
    KQKelpra::post(VXPairingDaemon::kLockStatusNotification);
    runUntilIdle();
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(log().contains("First unlock notification received, unlock since boot status is 0"));

    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    KQKelpra::post(VXPairingDaemon::kLockStatusNotification);
    runUntilIdle();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(log().count("Resuming unlock queue..."), 1u);
    EXPECT_EQ(neighbours->trackerFirstUnlocked, 1);
    EXPECT_TRUE(daemon->isDeviceUnlocked());
    // Without the marker the lock status stays watched.
    EXPECT_TRUE(daemon->isObservingLockStatus());
}

TEST_F(VXPairingDaemonFirstUnlockTest, TheMarkerIsMadeOnceTheRestoreCheckRanAndThenTheLockStatusIsLeftAlone) {
    KQDeviceTesting::setLockedSinceBoot();
    start();
    daemon->setCompletedCheckForMigratableDevices(true);
    EXPECT_FALSE(VXDataFileHistoryHelpersMigration::hasClassAFile());
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_TRUE(daemon->hasClassAFile());
    EXPECT_TRUE(VXDataFileHistoryHelpersMigration::hasClassAFile());
    EXPECT_FALSE(daemon->isObservingLockStatus());
}

TEST_F(VXPairingDaemonFirstUnlockTest, ForbiddenWatchesAreUnpairedAtFirstUnlockAndOnALaterChange) {
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowPairedWatch, 2);
    start({{"Watch", true, true, false}});
    EXPECT_EQ(log().count("Recovering because reason 'watchRestrictionRG'"), 1u);
    EXPECT_EQ(log().count("event redisplayRunZizaziDialog"), 1u);  // only the first unlock's own, no re-show
    EXPECT_EQ(neighbours->alertResumes, 1);
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowPairedWatch, 1);
    runUntilIdle();
    EXPECT_EQ(log().count("Recovering because reason 'watchRestrictionRG'"), 1u);
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowPairedWatch, 2);
    runUntilIdle();
    EXPECT_EQ(log().count("Recovering because reason 'watchRestrictionRG'"), 2u);
}

TEST_F(VXPairingDaemonFirstUnlockTest, ADroppedControllerLeavesNoLockStatusOrDeviceManagementRegistration) {
    // More than one controller per process (tests, a restarted service) must not pile up registrations.
    start({{"Watch", true, true, false}});
    ASSERT_TRUE(daemon->isObservingLockStatus());
    const int lockStatusToken = daemon->lockStatusToken();
    std::weak_ptr<KQNotificationObserver> regalithObserver = daemon->regalithObserver();
    ASSERT_FALSE(regalithObserver.expired());
    std::weak_ptr<VXPairingDaemon> gone = daemon;
    stop();
    runUntilIdle();
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(KQKelpra::isValid(lockStatusToken));
    EXPECT_TRUE(regalithObserver.expired()) << "the default centre still holds the device-management observer";
}

TEST_F(VXPairingDaemonFirstUnlockTest, SetupDoneShowsTheLastUnpairAlertHalfAMinuteLaterUnlessDismissed) {
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry", "lastUnpairReason", int64_t(1));
    start();
    onDaemonQueue([&] { daemon->setLastUnpairAlertDismissed(false); });
    log().clear();
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, KQDictionary{{"Other", "x"}});
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, KQDictionary{{KQLaunchEventNameKey, VXPairingDaemon::kSetupDoneEvent}});
    runUntilIdle();
    EXPECT_EQ(log().count("Pathmate setup done notification received"), 1u);
    advance(29);
    EXPECT_FALSE(log().contains("Displaying run zizazi dialog #1"));
    advance(2);
    EXPECT_EQ(log().count("Displaying run zizazi dialog #1"), 1u);

    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, KQDictionary{{KQLaunchEventNameKey, VXPairingDaemon::kSetupDoneEvent}});
    runUntilIdle();
    onDaemonQueue([&] { daemon->setLastUnpairAlertDismissed(true); });
    advance(31);
    EXPECT_EQ(log().count("Displaying run zizazi dialog #1"), 1u);
}

TEST_F(VXPairingDaemonFirstUnlockTest, NormalisationRunsTheDaemonsExactlyForAPairedActiveWatchWithAPairingID) {
    struct Case {
        const char* name;
        bool paired;
        bool active;
        bool enabled;
    };
    // (The registry always stamps a device with its pairing ID, so "paired without one" cannot be stored.)
    const std::vector<Case> cases = {
        {"paired and active", true, true, true},
        {"paired, not active", true, false, false},
        {"active, not paired", false, true, false},
    };
    start();
    const auto pairing = holdIdleSettle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& id : daemon->collection()->allPairingIDs()) {
            auto removal = VXDeviceCollectionDiff::initWithDevice(id, {}, VXDiffChangeType::Remove);
            daemon->grabHistoryWithWriteBlock([&](const auto& h, const auto&) { return h->applyDiff(*removal) != nullptr; });
        }
        seed({"Watch", c.paired, c.active, false});
        runUntilIdle();
        neighbours->daemonsEnabled.clear();
        bool done = false;
        onDaemonQueue([&] { daemon->normalizeDaemonStateWithBlock([&] { done = true; }); });
        EXPECT_TRUE(done);
        EXPECT_EQ(neighbours->daemonsEnabled, std::vector<bool>{c.enabled});
    }
}

TEST_F(VXPairingDaemonFirstUnlockTest, TheBlockingNormalisationGivesUpAfterTenSeconds) {
    start();
    neighbours->holdDaemonsEnabled = true;
    bool returned = false;
    KQQueue::global()->async([&] {
        daemon->normalizeDaemonState();
        returned = true;
    });
    runUntilIdle();
    advance(9);
    EXPECT_FALSE(returned);
    advance(2);
    EXPECT_TRUE(returned);
}

TEST_F(VXPairingDaemonFirstUnlockTest, KeychainOffMarksOnlyPairedWatchesAfterTheRestoreCheck) {
    start();
    const KQUUID paired = seed({"Paired", true, true, false});
    const KQUUID unpaired = seed({"Unpaired"});
    onDaemonQueue([&] { daemon->keychainSyncStatusDidChange(false); });
    EXPECT_TRUE(stored(paired, VXDevicePropertyKeychainTurnedOff).isNil());
    daemon->setCompletedCheckForMigratableDevices(true);
    onDaemonQueue([&] { daemon->keychainSyncStatusDidChange(false); });
    EXPECT_TRUE(stored(paired, VXDevicePropertyKeychainTurnedOff).boolValue());
    EXPECT_TRUE(stored(unpaired, VXDevicePropertyKeychainTurnedOff).isNil());
    onDaemonQueue([&] { daemon->keychainSyncStatusDidChange(true); });
    EXPECT_TRUE(stored(paired, VXDevicePropertyKeychainTurnedOff).isNil());
}

}  // namespace

namespace {

TEST_F(VXPairingDaemonFirstUnlockTest, LoadingAMachineReadsTheLastUnpairPreferencesThenMakesTheServices) {
    struct Case {
        std::optional<bool> dismissed;
        std::optional<bool> presented;
        bool expected;
    };
    start();
    for (const auto& c : std::vector<Case>{{true, false, true}, {std::nullopt, true, true}, {false, true, false},
                                           {std::nullopt, std::nullopt, false}}) {
        auto prefs = KQPreferences::sharedInstance();
        prefs->removeValueForKey("com.orvane.VeskaRegistry", "lastUnpairAlertDismissed");
        prefs->removeValueForKey("com.orvane.VeskaRegistry", "lastUnpairAlertDialogPresented");
        if (c.dismissed) prefs->setValueForKey("com.orvane.VeskaRegistry", "lastUnpairAlertDismissed", *c.dismissed);
        if (c.presented) prefs->setValueForKey("com.orvane.VeskaRegistry", "lastUnpairAlertDialogPresented", *c.presented);
        prefs->setValueForKey("com.orvane.VeskaRegistry", "lastUnpairReason", 3);
        daemon->setInitRemoteProperties(false);
        log().clear();
        bool done = false;
        onDaemonQueue([&] { daemon->initializeStateMachineWithBlock([&] { done = true; }); });
        EXPECT_TRUE(done);
        EXPECT_EQ(daemon->lastUnpairAlertDismissed(), c.expected);
        EXPECT_EQ(daemon->lastUnpairReason(), 3u);
        EXPECT_TRUE(daemon->initRemoteProperties());
        EXPECT_LT(logIndexOf("initializeStateMachineWithBlock:]: trace"), logIndexOf("QLX services created, just disconnecting"));
    }
}

}  // namespace
