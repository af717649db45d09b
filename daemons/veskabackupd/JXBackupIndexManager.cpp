#include "daemons/veskabackupd/JXBackupIndexManager.h"

#include <memory>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQFileErrors.h"
#include "platform/fs/KQFileManager.h"

KQ_REGISTER_CLASS(JXBackupIndexManager)

namespace {

constexpr int64_t kNoSuchFile = 4;
constexpr const char kSetAsidePrefix[] = "index.unreadable-";

bool isNoSuchFile(const KQErrorRef& error) {
    return error && error->domain() == KQBaseErrorDomain && error->code() == kNoSuchFile;
}

std::string describe(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

}  // namespace

KQValue JXKeyedArchiverUtil::unarchiveObjectOfClassesWithFile(const KQClassSet& classes, const std::string& path,
                                                              KQErrorRef* readError) {
    KQErrorRef error;
    auto data = KQFileManager::defaultManager()->contentsAtPath(path, &error);
    if (!data) {
        KQLogError(JXLogDaemon(), "Error (%{public}@) reading data from (%{public}@)", describe(error), path);
        if (readError) *readError = error;
        return KQValue();
    }
    return unarchiveObjectOfClassesWithData(classes, data);
}

KQValue JXKeyedArchiverUtil::unarchiveObjectOfClassesWithData(const KQClassSet& classes, const std::optional<KQData>& data) {
    if (!data) return KQValue();
    KQErrorRef error;
    KQValue object = KQKeyedUnarchiver::unarchivedObjectOfClasses(classes, *data, &error);
    if (object.isNil())
        KQLogError(JXLogDaemon(), "Error (%{public}@) unarchiving expected classes (%{public}@) with (%lu) bytes data",
                   describe(error), KQClassSetDescription(classes), static_cast<unsigned long>(data->size()));
    return object;
}

std::optional<KQData> JXKeyedArchiverUtil::archiveObject(const KQValue& object) {
    if (object.isNil()) return std::nullopt;
    KQErrorRef error;
    auto data = KQKeyedArchiver::archivedDataWithRootObject(object, &error);
    if (!data) {
        auto cls = KQValueClasses::classOfValue(object);
        KQLogError(JXLogDaemon(), "Error (%{public}@) archiving (%{public}@)", describe(error),
                   cls ? cls->name() : std::string("nil"));
    }
    return data;
}

std::shared_ptr<JXBackupIndexManager> JXBackupIndexManager::init() { return initWithBackupDirectory(JXBackupDirectory()); }

std::shared_ptr<JXBackupIndexManager> JXBackupIndexManager::initWithBackupDirectory(std::string directory) {
    auto manager = std::shared_ptr<JXBackupIndexManager>(new JXBackupIndexManager());
    manager->directory_ = std::move(directory);
    manager->indexPath_ = manager->directory_ + "/index";
    return manager;
}

KQClassSet JXBackupIndexManager::indexClasses() {
    return {KQValueClasses::mutableDictionary(), KQValueClasses::uuid(), JXBackup::kqClass()};
}

KQDictionary& JXBackupIndexManager::metadataIndexReadFromDiskIfNeeded() {
    if (metadataIndex_) return *metadataIndex_;
    auto fm = KQFileManager::defaultManager();
    KQValue root;
    if (fm->fileExistsAtPath(indexPath_)) {
        KQErrorRef readError;
        root = JXKeyedArchiverUtil::unarchiveObjectOfClassesWithFile(indexClasses(), indexPath_, &readError);
        // Only a file that was read and did not decode as an index of records is set aside.
        KQDictionary index;
        bool valid = root.isDictionary();
        if (valid)
            for (const auto& [key, value] : root.dictionaryValue()) {
                auto backup = value.objectAs<JXBackup>();
                if (!key.isUUID() || !backup) {
                    valid = false;
                    break;
                }
                index.set(key, value);
            }
        if (valid) {
            metadataIndex_ = index;
            return *metadataIndex_;
        }
        if (!readError) setAsideUnreadableIndex(nullptr);
    }
    metadataIndex_ = KQDictionary();
    return *metadataIndex_;
}

// An index that does not decode is kept beside the backups rather than
// overwritten by the next write, so its records can still be recovered.
void JXBackupIndexManager::setAsideUnreadableIndex(const KQErrorRef&) {
    const std::string aside = KQFormat("%@/%@%lld", directory_, kSetAsidePrefix,
                                       static_cast<long long>(KQDate::now().timeIntervalSince1970()));
    KQErrorRef error;
    if (KQFileManager::defaultManager()->moveItemAtPath(indexPath_, aside, &error))
        KQLogError(JXLogDaemon(), "Index file (%{public}@) is unreadable; moved it to (%{public}@)", indexPath_, aside);
    else
        KQLogError(JXLogDaemon(), "Index file (%{public}@) is unreadable and could not be moved aside: (%{public}@)",
                   indexPath_, describe(error));
}

std::vector<JXBackupRef> JXBackupIndexManager::allBackups() {
    std::vector<JXBackupRef> out;
    for (const auto& [key, value] : metadataIndexReadFromDiskIfNeeded())
        if (auto backup = value.objectAs<JXBackup>()) out.push_back(backup);
    return out;
}

JXBackupRef JXBackupIndexManager::backupForID(const KQUUID& backupID) {
    return metadataIndexReadFromDiskIfNeeded().get(KQValue(backupID)).objectAs<JXBackup>();
}

std::string JXBackupIndexManager::pathToBackup(const JXBackupRef& backup) const {
    return backup && backup->uuid ? pathToBackupID(*backup->uuid) : std::string();
}

std::string JXBackupIndexManager::pathToBackupID(const KQUUID& backupID) const {
    return directory_ + "/" + backupID.UUIDString();
}

KQUUID JXBackupIndexManager::newBackupUUID() {
    auto& index = metadataIndexReadFromDiskIfNeeded();
    auto fm = KQFileManager::defaultManager();
    for (;;) {
        KQUUID candidate = uuidSource_();
        if (!index.contains(KQValue(candidate)) && !fm->fileExistsAtPath(pathToBackupID(candidate))) return candidate;
    }
}

void JXBackupIndexManager::createNewBackup(const Creator& creator) {
    const KQUUID backupID = newBackupUUID();
    const std::string folder = pathToBackupID(backupID);
    auto called = std::make_shared<bool>(false);
    Completion completion = [this, called, backupID, folder](const JXBackupRef& backup) -> KQErrorRef {
        if (*called) return nullptr;
        *called = true;
        if (!backup) {
            KQFileManager::defaultManager()->removeItemAtPath(folder, nullptr);
            return nullptr;
        }
        metadataIndexReadFromDiskIfNeeded().set(KQValue(backupID), KQValue(backup));
        return persistMetadataIndex();
    };
    if (creator) creator(backupID, folder, completion);
    if (!*called) completion(nullptr);
}

KQErrorRef JXBackupIndexManager::deleteBackupWithID(const KQUUID& backupID) {
    auto& index = metadataIndexReadFromDiskIfNeeded();
    if (!index.contains(KQValue(backupID))) {
        KQLogError(JXLogDaemon(), "Backup (%{public}@) could not be found", backupID.UUIDString());
        return JXError(JXErrorCode::BackupNotFound);
    }
    KQErrorRef error;
    if (!KQFileManager::defaultManager()->removeItemAtPath(pathToBackupID(backupID), &error) && !isNoSuchFile(error))
        return error;
    index.remove(KQValue(backupID));
    return persistMetadataIndex();
}

bool JXBackupIndexManager::holdsSetAsideIndex() const {
    auto names = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(directory_);
    if (!names) return false;
    for (const auto& name : *names)
        if (name.rfind(kSetAsidePrefix, 0) == 0) return true;
    return false;
}

void JXBackupIndexManager::purgeCache() { metadataIndex_.reset(); }

KQErrorRef JXBackupIndexManager::persistMetadataIndex() {
    auto fm = KQFileManager::defaultManager();
    if (metadataIndex_ && !metadataIndex_->empty()) {
        auto data = JXKeyedArchiverUtil::archiveObject(KQValue(*metadataIndex_));
        KQErrorRef error;
        if (!data) {
            error = KQError::errorWithDomain(KQBaseErrorDomain, KQCoderInvalidValueError);
        } else if (fm->createDirectoryAtPath(directory_, true, {}, &error) &&
                   fm->writeData(*data, indexPath_, KQDataWritingAtomic | KQDataWritingFileProtectionNone, &error)) {
            return nullptr;
        }
        KQLogError(JXLogDaemon(), "Failed to write index file (%{public}@) with error: (%{public}@)", indexPath_,
                   describe(error));
        return error;
    }
    KQErrorRef error;
    // With an unreadable index set aside, its folders stay: only the index goes.
    if (holdsSetAsideIndex()) {
        if (fm->removeItemAtPath(indexPath_, &error) || isNoSuchFile(error)) return nullptr;
    } else if (fm->removeItemAtPath(directory_, &error)) {
        return nullptr;
    }
    if (!isNoSuchFile(error))
        KQLogError(JXLogDaemon(), "Failed to delete to-be-empty backup directory (%{public}@) with error: (%{public}@)",
                   directory_, describe(error));
    return error;
}
