#include "platform/kits/backup/JXManager.h"

#include <atomic>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/ipc/KQQIPCLastingInterface.h"
#include "platform/kits/backup/JXManagerTesting.h"

KQ_REGISTER_CLASS(JXBackup)
KQ_REGISTER_SECURE_CODING(JXBackup)
KQ_REGISTER_CLASS(JXManager)

namespace {

std::mutex serverMutex;
std::shared_ptr<JXServerProtocol> installed;

std::shared_ptr<JXServerProtocol> installedServer() {
    std::lock_guard lock(serverMutex);
    return installed;
}

KQErrorRef unavailable() {
    return KQError::errorWithDomain(JXErrorDomain, int64_t(JXErrorCode::ServiceUnavailable),
                                    {{KQLocalizedDescriptionKey, std::string("The watch backup service is not running")}});
}

// The completion once, on `queue`, whichever of the reply and the failure comes first.
std::function<void(KQErrorRef)> onceOnQueue(KQQueueRef queue, std::function<void(KQErrorRef)> completion) {
    auto once = std::make_shared<std::atomic<bool>>(false);
    return [once, queue = std::move(queue), completion = std::move(completion)](KQErrorRef error) {
        if (once->exchange(true)) return;
        queue->async([completion, error = std::move(error)] {
            if (completion) completion(error);
        });
    };
}

KQLogHandle clientLog() {
    static const KQLogHandle log = KQLogCreate("com.orvane.veskabackup", "client");
    return log;
}

class ServerRemote : public KQQIPCRemoteProxy<JXServerProtocol> {
public:
    void listBackupsWithCompletionHandler(std::function<void(std::vector<JXBackupRef>, KQErrorRef)> reply) override {
        call("listBackupsWithCompletionHandler:", std::move(reply));
    }
    void restoreFromBackupIDForPairingIDCompletionHandler(std::optional<KQUUID> backupID, std::optional<KQUUID> pairingID,
                                                          std::function<void(KQErrorRef)> reply) override {
        call("restoreFromBackupID:forPairingID:completionHandler:", std::move(backupID), std::move(pairingID),
             std::move(reply));
    }
    void restoreFromPairingIDForPairingIDCompletionHandler(std::optional<KQUUID> existingPairingID,
                                                           std::optional<KQUUID> pairingID,
                                                           std::function<void(KQErrorRef)> reply) override {
        call("restoreFromPairingID:forPairingID:completionHandler:", std::move(existingPairingID), std::move(pairingID),
             std::move(reply));
    }
    void createBackupForPairingIDCompletionHandler(std::optional<KQUUID> pairingID,
                                                   std::function<void(JXBackupRef, KQErrorRef)> reply) override {
        call("createBackupForPairingID:completionHandler:", std::move(pairingID), std::move(reply));
    }
    void deleteBackupIDCompletionHandler(std::optional<KQUUID> backupID, std::function<void(KQErrorRef)> reply) override {
        call("deleteBackupID:completionHandler:", std::move(backupID), std::move(reply));
    }
};

// Keys of JXBackup's archive (ours).
constexpr const char* kStringKeys[] = {"name", "productType", "productName", "systemVersion", "systemBuildVersion",
                                       "marketingVersion"};
constexpr const char* kValueKeys[] = {"deviceColor", "deviceEnclosureColor", "bottomEnclosureMaterial", "fcmMaterial",
                                      "bcmWindowMaterial", "coverGlassColor", "housingColor", "backingColor"};

std::string* stringField(JXBackup& b, size_t i) {
    std::string* fields[] = {&b.name, &b.productType, &b.productName, &b.systemVersion, &b.systemBuildVersion,
                             &b.marketingVersion};
    return fields[i];
}
KQValue* valueField(JXBackup& b, size_t i) {
    KQValue* fields[] = {&b.deviceColor, &b.deviceEnclosureColor, &b.bottomEnclosureMaterial, &b.fcmMaterial,
                         &b.bcmWindowMaterial, &b.coverGlassColor, &b.housingColor, &b.backingColor};
    return fields[i];
}

// Colours and materials are plain scalars; anything else is dropped.
bool isScalar(const KQValue& v) { return v.isString() || v.isNumber(); }

}  // namespace

KQErrorRef JXError(JXErrorCode code) { return KQError::errorWithDomain(JXErrorDomain, int64_t(code)); }

std::shared_ptr<JXBackup> JXBackup::initWithCoder(KQCoder& coder) {
    auto backup = init();
    KQValue uuid = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), "uuid");
    if (!uuid.isUUID()) return nullptr;
    backup->uuid = uuid.uuidValue();
    KQValue date = coder.decodeObjectOfClassForKey(KQValueClasses::date(), "lastModificationDate");
    if (date.isDate()) backup->lastModificationDate = date.dateValue();
    backup->sizeInBytes = coder.decodeUInt64ForKey("sizeInBytes");
    for (size_t i = 0; i < std::size(kStringKeys); ++i) *stringField(*backup, i) = coder.decodeStringForKey(kStringKeys[i]);
    const KQClassSet scalars{KQValueClasses::string(), KQValueClasses::number()};
    for (size_t i = 0; i < std::size(kValueKeys); ++i) {
        KQValue v = coder.decodeObjectOfClassesForKey(scalars, kValueKeys[i]);
        if (isScalar(v)) *valueField(*backup, i) = v;
    }
    backup->topEnclosureMaterial = coder.decodeInt64ForKey("topEnclosureMaterial");
    backup->diagnosticsOptInEnabled = coder.decodeBoolForKey("diagnosticsOptInEnabled");
    backup->locationOptInEnabled = coder.decodeBoolForKey("locationOptInEnabled");
    return backup;
}

void JXBackup::encodeWithCoder(KQCoder& coder) const {
    if (uuid) coder.encodeObjectForKey(KQValue(*uuid), "uuid");
    coder.encodeObjectForKey(KQValue(lastModificationDate), "lastModificationDate");
    coder.encodeUInt64ForKey(sizeInBytes, "sizeInBytes");
    auto& self = const_cast<JXBackup&>(*this);
    for (size_t i = 0; i < std::size(kStringKeys); ++i)
        if (!stringField(self, i)->empty()) coder.encodeObjectForKey(KQValue(*stringField(self, i)), kStringKeys[i]);
    for (size_t i = 0; i < std::size(kValueKeys); ++i)
        if (isScalar(*valueField(self, i))) coder.encodeObjectForKey(*valueField(self, i), kValueKeys[i]);
    coder.encodeInt64ForKey(topEnclosureMaterial, "topEnclosureMaterial");
    coder.encodeBoolForKey(diagnosticsOptInEnabled, "diagnosticsOptInEnabled");
    coder.encodeBoolForKey(locationOptInEnabled, "locationOptInEnabled");
}

std::string JXBackup::description() const {
    return KQFormat("<JXBackup %@ \"%@\" %llu bytes>", uuid ? uuid->UUIDString() : std::string("(no ID)"), name,
                    static_cast<unsigned long long>(sizeInBytes));
}

std::shared_ptr<KQQIPCInterface> JXServerQIPCInterface() {
    using P = JXServerProtocol;
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, ServerRemote>(
        "JXServerProtocol",
        {KQQIPCOperation("listBackupsWithCompletionHandler:", &P::listBackupsWithCompletionHandler),
         KQQIPCOperation("restoreFromBackupID:forPairingID:completionHandler:",
                         &P::restoreFromBackupIDForPairingIDCompletionHandler),
         KQQIPCOperation("restoreFromPairingID:forPairingID:completionHandler:",
                         &P::restoreFromPairingIDForPairingIDCompletionHandler),
         KQQIPCOperation("createBackupForPairingID:completionHandler:", &P::createBackupForPairingIDCompletionHandler),
         KQQIPCOperation("deleteBackupID:completionHandler:", &P::deleteBackupIDCompletionHandler)}));
    return iface;
}

std::string JXBackupDirectory() { return KQRoot::resolve(JXBackupDirectoryPath); }
std::string JXBackupKitBundleDirectory() { return KQRoot::resolve(JXBackupKitBundlePath); }

KQLogHandle JXLogDaemon() {
    static const KQLogHandle log = KQLogCreate("com.orvane.veskabackup", "daemon");
    return log;
}

void JXManagerTesting::setServer(std::shared_ptr<JXServerProtocol> server) {
    static std::once_flag hook;
    std::call_once(hook, [] { kq::detail::addTestResetHook([] { JXManagerTesting::setServer(nullptr); }); });
    std::lock_guard lock(serverMutex);
    installed = std::move(server);
}

std::shared_ptr<JXManager> JXManager::init() { return initWithQueue(KQQueue::global(KQQoS::Default)); }

std::shared_ptr<JXManager> JXManager::initWithQueue(KQQueueRef queue) {
    auto manager = std::shared_ptr<JXManager>(new JXManager());
    manager->setUpWithQueue(std::move(queue));
    return manager;
}

JXManager::~JXManager() = default;

void JXManager::setUpWithQueue(KQQueueRef queue) { queue_ = queue ? std::move(queue) : KQQueue::global(KQQoS::Default); }

// The installed fake, else a proxy of a new connection to the daemon; a
// failed connection calls `unreachable` in place of the reply.
std::shared_ptr<JXServerProtocol> JXManager::server(bool synchronous, std::function<void(KQErrorRef)> unreachable) {
    if (auto fake = installedServer()) return fake;
    auto connection = KQQIPCConnection::initWithServiceName(JXBackupServiceName);
    connection->setRemoteObjectInterface(JXServerQIPCInterface());
    connection->resume();
    auto handler = [connection, unreachable = std::move(unreachable)](KQErrorRef error) {
        KQLogError(clientLog(), "The watch backup service cannot be reached: %{public}@",
                   error ? error->description() : std::string());
        connection->invalidate();
        unreachable(error);
    };
    std::shared_ptr<JXServerProtocol> proxy =
        synchronous ? connection->synchronousRemoteObjectProxyWithErrorHandler<JXServerProtocol>(handler)
                    : connection->remoteObjectProxyWithErrorHandler<JXServerProtocol>(handler);
    // The connection lives as long as the proxy; it ends with the reply.
    return std::shared_ptr<JXServerProtocol>(proxy.get(), [proxy, connection](JXServerProtocol*) mutable {
        proxy.reset();
        connection->invalidate();
    });
}

void JXManager::listBackupsWithSynchronousCompletionHandler(
    const std::function<void(const std::vector<JXBackupRef>&, KQErrorRef)>& completion) {
    std::vector<JXBackupRef> backups;
    KQErrorRef error;
    auto done = KQSemaphore::create(0);
    auto failed = std::make_shared<std::atomic<bool>>(false);
    {
        auto server = this->server(false, [failed, done](KQErrorRef) {
            *failed = true;
            done->signal();
        });
        server->listBackupsWithCompletionHandler([&, done](std::vector<JXBackupRef> listed, KQErrorRef failure) {
            backups = std::move(listed);
            error = std::move(failure);
            done->signal();
        });
        done->wait();
    }
    if (*failed) error = unavailable();
    if (error) KQLogError(clientLog(), "Listing backups failed: %@", error->description());
    if (completion) completion(backups, error);
}

KQErrorRef JXManager::deleteBackup(const JXBackupRef& backup) {
    KQErrorRef error;
    auto failed = std::make_shared<std::atomic<bool>>(false);
    auto done = KQSemaphore::create(0);
    {
        auto server = this->server(false, [failed, done](KQErrorRef) {
            *failed = true;
            done->signal();
        });
        server->deleteBackupIDCompletionHandler(backup ? backup->uuid : std::nullopt, [&, done](KQErrorRef failure) {
            error = std::move(failure);
            done->signal();
        });
        done->wait();
    }
    return *failed ? unavailable() : error;
}

void JXManager::createBackupForPairingIDCompletionHandler(const KQUUID& pairingID,
                                                          std::function<void(KQValue, KQErrorRef)> completion) {
    auto once = std::make_shared<std::atomic<bool>>(false);
    auto finish = [once, queue = queue_, completion = std::move(completion)](KQValue result, KQErrorRef error) {
        if (once->exchange(true)) return;
        queue->async([completion, result = std::move(result), error = std::move(error)] {
            if (completion) completion(result, error);
        });
    };
    auto server = this->server(false, [finish](KQErrorRef) { finish(KQValue(), unavailable()); });
    server->createBackupForPairingIDCompletionHandler(pairingID, [finish, server](JXBackupRef backup, KQErrorRef error) {
        finish(backup ? KQValue(backup) : KQValue(), std::move(error));
    });
}

void JXManager::restoreFromBackupForPairingIDCompletionHandler(const JXBackupRef& backup, const KQUUID& pairingID,
                                                               std::function<void(KQErrorRef)> completion) {
    auto finish = onceOnQueue(queue_, std::move(completion));
    auto server = this->server(false, [finish](KQErrorRef) { finish(unavailable()); });
    server->restoreFromBackupIDForPairingIDCompletionHandler(backup ? backup->uuid : std::nullopt, pairingID,
                                                             [finish, server](KQErrorRef error) { finish(std::move(error)); });
}

void JXManager::restoreFromPairingIDForPairingIDCompletionHandler(const KQUUID& existingPairingID, const KQUUID& pairingID,
                                                                  std::function<void(KQErrorRef)> completion) {
    auto finish = onceOnQueue(queue_, std::move(completion));
    auto server = this->server(false, [finish](KQErrorRef) { finish(unavailable()); });
    server->restoreFromPairingIDForPairingIDCompletionHandler(existingPairingID, pairingID,
                                                              [finish, server](KQErrorRef error) { finish(std::move(error)); });
}
