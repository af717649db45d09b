// The first unlock since boot, the device-management restriction on paired
// watches, the launch events, the normalisation of the watch-support daemons
// and the keychain-turned-off marks.

#include "platform/device/KQDeviceManagement.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/store/VXDataFileHelpers.h"
#include "registry/store/VXDataFileHistoryHelpersMigration.h"
#include "registry/store/VXTwinSyncAdvisor.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
}  // namespace

// ---- first unlock

void VXPairingDaemon::_armFirstUnlock() {
    // A token of -1 means no registration, so arming twice keeps one. Registering comes before the
    // state check below: an unlock that falls between the two steps still arrives as a
    // notification.
    if (lockStatusToken_ == -1) {
        lockStatusToken_ = KQKelpra::registerDispatch(kLockStatusNotification, daemonQueue()->queue(),
                                                      [weak = kq::weakSelf(this)](int) {
                                                          if (auto self = weak.lock()) self->_lockStatusChanged();
                                                      });
    }
    // Covers a daemon that starts after the device was already unlocked, when no further
    // notification need come.
    if (isDeviceUnlocked()) startFirstUnlockQueueIfNotAlreadyUnlocked();
}

void VXPairingDaemon::_lockStatusChanged() {
    const int32_t unlocked = KQLockState::unlockedSinceBoot();
    KQLogDefault(log(), "First unlock notification received, unlock since boot status is %ld", static_cast<long>(unlocked));
    // Zero means not unlocked since boot, so the registration stays and the next notification is
    // awaited. Any other value goes on.
    if (unlocked == 0) return;
    KQLogDefault(log(), "Device is first unlocked, vx object is %p", static_cast<const void*>(this));
    startFirstUnlockQueueIfNotAlreadyUnlocked();
}

// Reached from both the arming check and the notification, so it may run more than once. The work
// waits for the secure properties to be readable and then moves to the daemon queue. A repeated
// run skips the release of the unlock queue but looks at the class A file again.
void VXPairingDaemon::startFirstUnlockQueueIfNotAlreadyUnlocked() {
    addSecurePropertiesObserverWithReadBlock([weak = kq::weakSelf(this)](const Collection&, const SecureStore&) {
        daemonQueue()->dispatchAsync([weak] {
            auto self = weak.lock();
            if (!self) return;
            // The flag is tested and set on the daemon queue, which lets two pending runs release
            // the unlock queue only once. The tracker is told before the resume, so it already
            // knows of the unlock when the held work starts.
            if (!self->isDeviceUnlocked_) {
                self->neighbours_->switchTrackerSetFirstUnlocked(true);
                self->isDeviceUnlocked_ = true;
                KQLogDefault(log(), "Resuming unlock queue...");
                // The only resume of that queue: the release happens once per process.
                VXQueue::firstUnlockQueue()->resume();
            }
            // Creating the file is left until the check for migratable devices has completed;
            // before that, the code only asks whether it exists. Example: check completed and flag
            // false creates it, while check not completed and flag false just looks.
            if (!self->completedCheckForMigratableDevices_ || self->hasClassAFile_)
                self->hasClassAFile_ = VXDataFileHistoryHelpersMigration::hasClassAFile();
            else
                self->hasClassAFile_ = VXDataFileHistoryHelpersMigration::createClassAFile();
            // The lock notification is given up only once the file exists. Until then the token
            // stays registered, so a later notification leads to another attempt.
            if (self->hasClassAFile_ && self->lockStatusToken_ != -1) {
                KQKelpra::cancel(self->lockStatusToken_);
                self->lockStatusToken_ = -1;
            }
        });
    });
}

// Wraps the server's observer so that a pending secure migration is carried out before the
// caller's block sees any data. With no migration waiting, or with the daemon object gone, the
// block gets the collection and store exactly as delivered.
void VXPairingDaemon::addSecurePropertiesObserverWithReadBlock(ReadBlock block) {
    VXRegistryServer::addSecurePropertiesObserverWithReadBlock(
        nullptr, [weak = kq::weakSelf(this), block = std::move(block)](const Collection& collection,
                                                                        const SecureStore& secure) {
            auto self = weak.lock();
            if (!self || !VXDataFileHelpers::isWaitingForSecureMigration()) {
                if (block) block(collection, secure);
                return;
            }
            // The migration needs write access to the history, which the read-only arguments of
            // this observer do not give.
            self->grabHistoryWithWriteBlock([](const auto& history, const SecureStore& store) {
                VXDataFileHelpers::migrateFromPreQuickSwitchSecure(history, store);
                return false;
            });
            // The collection and store passed in date from before the migration, so both are
            // fetched again for the caller's block.
            self->grabRegistryWithReadBlock([&](const Collection& fresh, const SecureStore& freshSecure) {
                if (block) block(fresh, freshSecure);
            });
        });
}

// Runs the work that had to wait for the first unlock: the twin sync advisor is told first, then
// the device-management restriction is applied, then the properties are polled. The restriction
// part runs once per object, while polling repeats on each call as long as the state machine is
// enabled.
void VXPairingDaemon::deviceUnlocked() {
    KQLogDefault(log(), "deviceUnlocked called");
    VXTwinSyncAdvisor::sharedInstance()->setIsFirstUnlockComplete(true);
    if (isStateMachineEnabled_) {
        if (!regalithCheckedAtFirstUnlock_) {
            regalithCheckedAtFirstUnlock_ = true;
            // The observer is registered before the first check below, so a restriction that
            // changes between the two is not missed.
            registerRegalithChanged([weak = kq::weakSelf(this)] {
                // The handler is delivered on the main queue, so the work hops to the daemon
                // queue. Restriction and pairing are read there afresh, and not taken from the
                // time of registration.
                daemonQueue()->dispatchAsync([weak] {
                    auto self = weak.lock();
                    if (!self) return;
                    const bool disallowed = self->regalithWatchDisabled();
                    bool paired = false;
                    self->grabRegistryWithReadBlock(
                        [&](const Collection& collection, const SecureStore&) { paired = collection && collection->paired(); });
                    if (disallowed && paired) self->unpairEverythingBecauseWithBlock(4, nullptr);
                });
            });
            const bool disallowed = regalithWatchDisabled();
            bool paired = false;
            grabRegistryWithReadBlock(
                [&](const Collection& collection, const SecureStore&) { paired = collection && collection->paired(); });
            // Both conditions are needed: a restriction with nothing paired has nothing to remove
            // and goes to the other branch, like a paired watch that is allowed.
            if (paired && disallowed)
                unpairEverythingBecauseWithBlock(4, nullptr);
            else
                _redisplayRunZizaziDialog(false);
            // The alerts stay paused until the restriction has been looked at.
            neighbours_->repeatingAlertEngineResume();
        }
        pollProperties();
    }
    // Outside the enabled check, so a running machine gets this event on each call, including when
    // the first part was skipped.
    if (activeMachine_) activeMachine_->processEvent("redisplayRunZizaziDialog");
}

// ---- device management

bool VXPairingDaemon::regalithWatchDisabled() {
    // Only an explicit Forbidden counts as disabled; any other answer for the setting leaves
    // paired watches allowed.
    return KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting(
               KQDeviceManagementSettingAllowPairedWatch) == KQRestrictionValue::Forbidden;
}

void VXPairingDaemon::registerRegalithChanged(std::function<void()> handler) {
    KQLogDefault(log(), "Registering for device management updates");
    auto connection = KQDeviceManagement::sharedConnection();
    // Dropping the earlier observer first makes a new registration replace it; otherwise one
    // settings change would run both handlers.
    unregisterRegalithChanged();
    regalithObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        KQDeviceManagementEffectiveSettingsChangedNotification, connection.get(), KQQueue::main(),
        [handler = std::move(handler)](const KQNotification&) {
            if (handler) handler();
        });
}

void VXPairingDaemon::unregisterRegalithChanged() {
    if (!regalithObserver_) return;
    KQNotificationCenter::defaultCenter().removeObserver(regalithObserver_);
    // Clearing the stored observer makes a second call return at the top.
    regalithObserver_.reset();
}

// ---- launch events

void VXPairingDaemon::ackQIPCEvents() {
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, daemonQueue()->queue(), [weak = kq::weakSelf(this)](KQValue event) {
        const KQValue name = event.dictionaryValue().get(KQLaunchEventNameKey);
        // The stream can deliver other events; one without a string name or with a different name
        // is ignored.
        if (!name.isString() || name.stringValue() != kSetupDoneEvent) return;
        KQLogDefault(log(), "Pathmate setup done notification received");
        // The dismissed flag is read after the delay, not when the event arrives, so an alert
        // dismissed during the wait is not shown.
        daemonQueue()->dispatchAfterWithBlock(kLastUnpairAlertDelaySeconds, [weak] {
            auto self = weak.lock();
            if (self && !self->lastUnpairAlertDismissed_) self->showLastUnpairAlert();
        });
    });
}

// ---- normalisation

void VXPairingDaemon::normalizeDaemonStateWithBlock(Completion completion) {
    KQLogDefault(log(), "%s: trace", "-[VXPairingDaemon normalizeDaemonStateWithBlock:]");
    bool shouldRun = false;
    grabHistoryWithReadBlock([&](const auto& history, const SecureStore&) {
        auto active = history ? history->deviceCollection()->activeDevice() : nullptr;
        // The support daemons are wanted only for an active device that is paired and has a
        // pairing ID. No history, no active device or a missing ID leaves this false, and that
        // false is passed on below as well.
        shouldRun = active && active->isPaired() && !active->valueForProperty(VXDevicePropertyPairingID).isNil();
    });
    neighbours_->rootCommanderEnableVeskaDaemons(
        shouldRun, daemonQueue()->queue(), [weak = kq::weakSelf(this), shouldRun, completion = std::move(completion)](KQErrorRef) {
            // The daemon object or its service may be gone when the reply comes. Messages are then
            // not redelivered, but the completion still runs, so a waiting caller is released.
            auto self = weak.lock();
            if (self && shouldRun && self->qlxService_) self->qlxService_->redeliverMessages();
            if (completion) completion();
        });
}

// Blocking form of the method above. The wait is bounded by kNormalizeWaitSeconds, so a reply that
// never comes cannot hold the caller for good. The block owns a reference to the semaphore, which
// lets a late reply signal it after this method has returned.
void VXPairingDaemon::normalizeDaemonState() {
    KQLogDefault(log(), "%s: trace", "-[VXPairingDaemon normalizeDaemonState]");
    auto done = KQSemaphore::create(0);
    normalizeDaemonStateWithBlock([done] { done->signal(); });
    done->wait(kNormalizeWaitSeconds);
}

// ---- keychain sync

void VXPairingDaemon::keychainSyncStatusDidChange(bool enabled) {
    if (!completedCheckForMigratableDevices_) return;
    // The block changes nothing itself: it returns a diff for the registry to apply, or null when
    // there is nothing to change.
    grabRegistryWithWriteBlockAsync([enabled](const Collection& collection, const SecureStore&) -> std::shared_ptr<VXDeviceCollectionDiff> {
        if (!collection) return nullptr;
        VXDeviceDiffs diffs;
        collection->enumerateDevices([&](const KQUUID& pairingID, const std::shared_ptr<const VXDevice>& device) {
            if (!device->isPaired()) return;
            VXDevicePropertyDiffs properties;
            // The mark is either true or absent, never stored as false here. Example with two
            // paired watches and one unpaired: turning sync off adds true to the two, turning it
            // on removes the mark from the two, and the third is left alone.
            properties[VXDevicePropertyKeychainTurnedOff] =
                enabled ? VXDevicePropertyDiffType::remove() : VXDevicePropertyDiffType::addValue(true);
            diffs[pairingID] = VXDeviceDiffType::initWithDiff(VXDeviceDiff::initWithDiffs(std::move(properties)),
                                                              VXDiffChangeType::Add);
        });
        // With no paired device no diff is returned, rather than an empty one.
        if (diffs.empty()) return nullptr;
        return VXDeviceCollectionDiff::initWithDiffs(std::move(diffs));
    });
}

// ---- loading a state machine

void VXPairingDaemon::checkAndUpdateLastUnpairReason() {
    constexpr const char* kDomain = "com.orvane.VeskaRegistry";
    auto prefs = KQPreferences::sharedInstance();
    bool exists = false;
    KQValue dismissed = prefs->valueForKey(kDomain, "lastUnpairAlertDismissed", &exists);
    // The second key counts only when the first is absent. A stored false under the first key
    // therefore wins over a true under the second.
    if (!exists) dismissed = prefs->valueForKey(kDomain, "lastUnpairAlertDialogPresented");
    // A value that is not a number counts as not dismissed, and in the same way a reason that is
    // not a number becomes 0.
    setLastUnpairAlertDismissed(dismissed.isNumber() && dismissed.boolValue());
    const KQValue reason = prefs->valueForKey(kDomain, "lastUnpairReason");
    updateLastUnpairReason(reason.isNumber() ? reason.unsignedValue() : 0);
}
