/*
 * Starts the migration of a watch without being asked, once the phone is unlocked, has accounts
 * and can get the migration key. Registry changes, sync answers, lock notifications, accounts and
 * timers all end in update(), which takes a snapshot and hands it with the migratable watches to
 * decide() on queue_. From there a scan and advertising requests go out; a watch that shows up, or
 * the start delay, leads to the migration, and migrationDidEnd() sorts its outcome. Blocks handed
 * to others hold the trigger weakly, so they end quietly once it is gone.
 */
#include "registry/workflows/KWMigrationAutoTrigger.h"

#include <algorithm>

#include "platform/bluetooth/RVDefines.h"
#include "platform/core/KQString.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXDeviceDiff.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXMigrator.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWKeymaster.h"
#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"
#include "registry/devicelink/VXRemoteObjectCloud.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXPreferences.h"
#include "registry/workflows/KWPhoneMigrator.h"
#include "registry/workflows/KWSagaPairingTransactions.h"
#include "registry/workflows/KWSagaTransactionPairing.h"

KQ_REGISTER_CLASS(KWMigrationAutoTrigger)

namespace {


// Wall-clock seconds, which can jump when the clock is set; that is why the age checks in this
// code also deal with negative ages.
double now() { return KQDate::now().timeIntervalSinceReferenceDate(); }

// A value of another type, or a missing one, gives no identifier rather than a made-up one.
std::optional<KQUUID> uuidOf(const KQValue& v) { return v.isUUID() ? std::optional<KQUUID>(v.uuidValue()) : std::nullopt; }

KQArray stringArray(const std::set<std::string>& ids) {
    KQArray out;
    for (const auto& id : ids) out.add(KQValue(id));
    return out;
}

// True whether consent was given or taken back, since the diff is only searched for the two keys.
// The caller has to read the present value itself.
bool diffTouchesConsent(const std::shared_ptr<const VXDeviceDiffType>& device) {
    if (!device || !device->diff()) return false;
    return device->diff()->objectForKeyedSubscript(VXDevicePropertyMigrationConsent) ||
           device->diff()->objectForKeyedSubscript(VXDevicePropertyMigrationConsentDate);
}

}  // namespace

// ---- set-up

std::shared_ptr<KWMigrationAutoTrigger> KWMigrationAutoTrigger::initWithRegistryMigrator(
    std::shared_ptr<VXRegistryServer> registry, std::shared_ptr<KWPhoneMigrator> migrator) {
    KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Init");
    auto trigger = std::shared_ptr<KWMigrationAutoTrigger>(new KWMigrationAutoTrigger());
    // The engine queue is shared when there is one; otherwise the trigger gets a serial queue of
    // its own. The later hops rely on this being set before any observer is added.
    trigger->queue_ = KWFactory::queue() ? KWFactory::queue() : KQQueue::serial("com.orvane.veskaregistry.autotrigger");
    trigger->registry_ = std::move(registry);
    trigger->migrator_ = std::move(migrator);
    trigger->prefs_ = VXPreferences::initWithDomain(KWMigrationAutoTriggerPreferencesDomain);
    std::weak_ptr<KWMigrationAutoTrigger> weak = trigger;
    if (trigger->registry_) {
        trigger->diffToken_ = trigger->registry_->addDiffObserverWithWriteBlock(
            trigger->queue_, [weak](const std::shared_ptr<const VXDeviceCollectionDiff>& diff,
                                    const VXRegistryServer::Collection& collection, const VXRegistryServer::SecureStore&,
                                    uint64_t) {
                if (auto t = weak.lock()) t->observeDiff(diff, collection ? collection->activeDeviceID() : std::nullopt);
            });
    }
    trigger->syncObserver_ = XTYInitialSyncStateObserver::initWithDelegate(
        std::weak_ptr<XTYInitialSyncStateObserverDelegate>(std::static_pointer_cast<XTYInitialSyncStateObserverDelegate>(trigger)));
    // The observer is made first, because the query's queued block gives up when there is none.
    trigger->queryDeviceSyncStatusIfNeeded();
    KQQueue::main()->async([weak] {
        auto t = weak.lock();
        if (!t) return;
        if (auto manager = VXActiveDeviceAssertionManager::sharedInstance())
            manager->addObserver(std::static_pointer_cast<VXActiveDeviceAssertionManagerObserver>(t));
        t->activeDeviceAssertionManagerChangedState();
    });
    // The first pass is queued, so it does not run inside the creation of the object.
    trigger->queue_->async([weak] {
        if (auto t = weak.lock()) t->update();
    });
    return trigger;
}

KWMigrationAutoTrigger::~KWMigrationAutoTrigger() {
    unregisterForNotifications();
    if (registry_ && diffToken_) registry_->removeDiffObserver(diffToken_);
    if (syncObserver_) syncObserver_->invalidate();
    if (currentTimer_) currentTimer_->cancel();
    // Only the timer is cancelled here. The delay's block is not called with false, as it would be
    // by cancelMigrationSoftErrorAlertDelayTimerWithDeviceID().
    if (migrationSoftErrorAlertDelayTimer_) migrationSoftErrorAlertDelayTimer_->cancel();
    if (advertisingRequestTimer_) advertisingRequestTimer_->invalidate();
    // The assertion manager holds its observers weakly: a gone trigger drops out by itself.
}

void KWMigrationAutoTrigger::setCloud(std::shared_ptr<VXRemoteObjectCloud> cloud) {
    cloud_ = std::move(cloud);
    // A new cloud object may bring accounts that the last pass did not see, and accounts that
    // appear force a discovery.
    update();
}

void KWMigrationAutoTrigger::checkIfShouldRetryMigrationWhenQLXDevicesChange() {
    // The flag stays set until decide() reaches its forced branch, so a change made while the
    // phone is locked is kept for a later pass.
    flagsUpdatedForceMigration_ = true;
    update();
}

void KWMigrationAutoTrigger::resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) { update(); }

void KWMigrationAutoTrigger::observeDiff(const std::shared_ptr<const VXDeviceCollectionDiff>& diff,
                                         const std::optional<KQUUID>& active) {
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    // Diffs also arrive for changes that leave the active watch alone, so it is compared with the
    // last one seen. A change makes both the sync state and the switch assertion worth asking for
    // again.
    if (active != lastActiveDevice_) {
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Active device changed");
        lastActiveDevice_ = active;
        queryDeviceSyncStatusIfNeeded();
        KQQueue::main()->async([weak] {
            if (auto t = weak.lock()) t->activeDeviceAssertionManagerChangedState();
        });
        update();
    }
    if (!diff) return;
    for (const auto& [pairingID, device] : diff->diffs()) {
        if (!diffTouchesConsent(device)) continue;
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Looks like the device registry has updated some consent "
                                      "flags- going to check whether we should kick off migration");
        // The diff shows only that consent was touched; the registry is read for what holds now,
        // including the age of the consent.
        const bool consent = _hasMigrationConsent(pairingID);
        queue_->async([weak, consent] {
            auto t = weak.lock();
            if (!t) return;
            if (consent) {
                // Fresh consent makes the watches due for a message at once and marks the next
                // discovery as forced. Consent that was withdrawn or has run out gets just the
                // plain pass below.
                t->setShouldClearAdvertisingIntervalTimeouts(true);
                t->flagsUpdatedForceMigrationMessage_ = true;
            }
            t->update();
        });
    }
}

// Consent counts only together with its date: a set flag without a date, or a device the registry
// does not know, gives false.
bool KWMigrationAutoTrigger::_hasMigrationConsent(const KQUUID& pairingID) {
    bool consent = false;
    std::optional<KQDate> date;
    if (registry_) {
        registry_->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                                 const VXRegistryServer::SecureStore&) {
            auto device = collection ? collection->objectForKeyedSubscript(pairingID) : nullptr;
            if (!device) return;
            consent = device->valueForProperty(VXDevicePropertyMigrationConsent).boolValue();
            const KQValue d = device->valueForProperty(VXDevicePropertyMigrationConsentDate);
            if (d.isDate()) date = d.dateValue();
        });
    }
    if (!consent || !date) return false;
    const double age = now() - date->timeIntervalSinceReferenceDate();
    // Valid from the moment it was given to the end of the window, both included. A date in the
    // future gives a negative age and is refused.
    return age >= 0 && age <= KWMigrationAutoTriggerConsentWindow;
}

void KWMigrationAutoTrigger::activeDeviceAssertionManagerChangedState() {
    KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Assertion manager state changed");
    auto manager = VXActiveDeviceAssertionManager::sharedInstance();
    const bool asserted = manager && manager->hasActiveAssertion();
    bool hasActive = false;
    if (registry_) {
        registry_->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                                 const VXRegistryServer::SecureStore&) {
            hasActive = collection && collection->activeDeviceID();
        });
    }
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    // The values are gathered by the caller and stored on queue_, where decide() reads
    // hasSwitchAssertion_.
    queue_->async([weak, asserted, hasActive] {
        auto t = weak.lock();
        if (!t) return;
        // An assertion without an active watch does not hold migration back.
        t->hasSwitchAssertion_ = hasActive && asserted;
        t->update();
    });
}

// ---- the active watch's initial sync

void KWMigrationAutoTrigger::queryDeviceSyncStatusIfNeeded() {
    std::optional<KQUUID> tracked;
    if (registry_) {
        registry_->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                                 const VXRegistryServer::SecureStore&) {
            auto device = collection ? collection->activeDevice() : nullptr;
            // An unpaired or archived active watch is treated like none: tracking stops, and no
            // sync state is asked for.
            if (device && device->isPaired() && !device->isArchived())
                tracked = uuidOf(device->valueForProperty(VXDevicePropertyPairingID));
        });
    }
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    queue_->async([weak, tracked] {
        auto t = weak.lock();
        if (!t) return;
        // A change of the tracked watch makes the earlier answer worthless, so both marks are
        // cleared. With nothing tracked they are cleared on each call, and the next line returns.
        if (!tracked || tracked != t->currentDeviceForSyncState_) {
            KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: active device changed resetting sync status");
            t->currentDeviceForSyncState_ = tracked;
            t->syncStateKnown_ = false;
            t->syncStatePending_ = false;
        }
        // Asks once at a time: a known state or a query still under way ends here, so repeated
        // calls do not pile up requests.
        if (!tracked || t->syncStateKnown_ || t->syncStatePending_ || !t->syncObserver_) return;
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: querying sync status");
        t->syncStatePending_ = true;
        const KQUUID id = *tracked;
        t->syncObserver_->requestInitialSyncStateForPairingIdentifierCompletion(id, [weak, id](bool completed, KQErrorRef error) {
            KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: sync status response hasCompletedSync=%s error=%@",
                         KQString::yesNo(completed), error);
            // The reply may come on another queue, so it hops to queue_ and locks the trigger
            // again there.
            if (auto t = weak.lock())
                t->queue_->async([weak, id, completed, error] {
                    if (auto t = weak.lock()) t->handleSyncStatus(id, completed, error);
                });
        });
    });
}

void KWMigrationAutoTrigger::handleSyncStatus(const KQUUID& pairingID, bool completed, const KQErrorRef& error) {
    // A reply can be late. Say the query for watch A is open and B becomes active: A's reply does
    // not match, so its result is thrown away. Clearing the pending mark then lets a query for B
    // through.
    const bool forTracked = currentDeviceForSyncState_ == pairingID && syncStatePending_;
    syncStatePending_ = false;
    if (forTracked) {
        if (error) {
            // After an error the state stays unknown, which decide() treats like a sync still
            // needed. The query is not repeated from here.
            syncStateKnown_ = false;
        } else {
            syncStateKnown_ = true;
            needsSync_ = !completed;
        }
        update();
    } else if (!error) {
        queryDeviceSyncStatusIfNeeded();
    }
}

void KWMigrationAutoTrigger::initialSyncStateObserverInitialSyncDidCompleteForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) {
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    queue_->async([weak, pairingIdentifier] {
        auto t = weak.lock();
        if (!t || t->currentDeviceForSyncState_ != pairingIdentifier) return;
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: TwinSync says sync complete");
        t->syncStateKnown_ = true;
        // Clearing the mark makes the reply to an open query count as stale. It then leads to
        // queryDeviceSyncStatusIfNeeded(), which returns at once because the state is known.
        t->syncStatePending_ = false;
        t->needsSync_ = false;
        t->update();
    });
}

void KWMigrationAutoTrigger::initialSyncStateObserverSyncDidResetForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) {
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    queue_->async([weak, pairingIdentifier] {
        auto t = weak.lock();
        if (!t || t->currentDeviceForSyncState_ != pairingIdentifier) return;
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: TwinSync says sync reset... querying sync status");
        // Has to come before the query, which asks nothing while the state counts as known.
        t->syncStateKnown_ = false;
        t->queryDeviceSyncStatusIfNeeded();
    });
}

void KWMigrationAutoTrigger::initialSyncStateObserverClientCanRetryFailedRequests(
    const std::shared_ptr<XTYInitialSyncStateObserver>&) {
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    queue_->async([weak] {
        auto t = weak.lock();
        if (!t) return;
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: TwinSync says retrying failed pairing attempts");
        t->queryDeviceSyncStatusIfNeeded();
    });
}

// ---- lock states

void KWMigrationAutoTrigger::registerForNotifications() {
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    // decide() calls this on each pass that has migratable watches; registrations that already
    // stand are left alone, so repeating it adds only those that failed or were cancelled.
    lockStates_.registerOn(
        queue_,
        [weak] {
            if (auto t = weak.lock()) t->update();
        },
        "KWMigrationAutoTrigger: notification_register_dispatch UI Unlocked notification ***FAILED*** and returned %ld",
        "KWMigrationAutoTrigger: notification_register_dispatch keyvault notification ***FAILED*** and returned %ld");
}

void KWMigrationAutoTrigger::unregisterForNotifications() { lockStates_.cancel(); }

bool KWMigrationAutoTrigger::isUIUnlocked() { return lockStates_.isUIUnlocked(); }

// No date counts as old, so the first scan is not held up, and so does a date in the future, so a
// clock set back cannot block scans. With 600 seconds: age 600 gives false, 601 gives true, -5
// gives true.
bool KWMigrationAutoTrigger::isDateAgedMoreThan(const std::optional<KQDate>& date, double seconds) {
    if (!date) return true;
    const double age = now() - date->timeIntervalSinceReferenceDate();
    return age < 0 || age > seconds;
}

// ---- the decision pass

void KWMigrationAutoTrigger::update() {
    // The pass records changes as well as states. "Just unlocked" means unlocked now and not at
    // the last update(), and the remembered value moves on every time, so the change belongs to
    // the single pass that sees it.
    Pass p;
    p.uiUnlocked = isUIUnlocked();
    p.uiJustUnlocked = p.uiUnlocked && !wasUIUnlocked_;
    wasUIUnlocked_ = p.uiUnlocked;
    const int32_t lock = KQLockState::deviceLockState({{KQLockStateExtendedOptionKey, true}});
    p.noPasscode = lock == KQLockState::kNoPasscode;
    p.unlocked = lock == KQLockState::kUnlocked || lock == KQLockState::kUnlockedExtended;
    p.justUnlocked = p.unlocked && !wasUnlocked_;
    wasUnlocked_ = p.unlocked;
    p.hasAccounts = cloud_ && cloud_->hasAccounts();
    // hadAccounts_ is not moved on here but in the forced branch of decide(), so accounts that
    // appear while the phone is locked still count as new in later passes.
    p.accountsAppeared = p.hasAccounts && !hadAccounts_;
    // The request to clear waits in its flag until the phone has been unlocked since boot, and is
    // then used up by this one pass.
    if (KQLockState::unlockedSinceBoot() == 1 && shouldClearAdvertisingIntervalTimeouts_) {
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: clearing advertising interval timeouts");
        shouldClearAdvertisingIntervalTimeouts_ = false;
        resetAllMessageSendTimersWithCompletion(nullptr);
    }
    // Placed after the lock bookkeeping, so the remembered states stay current even without a
    // migrator.
    if (!migrator_) return;
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    // The pass travels by value through both hops, so a later update() cannot alter the snapshot
    // this decision is based on.
    migrator_->getMigratableDeviceIDsWithBlock([weak, p](std::optional<std::vector<KQUUID>> ids) mutable {
        auto t = weak.lock();
        if (!t) return;
        if (t->registry_ && t->currentDeviceForSyncState_) {
            t->registry_->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                                        const VXRegistryServer::SecureStore&) {
                auto device = collection ? collection->objectForKeyedSubscript(*t->currentDeviceForSyncState_) : nullptr;
                // Read late, next to the decision, since the tracked watch may have been unpaired
                // or archived since its sync state was asked for.
                p.currentPaired = device && device->isPaired();
                p.currentArchived = device && device->isArchived();
            });
        }
        t->queue_->async([weak, p, ids = std::move(ids)] {
            if (auto t = weak.lock()) t->decide(p, ids);
        });
    });
}

void KWMigrationAutoTrigger::decide(Pass p, const std::optional<std::vector<KQUUID>>& migratable) {
    // With no watch left to migrate everything is released: the scan, the transaction, the key,
    // the lock notifications and the advertising timer. The next pass that finds one sets them up
    // again.
    if (!migratable || migratable->empty()) {
        didntHaveTheKey_ = false;
        discoverer_.reset();
        transaction_.reset();
        key_.reset();
        unregisterForNotifications();
        if (advertisingRequestTimer_) {
            advertisingRequestTimer_->invalidate();
            advertisingRequestTimer_.reset();
        }
        return;
    }
    registerForNotifications();
    // Held across passes for as long as there is a watch to migrate, and dropped in the branch
    // above.
    if (!transaction_) transaction_ = VXOSTransaction::transactionWithName("migrationAutoTrigger");

    // Without a passcode the lock state does not tell whether somebody is using the phone, so the
    // home screen's state is taken instead.
    const bool usable = p.noPasscode ? p.uiUnlocked : p.unlocked;
    // An unknown state blocks just like a needed sync. Example: for a paired, unarchived watch,
    // known with needsSync_ false gives !(true) and does not block; not yet known gives !(false)
    // and does. Once the watch is unpaired or archived its sync no longer matters.
    const bool blockedBySync =
        currentDeviceForSyncState_ && !(syncStateKnown_ && !needsSync_) && p.currentPaired && !p.currentArchived;
    if (!usable || hasSwitchAssertion_ || blockedBySync) {
        if (discoverer_) {
            KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: %{public}s, aborting discovery",
                         hasSwitchAssertion_ ? "Busy" : blockedBySync ? "Needs Sync" : "Locked");
            discoverer_.reset();
        }
        cancelTimer();
        key_.reset();
        // Cleared along with the key, so that a key missed earlier does not by itself force the
        // discovery later.
        didntHaveTheKey_ = false;
    }

    // Made here, if first, on this queue: it is the registry daemon queue.
    auto election = KWVeskaRegistryStatusCodeElection::sharedInstanceWithQueue(queue_, {});
    const auto status = election ? election->statusCode() : VXPairedDeviceRegistryStatusCode(0);
    const bool statusAllows = status == VXPairedDeviceRegistryStatusCode(0) || status == VXPairedDeviceRegistryStatusCode(2);
    if (!statusAllows || migrator_->isBusy() || !p.hasAccounts) return;

    // Any one of these reasons is enough to go ahead without a fresh unlock and without the wait
    // between scans; the phone still has to be usable.
    const bool forced =
        flagsUpdatedForceMigration_ || flagsUpdatedForceMigrationMessage_ || p.accountsAppeared || didntHaveTheKey_;
    if (forced && (p.unlocked || (p.noPasscode && p.uiUnlocked))) {
        // Uses up this flag and the appearance of accounts. The message flag stays set on purpose:
        // it is needed further down and is cleared there, once the key is at hand.
        flagsUpdatedForceMigration_ = false;
        hadAccounts_ = p.hasAccounts;
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Forcing migration discovery for some reason");
    } else if (p.noPasscode) {
        // Unforced, a discovery starts on the change to unlocked, not on the state, so other
        // events during a long unlocked stretch do not start new ones. The passcode branch below
        // keeps the same two rules with the device lock.
        if (!p.uiJustUnlocked) return;
        if (!isDateAgedMoreThan(lastMigrationScanDate_, KWMigrationAutoTriggerRescanSeconds)) {
            KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Too soon to start migration discovery because there "
                                          "is no passcode and we've become UI Unlocked");
            return;
        }
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Starting migration discovery because there is no passcode "
                                      "and we've become UI Unlocked");
    } else {
        if (!p.justUnlocked) return;
        if (!isDateAgedMoreThan(lastMigrationScanDate_, KWMigrationAutoTriggerRescanSeconds)) {
            KQLogDefault(vx_daemon_log(),
                         "KWMigrationAutoTrigger: Too soon to start migration discovery because the phone has become unlocked");
            return;
        }
        KQLogDefault(vx_daemon_log(),
                     "KWMigrationAutoTrigger: Starting migration discovery because the phone has become unlocked");
    }

    if (!key_) {
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Starting to wait for the key");
        auto keymaster = migrator_->keymaster();
        // The trigger is the key's delegate: when the key's availability changes,
        // resourceAvailabilityDidChange() runs another pass.
        if (keymaster) key_ = keymaster->newKeyWithDelegate(std::static_pointer_cast<KWResourceOwnerDelegate>(selfRef()));
    }
    if (!key_ || key_->availability() != KWResourceAvailability::ResourceIsAvailable) {
        // Remembering the miss makes the next pass a forced one. So when the key turns up later,
        // discovery goes on without waiting for another unlock.
        didntHaveTheKey_ = true;
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Can't get the key");
        return;
    }
    // An available resource can still have lost its key, so the key itself is checked too and its
    // absence treated like the case above.
    if (!key_->key()) {
        didntHaveTheKey_ = true;
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Whoa, key was there, now its gone.");
        return;
    }
    KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Got the key!");
    didntHaveTheKey_ = false;
    // Set once the key is there, so a pass that failed for want of it does not use up the wait
    // until the next scan.
    lastMigrationScanDate_ = KQDate::now();
    // A running discovery is left as it is, start delay included, unless new consent asks for a
    // restart of that delay.
    if (!discoverer_ || flagsUpdatedForceMigration_ || flagsUpdatedForceMigrationMessage_) {
        // Cleared only for a new scan, since this mark makes the first watch found the one that
        // counts.
        if (!discoverer_) aWatchWasDiscovered_ = false;
        startMigrationAfterTimeout(KWMigrationAutoTriggerStartDelay);
        startWatchScanWithCompletion(nullptr);
        if (flagsUpdatedForceMigrationMessage_) {
            flagsUpdatedForceMigrationMessage_ = false;
            // Erasing the send dates has to be requested ahead of the send below, which skips
            // watches whose interval is still running.
            resetAllMessageSendTimersWithCompletion(nullptr);
        }
    }
    sendMessageToAvailableWatchesWithIntervalCompletion(KWMigrationAutoTriggerMessageInterval, nullptr);
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    // Works out when the next message falls due; the answer comes back on queue_ and sets or
    // cancels the persistent timer.
    calculateNextMessageSendIntervalWithCompletion([weak](double seconds) {
        if (auto t = weak.lock()) t->applyNextInterval(seconds);
    });
}

// ---- discovery, start and outcome

std::vector<KWMigrationAutoTrigger::Candidate> KWMigrationAutoTrigger::candidates(
    const std::optional<std::vector<KQUUID>>& ids) {
    // Collects in a single registry read what the later steps need, so they can work outside the
    // read block. Identifiers the registry no longer knows are left out, the others keep their
    // order, and missing Bluetooth or cloud identifiers stay empty for the callers to filter.
    std::vector<Candidate> out;
    if (!ids || !registry_) return out;
    registry_->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                             const VXRegistryServer::SecureStore& secure) {
        if (!collection) return;
        for (const auto& id : *ids) {
            auto device = collection->objectForKeyedSubscript(id);
            if (!device) continue;
            Candidate c;
            c.pairingID = id;
            c.device = device;
            c.bluetoothID = uuidOf(device->valueForProperty(VXDevicePropertyBluetoothIdentifier));
            const KQValue paired = device->valueForProperty(VXDevicePropertyPairedDate);
            if (paired.isDate()) c.pairedDate = paired.dateValue();
            c.cloudID = _cloudIdentifierForDevice(device, secure);
            out.push_back(std::move(c));
        }
    });
    return out;
}

void KWMigrationAutoTrigger::startWatchScanWithCompletion(std::function<void()> completion) {
    // A scan already running serves this request too; the completion is still called, and through
    // the queue, so it does not run inside the call.
    if (discoverer_) {
        if (completion) queue_->async(completion);
        return;
    }
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    migrator_->getMigratableDeviceIDsWithBlock([weak, completion](std::optional<std::vector<KQUUID>> ids) {
        auto t = weak.lock();
        if (!t) return;
        std::set<KQUUID> bluetoothIDs;
        for (const auto& c : t->candidates(ids))
            if (c.bluetoothID) bluetoothIDs.insert(*c.bluetoothID);
        // Filtered after the lookup: the lockout holds Bluetooth identifiers.
        bluetoothIDs = t->shortTermFailureLockoutFilterBluetoothIdentifiers(bluetoothIDs);
        // Nothing to look for, either because no watch has a Bluetooth identifier or because the
        // lockout holds them all: no discoverer is made, but the completion is told.
        if (bluetoothIDs.empty()) {
            if (completion) t->queue_->async(completion);
            return;
        }
        t->queue_->async([weak, completion, bluetoothIDs] {
            auto t = weak.lock();
            if (!t) return;
            auto factory = KWFactory::sharedFactory();
            // Checked again because another scan may have been started while the migratable
            // watches were being looked up.
            if (factory && !t->discoverer_) {
                // Which devices to look for, and the proximity setting, are given to the factory
                // before it makes the discoverer.
                factory->setDiscovererDeviceUUIDs(std::vector<KQUUID>(bluetoothIDs.begin(), bluetoothIDs.end()));
                factory->setDiscovererShouldScanForProximity(true);
                t->discoverer_ = factory->newDiscovererWithDelegate(std::static_pointer_cast<KWDiscovererDelegate>(t));
            }
            if (completion) completion();
        });
    });
}

void KWMigrationAutoTrigger::discovererDeviceDidBecomeDisplayable(const std::shared_ptr<KWDiscoverer>&,
                                                                  const std::shared_ptr<KWDevice>&) {
    // The first watch starts the migration; reports that follow are ignored until decide() begins
    // a new scan.
    if (aWatchWasDiscovered_) return;
    aWatchWasDiscovered_ = true;
    KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: A watch was discovered");
    // The found devices are copied out of discoverer_ before this call returns, so the scan can be
    // dropped right after it.
    startMigrationOnMRUIfWatchWasFoundWithCompletion(nullptr);
    discoverer_.reset();
}

// Holds one timer at a time: arming cancels the one before, and an empty block just cancels.
void KWMigrationAutoTrigger::setTimerDurationWithBlock(double seconds, std::function<void()> block) {
    cancelTimer();
    if (!block) return;
    auto timer = KQTimerSource::create(queue_, KQClockKind::Uptime, seconds, 0, 0);
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    // The handler knows its timer weakly, since the timer owns the handler and a strong reference
    // would keep both alive.
    std::weak_ptr<KQTimerSource> weakTimer = timer;
    timer->setEventHandler([weak, weakTimer, block] {
        auto t = weak.lock();
        if (!t) return;
        // Clears the member only if it is still the timer that fired; one armed in the meantime
        // must stay.
        if (t->currentTimer_ && t->currentTimer_ == weakTimer.lock()) {
            t->currentTimer_->cancel();
            t->currentTimer_.reset();
        }
        block();
    });
    currentTimer_ = timer;
    timer->resume();
}

void KWMigrationAutoTrigger::cancelTimer() {
    if (!currentTimer_) return;
    currentTimer_->cancel();
    currentTimer_.reset();
}

// Gives the scan a limited time. When it ends, whatever was found is tried, and if no watch
// qualifies the scan and the key are given up.
void KWMigrationAutoTrigger::startMigrationAfterTimeout(double seconds) {
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    setTimerDurationWithBlock(seconds, [weak] {
        auto t = weak.lock();
        if (!t) return;
        t->startMigrationOnMRUIfWatchWasFoundWithCompletion([weak](bool) {
            auto t = weak.lock();
            if (!t) return;
            t->discoverer_.reset();
            t->key_.reset();
        });
    });
}

void KWMigrationAutoTrigger::startMigrationOnMRUIfWatchWasFoundWithCompletion(std::function<void(bool)> completion) {
    std::set<KQUUID> found;
    // Taken right away, before the lookup below, because callers may drop the discoverer as soon
    // as this returns.
    if (discoverer_)
        for (const auto& device : discoverer_->displayableDevices()) found.insert(device->uuid());
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    migrator_->getMigratableDeviceIDsWithBlock([weak, found, completion](std::optional<std::vector<KQUUID>> ids) {
        auto t = weak.lock();
        if (!t) return;
        std::vector<Candidate> list;
        std::set<KQUUID> bluetoothIDs;
        for (auto& c : t->candidates(ids)) {
            // Without a Bluetooth identifier a watch can neither be matched with the scan nor
            // checked against the lockout.
            if (!c.bluetoothID) continue;
            bluetoothIDs.insert(*c.bluetoothID);
            list.push_back(std::move(c));
        }
        // The lockout is applied here as well as before the scan, since a watch may have failed
        // after the scan began.
        const std::set<KQUUID> allowed = t->shortTermFailureLockoutFilterBluetoothIdentifiers(bluetoothIDs);
        std::erase_if(list, [&](const Candidate& c) { return !allowed.count(*c.bluetoothID); });
        std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
            // Most recently paired first; a missing date counts as -1e300 and goes last. Dates
            // 300, none, 100 become 300, 100, none, and if the scan saw only the last two, the
            // watch with 100 is chosen. Equal dates keep the migrator's order.
            const double da = a.pairedDate ? a.pairedDate->timeIntervalSinceReferenceDate() : -1e300;
            const double db = b.pairedDate ? b.pairedDate->timeIntervalSinceReferenceDate() : -1e300;
            return da > db;
        });
        auto chosen = std::find_if(list.begin(), list.end(), [&](const Candidate& c) { return found.count(*c.bluetoothID); });
        if (chosen == list.end()) {
            if (completion) completion(false);
            return;
        }
        const Candidate watch = *chosen;
        // A new attempt makes old failure notices pointless: without an identifier this cancels a
        // waiting alert for any watch and disables both alerts.
        t->cancelMigrationSoftErrorAlertDelayTimerWithDeviceID(std::nullopt);
        KQQueueRef queue = t->queue_;
        KQQueue::global(KQQoS::Utility)->async([weak, watch, queue] {
            KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: MRU eligible VXDevice[%@] = %@", watch.pairingID.UUIDString(),
                         watch.device ? watch.device->description() : std::string("(null)"));
            // The migration is begun from a utility queue. Its completion returns through the
            // captured queue, so the outcome is handled where the trigger's state lives.
            VXMigrator::sharedMigrator()->beginMigrationWithDeviceWithCompletion(watch.device, [weak, watch, queue](KQErrorRef error) {
                queue->async([weak, watch, error] {
                    if (auto t = weak.lock()) t->migrationDidEnd(watch, error);
                });
            });
        });
    });
}

// The order of the tests matters, with the user's retry as the rest. Pairing codes 9 and 10 give
// RetrySoon and code 8 falls through to UserMayRetry; an RVATT error gives RetrySoon except for
// code 3, which falls through as well.
KWMigrationFailureType KWMigrationAutoTrigger::failureTypeWithError(const KQErrorRef& error) {
    if (!error) return KWMigrationFailureType::None;
    const std::string& domain = error->domain();
    if (domain == KWSagaTransactionPairingErrorDomain && (error->code() == 9 || error->code() == 10))
        return KWMigrationFailureType::RetrySoon;
    if (domain == RVATTErrorDomain && error->code() != 3) return KWMigrationFailureType::RetrySoon;
    if (domain == KWSagaTransactionPairQLXDeviceErrorDomain) return KWMigrationFailureType::Permanent;
    return KWMigrationFailureType::UserMayRetry;
}

// Passes `consent` on as given; the calls in migrationDidEnd() hand in false.
void KWMigrationAutoTrigger::withdrawConsent(const std::optional<KQUUID>& pairingID, bool consent) {
    if (migrator_) migrator_->setMigrationConsent(consent, pairingID, nullptr);
}

void KWMigrationAutoTrigger::migrationDidEnd(const Candidate& watch, const KQErrorRef& error) {
    syncStateKnown_ = false;
    // Learn it again: nothing else asks while the active watch stays, and an unknown state tears every discovery down.
    queryDeviceSyncStatusIfNeeded();
    // The next attempt has to ask for a key again, whatever the outcome of this one.
    key_.reset();
    KQLogError(vx_daemon_log(), "KWMigrationAutoTrigger: Migration completed with error %{public}@",
               error ? error->description() : std::string("(null)"));
    switch (failureTypeWithError(error)) {
    case KWMigrationFailureType::None:
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Migration succeeded");
        // The consent has served its purpose and must not start another migration of this watch.
        withdrawConsent(watch.pairingID, false);
        break;
    case KWMigrationFailureType::RetrySoon:
        // Consent is kept here, so the trigger can try again by itself; the lockout keeps this
        // watch out of scans until it expires.
        if (watch.bluetoothID) addBluetoothIdentifierToShortTermFailureLockout(*watch.bluetoothID);
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Migration didn't work right now, we'll try again soon");
        break;
    case KWMigrationFailureType::UserMayRetry: {
        KQLogDefault(vx_daemon_log(),
                     "KWMigrationAutoTrigger: Migration didn't work right now, the user can retry in a couple minutes");
        withdrawConsent(watch.pairingID, false);
        auto transaction = VXOSTransaction::transactionWithName("retryMigrationAlert");
        // Stored before the delay is armed, because arming may call the earlier delay's block,
        // which compares its own transaction with this member.
        retryAlertTransaction_ = transaction;
        std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
        // Arming cancels an earlier delay still pending: its block must release its own transaction, not this one.
        setMigrationSoftErrorAlertDelayTimerDeviceIDWithBlock(
            KWMigrationAutoTriggerSoftErrorAlertDelay, watch.pairingID, [weak, transaction](bool fired) {
                auto t = weak.lock();
                if (!t) return;
                // `fired` is false when the delay was cancelled; then no alert is shown and just
                // the transaction is released.
                if (fired) t->showAlert(KWMigrationFailedAlertName);
                // Traced for two failures: the first waits with transaction A, the second stores B
                // and cancels the first delay. The first block runs with A, sees B and leaves it
                // alone.
                if (t->retryAlertTransaction_ == transaction) t->retryAlertTransaction_.reset();
            });
        break;
    }
    case KWMigrationFailureType::Permanent: {
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Migration didn't work right now, no retry is possible");
        // The user is told first, then consent is withdrawn and the watch unpaired on a utility
        // queue, with the device captured so that this no longer depends on the trigger.
        showAlert(KWMigrationFailedPermanentlyAlertName);
        withdrawConsent(watch.pairingID, false);
        auto device = watch.device;
        KQQueue::global(KQQoS::Utility)->async([device] {
            VXPairedDeviceRegistry::sharedInstance()->unpairWithDeviceWithOptionsOperationHasBegun(device, {}, nullptr);
        });
        break;
    }
    }
}

void KWMigrationAutoTrigger::showAlert(const char* name) {
    if (!alerts_) return;
    // What an earlier failure left behind is reset before the alert is enabled and presented.
    alerts_->resetStateForAlertWithName(name);
    alerts_->setEnabledWithName(true, name);
    alerts_->presentAlertsIfNeeded();
}

// One creation date covers the whole lockout, so all its identifiers expire together: one added
// shortly before the end is freed with the first. A clock set back by more than the period also
// clears it, or the lockout could last far too long.
void KWMigrationAutoTrigger::expireLockout() {
    if (!shortTermFailureLockoutCreationDate_) return;
    const double age = now() - shortTermFailureLockoutCreationDate_->timeIntervalSinceReferenceDate();
    if (age > KWMigrationAutoTriggerLockoutSeconds || age < -KWMigrationAutoTriggerLockoutSeconds) {
        shortTermFailureLockoutCreationDate_.reset();
        bluetoothIdentifierShortTermFailureLockout_.clear();
    }
}

void KWMigrationAutoTrigger::addBluetoothIdentifierToShortTermFailureLockout(const KQUUID& bluetoothID) {
    // Just the first entry sets the date; later failures do not prolong the lockout.
    if (!shortTermFailureLockoutCreationDate_) shortTermFailureLockoutCreationDate_ = KQDate::now();
    bluetoothIdentifierShortTermFailureLockout_.insert(bluetoothID);
}

bool KWMigrationAutoTrigger::shortTermFailureLockoutContainsBluetoothIdentifier(const KQUUID& bluetoothID) {
    expireLockout();
    return bluetoothIdentifierShortTermFailureLockout_.count(bluetoothID) > 0;
}

std::set<KQUUID> KWMigrationAutoTrigger::shortTermFailureLockoutFilterBluetoothIdentifiers(const std::set<KQUUID>& bluetoothIDs) {
    // Expired entries go first, so a watch is not filtered out by a lockout that has already run
    // out.
    expireLockout();
    std::set<KQUUID> out;
    for (const auto& id : bluetoothIDs)
        if (!bluetoothIdentifierShortTermFailureLockout_.count(id)) out.insert(id);
    return out;
}

void KWMigrationAutoTrigger::setMigrationSoftErrorAlertDelayTimerDeviceIDWithBlock(double seconds, const KQUUID& pairingID,
                                                                                    std::function<void(bool)> block) {
    // Cancels any earlier delay, whichever watch it was for, and that delay's block hears false
    // before the new one is stored.
    cancelMigrationSoftErrorAlertDelayTimerWithDeviceID(std::nullopt);
    KQLogDefault(vx_daemon_log(),
                 "KWMigrationAutoTrigger: Setting migration soft error alert delay timer timeout to %1.1f for device %@",
                 seconds, pairingID.UUIDString());
    if (!block) return;
    auto timer = KQTimerSource::create(queue_, KQClockKind::Uptime, seconds, 0, 0);
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    timer->setEventHandler([weak, pairingID] {
        auto t = weak.lock();
        // The timer member is empty once the delay was cancelled, so a handler that was already
        // queued does nothing.
        if (!t || !t->migrationSoftErrorAlertDelayTimer_) return;
        t->migrationSoftErrorAlertDelayTimer_->cancel();
        t->migrationSoftErrorAlertDelayTimer_.reset();
        // Moved out before it is called, so the block may arm a new delay without its own being
        // overwritten. The reset below is needed because a moved-from function has no specified
        // content.
        auto fired = std::move(t->migrationSoftErrorAlertDelayBlock_);
        t->migrationSoftErrorAlertDelayBlock_ = nullptr;
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Alert delay timer timeout for device %@", pairingID.UUIDString());
        if (fired) fired(true);
    });
    migrationSoftErrorAlertDelayTimer_ = timer;
    migrationSoftErrorAlertDelayBlock_ = std::move(block);
    // Kept after the delay has fired, so a later cancel for this watch still matches and can take
    // down the alert it led to.
    migrationSoftErrorDeviceID_ = pairingID;
    timer->resume();
}

void KWMigrationAutoTrigger::cancelMigrationSoftErrorAlertDelayTimerWithDeviceID(const std::optional<KQUUID>& pairingID) {
    KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: cancelMigrationSoftErrorAlertDelayTimerWithDeviceID for %@",
                 pairingID ? pairingID->UUIDString() : std::string("(null)"));
    // With an identifier, only the watch of the latest delay is meant and other watches are left
    // alone; without one, the call is for any watch.
    if (pairingID && pairingID != migrationSoftErrorDeviceID_) return;
    if (migrationSoftErrorAlertDelayTimer_) {
        migrationSoftErrorAlertDelayTimer_->cancel();
        migrationSoftErrorAlertDelayTimer_.reset();
        auto cancelled = std::move(migrationSoftErrorAlertDelayBlock_);
        migrationSoftErrorAlertDelayBlock_ = nullptr;
        KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: Alert delay timer canceled for device %@",
                     migrationSoftErrorDeviceID_ ? migrationSoftErrorDeviceID_->UUIDString() : std::string("(null)"));
        migrationSoftErrorDeviceID_.reset();
        // Called after the members are cleared, so the block finds no delay pending.
        if (cancelled) cancelled(false);
    }
    // Runs even when no delay was pending, because the alert may already be on show.
    if (!alerts_) return;
    alerts_->resetStateForAlertWithName(KWMigrationFailedAlertName);
    alerts_->setEnabledWithName(false, KWMigrationFailedAlertName);
    // A cancel for one watch leaves the permanent failure's alert alone; only the general cancel
    // takes that down too.
    if (!pairingID) {
        alerts_->resetStateForAlertWithName(KWMigrationFailedPermanentlyAlertName);
        alerts_->setEnabledWithName(false, KWMigrationFailedPermanentlyAlertName);
    }
}

// ---- advertising requests

std::string KWMigrationAutoTrigger::sendDateKeyForRawCloudIdentifier(const std::string& rawCloudIdentifier) {
    // Gives each watch its own preferences entry: with the identifier "abc" the key is the prefix
    // followed by ".abc". Writers and readers have to build it here to meet on the same entry.
    return std::string(KWMigrationAutoTriggerSendDateKeyPrefix) + "." + rawCloudIdentifier;
}

std::optional<std::string> KWMigrationAutoTrigger::_cloudIdentifierForDevice(
    const std::shared_ptr<const VXDevice>& device, const std::shared_ptr<VXSecureDevicePropertyStore>& secure) {
    if (!device || !secure) return std::nullopt;
    // The device itself holds just a reference; the raw identifier lies in the secure store under
    // it. A missing reference, or a stored value that is no string, gives no identifier, and the
    // watch then gets no messages.
    const KQValue stored = device->valueForProperty(VXDevicePropertyMigrationQLXCloudIdentifier);
    auto id = stored.isObject() ? kq::as<VXSecureDevicePropertyID>(stored.objectValue()) : nullptr;
    const KQValue raw = id ? secure->securePropertyForID(*id) : KQValue();
    std::optional<std::string> result = raw.isString() ? std::optional<std::string>(raw.stringValue()) : std::nullopt;
    KQLogDefault(vx_daemon_log(), "_cloudIdentifierForDevice: %@ (%@) => %@",
                 device->pairingID() ? device->pairingID()->UUIDString() : std::string("(null)"),
                 device->valueForProperty(VXDevicePropertyBluetoothIdentifier), result ? KQValue(*result) : KQValue());
    return result;
}

bool KWMigrationAutoTrigger::hasMessageTimeIntervalExpiredForCloudIdentifier(double seconds,
                                                                             const std::string& rawCloudIdentifier) {
    const KQValue stored = prefs_->objectForKeyedSubscript(sendDateKeyForRawCloudIdentifier(rawCloudIdentifier));
    // No number means nothing was sent or the date was reset, and both make the watch due.
    if (!stored.isNumber()) return true;
    const double elapsed = now() - stored.doubleValue();
    // The interval runs only while the elapsed time is above 0 and below `seconds`. With 100: 40
    // elapsed gives false, 100 gives true, and -5 after the clock was set back gives true, so a
    // bad date cannot silence a watch.
    return !(elapsed > 0 && elapsed < seconds);
}

void KWMigrationAutoTrigger::sendMessageToAvailableWatchesWithIntervalCompletion(double seconds,
                                                                                 std::function<void()> completion) {
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    migrator_->getMigratableDeviceIDsWithBlock([weak, seconds, completion](std::optional<std::vector<KQUUID>> ids) {
        auto t = weak.lock();
        if (!t) return;
        // Without a cloud object the list is empty, so no watch becomes a destination.
        const std::set<std::string> listed = t->cloud_ ? t->cloud_->deviceUniqueIdentifiers() : std::set<std::string>();
        std::set<std::string> destinations;
        for (const auto& c : t->candidates(ids)) {
            if (!c.cloudID) continue;
            if (t->hasMessageTimeIntervalExpiredForCloudIdentifier(seconds, *c.cloudID)) {
                // A watch that is due but not yet listed is logged and passed over. Its date is
                // not touched, so it stays due for a later pass.
                if (listed.count(*c.cloudID)) {
                    KQLogDefault(vx_daemon_log(), "sendMessageToAvailableWatchesWithInterval: Adding %@ (%@) to device list",
                                 c.pairingID.UUIDString(), *c.cloudID);
                    destinations.insert(*c.cloudID);
                } else {
                    KQLogDefault(vx_daemon_log(),
                                 "sendMessageToAvailableWatchesWithInterval: %@ (%@) not in cloud identifiers list yet (%@)",
                                 c.pairingID.UUIDString(), *c.cloudID, stringArray(listed));
                }
            } else {
                KQLogDefault(vx_daemon_log(),
                             "sendMessageToAvailableWatchesWithInterval: Not sending to %@ (%@) because of lockout time interval",
                             c.pairingID.UUIDString(), *c.cloudID);
            }
        }
        t->sendMessageToWatchWithRawCloudIdentifiers(destinations);
        if (completion) t->queue_->async(completion);
    });
}

void KWMigrationAutoTrigger::sendMessageToWatchWithRawCloudIdentifiers(const std::set<std::string>& rawCloudIdentifiers) {
    const std::set<std::string> listed = cloud_ ? cloud_->deviceUniqueIdentifiers() : std::set<std::string>();
    std::set<std::string> destinations;
    // Matched once more against the list as it stands now. This also means cloud_ exists whenever
    // a destination is left, which the send below relies on.
    for (const auto& id : listed)
        if (rawCloudIdentifiers.count(id)) destinations.insert(id);
    if (!destinations.empty()) {
        KQLogDefault(vx_daemon_log(), "Sending migration advertising request to devices: %@", stringArray(destinations));
        std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
        cloud_->sendMigrationRequestToDestinations(
            destinations, false, nullptr, [weak, destinations](const KQErrorRef& error, int32_t) {
                // A transport error stores nothing: the watches stay due.
                if (error) return;
                auto t = weak.lock();
                if (!t) return;
                t->queue_->async([weak, destinations] {
                    auto t = weak.lock();
                    if (!t) return;
                    // The date is stored after the send succeeded and before the pass that
                    // follows; it keeps that pass from sending the same message again.
                    t->setLastMessageSendDateForRawCloudIdentifiers(KQDate::now(), destinations);
                    // A watch that was just asked to advertise should be looked for now, without
                    // waiting for another unlock.
                    t->flagsUpdatedForceMigration_ = true;
                    t->update();
                });
            });
    } else if (!rawCloudIdentifiers.empty()) {
        KQLogError(vx_daemon_log(), "Want to send message but some cloud identifiers are missing from QLX. Migration "
                                    "advertising request not sent.");
        KQLogDefault(vx_daemon_log(), "Available device identifiers: %@", stringArray(listed));
        KQLogDefault(vx_daemon_log(), "Migratable device identifiers: %@", stringArray(rawCloudIdentifiers));
    }
}

void KWMigrationAutoTrigger::setLastMessageSendDateForRawCloudIdentifiers(const std::optional<KQDate>& date,
                                                                          const std::set<std::string>& rawCloudIdentifiers) {
    KQLogDefault(vx_daemon_log(), "setLastMessageSendDate: %@ for %@",
                 date ? KQValue(date->timeIntervalSinceReferenceDate()) : KQValue(), stringArray(rawCloudIdentifiers));
    // Without a date an empty value is written, which the readers take for "not sent" because it
    // is no number.
    for (const auto& id : rawCloudIdentifiers)
        prefs_->setObjectForKeyedSubscript(date ? KQValue(date->timeIntervalSinceReferenceDate()) : KQValue(),
                                           sendDateKeyForRawCloudIdentifier(id));
    prefs_->synchronize();
}

void KWMigrationAutoTrigger::resetAllMessageSendTimersWithCompletion(std::function<void()> completion) {
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    migrator_->getMigratableDeviceIDsWithBlock([weak, completion](std::optional<std::vector<KQUUID>> ids) {
        auto t = weak.lock();
        if (!t) return;
        std::set<std::string> collected;
        // Takes in watches the cloud does not list yet, so they too are due as soon as they
        // appear.
        for (const auto& c : t->candidates(ids))
            if (c.cloudID) collected.insert(*c.cloudID);
        t->setLastMessageSendDateForRawCloudIdentifiers(std::nullopt, collected);
        if (completion) t->queue_->async(completion);
    });
}

void KWMigrationAutoTrigger::calculateNextMessageSendIntervalWithCompletion(std::function<void(double)> completion) {
    // One point in time for the whole calculation, taken before the lookup, so the watches are
    // measured alike.
    const double at = now();
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    migrator_->getMigratableDeviceIDsWithBlock([weak, at, completion](std::optional<std::vector<KQUUID>> ids) {
        auto t = weak.lock();
        if (!t) return;
        const std::set<std::string> listed = t->cloud_ ? t->cloud_->deviceUniqueIdentifiers() : std::set<std::string>();
        // Stays -1 when no listed watch is found, and applyNextInterval() then cancels the timer.
        double result = -1;
        for (const auto& c : t->candidates(ids)) {
            if (!c.cloudID || !listed.count(*c.cloudID)) continue;
            const KQValue stored = t->prefs_->objectForKeyedSubscript(sendDateKeyForRawCloudIdentifier(*c.cloudID));
            // Leaves the whole block without calling the completion, so an existing timer stays as
            // it is. A successful send stores the date and runs a new pass, which calculates
            // again.
            if (!stored.isNumber()) return;  // due now, or waiting for its answer
            const double remaining = KWMigrationAutoTriggerMessageInterval - (at - stored.doubleValue());
            if (remaining <= 0) return;
            // Keeps the shortest wait. With an interval of 100, watches messaged 40 and 70 seconds
            // ago have 60 and 30 left, so the result is 30.
            if (result < 0 || remaining < result) result = remaining;
        }
        if (completion) t->queue_->async([completion, result] { completion(result); });
    });
}

void KWMigrationAutoTrigger::applyNextInterval(double seconds) {
    // A timer already set is kept and not moved to the new time, so repeated passes do not push
    // the request back.
    if (seconds > 0 && !advertisingRequestTimer_) {
        KQLogDefault(vx_daemon_log(), "Setting a timer to send an advertising request because %f seconds remain in the interval",
                     seconds);
        std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
        auto timer = KQPersistentTimer::initWithTimeInterval(
            seconds, KWMigrationAutoTriggerAdvertisingTimerIdentifier, [weak](const KQPersistentTimerRef& timer) {
                if (auto t = weak.lock()) t->veskaRegistryAdvertisingRequestTimeout(timer);
            });
        if (!timer) return;
        timer->setMinimumEarlyFireProportion(1);
        timer->scheduleInQueue(queue_);
        advertisingRequestTimer_ = timer;
    } else if (seconds <= 0 && advertisingRequestTimer_) {
        KQLogDefault(vx_daemon_log(), "Canceling the advertising request timer");
        advertisingRequestTimer_->invalidate();
        advertisingRequestTimer_.reset();
    }
}

void KWMigrationAutoTrigger::veskaRegistryAdvertisingRequestTimeout(const KQPersistentTimerRef&) {
    std::weak_ptr<KWMigrationAutoTrigger> weak = selfRef();
    queue_->async([weak] {
        auto t = weak.lock();
        if (!t) return;
        KQLogDefault(vx_daemon_log(), "%f seconds advertising timeout expired", KWMigrationAutoTriggerMessageInterval);
        // Cleared before the pass, since applyNextInterval() arms a new timer only when there is
        // none.
        t->advertisingRequestTimer_.reset();
        t->update();
    });
}

void KWMigrationAutoTrigger::setShouldClearAdvertisingIntervalTimeouts(bool clear) {
    KQLogDefault(vx_daemon_log(), "KWMigrationAutoTrigger: setShouldClearAdvertisingIntervalTimeouts:%s", KQString::yesNo(clear));
    // Set before update(), which acts on it once the phone has been unlocked since boot and
    // otherwise leaves it for a later pass.
    shouldClearAdvertisingIntervalTimeouts_ = clear;
    update();
}
