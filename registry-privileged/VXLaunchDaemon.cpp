#include "registry-privileged/VXLaunchDaemon.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQNoFollowFiles.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/launch/KQLauncherDirectory.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/security/KQCrypto.h"
#include "registry-privileged/VXSyncDataDeleter.h"

KQ_REGISTER_CLASS(VXLaunchDaemon)

namespace {

constexpr const char* kDemoDomain = "com.orvane.demo-settings";
constexpr const char* kBackupDomain = "com.orvane.Keepvault";
constexpr int64_t kPairingErrorInternal = 5;

KQErrorRef refusal(const std::string& reason) {
    return KQError::make(KQBaseErrorDomain, KQCoderReadCorruptError, {{KQLocalizedDescriptionKey, reason}});
}

// The services argument, when given, must be a set of strings.
bool servicesAreStrings(const std::optional<KQSet>& services) {
    if (!services) return true;
    return std::all_of(services->begin(), services->end(), [](const KQValue& v) { return v.isString(); });
}

KQErrorRef missingStoreUUID() {
    return KQError::make(KQBaseErrorDomain, KQFileWriteInvalidFileNameError,
                         {{KQLocalizedDescriptionKey, "A pairing store UUID is required"}});
}

// The store UUID and services of a quarantine request, or why it is refused.
KQErrorRef checkQuarantineRequest(const std::optional<KQUUID>& storeUUID, const std::optional<KQSet>& services) {
    if (!storeUUID) return missingStoreUUID();
    if (!servicesAreStrings(services)) return refusal("Services must be a set of strings");
    return nullptr;
}

}  // namespace

std::shared_ptr<VXLaunchDaemon> VXLaunchDaemon::sharedInstance() {
    return KQShared<VXLaunchDaemon>::get([] { return init(); });
}

std::shared_ptr<VXLaunchDaemon> VXLaunchDaemon::init() {
    auto daemon = std::shared_ptr<VXLaunchDaemon>(new VXLaunchDaemon());
    KQQueueAttributes attributes = KQQueueAttributes::autoreleasing();
    attributes.qos = KQQoS::UserInitiated;
    daemon->launchdQueue_ = KQQueue::serial("com.orvane.veskaregistry.veskaregistrylaunchd", attributes);
    daemon->qipcStartListener();
    return daemon;
}

VXLaunchDaemon::~VXLaunchDaemon() {
    if (qipcListener_) qipcListener_->invalidate();
    for (const auto& weak : qipcClients_)
        if (auto connection = weak.lock()) connection->invalidate();
}

void VXLaunchDaemon::qipcStartListener() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        qipcClients_.clear();
    }
    qipcListener_ = KQQIPCListener::initWithServiceName(VXLaunchDaemonServiceName);
    qipcListener_->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(self()));
    qipcListener_->resume();
}

bool VXLaunchDaemon::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                       const std::shared_ptr<KQQIPCConnection>& connection) {
    // Who the client is comes from the transport, never from what it sends.
    if (!connection->peerIdentity().hasBooleanEntitlement(VXLaunchDaemonEntitlement)) {
        KQCallerLogError(vx_root_daemon_log(), "No entitlement %@", std::string(VXLaunchDaemonEntitlement));
        return false;
    }
    connection->setExportedInterface(VXLaunchDaemonQIPCInterface::interface());
    connection->setExportedObject(self());
    connection->resume();
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(qipcClients_, [](const auto& weak) { return weak.expired(); });
    qipcClients_.push_back(connection);
    return true;
}

std::vector<std::shared_ptr<KQQIPCConnection>> VXLaunchDaemon::qipcClients() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<KQQIPCConnection>> live;
    for (const auto& weak : qipcClients_)
        if (auto connection = weak.lock()) live.push_back(connection);
    return live;
}

std::string VXLaunchDaemon::veskaLaunchDaemonsPath() { return "/System/Share/VeskaLaunchDaemons"; }

// ---- watch-support daemons

void VXLaunchDaemon::qipcEnableVeskaDaemonsWithBoolWithCompletion(bool enable,
                                                                  std::function<void(KQErrorRef)> completion) {
    auto daemon = self();
    launchdQueue_->async([daemon, enable, completion] { completion(daemon->_enableVeskaDaemonsWithBool(enable)); });
}

KQErrorRef VXLaunchDaemon::_enableVeskaDaemonsWithBool(bool enable) {
    const auto& log = vx_root_daemon_log();
    auto preferences = KQPreferences::sharedInstance();
    KQValue demo = preferences->valueForKey(kDemoDomain, "StoreDemoMode");
    const std::string directory = veskaLaunchDaemonsPath();

    if (!(demo.isNumber() && demo.boolValue())) {
        const char* operation = enable ? "launcher_enable_directory" : "launcher_disable_directory";
        std::string callText = KQFormat("%@(\"%@\")", operation, directory);
        KQLogDefault(log, "Calling %{public}@", callText);
        double start = KQClock::now(KQClockKind::Uptime);
        int result = enable ? launcher_enable_directory(directory.c_str()) : launcher_disable_directory(directory.c_str());
        double seconds = KQClock::now(KQClockKind::Uptime) - start;
        std::string text = KQFormat("%@ duration: %1.3f returned %d", callText, seconds, result);
        if (result == 0) {
            KQLogDefault(log, "%{public}@", text);
            return nullptr;
        }
        KQLogError(log, "%{public}@", text);
        return KQError::make(VXPairingErrorDomain, kPairingErrorInternal, {{KQLocalizedDescriptionKey, text}});
    }

    // A store demo unit keeps the listed daemons off whatever is asked.
    auto names = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(KQRoot::resolve(directory));
    if (!names) {
        KQLogError(log, "Failed to scan VeskaLaunchDaemons directory at %@!", directory);
        return nullptr;
    }
    KQSet blacklist;
    for (const KQValue& label : preferences->valueForKey(kDemoDomain, "ServiceLabelBlacklistArray").arrayValue())
        blacklist.add(label);
    for (const auto& name : *names) {
        const std::string path = directory + "/" + name;
        KQValue label = KQPlist::read(KQRoot::resolve(path)).dictionaryValue().get("Label");
        bool on = enable && !blacklist.contains(label);
        const char* operation = on ? "launcher_enable_directory" : "launcher_disable_directory";
        int result = on ? launcher_enable_directory(path.c_str()) : launcher_disable_directory(path.c_str());
        if (result != 0) KQLogError(log, "%s(%@) returned %d", operation, path, result);
        else KQLogDefault(log, "%s(%@) returned %d", operation, path, result);
    }
    return nullptr;
}

// ---- pairing stores

std::string VXLaunchDaemon::getLocalPairingStorePath() { return VXSyncDataDeleter::getLocalPairingStorePath(); }

std::string VXLaunchDaemon::getLocalPairingStorePairingID(const std::optional<KQUUID>& uuid) {
    return uuid ? VXSyncDataDeleter::getLocalPairingStorePairingID(*uuid) : getLocalPairingStorePath();
}

void VXLaunchDaemon::qipcDeletePairedStoreWithUUIDWithCompletion(std::optional<KQUUID> storeUUID,
                                                                 std::function<void(KQErrorRef)> completion) {
    completion(deletePairedStoreWithUUID(storeUUID));
}

KQErrorRef VXLaunchDaemon::deletePairedStoreWithUUID(const std::optional<KQUUID>& uuid) {
    if (!uuid) {
        KQLogError(vx_root_daemon_log(), "Refusing to delete the pairing store root");
        return missingStoreUUID();
    }
    KQErrorRef error;
    KQNoFollowFiles::removeItem(getLocalPairingStorePairingID(uuid), &error);
    return error;
}

void VXLaunchDaemon::chownWhine(const std::string& path) {
    auto owner = KQNoFollowFiles::ownerOfItem(path);
    if (owner && owner->uid != 0 && owner->gid != 0) return;
    KQLogError(vx_root_daemon_log(), "Unexpected rooting of %{public}@!!! Unrooting...", path);
    KQNoFollowFiles::setOwnerOfItem(path, KQNoFollowFiles::ownerAccount());
}

void VXLaunchDaemon::qipcCleanupPairingStoreWithUUIDsWithCompletion(KQArray keepUUIDs,
                                                                    std::function<void(KQErrorRef)> completion) {
    const auto& log = vx_root_daemon_log();
    // A keep list that is not all UUIDs could keep nothing: refuse it before anything is deleted.
    std::vector<KQUUID> keep;
    for (const KQValue& value : keepUUIDs) {
        if (!value.isUUID()) {
            completion(refusal("The stores to keep must be UUIDs"));
            return;
        }
        keep.push_back(value.uuidValue());
    }
    KQLogDefault(log, "Began pairing store cleanup");
    KQErrorRef result;
    KQQueue::global(KQQoS::Background)->sync([&] {
        const std::string root = getLocalPairingStorePath();
        chownWhine(root);
        KQErrorRef listError;
        auto names = KQNoFollowFiles::contentsOfDirectory(root, &listError);
        if (!names) {
            result = listError;
            return;
        }
        for (const auto& name : *names) {
            // Only a name that is a UUID's own canonical string is a store.
            auto uuid = KQUUID::initWithUUIDString(name);
            bool isStore = uuid && uuid->UUIDString() == name;
            if (!isStore || std::find(keep.begin(), keep.end(), *uuid) != keep.end()) {
                chownWhine(root + "/" + name);
                continue;
            }
            if (KQErrorRef error = deletePairedStoreWithUUID(uuid)) {
                KQLogError(log, "Error %{public}@ deleting pairing store %{public}@", error->description(), name);
                if (!result) result = error;
            } else {
                KQLogDefault(log, "Deleted pairing store %{public}@", name);
            }
        }
    });
    KQLogDefault(log, "Completed pairing store cleanup");
    completion(result);
}

// ---- quarantine

namespace {

// Quarantine and unquarantine: the request is checked, then one deleter runs
// the pass and lives until its completion has run.
void runQuarantinePass(const std::string& name, const std::optional<KQUUID>& storeUUID,
                       const std::optional<KQSet>& services,
                       void (VXSyncDataDeleter::*pass)(const std::function<void(KQErrorRef)>&),
                       const std::function<void(KQErrorRef)>& completion) {
    if (KQErrorRef refused = checkQuarantineRequest(storeUUID, services)) {
        KQLogError(vx_root_daemon_log(), "Refusing " + name + ": %@", refused->localizedDescription());
        completion(refused);
        return;
    }
    KQLogDefault(vx_root_daemon_log(), "Began " + name + " %@", *storeUUID);
    auto deleter = VXSyncDataDeleter::initWithStoreUUIDServices(*storeUUID, services);
    ((*deleter).*pass)([deleter, completion](KQErrorRef error) { completion(error); });
}

}  // namespace

void VXLaunchDaemon::qipcQuarantineDataWithStoreUUIDServicesCompletion(std::optional<KQUUID> storeUUID,
                                                                       std::optional<KQSet> services,
                                                                       std::function<void(KQErrorRef)> completion) {
    runQuarantinePass("quarantine", storeUUID, services, &VXSyncDataDeleter::quarantineDataWithCompletion, completion);
}

void VXLaunchDaemon::qipcUnquarantineDataWithStoreUUIDServicesCompletion(std::optional<KQUUID> storeUUID,
                                                                         std::optional<KQSet> services,
                                                                         std::function<void(KQErrorRef)> completion) {
    runQuarantinePass("unquarantine", storeUUID, services, &VXSyncDataDeleter::unquarantineDataWithCompletion,
                      completion);
}

void VXLaunchDaemon::qipcDeleteQuarantinedDataWithStoreUUIDCompletion(std::optional<KQUUID> storeUUID,
                                                                      std::function<void()> completion) {
    if (!storeUUID) {
        KQLogError(vx_root_daemon_log(), "Refusing delete: %@", missingStoreUUID()->localizedDescription());
        completion();
        return;
    }
    KQLogDefault(vx_root_daemon_log(), "Began delete %@", *storeUUID);
    auto deleter = VXSyncDataDeleter::initWithStoreUUIDServices(*storeUUID, std::nullopt);
    deleter->deleteQuarantinedDataWithCompletion([deleter, completion] { completion(); });
}

// ---- backup hash and recovery flag

void VXLaunchDaemon::qipcGetBackupHashWithCompletion(std::function<void(KQData, KQErrorRef)> completion) {
    auto preferences = KQPreferences::sharedInstance();
    preferences->synchronize(kBackupDomain);
    KQValue restoreInfo = preferences->valueForKey(kBackupDomain, "RestoreInfo");
    KQValue restoreDate = restoreInfo.isDictionary() ? restoreInfo.dictionaryValue().get("RestoreDate") : KQValue();
    completion(restoreDate.isNil() ? KQData() : KQCrypto::sha256(restoreDate.description()), nullptr);
}

void VXLaunchDaemon::qipcCheckIfFlaggedForRecoveryWithCompletion(std::function<void(bool, KQErrorRef)> completion) {
    completion(false, nullptr);
}

void VXLaunchDaemon::qipcClearRecoveryFlagWithCompletion(std::function<void(KQErrorRef)> completion) {
    completion(nullptr);
}
