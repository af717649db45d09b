#pragma once

// veskaregistrylaunchd's one object: serves the privileged registry service
// to clients that hold its entitlement. It switches the watch-support
// daemons on and off as one group, deletes and cleans up pairing stores,
// quarantines a store's sync data (VXSyncDataDeleter) and answers a digest
// of the last restore date. Every path it acts on is built from a parsed
// UUID's canonical string and the fixed bases, and is resolved without
// following symbolic links.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXLaunchDaemonQIPCDaemonDelegate.h"

class VXLaunchDaemon : public KQObject, public KQQIPCListenerDelegate, public VXLaunchDaemonQIPCDaemonDelegate {
    KQ_CLASS(VXLaunchDaemon, KQObject)

public:
    static std::shared_ptr<VXLaunchDaemon> sharedInstance();
    // Creates the queue, then starts the listener.
    static std::shared_ptr<VXLaunchDaemon> init();
    ~VXLaunchDaemon() override;

    void qipcStartListener();
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    static std::string veskaLaunchDaemonsPath();

    void qipcEnableVeskaDaemonsWithBoolWithCompletion(bool enable, std::function<void(KQErrorRef)> completion) override;
    KQErrorRef _enableVeskaDaemonsWithBool(bool enable);

    static std::string getLocalPairingStorePath();
    // That store's path; the root for none.
    static std::string getLocalPairingStorePairingID(const std::optional<KQUUID>& uuid);

    void qipcDeletePairedStoreWithUUIDWithCompletion(std::optional<KQUUID> storeUUID,
                                                     std::function<void(KQErrorRef)> completion) override;
    // Refuses a missing UUID: the path would be the pairing store root.
    KQErrorRef deletePairedStoreWithUUID(const std::optional<KQUUID>& uuid);
    // Gives a root-owned item (or one that cannot be examined) back to the owner account.
    void chownWhine(const std::string& path);
    void qipcCleanupPairingStoreWithUUIDsWithCompletion(KQArray keepUUIDs,
                                                        std::function<void(KQErrorRef)> completion) override;

    void qipcQuarantineDataWithStoreUUIDServicesCompletion(std::optional<KQUUID> storeUUID, std::optional<KQSet> services,
                                                           std::function<void(KQErrorRef)> completion) override;
    void qipcUnquarantineDataWithStoreUUIDServicesCompletion(std::optional<KQUUID> storeUUID,
                                                             std::optional<KQSet> services,
                                                             std::function<void(KQErrorRef)> completion) override;
    void qipcDeleteQuarantinedDataWithStoreUUIDCompletion(std::optional<KQUUID> storeUUID,
                                                          std::function<void()> completion) override;

    void qipcGetBackupHashWithCompletion(std::function<void(KQData, KQErrorRef)> completion) override;
    void qipcCheckIfFlaggedForRecoveryWithCompletion(std::function<void(bool, KQErrorRef)> completion) override;
    void qipcClearRecoveryFlagWithCompletion(std::function<void(KQErrorRef)> completion) override;

    // Live accepted connections.
    std::vector<std::shared_ptr<KQQIPCConnection>> qipcClients() const;
    const std::shared_ptr<KQQIPCListener>& qipcListener() const { return qipcListener_; }
    const KQQueueRef& launchdQueue() const { return launchdQueue_; }

protected:
    VXLaunchDaemon() = default;

private:
    std::shared_ptr<VXLaunchDaemon> self() { return std::static_pointer_cast<VXLaunchDaemon>(shared_from_this()); }

    mutable std::mutex mutex_;  // guards qipcClients_
    std::vector<std::weak_ptr<KQQIPCConnection>> qipcClients_;
    std::shared_ptr<KQQIPCListener> qipcListener_;
    KQQueueRef launchdQueue_;
};
