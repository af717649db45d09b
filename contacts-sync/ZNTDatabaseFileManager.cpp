/*
 * Builds paths inside the active pairing's data store and creates the directory for them on
 * demand; the pairing lookups go straight to the registry and may block.
 */
#include "contacts-sync/ZNTDatabaseFileManager.h"

#include "contacts-sync/ZNTLog.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

std::optional<std::string> ZNTDatabaseFileManager::pairingStorePath() {
    return VXPairedDeviceRegistry::sharedInstance()->waitForPairingStorePath();
}

std::optional<std::string> ZNTDatabaseFileManager::pairingID() {
    return VXPairedDeviceRegistry::sharedInstance()->waitForPairingIDString();
}

std::optional<std::string> ZNTDatabaseFileManager::syncStateDBPathFor(const std::string& fileName) {
    auto storePath = pairingStorePath();
    // Only an absolute path can be placed under the root.
    if (!storePath || storePath->empty() || storePath->front() != '/') {
        KQLogDefault(ZNTPhoneLog(),
                     "No device available from VeskaRegistry at present -- will not store sync states until pairing completes.");
        return std::nullopt;
    }
    // With the store path "/a/b", the file "x.db" gives "/a/b/Cardfile/x.db". Only the file
    // manager calls here use the resolved form, so the caller must resolve the returned path
    // itself before opening it.
    const std::string directory = *storePath + "/" + ZNTDatabaseDirectoryName;
    auto fm = KQFileManager::defaultManager();
    if (!fm->fileExistsAtPath(KQRoot::resolve(directory)))
        fm->createDirectoryAtPath(KQRoot::resolve(directory), true, {}, nullptr);
    return directory + "/" + fileName;
}
