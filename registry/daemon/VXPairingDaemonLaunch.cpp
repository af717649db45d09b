// The launch sequence and the idle settle, with the parts of later work
// (slots, restore, normalisation, paired-sync stalls, unpairing, switching)
// reached through their stubs; and the first-unlock work of the controller.

#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXTethraFacade.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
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
    KQLogDefault(log(), "onLaunchContinueUntilIdle: Loading current state machine and recovery manager");
    auto loaded = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->connectQLXIfNeeded();
        self->archiveWatchesIfRestoredFromBackup([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->normalizeDaemonStateWithBlock([weak] {
                daemonQueue()->dispatchAsync([weak] {
                    auto self = weak.lock();
                    if (!self) return;
                    KQLogDefault(log(), "onLaunchContinueUntilIdle: State machine loaded");
                    auto state = self->activeMachine_ ? self->activeMachine_->state() : nullptr;
                    if (!state || !state->isPairing()) {
                        self->enableStateMachineWithBlock([weak] {
                            if (auto self = weak.lock()) self->_launchBecomeReady();
                        });
                        return;
                    }
                    KQLogDefault(log(), "onLaunchContinueUntilIdle: We seem to be pairing- starting to unpair SM: %{public}@",
                                 state->currentStateName().value_or(""));
                    if (!state->pairingError() && !state->isOkayToStartOrRestartPairing())
                        state->setPairingError(vxGetPairingError(11));
                    self->startRecovery();
                    self->_launchBecomeReady();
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
            self->clearActiveSlotWithCompletion(loaded);
    });
}

void VXPairingDaemon::_launchBecomeReady() {
    if (election_ && !readyStatusCodeVote_)
        readyStatusCodeVote_ = election_->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeReady);
    ackQIPCEvents();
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
    if (!firstUnlockEnqueued_) {
        _armFirstUnlock();
        firstUnlockEnqueued_ = true;
    }
    if (!shouldStallBecauseSyncStatusIsUnknown()) onIdleSettleStateAfterDeterminingIfWeAreSyncing();
}

void VXPairingDaemon::onIdleSettleStateAfterDeterminingIfWeAreSyncing() {
    KQLogDefault(log(), "onIdleSettleStateAfterDeterminingIfWeAreSyncing");
    if (statusCode() == VXPairedDeviceRegistryStatusCodeUnpairing || discoveryTransaction_) {
        KQLogDefault(log(), "onIdleSettleStateAfterDeterminingIfWeAreSyncing: Unpairing, returning early");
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
        self->grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
            if (!collection) return;
            paired = collection->paired();
            activeID = collection->activeDeviceID();
            auto active = collection->activeDevice();
            activePaired = active && active->isPaired();
            auto all = collection->allPairingIDs();
            if (!all.empty()) firstID = all.front();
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
        self->unpairIfNeededWithBlock([ensureActive](bool busy) {
            if (!busy) ensureActive();
        });
    });
}

// The end of a complete pass: the start-up gates open.
void VXPairingDaemon::_idleSettleFinalStep(bool switched) {
    auto weak = kq::weakSelf(this);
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
    if (delayPairingRequestQueueSuspended_) {
        delayPairingRequestQueueSuspended_ = false;
        VXQueue::delayPairingRequestQueue()->resume();
    }
    notIdleTransaction_.reset();
    transactionForInit_.reset();
}
