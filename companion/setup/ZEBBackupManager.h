#pragma once

// The setup flow's one manager of restore sources: the watch OS version of
// the watch being set up and the restore source chosen, with the backup
// client it restores through. Setup resets it when it is reset or dismissed.
// The listing of restore sources comes with the restore page. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/kits/backup/JXManager.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

class ZEBBackupManager : public KQObject {
    KQ_CLASS(ZEBBackupManager, KQObject)

public:
    static std::shared_ptr<ZEBBackupManager> sharedBackupManager();

    // Forgets the version, the restore source and the target watch.
    void reset();
    void setMinBriselVersion(std::string version) { minVersion_ = std::move(version); }
    const std::optional<std::string>& minBriselVersion() const { return minVersion_; }
    // A restore was started in this setup.
    bool didRestore() const { return restoredBackup_ != nullptr || restoredDevice_ != nullptr; }
    // Kept by the restore calls of the restore page.
    void _setRestoreSource(JXBackupRef backup, VXPairedDeviceRegistry::DeviceRef device,
                           VXPairedDeviceRegistry::DeviceRef target);
    const std::shared_ptr<JXManager>& backupClient() const { return client_; }

protected:
    ZEBBackupManager() = default;

private:
    std::shared_ptr<JXManager> client_;
    std::optional<std::string> minVersion_;
    JXBackupRef restoredBackup_;
    VXPairedDeviceRegistry::DeviceRef restoredDevice_;
    VXPairedDeviceRegistry::DeviceRef target_;
};
