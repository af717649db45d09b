#include "companion/setup/ZEBBackupManager.h"

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(ZEBBackupManager)

std::shared_ptr<ZEBBackupManager> ZEBBackupManager::sharedBackupManager() {
    return KQShared<ZEBBackupManager>::get([] {
        auto manager = std::shared_ptr<ZEBBackupManager>(new ZEBBackupManager());
        manager->client_ = JXManager::initWithQueue(KQQueue::global(KQQoS::UserInitiated));
        return manager;
    });
}

void ZEBBackupManager::reset() {
    minVersion_.reset();
    restoredBackup_.reset();
    restoredDevice_.reset();
    target_.reset();
}

void ZEBBackupManager::_setRestoreSource(JXBackupRef backup, VXPairedDeviceRegistry::DeviceRef device,
                                         VXPairedDeviceRegistry::DeviceRef target) {
    restoredBackup_ = std::move(backup);
    restoredDevice_ = std::move(device);
    target_ = std::move(target);
}
