// Controller operations of later work. Each logs its name; an operation with
// a completion answers once (pairing error 5 where it reports an error), so
// the flows that call it go on.

#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXQueue.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
void stub(const char* name) { KQLogDefault(log(), "%{public}s: not available yet", name); }
void later(std::function<void()> work) { VXQueue::registryDaemonQueue()->dispatchAsync(std::move(work)); }
}  // namespace

// The pairing engine reads the metadata while it pairs; none is read yet.
void VXPairingDaemon::qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(
    const std::string&, std::function<void(bool, std::optional<WatchPairingExtendedMetadata>)> completion) {
    stub("qipcWaitForWatchPairingExtendedMetadataForAdvertisedName:completion:");
    if (completion) later([completion] { completion(false, std::nullopt); });
}
void VXPairingDaemon::qipcPairingShouldContinue() { stub("qipcPairingShouldContinue"); }

// ---- launch until idle
void VXPairingDaemon::twinSyncAdvisorSyncStatusMayHaveChangedTo(const std::shared_ptr<VXTwinSyncAdvisor>&,
                                                                std::optional<uint64_t>) {
    stub("twinSyncAdvisor:syncStatusMayHaveChangedTo:");
}
void VXPairingDaemon::activeDeviceAssertionManagerChangedState() { stub("activeDeviceAssertionManagerChangedState"); }
bool VXPairingDaemon::shouldStallBecauseSyncStatusIsUnknown() {
    stub("shouldStallBecauseSyncStatusIsUnknown");
    return false;
}
bool VXPairingDaemon::shouldBlockVXBecauseSyncIsInProgress() {
    stub("shouldBlockVXBecauseSyncIsInProgress");
    return false;
}
void VXPairingDaemon::getEnsureActiveDeviceWithCompletion(std::function<void(std::optional<KQUUID>)> completion) {
    stub("getEnsureActiveDeviceWithCompletion:");
    if (completion) later([completion] { completion(std::nullopt); });
}
void VXPairingDaemon::startQLXConnectivityTimeout() { stub("startQLXConnectivityTimeout"); }
void VXPairingDaemon::resetQLXConnectivityTimeout() { stub("resetQLXConnectivityTimeout"); }
void VXPairingDaemon::qlxConnectivityTimeout() { stub("qlxConnectivityTimeout:"); }

// ---- first unlock, launch events and normalisation
void VXPairingDaemon::startFirstUnlockQueueIfNotAlreadyUnlocked() {
    stub("startFirstUnlockQueueIfNotAlreadyUnlocked");
}
void VXPairingDaemon::registerRegalithChanged(std::function<void()>) { stub("registerRegalithChanged:"); }
void VXPairingDaemon::unregisterRegalithChanged() { stub("unregisterRegalithChanged"); }
bool VXPairingDaemon::regalithWatchDisabled() {
    stub("regalithWatchDisabled");
    return false;
}
void VXPairingDaemon::ackQIPCEvents() { stub("ackQIPCEvents"); }
void VXPairingDaemon::initializeStateMachineWithBlock(Completion completion) {
    stub("initializeStateMachineWithBlock:");
    if (completion) later(std::move(completion));
}
void VXPairingDaemon::checkAndUpdateLastUnpairReason() { stub("checkAndUpdateLastUnpairReason"); }
void VXPairingDaemon::initLocalProperties() { stub("initLocalProperties"); }
void VXPairingDaemon::normalizeDaemonStateWithBlock(Completion completion) {
    stub("normalizeDaemonStateWithBlock:");
    if (completion) later(std::move(completion));
}
void VXPairingDaemon::normalizeDaemonState() { stub("normalizeDaemonState"); }
void VXPairingDaemon::keychainSyncStatusDidChange(bool) { stub("keychainSyncStatusDidChange:"); }

// ---- state publication
int32_t VXPairingDaemon::getNotifyTokenWithName(const std::string&) {
    stub("getNotifyTokenWithName:");
    return -1;
}
void VXPairingDaemon::updateNotifyTokenWithValueWithNotificationNameAlwaysPost(int32_t, uint64_t, const std::string&,
                                                                               bool) {
    stub("updateNotifyToken:withValue:withNotificationName:alwaysPost:");
}
void VXPairingDaemon::updateNotifyTokenWithValueWithNotificationName(int32_t token, uint64_t value,
                                                                     const std::string& name) {
    updateNotifyTokenWithValueWithNotificationNameAlwaysPost(token, value, name, true);
}
uint64_t VXPairingDaemon::readNotifyToken(int32_t) {
    stub("readNotifyToken:");
    return 0;
}
void VXPairingDaemon::setChipIDOfActiveDevice(std::optional<uint64_t>) { stub("setChipIDOfActiveDevice:"); }
std::optional<uint64_t> VXPairingDaemon::chipIDOfActiveDevice() {
    stub("chipIDOfActiveDevice");
    return std::nullopt;
}
void VXPairingDaemon::broadcastActiveDeviceChipIDFrom(const KQValue&, const std::string&) {
    stub("broadcastActiveDeviceChipID:from:");
}
std::shared_ptr<VXMutableDevice> VXPairingDaemon::mirrorOfActiveDevice() {
    stub("mirrorOfActiveDevice");
    return nullptr;
}
uint16_t VXPairingDaemon::compatibilityState() {
    stub("compatibilityState");
    return 0;
}

// ---- property exchange
void VXPairingDaemon::qlxSendPropertiesThisIsAllOfThem(const KQDictionary&, bool) {
    stub("qlxSendProperties:thisIsAllOfThem:");
}
void VXPairingDaemon::updateDeviceIDWithPropertiesWithCompletion(const KQUUID&, const KQDictionary&,
                                                                 Completion completion) {
    stub("updateDeviceID:withProperties:withCompletion:");
    if (completion) later(std::move(completion));
}

// ---- device-link readiness
void VXPairingDaemon::initQLXAsyncWithBlock(Completion completion) {
    stub("initQLXAsyncWithBlock:");
    if (completion) later(std::move(completion));
}
void VXPairingDaemon::connectQLXIfNeeded() { stub("connectQLXIfNeeded"); }
void VXPairingDaemon::setServiceDisconnectionWithBool(bool) { stub("setServiceDisconnectionWithBool:"); }
bool VXPairingDaemon::_isQLXReady() {
    stub("_isQLXReady");
    return false;
}
void VXPairingDaemon::QLXSetTrafficMode() { stub("QLXSetTrafficMode"); }
void VXPairingDaemon::purgeQLXPairedDevicesExceptForWithQueueAndCompletion(const std::vector<KQUUID>&,
                                                                           KQQueueRef queue,
                                                                           std::function<void(bool)> completion) {
    stub("purgeQLXPairedDevicesExceptFor:withQueue:andCompletion:");
    if (completion && queue) queue->async([completion] { completion(true); });
}
void VXPairingDaemon::qipcPingActiveTrovikWithPriorityWithMessageSizeWithBlock(int64_t, int64_t,
                                                                              std::function<void(KQErrorRef)> block) {
    stub("qipcPingActiveTrovikWithPriority:withMessageSize:withBlock:");
    if (block) later([block] { block(vxGetPairingError(5)); });
}

// ---- compatibility state
std::string VXPairingDaemon::getCompatibilityStateString(uint16_t compatibilityState) {
    stub("getCompatibilityStateString:");
    return std::to_string(compatibilityState);
}
uint16_t VXPairingDaemon::combinedCompatibilityStateWithVersionCompatibilityState(uint16_t versionCompatibilityState) {
    stub("combinedCompatibilityStateWithVersionCompatibilityState:");
    return versionCompatibilityState;
}
int64_t VXPairingDaemon::minPairingCompatibilityVersion() {
    stub("minPairingCompatibilityVersion");
    return 0;
}
void VXPairingDaemon::scheduleSendCompatibilityState() { stub("scheduleSendCompatibilityState"); }
void VXPairingDaemon::qipcEnterCompatibilityStateWithDeviceID(uint16_t, const KQUUID&) {
    stub("qipcEnterCompatibilityState:withDeviceID:");
}
bool VXPairingDaemon::shouldVersion4CompatibilityBeEnabled() {
    stub("shouldVersion4CompatibilityBeEnabled");
    return false;
}
void VXPairingDaemon::logIfVersionsAreOverridden() { stub("logIfVersionsAreOverridden"); }
void VXPairingDaemon::updateLegacyPairingCompatibilityVersion() { stub("updateLegacyPairingCompatibilityVersion"); }

// ---- device records during pairing
void VXPairingDaemon::createDeviceFromBluetoothDiscoveryWithAdvertisementDataWithBluetoothPeerWithRSSIWithBlock(
    const KQDictionary&, const std::shared_ptr<KQObject>&, int64_t, std::function<void(std::optional<KQUUID>)> block) {
    stub("createDeviceFromBluetoothDiscoveryWithAdvertisementData:withBluetoothPeer:withRSSI:withBlock:");
    if (block) later([block] { block(std::nullopt); });
}
std::string VXPairingDaemon::getLocalPairingStorePairingID(const KQUUID&) {
    stub("getLocalPairingStorePairingID:");
    return {};
}
std::optional<std::string> VXPairingDaemon::makeLocalPairingStorePairingID(const KQUUID&) {
    stub("makeLocalPairingStorePairingID:");
    return std::nullopt;
}
void VXPairingDaemon::updateIsPairedTallyDKey() { stub("updateIsPairedTallyDKey:"); }

// ---- Bluetooth state
void VXPairingDaemon::updateFromBTState() { stub("updateFromBTState"); }
void VXPairingDaemon::updateFromBTState(int64_t) { stub("updateFromBTState:"); }

// ---- switching and slots
void VXPairingDaemon::_switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(const std::optional<KQUUID>&,
                                                                                      bool, int64_t,
                                                                                      ErrorReply completion) {
    stub("_switchActiveDeviceWithDeviceID:forceVXSwitch:switchType:completion:");
    if (completion) later([completion] { completion(vxGetPairingError(5)); });
}
void VXPairingDaemon::repairTheSwitchOnLaunch(Completion continuation) {
    stub("repairTheSwitchOnLaunch:");
    if (continuation) later(std::move(continuation));
}
void VXPairingDaemon::switchStateMachineWithCompletion(const std::optional<KQUUID>&, Completion completion) {
    stub("switchStateMachine:withCompletion:");
    if (completion) later(std::move(completion));
}
bool VXPairingDaemon::shouldSaveActiveSlot() {
    stub("shouldSaveActiveSlot");
    return false;
}
bool VXPairingDaemon::okayToSwitchActiveSlot() {
    stub("okayToSwitchActiveSlot");
    return false;
}
void VXPairingDaemon::saveActiveSlotToPairedSlot() { stub("saveActiveSlotToPairedSlot"); }
void VXPairingDaemon::deleteSlotWithPairingIDWithCompletion(const KQUUID&, Completion completion) {
    stub("deleteSlotWithPairingID:withCompletion:");
    if (completion) later(std::move(completion));
}
void VXPairingDaemon::clearActiveSlotWithCompletion(Completion completion) {
    stub("clearActiveSlotWithCompletion:");
    if (completion) later(std::move(completion));
}
// The slots are not loaded yet: whatever machine the controller holds stays.
void VXPairingDaemon::movePairedSlotToActiveSlotWithPairingIDWithCompletion(const std::optional<KQUUID>&,
                                                                           std::function<void(bool)> completion) {
    stub("movePairedSlotToActiveSlotWithPairingID:withCompletion:");
    if (completion) later([completion] { completion(true); });
}

// ---- registry change handling
void VXPairingDaemon::_deleteSharingPathWithPairingID(const KQUUID&) { stub("_deleteSharingPathWithPairingID:"); }

// ---- unpairing and recovery
void VXPairingDaemon::unpairDeviceIDsBecauseLaterWithCompletion(const std::vector<KQUUID>&, uint64_t, bool,
                                                                ErrorReply completion) {
    stub("unpairDeviceIDs:because:later:withCompletion:");
    if (completion) later([completion] { completion(vxGetPairingError(5)); });
}
void VXPairingDaemon::unpairEverythingBecauseWithBlock(uint64_t, ErrorReply block) {
    stub("unpairEverythingBecause:withBlock:");
    if (block) later([block] { block(vxGetPairingError(5)); });
}
void VXPairingDaemon::getNeedToUnpairADeviceWithCompletion(std::function<void(bool)> completion) {
    stub("getNeedToUnpairADeviceWithCompletion:");
    if (completion) later([completion] { completion(false); });
}
void VXPairingDaemon::unpairIfNeededWithBlock(std::function<void(bool)> block) {
    stub("unpairIfNeededWithBlock:");
    if (block) later([block] { block(false); });
}
void VXPairingDaemon::recoveryManagerActiveStateDidChange(bool) { stub("recoveryManager:activeStateDidChange:"); }
void VXPairingDaemon::sendUnpairMessageUnpairingFromPairedState(const KQUUID&, bool) {
    stub("sendUnpairMessage:unpairingFromPairedState:");
}

// ---- alerts and dialogs
void VXPairingDaemon::presentWatchWasUpdatedAlertIfNeededForNewBuildVersionOldBuildVersion(const std::string&,
                                                                                          const std::string&) {
    stub("presentWatchWasUpdatedAlertIfNeededForNewBuildVersion:oldBuildVersion:");
}
void VXPairingDaemon::showLastUnpairAlert() { stub("showLastUnpairAlert"); }
void VXPairingDaemon::_redisplayRunZizaziDialog(bool) { stub("_redisplayRunZizaziDialog:"); }

// ---- restore from backup and stale devices
void VXPairingDaemon::archiveWatchesIfRestoredFromBackup(Completion completion) {
    stub("archiveWatchesIfRestoredFromBackup:");
    if (completion) later(std::move(completion));
}
void VXPairingDaemon::flagForUnpairStaleArchivedDevicesAndUnpairedDevices() {
    stub("flagForUnpairStaleArchivedDevicesAndUnpairedDevices");
}

// ---- unpair trigger file
std::string VXPairingDaemon::unpairTriggerFileContents() {
    stub("unpairTriggerFileContents");
    return {};
}
std::string VXPairingDaemon::legacyUnpairTriggerFileContents() {
    stub("legacyUnpairTriggerFileContents");
    return {};
}
void VXPairingDaemon::createUnpairTriggerFile(bool) { stub("createUnpairTriggerFile:"); }
bool VXPairingDaemon::unpairTriggerFileDoesNotExist() {
    stub("unpairTriggerFileDoesNotExist");
    return true;
}
