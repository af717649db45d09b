#pragma once

// The picture of the face that was active when a backup was made: the
// daemon keeps it in the backup's folder as JXBackupActiveWatchFaceFileName.

#include <optional>
#include <string>

#include "platform/kits/backup/JXManager.h"

inline constexpr const char JXBackupActiveWatchFaceFileName[] = "ActiveWatchFace.png";

// The picture's path; none for a backup without ID or without the picture.
std::optional<std::string> JXBackupActiveWatchFaceFilePath(const JXBackup& backup);
