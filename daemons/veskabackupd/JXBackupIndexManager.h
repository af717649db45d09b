#pragma once

// The backup index and the backup folders: one folder per backup under the
// backup directory, named with its ID, and the index file "index" mapping IDs
// to records (a secure keyed archive of a dictionary of UUIDs to JXBackup).
// Touched only on the service's work queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/backup/JXManager.h"

class JXKeyedArchiverUtil {
public:
    // Nil (logged) when the file cannot be read or does not decode as those classes.
    static KQValue unarchiveObjectOfClassesWithFile(const KQClassSet& classes, const std::string& path,
                                                    KQErrorRef* readError = nullptr);
    static KQValue unarchiveObjectOfClassesWithData(const KQClassSet& classes, const std::optional<KQData>& data);
    static std::optional<KQData> archiveObject(const KQValue& object);
};

class JXBackupIndexManager : public KQObject {
    KQ_CLASS(JXBackupIndexManager, KQObject)

public:
    // The completion files the record under the allocated ID (nil: the folder
    // is removed and nothing is filed) and answers the index write's error.
    using Completion = std::function<KQErrorRef(const JXBackupRef& backup)>;
    using Creator = std::function<void(const KQUUID& backupID, const std::string& folder, const Completion& completion)>;

    // Under JXBackupDirectory(), or the given directory.
    static std::shared_ptr<JXBackupIndexManager> init();
    static std::shared_ptr<JXBackupIndexManager> initWithBackupDirectory(std::string directory);

    std::vector<JXBackupRef> allBackups();
    JXBackupRef backupForID(const KQUUID& backupID);
    std::string pathToBackup(const JXBackupRef& backup) const;
    std::string pathToBackupID(const KQUUID& backupID) const;
    void createNewBackup(const Creator& creator);
    KQErrorRef deleteBackupWithID(const KQUUID& backupID);
    void purgeCache();
    KQDictionary& metadataIndexReadFromDiskIfNeeded();
    KQErrorRef persistMetadataIndex();
    const std::string& pathToBackupIndex() const { return indexPath_; }
    const std::string& backupDirectory() const { return directory_; }
    KQUUID newBackupUUID();
    // Where candidate IDs come from (tests name a taken one first).
    void setUUIDSourceForTesting(std::function<KQUUID()> source) { uuidSource_ = std::move(source); }

    const std::optional<KQDictionary>& metadataIndex() const { return metadataIndex_; }

    // The classes the index decodes with.
    static KQClassSet indexClasses();

protected:
    JXBackupIndexManager() = default;

private:
    void setAsideUnreadableIndex(const KQErrorRef& cause);
    bool holdsSetAsideIndex() const;

    std::string directory_;
    std::string indexPath_;
    std::optional<KQDictionary> metadataIndex_;
    std::function<KQUUID()> uuidSource_ = [] { return KQUUID::random(); };
};
