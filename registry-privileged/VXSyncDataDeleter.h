#pragma once

// Sets a pairing store's sync data aside during a migration: moves each data
// path that the platform's deleter description lists into the store's
// "MigrationQuarantine" folder under a flattened name, puts it back, or
// deletes the quarantine. Every operation is synchronous and calls its
// completion before it returns. Paths are system paths (under the state
// root) and are acted on without following symbolic links.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

class VXSyncDataDeleterQuarantineJobItem : public KQObject {
    KQ_CLASS(VXSyncDataDeleterQuarantineJobItem, KQObject)

public:
    // The quarantine name is the source path with every "/" replaced by "_".
    static std::shared_ptr<VXSyncDataDeleterQuarantineJobItem> initWithSourcePath(const std::string& sourcePath);

    const std::string& sourcePath() const { return sourcePath_; }
    void setSourcePath(std::string path) { sourcePath_ = std::move(path); }
    const std::string& quarantinePath() const { return quarantinePath_; }
    void setQuarantinePath(std::string path) { quarantinePath_ = std::move(path); }

protected:
    VXSyncDataDeleterQuarantineJobItem() = default;

private:
    std::string sourcePath_;
    std::string quarantinePath_;
};

using VXQuarantineItems = std::vector<std::shared_ptr<VXSyncDataDeleterQuarantineJobItem>>;

class VXSyncDataDeleterQuarantineJob : public KQObject {
    KQ_CLASS(VXSyncDataDeleterQuarantineJob, KQObject)

public:
    static std::shared_ptr<VXSyncDataDeleterQuarantineJob> init() {
        return std::shared_ptr<VXSyncDataDeleterQuarantineJob>(new VXSyncDataDeleterQuarantineJob());
    }

    const KQUUID& pairingStoreUUID() const { return pairingStoreUUID_; }
    void setPairingStoreUUID(const KQUUID& uuid) { pairingStoreUUID_ = uuid; }
    const VXQuarantineItems& items() const { return items_; }
    void setItems(VXQuarantineItems items) { items_ = std::move(items); }

protected:
    VXSyncDataDeleterQuarantineJob() = default;

private:
    KQUUID pairingStoreUUID_;
    VXQuarantineItems items_;
};

class VXSyncDataDeleter : public KQObject {
    KQ_CLASS(VXSyncDataDeleter, KQObject)

public:
    // `services`: the services whose data to take; none for every service.
    static std::shared_ptr<VXSyncDataDeleter> initWithStoreUUIDServices(const KQUUID& storeUUID,
                                                                        const std::optional<KQSet>& services);

    void quarantineDataWithCompletion(const std::function<void(KQErrorRef)>& completion);
    void unquarantineDataWithCompletion(const std::function<void(KQErrorRef)>& completion);
    void deleteQuarantinedDataWithCompletion(const std::function<void()>& completion);

    const std::shared_ptr<VXSyncDataDeleterQuarantineJob>& job() const { return job_; }
    void setJob(std::shared_ptr<VXSyncDataDeleterQuarantineJob> job) { job_ = std::move(job); }

    static std::string deleterDataDescriptionPath();
    static std::string ownerLibraryPath();
    static std::string getLocalPairingStorePath();
    static std::string getLocalPairingStorePairingID(const KQUUID& uuid);
    static std::string quarantineBasePathWithStoreUUID(const KQUUID& uuid);
    static std::shared_ptr<VXSyncDataDeleterQuarantineJob> buildQuarantineJobWithStoreUUIDServices(
        const KQUUID& uuid, const std::optional<KQSet>& services);
    static void addPathJobsToBasePathPaths(VXQuarantineItems& items, const std::string& basePath, const KQArray& paths);

protected:
    VXSyncDataDeleter() = default;

private:
    std::shared_ptr<VXSyncDataDeleterQuarantineJob> job_;
};
