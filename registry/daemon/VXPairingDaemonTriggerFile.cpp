// The unpair trigger file: the mark that this installation has paired
// watches, stamped with the digest of the phone's last restore, and the
// removability of the watch-related apps that follows it.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/archive/KQSecureCoding.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXErrorAdditions.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/log/KQLog.h"
#include "registry/daemon/VXPairingDaemon.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
constexpr const char kLegacyText[] = "don't delete me unless you want to unpair\n";
constexpr size_t kLegacyLength = sizeof(kLegacyText) - 1;

std::optional<KQData> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return KQData(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

KQData VXPairingDaemon::legacyUnpairTriggerFileContents() { return KQData(kLegacyText, kLegacyText + kLegacyLength); }

KQData VXPairingDaemon::unpairTriggerFileContents() {
    KQData contents = legacyUnpairTriggerFileContents();
    const auto digest = neighbours_->rootCommanderBackupHash();
    if (!digest) return contents;
    KQErrorRef error;
    auto archive = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(*digest), true, &error);
    if (!archive) {
        KQLogError(log(), "Error archiving trigger file %@", vx_safeDescription(error));
        return legacyUnpairTriggerFileContents();
    }
    contents.insert(contents.end(), archive->begin(), archive->end());
    return contents;
}

void VXPairingDaemon::createUnpairTriggerFile(bool create) {
    namespace fs = std::filesystem;
    const std::string directory = VXDataFilePaths::_pathToVeskaRegistryUnpairTriggerFileDirectory();
    std::error_code ignored;
    if (create) {
        fs::create_directories(directory, ignored);
        KQErrorRef error;
        // One atomic replace, no data protection: read before the first unlock too.
        if (!KQFileManager::defaultManager()->writeData(unpairTriggerFileContents(),
                                                        VXDataFilePaths::_pathToUnpairTriggerFile(),
                                                        KQDataWritingAtomic | KQDataWritingFileProtectionNone, &error))
            KQLogError(log(), "Can't write unpair trigger file because of %{public}@", vx_safeDescription(error));
    } else if (fs::exists(directory, ignored)) {
        std::error_code failure;
        fs::remove_all(directory, failure);
        if (failure)
            KQLogError(log(), "Deleting unpair trigger directory at %{public}@ error %{public}@", directory,
                       failure.message());
    }
    setWatchRelatedAppSweepAllowed(!create);
}

bool VXPairingDaemon::unpairTriggerFileDoesNotExist() {
    const auto contents = readFile(VXDataFilePaths::_pathToUnpairTriggerFile());
    if (!contents) {
        KQLogDefault(log(), "unpairTriggerFileDoesNotExist- trigger file not present");
        return true;
    }
    if (*contents == legacyUnpairTriggerFileContents()) {
        createUnpairTriggerFile(true);
        KQLogDefault(log(), "unpairTriggerFileDoesNotExist- legacy file found (match)");
        return false;
    }
    if (contents->size() == kLegacyLength) {
        KQLogDefault(log(), "unpairTriggerFileDoesNotExist- restore date not present in trigger file");
        return true;
    }
    KQValue stored;
    if (contents->size() > kLegacyLength) {
        KQErrorRef error;
        stored = KQKeyedUnarchiver::unarchivedObjectOfClasses(
            KQClassSet{KQValueClasses::data()}, KQData(contents->begin() + kLegacyLength, contents->end()), &error);
        if (error) KQLogError(log(), "Error unarchiving trigger file %@", vx_safeDescription(error));
    }
    if (!stored.isData()) {
        KQLogDefault(log(), "unpairTriggerFileDoesNotExist- could not unarchive trigger file");
        return true;
    }
    const auto digest = neighbours_->rootCommanderBackupHash();
    if (digest && stored.dataValue() == *digest) {
        KQLogDefault(log(), "unpairTriggerFileDoesNotExist- restore date match");
        return false;
    }
    KQLogDefault(log(), "unpairTriggerFileDoesNotExist- restore date mismatch");
    return true;
}

void VXPairingDaemon::setWatchRelatedAppSweepAllowed(bool allowed) {
    const std::string described = allowed ? "Removable" : "Not Removable";
    KQLogDefault(log(), "Setting Watch Related Apps as: %@", described);
    const auto removability = allowed ? KQAppRemovability::Removable : KQAppRemovability::NotRemovable;
    KQApplicationLauncher::setRemovabilityOfBundleIdentifier(
        kCompanionAppBundleIdentifier, removability, [described](KQErrorRef error) {
            KQLogDefault(log(), "Zizazi Removability Changed to be %@ with error %@", described, vx_safeDescription(error));
        });
    KQApplicationLauncher::setRemovabilityOfBundleIdentifier(
        kFitnessAppBundleIdentifier, removability, [described](KQErrorRef error) {
            KQLogDefault(log(), "Activity Removability Changed to be %@ with error %@", described,
                         vx_safeDescription(error));
        });
}
