/*
 * Saves and loads pairing state machines by slot, and moves the single-watch files into the device
 * history, the secure property store and a recovery path per watch. migrateFromPreQuickSwitch
 * builds a new history from the device file, writes the state machine slots, then the history, and
 * only then deletes the source and moves the recovery database. migrateFromPreQuickSwitchSecure
 * works on a history that already holds the watches and fills in their secure properties. Both
 * delete their source file only after the saves before it succeeded, so a failed save can be
 * repeated from that file.
 */
#include "registry/store/VXDataFileHelpers.h"

#include <exception>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDataFileHistoryHelpers.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXDeviceDiff.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "registry/devicelink/wire/VXDeviceProperties.h"
#include "registry/store/VXDataFile.h"
#include "registry/store/VXDataFileArchives.h"

namespace {

// Gives the log lines a printable text even when a failure came without an error object.
std::string describe(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

bool fileExists(const std::string& path) { return KQFileManager::defaultManager()->fileExistsAtPath(path); }

std::optional<KQUUID> uuidOf(const KQValue& value) {
    if (value.isUUID()) return value.uuidValue();
    return std::nullopt;
}

// The legacy device of a record: the first paired one, else the first
// discovered one, with its Bluetooth identifier.
struct LegacyDevice {
    std::shared_ptr<VXDevice> device;
    std::optional<KQUUID> bluetoothID;
};

// Walks the map in its own order and skips values that are not devices. The Bluetooth identifier
// is taken from the map key, not from the device; a key that is no UUID still yields the device,
// but without an identifier.
LegacyDevice firstDevice(const VXLegacyDeviceMap& devices) {
    for (const auto& [key, value] : devices) {
        if (auto device = value.objectAs<VXDevice>()) return {device, uuidOf(key)};
    }
    return {};
}

std::shared_ptr<VXDevice> deviceForBluetoothID(const VXLegacyDeviceMap& devices, const KQValue& bluetoothID) {
    // Without an identifier there is nothing to look up, so the device has no legacy match.
    if (bluetoothID.isNil()) return nullptr;
    return devices.objectForKey(bluetoothID).objectAs<VXDevice>();
}

// Moves a recovery database of the single-watch layout to its watch's path
// and tells whether it is there (or needed no move).
bool migrateLegacyRecoveryDatabase(const KQUUID& pairingID, const std::optional<KQUUID>& bluetoothID) {
    auto manager = VXDataFileHelpers::loadRecoveryManager(VXDataFilePaths::_pathToRecoveryStateFile(), pairingID,
                                                          "Migrating manager from pre-quickswitch");
    // Having no manager to move counts as done, so a watch without a recovery database does not
    // fail the migration.
    if (!manager) return true;
    return VXDataFileHelpers::migrateRecoveryManagerWithPairingIDWithBTID(manager, pairingID, bluetoothID);
}

// A recovery database whose move failed after the legacy file was already
// gone: its watch is the active device the migration wrote to the history.
bool retryLeftoverRecoveryDatabase() {
    // The leftover file is itself the marker of an unfinished move; no separate flag is kept that
    // could disagree with it.
    if (!fileExists(VXDataFilePaths::_pathToRecoveryStateFile())) return true;
    auto history = VXDataFileHistoryHelpers::unarchiveDeviceHistory();
    auto active = history ? history->deviceCollection()->activeDevice() : nullptr;
    auto pairingID = active ? active->pairingID() : std::nullopt;
    // Without an active device that has a pairing ID there is no target path to build, so the
    // database stays and the start is not reported as failed.
    if (!pairingID) return true;
    KQLogDefault(vx_daemon_log(), "Retrying the move of the legacy recovery database for %{public}@", pairingID->UUIDString());
    // The legacy maps with their identifier keys are gone by now, so the identifier comes from the
    // history's device property instead.
    return migrateLegacyRecoveryDatabase(*pairingID, uuidOf(active->valueForProperty(VXDevicePropertyBluetoothIdentifier)));
}

}  // namespace

// Encodes the object completely before touching the disk, so one that cannot be encoded leaves the
// previous file as it was. Each failure ends in one log line and false.
bool VXDataFileHelpers::_archiveObject(const std::shared_ptr<KQObject>& object, const std::string& path, const char* what) {
    // The file's name is part of the line's fixed text, not an argument.
    const std::string prefix = std::string("Failure saving ") + what + " file %{public}@: ";
    std::optional<KQData> data;
    try {
        data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(object));
    } catch (const KQException& e) {
        KQLogError(vx_daemon_log(), prefix + "Archiver threw exception %{public}@.", path,
                   e.reason());
        return false;
    } catch (const std::exception& e) {
        KQLogError(vx_daemon_log(), prefix + "Archiver threw exception %{public}@.", path,
                   std::string(e.what()));
        return false;
    }
    // Encoding can also end without data and without an exception, so this case needs its own
    // check.
    if (!data) {
        KQLogError(vx_daemon_log(), prefix + "Archiver returned \"nil\"", path);
        return false;
    }
    auto manager = KQFileManager::defaultManager();
    // The result is ignored on purpose of order: a directory that could not be made shows up as
    // the write failure just below.
    manager->createDirectoryAtPath(VXDataFilePaths::pathToVeskaRegistryStateDirectory(), true, {}, nullptr);
    KQErrorRef error;
    // With the atomic option, a write that breaks off leaves the old file and not half of the new
    // one.
    if (!manager->writeData(*data, path, KQDataWritingAtomic | KQDataWritingFileProtectionNone, &error)) {
        KQLogError(vx_daemon_log(), prefix + "writeToFile returned \"NO\" %{public}@", path,
                   describe(error));
        return false;
    }
    return true;
}

bool VXDataFileHelpers::archiveStateMachine(const std::optional<KQUUID>& pairingID,
                                            const std::shared_ptr<KQObject>& stateMachine) {
    // The path function alone maps a pairing ID to its slot. Saving, loading and deleting all go
    // through it, so they meet at the same file.
    return _archiveObject(stateMachine, VXDataFilePaths::pathToVeskaRegistryHistoryActiveStateMachineFile(pairingID),
                          "active state machine");
}

std::shared_ptr<KQObject> VXDataFileHelpers::unarchiveStateMachine(const std::optional<KQUUID>& pairingID) {
    std::string path = VXDataFilePaths::pathToVeskaRegistryHistoryActiveStateMachineFile(pairingID);
    VXArchiveReadResult read = VXReadArchivedObject(path, VXStateMachineClassName);
    // An exception returns early, so a failed load gives exactly one log line. A slot that was
    // never written has no exception and is logged below with its read error.
    if (read.exception) {
        KQLogError(vx_daemon_log(), "Failure loading active state machine file %{public}@: Archiver threw exception %{public}@.",
                   path, *read.exception);
        return nullptr;
    }
    if (!read.object) {
        KQLogError(vx_daemon_log(), "Failure loading active state machine file %{public}@: Archiver returned \"nil\" error: %{public}@",
                   path, describe(read.error));
    }
    return read.object;
}

void VXDataFileHelpers::deleteStateMachine(const std::optional<KQUUID>& pairingID) {
    std::string path = VXDataFilePaths::pathToVeskaRegistryHistoryActiveStateMachineFile(pairingID);
    auto manager = KQFileManager::defaultManager();
    // An empty slot is skipped, so deleting it twice has no further effect.
    if (manager->fileExistsAtPath(path)) manager->removeItemAtPath(path, nullptr);
}

// Takes one of two ways: with a non-empty legacy file it migrates the watch, otherwise it only
// retries a recovery database left by an earlier run. The new history is built in memory and
// written once, after the state machine slots. True also covers a start with nothing to migrate.
bool VXDataFileHelpers::migrateFromPreQuickSwitch() {
    auto history = VXDeviceCollectionHistory::init();
    std::string path = VXDataFilePaths::_pathToDevicePropertiesFile();
    auto manager = KQFileManager::defaultManager();
    // From here on a missing file and an empty one look the same: no device data, so the run takes
    // the retry branch at the end.
    std::optional<KQData> data = manager->fileExistsAtPath(path) ? manager->contentsAtPath(path) : std::nullopt;

    bool success = true;
    if (data && !data->empty()) {
        std::shared_ptr<VXDataFile> file;
        bool raised = false;
        try {
            file = KQKeyedUnarchiver::unarchivedObjectOfClassesRaising({VXDataFile::kqClass()}, *data).objectAs<VXDataFile>();
        } catch (const KQException& e) {
            KQLogError(vx_daemon_log(), "Legacy file %{public}@ corrupt, exception=%{public}@", path, e.reason());
            raised = true;
        }
        if (raised) {
            // The corrupt file is not deleted, and neither a slot nor the history is written from
            // it.
            success = false;
        } else if (file) {
            KQLogDefault(vx_daemon_log(), "Read from legacy file: %@", file->description());
            LegacyDevice legacy = firstDevice(file->pairedDevices());
            if (!legacy.device) legacy = firstDevice(file->discoveredDevices());
            std::optional<KQUUID> pairingID;
            if (legacy.device) {
                KQLogDefault(vx_daemon_log(), "Legacy paired VXDevice found, Attempting migration...");
                pairingID = legacy.device->pairingID();
            }
            // The history is keyed by pairing ID, so a device without one cannot be imported. The
            // newly made history is then saved without it, and the legacy file is deleted all the
            // same.
            if (pairingID) {
                // Has to happen before the import, which reads the device's properties to build
                // its diff. retryLeftoverRecoveryDatabase later relies on an active device to find
                // the watch.
                legacy.device->_setValueForProperty(KQValue(true), VXDevicePropertyIsActive);
                // No secure store is passed, so a property that does not belong in the history is
                // dropped with a log line. The secure migration brings such values in from its own
                // file.
                importPreQuickSwitchDevicePropertiesIntoHistoryAndSecurePropertiesWithPairingID(legacy.device, history, nullptr,
                                                                                                 *pairingID);
                auto machine = file->stateMachine();
                // The machine must learn its watch's ID before it is archived below, since both
                // slots are written from this one object. A null machine or one without this
                // interface skips the step.
                if (auto migratable = std::dynamic_pointer_cast<VXMigratableStateMachine>(machine)) {
                    migratable->setStateDeviceID(*pairingID);
                }
                // A failed slot write keeps the legacy file for the next start.
                if (!archiveStateMachine(pairingID, machine) || !archiveStateMachine(std::nullopt, machine)) success = false;
            }
            // Still true only if both slots were written or there was no watch to migrate. Saving
            // the history after the slots means that a failed slot write leaves no new history
            // behind.
            if (success) {
                if (VXDataFileHistoryHelpers::archiveDeviceHistory(history)) {
                    KQLogDefault(vx_daemon_log(), "History save was successful, deleting original properties file");
                    // The legacy file is the only source the history could be built from again, so
                    // it goes only after the save.
                    manager->removeItemAtPath(path, nullptr);
                    // The legacy file is gone at this point. A failed move makes this run return
                    // false, and the next start finds no device file and takes the retry branch.
                    if (pairingID) success = migrateLegacyRecoveryDatabase(*pairingID, legacy.bluetoothID);
                } else {
                    success = false;
                }
            }
        }
    } else {
        success = retryLeftoverRecoveryDatabase();
    }
    KQLogDefault(vx_daemon_log(), "Data migrator ran with success=%@", KQValue(std::string(success ? "YES" : "NO")));
    return success;
}

bool VXDataFileHelpers::isWaitingForSecureMigration() {
    // Presence of the file is the whole signal; the secure migration removes it once both of its
    // saves have succeeded.
    return fileExists(VXDataFilePaths::_pathToSecureDevicePropertiesFile());
}

// Only watches already in the history are filled, so the history has to be migrated first. A
// legacy entry that matches none of them is not imported.
bool VXDataFileHelpers::migrateFromPreQuickSwitchSecure(const std::shared_ptr<VXDeviceCollectionHistory>& history,
                                                        const std::shared_ptr<VXSecureDevicePropertyStore>& secureProperties) {
    std::string path = VXDataFilePaths::_pathToSecureDevicePropertiesFile();
    auto manager = KQFileManager::defaultManager();
    if (!manager->fileExistsAtPath(path)) return true;
    auto data = manager->contentsAtPath(path);
    if (!data) return true;
    std::shared_ptr<VXSecureDataFile> file;
    try {
        file = KQKeyedUnarchiver::unarchivedObjectOfClassesRaising({VXSecureDataFile::kqClass()}, *data)
                   .objectAs<VXSecureDataFile>();
    } catch (const KQException& e) {
        KQLogError(vx_daemon_log(), "Legacy file %{public}@ corrupt, exception=%{public}@", path, e.reason());
        return false;
    }
    if (!file) return true;
    KQLogDefault(vx_daemon_log(), "Read from legacy file: %@", path);

    if (history) {
        // Importing changes the collection, so walk a copy of its IDs.
        for (const KQUUID& pairingID : history->deviceCollection()->allPairingIDs()) {
            auto device = history->deviceCollection()->objectForKeyedSubscript(pairingID);
            if (!device) continue;
            // The history is keyed by pairing ID and the legacy maps by Bluetooth identifier, so
            // this property links the two. A watch with pairing ID P and Bluetooth identifier B
            // takes the legacy device stored under B.
            KQValue bluetoothID = device->valueForProperty(VXDevicePropertyBluetoothIdentifier);
            auto legacy = deviceForBluetoothID(file->pairedDevices(), bluetoothID);
            // The paired entry wins when both maps hold the same identifier.
            if (!legacy) legacy = deviceForBluetoothID(file->discoveredDevices(), bluetoothID);
            if (legacy) {
                // With a store passed, values outside the history's own properties are kept there,
                // and the history receives only their IDs.
                importPreQuickSwitchDevicePropertiesIntoHistoryAndSecurePropertiesWithPairingID(legacy, history, secureProperties,
                                                                                                 pairingID);
            }
        }
    }
    // Both are attempted, so a failure of one still saves the other.
    bool savedSecure = VXDataFileHistoryHelpers::archiveSecureProperties(secureProperties);
    bool savedHistory = VXDataFileHistoryHelpers::archiveDeviceHistory(history);
    // The history refers to secure values by ID, so one saved without the other is incomplete. The
    // legacy file stays until both are on disk.
    if (!savedSecure || !savedHistory) return false;
    KQLogDefault(vx_daemon_log(), "History save was successful, deleting original secure properties file");
    manager->removeItemAtPath(path, nullptr);
    return true;
}

// Turns the device's properties into Add diffs and applies them together as one Update of the
// watch. Nothing reaches the disk here; the callers archive the history and the store afterwards.
void VXDataFileHelpers::importPreQuickSwitchDevicePropertiesIntoHistoryAndSecurePropertiesWithPairingID(
    const std::shared_ptr<VXDevice>& device, const std::shared_ptr<VXDeviceCollectionHistory>& history,
    const std::shared_ptr<VXSecureDevicePropertyStore>& secureProperties, const KQUUID& pairingID) {
    if (!device || !history) return;
    KQLogDefault(vx_daemon_log(), "Importing properties from VXDevice %@", device->description());
    VXDevicePropertyDiffs diffs;
    for (const auto& nameValue : device->propertyNames()) {
        std::string name = nameValue.stringValue();
        KQValue value = device->valueForProperty(name);
        std::shared_ptr<VXDevicePropertyDiff> diff;
        // Two cases: a history property goes into the diff with its own value, while for another
        // one the store keeps the value and the diff holds just the returned ID.
        if (VXIsHistoryDeviceProperty(name)) {
            diff = VXDevicePropertyDiff::initWithValue(value);
        } else if (!secureProperties) {
            KQLogDefault(vx_daemon_log(), "Dropping unexpected secure property %@", name);
            continue;
        } else if (auto propertyID = secureProperties->storeSecureProperty(value)) {
            diff = VXDevicePropertyDiff::initWithValue(KQValue(propertyID));
        }
        // Empty when the store gave no ID; the property is then left out instead of being recorded
        // without a value to refer to.
        if (!diff) continue;
        diffs[name] = VXDevicePropertyDiffType::initWithDiff(diff, VXDiffChangeType::Add);
    }
    // The map is moved into the diff, so `diffs` must not be used after this call.
    history->applyDiff(*VXDeviceCollectionDiff::initWithDevice(pairingID, std::move(diffs), VXDiffChangeType::Update));
}

bool VXDataFileHelpers::migrateRecoveryManagerWithPairingIDWithBTID(const std::shared_ptr<VXMigratableRecoveryManager>& manager,
                                                                    const KQUUID& pairingID,
                                                                    const std::optional<KQUUID>& bluetoothID) {
    // True means that nothing is left to do, which includes a manager that reports no need to
    // migrate.
    if (!manager || !manager->shouldMigrateRecoveryManagerQS()) return true;
    // The manager migrates by this identifier. Without it the database stays where it is, and the
    // result is still true so that the caller does not count a failure.
    if (!bluetoothID) {
        KQLogDefault(vx_daemon_log(), "need to migrate the recovery manager, but can't because we have a nil btUUID");
        return true;
    }
    KQLogDefault(vx_daemon_log(), "migrating the recovery manager, with btUUID %{public}@", bluetoothID->UUIDString());
    manager->migrateRecoveryManagerQSWithBTUUID(*bluetoothID);
    KQLogDefault(vx_daemon_log(), "writing recovery manager to disk");
    std::string path = VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(pairingID);
    // Setting the path of the watch is what makes the manager move its database, so it comes after
    // the migration by identifier and before the check of the old path.
    manager->setRecoveryStepsPath(path);
    // The manager only logs a failed move; the database left at the legacy
    // path is what tells, and the next start moves it again.
    if (fileExists(VXDataFilePaths::_pathToRecoveryStateFile())) {
        KQLogError(vx_daemon_log(), "The recovery database is still at %{public}@; moving it again at the next start",
                   VXDataFilePaths::_pathToRecoveryStateFile());
        return false;
    }
    // An empty target path means there was no place to move to, which is no success either.
    return !path.empty();
}

std::shared_ptr<VXMigratableRecoveryManager> VXDataFileHelpers::loadRecoveryManager(const std::string& statePath,
                                                                                    const std::optional<KQUUID>& deviceID,
                                                                                    const std::string& reasons) {
    KQLogDefault(vx_daemon_log(), "VXRecovery: VXRecoveryManager: +getManagerWithStatePath:%@ forReasons:%@", statePath, reasons);
    VXArchiveReadResult read = VXReadArchivedObject(statePath, VXRecoveryManagerClassName);
    // An object without the migration interface gives nullptr, just as a file that could not be
    // read does.
    auto manager = std::dynamic_pointer_cast<VXMigratableRecoveryManager>(read.object);
    // Done before the manager is handed out, so callers get one that already has its source path
    // and device.
    if (manager) manager->adoptStatePath(statePath, deviceID);
    return manager;
}
