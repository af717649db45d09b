// The launch sequence, the idle settle with its paired-sync stall and the
// initial-sync assertion, the choice of a watch to make active, and the
// device-link connectivity time-out.

#include <utility>

#include "platform/core/KQString.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXTethraFacade.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQPersistentTimer.h"
#include "registry/store/VXAccountsManager.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/store/VXCoupraSyncNotifier.h"
#include "registry/statemachine/VXRecoveryManager.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXTwinSyncAdvisor.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
constexpr int64_t kIdleSettleSwitchType = 8;
}  // namespace

void VXPairingDaemon::onLaunchContinueUntilIdle() {
    mightNeedToKickOffTwinSyncAfterLaunch_ = true;
    auto weak = kq::weakSelf(this);
    VXQueue::firstUnlockQueue()->dispatchAsync([weak] {
        if (auto self = weak.lock()) self->deviceUnlocked();
    });
    VXTwinSyncAdvisor::sharedInstance()->addObserverWithQueue(
        std::static_pointer_cast<VXTwinSyncAdvisorObserverProtocol>(self()), daemonQueue()->queue());
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock())
            VXActiveDeviceAssertionManager::sharedInstance()->addObserver(
                std::static_pointer_cast<VXActiveDeviceAssertionManagerObserver>(self));
    });
    KQLogDefault(log(), "onLaunchContinueUntilIdle: Loading current state machine and recovery manager");
    auto loaded = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->connectQLXIfNeeded();
        self->archiveWatchesIfRestoredFromBackup([weak] {
            auto self = weak.lock();
            if (!self) return;
            VXQueue::firstUnlockQueue()->dispatchAsync([weak] {
                if (auto self = weak.lock()) self->_setUpMigration();
            });
            self->normalizeDaemonStateWithBlock([weak] {
                daemonQueue()->dispatchAsync([weak] {
                    if (auto self = weak.lock()) self->_launchTakePath();
                });
            });
        });
    };
    movePairedSlotToActiveSlotWithPairingIDWithCompletion(std::nullopt, [weak, loaded](bool didLoad) {
        auto self = weak.lock();
        if (!self) return;
        if (didLoad)
            loaded();
        else
            self->clearActiveSlotWithCompletion([loaded](bool) { loaded(); });
    });
}

// The launch's one path: roll back a migration, enable the machine, or unwind a pairing.
void VXPairingDaemon::_launchTakePath() {
    KQLogDefault(log(), "onLaunchContinueUntilIdle: State machine loaded");
    auto weak = kq::weakSelf(this);
    if (phoneMigratorMade_ &&
        neighbours_->phoneMigratorResumeRollbackIfNeeded(qlxServiceCloud_, qlxService_, activeRecoveryManager_)) {
        KQLogDefault(log(), "onLaunchContinueUntilIdle: We seem to be migrating- starting to roll back");
        _launchBecomeReady();
        return;
    }
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    const bool recoveryRequested = activeRecoveryManager_ && activeRecoveryManager_->isRecoveryRequested();
    if ((!state || !state->isPairing()) && !recoveryRequested) {
        enableStateMachineWithBlock([weak] {
            if (auto self = weak.lock()) self->_launchBecomeReady();
        });
        return;
    }
    KQLogDefault(log(), "onLaunchContinueUntilIdle: We seem to be pairing- starting to unpair SM: %{public}@",
                 state ? state->currentStateName().value_or("") : std::string());
    if (state && !state->pairingError() && !state->isOkayToStartOrRestartPairing())
        state->setPairingError(vxGetPairingError(kInterruptedPairingError));
    VXAccountsManager::sharedInstance()->signOutAccountsWithKillQueueCompletion(
        true, daemonQueue()->queue(), [weak](const KQErrorRef&) {
            auto self = weak.lock();
            if (!self) return;
            self->startRecovery();
            self->_launchBecomeReady();
        });
}

// Made once, after the first unlock; migration starts 10 s later in every case.
void VXPairingDaemon::_setUpMigration() {
    auto weak = kq::weakSelf(this);
    if (!phoneMigratorMade_) {
        neighbours_->createPhoneMigrator(self(), daemonQueue()->queue(), [weak] {
            auto self = weak.lock();
            return self && self->mirrorOfIsPaired_;
        });
        phoneMigratorMade_ = true;
        // Services made before the first unlock reach the trigger here, later ones on adoption.
        if (qlxServiceCloud_) neighbours_->migrationAutoTriggerSetCloud(qlxServiceCloud_);
        KQLogDefault(log(), "firstUnlockQueue: Migration initialized");
    }
    daemonQueue()->dispatchAfterWithBlock(kStartMigrationDelaySeconds, [weak] {
        if (auto self = weak.lock()) self->startMigration();
    });
}

void VXPairingDaemon::_launchBecomeReady() {
    if (election_ && !readyStatusCodeVote_)
        readyStatusCodeVote_ = election_->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeReady);
    ackQIPCEvents();
    if (qlxServiceCloud_) qlxServiceCloud_->setDisconnected(false);
    VXTwinSyncAdvisor::sharedInstance()->forceRefreshTwinSyncStatus();
}

void VXPairingDaemon::initializeStateMachineWithBlock(Completion completion) {
    KQLogDefault(log(), "%s: trace", "-[VXPairingDaemon initializeStateMachineWithBlock:]");
    checkAndUpdateLastUnpairReason();
    initLocalProperties();
    updateIsPairedTallyDKey();
    notifyStateChangedWithCompletion([weak = kq::weakSelf(this), completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        self->initRemoteProperties_ = true;
        self->initQLXAsyncWithBlock(completion);
    });
}

void VXPairingDaemon::enableStateMachineWithBlock(Completion completion) {
    KQLogDefault(log(), "%s: trace", "-[VXPairingDaemon enableStateMachineWithBlock:]");
    auto deviceOf = [](const VXRemoteObjectRef& service) {
        return service ? service->defaultPairedDevice() : VXImmutableQLXDeviceRef();
    };
    auto named = [](const VXImmutableQLXDeviceRef& device) {
        return std::string(device ? "account+device" : "no");
    };
    const auto classC = deviceOf(qlxServiceClassC_), classD = deviceOf(qlxService_);
    KQLogDefault(log(), "enableStateMachine- (cloud:%@ classA:%@) classC:%@ classD:%@",
                 named(deviceOf(qlxServiceCloud_)), named(deviceOf(qlxServiceClassA_)), named(classC), named(classD));
    _updateQLXIsReadyWithClassCDeviceAndClassDDevice(classC, classD);
    updateFromBTState();
    if (activeMachine_) {
        activeMachine_->setDelegate(std::static_pointer_cast<VXStateMachineDelegate>(self()));
        activeMachine_->resume();
    }
    isStateMachineEnabled_ = true;
    if (!launchLoadedStateMachine_) {
        launchLoadedStateMachine_ = true;
        for (auto& held : std::exchange(heldUntilLaunch_, {})) daemonQueue()->dispatchAsync(std::move(held.work));
    }
    notifyStateChangedWithCompletion(std::move(completion));
}

void VXPairingDaemon::onIdleSettleState() {
    KQLogDefault(log(), "onIdleSettleState");
    const auto code = statusCode();
    if (code != VXPairedDeviceRegistryStatusCodeReady && code != VXPairedDeviceRegistryStatusCodeUnpairing &&
        !discoveryTransaction_) {
        KQLogDefault(log(), "onIdleSettleState: Not ready or invalid, returning early");
        return;
    }
    KQQueue::main()->sync([this] {
        if (!unpairAssertion_) return;
        VXActiveDeviceAssertionManager::sharedInstance()->releaseAssertionWithIdentifier(*unpairAssertion_);
        unpairAssertion_.reset();
    });
    if (!firstUnlockEnqueued_) {
        _armFirstUnlock();
        firstUnlockEnqueued_ = true;
    }
    KQLogDefault(log(), "onIdleSettleState: Determining sync status- don't want to switch/unpair if syncing");
    std::optional<KQUUID> pairingID;
    bool archived = false;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        auto active = collection ? collection->activeDevice() : nullptr;
        if (!active) return;
        archived = active->isArchived();
        if (active->isPaired() && !archived) pairingID = active->pairingID();
    });
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), pairingID, archived] {
        auto self = weak.lock();
        if (!self) return;
        auto advisor = VXTwinSyncAdvisor::sharedInstance();
        if (advisor->activeDeviceID() != pairingID) {
            KQLogDefault(log(), "onIdleSettleState: Updating VXTwinSyncAdvisor (before potential switch)");
            advisor->setActiveDeviceIDIsArchived(pairingID, archived);
        }
        if (!self->shouldStallBecauseSyncStatusIsUnknown()) {
            self->onIdleSettleStateAfterDeterminingIfWeAreSyncing();
            return;
        }
        if (advisor->activeDeviceID() != pairingID) advisor->forceRefreshTwinSyncStatus();
    });
}

// ---- paired-sync predicates and observers

bool VXPairingDaemon::shouldStallForSyncInputs(bool activePaired, std::optional<uint64_t> syncStatus, bool timedOut) {
    return activePaired && !syncStatus && !timedOut;
}

bool VXPairingDaemon::shouldBlockForSyncInputs(bool activePaired, std::optional<uint64_t> syncStatus, bool advising,
                                               bool timedOut) {
    const bool syncing = syncStatus && (*syncStatus & VXTwinSyncStatusInitialSyncNeeded);
    return activePaired && !timedOut && (!syncStatus || (syncing && advising));
}

bool VXPairingDaemon::_hasActivePairedDevice() {
    return mirrorOfActiveDeviceID_ && mirrorOfActiveDevice_ && mirrorOfActiveDevice_->isPaired();
}

bool VXPairingDaemon::shouldStallBecauseSyncStatusIsUnknown() {
    const bool activePaired = _hasActivePairedDevice();
    const auto status = neighbours_->twinSyncStatus();
    const bool answer = shouldStallForSyncInputs(activePaired, status, qlxConnectivityTimedOut_);
    KQLogDefault(log(),
                 "shouldStallBecauseSyncStatusIsUnknown: %s because hasActivePairedDevice=%s syncAdvisorIsUnknown=%s "
                 "qlxConnectivityHasTimedOut=%s",
                 KQString::yesNo(answer), KQString::yesNo(activePaired), KQString::yesNo(!status), KQString::yesNo(qlxConnectivityTimedOut_));
    return answer;
}

bool VXPairingDaemon::shouldBlockVXBecauseSyncIsInProgress() {
    const bool activePaired = _hasActivePairedDevice();
    const auto status = neighbours_->twinSyncStatus();
    const bool advising = neighbours_->twinSyncAdvising();
    const bool answer = shouldBlockForSyncInputs(activePaired, status, advising, qlxConnectivityTimedOut_);
    KQLogDefault(log(),
                 "shouldBlockVXBecauseSyncIsInProgress: %s because hasActivePairedDevice=%s syncAdvisorIsUnknown=%s "
                 "syncAdvisorSaysWatchIsSyncing=%s syncAdvisorIsAdvisingSync=%s qlxConnectivityHasTimedOut=%s",
                 KQString::yesNo(answer), KQString::yesNo(activePaired), KQString::yesNo(!status),
                 KQString::yesNo(status && (*status & VXTwinSyncStatusInitialSyncNeeded)), KQString::yesNo(advising),
                 KQString::yesNo(qlxConnectivityTimedOut_));
    return answer;
}

void VXPairingDaemon::twinSyncAdvisorSyncStatusMayHaveChangedTo(const std::shared_ptr<VXTwinSyncAdvisor>&,
                                                                std::optional<uint64_t> syncStatus) {
    KQLogDefault(log(), "twinSyncAdvisor:syncStatusMayHaveChangedTo: %@", VXTwinSyncAdvisor::syncStatusDescription(syncStatus));
    if (statusCode() == VXPairedDeviceRegistryStatusCodeUnpairing) {
        KQLogDefault(log(), "twinSyncAdvisor:syncStatusMayHaveChangedTo: Unpairing, returning early");
        return;
    }
    if (shouldStallBecauseSyncStatusIsUnknown()) return;
    auto weak = kq::weakSelf(this);
    auto secondHalf = [weak] {
        if (auto self = weak.lock()) self->onIdleSettleStateAfterDeterminingIfWeAreSyncing();
    };
    if (shouldBlockVXBecauseSyncIsInProgress()) {
        const auto activeID = mirrorOfActiveDeviceID_;
        KQQueue::main()->sync([&] {
            if (!pairingInitialSyncSwitchAssertion_)
                pairingInitialSyncSwitchAssertion_ =
                    VXActiveDeviceAssertionManager::sharedInstance()->takeAssertionForPairingIDRequestorPIDProcessName(
                        activeID, 0, kInitialSyncAssertionProcessName);
        });
        daemonQueue()->dispatchAsync(secondHalf);
    } else if (pairingInitialSyncSwitchAssertion_) {
        KQLogDefault(log(), "twinSyncAdvisorSyncCompleted: clearing _pairingInitialSyncSwitchAssertion because initial "
                            "sync is complete or can't be done now");
        const std::string identifier = *pairingInitialSyncSwitchAssertion_;
        KQQueue::main()->sync([&] {
            VXActiveDeviceAssertionManager::sharedInstance()->releaseAssertionWithIdentifier(identifier);
        });
        daemonQueue()->dispatchAsync([weak, secondHalf] {
            auto self = weak.lock();
            if (!self) return;
            self->pairingInitialSyncSwitchAssertion_.reset();
            secondHalf();
        });
    }
    onIdleSettleState();
}

void VXPairingDaemon::activeDeviceAssertionManagerChangedState() {
    if (VXActiveDeviceAssertionManager::sharedInstance()->hasActiveAssertion()) return;
    KQLogDefault(log(), "activeDeviceAssertionManagerChangedState: assertion cleared, running onIdleSettleState");
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this)] {
        if (auto self = weak.lock()) self->onIdleSettleState();
    });
}

// ---- choosing the watch to make active

std::optional<KQUUID> VXPairingDaemon::ensureActiveDeviceInCollection(const Collection& collection) {
    if (!collection || !collection->paired()) return std::nullopt;
    const auto activeID = collection->activeDeviceID();
    if (activeID) {
        auto active = collection->objectForKeyedSubscript(*activeID);
        if (active && active->valueForProperty(VXDevicePropertyIsPaired).boolValue()) return activeID;
    }
    std::optional<KQUUID> chosen;
    std::optional<KQDate> chosenDate;
    collection->enumerateDevices([&](const KQUUID& pairingID, const std::shared_ptr<const VXDevice>& device) {
        if (!device->valueForProperty(VXDevicePropertyIsPaired).boolValue()) return;
        const KQValue date = device->valueForProperty(VXDevicePropertyLastActiveDate);
        const std::optional<KQDate> deviceDate = date.isDate() ? std::optional(date.dateValue()) : std::nullopt;
        if (!chosenDate || (deviceDate && deviceDate->timeIntervalSinceDate(*chosenDate) > 0)) {
            chosen = pairingID;
            chosenDate = deviceDate;
        }
    });
    return chosen ? chosen : activeID;
}

void VXPairingDaemon::getEnsureActiveDeviceWithCompletion(std::function<void(std::optional<KQUUID>)> completion) {
    KQLogDefault(log(), "%s: trace", "-[VXPairingDaemon getEnsureActiveDeviceWithCompletion:]");
    std::optional<KQUUID> answer;
    bool paired = false;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        paired = collection && collection->paired();
        answer = ensureActiveDeviceInCollection(collection);
    });
    KQLogDefault(log(), "ensureActiveDevice: deviceCollection.isPaired=%s MRUDeviceID=%@", KQString::yesNo(paired),
                 answer ? answer->UUIDString() : std::string("(null)"));
    daemonQueue()->dispatchAsync([completion, answer] {
        if (completion) completion(answer);
    });
}

// ---- device-link connectivity time-out

void VXPairingDaemon::startQLXConnectivityTimeout() {
    if (qlxConnectivityTimer_ || qlxConnectivityTimedOut_) return;
    qlxConnectivityTimer_ = KQPersistentTimer::initWithTimeInterval(
        kConnectivityTimeoutSeconds, kConnectivityTimerIdentifier, [weak = kq::weakSelf(this)](const KQPersistentTimerRef&) {
            if (auto self = weak.lock()) self->qlxConnectivityTimeout();
        });
    qlxConnectivityTimer_->setMinimumEarlyFireProportion(1.0);
    qlxConnectivityTimer_->scheduleInQueue(daemonQueue()->queue());
}

void VXPairingDaemon::qlxConnectivityTimeout() {
    qlxConnectivityTimedOut_ = true;
    qlxConnectivityTimer_.reset();
}

void VXPairingDaemon::resetQLXConnectivityTimeout() {
    qlxConnectivityTimedOut_ = false;
    if (qlxConnectivityTimer_) qlxConnectivityTimer_->invalidate();
    qlxConnectivityTimer_.reset();
}

void VXPairingDaemon::onIdleSettleStateAfterDeterminingIfWeAreSyncing() {
    KQLogDefault(log(), "onIdleSettleStateAfterDeterminingIfWeAreSyncing");
    if (statusCode() == VXPairedDeviceRegistryStatusCodeUnpairing || discoveryTransaction_) {
        KQLogDefault(log(), "onIdleSettleStateAfterDeterminingIfWeAreSyncing: Unpairing, returning early");
        // A client that scans as the daemon starts would hold its own pairing request here for
        // good: nothing else runs this pass again before that request ends the pairing.
        if (discoveryTransaction_ && statusCode() != VXPairedDeviceRegistryStatusCodeUnpairing &&
            delayPairingRequestQueueSuspended_)
            pairingRequestsWaitForDiscovery_ = true;
        return;
    }
    // The pass would take the unpaired watch a starting request names for a stray and unpair it:
    // the request goes first (held ones are let go once the launch is Ready), the pass after it.
    if (pairingRequestsStarting_ > 0 &&
        (!delayPairingRequestQueueSuspended_ || isStateMachineEnabled_ ||
         statusCode() != VXPairedDeviceRegistryStatusCodeReady)) {
        if (!_releaseDelayedPairingRequests("a pairing request waits"))
            KQLogDefault(log(), "onIdleSettleStateAfterDeterminingIfWeAreSyncing: a pairing request is starting, returning early");
        return;
    }
    flagForUnpairStaleArchivedDevicesAndUnpairedDevices();
    auto weak = kq::weakSelf(this);
    auto ensureActive = [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->statusCode() != VXPairedDeviceRegistryStatusCodePairing && self->kw_)
            self->kw_->resetWithMachine(self->activeMachine_);
        KQLogDefault(log(), "onIdleSettleStateAfterDeterminingIfWeAreSyncing: Ensuring an active device");
        bool paired = false, activePaired = false;
        std::optional<KQUUID> activeID, firstID;
        // A watch just found on the radio is not made active: the switch would fail and drop its record.
        const std::set<KQUUID> onRadio = self->_watchesOnRadio();
        self->grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
            if (!collection) return;
            paired = collection->paired();
            activeID = collection->activeDeviceID();
            auto active = collection->activeDevice();
            activePaired = active && active->isPaired();
            for (const KQUUID& id : collection->allPairingIDs()) {
                auto device = collection->objectForKeyedSubscript(id);
                if (onRadio.contains(id) && device && !device->isPaired()) continue;
                firstID = id;
                break;
            }
        });
        daemonQueue()->dispatchAsync([weak, paired, activePaired, activeID, firstID] {
            auto self = weak.lock();
            if (!self) return;
            constexpr const char* prefix = "onIdleSettleStateAfterDeterminingIfWeAreSyncing: ";
            auto cleanUpAndFinish = [weak](bool switched) {
                auto self = weak.lock();
                if (!self) return;
                auto afterEnable = [weak, switched] {
                    auto self = weak.lock();
                    if (!self) return;
                    self->cleanUpDevicesWithCompletion(false, [weak, switched] {
                        daemonQueue()->dispatchAsync([weak, switched] {
                            if (auto self = weak.lock()) self->_idleSettleFinalStep(switched);
                        });
                    });
                };
                if (!switched && self->isStateMachineEnabled_)
                    afterEnable();
                else
                    self->enableStateMachineWithBlock(afterEnable);
            };
            auto switchTo = [weak, cleanUpAndFinish, prefix](const std::optional<KQUUID>& target) {
                auto self = weak.lock();
                if (!self) return;
                KQLogDefault(log(), "%sSwitching to %@", prefix, target ? target->UUIDString() : std::string("(null)"));
                if (self->statusCode() == VXPairedDeviceRegistryStatusCodeUnpairing) {
                    KQLogDefault(log(), "%sSkipping because already unpairing", prefix);
                    return;
                }
                self->_switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(
                    target, true, kIdleSettleSwitchType, [cleanUpAndFinish](KQErrorRef) {
                        daemonQueue()->dispatchAsync([cleanUpAndFinish] { cleanUpAndFinish(true); });
                    });
            };
            if (paired) {
                KQLogDefault(log(), "%sCollection is paired", prefix);
                if (activePaired) {
                    KQLogDefault(log(), "%sActive device is paired", prefix);
                    cleanUpAndFinish(false);
                    return;
                }
                KQLogDefault(log(), "%sActive device is NOT paired", prefix);
                self->getEnsureActiveDeviceWithCompletion(switchTo);
                return;
            }
            KQLogDefault(log(), "%sCollection is NOT paired", prefix);
            if (!activeID) {
                KQLogDefault(log(), "%sMaking something (anything) active", prefix);
                if (firstID) {
                    switchTo(firstID);
                    return;
                }
            }
            cleanUpAndFinish(false);
        });
    };
    getNeedToUnpairADeviceWithCompletion([weak, ensureActive](bool need) {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(log(), "onIdleSettleStateAfterDeterminingIfWeAreSyncing: getNeedToUnpairADeviceWithCompletion=%s",
                     need ? "YES" : "NO");
        if (!need) {
            ensureActive();
            return;
        }
        if (!self->unpairIfNeededWithBlock(nullptr)) ensureActive();
    });
}

// Only the delayed requests go: a full pass now would take the watches the scan just
// found for strays and unpair them before the request naming one of them runs. The
// other gates and the clean-up wait for the next complete pass (the pairing's end).
void VXPairingDaemon::_releasePairingRequestsHeldByDiscovery() {
    if (std::exchange(pairingRequestsWaitForDiscovery_, false)) _releaseDelayedPairingRequests("the discovery ended");
}

bool VXPairingDaemon::_releaseDelayedPairingRequests(const char* why) {
    if (!delayPairingRequestQueueSuspended_ || !isStateMachineEnabled_ ||
        statusCode() != VXPairedDeviceRegistryStatusCodeReady)
        return false;
    KQLogDefault(log(), "onIdleSettleState: %{public}s, releasing the delayed pairing requests", why);
    delayPairingRequestQueueSuspended_ = false;
    VXQueue::delayPairingRequestQueue()->resume();
    return true;
}

// The end of a complete pass: the start-up gates open.
void VXPairingDaemon::_idleSettleFinalStep(bool switched) {
    auto weak = kq::weakSelf(this);
    const bool archived = mirrorOfActiveDevice_ && mirrorOfActiveDevice_->isArchived();
    const auto syncedID = mirrorOfIsPaired_ && !archived ? mirrorOfActiveDeviceID_ : std::nullopt;
    auto advisor = VXTwinSyncAdvisor::sharedInstance();
    if (advisor->activeDeviceID() != syncedID) {
        KQLogDefault(log(), "onIdleSettleStateAfterDeterminingIfWeAreSyncing: Updating VXTwinSyncAdvisor");
        advisor->setActiveDeviceIDIsArchived(syncedID, archived);
        advisor->adviseSyncIfNeeded();
    }
    daemonQueue()->dispatchAsync([weak] {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(log(), "onIdleSettleStateAfterDeterminingIfWeAreSyncing: Updating Zizazi Badger");
        self->neighbours_->badgerSetRegistry(weak);
    });
    if (switched || mightNeedToKickOffTwinSyncAfterLaunch_) {
        mightNeedToKickOffTwinSyncAfterLaunch_ = false;
        // Behind the pairing requests that waited for this pass.
        VXQueue::delayPairingRequestQueue()->dispatchAsync([weak, switched] {
            auto self = weak.lock();
            if (!self) return;
            if (switched && self->mirrorOfIsPaired_) {
                KQLogDefault(log(), "onIdleSettleStateAfterDeterminingIfWeAreSyncing: Refreshing TwinSync status");
                VXTwinSyncAdvisor::sharedInstance()->refreshTwinSyncStatus();
            } else
                self->transactionForInit_.reset();
        });
    } else {
        transactionForInit_.reset();
    }
    KQQueue::main()->async([] {
        KQLogDefault(log(), "onIdleSettleStateAfterDeterminingIfWeAreSyncing: Updating CoupraSyncNotifier");
        VXCoupraSyncNotifier::sharedInstance()->refreshCoupraState();
    });
    if (delayPairingRequestQueueSuspended_) {
        delayPairingRequestQueueSuspended_ = false;
        VXQueue::delayPairingRequestQueue()->resume();
    }
    notIdleTransaction_.reset();
    transactionForInit_.reset();
}
