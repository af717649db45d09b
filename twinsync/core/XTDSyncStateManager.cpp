/*
 * Answers whether a watch has synced from a cache that is filled, on first request, from that
 * watch's stored domain. A completed sync replaces the cached entry, writes it to the domain,
 * refreshes the migration counts in preferences, tells connected clients and then runs the
 * caller's block, all in one block on queue_. Queries wait on that serial queue, so they see a
 * completion queued before them in full. Start-up carries over an old archive first, then warms
 * the cache, and opens the service last.
 */
#include "twinsync/core/XTDSyncStateManager.h"

#include <algorithm>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "twinsync/core/XTDFileManager.h"

KQ_REGISTER_CLASS(XTDSyncStateManager)

namespace {

// Keys of the values in each watch's domain. Renaming one would leave values already stored under
// the old name unread.
constexpr const char* kHasCompletedInitialSync = "hasCompletedInitialSync";
constexpr const char* kSyncSwitchIndex = "syncSwitchIndex";
constexpr const char* kMigrationCount = "migrationCount";

const KQLogHandle& log() { return XTYDaemonLogFacility(); }

// A null device counts as 0, so a failed lookup can be passed in unchecked.
int64_t migrationCountOf(const VXPairedDeviceRegistry::DeviceRef& device) {
    return device ? device->valueForProperty(VXDevicePropertyMigrationCount).integerValue() : 0;
}


}  // namespace

XTDSyncStateManager::XTDSyncStateManager()
    : queue_(KQQueue::serial("com.orvane.twinsyncd.syncstatemanager", KQQueueAttributes::autoreleasing())) {}

// Queued blocks hold the manager strongly, so none can be pending here and the connection list can
// be walked without the queue.
XTDSyncStateManager::~XTDSyncStateManager() {
    if (listener_) listener_->invalidate();
    for (auto& c : activeConnections_) c->invalidate();
}

std::shared_ptr<XTDSyncStateManager> XTDSyncStateManager::sharedSyncStateManager() {
    return KQShared<XTDSyncStateManager>::get([] { return init(); });
}

// The set-up steps are here and not in the constructor because they call shared_from_this(), which
// needs an owning shared_ptr to exist.
std::shared_ptr<XTDSyncStateManager> XTDSyncStateManager::init() {
    auto manager = std::shared_ptr<XTDSyncStateManager>(new XTDSyncStateManager());
    // Any migrated completion is queued here, ahead of the waiting reads in the loop below, so
    // those already see it.
    manager->_loadLegacySyncStateAndMigrateIfNeeded();
    // The answers are discarded; asking is what loads each watch's entry into the cache.
    for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getPairedDevices())
        manager->isSyncCompleteForPairingID(device->pairingID());
    manager->setupListener();
    return manager;
}

// Null when the pairing ID matches no device or the device has no store path. Callers log this and
// go on without stored state.
std::shared_ptr<QEJDomainAccessor> XTDSyncStateManager::domainAccessorForPairingID(const KQUUID& pairingID) {
    auto device = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(pairingID);
    if (!device) return nullptr;
    std::string store = device->valueForProperty(VXDevicePropertyLocalPairingDataStorePath).stringValue();
    if (store.empty()) return nullptr;
    return QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(XTYTwinSyncDomainName, pairingID, store);
}

// Reads the domain once per watch; afterwards the cached entry answers until a completed sync
// replaces it. With no accessor the entry is not complete, has migration index 0 and takes the
// registry's current switch index.
XTDSyncStateManager::EntryRef XTDSyncStateManager::_queue_deviceSyncStateEntryForPairingID(const KQUUID& pairingID) {
    KQ_ASSERT_ON_QUEUE(queue_);
    auto cached = syncStateCache_.find(pairingID);
    if (cached != syncStateCache_.end()) return cached->second;
    auto accessor = domainAccessorForPairingID(pairingID);
    if (!accessor)
        KQLogError(log(), "Failed to create QEJDomainAccessor for pairingID %{public}@ while retrieving sync status",
                   pairingID.UUIDString());
    bool complete = accessor && accessor->boolForKey(kHasCompletedInitialSync);
    auto entry = XTYDeviceSyncStateEntry::initWithPairingIDSyncState(
        pairingID, complete ? XTYInitialSyncState::Complete : XTYInitialSyncState::NotComplete);
    entry->setMigrationIndex(accessor ? accessor->integerForKey(kMigrationCount) : 0);
    // Tells a stored 0 from a missing value. A stored 0 stays 0, while with nothing stored and the
    // registry at 7 the entry gets 7.
    bool validIndex = false;
    int64_t index = accessor ? accessor->integerForKey(kSyncSwitchIndex, &validIndex) : 0;
    entry->setSyncSwitchIndex(validIndex ? index : VXPairedDeviceRegistry::sharedInstance()->switchIndex());
    syncStateCache_[pairingID] = entry;
    return entry;
}

// No pairing ID means false, without touching the queue. Otherwise the entry's own
// hasCompletedSync() decides, which is a separate question from the initial-sync one below.
bool XTDSyncStateManager::isSyncCompleteForPairingID(const std::optional<KQUUID>& pairingID) {
    if (!pairingID) return false;
    bool complete = false;
    // Capturing by reference is sound because sync returns only after the block has run.
    queue_->sync([&] { complete = _queue_deviceSyncStateEntryForPairingID(*pairingID)->hasCompletedSync(); });
    return complete;
}

bool XTDSyncStateManager::isInitialSyncCompleteForPairingID(const std::optional<KQUUID>& pairingID) {
    if (!pairingID) return false;
    bool complete = false;
    queue_->sync([&] { complete = _queue_deviceSyncStateEntryForPairingID(*pairingID)->hasCompletedInitialSync(); });
    return complete;
}

void XTDSyncStateManager::setSyncCompleteForPairingIDWithBlock(const std::optional<KQUUID>& pairingID,
                                                               std::function<void()> block) {
    if (!pairingID) {
        KQLogError(log(), "Tried to set sync state for nil pairingID");
        // The block still runs, here on the caller's thread, so a caller waiting for it is not
        // left hanging.
        if (block) block();
        return;
    }
    auto self = std::static_pointer_cast<XTDSyncStateManager>(shared_from_this());
    KQUUID id = *pairingID;
    queue_->async([self, id, block = std::move(block)] {
        auto registry = VXPairedDeviceRegistry::sharedInstance();
        // A new entry is built instead of changing the cached one, so entry pointers handed out
        // earlier keep their old values.
        auto entry = XTYDeviceSyncStateEntry::initWithPairingIDSyncState(id, XTYInitialSyncState::Complete);
        // The entry records the sync just completed: this switch index and
        // the watch's migration count now.
        entry->setSyncSwitchIndex(registry->switchIndex());
        entry->setMigrationIndex(migrationCountOf(registry->deviceForPairingID(id)));
        // Cached before the store is tried, so this process reports the sync as complete even if
        // the domain cannot be opened. With switch index 7 and migration count 2, the cache and
        // the domain both receive complete, 7 and 2.
        self->syncStateCache_[id] = entry;
        if (auto accessor = self->domainAccessorForPairingID(id)) {
            accessor->setBoolForKey(entry->initialSyncState() == XTYInitialSyncState::Complete, kHasCompletedInitialSync);
            accessor->setIntegerForKey(entry->syncSwitchIndex(), kSyncSwitchIndex);
            accessor->setIntegerForKey(entry->migrationIndex(), kMigrationCount);
            accessor->synchronize();
        } else {
            KQLogError(log(),
                       "Failed to create QEJDomainAccessor for pairingID %{public}@ while setting initial sync status",
                       id.UUIDString());
        }
        self->_updateMigrationCounter();
        // Told only after the cache has changed: a client that responds by asking for the entry is
        // queued behind this block and gets the new one.
        self->_queue_tellRemoteObserversDidCompleteSyncForPairingID(id);
        if (block) block();
    });
}

// Works on the active watch, which need not be the one whose sync just completed. Does nothing if
// there is no active watch or it has no pairing ID.
void XTDSyncStateManager::_updateMigrationCounter() {
    KQLogDefault(log(), "Updating last watch migration counter dictionary.");
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    auto device = registry->getActivePairedDevice();
    if (!device || !device->pairingID()) return;
    std::string key = device->pairingID()->UUIDString();
    // Counts are kept as decimal text, so a count of 3 is stored and compared as "3"; comparing
    // with a number instead would not match the stored form.
    std::string value = std::to_string(migrationCountOf(device));
    auto prefs = KQPreferences::sharedInstance();
    // The whole dictionary is read, changed in one key and written back, which keeps the counts of
    // the other watches.
    KQDictionary counts = prefs->valueForKey(XTYTwinSyncDomainName, XTYPairingIDMigrationCountDictionaryKey).dictionaryValue();
    KQLogDefault(log(), "_updateMigrationCounter: Reading pairingIDMigrationCountDictionary- Value is %@",
                 KQValue(counts));
    // An unchanged count needs no write and no synchronize.
    if (counts.get(key) == KQValue(value)) return;
    counts.set(key, value);
    KQLogDefault(log(), "_updateMigrationCounter: Updating pairingIDMigrationCountDictionary- Value is %@",
                 KQValue(counts));
    prefs->setValueForKey(XTYTwinSyncDomainName, XTYPairingIDMigrationCountDictionaryKey, counts);
    prefs->synchronize(XTYTwinSyncDomainName);
}

void XTDSyncStateManager::setupListener() {
    listener_ = KQQIPCListener::initWithServiceName(XTYInitialSyncStateConnServiceName);
    // The delegate is in place before the listener resumes, so the first connection already has
    // someone to accept it.
    listener_->setDelegate(std::static_pointer_cast<XTDSyncStateManager>(shared_from_this()));
    listener_->resume();
}

bool XTDSyncStateManager::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                            const std::shared_ptr<KQQIPCConnection>& connection) {
    std::weak_ptr<XTDSyncStateManager> weak = std::static_pointer_cast<XTDSyncStateManager>(shared_from_this());
    connection->setExportedInterface(XTYSyncStateProviderQIPCInterface());
    // Exports a provider made from a weak pointer, so an open client connection does not keep the
    // manager alive.
    connection->setExportedObject(XTYWeakSyncStateProvider<XTDSyncStateManager>::make(weak));
    connection->setRemoteObjectInterface(XTYSyncStateObserverQIPCInterface());
    std::weak_ptr<KQQIPCConnection> weakConnection = connection;
    // Serves both handlers. Should both fire for one connection, the second removal finds nothing
    // and changes nothing. The weak captures avoid a cycle, since the connection keeps its
    // handlers.
    auto gone = [weak, weakConnection] {
        auto self = weak.lock();
        auto c = weakConnection.lock();
        if (self && c) self->connectionInterrupted(c);
    };
    connection->setInterruptionHandler(gone);
    // A client that went away ends its server-side connection: drop it too.
    connection->setInvalidationHandler(gone);
    // Waits for the add before resuming, so a removal asked for by a handler is queued behind it
    // and cannot be missed. The delegate must therefore not be called on queue_.
    queue_->sync([&] { activeConnections_.push_back(connection); });
    connection->resume();
    return true;
}

void XTDSyncStateManager::connectionInterrupted(const std::shared_ptr<KQQIPCConnection>& connection) {
    auto self = std::static_pointer_cast<XTDSyncStateManager>(shared_from_this());
    // Going through the queue keeps an interruption from changing the list while observers are
    // being told.
    queue_->async([self, connection] { std::erase(self->activeConnections_, connection); });
}

size_t XTDSyncStateManager::activeConnectionCount() {
    size_t n = 0;
    queue_->sync([&] { n = activeConnections_.size(); });
    return n;
}

// All identifiers are checked before any lookup, so one bad element refuses the whole request with
// an empty dictionary, delivered on the calling thread. Valid requests are answered on the queue.
void XTDSyncStateManager::requestDeviceSyncStateEntriesForPairingIDsCompletion(
    KQArray pairingIDs, std::function<void(KQDictionary)> completion) {
    for (const auto& id : pairingIDs) {
        if (!id.isUUID()) {
            KQLogError(log(), "Refusing a sync state request whose identifiers are not all UUIDs");
            completion({});
            return;
        }
    }
    auto self = std::static_pointer_cast<XTDSyncStateManager>(shared_from_this());
    queue_->async([self, pairingIDs, completion = std::move(completion)] {
        KQDictionary entries;
        // Each UUID gets an entry, even one that matches no watch, which comes back as not
        // complete. A repeated UUID just sets the same key again, and an empty array yields an
        // empty dictionary.
        for (const auto& id : pairingIDs) {
            auto entry = self->_queue_deviceSyncStateEntryForPairingID(id.uuidValue());
            KQLogDefault(log(), "Sync state entry for %{public}@: %{public}@", id.uuidValue().UUIDString(),
                         entry->description());
            entries.set(id, KQValue(entry));
        }
        completion(entries);
    });
}

void XTDSyncStateManager::_queue_tellRemoteObserversDidCompleteSyncForPairingID(const KQUUID& pairingID) {
    KQ_ASSERT_ON_QUEUE(queue_);
    for (const auto& connection : activeConnections_) {
        if (auto proxy = connection->remoteObjectProxy<XTYSyncStateObserverInterface>())
            proxy->didUpdateSyncForPairingID(pairingID);
    }
}

KQURL XTDSyncStateManager::syncStatePersistentURL() const {
    return XTDFileManager::defaultManager()->storageURL().URLByAppendingPathComponent("syncState.state");
}

// Carries over a single archived entry and then deletes the file; without a file it returns at
// once.
void XTDSyncStateManager::_loadLegacySyncStateAndMigrateIfNeeded() {
    std::string path = syncStatePersistentURL().path();
    auto fm = KQFileManager::defaultManager();
    auto data = fm->contentsAtPath(path);
    if (!data) return;
    // The archive names the class by its old name, so the mapping has to be registered before
    // unarchiving.
    KQKeyedUnarchiver::setClassForClassName(XTYDeviceSyncStateEntry::kqClass(), XTYLegacyDeviceSyncStateClassName);
    EntryRef entry;
    try {
        entry = KQKeyedUnarchiver::unarchivedObjectOfClassesRaising({XTYDeviceSyncStateEntry::kqClass()}, *data)
                    .objectAs<XTYDeviceSyncStateEntry>();
    } catch (const KQException& e) {
        // A failed unarchive leaves entry null, so nothing is carried over, but the file is still
        // removed below.
        KQLogError(log(), "Caught exception (%{public}@) unarchiving legacy sync state.", e.reason());
    }
    // Only a completed initial sync is worth carrying over, since not complete is the default. It
    // is recorded with the current switch index and migration count, not with archived ones.
    if (entry && entry->pairingID() && entry->hasCompletedInitialSync())
        setSyncCompleteForPairingIDWithBlock(entry->pairingID(), nullptr);
    KQErrorRef error;
    // Removing the file keeps the next start from migrating it again; a failure is only logged.
    if (!fm->removeItemAtPath(path, &error))
        KQLogError(log(), "Found legacy sync state at URL %{public}@ but was unable remove with error %{public}@", path,
                   error ? error->description() : std::string("(null)"));
}
