#pragma once

// veskabackupd's one object: the backup service (JXBackupServiceName) and
// its five operations, all work serial on one queue; the preference capture
// and restore (JXServerPreferences.cpp) and the legacy migrations after a
// restore (JXServerMigrations.cpp).

#include <memory>
#include <optional>
#include <string>

#include "daemons/veskabackupd/JXBackupIndexManager.h"
#include "daemons/veskabackupd/JXExclusionListManager.h"
#include "platform/dispatch/KQMemoryPressureSource.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/backup/JXManager.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

// Where a pairing data store keeps the synced-preferences service's own backup.
inline constexpr const char kQEJPathComponentsToBackupFolderWithinPairingDataStore[] = "PreferencesSync/Backup";

class JXServer : public KQObject, public JXServerProtocol, public KQQIPCListenerDelegate {
    KQ_CLASS(JXServer, KQObject)

public:
    using DeviceRef = VXPairedDeviceRegistry::DeviceRef;
    static constexpr double kMemoryPressurePurgeInterval = 10.0;

    // Serving; the managers read from the given places (tests), else the kit's.
    static std::shared_ptr<JXServer> init();
    static std::shared_ptr<JXServer> initWithManagers(std::shared_ptr<JXBackupIndexManager> index,
                                                      std::shared_ptr<JXExclusionListManager> exclusions);
    ~JXServer() override;
    // The entry point's work: make the one server and keep it.
    static void startServing();

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    std::string preferencesSyncBackupDirectoryForPairingDataStore(const std::string& pairingDataStore) const;

    void listBackupsWithCompletionHandler(std::function<void(std::vector<JXBackupRef>, KQErrorRef)> reply) override;
    void restoreFromBackupIDForPairingIDCompletionHandler(std::optional<KQUUID> backupID, std::optional<KQUUID> pairingID,
                                                          std::function<void(KQErrorRef)> reply) override;
    void restoreFromPairingIDForPairingIDCompletionHandler(std::optional<KQUUID> existingPairingID,
                                                           std::optional<KQUUID> pairingID,
                                                           std::function<void(KQErrorRef)> reply) override;
    void createBackupForPairingIDCompletionHandler(std::optional<KQUUID> pairingID,
                                                   std::function<void(JXBackupRef, KQErrorRef)> reply) override;
    void deleteBackupIDCompletionHandler(std::optional<KQUUID> backupID, std::function<void(KQErrorRef)> reply) override;

    bool isDeviceMirroringDomain(const DeviceRef& device, const std::string& domain) const;
    void migrateLegacyContactPreferencesFromBackupDevice(const JXBackupRef& backup, const DeviceRef& device);
    void migrateLegacySketchMessagesPreferencesFromBackupDevice(const JXBackupRef& backup, const DeviceRef& device);
    void migrateFitnessPreferencesFromBackupDevice(const JXBackupRef& backup, const DeviceRef& device);

    const std::shared_ptr<KQQIPCListener>& qipcListener() const { return qipcListener_; }
    const KQQueueRef& workQueue() const { return workQueue_; }
    const KQMemoryPressureSourceRef& vmPressureHandler() const { return vmPressureHandler_; }
    const std::shared_ptr<JXBackupIndexManager>& backupIndexManager() const { return backupIndexManager_; }
    const std::shared_ptr<JXExclusionListManager>& exclusionListManager() const { return exclusionListManager_; }

    static DeviceRef retrieveTrovikWithPairingID(const std::optional<KQUUID>& pairingID);
    static uint64_t recursiveDirectorySize(const std::string& folder);
    static std::string localUserDefaultsDirectoryForBackupDirectory(const std::string& folder);
    static std::string remoteBackupDirectoryForBackupDirectory(const std::string& folder);
    static const KQSet& legacyContactPreferenceKeys();

    // Whether a backup of that system name, version and build is older than
    // `packedVersion`; `legacyBuildPrefixes` decide when it has no system name.
    static bool isLegacyBackup(const JXBackupRef& backup, uint32_t packedVersion,
                               std::initializer_list<const char*> legacyBuildPrefixes);

protected:
    JXServer() = default;

private:
    void start();
    void handleMemoryPressure();
    static KQErrorRef targetWatch(const KQUUID& pairingID, bool existing, DeviceRef& device, std::string& store);

    // The three procedures on the work queue (JXServerPreferences.cpp).
    KQErrorRef captureBackup(const KQUUID& backupID, const KQUUID& pairingID, const std::string& pairingDataStore, const DeviceRef& device,
                             const std::string& folder, const JXBackupIndexManager::Completion& completion,
                             JXBackupRef& created);
    KQErrorRef restoreFromBackupFolder(const JXBackupRef& backup, const std::string& folder, const KQUUID& pairingID,
                                       const std::string& pairingDataStore, const DeviceRef& device);
    KQErrorRef copyFromWatchToWatch(const KQUUID& existingPairingID, const std::string& existingPairingDataStore,
                                    const KQUUID& pairingID, const std::string& pairingDataStore,
                                    const DeviceRef& device);
    KQErrorRef replaceBackupFolder(const std::string& source, const std::string& target);

    std::shared_ptr<KQQIPCListener> qipcListener_;
    KQQueueRef workQueue_;
    KQMemoryPressureSourceRef vmPressureHandler_;
    std::shared_ptr<JXBackupIndexManager> backupIndexManager_;
    std::shared_ptr<JXExclusionListManager> exclusionListManager_;
    std::optional<double> lastMemoryPressure_;  // on workQueue_
};

// The device's pairing data store; empty when it has none.
std::string JXPairingDataStoreOfDevice(const JXServer::DeviceRef& device);
