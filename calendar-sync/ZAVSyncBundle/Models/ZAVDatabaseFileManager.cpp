/*
 * Builds database paths inside the active pairing's store and tells which side of the pairing the
 * process runs on. The directory is created at its resolved location, but the path handed out is
 * the unresolved one, so a caller has to pass it through ZAVOnDiskPath before touching the file.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVDatabaseFileManager.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

KQ_REGISTER_CLASS(ZAVDatabaseFileManager)

namespace {
const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }
}  // namespace

std::shared_ptr<ZAVDatabaseFileManager> ZAVDatabaseFileManager::init() {
    return std::shared_ptr<ZAVDatabaseFileManager>(new ZAVDatabaseFileManager());
}

std::optional<std::string> ZAVDatabaseFileManager::pairingStorePath() {
    // Not cached here: each path is built from what the registry reports at that moment.
    return VXPairedDeviceRegistry::sharedInstance()->waitForPairingStorePath();
}

std::optional<std::string> ZAVDatabaseFileManager::pairingID() {
    return VXPairedDeviceRegistry::sharedInstance()->waitForPairingIDString();
}

std::optional<std::string> ZAVDatabaseFileManager::syncStateDBPathFor(const std::string& fileName) {
    const auto storePath = pairingStorePath();
    // The registry names absolute paths; anything else is treated as none.
    if (!storePath || storePath->empty() || storePath->front() != '/') {
        // Also logged for an empty or relative store path, not only for nil.
        KQLogError(phoneLog(), "pairingStorePath is nil. Pairing state will not be saved correctly.");
        return std::nullopt;
    }
    // A store path of "/a/b" and a file name of "x.db" give "/a/b/DatebookSync/x.db".
    const std::string directory = *storePath + "/" + ZAVDatabaseDirectoryName;
    auto fm = KQFileManager::defaultManager();
    if (!fm->fileExistsAtPath(KQRoot::resolve(directory)))
        fm->createDirectoryAtPath(KQRoot::resolve(directory), true, {}, nullptr);
    std::string path = directory + "/" + fileName;
    KQLogDefault(phoneLog(), "Returning suggested db path: %@", path);
    return path;
}

std::string ZAVOnDiskPath(const std::string& path) {
    // The empty check must come first, because front() on an empty string is undefined.
    return !path.empty() && path.front() == '/' ? KQRoot::resolve(path) : path;
}

namespace {
// A shared instance, so that the test environment forgets the answer between tests.
struct ZAVRole {
    bool watchSide = false;
};
}  // namespace

bool ZAVIsWatchSide() {
    return KQShared<ZAVRole>::get([] {
        auto role = std::make_shared<ZAVRole>();
        // The marker exists on the phone, so its absence is what makes this the watch side.
        role->watchSide = !KQFileManager::defaultManager()->fileExistsAtPath(KQRoot::resolve(ZAVPhoneRoleMarkerPath));
        return role;
    })->watchSide;
}
