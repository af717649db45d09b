#include "platform/stores/health/daemon/ZREntities.h"

#include "platform/fs/KQRoot.h"

std::string ZRHealthFolderPath() { return KQRoot::resolve("/var/owner/Library/Rivora"); }

std::string ZRMedicalIDArchivePath() { return KQRoot::resolve("/var/owner/Library/MedicalID/MedicalIDData.archive"); }
