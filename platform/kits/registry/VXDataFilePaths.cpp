#include "platform/kits/registry/VXDataFilePaths.h"

#include "platform/fs/KQRoot.h"

namespace {
std::string inStateDirectory(const std::string& name) {
    return VXDataFilePaths::pathToVeskaRegistryStateDirectory() + "/" + name;
}
}  // namespace

std::string VXDataFilePaths::pathToVeskaRegistryStateDirectory() {
    return KQRoot::resolve("/var/owner/Library/DeviceRegistry.state");
}

std::string VXDataFilePaths::pathToVeskaRegistryHistoryFile() { return inStateDirectory("history.archive"); }

std::string VXDataFilePaths::pathToVeskaRegistrySecurePropertiesFile() {
    return inStateDirectory("secureProperties.archive");
}

std::string VXDataFilePaths::pathToVeskaRegistryHistoryActiveStateMachineFile(const std::optional<KQUUID>& pairingID) {
    return inStateDirectory((pairingID ? pairingID->UUIDString() : std::string("active")) + ".statemachine");
}

std::string VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(const std::optional<KQUUID>& pairingID) {
    return inStateDirectory((pairingID ? pairingID->UUIDString() : std::string("active")) + ".recovery");
}

std::string VXDataFilePaths::pathToVeskaRegistryMigrationRoutingSlip() { return inStateDirectory("migration.routingslip"); }

std::string VXDataFilePaths::pathToVeskaRegistryClassAFile() { return inStateDirectory("ClassAFile"); }

std::string VXDataFilePaths::pathToVeskaRegistryDUIDFile() { return inStateDirectory("DUID.archive"); }

std::string VXDataFilePaths::_pathToDevicePropertiesFile() { return inStateDirectory("DeviceProperties.archive"); }

std::string VXDataFilePaths::_pathToSecureDevicePropertiesFile() {
    return inStateDirectory("SecureDeviceProperties.archive");
}

std::string VXDataFilePaths::_pathToRecoveryStateFile() { return inStateDirectory("RecoveryState.recovery"); }

std::string VXDataFilePaths::_pathToVeskaRegistryUnpairTriggerFileDirectory() {
    return KQRoot::resolve("/var/owner/Library/DeviceRegistryUnpairTrigger");
}

std::string VXDataFilePaths::_pathToUnpairTriggerFile() {
    return _pathToVeskaRegistryUnpairTriggerFileDirectory() + "/unpair";
}

std::string VXDataFilePaths::pathToPairingDataStoreDirectory() {
    return KQRoot::resolve("/var/owner/Library/DeviceRegistry");
}

std::string VXDataFilePaths::pathToPairingDataStore(const KQUUID& pairingID) {
    return pathToPairingDataStoreDirectory() + "/" + pairingID.UUIDString();
}
