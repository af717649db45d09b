/*
 * Manages two files used around a migration: the routing slip, an archived object that is saved,
 * loaded and removed, and a small marker file that is created once and then only tested for
 * presence. The slip shares its encoding and atomic write with VXDataFileHelpers and its decoding
 * with VXReadArchivedObject. Callers get a bool or a possibly null object; the reason for a
 * failure is only in the log.
 */
#include "registry/store/VXDataFileHistoryHelpersMigration.h"

#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "registry/store/VXDataFileArchives.h"
#include "registry/store/VXDataFileHelpers.h"
#include "registry/store/VXDataFileObjects.h"

namespace {
constexpr const char kClassAFileContents[] = "Class A file\n";
}

bool VXDataFileHistoryHelpersMigration::archiveMigrationRoutingSlip(const std::shared_ptr<KQObject>& routingSlip) {
    return VXDataFileHelpers::_archiveObject(routingSlip, VXDataFilePaths::pathToVeskaRegistryMigrationRoutingSlip(),
                                             "migration routing slip");
}

std::shared_ptr<KQObject> VXDataFileHistoryHelpersMigration::unarchiveMigrationRoutingSlip() {
    std::string path = VXDataFilePaths::pathToVeskaRegistryMigrationRoutingSlip();
    VXArchiveReadResult read = VXReadArchivedObject(path, KWRoutingSlipClassName);
    if (read.exception) {
        // Does not return here: an exception leaves no object, so the line below is logged as
        // well.
        KQLogError(vx_daemon_log(), "Failure loading migration routing slip file %{public}@: Unarchiver threw exception %{public}@.",
                   path, *read.exception);
    }
    if (!read.object) {
        KQLogDefault(vx_daemon_log(), "Failure loading migration routing slip file %{public}@: Unarchiver returned nil.", path);
    }
    return read.object;
}

bool VXDataFileHistoryHelpersMigration::removeMigrationRoutingSlip() {
    std::string path = VXDataFilePaths::pathToVeskaRegistryMigrationRoutingSlip();
    KQErrorRef error;
    // There is no existence check first, unlike in deleteStateMachine; whatever the file manager
    // refuses comes back as false.
    if (!KQFileManager::defaultManager()->removeItemAtPath(path, &error)) {
        KQLogError(vx_daemon_log(), "Failure removing migration routing slip file %{public}@: Error %{public}@.", path,
                   error ? error->description() : std::string("(null)"));
        return false;
    }
    return true;
}

bool VXDataFileHistoryHelpersMigration::createClassAFile() {
    std::string path = VXDataFilePaths::pathToVeskaRegistryClassAFile();
    auto manager = KQFileManager::defaultManager();
    // An existing file is kept without looking at its contents, so repeated calls do not rewrite
    // it.
    if (manager->fileExistsAtPath(path)) {
        KQLogDefault(vx_daemon_log(), "createClassAFile: File already exists");
        return true;
    }
    KQLogDefault(vx_daemon_log(), "createClassAFile: Class A file does not exist");
    manager->createDirectoryAtPath(VXDataFilePaths::pathToVeskaRegistryStateDirectory(), true, {}, nullptr);
    // sizeof counts 14 bytes, the 13 characters and the closing zero; taking 1 off keeps the zero
    // out of the file.
    KQData contents(reinterpret_cast<const uint8_t*>(kClassAFileContents),
                    reinterpret_cast<const uint8_t*>(kClassAFileContents) + sizeof(kClassAFileContents) - 1);
    // Written with complete protection, whereas _archiveObject writes its files with none.
    if (!manager->writeData(contents, path, KQDataWritingAtomic | KQDataWritingFileProtectionComplete, nullptr)) {
        KQLogDefault(vx_daemon_log(), "createClassAFile: Failed to create Class A file");
        return false;
    }
    return true;
}

bool VXDataFileHistoryHelpersMigration::hasClassAFile() {
    bool found = KQFileManager::defaultManager()->fileExistsAtPath(VXDataFilePaths::pathToVeskaRegistryClassAFile());
    // For an absent file the line reads "Class A file NOT found!".
    KQLogDefault(vx_daemon_log(), "Class A file %sfound!", found ? "" : "NOT ");
    return found;
}
