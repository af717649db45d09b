#include "platform/kits/backup/JXBackupFace.h"

#include "platform/fs/KQFileManager.h"

std::optional<std::string> JXBackupActiveWatchFaceFilePath(const JXBackup& backup) {
    if (!backup.uuid) return std::nullopt;
    const std::string path = JXBackupDirectory() + "/" + backup.uuid->UUIDString() + "/" + JXBackupActiveWatchFaceFileName;
    bool isDirectory = false;
    if (!KQFileManager::defaultManager()->fileExistsAtPath(path, &isDirectory) || isDirectory) return std::nullopt;
    return path;
}
