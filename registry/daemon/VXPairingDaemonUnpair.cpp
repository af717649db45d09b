// Unpair requests: each asked-for watch's recovery database is marked
// "recovery requested" (with the steps its reason or its archived state drop),
// so the request survives a restart until the unpair driver carries it out.

#include <utility>

#include "platform/core/KQString.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXRecoveryStepRemoteUnpair.h"
#include "registry/statemachine/VXRecoverySteps.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/store/VXOSTransaction.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }

constexpr const char kDomain[] = "com.orvane.VeskaRegistry";
constexpr const char kPreserveESimOption[] = "BDE85C67-0FDD-4A95-A9B9-3CB5DD0C06A2";
constexpr const char kDidNotResetAlert[] = "RepeatingAlertPairedWatchDidNotReset";

// Only a number counts; anything else leaves the default.
bool option(const KQDictionary& options, const char* key, bool fallback) {
    const KQValue value = options.get(key);
    return value.isNumber() ? value.boolValue() : fallback;
}
}  // namespace

std::string VXPairingDaemon::unpairReasonString(uint64_t reason) {
    switch (reason) {
        case 2:
            return "other";
        case 3:
            return "unpairTriggerFileMissing";
        case 4:
            return "watchRestrictionRG";
        default:
            return "unexpectedReason" + std::to_string(reason);
    }
}

VXPairingDaemon::UnpairOptions VXPairingDaemon::unpairOptionsFromDictionary(const KQDictionary& options) {
    return {option(options, VXUnpairOptionObliterate, true), option(options, VXUnpairOptionBrick, false),
            option(options, kPreserveESimOption, false)};
}

std::shared_ptr<VXRecoveryRequesting> VXPairingDaemon::sharedRecoveryManager() { return activeRecoveryManager_; }

std::shared_ptr<VXRecoveryManager> VXPairingDaemon::_getRecoveryManagerForDeviceIDForReasons(
    const std::optional<KQUUID>& pairingID, const std::string& reasons) {
    if (!pairingID || (activeRecoveryManager_ && activeRecoveryManager_->deviceID() == pairingID))
        return activeRecoveryManager_;
    return VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(
        VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(pairingID), pairingID, reasons);
}

// Removals come before the request flag: a requested manager ignores them.
void VXPairingDaemon::lightenUnpair(const std::shared_ptr<VXRecoveryManager>& manager) {
    if (!manager) return;
    KQLogDefault(log(), "Lightening unpair for %@ because archived", manager->description());
    for (const KQClass* step : {VXRecoveryStepRemoteUnpair::kqClass(), VXRecoveryStepDeleteAccounts::kqClass(),
                                VXRecoveryStepTriggerHealthSync::kqClass(), VXRecoveryStepUnpairBluetooth::kqClass(),
                                VXRecoveryStepNimbrelDeletePaymentCards::kqClass()})
        manager->removeRecoveryStepClass(step);
}

void VXPairingDaemon::modifyManagerForStoreUnpair(const std::shared_ptr<VXRecoveryManager>& manager) {
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(kDomain, "store", KQValue(true));
    prefs->synchronize(kDomain);
    if (!manager) return;
    KQLogDefault(log(), "Lightening unpair for %@ because store", manager->description());
    for (const KQClass* step :
         {VXRecoveryStepObliterate::kqClass(), VXRecoveryStepResetNVRAM::kqClass(), VXRecoveryStepUnpairBluetooth::kqClass(),
          VXRecoveryStepQLXUnpair::kqClass(), VXRecoveryStepQLXUnpairStartQS::kqClass(),
          VXRecoveryStepDeletePairingStore::kqClass(), VXRecoveryStepDisableDaemons::kqClass(),
          VXRecoveryStepTriggerHealthSync::kqClass()})
        manager->removeRecoveryStepClass(step);
}

// ---- requests

void VXPairingDaemon::unpairDeviceIDsBecauseLaterWithCompletion(const std::vector<KQUUID>& pairingIDs,
                                                                uint64_t reason, bool isLater, ErrorReply completion) {
    auto transaction = VXOSTransaction::transactionWithName("unpairSelectedDevices");
    if (pairingIDs.empty()) {
        if (completion) completion(nullptr);
        return;
    }
    nothingNeedsToBeUnpaired_ = false;
    std::string ids;
    for (const auto& id : pairingIDs) ids += ids.empty() ? id.UUIDString() : ',' + id.UUIDString();
    KQLogDefault(log(), "unpair requested for [%{public}@] reason %llu later %d", ids,
                 static_cast<unsigned long long>(reason), isLater ? 1 : 0);
    KQLogDefault(log(), "Recovering because reason '%@'", unpairReasonString(reason));
    updateLastUnpairReason(reason);
    neighbours_->repeatingAlertEngineResetState(kDidNotResetAlert);
    std::set<KQUUID> archived;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        for (const auto& id : pairingIDs) {
            auto device = collection ? collection->objectForKeyedSubscript(id) : nullptr;
            if (device && device->isArchived()) archived.insert(id);
        }
    });
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), pairingIDs, reason, isLater, archived, transaction,
                                  completion] {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& id : pairingIDs) {
            auto manager = self->_getRecoveryManagerForDeviceIDForReasons(
                id, "unpairDeviceIDs setting recovery needed flags on all devices that need unpairing");
            if (!manager) continue;
            if (reason == 3 || reason == 5) manager->removeRecoveryStepClass(VXRecoveryStepRemoteUnpair::kqClass());
            if (archived.count(id)) self->lightenUnpair(manager);
            manager->setRecoveryRequested(true);
            manager->writeRecoveryDatabase();
        }
        if (isLater) {
            if (completion) completion(nullptr);
            return;
        }
        self->unpairIfNeededWithBlock([completion, transaction] {
            if (completion) completion(nullptr);
        });
    });
}

void VXPairingDaemon::unpairEverythingBecauseWithBlock(uint64_t reason, ErrorReply block) {
    std::vector<KQUUID> paired;
    grabHistoryWithReadBlock([&](const auto& history, const auto&) {
        history->deviceCollection()->enumerateDevices([&](const KQUUID& id, const std::shared_ptr<const VXDevice>& device) {
            if (device->isPaired()) paired.push_back(id);
        });
    });
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), paired, reason, block] {
        if (auto self = weak.lock()) self->unpairDeviceIDsBecauseLaterWithCompletion(paired, reason, false, block);
    });
}

void VXPairingDaemon::unpairVXDeviceWithDeviceID(const KQUUID& pairingID) {
    KQLogDefault(log(), "unpairVXDeviceWithDeviceID: unpairing duplicate device %@", pairingID.UUIDString());
    bool known = false;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        known = collection && collection->objectForKeyedSubscript(pairingID) != nullptr;
    });
    if (!known) {
        KQLogError(log(), "unpairVXDeviceWithDeviceID: could not find duplicate device %@", pairingID.UUIDString());
        return;
    }
    unpairDeviceIDsBecauseLaterWithCompletion({pairingID}, 5, true, nullptr);
}

void VXPairingDaemon::qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options,
                                                                       ErrorReply reply) {
    lastCaller();
    const UnpairOptions chosen = unpairOptionsFromDictionary(options);
    KQLogDefault(log(),
                 "qipcUnpairWithDeviceID: deviceID=%{public}@ shouldObliterate=%@ shouldBrick=%@ shouldStore=%@ "
                 "shouldPreserveESim=%@",
                 pairingID.UUIDString(), KQString::yesNo(chosen.obliterate), KQString::yesNo(chosen.brick), KQString::yesNo(false),
                 KQString::yesNo(chosen.preserveESim));
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), pairingID, chosen, reply] {
        auto self = weak.lock();
        if (!self) return;
        // Before the launch has loaded the watch's recovery database, a flag set on a copy of it would be
        // overwritten by the launch's own: the request waits for the launch.
        if (!self->launchLoadedStateMachine_) {
            KQLogDefault(log(), "unpair request for %{public}@ held until the state machine is loaded",
                         pairingID.UUIDString());
            self->heldUntilLaunch_.push_back({nullptr, [weak, pairingID, chosen, reply] {
                                                  if (auto self = weak.lock())
                                                      self->_handleUnpairRequest(pairingID, chosen, reply);
                                              }});
            return;
        }
        self->_handleUnpairRequest(pairingID, chosen, reply);
    });
}

void VXPairingDaemon::_handleUnpairRequest(const KQUUID& pairingID, const UnpairOptions& chosen, const ErrorReply& reply) {
    auto weak = kq::weakSelf(this);
    {
        auto self = weak.lock();
        if (!self) return;
        self->forceEndDiscovery();
        auto manager = self->_getRecoveryManagerForDeviceIDForReasons(
            pairingID, "Received unpair request from client- loading recovery manager to configure it");
        bool archived = false;
        self->grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
            auto device = collection ? collection->objectForKeyedSubscript(pairingID) : nullptr;
            archived = device && device->isArchived();
        });
        daemonQueue()->dispatchAsync([weak, manager, archived, chosen, reply] {
            auto self = weak.lock();
            if (!self) return;
            if (manager) {
                if (archived) self->lightenUnpair(manager);
                if (chosen.obliterate || chosen.brick) {
                    auto step = std::dynamic_pointer_cast<VXRecoveryStepRemoteUnpair>(
                        manager->objectForKeyedSubscript(VXRecoveryStepRemoteUnpair::kqClass()));
                    if (step) {
                        step->setObliterationEnabled(true);
                        if (chosen.brick) step->setBrickEnabled(true);
                        if (chosen.preserveESim) step->setPreserveESimEnabled(true);
                    }
                }
                manager->setRecoveryRequested(true);
                manager->writeRecoveryDatabase();
            }
            self->nothingNeedsToBeUnpaired_ = false;
            if (self->statusCode() == VXPairedDeviceRegistryStatusCodePairing) self->startRecovery();
            self->onIdleSettleState();
            if (reply) reply(nullptr);
        });
    }
}

void VXPairingDaemon::startRecovery() {
    KQLogDefault(log(), "startRecovery");
    auto manager = activeRecoveryManager_;
    if (mirrorOfActiveDevice_ && mirrorOfActiveDevice_->isArchived()) lightenUnpair(manager);
    if (manager) manager->setRecoveryRequested(true);
    nothingNeedsToBeUnpaired_ = false;
    unpairIfNeededWithBlock(nullptr);
}

// ---- the need-to-unpair check and the driver

// A watch needs an unpair when its recovery is requested, or when it is paired
// or archived without an obliterate step (a lost database counts as none).
bool VXPairingDaemon::_needsUnpair(const std::shared_ptr<VXRecoveryManager>& manager, bool pairedOrArchived) {
    if (!manager || storeMode()) return false;
    const bool noObliterate = manager->objectForKeyedSubscript(VXRecoveryStepObliterate::kqClass()) == nullptr;
    return manager->isRecoveryRequested() || (noObliterate && pairedOrArchived);
}

void VXPairingDaemon::getNeedToUnpairADeviceWithCompletion(std::function<void(bool)> completion) {
    auto answer = [completion](bool need) {
        if (completion) daemonQueue()->dispatchAsync([completion, need] { completion(need); });
    };
    if (nothingNeedsToBeUnpaired_) {
        answer(false);
        return;
    }
    if (activeRecoveryManager_ && activeRecoveryManager_->isRecoveryRequested()) {
        answer(true);
        return;
    }
    std::vector<KQUUID> ids;
    std::set<KQUUID> pairedOrArchived;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        if (!collection) return;
        collection->enumerateDevices([&](const KQUUID& id, const std::shared_ptr<const VXDevice>& device) {
            ids.push_back(id);
            if (device->isPaired() || device->isArchived()) pairedOrArchived.insert(id);
        });
    });
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), ids, pairedOrArchived, completion] {
        auto self = weak.lock();
        if (!self) return;
        bool need = false;
        for (const auto& id : ids) {
            auto manager = self->_getRecoveryManagerForDeviceIDForReasons(
                id, "getNeedToUnpairADeviceWithCompletion checking if recovery is needed");
            if (self->_needsUnpair(manager, pairedOrArchived.count(id) != 0)) {
                need = true;
                break;
            }
        }
        if (!need) self->nothingNeedsToBeUnpaired_ = true;
        if (completion) completion(need);
    });
}

bool VXPairingDaemon::unpairIfNeededWithBlock(std::function<void()> completion) {
    bool proceed = true;
    if (completion) unpairDevicesCompletionBlocks_.push_back(std::move(completion));
    auto manager = activeRecoveryManager_;
    // An unpair whose recovery has not reported active yet is under way too: a second forced switch would reload it.
    if ((manager && manager->isRecoveryActive()) || switchingTransaction_ || unpairInFlight_) {
        proceed = false;
        KQLogDefault(log(), "Skipping redundant call to unpairIfNeededWithBlock: because we're already unpairing");
    } else if (manager && manager->isRecoveryRequested()) {
        _castRecoveryVote();
        if (const auto deviceID = manager->deviceID()) {
            proceed = false;
            _unpairOneWatch(*deviceID);
        } else {
            manager->recover();
        }
    } else {
        bool asserted = false;
        KQQueue::main()->sync([&] { asserted = VXActiveDeviceAssertionManager::sharedInstance()->hasActiveAssertion(); });
        const auto code = statusCode();
        if (asserted || discoveryTransaction_ ||
            (code != VXPairedDeviceRegistryStatusCodeReady && code != VXPairedDeviceRegistryStatusCodeInvalid)) {
            proceed = false;
            KQLogDefault(log(), "NOT unpairing device because we're busy or maybe nothing needs to be unpaired");
        } else if (!nothingNeedsToBeUnpaired_) {
            std::optional<KQUUID> found;
            std::vector<KQUUID> ids;
            grabHistoryWithReadBlock([&](const auto& history, const auto&) {
                history->deviceCollection()->enumerateDevices(
                    [&](const KQUUID& id, const std::shared_ptr<const VXDevice>&) { ids.push_back(id); });
            });
            for (const auto& id : ids) {
                auto candidate = _getRecoveryManagerForDeviceIDForReasons(
                    id, "unpairIfNeededWithBlock hunting for recovery managers that need to unpair");
                // Every device of the history counts here, paired or not.
                if (_needsUnpair(candidate, true)) {
                    found = id;
                    break;
                }
            }
            if (found) {
                daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), id = *found] {
                    auto self = weak.lock();
                    if (!self) return;
                    if (self->recoveryStatusCodeVote_) self->recoveryStatusCodeVote_->invalidate();
                    self->recoveryStatusCodeVote_ =
                        self->election_ ? self->election_->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing)
                                        : nullptr;
                    self->_unpairOneWatch(id);
                });
            }
        }
    }
    if (proceed) {
        nothingNeedsToBeUnpaired_ = true;
        auto blocks = std::move(unpairDevicesCompletionBlocks_);
        unpairDevicesCompletionBlocks_ = {};
        for (auto& block : blocks) daemonQueue()->dispatchAsync(std::move(block));
    } else {
        KQLogDefault(log(), "unpairIfNeededWithBlock: returning that it is busy");
    }
    return !proceed;
}

void VXPairingDaemon::_castRecoveryVote() {
    if (!recoveryStatusCodeVote_ && election_)
        recoveryStatusCodeVote_ = election_->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing);
}

// Pins the watch for the unpair, makes it active and runs its recovery.
void VXPairingDaemon::_unpairOneWatch(const KQUUID& pairingID) {
    KQLogDefault(log(), "Unpairing device %@", pairingID.UUIDString());
    unpairInFlight_ = pairingID;
    KQQueue::main()->sync([&] {
        auto assertions = VXActiveDeviceAssertionManager::sharedInstance();
        if (unpairAssertion_) assertions->releaseAssertionWithIdentifier(*unpairAssertion_);
        unpairAssertion_.reset();
        assertions->releaseAllAssertions();
        unpairAssertion_ = assertions->takeAssertionForPairingIDRequestorPIDProcessName(pairingID, 0, kUnpairAssertionProcessName);
    });
    _switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(
        pairingID, true, kSwitchTypeUnpair, [weak = kq::weakSelf(this), pairingID](KQErrorRef) {
            daemonQueue()->dispatchAsync([weak, pairingID] {
                auto self = weak.lock();
                if (!self) return;
                if (self->activeRecoveryManager_) {
                    self->activeRecoveryManager_->recover();
                    return;
                }
                // No recovery will report back, so nothing the unpair took may keep the driver busy:
                // its pick, its switch assertion and its Unpairing vote go, as the recovery's end would drop them.
                KQLogError(log(), "Unpairing device %@: no recovery manager after the switch", pairingID.UUIDString());
                self->unpairInFlight_.reset();
                KQQueue::main()->sync([&] {
                    if (self->unpairAssertion_)
                        VXActiveDeviceAssertionManager::sharedInstance()->releaseAssertionWithIdentifier(*self->unpairAssertion_);
                    self->unpairAssertion_.reset();
                });
                if (auto vote = std::exchange(self->recoveryStatusCodeVote_, nullptr)) vote->invalidate();
            });
        });
}
