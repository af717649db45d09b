// The preference work inside create and both restores, on the work queue.
// Each procedure stops at its first failure and answers that error.

#include "daemons/veskabackupd/JXServer.h"
#include "daemons/veskabackupd/JXWatchFaceSnapshotter.h"
#include "platform/core/KQDate.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/location/KQLocation.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"

namespace {

constexpr int64_t kFileExists = 516;
constexpr int64_t kPropertyListReadCorrupt = 3840;
constexpr uint32_t kFileWrite = KQDataWritingAtomic | KQDataWritingFileProtectionNone;

std::string describe(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }
std::string describe(const KQSet& set) { return KQValue(set).description(); }

KQSet keySet(const KQArray& keys) {
    KQSet set;
    for (const KQValue& k : keys)
        if (k.isString()) set.add(k);
    return set;
}

std::shared_ptr<QEJDomainAccessor> accessorFor(const std::string& domain, const KQUUID& pairingID, const std::string& store) {
    auto accessor = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(domain, pairingID, store);
    if (!accessor)
        KQLogError(JXLogDaemon(),
                   "Failed to instanciate QEJDomainAccessor for domain: (%{public}@); pairingID: (%{public}@); "
                   "pairingDataStore: (%{public}@)",
                   domain, pairingID.UUIDString(), store);
    return accessor;
}

// The watch's device-link identifier, as the registry names it.
std::optional<KQUUID> linkDeviceOf(const JXServer::DeviceRef& device) {
    KQValue link = VXDeviceValueForProperty(device, VXDevicePropertyBluetoothIdentifier);
    return link.isUUID() ? std::optional<KQUUID>(link.uuidValue())
         : link.isString() ? KQUUID::initWithUUIDString(link.stringValue())
                           : std::nullopt;
}

// The restored keys reach the watch too (when the registry names its link device).
void pushToWatch(const std::string& domain, const KQSet& keys, const KQUUID& pairingID, const std::string& store,
                 const JXServer::DeviceRef& device) {
    if (auto linkDevice = linkDeviceOf(device)) {
        KQLogDefault(JXLogDaemon(), "Sending domain (%{public}@) to the watch (%{public}@)", domain, linkDevice->UUIDString());
        QEJManager::init()->synchronizeVeskaDomainKeysForPairing(domain, keys, pairingID, store, *linkDevice);
    } else KQLogDefault(JXLogDaemon(), "No device-link identifier for pairingID (%{public}@)", pairingID.UUIDString());
}

KQValue deviceValue(const JXServer::DeviceRef& device, const char* key) { return VXDeviceValueForProperty(device, key); }
std::string deviceString(const JXServer::DeviceRef& device, const char* key) {
    KQValue v = deviceValue(device, key);
    return v.isString() ? v.stringValue() : std::string();
}

JXBackupRef recordFor(const KQUUID& backupID, const std::string& folder, const JXServer::DeviceRef& device) {
    auto backup = JXBackup::init();
    backup->uuid = backupID;
    backup->lastModificationDate = KQDate::now();
    backup->sizeInBytes = JXServer::recursiveDirectorySize(folder);
    backup->name = deviceString(device, VXDevicePropertyName);
    backup->productType = deviceString(device, VXDevicePropertyProductType);
    backup->productName = deviceString(device, VXDevicePropertySystemName);
    backup->systemVersion = deviceString(device, VXDevicePropertySystemVersion);
    backup->systemBuildVersion = deviceString(device, VXDevicePropertySystemBuildVersion);
    backup->marketingVersion = deviceString(device, VXDevicePropertyMarketingVersion);
    backup->deviceColor = deviceValue(device, VXDevicePropertyColor);
    backup->deviceEnclosureColor = deviceValue(device, VXDevicePropertyEnclosureColor);
    KQDictionary materials = deviceValue(device, VXDevicePropertyDmin).dictionaryValue();
    backup->bottomEnclosureMaterial = materials.get(KQValue(int64_t(1)));
    backup->topEnclosureMaterial = materials.get(KQValue(int64_t(2))).integerValue();
    backup->fcmMaterial = materials.get(KQValue(int64_t(3)));
    backup->bcmWindowMaterial = materials.get(KQValue(int64_t(4)));
    backup->coverGlassColor = deviceValue(device, VXDevicePropertyDeviceCoverGlassColor);
    backup->housingColor = deviceValue(device, VXDevicePropertyDeviceHousingColor);
    backup->backingColor = deviceValue(device, VXDevicePropertyDeviceBackingColor);
    backup->diagnosticsOptInEnabled =
        KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting(KQDeviceManagementSettingAllowDiagnosticSubmission) ==
        KQRestrictionValue::Allowed;
    backup->locationOptInEnabled = KQLocationManager::locationServicesEnabled();
    return backup;
}

}  // namespace

KQErrorRef JXServer::captureBackup(const KQUUID& backupID, const KQUUID& pairingID, const std::string& store, const DeviceRef& device,
                                   const std::string& folder, const JXBackupIndexManager::Completion& completion,
                                   JXBackupRef& created) {
    auto fm = KQFileManager::defaultManager();
    KQErrorRef error;
    if (!fm->createDirectoryAtPath(folder, true, {}, &error) && !(error && error->code() == kFileExists)) {
        KQLogError(JXLogDaemon(), "Failed to create backup directory (%{public}@) with error: (%{public}@)", folder,
                   describe(error));
        return error;
    }
    const std::string local = localUserDefaultsDirectoryForBackupDirectory(folder);
    if (!fm->createDirectoryAtPath(local, true, {}, &error)) {
        KQLogError(JXLogDaemon(), "Failed to create backup directory for local settings (%{public}@) with error: (%{public}@)",
                   local, describe(error));
        return error;
    }
    const auto excludedDomains = exclusionListManager_->excludedPerTrovikDomains();
    const KQSet domains =
        JXSetMinus(QEJDomainAccessor::copyDomainListForPairingIDPairingDataStore(pairingID, store), excludedDomains);
    KQLogDefault(JXLogDaemon(), "Excluding the following domains from the backup: (%{public}@)",
                 describe(excludedDomains.value_or(KQSet())));
    KQLogDefault(JXLogDaemon(), "Capturing domains: (%{public}@)", describe(domains));

    for (const KQValue& entry : domains) {
        const std::string domain = entry.stringValue();
        auto accessor = accessorFor(domain, pairingID, store);
        if (!accessor) return JXError(JXErrorCode::PairingDataStoreUnavailable);
        if (KQErrorRef failed = accessor->synchronizeWithError()) return failed;
        const auto excludedKeys = exclusionListManager_->excludedKeysInDomain(domain);
        const KQSet keys = JXSetMinus(keySet(accessor->copyKeyList()), excludedKeys);
        KQLogDefault(JXLogDaemon(), "Excluding the following keys in domain (%{public}@) from the backup: (%{public}@)",
                     domain, describe(excludedKeys.value_or(KQSet())));
        KQLogDefault(JXLogDaemon(), "Backing up keys (%{public}@) in domain (%{public}@)", describe(keys), domain);
        std::optional<KQDictionary> values;
        for (const KQValue& key : keys) {
            KQValue value = accessor->objectForKey(key.stringValue());
            KQLogDebug(JXLogDaemon(), "Read key (%{public}@) in domain (%{public}@)", key.stringValue(), domain);
            if (value.isNil()) continue;
            if (!values) values = KQDictionary();
            values->set(key, value);
        }
        if (!values) continue;
        auto data = KQPlist::dataFromValue(KQValue(*values), KQPlistFormat::Binary, &error);
        if (!data) {
            KQLogError(JXLogDaemon(), "Failed to serialize domain (%{public}@) backup dictionary (%{public}@) with error: (%{public}@)",
                       domain, KQValue(*values).description(), describe(error));
            return error ? error : KQError::errorWithDomain(KQBaseErrorDomain, kPropertyListReadCorrupt);
        }
        // Domain names become file names: only a plain name inside Local.
        auto path = KQRoot::joinConfined(local, domain, &error);
        if (!path || !fm->writeData(*data, *path, kFileWrite, &error)) {
            KQLogError(JXLogDaemon(), "Failed to write domain (%{public}@) backup data blob at path (%{public}@) with error: (%{public}@)",
                       domain, path.value_or(local), describe(error));
            return error;
        }
    }

    const std::string source = preferencesSyncBackupDirectoryForPairingDataStore(store);
    const std::string remote = remoteBackupDirectoryForBackupDirectory(folder);
    bool isDirectory = false;
    if (fm->fileExistsAtPath(source, &isDirectory) && !fm->copyItemAtPath(source, remote, &error)) {
        KQLogError(JXLogDaemon(), "Failed to copy (%{public}@) to (%{public}@) with error: (%{public}@)", source, remote,
                   describe(error));
        return error;
    }
    if (KQErrorRef failed = JXWatchFaceSnapshotter::captureWatchFaceForPairingIDToFilePath(pairingID, folder + "/ActiveWatchFace.png"))
        return failed;

    auto backup = recordFor(backupID, folder, device);
    if (KQErrorRef failed = completion(backup)) return failed;
    KQLogDefault(JXLogDaemon(), "Backing up succeeded: (%{public}@)", backup->description());
    created = backup;
    return nullptr;
}

KQErrorRef JXServer::restoreFromBackupFolder(const JXBackupRef& backup, const std::string& folder, const KQUUID& pairingID,
                                             const std::string& store, const DeviceRef& device) {
    auto fm = KQFileManager::defaultManager();
    KQErrorRef error;
    const std::string local = localUserDefaultsDirectoryForBackupDirectory(folder);
    if (fm->fileExistsAtPath(local)) {
        auto names = fm->contentsOfDirectoryAtPath(local, &error);
        if (!names) {
            KQLogError(JXLogDaemon(), "Could not list content of directory (%{public}@)", local);
            return error;
        }
        for (const std::string& domain : *names) {
            auto path = KQRoot::joinConfined(local, domain, &error);
            auto data = path ? fm->contentsAtPath(*path, &error) : std::nullopt;
            if (!data) return error;
            KQValue parsed = KQPlist::valueFromData(*data, &error);
            if (!parsed.isDictionary()) {
                if (!error) error = KQError::errorWithDomain(KQBaseErrorDomain, kPropertyListReadCorrupt);
                // The data itself keeps the default privacy: the log shows it only with private data on.
                KQLogError(JXLogDaemon(), "Failed to unserialize domain (%{public}@) with error: (%{public}@) for data: (%@)",
                           domain, describe(error), KQValue(*data));
                return error;
            }
            // The exclusion list is not asked: the backup was filtered when it was made.
            auto accessor = accessorFor(domain, pairingID, store);
            if (!accessor) return JXError(JXErrorCode::PairingDataStoreUnavailable);
            KQSet keys;
            for (const auto& [key, value] : parsed.dictionaryValue()) {
                if (!key.isString()) continue;
                KQLogDebug(JXLogDaemon(), "Restoring key (%{public}@) in domain (%{public}@)", key.stringValue(), domain);
                accessor->setObjectForKey(value, key.stringValue());
                keys.add(key);
            }
            KQLogDefault(JXLogDaemon(), "Synchronizing domain (%{public}@)", domain);
            if (KQErrorRef failed = accessor->synchronizeWithError()) {
                KQLogError(JXLogDaemon(), "Failed to synchronize domain accessor (%{public}@) for domain (%{public}@) with error: (%{public}@)",
                           accessor->description(), domain, describe(failed));
                return failed;
            }
            pushToWatch(domain, keys, pairingID, store, device);
        }
    }
    const std::string remote = remoteBackupDirectoryForBackupDirectory(folder);
    if (KQErrorRef failed = replaceBackupFolder(fm->fileExistsAtPath(remote) ? remote : std::string(),
                                                preferencesSyncBackupDirectoryForPairingDataStore(store)))
        return failed;
    migrateLegacyContactPreferencesFromBackupDevice(backup, device);
    migrateLegacySketchMessagesPreferencesFromBackupDevice(backup, device);
    migrateFitnessPreferencesFromBackupDevice(backup, device);
    return nullptr;
}

KQErrorRef JXServer::copyFromWatchToWatch(const KQUUID& existingPairingID, const std::string& existingStore,
                                          const KQUUID& pairingID, const std::string& store, const DeviceRef& device) {
    const auto excludedDomains = exclusionListManager_->excludedPerTrovikDomains();
    const KQSet domains = JXSetMinus(
        QEJDomainAccessor::copyDomainListForPairingIDPairingDataStore(existingPairingID, existingStore), excludedDomains);
    KQLogDefault(JXLogDaemon(), "Excluding the following domains from the restore: (%{public}@)",
                 describe(excludedDomains.value_or(KQSet())));
    KQLogDefault(JXLogDaemon(), "Restoring domains: (%{public}@)", describe(domains));
    for (const KQValue& entry : domains) {
        const std::string domain = entry.stringValue();
        auto target = accessorFor(domain, pairingID, store);
        if (!target) return JXError(JXErrorCode::PairingDataStoreUnavailable);
        auto source = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(domain, existingPairingID, existingStore);
        if (!source) {
            KQLogError(JXLogDaemon(),
                       "Failed to instanciate QEJDomainAccessor for domain: (%{public}@); existingPairingID: (%{public}@); "
                       "existingPairingDataStore: (%{public}@)",
                       domain, existingPairingID.UUIDString(), existingStore);
            return JXError(JXErrorCode::PairingDataStoreUnavailable);
        }
        if (KQErrorRef failed = source->synchronizeWithError()) return failed;
        const auto excludedKeys = exclusionListManager_->excludedKeysInDomain(domain);
        const KQSet keys = JXSetMinus(keySet(source->copyKeyList()), excludedKeys);
        KQLogDefault(JXLogDaemon(), "Excluding the following keys in domain (%{public}@) from the backup: (%{public}@)",
                     domain, describe(excludedKeys.value_or(KQSet())));
        KQLogDefault(JXLogDaemon(), "Restoring keys (%{public}@) in domain (%{public}@)", describe(keys), domain);
        for (const KQValue& key : keys) {
            KQValue value = source->objectForKey(key.stringValue());
            KQLogDebug(JXLogDaemon(), "Copying key (%{public}@) in domain (%{public}@)", key.stringValue(), domain);
            target->setObjectForKey(value, key.stringValue());
        }
        if (KQErrorRef failed = target->synchronizeWithError()) return failed;
        pushToWatch(domain, keys, pairingID, store, device);
    }
    auto fm = KQFileManager::defaultManager();
    const std::string existingBackup = preferencesSyncBackupDirectoryForPairingDataStore(existingStore);
    return replaceBackupFolder(fm->fileExistsAtPath(existingBackup) ? existingBackup : std::string(),
                               preferencesSyncBackupDirectoryForPairingDataStore(store));
}

// Makes `target` a copy of `source` (none: no folder). The copy lands in a
// sibling folder first, so a failed copy leaves the target's old folder.
KQErrorRef JXServer::replaceBackupFolder(const std::string& source, const std::string& target) {
    auto fm = KQFileManager::defaultManager();
    KQErrorRef error;
    const std::string parent = target.substr(0, target.rfind('/'));
    if (!fm->fileExistsAtPath(parent)) {
        KQLogDefault(JXLogDaemon(), "PreferencesSync directory does not exist. Create it at path (%{public}@)", parent);
        if (!fm->createDirectoryAtPath(parent, true, {}, &error)) {
            KQLogError(JXLogDaemon(), "Failed to create PreferencesSync directory (%{public}@) with error: (%{public}@)",
                       parent, describe(error));
            return error;
        }
    }
    std::string incoming;
    if (!source.empty()) {
        incoming = target + ".incoming-" + KQUUID::random().UUIDString();
        if (!fm->copyItemAtPath(source, incoming, &error)) {
            KQLogError(JXLogDaemon(), "Failed to copy (%{public}@) to (%{public}@) with error: (%{public}@)", source, target,
                       describe(error));
            fm->removeItemAtPath(incoming, nullptr);
            return error;
        }
    }
    if (fm->fileExistsAtPath(target)) {
        KQLogDefault(JXLogDaemon(), "Paired device already has a backup directory (%{public}@)", target);
        if (!fm->removeItemAtPath(target, &error)) {
            KQLogError(JXLogDaemon(), "Failed to delete the paired device existing backup directory (%{public}@) with error: (%{public}@)",
                       target, describe(error));
            if (!incoming.empty()) fm->removeItemAtPath(incoming, nullptr);
            return error;
        }
    }
    if (!incoming.empty() && !fm->moveItemAtPath(incoming, target, &error)) {
        KQLogError(JXLogDaemon(), "Failed to copy (%{public}@) to (%{public}@) with error: (%{public}@)", source, target,
                   describe(error));
        fm->removeItemAtPath(incoming, nullptr);
        return error;
    }
    return nullptr;
}
