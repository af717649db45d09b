// The active slot (the live state machine and recovery manager) and the
// paired slots the other watches' pairs rest in: parking, loading, clearing,
// deleting, and removing a watch with its slot.

#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXDeviceDiff.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXTethraFacade.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXRecoveryManager.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/store/VXDataFileHelpers.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
std::string recoveryPath(const std::optional<KQUUID>& pairingID) {
    return VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(pairingID);
}
std::string uuidText(const std::optional<KQUUID>& id) { return id ? id->UUIDString() : std::string("(null)"); }
}  // namespace

std::optional<KQUUID> VXPairingDaemon::_getActiveSlotPairingID() {
    if (activeMachine_ && activeMachine_->state())
        if (auto id = activeMachine_->state()->deviceID()) return id;
    return activeRecoveryManager_ ? activeRecoveryManager_->deviceID() : std::nullopt;
}

bool VXPairingDaemon::shouldSaveActiveSlot() {
    if (!activeMachine_ || activeMachine_->invalidated()) return false;
    const auto& state = activeMachine_->state();
    return state && state->isPaired() && state->deviceID();
}

bool VXPairingDaemon::okayToSwitchActiveSlot() {
    if (activeRecoveryManager_ && activeRecoveryManager_->isRecoveryActive()) return false;
    if (activeMachine_ && !activeMachine_->invalidated() && activeMachine_->isBusy() &&
        !(activeMachine_->state() && activeMachine_->state()->isOkayToStartOrRestartPairing()))
        return false;
    return true;
}

bool VXPairingDaemon::saveActiveSlotToPairedSlot() {
    KQLogDefault(log(), "%s: trace", "-[VXPairingDaemon saveActiveSlotToPairedSlot]");
    if (!shouldSaveActiveSlot()) {
        KQLogDefault(log(), "Not saving active slot (unpaired)");
        return true;
    }
    const auto pairingID = _getActiveSlotPairingID();
    KQLogDefault(log(), "saveActiveSlotToPairedSlot: pairingID=%{public}@", uuidText(pairingID));
    if (!pairingID) {
        KQLogError(log(), "nil pairingID for active slot!");
        return false;
    }
    const bool archived = VXDataFileHelpers::archiveStateMachine(pairingID, activeMachine_);
    const std::string parkedPath = recoveryPath(pairingID);
    bool moved = true;
    if (activeRecoveryManager_) {
        activeRecoveryManager_->setRecoveryStepsPath(parkedPath);
        moved = activeRecoveryManager_->recoveryStepsPath() == parkedPath;
    }
    if (archived && moved) return true;
    KQLogError(log(), "Failed to write active slot to paired slot for pairingID %{public}@, cleaning up",
               pairingID->UUIDString());
    // The live manager's database may already sit at P's path: it goes back
    // first, so removing P's files never takes the live steps with them.
    if (activeRecoveryManager_ && activeRecoveryManager_->recoveryStepsPath() == parkedPath)
        activeRecoveryManager_->setRecoveryStepsPath(recoveryPath(std::nullopt));
    VXDataFileHelpers::deleteStateMachine(pairingID);
    if (!activeRecoveryManager_ || activeRecoveryManager_->recoveryStepsPath() != parkedPath)
        KQFileManager::defaultManager()->removeItemAtPath(parkedPath);
    return false;
}

void VXPairingDaemon::deleteSlotWithPairingIDWithCompletion(const std::optional<KQUUID>& pairingID,
                                                            Completion completion) {
    KQLogDefault(log(), "deleteSlotWithPairingID: pairingID=%{public}@", uuidText(pairingID));
    VXDataFileHelpers::deleteStateMachine(pairingID);
    KQFileManager::defaultManager()->removeItemAtPath(recoveryPath(pairingID));
    deleteLocalPairingStoreWithCompletion(pairingID, [weak = kq::weakSelf(this), pairingID,
                                                      completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        self->grabHistoryWithWriteBlock([&](const auto& history, const auto&) {
            if (!pairingID) return false;
            auto diff = VXDeviceCollectionDiff::initWithDevice(*pairingID, {}, VXDiffChangeType::Remove);
            return history->applyDiff(*diff) != nullptr;
        });
        if (completion) daemonQueue()->dispatchAsync(completion);
    });
}

void VXPairingDaemon::clearActiveSlotWithCompletion(std::function<void(bool)> completion) {
    KQLogDefault(log(), "%s: trace", "-[VXPairingDaemon clearActiveSlotWithCompletion:]");
    deleteSlotWithPairingIDWithCompletion(std::nullopt, [weak = kq::weakSelf(this), completion] {
        auto self = weak.lock();
        if (!self) return;
        auto machine = VXStateMachine::init();
        auto manager = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(
            recoveryPath(std::nullopt), std::nullopt, "Loading default manager in clearActiveSlotWithCompletion:");
        self->_switchToStateMachineAndRecoveryManagerWithBlock(machine, manager, [completion] {
            KQLogDefault(log(), "clearActiveSlotWithCompletion: Calling completion (success)");
            if (completion) completion(true);
        });
    });
}

void VXPairingDaemon::_switchToStateMachineAndRecoveryManagerWithBlock(std::shared_ptr<VXStateMachine> machine,
                                                                       std::shared_ptr<VXRecoveryManager> manager,
                                                                       Completion completion) {
    KQLogDefault(log(), "_switchToStateMachine: setting _activeRecoveryManager=%p", manager.get());
    if (activeMachine_) activeMachine_->invalidate();
    activeMachine_ = std::move(machine);
    if (activeMachine_) activeMachine_->setDelegate(std::static_pointer_cast<VXStateMachineDelegate>(self()));
    if (kw_) kw_->resetWithMachine(activeMachine_);
    if (activeRecoveryManager_) activeRecoveryManager_->setDelegate(nullptr);
    activeRecoveryManager_ = std::move(manager);
    if (activeRecoveryManager_) {
        activeRecoveryManager_->setDelegateQueue(daemonQueue()->queue());
        activeRecoveryManager_->setDelegate(std::static_pointer_cast<VXRecoveryManagerDelegate>(self()));
    }
    updateFromBTState();
    initializeStateMachineWithBlock(std::move(completion));
}

void VXPairingDaemon::movePairedSlotToActiveSlotWithPairingIDWithCompletion(const std::optional<KQUUID>& pairingID,
                                                                           std::function<void(bool)> completion) {
    KQLogDefault(log(), "%{public}@", uuidText(pairingID));
    std::shared_ptr<VXRecoveryManager> manager;
    bool holdsSteps = false;
    if (!pairingID) {
        manager = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(
            recoveryPath(std::nullopt), std::nullopt,
            "loading default manager in movePairedSlotToActiveSlotWithPairingID");
        holdsSteps = manager->containsSteps();
    }
    auto machine = std::dynamic_pointer_cast<VXStateMachine>(VXDataFileHelpers::unarchiveStateMachine(pairingID));
    if (!holdsSteps) {
        manager.reset();
        const auto deviceID = machine && machine->state() ? machine->state()->deviceID() : std::nullopt;
        if (deviceID) {
            auto stored = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(
                recoveryPath(deviceID), deviceID,
                "loading the manager for a specific pairing ID in movePairedSlotToActiveSlotWithPairingID");
            if (stored->containsSteps()) manager = stored;
        }
    }
    if (!machine || !manager) {
        daemonQueue()->dispatchAsync([pairingID, completion] {
            KQLogDefault(log(), "Calling completion (failure- could not find state machine %{public}@)",
                         uuidText(pairingID));
            if (completion) completion(false);
        });
        return;
    }
    updateLegacyPairingCompatibilityVersion();
    _switchToStateMachineAndRecoveryManagerWithBlock(machine, manager, [completion] {
        KQLogDefault(log(), "Calling completion (success- loaded state machine)");
        if (completion) completion(true);
    });
}

void VXPairingDaemon::switchStateMachineWithCompletion(const std::optional<KQUUID>& pairingID,
                                                       std::function<void(bool)> completion) {
    KQLogDefault(log(), "switchStateMachine: %{public}@", uuidText(pairingID));
    if (pairingID && pairingID == _getActiveSlotPairingID()) {
        KQLogDefault(log(), "Been asked to switch but we're already there");
        daemonQueue()->dispatchAsync([completion] {
            KQLogDefault(log(), "Calling completion (success)");
            if (completion) completion(true);
        });
        return;
    }
    if (!saveActiveSlotToPairedSlot()) {
        daemonQueue()->dispatchAsync([completion] {
            KQLogDefault(log(), "Calling completion (failure)");
            if (completion) completion(false);
        });
        return;
    }
    auto weak = kq::weakSelf(this);
    deleteSlotWithPairingIDWithCompletion(std::nullopt, [weak, pairingID, completion] {
        auto self = weak.lock();
        if (!self) return;
        if (!pairingID) {
            self->clearActiveSlotWithCompletion(completion);
            return;
        }
        self->movePairedSlotToActiveSlotWithPairingIDWithCompletion(pairingID, [weak, pairingID, completion](bool ok) {
            auto self = weak.lock();
            if (!self) return;
            if (ok) {
                if (completion) completion(true);
                return;
            }
            self->nukeCompletion(*pairingID, [completion] {
                if (completion) completion(false);
            });
        });
    });
}

bool VXPairingDaemon::storeMode() { return KQPreferences::sharedInstance()->boolForKey("com.orvane.VeskaRegistry", "store"); }

void VXPairingDaemon::nukeCompletion(const KQUUID& pairingID, Completion completion) {
    KQLogDefault(log(), "Nuking device %@", pairingID.UUIDString());
    auto weak = kq::weakSelf(this);
    auto clear = [weak, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        self->clearActiveSlotWithCompletion([weak, completion](bool) {
            auto self = weak.lock();
            if (!self) return;
            KQQueue::main()->sync([&] {
                if (self->unpairAssertion_) {
                    VXActiveDeviceAssertionManager::sharedInstance()->releaseAssertionWithIdentifier(
                        *self->unpairAssertion_);
                    self->unpairAssertion_.reset();
                }
            });
            self->isStateMachineEnabled_ = false;
            if (self->recoveryStatusCodeVote_) {
                self->recoveryStatusCodeVote_->invalidate();
                self->recoveryStatusCodeVote_.reset();
            }
            if (completion) completion();
        });
    };
    if (storeMode()) {
        cleanUpDevicesWithCompletion(false, clear);
        return;
    }
    cleanUpDevicesWithDeviceToDeleteWithCompletion(true, pairingID, [weak, pairingID, clear] {
        auto self = weak.lock();
        if (!self) return;
        self->deleteSlotWithPairingIDWithCompletion(pairingID, clear);
    });
}
