#pragma once

// The registry privileged daemon's service interface, shared by the daemon
// and its one client, the registry daemon's root commander.
//
// Arguments cross the connection decoded only as: a store UUID as a UUID, a
// services argument as a set (of strings), the cleanup list as an array (of
// UUIDs). Inert values inside an admitted collection pass the decoder, so
// the daemon still checks the elements.

#include <functional>
#include <memory>
#include <optional>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/ipc/KQQIPCInterface.h"

inline constexpr const char* VXLaunchDaemonServiceName = "com.orvane.veska.veskaregistry.veskaregistrylaunchd";
// A client must hold it as a number whose bool value is YES.
inline constexpr const char* VXLaunchDaemonEntitlement = "com.orvane.veska.veskaregistry.veskaregistrylaunchd";

class VXLaunchDaemonQIPCDaemonDelegate {
public:
    virtual ~VXLaunchDaemonQIPCDaemonDelegate() = default;

    virtual void qipcEnableVeskaDaemonsWithBoolWithCompletion(bool enable, std::function<void(KQErrorRef)> completion) = 0;
    virtual void qipcDeletePairedStoreWithUUIDWithCompletion(std::optional<KQUUID> storeUUID,
                                                             std::function<void(KQErrorRef)> completion) = 0;
    virtual void qipcCleanupPairingStoreWithUUIDsWithCompletion(KQArray keepUUIDs,
                                                                std::function<void(KQErrorRef)> completion) = 0;
    virtual void qipcQuarantineDataWithStoreUUIDServicesCompletion(std::optional<KQUUID> storeUUID,
                                                                   std::optional<KQSet> services,
                                                                   std::function<void(KQErrorRef)> completion) = 0;
    virtual void qipcDeleteQuarantinedDataWithStoreUUIDCompletion(std::optional<KQUUID> storeUUID,
                                                                  std::function<void()> completion) = 0;
    virtual void qipcUnquarantineDataWithStoreUUIDServicesCompletion(std::optional<KQUUID> storeUUID,
                                                                     std::optional<KQSet> services,
                                                                     std::function<void(KQErrorRef)> completion) = 0;
    virtual void qipcGetBackupHashWithCompletion(std::function<void(KQData, KQErrorRef)> completion) = 0;
    virtual void qipcCheckIfFlaggedForRecoveryWithCompletion(std::function<void(bool, KQErrorRef)> completion) = 0;
    virtual void qipcClearRecoveryFlagWithCompletion(std::function<void(KQErrorRef)> completion) = 0;
};

class VXLaunchDaemonQIPCDaemonRemote : public KQQIPCRemoteProxy<VXLaunchDaemonQIPCDaemonDelegate> {
public:
    void qipcEnableVeskaDaemonsWithBoolWithCompletion(bool enable, std::function<void(KQErrorRef)> completion) override;
    void qipcDeletePairedStoreWithUUIDWithCompletion(std::optional<KQUUID> storeUUID,
                                                     std::function<void(KQErrorRef)> completion) override;
    void qipcCleanupPairingStoreWithUUIDsWithCompletion(KQArray keepUUIDs,
                                                        std::function<void(KQErrorRef)> completion) override;
    void qipcQuarantineDataWithStoreUUIDServicesCompletion(std::optional<KQUUID> storeUUID, std::optional<KQSet> services,
                                                           std::function<void(KQErrorRef)> completion) override;
    void qipcDeleteQuarantinedDataWithStoreUUIDCompletion(std::optional<KQUUID> storeUUID,
                                                          std::function<void()> completion) override;
    void qipcUnquarantineDataWithStoreUUIDServicesCompletion(std::optional<KQUUID> storeUUID,
                                                             std::optional<KQSet> services,
                                                             std::function<void(KQErrorRef)> completion) override;
    void qipcGetBackupHashWithCompletion(std::function<void(KQData, KQErrorRef)> completion) override;
    void qipcCheckIfFlaggedForRecoveryWithCompletion(std::function<void(bool, KQErrorRef)> completion) override;
    void qipcClearRecoveryFlagWithCompletion(std::function<void(KQErrorRef)> completion) override;
};

struct VXLaunchDaemonQIPCInterface {
    // The one table both sides use: the daemon exports it, the client sets it as the remote interface.
    static std::shared_ptr<KQQIPCInterface> interface();
};
