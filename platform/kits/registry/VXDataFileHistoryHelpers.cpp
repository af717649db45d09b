#include "platform/kits/registry/VXDataFileHistoryHelpers.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXRegistryFunctions.h"

namespace {

bool archiveTo(const KQValue& root, const std::string& path, KQFileProtection protection, KQErrorRef* error) {
    KQErrorRef failure;
    auto data = KQKeyedArchiver::archivedDataWithRootObject(root, &failure);
    if (!data) {
        KQLogError(vx_framework_log(), "Failure archiving %{public}@: %{public}@", path, failure ? failure->description() : std::string());
        if (error) *error = failure;
        return false;
    }
    auto manager = KQFileManager::defaultManager();
    std::string directory = path.substr(0, path.rfind('/'));
    manager->createDirectoryAtPath(directory, true, {}, nullptr);
    if (!manager->writeData(*data, path, KQDataWritingAtomic | KQDataWritingOptionForProtection(protection), &failure)) {
        KQLogError(vx_framework_log(), "Failure writing %{public}@: %{public}@", path, failure ? failure->description() : std::string());
        if (error) *error = failure;
        return false;
    }
    return true;
}

template <class T>
std::shared_ptr<T> unarchiveFrom(const std::string& path, KQErrorRef* error) {
    if (error) *error = nullptr;
    auto manager = KQFileManager::defaultManager();
    if (!manager->fileExistsAtPath(path)) return nullptr;
    KQErrorRef failure;
    auto data = manager->contentsAtPath(path, &failure);
    if (!data) {
        KQLogError(vx_framework_log(), "Failure reading %{public}@: %{public}@", path, failure ? failure->description() : std::string());
        if (error) *error = failure;
        return nullptr;
    }
    KQValue root = KQKeyedUnarchiver::unarchivedObjectOfClass(T::kqClass(), *data, &failure);
    auto object = root.objectAs<T>();
    if (!object) {
        if (!failure) {
            failure = KQError::make(KQBaseErrorDomain, KQFileReadCorruptFileError, {{KQFilePathErrorKey, path}});
        }
        KQLogError(vx_framework_log(), "Corrupt file %{public}@: %{public}@", path, failure->description());
        if (error) *error = failure;
        return nullptr;
    }
    return object;
}

}  // namespace

bool VXDataFileHistoryHelpers::archiveDeviceHistory(const std::shared_ptr<const VXDeviceCollectionHistory>& history,
                                                    KQErrorRef* error) {
    if (!history) return false;
    return archiveTo(KQValue(history), VXDataFilePaths::pathToVeskaRegistryHistoryFile(), KQFileProtection::None, error);
}

std::shared_ptr<VXDeviceCollectionHistory> VXDataFileHistoryHelpers::unarchiveDeviceHistory(KQErrorRef* error) {
    return unarchiveFrom<VXDeviceCollectionHistory>(VXDataFilePaths::pathToVeskaRegistryHistoryFile(), error);
}

bool VXDataFileHistoryHelpers::archiveSecureProperties(const std::shared_ptr<const VXSecureDevicePropertyStore>& store,
                                                       KQErrorRef* error) {
    if (!store) return false;
    return archiveTo(KQValue(store), VXDataFilePaths::pathToVeskaRegistrySecurePropertiesFile(),
                     KQFileProtection::CompleteUntilFirstUserAuthentication, error);
}

std::shared_ptr<VXSecureDevicePropertyStore> VXDataFileHistoryHelpers::unarchiveSecureProperties(KQErrorRef* error) {
    return unarchiveFrom<VXSecureDevicePropertyStore>(VXDataFilePaths::pathToVeskaRegistrySecurePropertiesFile(), error);
}

bool VXDataFileHistoryHelpers::moveAsideCorruptFile(const std::string& path) {
    auto manager = KQFileManager::defaultManager();
    std::string aside = path + ".corrupt";
    manager->removeItemAtPath(aside, nullptr);
    KQErrorRef failure;
    if (!manager->moveItemAtPath(path, aside, &failure)) {
        KQLogError(vx_framework_log(), "Failure moving corrupt file %{public}@ aside: %{public}@", path,
                   failure ? failure->description() : std::string());
        return false;
    }
    return true;
}
