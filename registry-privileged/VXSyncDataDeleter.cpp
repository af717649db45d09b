#include "registry-privileged/VXSyncDataDeleter.h"

#include <cerrno>
#include <set>

#include "platform/fs/KQFileErrors.h"
#include "platform/fs/KQNoFollowFiles.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(VXSyncDataDeleterQuarantineJobItem)
KQ_REGISTER_CLASS(VXSyncDataDeleterQuarantineJob)
KQ_REGISTER_CLASS(VXSyncDataDeleter)

namespace {

constexpr const char* kQuarantineFolder = "MigrationQuarantine";

// `relative` appended to `base` one component at a time (empty and "."
// components dropped; ".." is kept and refused later by the file calls).
std::string appendingPathComponents(const std::string& base, const std::string& relative) {
    std::string out = base;
    size_t i = 0;
    while (i <= relative.size()) {
        size_t j = relative.find('/', i);
        if (j == std::string::npos) j = relative.size();
        std::string part = relative.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        out += "/" + part;
    }
    return out;
}

std::string quarantineLocation(const std::string& base, const VXSyncDataDeleterQuarantineJobItem& item) {
    return base + "/" + item.quarantinePath();
}

}  // namespace

std::shared_ptr<VXSyncDataDeleterQuarantineJobItem> VXSyncDataDeleterQuarantineJobItem::initWithSourcePath(
    const std::string& sourcePath) {
    auto item = std::shared_ptr<VXSyncDataDeleterQuarantineJobItem>(new VXSyncDataDeleterQuarantineJobItem());
    item->sourcePath_ = sourcePath;
    std::string flattened = sourcePath;
    for (char& c : flattened)
        if (c == '/') c = '_';
    item->quarantinePath_ = flattened;
    return item;
}

std::shared_ptr<VXSyncDataDeleter> VXSyncDataDeleter::initWithStoreUUIDServices(const KQUUID& storeUUID,
                                                                                const std::optional<KQSet>& services) {
    auto deleter = std::shared_ptr<VXSyncDataDeleter>(new VXSyncDataDeleter());
    deleter->job_ = buildQuarantineJobWithStoreUUIDServices(storeUUID, services);
    return deleter;
}

std::string VXSyncDataDeleter::deleterDataDescriptionPath() {
    return "/System/Share/PrivateLibraries/VeskaRegistry.library/DeleterDataDescription.plist";
}

std::string VXSyncDataDeleter::ownerLibraryPath() { return "/var/owner/Library"; }

std::string VXSyncDataDeleter::getLocalPairingStorePath() { return ownerLibraryPath() + "/DeviceRegistry"; }

std::string VXSyncDataDeleter::getLocalPairingStorePairingID(const KQUUID& uuid) {
    return getLocalPairingStorePath() + "/" + uuid.UUIDString();
}

std::string VXSyncDataDeleter::quarantineBasePathWithStoreUUID(const KQUUID& uuid) {
    return getLocalPairingStorePairingID(uuid) + "/" + kQuarantineFolder;
}

std::shared_ptr<VXSyncDataDeleterQuarantineJob> VXSyncDataDeleter::buildQuarantineJobWithStoreUUIDServices(
    const KQUUID& uuid, const std::optional<KQSet>& services) {
    auto job = VXSyncDataDeleterQuarantineJob::init();
    job->setPairingStoreUUID(uuid);
    const std::string path = deleterDataDescriptionPath();
    KQDictionary description = KQPlist::read(KQRoot::resolve(path)).dictionaryValue();
    KQLogDefault(vx_root_daemon_log(), "Read plist %@ %@", path, description);
    KQDictionary all = description.get("Services").dictionaryValue();

    std::vector<std::string> names;
    if (services) {
        for (const KQValue& name : *services)
            if (name.isString()) names.push_back(name.stringValue());
    } else {
        for (const auto& [key, value] : all) {
            (void)value;
            if (key.isString()) names.push_back(key.stringValue());
        }
    }
    VXQuarantineItems items;
    for (const auto& name : names) {
        KQDictionary service = all.get(name).dictionaryValue();
        KQArray ownerLibrary = service.get("OwnerLibrary").arrayValue();
        if (ownerLibrary.count() > 0) addPathJobsToBasePathPaths(items, ownerLibraryPath(), ownerLibrary);
        KQArray storePaths = service.get("PairingStorePath").arrayValue();
        if (storePaths.count() > 0) addPathJobsToBasePathPaths(items, getLocalPairingStorePairingID(uuid), storePaths);
    }
    job->setItems(std::move(items));
    return job;
}

void VXSyncDataDeleter::addPathJobsToBasePathPaths(VXQuarantineItems& items, const std::string& basePath,
                                                   const KQArray& paths) {
    for (const KQValue& relative : paths) {
        if (!relative.isString()) continue;
        items.push_back(
            VXSyncDataDeleterQuarantineJobItem::initWithSourcePath(appendingPathComponents(basePath, relative.stringValue())));
    }
}

void VXSyncDataDeleter::quarantineDataWithCompletion(const std::function<void(KQErrorRef)>& completion) {
    const auto& log = vx_root_daemon_log();
    const std::string base = quarantineBasePathWithStoreUUID(job_->pairingStoreUUID());
    // A store is quarantined once, until its quarantine is restored or deleted.
    if (KQNoFollowFiles::itemExists(base)) {
        KQLogDefault(log, "Quarantine base path %@ already exists", base);
        completion(nullptr);
        return;
    }
    KQLogDefault(log, "Creating quarantine base path %@", base);
    KQErrorRef error;
    if (!KQNoFollowFiles::createDirectories(base, &error)) {
        completion(error);
        return;
    }
    KQErrorRef firstError;
    // Two sources can flatten to one name; the second must not replace the first.
    std::set<std::string> taken;
    for (const auto& item : job_->items()) {
        const std::string& source = item->sourcePath();
        if (!KQNoFollowFiles::itemExists(source)) {
            KQLogDefault(log, "Source path %@ does not exist", source);
            continue;
        }
        const std::string location = quarantineLocation(base, *item);
        if (taken.count(item->quarantinePath())) {
            KQLogError(log, "Quarantine path %@ already holds another source; %@ stays", location, source);
            if (!firstError) firstError = kq::detail::fileErrorForErrno(EEXIST, KQRoot::resolve(location));
            continue;
        }
        KQNoFollowFiles::removeItem(location);
        KQLogDefault(log, "Moving source path %@ to quarantine path %@", source, location);
        KQErrorRef moveError;
        if (KQNoFollowFiles::moveItem(source, location, &moveError)) taken.insert(item->quarantinePath());
        else if (!firstError) firstError = moveError;
    }
    completion(firstError);
}

void VXSyncDataDeleter::unquarantineDataWithCompletion(const std::function<void(KQErrorRef)>& completion) {
    const auto& log = vx_root_daemon_log();
    const std::string base = quarantineBasePathWithStoreUUID(job_->pairingStoreUUID());
    if (!KQNoFollowFiles::itemExists(base)) {
        KQLogDefault(log, "No quarantine base path %@", base);
        completion(nullptr);
        return;
    }
    KQErrorRef firstError;
    for (const auto& item : job_->items()) {
        const std::string location = quarantineLocation(base, *item);
        if (!KQNoFollowFiles::itemExists(location)) {
            KQLogDefault(log, "Quarantine path %@ does not exist", location);
            continue;
        }
        KQNoFollowFiles::removeItem(item->sourcePath());
        KQLogDefault(log, "Moving quarantine path %@ to source path %@", location, item->sourcePath());
        KQErrorRef moveError;
        if (!KQNoFollowFiles::moveItem(location, item->sourcePath(), &moveError) && !firstError) firstError = moveError;
    }
    // What could not be put back is still in there: keep it rather than delete it.
    if (firstError) {
        KQLogError(log, "Keeping quarantine base path %@: %@", base, firstError->localizedDescription());
        completion(firstError);
        return;
    }
    KQLogDefault(log, "Deleting quarantine base path %@", base);
    KQErrorRef removeError;
    KQNoFollowFiles::removeItem(base, &removeError);
    completion(removeError);
}

void VXSyncDataDeleter::deleteQuarantinedDataWithCompletion(const std::function<void()>& completion) {
    const std::string base = quarantineBasePathWithStoreUUID(job_->pairingStoreUUID());
    KQLogDefault(vx_root_daemon_log(), "Deleting quarantine base path %@", base);
    KQNoFollowFiles::removeItem(base);
    completion();
}
