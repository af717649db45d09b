#include "platform/kits/registry/VXLaunchDaemonQIPCDaemonDelegate.h"

#include "platform/ipc/KQQIPCLastingInterface.h"

namespace {
constexpr const char* kEnable = "qipcEnableVeskaDaemonsWithBool:withCompletion:";
constexpr const char* kDeleteStore = "qipcDeletePairedStoreWithUUID:withCompletion:";
constexpr const char* kCleanup = "qipcCleanupPairingStoreWithUUIDs:withCompletion:";
constexpr const char* kQuarantine = "qipcQuarantineDataWithStoreUUID:services:completion:";
constexpr const char* kDeleteQuarantined = "qipcDeleteQuarantinedDataWithStoreUUID:completion:";
constexpr const char* kUnquarantine = "qipcUnquarantineDataWithStoreUUID:services:completion:";
constexpr const char* kBackupHash = "qipcGetBackupHashWithCompletion:";
constexpr const char* kCheckRecovery = "qipcCheckIfFlaggedForRecoveryWithCompletion:";
constexpr const char* kClearRecovery = "qipcClearRecoveryFlagWithCompletion:";
}  // namespace

std::shared_ptr<KQQIPCInterface> VXLaunchDaemonQIPCInterface::interface() {
    using P = VXLaunchDaemonQIPCDaemonDelegate;
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, VXLaunchDaemonQIPCDaemonRemote>(
        "VXLaunchDaemonQIPCDaemonDelegate",
        {
            KQQIPCOperation(kEnable, &P::qipcEnableVeskaDaemonsWithBoolWithCompletion),
            KQQIPCOperation(kDeleteStore, &P::qipcDeletePairedStoreWithUUIDWithCompletion)
                .argumentClasses(0, {KQValueClasses::uuid()}),
            KQQIPCOperation(kCleanup, &P::qipcCleanupPairingStoreWithUUIDsWithCompletion)
                .argumentClasses(0, {KQValueClasses::array(), KQValueClasses::uuid()}),
            KQQIPCOperation(kQuarantine, &P::qipcQuarantineDataWithStoreUUIDServicesCompletion)
                .argumentClasses(0, {KQValueClasses::uuid()})
                .argumentClasses(1, {KQValueClasses::set(), KQValueClasses::string()}),
            KQQIPCOperation(kDeleteQuarantined, &P::qipcDeleteQuarantinedDataWithStoreUUIDCompletion)
                .argumentClasses(0, {KQValueClasses::uuid()}),
            KQQIPCOperation(kUnquarantine, &P::qipcUnquarantineDataWithStoreUUIDServicesCompletion)
                .argumentClasses(0, {KQValueClasses::uuid()})
                .argumentClasses(1, {KQValueClasses::set(), KQValueClasses::string()}),
            KQQIPCOperation(kBackupHash, &P::qipcGetBackupHashWithCompletion),
            KQQIPCOperation(kCheckRecovery, &P::qipcCheckIfFlaggedForRecoveryWithCompletion),
            KQQIPCOperation(kClearRecovery, &P::qipcClearRecoveryFlagWithCompletion),
        }));
    return iface;
}

void VXLaunchDaemonQIPCDaemonRemote::qipcEnableVeskaDaemonsWithBoolWithCompletion(
    bool enable, std::function<void(KQErrorRef)> completion) {
    call(kEnable, enable, std::move(completion));
}

void VXLaunchDaemonQIPCDaemonRemote::qipcDeletePairedStoreWithUUIDWithCompletion(
    std::optional<KQUUID> storeUUID, std::function<void(KQErrorRef)> completion) {
    call(kDeleteStore, storeUUID, std::move(completion));
}

void VXLaunchDaemonQIPCDaemonRemote::qipcCleanupPairingStoreWithUUIDsWithCompletion(
    KQArray keepUUIDs, std::function<void(KQErrorRef)> completion) {
    call(kCleanup, keepUUIDs, std::move(completion));
}

void VXLaunchDaemonQIPCDaemonRemote::qipcQuarantineDataWithStoreUUIDServicesCompletion(
    std::optional<KQUUID> storeUUID, std::optional<KQSet> services, std::function<void(KQErrorRef)> completion) {
    call(kQuarantine, storeUUID, services, std::move(completion));
}

void VXLaunchDaemonQIPCDaemonRemote::qipcDeleteQuarantinedDataWithStoreUUIDCompletion(
    std::optional<KQUUID> storeUUID, std::function<void()> completion) {
    call(kDeleteQuarantined, storeUUID, std::move(completion));
}

void VXLaunchDaemonQIPCDaemonRemote::qipcUnquarantineDataWithStoreUUIDServicesCompletion(
    std::optional<KQUUID> storeUUID, std::optional<KQSet> services, std::function<void(KQErrorRef)> completion) {
    call(kUnquarantine, storeUUID, services, std::move(completion));
}

void VXLaunchDaemonQIPCDaemonRemote::qipcGetBackupHashWithCompletion(std::function<void(KQData, KQErrorRef)> completion) {
    call(kBackupHash, std::move(completion));
}

void VXLaunchDaemonQIPCDaemonRemote::qipcCheckIfFlaggedForRecoveryWithCompletion(
    std::function<void(bool, KQErrorRef)> completion) {
    call(kCheckRecovery, std::move(completion));
}

void VXLaunchDaemonQIPCDaemonRemote::qipcClearRecoveryFlagWithCompletion(std::function<void(KQErrorRef)> completion) {
    call(kClearRecovery, std::move(completion));
}
