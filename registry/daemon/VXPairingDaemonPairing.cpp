// The clients' pairing requests, their refusals and aborts, the passcode, the
// pre-checks other work shares, the wait for a watch's extended pairing
// metadata, and the messages to the pairing clients.

#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXMagicSwitchHelper.h"
#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXWatchPairingExtendedMetadata.h"
#include <algorithm>
#include <cctype>

#include "platform/core/KQFormat.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXTethraFacade.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXRecoveryManager.h"
#include "registry/statemachine/VXRecoveryStepRemoteUnpair.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/statemachine/VXUnixProcessSignaler.h"
#include "registry/store/VXAccountsManager.h"
#include "registry/store/VXDataCollector.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXPairingReport.h"
#include "registry/store/VXSimpleReferenceCounter.h"
#include "registry/workflows/KWWatchPusher.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
constexpr uint32_t kPairingShouldContinueTracePoint = 733610440;
constexpr int64_t kPairingSwitchType = 2;
constexpr const char kStandAloneAlert[] = "StandAloneMode";
constexpr const char kStandAloneKey[] = "Clingor";
constexpr const char kStandAloneEntry[] = "DisableWatchConnection";

using ErrorReply = VXQIPCPairingDelegate::ErrorReply;

// The remote-object proxy of a pairing client.
std::shared_ptr<VXQIPCPairingClientDelegate> clientOf(const std::shared_ptr<KQObject>& holder) {
    auto proxy = std::dynamic_pointer_cast<VXPairingProxy>(holder);
    return proxy ? proxy->remoteObjectProxy<VXQIPCPairingClientDelegate>() : nullptr;
}

std::string appPathOf(const std::shared_ptr<VXPairingProxy>& proxy) { return proxy ? proxy->appPath() : std::string(); }

void answer(const ErrorReply& reply, KQErrorRef error) {
    if (reply) reply(std::move(error));
}
}  // namespace

// ---- the companion requests

void VXPairingDaemon::qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
    std::string advertisedName, KQData oobKey, KQDictionary options, ErrorReply reply) {
    KQLogError(log(), "OOB pairing started");
    const std::string described = KQFormat("qipcCompanionOOBDiscoverAndPairWithName: advertisedName=%{public}@ options=%{public}@",
                                           advertisedName, KQValue(options).description());
    KQLogDefault(log(), "%{public}@", described);
    auto endpoint = lastCaller();
    CompanionRequest request;
    request.advertisedName = advertisedName;
    request.oobKey = std::move(oobKey);
    request.options = std::move(options);
    request.logPrefix = "_companionOOBDiscoverAndPairWithName:";
    request.described = described;
    request.reply = std::move(reply);
    _companionPairWithRequest(endpoint, std::move(request));
}

void VXPairingDaemon::qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID,
                                                                                     KQDictionary options,
                                                                                     ErrorReply reply) {
    const std::string described = KQFormat("qipcCompanionPasscodePairWithDeviceID: deviceID=%{public}@ options=%{public}@",
                                           pairingID.UUIDString(), KQValue(options).description());
    KQLogError(log(), "%{public}@", described);
    auto endpoint = lastCaller();
    CompanionRequest request;
    request.deviceID = pairingID;
    request.options = std::move(options);
    request.logPrefix = "_companionPasscodePairWithDeviceID:";
    request.described = described;
    request.successReply = reply;
    // Every refusal first ends discovery and clears stray records.
    request.reply = [weak = kq::weakSelf(this), reply](KQErrorRef error) {
        auto self = weak.lock();
        if (!self) return answer(reply, error);
        self->forceEndDiscovery();
        self->cleanUpDevicesWithCompletion(false, [reply, error] { answer(reply, error); });
    };
    _companionPairWithRequest(endpoint, std::move(request));
}

std::function<void()> VXPairingDaemon::_pairingRequestStarting() {
    ++pairingRequestsStarting_;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    return [weak = kq::weakSelf(this), answered] {
        if (answered->exchange(true)) return;
        if (auto self = weak.lock()) --self->pairingRequestsStarting_;
    };
}

void VXPairingDaemon::_companionPairWithRequest(const std::shared_ptr<VXPairingProxy>& endpoint,
                                               CompanionRequest request) {
    auto weak = kq::weakSelf(this);
    auto done = _pairingRequestStarting();
    request.reply = [done, reply = std::move(request.reply)](KQErrorRef error) {
        done();
        answer(reply, std::move(error));
    };
    if (request.successReply)
        request.successReply = [done, reply = std::move(request.successReply)](KQErrorRef error) {
            done();
            answer(reply, std::move(error));
        };
    auto shared = std::make_shared<CompanionRequest>(std::move(request));
    pairingClients_->addObjectWithAllocationBlock(endpoint, [weak, endpoint, shared](bool first) {
        auto self = weak.lock();
        if (!self) return;
        if (!first) {
            KQLogDefault(log(), "Already pairing");
            return answer(shared->reply, vxGetPairingError(21));
        }
        auto go = [weak, endpoint, shared] {
            if (auto self = weak.lock()) self->_companionPairStarting(endpoint, shared);
        };
        if (!shared->deviceID) return go();
        // The passcode road signs the accounts out first.
        auto accounts = VXAccountsManager::sharedInstance();
        accounts->reset();
        accounts->signOutAccountsWithKillQueueCompletion(false, daemonQueue()->queue(), [go](const KQErrorRef&) {
            VXAccountsManager::sharedInstance()->reset();
            go();
        });
    });
}

void VXPairingDaemon::_companionPairStarting(const std::shared_ptr<VXPairingProxy>& endpoint,
                                            const std::shared_ptr<CompanionRequest>& request) {
    KQLogDefault(log(), "%{public}@ Starting", request->described);
    decideWhetherToReportPairingAttempt(appPathOf(endpoint));
    checkAndDisableStandAloneMode();
    logIfVersionsAreOverridden();
    VXDataCollector::createSharedInstance();
    auto weak = kq::weakSelf(this);
    getCanPairAnotherDeviceWithCompletion([weak, endpoint, request](bool canPair) {
        auto self = weak.lock();
        if (!self) return;
        if (!canPair) {
            KQLogDefault(log(), "paired device not compatible with QuickSwitch");
            return self->_refusePairing(endpoint, request->reply, 36);
        }
        self->clearMagicSwitchAdvertisingIdentifierSeedIfNeeded();
        if (!request->deviceID) return self->_companionPairChecked(endpoint, request);
        std::optional<std::string> stored;
        bool known = false;
        self->grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
            auto device = collection ? collection->objectForKeyedSubscript(*request->deviceID) : nullptr;
            known = device != nullptr;
            const KQValue name = device ? device->valueForProperty(VXDevicePropertyAdvertisedName) : KQValue();
            if (name.isString()) stored = name.stringValue();
        });
        daemonQueue()->dispatchAsync([weak, endpoint, request, known, stored] {
            auto self = weak.lock();
            if (!self) return;
            if (!known) {
                KQLogDefault(log(), "_companionPasscodePairWithDeviceID with unknown device ignored");
                return self->_refusePairing(endpoint, request->reply, 4);
            }
            request->advertisedName = stored.value_or("");
            self->_companionPairChecked(endpoint, request);
        });
    });
}

void VXPairingDaemon::_companionPairChecked(const std::shared_ptr<VXPairingProxy>& endpoint,
                                           const std::shared_ptr<CompanionRequest>& request) {
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    if (state && !state->isOkayToStartOrRestartPairing() && !state->isPaired()) {
        KQLogDefault(log(), "%s Device is already paired! StateMachine in state %@", request->logPrefix,
                     state->currentStateName().value_or("(null)"));
        return _refusePairing(endpoint, request->reply, 3, true);
    }
    if (regalithWatchDisabled()) {
        KQLogDefault(log(), "%s Regalith restriction!", request->logPrefix);
        return _refusePairing(endpoint, request->reply, 30);
    }
    _beginPairingTransaction();
    auto weak = kq::weakSelf(this);
    _switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(
        std::nullopt, true, kPairingSwitchType, [weak, endpoint, request](KQErrorRef) {
            daemonQueue()->dispatchAsync([weak, endpoint, request] {
                auto self = weak.lock();
                if (!self) return;
                auto state = self->activeMachine_ ? self->activeMachine_->state() : nullptr;
                if (state) {
                    state->setQipcPairRequestAdvertisedName(request->advertisedName);
                    state->setPairingStartTime(KQDate::now());
                    if (request->deviceID) {
                        state->setQipcPairRequestDeviceID(request->deviceID);
                    } else {
                        state->setQipcPairingRequestOOBKey(request->oobKey);
                    }
                    const KQValue version = request->options.get(VXPairOptionTrovikPairingVersion);
                    if (version.isNumber() && state->pairingReport())
                        state->pairingReport()->setTrovikMaxPairingVersion(static_cast<int32_t>(version.integerValue()));
                }
                if (self->kw_) {
                    if (request->deviceID)
                        self->kw_->discoverAndPairWithAdvertisedNameAndDeviceID(request->advertisedName,
                                                                               *request->deviceID);
                    else
                        self->kw_->discoverAndPairWithAdvertisedNameAndOOBKey(request->advertisedName, request->oobKey);
                }
                self->pushingClients_->removeObject(endpoint);
                answer(request->successReply ? request->successReply : request->reply, nullptr);
            });
        });
}

void VXPairingDaemon::_refusePairing(const std::shared_ptr<VXPairingProxy>& endpoint, ErrorReply reply, int64_t code,
                                    bool abortAfter) {
    auto weak = kq::weakSelf(this);
    pairingClients_->removeObjectWithCleanupBlock(endpoint, [weak, reply, code, abortAfter](bool) {
        answer(reply, vxGetPairingError(code));
        if (!abortAfter) return;
        daemonQueue()->dispatchAsync([weak] {
            if (auto self = weak.lock()) self->abortPairingUserRequested();
        });
    });
}

void VXPairingDaemon::_beginPairingTransaction() {
    pairingTransaction_ = VXOSTransaction::transactionWithName("pairing");
    auto previous = std::exchange(pairingStatusCodeVote_, nullptr);
    if (election_) pairingStatusCodeVote_ = election_->newStatusCodeVote(VXPairedDeviceRegistryStatusCodePairing);
    if (previous) previous->invalidate();
}

// ---- the advertise requests

void VXPairingDaemon::qipcTrovikOOBAdvertiseAndPairWithNameOperationHasBegun(std::string advertisedName,
                                                                            ErrorReply reply) {
    KQLogError(log(), "qipcTrovikOOBAdvertiseAndPairWithName: advertisedName=%{public}@", advertisedName);
    _advertiseAndPair(lastCaller(), advertisedName, 3, std::move(reply));
}

void VXPairingDaemon::qipcTrovikPasscodeAdvertiseAndPairWithNameOperationHasBegun(std::string advertisedName,
                                                                                 ErrorReply reply) {
    KQLogError(log(), "qipcTrovikPasscodeAdvertiseAndPairWithName: advertisedName=%{public}@", advertisedName);
    _advertiseAndPair(lastCaller(), advertisedName, 4, std::move(reply));
}

void VXPairingDaemon::_advertiseAndPair(const std::shared_ptr<VXPairingProxy>& endpoint,
                                       const std::string& advertisedName, int64_t pairingMode, ErrorReply reply) {
    const bool outOfBand = pairingMode == 3;
    auto weak = kq::weakSelf(this);
    // Not refused for another pairing client: it goes on either way.
    reply = [done = _pairingRequestStarting(), reply = std::move(reply)](KQErrorRef error) {
        done();
        answer(reply, std::move(error));
    };
    pairingClients_->addObjectWithAllocationBlock(endpoint, [weak, endpoint, advertisedName, pairingMode, outOfBand,
                                                             reply](bool) {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(log(), "qipcTrovik%sAdvertiseAndPairWithName: advertisedName=%{public}@ Starting...",
                     outOfBand ? "OOB" : "Passcode", advertisedName);
        auto go = [weak, endpoint, advertisedName, pairingMode, outOfBand, reply] {
            auto self = weak.lock();
            if (!self) return;
            self->decideWhetherToReportPairingAttempt(appPathOf(endpoint));
            if (self->activeRecoveryManager_ && self->activeRecoveryManager_->isRecoveryActive()) {
                KQLogDefault(log(), "_trovikOOBAdvertiseAndPairWithName: Unpairing");
                return self->_refusePairing(endpoint, reply, 21);
            }
            self->logIfVersionsAreOverridden();
            if (outOfBand && self->kw_ && self->kw_->isPairing()) {
                auto state = self->activeMachine_ ? self->activeMachine_->state() : nullptr;
                KQLogDefault(log(), "_trovikOOBAdvertiseAndPairWithName: Device is already paired! StateMachine in state %@",
                             state ? state->currentStateName().value_or("(null)") : std::string("(null)"));
                return self->_refusePairing(endpoint, reply, 3, true);
            }
            self->_beginPairingTransaction();
            if (auto state = self->activeMachine_ ? self->activeMachine_->state() : nullptr) {
                state->setQipcPairRequestAdvertisedName(advertisedName);
                state->setPairingStartTime(KQDate::now());
            }
            if (!self->kw_) return;
            self->kw_->advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock(
                advertisedName, pairingMode, [reply, outOfBand] {
                    if (outOfBand)
                        KQLogDefault(log(), "_trovikOOBAdvertiseAndPairWithName: Calling completion block with success");
                    answer(reply, nullptr);
                });
        };
        if (!outOfBand) return go();
        auto accounts = VXAccountsManager::sharedInstance();
        accounts->reset();
        accounts->signOutAccountsWithKillQueueCompletion(false, daemonQueue()->queue(), [go](const KQErrorRef&) {
            VXAccountsManager::sharedInstance()->reset();
            KQLogDefault(log(), "qipcTrovikOOBAdvertiseAndPairWithName: Signed out of accounts");
            go();
        });
    });
}

// ---- the wait for the watch's extended pairing metadata

void VXPairingDaemon::qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(
    std::string advertisedName, MetadataCompletion completion) {
    if (!watchPusher_ && lastWatchPusher_) return _waitForMetadata(advertisedName, lastWatchPusher_, false, completion);
    _waitForMetadataWithFreshPush(advertisedName, std::move(completion));
}

void VXPairingDaemon::_waitForMetadataWithFreshPush(const std::string& advertisedName, MetadataCompletion completion) {
    startPushing();
    if (!watchPusher_) {
        // Pushing is disabled: there is no pusher to ask.
        stopPushing();
        daemonQueue()->dispatchAsync([completion] {
            if (completion) completion(false, nullptr);
        });
        return;
    }
    _waitForMetadata(advertisedName, watchPusher_, true, std::move(completion));
}

void VXPairingDaemon::_waitForMetadata(const std::string& advertisedName, const std::shared_ptr<KWWatchPusher>& pusher,
                                      bool freshPush, MetadataCompletion completion) {
    auto weak = kq::weakSelf(this);
    KWFactory::queue()->async([weak, pusher, advertisedName, freshPush, completion] {
        pusher->waitForWatchPairingExtendedMetadataForAdvertisedName(
            advertisedName, [weak, advertisedName, freshPush, completion](
                                bool success, const std::shared_ptr<VXPBWatchPairingExtendedMetadata>& record) {
                daemonQueue()->dispatchAsync([weak, advertisedName, freshPush, completion, success, record] {
                    auto self = weak.lock();
                    if (!self) return;
                    if (freshPush) self->stopPushing();
                    if (!success) {
                        if (!freshPush) return self->_waitForMetadataWithFreshPush(advertisedName, completion);
                        if (completion) completion(false, nullptr);
                        return;
                    }
                    std::shared_ptr<VXWatchPairingExtendedMetadata> metadata;
                    if (record && record->hasProductType() && record->hasChipID()) {
                        std::optional<bool> obliteration;
                        if (!_VXIsAutomated() && record->hasPostFailsafeObliteration())
                            obliteration = record->postFailsafeObliteration();
                        metadata = VXWatchPairingExtendedMetadata::initWithProductTypeChipIDPostFailsafeObliteration(
                            record->productType().value_or(""), static_cast<uint32_t>(record->chipID()), obliteration);
                    }
                    if (completion) completion(true, metadata);
                });
            });
    });
}

// ---- aborts

void VXPairingDaemon::qipcAbortPairingReasonWithBlock(std::string reason, Done reply) {
    auto caller = lastCaller();
    const std::string appPath = appPathOf(caller);
    KQLogDefault(log(), "%{public}@ called abort pairing with reason %{public}@", appPath, reason);
    forceEndDiscovery();
    auto weak = kq::weakSelf(this);
    pairingClients_->removeAllObjectsWithCleanupBlock([weak, appPath, reason, reply](bool held) {
        auto self = weak.lock();
        if (self && held) self->_abortPairingForClient(appPath, reason);
        if (reply) reply();
    });
}

void VXPairingDaemon::_abortPairingForClient(const std::string& appPath, const std::string& reason) {
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    if (!state || state->isPaired() || state->isUnpaired()) {
        KQLogDefault(log(), "qipcAbortPairingReason called: ignoring because already paired or unpaired");
        return;
    }
    if (activeRecoveryManager_ && activeRecoveryManager_->isRecoveryActive()) {
        KQLogDefault(log(), "qipcAbortPairing called: ignoring because recovery is already in progress");
        return;
    }
    if (activeRecoveryManager_) activeRecoveryManager_->setDeviceID(state->deviceID());
    KQLogDefault(vx_pairing_reporter_log(), "Attempting to set pairing abort reason");
    state->setPairingReportErrorForPairingClientReason(appPath, reason);
    if (activeRecoveryManager_) {
        if (auto step = std::dynamic_pointer_cast<VXRecoveryStepRemoteUnpair>(
                activeRecoveryManager_->objectForKeyedSubscript(VXRecoveryStepRemoteUnpair::kqClass()))) {
            step->setAbortReason(reason);
            step->setPreserveESimEnabled(true);
        }
    }
    if (activeRecoveryManager_ && activeRecoveryManager_->containsSteps()) {
        if (!state->pairingError())
            state->setPairingError(vxGetPairingError(reason == VXPairedDeviceRegistryAbortPairingUserRequested ? 29 : 19));
        startRecovery();
    } else if (activeMachine_) {
        activeMachine_->processEvent("QIPCAbortPairing");
    }
}

void VXPairingDaemon::abortPairingUserRequested() { _abortPairingWithError("abortPairingUserRequested", 29); }

void VXPairingDaemon::abortPairingDevicesNotCompatible() { _abortPairingWithError("abortPairingDevicesNotCompatible", 35); }

void VXPairingDaemon::_abortPairingWithError(const char* name, int64_t code) {
    KQLogDefault(log(), "%s: called", name);
    forceEndDiscovery();
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    if (!state || state->isPaired() || state->isUnpaired()) {
        KQLogDefault(log(), "%s: called: ignoring because already paired or unpaired", name);
        return;
    }
    if (!activeRecoveryManager_ || !activeRecoveryManager_->containsSteps()) return;
    if (!state->pairingError()) state->setPairingError(vxGetPairingError(code));
    startRecovery();
}

// ---- passcode and continuation

void VXPairingDaemon::qipcNotifyPasscodeWithDeviceID(std::string passcode, KQUUID pairingID) {
    // The passcode only as a private, redacted field.
    KQLogDefault(log(), "_notifyPasscode: withDeviceID=%{public}@ passcode=%@", pairingID.UUIDString(), passcode);
    if (auto state = activeMachine_ ? activeMachine_->state() : nullptr) {
        state->setQipcPasscodeResponseDeviceID(pairingID);
        state->setQipcPasscodeResponsePasscode(KQValue(passcode));
    }
    if (activeMachine_) activeMachine_->processEvent("QIPCPasscodeResponse");
    if (kw_) kw_->respondWithPasscode(passcode);
}

void VXPairingDaemon::qipcPairingShouldContinue() {
    KQTracePoint(kPairingShouldContinueTracePoint);
    KQLogDefault(log(), "_pairingShouldContinue");
    if (activeMachine_) activeMachine_->processEvent("QIPCPairingShouldContinueResponse");
}

// ---- pre-checks

bool VXPairingDaemon::canPairAnotherDeviceInCollection(const Collection& collection, uint64_t chipID) {
    bool anyPaired = false;
    uint64_t largest = 0;
    if (collection)
        collection->enumerateDevices([&](const KQUUID&, const std::shared_ptr<const VXDevice>& device) {
            if (!device->isPaired()) return;
            anyPaired = true;
            KQValue version = device->valueForProperty(VXDevicePropertyMaxPairingCompatibilityVersion);
            if (version.isNil()) version = device->valueForProperty(VXDevicePropertyPairingCompatibilityVersion);
            if (version.isNumber()) largest = std::max(largest, version.unsignedValue());
        });
    if (!anyPaired) return true;
    const auto minimum = static_cast<uint64_t>(
        VXPairingCompatibilityVersionInfo::systemVersions()->minQuickSwitchPairingCompatibilityVersionForChipID(
            static_cast<int64_t>(chipID)));
    return largest >= minimum;
}

void VXPairingDaemon::getCanPairAnotherDeviceWithCompletion(std::function<void(bool)> completion) {
    const uint64_t chipID = chipIDOfActiveDevice().value_or(0);
    bool canPair = true;
    grabRegistryWithReadBlock(
        [&](const Collection& collection, const SecureStore&) { canPair = canPairAnotherDeviceInCollection(collection, chipID); });
    daemonQueue()->dispatchAsync([completion, canPair] {
        if (completion) completion(canPair);
    });
}

void VXPairingDaemon::decideWhetherToReportPairingAttempt(const std::string& appPath) {
    std::string lower = appPath;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool report = lower.find("zizazi") != std::string::npos;
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    if (state && state->pairingReport()) state->pairingReport()->setShouldFilePairingReport(report);
    if (report)
        KQLogDefault(log(), "Pairing client %@ is the Zizazi app. The success or failure of this pairing attempt will be "
                            "reported if diagnostics are enabled.", appPath);
    else
        KQLogDefault(log(), "Pairing client %@ is NOT the Zizazi app. This pairing attempt will not be reported.", appPath);
}

void VXPairingDaemon::checkAndDisableStandAloneMode() {
    if (standAloneChecked_) return;
    standAloneChecked_ = true;
    KQLogDefault(log(), "Checking for standalone mode...");
    auto prefs = KQPreferences::sharedInstance();
    const KQValue stored = prefs->valueForKey(kBluetoothDebugDomain, kStandAloneKey);
    if (!stored.isDictionary() || !stored.dictionaryValue().contains(kStandAloneEntry)) return;
    KQLogDefault(log(), "Standalone mode found, disabling.");
    KQDictionary entries = stored.dictionaryValue();
    entries.remove(kStandAloneEntry);
    prefs->setValueForKey(kBluetoothDebugDomain, kStandAloneKey, KQValue(entries));
    prefs->synchronize(kBluetoothDebugDomain);
    neighbours_->repeatingAlertEngineResetState(kStandAloneAlert);
    neighbours_->repeatingAlertEngineSetEnabled(true, kStandAloneAlert);
    neighbours_->repeatingAlertEnginePresentAlertsIfNeeded();
    // Restarted, the stack comes back without the flag.
    VXUnixProcessSignaler::signalProcessNamedWithSignal(kBluetoothDaemonProcessName, 9);
}

void VXPairingDaemon::clearMagicSwitchAdvertisingIdentifierSeedIfNeeded() {
    bool anyPaired = false;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        if (collection)
            collection->enumerateDevices(
                [&](const KQUUID&, const std::shared_ptr<const VXDevice>& device) { anyPaired = anyPaired || device->isPaired(); });
    });
    if (anyPaired) return;
    daemonQueue()->dispatchAsync([] { VXMagicSwitchHelper::clearCompanionSeed(); });
}

// ---- the pairing transaction and the client messages

void VXPairingDaemon::clearPairingTransaction() {
    if (pairingStatusCodeVote_) pairingStatusCodeVote_->invalidate();
    pairingStatusCodeVote_.reset();
    pairingTransaction_.reset();
}

void VXPairingDaemon::sendQIPCDeviceNeedsPasscodeMessagePasscode(const KQUUID& pairingID, const std::string& passcode) {
    KQLogDefault(log(), "sendQIPCDeviceNeedsPasscodeMessage: pairingID=%{public}@ passcode=%@", pairingID.UUIDString(),
                 std::string(passcode.empty() ? "absent" : "present"));
    pairingClients_->enumerateObjects([pairingID, passcode](const std::shared_ptr<KQObject>& holder) {
        if (auto client = clientOf(holder)) client->qipcDeviceIDNeedsPasscode(pairingID, passcode);
    });
}

void VXPairingDaemon::sendQIPCOOBKeyChanged(const std::vector<uint8_t>& oobKey) {
    KQLogDefault(log(), "(%@)", std::string(oobKey.empty() ? "nil" : "data"));
    const KQData key(oobKey.begin(), oobKey.end());
    pairingClients_->enumerateObjects([key](const std::shared_ptr<KQObject>& holder) {
        if (auto client = clientOf(holder)) client->qipcHasNewOOBKey(key);
    });
}
