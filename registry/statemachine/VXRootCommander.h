#pragma once

// The registry daemon's client of the privileged daemon. Every instance
// shares one process-wide state: a serial queue, a volatile preference store
// (what was done since boot) and the connection. Completions go to the given
// queue asynchronously, or run where the result arrives when there is none.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXLaunchDaemonQIPCDaemonDelegate.h"

// The nine public operations, as the pairing workflows hold the commander.
class VXRootCommanderProtocol {
public:
    using ErrorCompletion = std::function<void(KQErrorRef error)>;
    using FlaggedCompletion = std::function<void(bool flagged, KQErrorRef error)>;

    virtual ~VXRootCommanderProtocol() = default;
    virtual void enableVeskaDaemonsWithBoolWithQueueWithCompletion(bool enable, KQQueueRef queue,
                                                                   ErrorCompletion completion) = 0;
    virtual void deletePairedStoreWithUUIDWithQueueWithCompletion(std::optional<KQUUID> storeUUID, KQQueueRef queue,
                                                                  ErrorCompletion completion) = 0;
    virtual void cleanupPairedStoreWithUUIDsWithIndexWithQueueWithCompletion(const std::vector<KQUUID>& keep,
                                                                             uint64_t index, KQQueueRef queue,
                                                                             ErrorCompletion completion) = 0;
    virtual void quarantineDataWithStoreUUIDServicesQueueCompletion(const KQUUID& storeUUID,
                                                                    std::optional<std::set<std::string>> services,
                                                                    KQQueueRef queue, ErrorCompletion completion) = 0;
    virtual void deleteQuarantinedDataWithStoreUUIDQueueCompletion(const KQUUID& storeUUID, KQQueueRef queue,
                                                                   std::function<void()> completion) = 0;
    virtual void unquarantineDataWithStoreUUIDServicesQueueCompletion(const KQUUID& storeUUID,
                                                                      std::optional<std::set<std::string>> services,
                                                                      KQQueueRef queue, ErrorCompletion completion) = 0;
    virtual void checkIfFlaggedForRecoveryWithQueueCompletion(KQQueueRef queue, FlaggedCompletion completion) = 0;
    virtual void clearRecoveryFlagWithQueueCompletion(KQQueueRef queue, ErrorCompletion completion) = 0;
    virtual std::optional<KQData> backupHash() = 0;
};

class VXRootCommander : public KQObject, public VXRootCommanderProtocol {
    KQ_CLASS(VXRootCommander, KQObject)

public:
    static constexpr const char* kQueueLabel = "com.orvane.veskaregistry.rootcommander";
    static constexpr const char* kVolatileDomain = "com.orvane.VeskaRegistry.VXRootCommander.volatile";
    static constexpr const char* kDaemonsEnabledKey = "daemonsEnabled";
    static constexpr const char* kCleanupIndexKey = "cleanupIndex";
    // In "com.orvane.VeskaRegistry": how many times backupHash asks before it
    // gives up; absent or 0 asks until the privileged daemon answers.
    static constexpr const char* kBackupHashRetryLimitKey = "rootCommanderBackupHashRetryLimit";

    static std::shared_ptr<VXRootCommander> init();

    void _initialize();
    std::shared_ptr<KQQIPCConnection> _daemonConnection();
    // Nullptr without a connection.
    std::shared_ptr<VXLaunchDaemonQIPCDaemonDelegate> _daemonProxyWithErrorStringWithErrorHandler(
        const std::string& work, std::function<void()> handler);
    std::shared_ptr<VXLaunchDaemonQIPCDaemonDelegate> _syncDaemonProxyWithErrorString(const std::string& work);

    void enableVeskaDaemonsWithBoolWithQueueWithCompletion(bool enable, KQQueueRef queue,
                                                           ErrorCompletion completion) override;
    void _enableVeskaDaemonsWithBoolWithQueueWithCompletion(bool enable, KQQueueRef queue, ErrorCompletion completion);
    void deletePairedStoreWithUUIDWithQueueWithCompletion(std::optional<KQUUID> storeUUID, KQQueueRef queue,
                                                          ErrorCompletion completion) override;
    void _deletePairedStoreWithUUIDWithQueueWithCompletion(std::optional<KQUUID> storeUUID, KQQueueRef queue,
                                                           ErrorCompletion completion);
    static std::string _getLocalPairingStorePairingID(const std::optional<KQUUID>& storeUUID);
    void cleanupPairedStoreWithUUIDsWithIndexWithQueueWithCompletion(const std::vector<KQUUID>& keep, uint64_t index,
                                                                     KQQueueRef queue,
                                                                     ErrorCompletion completion) override;
    void quarantineDataWithStoreUUIDServicesQueueCompletion(const KQUUID& storeUUID,
                                                            std::optional<std::set<std::string>> services,
                                                            KQQueueRef queue, ErrorCompletion completion) override;
    void deleteQuarantinedDataWithStoreUUIDQueueCompletion(const KQUUID& storeUUID, KQQueueRef queue,
                                                           std::function<void()> completion) override;
    void unquarantineDataWithStoreUUIDServicesQueueCompletion(const KQUUID& storeUUID,
                                                              std::optional<std::set<std::string>> services,
                                                              KQQueueRef queue, ErrorCompletion completion) override;
    // Blocks the caller until the privileged daemon answers (or the retry
    // limit is reached); never on the root commander or registry daemon queue.
    std::optional<KQData> backupHash() override;
    void checkIfFlaggedForRecoveryWithQueueCompletion(KQQueueRef queue, FlaggedCompletion completion) override;
    void clearRecoveryFlagWithQueueCompletion(KQQueueRef queue, ErrorCompletion completion) override;

    // Worked out once per process (once per test).
    static bool _supportsWatchCompanionCapability();
    static KQQueueRef rootCommanderQueue();

protected:
    VXRootCommander() = default;

private:
    void sendQuarantine(bool quarantine, const KQUUID& storeUUID, std::optional<std::set<std::string>> services,
                        KQQueueRef queue, ErrorCompletion completion);
};
