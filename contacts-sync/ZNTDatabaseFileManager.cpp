#include "contacts-sync/ZNTDatabaseFileManager.h"

#include "contacts-sync/ZNTLog.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

std::optional<std::string> ZNTDatabaseFileManager::pairingStorePath() {
    std::optional<std::string> result;
    VXPairedDeviceRegistry::sharedInstance()->waitForPairingStorePathPairingID(
        [&](const std::optional<std::string>& path, const std::optional<KQUUID>&) { result = path; });
    return result;
}

std::optional<std::string> ZNTDatabaseFileManager::pairingID() {
    std::optional<std::string> result;
    VXPairedDeviceRegistry::sharedInstance()->waitForPairingStorePathPairingID(
        [&](const std::optional<std::string>&, const std::optional<KQUUID>& id) {
            if (id) result = id->UUIDString();
        });
    return result;
}

std::optional<std::string> ZNTDatabaseFileManager::syncStateDBPathFor(const std::string& fileName) {
    auto storePath = pairingStorePath();
    // Only an absolute path can be placed under the root.
    if (!storePath || storePath->empty() || storePath->front() != '/') {
        KQLogDefault(ZNTPhoneLog(),
                     "No device available from VeskaRegistry at present -- will not store sync states until pairing completes.");
        return std::nullopt;
    }
    const std::string directory = *storePath + "/" + ZNTDatabaseDirectoryName;
    auto fm = KQFileManager::defaultManager();
    if (!fm->fileExistsAtPath(KQRoot::resolve(directory)))
        fm->createDirectoryAtPath(KQRoot::resolve(directory), true, {}, nullptr);
    return directory + "/" + fileName;
}
