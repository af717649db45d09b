#pragma once

// The setup flow's one manager of restore sources: the watch OS version of
// the watch being set up and the restore source chosen, with the backup
// client it restores through. Setup resets it when it is reset or dismissed.
// Main thread only; restore completions run on the backup service's queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/backup/JXManager.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

class ZEBBackupManager : public KQObject {
    KQ_CLASS(ZEBBackupManager, KQObject)

public:
    static std::shared_ptr<ZEBBackupManager> sharedBackupManager();

    // How long the backup listing is waited for; past it the list is empty.
    static constexpr double kBackupListTimeoutSeconds = 5;

    // Forgets the version, the backup lists and the restore choice; the watch
    // list is kept but rebuilt at its next use.
    void reset();
    void setMinBriselVersion(std::string version);
    const std::optional<std::string>& minBriselVersion() const { return minVersion_; }
    // A restore was started in this setup.
    bool didRestore() const { return restoredBackup_ != nullptr || restoredDevice_ != nullptr; }
    // The restored backup's name; none after a restore from a watch.
    std::optional<std::string> deviceNameToRestore() const;
    const JXBackupRef& backupRestoredFrom() const { return restoredBackup_; }
    const VXPairedDeviceRegistry::DeviceRef& deviceRestoredFrom() const { return restoredDevice_; }
    const VXPairedDeviceRegistry::DeviceRef& targetDevice() const { return target_; }

    // The phone's backups, newest first (waited for, at most kBackupListTimeoutSeconds).
    void reloadBackups();
    const std::vector<JXBackupRef>& localBackups() const { return localBackups_; }
    // Those not newer than the minimum version; then the paired, then the archived watches likewise.
    std::vector<JXBackupRef> backups();
    std::vector<VXPairedDeviceRegistry::DeviceRef> pairedDevices();
    bool shouldOfferToRestore();
    bool isCompatibleBackupListCurrent() const { return backupsCurrent_; }
    bool isCompatiblePairedDeviceListCurrent() const { return devicesCurrent_; }
    // The choice is kept only on success; the completion gets the service's error, or, with
    // no backup client, a JXErrorDomain error (service unavailable) at once.
    void restoreFromBackupToDeviceCompletionHandler(const JXBackupRef& backup, const VXPairedDeviceRegistry::DeviceRef& target,
                                                    std::function<void(KQErrorRef)> completion);
    void restoreFromDeviceToDeviceCompletionHandler(const VXPairedDeviceRegistry::DeviceRef& source,
                                                    const VXPairedDeviceRegistry::DeviceRef& target,
                                                    std::function<void(KQErrorRef)> completion);
    // Kept by the restore calls of the restore page.
    void _setRestoreSource(JXBackupRef backup, VXPairedDeviceRegistry::DeviceRef device,
                           VXPairedDeviceRegistry::DeviceRef target);
    const std::shared_ptr<JXManager>& backupClient() const { return client_; }
    // Test face: a phone whose backup library could not be loaded has no client.
    void _setBackupClient(std::shared_ptr<JXManager> client) { client_ = std::move(client); }

protected:
    ZEBBackupManager() = default;

private:
    void updateCompatibleBackupListIfNeeded();
    void updateCompatiblePairedOrArchivedDeviceListIfNeeded();
    void _restore(const JXBackupRef& backup, const VXPairedDeviceRegistry::DeviceRef& source,
                  const VXPairedDeviceRegistry::DeviceRef& target, std::function<void(KQErrorRef)> completion);

    std::shared_ptr<JXManager> client_;
    std::vector<JXBackupRef> localBackups_;
    std::vector<JXBackupRef> compatibleBackups_;
    std::vector<VXPairedDeviceRegistry::DeviceRef> compatibleDevices_;
    bool backupsCurrent_ = false;
    bool devicesCurrent_ = false;
    std::optional<std::string> minVersion_;
    JXBackupRef restoredBackup_;
    VXPairedDeviceRegistry::DeviceRef restoredDevice_;
    VXPairedDeviceRegistry::DeviceRef target_;
};
