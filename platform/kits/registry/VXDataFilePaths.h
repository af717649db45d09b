#pragma once

// Where the registry keeps its files. Every path is resolved under the state
// root; pairing IDs are formatted by us, never taken as text from outside.

#include <optional>
#include <string>

#include "platform/core/KQUUID.h"

class VXDataFilePaths {
public:
    // "/var/owner/Library/DeviceRegistry.state"
    static std::string pathToVeskaRegistryStateDirectory();
    static std::string _pathToVeskaRegistryStateDirectory() { return pathToVeskaRegistryStateDirectory(); }

    // The device history and the secure property store.
    static std::string pathToVeskaRegistryHistoryFile();
    static std::string pathToVeskaRegistrySecurePropertiesFile();

    // No pairing ID: the active slot; with one: that watch's slot.
    static std::string pathToVeskaRegistryHistoryActiveStateMachineFile(const std::optional<KQUUID>& pairingID);
    // No pairing ID: the active slot's database.
    static std::string pathToVeskaRegistryHistoryRecoveryManagerFile(const std::optional<KQUUID>& pairingID);

    static std::string pathToVeskaRegistryMigrationRoutingSlip();
    static std::string pathToVeskaRegistryClassAFile();
    // The digest of the phone's unique device identifier, as last stored.
    static std::string pathToVeskaRegistryDUIDFile();

    // Files of the layout from before several watches could be paired.
    static std::string _pathToDevicePropertiesFile();
    static std::string _pathToSecureDevicePropertiesFile();
    static std::string _pathToRecoveryStateFile();

    // The unpair trigger lives alone in its directory.
    static std::string _pathToVeskaRegistryUnpairTriggerFileDirectory();
    static std::string _pathToUnpairTriggerFile();

    // Per-watch data stores: "/var/owner/Library/DeviceRegistry/<PAIRING-ID>".
    static std::string pathToPairingDataStoreDirectory();
    static std::string pathToPairingDataStore(const KQUUID& pairingID);
};
