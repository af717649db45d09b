/*
 * Accepts entitled IPC connections and carries out the list, create, restore, copy and delete
 * requests for watch backups. Each request checks its arguments on the calling thread, then moves
 * to one serial work queue, where the index manager is used and devices are looked up. Memory
 * pressure events arrive on the same queue, so a cache purge cannot overlap a request. Replies
 * come from that queue too, except for invalid parameters, which are answered at once on the
 * calling thread.
 */
#include "daemons/veskabackupd/JXServer.h"

#include "platform/devicelink/QLXSocketLink.h"
#include "platform/devicelink/QLXSyncedPreferences.h"
#include "platform/dispatch/KQClock.h"
#include "platform/fs/KQDirectorySize.h"
#include "platform/fs/KQFileManager.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/backup/JXWatchLink.h"
#include "platform/kits/registry/VXDeviceProperties.h"

KQ_REGISTER_CLASS(JXServer)

namespace {

// Keeps the server referenced after startServing returns; the memory pressure handler holds only a
// weak reference and would not keep it alive.
std::shared_ptr<JXServer> gServer;

std::string uuidText(const std::optional<KQUUID>& id) { return id ? id->UUIDString() : std::string("(null)"); }

// The address is that of the function object passed in, not of the code it wraps, so in the log it
// mainly tells a given reply from an absent one, printed as 0x0.
template <class F>
std::string pointerText(const F& reply) {
    return reply ? KQFormat("%p", static_cast<const void*>(&reply)) : std::string("0x0");
}

}  // namespace

// A property that is not a string becomes an empty path, which the create and restore requests
// turn into PairingDataStoreUnavailable.
std::string JXPairingDataStoreOfDevice(const JXServer::DeviceRef& device) {
    KQValue path = VXDeviceValueForProperty(device, VXDevicePropertyLocalPairingDataStorePath);
    return path.isString() ? path.stringValue() : std::string();
}

std::shared_ptr<JXServer> JXServer::init() { return initWithManagers(nullptr, nullptr); }

std::shared_ptr<JXServer> JXServer::initWithManagers(std::shared_ptr<JXBackupIndexManager> index,
                                                     std::shared_ptr<JXExclusionListManager> exclusions) {
    auto server = std::shared_ptr<JXServer>(new JXServer());
    KQLogDefault(JXLogDaemon(), "veskabackupd launched");
    server->workQueue_ = KQQueue::serial("com.orvane.veskabackupd", KQQueueAttributes::autoreleasing());
    // Setup runs on the work queue and is waited for, so the managers exist before the caller gets
    // the server, and a request arriving as soon as the listener resumes queues behind this block.
    // The wait also makes the by-reference captures valid.
    server->workQueue_->sync([&] {
        server->backupIndexManager_ = index ? std::move(index) : JXBackupIndexManager::init();
        server->exclusionListManager_ = exclusions ? std::move(exclusions) : JXExclusionListManager::init();
        server->start();
    });
    return server;
}

// Needs a server already owned by a shared_ptr, because shared_from_this is used here; that is why
// this is not done in the constructor. The managers must be set first, since the pressure handler
// uses them without a null check.
void JXServer::start() {
    std::weak_ptr<JXServer> weak = std::static_pointer_cast<JXServer>(shared_from_this());
    // The source is a member, so a strong capture would form a cycle and the destructor that
    // cancels the source would never run.
    vmPressureHandler_ = KQMemoryPressureSource::create(KQMemoryPressureWarn | KQMemoryPressureCritical, workQueue_, [weak] {
        if (auto self = weak.lock()) self->handleMemoryPressure();
    });
    vmPressureHandler_->resume();
    qipcListener_ = KQQIPCListener::initWithServiceName(JXBackupServiceName);
    // The delegate is set before resume so that no connection is offered while nobody can decide
    // on it.
    qipcListener_->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(
        std::static_pointer_cast<JXServer>(shared_from_this())));
    qipcListener_->resume();
}

// Queued requests hold a strong reference to the server, so this cannot run while one of them is
// pending. The null checks cover a server destroyed before start filled these members.
JXServer::~JXServer() {
    if (vmPressureHandler_) vmPressureHandler_->cancel();
    if (qipcListener_) qipcListener_->invalidate();
}

// The device link is tried before init, because init resumes the listener and a request may follow
// immediately. A failed link is only logged; the service starts either way.
void JXServer::startServing() {
    // Restored domains travel to their watch over the device link, and a capture asks the watch for its own.
    if (QLXSocketLink::install({JXWatchBackupServiceName})) QLXSyncedPreferences::install();
    else KQLogDefault(JXLogDaemon(), "No device link: restored domains stay on the phone's copy");
    gServer = init();
}

bool JXServer::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                                 const std::shared_ptr<KQQIPCConnection>& connection) {
    KQLogDebug(JXLogDaemon(), "Listener (%p) asked to accept connection (%p)", static_cast<const void*>(listener.get()),
               static_cast<const void*>(connection.get()));
    // Only a true boolean counts: a string "YES" or a number 0 does not.
    KQValue entitlement = connection->valueForEntitlement(JXBackupClientEntitlement);
    if (!entitlement.isNumber() || !entitlement.boolValue()) {
        KQCallerLogError(JXLogDaemon(), "Connection (%{public}@) refused; Missing entitlement (%{public}@)",
                         connection->description(), std::string(JXBackupClientEntitlement));
        return false;
    }
    // Interface, exported object and invalidation handler are all in place before resume, after
    // which messages can be delivered.
    connection->setExportedInterface(JXServerQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<JXServerProtocol>(std::static_pointer_cast<JXServer>(shared_from_this())));
    // Weak, because the connection keeps this handler and a strong capture would make it own
    // itself. The connection may already be gone when the handler runs, and the log then shows a
    // null pointer.
    std::weak_ptr<KQQIPCConnection> weak = connection;
    connection->setInvalidationHandler([weak] {
        KQLogDefault(JXLogDaemon(), "Connection invalidated: (%p)", static_cast<const void*>(weak.lock().get()));
    });
    connection->resume();
    return true;
}

std::string JXServer::preferencesSyncBackupDirectoryForPairingDataStore(const std::string& pairingDataStore) const {
    return pairingDataStore + "/" + kQEJPathComponentsToBackupFolderWithinPairingDataStore;
}

JXServer::DeviceRef JXServer::retrieveTrovikWithPairingID(const std::optional<KQUUID>& pairingID) {
    // Without this return, a nil ID would compare equal to a registered device that has no pairing
    // ID, and that device would be returned.
    if (!pairingID) return nullptr;
    for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getAllDevices()) {
        if (device && device->pairingID() == pairingID) {
            KQLogDefault(JXLogDaemon(), "Found device (%{public}@) for pairingID (%{public}@)",
                         VXDeviceValueForProperty(device, VXDevicePropertyName).stringValue(), pairingID->UUIDString());
            return device;
        }
    }
    return nullptr;
}

// Errors inside the tree are logged and the count goes on, so the result can be lower than the
// real size. If no size can be had at all, the answer is 0, the same as for an empty folder;
// callers can't tell the two apart.
uint64_t JXServer::recursiveDirectorySize(const std::string& folder) {
    auto logError = [](const std::string& where, const KQErrorRef& error) {
        KQLogError(JXLogDaemon(), "%{public}@ couldn't enumerate %{public}@: %{public}@", std::string("JXServer"), where,
                   error ? error->description() : std::string());
    };
    KQErrorRef error;
    auto size = KQSizeOfDirectoryContinuingPastErrors(folder, logError, &error);
    if (!size) logError(folder, error);
    return size.value_or(0);
}

std::string JXServer::localUserDefaultsDirectoryForBackupDirectory(const std::string& folder) { return folder + "/Local"; }
std::string JXServer::remoteBackupDirectoryForBackupDirectory(const std::string& folder) { return folder + "/Remote"; }

// ---- the five operations: arguments here, work on the queue

// A restore's watch and its pairing data store, or the lookup's error (logged).
KQErrorRef JXServer::targetWatch(const KQUUID& pairingID, bool existing, DeviceRef& device, std::string& store) {
    // The outputs are usable only when null is returned: on DeviceNotFound the device is null and
    // the store untouched, on PairingDataStoreUnavailable the device is set but the store is
    // empty. The existing flag changes nothing but the log text.
    const char* which = existing ? "existing " : "";
    device = retrieveTrovikWithPairingID(pairingID);
    if (!device) {
        KQLogError(JXLogDaemon(), "Failed to find %{public}sdevice with pairingID: (%{public}@)", which, pairingID.UUIDString());
        return JXError(JXErrorCode::DeviceNotFound);
    }
    store = JXPairingDataStoreOfDevice(device);
    if (store.empty()) {
        KQLogError(JXLogDaemon(), "Failed to resolve pairing data store path for %{public}sdevice: (%{public}@)", which,
                   device->description());
        return JXError(JXErrorCode::PairingDataStoreUnavailable);
    }
    return nullptr;
}

void JXServer::listBackupsWithCompletionHandler(std::function<void(std::vector<JXBackupRef>, KQErrorRef)> reply) {
    KQLogDefault(JXLogDaemon(), "listBackupsWithCompletionHandler: (%{public}@)", pointerText(reply));
    // Listing has no effect besides its answer, so without a reply there is nothing to do. The
    // other four requests do have effects and substitute an empty reply instead.
    if (!reply) return;
    // The strong reference keeps the server alive until the queued block has run.
    auto self = std::static_pointer_cast<JXServer>(shared_from_this());
    workQueue_->async([self, reply = std::move(reply)] { reply(self->backupIndexManager_->allBackups(), nullptr); });
}

void JXServer::createBackupForPairingIDCompletionHandler(std::optional<KQUUID> pairingID,
                                                         std::function<void(JXBackupRef, KQErrorRef)> reply) {
    KQLogDefault(JXLogDaemon(), "createBackupForPairingID: (%{public}@) completionHandler: (%{public}@)", uuidText(pairingID),
                 pointerText(reply));
    // Calling an empty std::function throws, so a do-nothing reply stands in and the paths below
    // can call it without testing.
    if (!reply) reply = [](JXBackupRef, KQErrorRef) {};
    if (!pairingID) {
        KQLogError(JXLogDaemon(), "Invalid parameters; pairingID: (%{public}@)", uuidText(pairingID));
        return reply(nullptr, JXError(JXErrorCode::InvalidParameters));
    }
    auto self = std::static_pointer_cast<JXServer>(shared_from_this());
    workQueue_->async([self, pairingID = *pairingID, reply = std::move(reply)] {
        // The device is looked up when the request gets its turn, not when it was made, so a watch
        // unpaired while earlier work ran is reported as not found.
        auto device = retrieveTrovikWithPairingID(pairingID);
        if (!device) {
            KQLogError(JXLogDaemon(), "Failed to find device with pairingID: (%{public}@)", pairingID.UUIDString());
            return reply(nullptr, JXError(JXErrorCode::DeviceNotFound));
        }
        const std::string store = JXPairingDataStoreOfDevice(device);
        if (store.empty()) {
            KQLogError(JXLogDaemon(), "Failed to retrieve the pairing data store for pairingID: (%{public}@)",
                       pairingID.UUIDString());
            return reply(nullptr, JXError(JXErrorCode::PairingDataStoreUnavailable));
        }
        KQErrorRef error;
        JXBackupRef created;
        // The creator captures error, created and the other locals by reference, so it has to run
        // before createNewBackup returns; both results are read right after.
        self->backupIndexManager_->createNewBackup(
            [&](const KQUUID& backupID, const std::string& folder, const JXBackupIndexManager::Completion& completion) {
                error = self->captureBackup(backupID, pairingID, store, device, folder, completion, created);
            });
        // Success takes both a record and no error. If neither was set, for example because the
        // creator was never called, the caller still gets an error and not a null record that
        // looks like success.
        if (error || !created) return reply(nullptr, error ? error : JXError(JXErrorCode::PairingDataStoreUnavailable));
        reply(created, nullptr);
    });
}

void JXServer::restoreFromBackupIDForPairingIDCompletionHandler(std::optional<KQUUID> backupID,
                                                                std::optional<KQUUID> pairingID,
                                                                std::function<void(KQErrorRef)> reply) {
    KQLogDefault(JXLogDaemon(), "restoreFromBackupID: (%{public}@) forPairingID: (%{public}@) completionHandler: (%{public}@)",
                 uuidText(backupID), uuidText(pairingID), pointerText(reply));
    if (!reply) reply = [](KQErrorRef) {};
    if (!backupID || !pairingID) {
        KQLogError(JXLogDaemon(), "Invalid parameters; backupID: (%{public}@); pairingID: (%{public}@)", uuidText(backupID),
                   uuidText(pairingID));
        return reply(JXError(JXErrorCode::InvalidParameters));
    }
    auto self = std::static_pointer_cast<JXServer>(shared_from_this());
    workQueue_->async([self, backupID = *backupID, pairingID = *pairingID, reply = std::move(reply)] {
        // The backup is checked before the watch, so an unknown backup ID is reported as
        // BackupNotFound even when the pairing ID is unknown too.
        auto backup = self->backupIndexManager_->backupForID(backupID);
        if (!backup) {
            KQLogError(JXLogDaemon(), "Backup for backupID (%{public}@) could not be found", backupID.UUIDString());
            return reply(JXError(JXErrorCode::BackupNotFound));
        }
        DeviceRef device;
        std::string store;
        if (KQErrorRef error = targetWatch(pairingID, false, device, store)) return reply(error);
        KQLogDefault(JXLogDaemon(), "Restoring from tombstone backup.");
        // The folder of the ID asked for: the record's own uuid is not trusted to name it.
        reply(self->restoreFromBackupFolder(backup, self->backupIndexManager_->pathToBackupID(backupID), pairingID, store,
                                            device));
    });
}

void JXServer::restoreFromPairingIDForPairingIDCompletionHandler(std::optional<KQUUID> existingPairingID,
                                                                 std::optional<KQUUID> pairingID,
                                                                 std::function<void(KQErrorRef)> reply) {
    KQLogDefault(JXLogDaemon(),
                 "restoreFromPairingID: (%{public}@) forPairingID: (%{public}@) completionHandler: (%{public}@)",
                 uuidText(existingPairingID), uuidText(pairingID), pointerText(reply));
    if (!reply) reply = [](KQErrorRef) {};
    if (!existingPairingID || !pairingID) {
        KQLogError(JXLogDaemon(), "Invalid parameters; existingPairingID: (%{public}@); pairingID: (%{public}@)",
                   uuidText(existingPairingID), uuidText(pairingID));
        return reply(JXError(JXErrorCode::InvalidParameters));
    }
    auto self = std::static_pointer_cast<JXServer>(shared_from_this());
    workQueue_->async([self, existingID = *existingPairingID, pairingID = *pairingID, reply = std::move(reply)] {
        DeviceRef existing, device;
        std::string existingStore, store;
        // The source watch is resolved first, so when both IDs are unknown the log names the
        // existing device. Nothing is copied until both lookups have succeeded.
        if (KQErrorRef error = targetWatch(existingID, true, existing, existingStore)) return reply(error);
        if (KQErrorRef error = targetWatch(pairingID, false, device, store)) return reply(error);
        reply(self->copyFromWatchToWatch(existingID, existingStore, pairingID, store, device));
    });
}

void JXServer::deleteBackupIDCompletionHandler(std::optional<KQUUID> backupID, std::function<void(KQErrorRef)> reply) {
    KQLogDefault(JXLogDaemon(), "deleteBackupID: (%{public}@) completionHandler: (%{public}@)", uuidText(backupID),
                 pointerText(reply));
    if (!reply) reply = [](KQErrorRef) {};
    if (!backupID) {
        KQLogError(JXLogDaemon(), "Invalid parameters; backupID: (%{public}@)", uuidText(backupID));
        return reply(JXError(JXErrorCode::InvalidParameters));
    }
    auto self = std::static_pointer_cast<JXServer>(shared_from_this());
    // Being on the serial queue, a delete waits for a running restore to finish and cannot remove
    // the folder it is reading.
    workQueue_->async([self, backupID = *backupID, reply = std::move(reply)] {
        KQErrorRef error = self->backupIndexManager_->deleteBackupWithID(backupID);
        if (!error)
            KQLogDefault(JXLogDaemon(), "Successfully deleted backup (%{public}@)", backupID.UUIDString());
        else
            KQLogError(JXLogDaemon(), "Error occured deleting backup (%{public}@): (%{public}@)", backupID.UUIDString(),
                       error->description());
        reply(error);
    });
}

void JXServer::handleMemoryPressure() {
    KQLogDefault(JXLogDaemon(), "Received memory warning");
    const double now = KQClock::now(KQClockKind::Uptime);
    // The first event purges; a later one purges only when more than 10 seconds have passed since
    // the event before it, whether or not that one purged. Events at 100, 105, 112 and 123 seconds
    // purge at 100 and 123: 112 comes only 7 seconds after 105, while 123 comes 11 after 112.
    if (!lastMemoryPressure_ || now - *lastMemoryPressure_ > kMemoryPressurePurgeInterval) {
        backupIndexManager_->purgeCache();
        exclusionListManager_->purgeCache();
    }
    lastMemoryPressure_ = now;
}
