#pragma once

// The daemon's own state files: the pairing state machine in its slots (the
// active slot and one per paired watch) and the migration of the files of
// the single-watch layout into the history and the secure property store.
// Every failure is a log line and a NO or nil, never an exception. Called on
// the daemon's registry queue.

#include <memory>
#include <optional>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/registry/VXDeviceCollectionHistory.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"
#include "registry/store/VXDataFileObjects.h"

class VXDataFileHelpers {
public:
    // No pairing ID: the active slot.
    static bool archiveStateMachine(const std::optional<KQUUID>& pairingID, const std::shared_ptr<KQObject>& stateMachine);
    // A "VXStateMachine", or nullptr.
    static std::shared_ptr<KQObject> unarchiveStateMachine(const std::optional<KQUUID>& pairingID);
    static void deleteStateMachine(const std::optional<KQUUID>& pairingID);

    static bool migrateFromPreQuickSwitch();
    static bool isWaitingForSecureMigration();
    static bool migrateFromPreQuickSwitchSecure(const std::shared_ptr<VXDeviceCollectionHistory>& history,
                                                const std::shared_ptr<VXSecureDevicePropertyStore>& secureProperties);
    static void importPreQuickSwitchDevicePropertiesIntoHistoryAndSecurePropertiesWithPairingID(
        const std::shared_ptr<VXDevice>& device, const std::shared_ptr<VXDeviceCollectionHistory>& history,
        const std::shared_ptr<VXSecureDevicePropertyStore>& secureProperties, const KQUUID& pairingID);
    static bool migrateRecoveryManagerWithPairingIDWithBTID(const std::shared_ptr<VXMigratableRecoveryManager>& manager,
                                                            const KQUUID& pairingID,
                                                            const std::optional<KQUUID>& bluetoothID);

    // The recovery database at `statePath` for `deviceID`; nullptr when there
    // is none to read (a fresh manager would hold no steps).
    static std::shared_ptr<VXMigratableRecoveryManager> loadRecoveryManager(const std::string& statePath,
                                                                            const std::optional<KQUUID>& deviceID,
                                                                            const std::string& reasons);

    // Shared with the routing slip: encode and write as one atomic replace
    // with no protection; `what` names the file in the failure lines.
    static bool _archiveObject(const std::shared_ptr<KQObject>& object, const std::string& path, const char* what);
};
