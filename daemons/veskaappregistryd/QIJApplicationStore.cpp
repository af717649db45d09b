/*
 * Keeps the watch's applications on disk and in memory, and changes them through transactions.
 * QIJEntityStore holds the entities, while two maps cache them by identifier and group watch apps
 * by parent; the UUID and sequence number live in a separate metadata file. The mutating methods
 * must run on the store's serial queue. A transaction collects commands on a suspended queue that
 * targets the store's queue: commit resumes it and waits, then posts notifications, while rollback
 * lets go of the store first so the commands do nothing.
 */
#include "daemons/veskaappregistryd/QIJApplicationStore.h"

#include <cstring>

#include "daemons/veskaappregistryd/QIJLog.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/diagnostics/KQSystemStateCapture.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/appregistry/KQWatchAppRegistry.h"
#include "platform/kits/appregistry/QIWApplicationWorkspace.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(QIJApplicationStore)
KQ_REGISTER_CLASS(QIJApplicationStoreTransaction)

namespace {
// Lies in the same directory as the entities, which is why an application may not use this name as
// its identifier.
constexpr const char* kMetadataFile = "storeMetadata.dat";
// A state record has a 200-byte header: kind in bytes 0 to 3, payload size in 4 to 7, and the
// title from byte 8 in a field of 64. The payload starts at byte 200.
constexpr size_t kStateHeaderSize = 200;
constexpr size_t kStateTitleSize = 64;
}  // namespace

// Accepts only what can stand as a single name inside the store's directory. "com.example.app"
// passes; "", "..", "a/b" and "storeMetadata.dat" do not. Both inserting and loading from disk
// apply this test.
bool QIJIsStorableApplicationIdentifier(const std::string& identifier) {
    return !identifier.empty() && identifier != "." && identifier != ".." && identifier != kMetadataFile &&
           identifier.find('/') == std::string::npos && identifier.find('\0') == std::string::npos;
}

// ---- store

std::shared_ptr<QIJApplicationStore> QIJApplicationStore::defaultStore() {
    return KQShared<QIJApplicationStore>::get([] { return initWithURL(std::nullopt); });
}

std::string QIJApplicationStore::legacyDefaultURL() { return KQRoot::resolve("/var/owner/Library") + "/VeskaAppRegistry"; }

std::optional<std::string> QIJApplicationStore::defaultURL() {
    // Captured by reference and returned right after the call, so this relies on the block having
    // run by the time the wait ends. It stays empty when the path is missing, empty or relative.
    std::optional<std::string> url;
    VXPairedDeviceRegistry::sharedInstance()->waitForPairingStorePathPairingID(
        [&url](const std::optional<std::string>& path, const std::optional<KQUUID>&) {
            // The registry names absolute system paths; anything else counts as none.
            if (path && !path->empty() && path->front() == '/') url = KQRoot::resolve(*path) + "/VeskaAppRegistry";
        });
    return url;
}

std::shared_ptr<QIJApplicationStore> QIJApplicationStore::init() { return initWithURL(std::nullopt); }

std::shared_ptr<QIJApplicationStore> QIJApplicationStore::initWithURL(std::optional<std::string> root) {
    auto store = std::shared_ptr<QIJApplicationStore>(new QIJApplicationStore());
    // Opening is separate from construction because open calls shared_from_this, which needs a
    // shared_ptr that already owns the object.
    store->open(std::move(root));
    return store;
}

QIJApplicationStore::~QIJApplicationStore() {
    if (stateHandle_) KQSystemStateCapture::removeStateHandler(stateHandle_);
}

void QIJApplicationStore::open(std::optional<std::string> given) {
    fileManager_ = KQFileManager::init();
    // A root passed in wins; the registry is asked only when none is given.
    std::optional<std::string> root = given ? given : defaultURL();
    if (!root) {
        // Without a pairing data store the registry stays where the migration will find it.
        KQLogError(QIJWorkspaceLog(), "No pairing data store path; opening the store at %@", legacyDefaultURL());
        root = legacyDefaultURL();
    }
    applicationDirectory_ = *root + "/Applications";
    queue_ = KQQueue::serial("com.orvane.veskaappregistry.applicationstore");
    // The block tells the entity store which identifier an entity goes by. An entity that is not
    // an application gets an empty one.
    entityStore_ = QIJEntityStore::initWithDirectorySerializerIdentifierBlock(
        applicationDirectory_, QIJAppSerializer::applicationSerializer(), [](const QIJEntityRef& entity) {
            auto app = std::dynamic_pointer_cast<QIWApplication>(entity);
            return app ? app->applicationIdentifier() : std::string();
        });
    fileManager_->removeItemAtPath(*root + "/Panels");

    const std::string metadataPath = _storeMetadataURL();
    // With no file, storeMetadata_ stays empty, and UUID and sequenceNumber answer nullopt.
    if (fileManager_->fileExistsAtPath(metadataPath)) {
        // Damaged metadata must not stop the store from opening: an error or exception is logged
        // and the applications are still loaded. Only the UUID and sequence number are then
        // absent.
        try {
            auto data = fileManager_->contentsAtPath(metadataPath);
            KQErrorRef error;
            // Decoding is limited to the classes the metadata is made of: a dictionary holding a
            // UUID and a number.
            KQValue metadata = data ? KQKeyedUnarchiver::unarchivedObjectOfClasses(
                                          {KQValueClasses::uuid(), KQValueClasses::number(),
                                           KQValueClasses::dictionary(), KQValueClasses::mutableDictionary()},
                                          *data, &error)
                                    : KQValue();
            if (error || !data)
                KQLogError(QIJWorkspaceLog(), "Error trying to unarchive store metadata: %@",
                           error ? error->description() : std::string("unreadable file"));
            else if (metadata.isDictionary())
                storeMetadata_ = metadata.dictionaryValue();
        } catch (const std::exception& exception) {
            KQLogError(QIJWorkspaceLog(), "Caught exception trying to open store metadata: %@", exception.what());
        }
    }
    // Needs entityStore_, and fills the maps before the state handler below can look at them.
    _loadEntitiesFromDisk();

    // The handler holds the store weakly; a strong pointer would keep it alive for as long as the
    // handler is registered, and the destructor that removes the handler would never run.
    std::weak_ptr<QIJApplicationStore> weak = std::static_pointer_cast<QIJApplicationStore>(shared_from_this());
    stateHandle_ = KQSystemStateCapture::addStateHandler(queue_, [weak]() -> std::optional<KQData> {
        auto store = weak.lock();
        return store ? store->stateDataWithHints() : std::nullopt;
    });
}

void QIJApplicationStore::getAllApplicationsUUIDSequenceNumberIncludeHidden(std::vector<QIWApplicationRef>* applications,
                                                                            std::optional<KQUUID>* uuid,
                                                                            std::optional<uint32_t>* sequenceNumber,
                                                                            bool includeHidden) {
    // Reads on the queue, so a running command is either wholly before or wholly after this
    // snapshot. Callers may pass null for values they don't want.
    queue_->sync([&] {
        if (applications) *applications = _allApplicationsIncludingHidden(includeHidden);
        if (uuid) *uuid = UUID();
        if (sequenceNumber) *sequenceNumber = this->sequenceNumber();
    });
}

std::vector<QIWApplicationRef> QIJApplicationStore::allApplicationsIncludingHidden(bool includeHidden) {
    std::vector<QIWApplicationRef> applications;
    queue_->sync([&] { applications = _allApplicationsIncludingHidden(includeHidden); });
    return applications;
}

std::optional<KQUUID> QIJApplicationStore::UUID() const {
    // A missing value or one of another type counts as no UUID.
    KQValue value = storeMetadata_.get(QIJStoreMetadataUUIDKey);
    if (value.isUUID()) return value.uuidValue();
    return std::nullopt;
}

std::optional<uint32_t> QIJApplicationStore::sequenceNumber() const {
    KQValue value = storeMetadata_.get(QIJStoreMetadataSequenceNumberKey);
    // setSequenceNumberUUID widens a 32-bit number to 64 bits when storing it, so narrowing it
    // back loses nothing.
    if (value.isNumber()) return static_cast<uint32_t>(value.unsignedValue());
    return std::nullopt;
}

std::set<std::string>* QIJApplicationStore::watchAppIDsForParentBundleID(const std::string& parent) {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (parent.empty()) return nullptr;
    // An unknown parent gets a new empty set, so null comes back only for an empty identifier. The
    // pointer leads into the map itself: use it on the queue, and not after removeAllEntities,
    // which clears the map.
    return &parentBundleIDToWatchAppMap_[parent];
}

void QIJApplicationStore::removeAllEntities() {
    KQ_ASSERT_ON_QUEUE(queue_);
    KQLogInfo(QIJWorkspaceLog(), "Remove all entities");
    // This empties the entity store only, so the two maps must be cleared along with it. The
    // values in storeMetadata_ stay until setSequenceNumberUUID replaces them.
    _resetStores();
    bundleIDToApplicationMap_.clear();
    parentBundleIDToWatchAppMap_.clear();
}

void QIJApplicationStore::insertApplication(const QIWApplicationRef& application) {
    KQ_ASSERT_ON_QUEUE(queue_);
    _insertApplication(application);
}

void QIJApplicationStore::removeApplicationWithBundleIdentifier(const std::string& identifier) {
    KQ_ASSERT_ON_QUEUE(queue_);
    _removeApplicationWithBundleIdentifier(identifier);
}

void QIJApplicationStore::removeApplicationsWithParentApplicationBundleIdentifier(const std::string& parent) {
    KQ_ASSERT_ON_QUEUE(queue_);
    auto it = parentBundleIDToWatchAppMap_.find(parent);
    if (it == parentBundleIDToWatchAppMap_.end()) return;
    // Copied because each removal erases its identifier from the very set being walked, which
    // would invalidate the iterator.
    const std::vector<std::string> identifiers(it->second.begin(), it->second.end());
    for (const auto& identifier : identifiers) removeApplicationWithBundleIdentifier(identifier);
}

void QIJApplicationStore::setSequenceNumberUUID(std::optional<uint32_t> sequenceNumber, std::optional<KQUUID> uuid) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // An absent argument leaves the stored value alone: passing 7 and no UUID changes the number
    // and keeps the old UUID. The file is written either way.
    if (sequenceNumber) storeMetadata_.set(QIJStoreMetadataSequenceNumberKey, uint64_t(*sequenceNumber));
    if (uuid) storeMetadata_.set(QIJStoreMetadataUUIDKey, *uuid);
    _writeStoreMetadata();
}

std::shared_ptr<QIJApplicationStoreTransaction> QIJApplicationStore::beginTransaction() {
    return QIJApplicationStoreTransaction::initWithApplicationStore(
        std::static_pointer_cast<QIJApplicationStore>(shared_from_this()));
}

void QIJApplicationStore::performTransactionWithBlock(const std::function<void(QIJApplicationStoreTransaction&)>& block) {
    // commit waits for commands that run by way of the store's queue; called from that queue, it
    // would wait for itself.
    KQ_ASSERT_MSG(!queue_->isCurrent(), "%s", "performTransactionWithBlock called on the store's queue");
    auto transaction = beginTransaction();
    // The block only collects commands; the store changes in commit. If the block throws, the
    // transaction's destructor rolls back, and if it rolls back itself, the commit below does
    // nothing.
    if (block) block(*transaction);
    transaction->commit();
}

std::string QIJApplicationStore::stateDescription() const {
    auto uuid = UUID();
    auto sequence = sequenceNumber();
    return KQFormat("<%@ %p; UUID=%@; sequenceNumber=%@; applicationCount=%@>", std::string("QIJApplicationStore"),
                    this, uuid ? uuid->UUIDString() : std::string("(null)"),
                    sequence ? std::to_string(*sequence) : std::string("(null)"),
                    std::to_string(bundleIDToApplicationMap_.size()));
}

// Runs on the store's queue as the state handler, so the description is taken between commands.
std::optional<KQData> QIJApplicationStore::stateDataWithHints() {
    auto data = KQPlist::dataFromValue(KQValue(stateDescription()), KQPlistFormat::Binary);
    if (!data) return std::nullopt;
    KQData record(kStateHeaderSize + data->size(), 0);
    const uint32_t kind = 1, size = static_cast<uint32_t>(data->size());
    // Writes both numbers low byte first whatever the machine's order. A payload of 300 bytes,
    // 0x12C, gives 2C 01 00 00, and the whole record is then 500 bytes long.
    for (size_t i = 0; i < 4; ++i) {
        record[i] = uint8_t(kind >> (8 * i));
        record[4 + i] = uint8_t(size >> (8 * i));
    }
    const char title[] = "QIJApplicationStore";
    static_assert(sizeof title <= kStateTitleSize);
    // Copies the terminating zero too. The rest of the header keeps the zeros the record was
    // created with.
    std::memcpy(record.data() + 8, title, sizeof title);
    std::memcpy(record.data() + kStateHeaderSize, data->data(), data->size());
    return record;
}

std::string QIJApplicationStore::description() const {
    return KQFormat("<%@ %p; path=%@>", std::string("QIJApplicationStore"), this, applicationDirectory_);
}

void QIJApplicationStore::_insertApplication(const QIWApplicationRef& application) {
    if (!application) return;
    // Checked before either the entity store or the maps are touched, so a refused application
    // leaves no trace but the log line.
    if (!QIJIsStorableApplicationIdentifier(application->applicationIdentifier())) {
        KQLogError(QIJWorkspaceLog(), "Refusing to store an application with identifier \"%@\"",
                   application->applicationIdentifier());
        return;
    }
    entityStore_->addEntity(application);
    _insertApplicationIntoCache(application);
}

void QIJApplicationStore::_insertApplicationIntoCache(const QIWApplicationRef& application) {
    const std::string identifier = application->applicationIdentifier();
    if (auto old = bundleIDToApplicationMap_.find(identifier); old != bundleIDToApplicationMap_.end()) {
        // A new parent takes the app out of the old parent's set.
        auto oldParent = old->second->parentApplicationBundleIdentifier();
        // Moving an app from parent A to B erases it from A's set here and adds it to B's below.
        // An app that loses its parent also passes this test, since an absent parent differs from
        // A.
        if (oldParent && oldParent != application->parentApplicationBundleIdentifier())
            if (auto it = parentBundleIDToWatchAppMap_.find(*oldParent); it != parentBundleIDToWatchAppMap_.end())
                it->second.erase(identifier);
    }
    if (auto parent = application->parentApplicationBundleIdentifier())
        parentBundleIDToWatchAppMap_[*parent].insert(identifier);
    // Replaced last, because the code above needs the old entry to find the previous parent.
    bundleIDToApplicationMap_[identifier] = application;
}

void QIJApplicationStore::_removeApplicationWithBundleIdentifier(const std::string& identifier) {
    auto it = bundleIDToApplicationMap_.find(identifier);
    if (it == bundleIDToApplicationMap_.end()) return;
    // Holds its own reference, so the application outlives the erasure of its map entry. An
    // unknown identifier has already returned above.
    QIWApplicationRef application = it->second;
    entityStore_->removeEntity(application);
    _removeApplicationFromCache(application);
}

void QIJApplicationStore::_removeApplicationFromCache(const QIWApplicationRef& application) {
    const std::string identifier = application->applicationIdentifier();
    // The parent's set may end up empty but keeps its place in the map.
    if (auto parent = application->parentApplicationBundleIdentifier())
        if (auto it = parentBundleIDToWatchAppMap_.find(*parent); it != parentBundleIDToWatchAppMap_.end())
            it->second.erase(identifier);
    bundleIDToApplicationMap_.erase(identifier);
}

void QIJApplicationStore::_resetStores() { entityStore_->clearStore(); }

std::vector<QIWApplicationRef> QIJApplicationStore::_allApplicationsIncludingHidden(bool includeHidden) const {
    std::vector<QIWApplicationRef> applications;
    // The list shares the store's application objects; only the vector is new.
    for (const auto& [identifier, application] : bundleIDToApplicationMap_)
        if (includeHidden || !application->isHidden()) applications.push_back(application);
    return applications;
}

void QIJApplicationStore::_loadEntitiesFromDisk() {
    for (const auto& entity : entityStore_->allEntities()) {
        auto application = std::dynamic_pointer_cast<QIWApplication>(entity);
        // Goes straight to the maps, since these entities came from the entity store and need not
        // be added to it again. Entities of another type or with an unusable identifier are passed
        // over.
        if (application && QIJIsStorableApplicationIdentifier(application->applicationIdentifier()))
            _insertApplicationIntoCache(application);
    }
}

std::string QIJApplicationStore::_storeMetadataURL() const { return applicationDirectory_ + "/" + kMetadataFile; }

void QIJApplicationStore::_writeStoreMetadata() {
    KQLogInfo(QIJWorkspaceLog(), "Writing store metadata: %@", KQValue(storeMetadata_).description());
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(storeMetadata_), true);
    // If encoding fails, the file on disk is left as it was.
    if (!data) return;
    KQErrorRef error;
    // The atomic write leaves either the old file or the complete new one. A failure is only
    // logged, and the values in memory stay changed.
    if (!fileManager_->writeData(*data, _storeMetadataURL(), KQDataWritingAtomic | KQDataWritingFileProtectionNone,
                                 &error))
        KQLogError(QIJWorkspaceLog(), "Couldn't write store metadata: %@", error ? error->description() : std::string());
}

// ---- transaction

std::shared_ptr<QIJApplicationStoreTransaction> QIJApplicationStoreTransaction::initWithApplicationStore(
    std::shared_ptr<QIJApplicationStore> store) {
    auto transaction = std::shared_ptr<QIJApplicationStoreTransaction>(new QIJApplicationStoreTransaction());
    KQQueueAttributes attributes;
    // Targeting the store's queue makes the commands run in its context, as the store's queue
    // assertions demand, and in turn with other work there. The queue is read here, before store
    // is moved from below.
    attributes.target = store->queue();
    // Holds the commands back until commit or rollback resumes the queue.
    attributes.initiallySuspended = true;
    transaction->commandQueue_ = KQQueue::serial("com.veskaappregistry.transaction", attributes);
    transaction->target_->store = std::move(store);
    return transaction;
}

QIJApplicationStoreTransaction::~QIJApplicationStoreTransaction() {
    // Left unfinished: roll back, or the suspended queue would hold its commands for good.
    if (!isFinalized()) {
        {
            // The lock ends before the queue is resumed, because each command takes the same mutex
            // to fetch the store.
            std::lock_guard lock(target_->mutex);
            finalized_ = true;
            target_->store.reset();
        }
        commandQueue_->resume();
    }
}

bool QIJApplicationStoreTransaction::isFinalized() const {
    std::lock_guard lock(target_->mutex);
    return finalized_;
}

void QIJApplicationStoreTransaction::setFinalized(bool finalized) {
    // Changes the flag alone: the queue is not resumed and the store is not released.
    std::lock_guard lock(target_->mutex);
    finalized_ = finalized;
}

void QIJApplicationStoreTransaction::enqueue(std::function<void(QIJApplicationStore&)> command) {
    // The command calls the store the transaction holds when it runs: none after a rollback.
    commandQueue_->async([target = target_, command = std::move(command)]() {
        // The command captures the shared target rather than the transaction, so it can still run
        // after the transaction is gone.
        std::shared_ptr<QIJApplicationStore> store;
        {
            std::lock_guard lock(target->mutex);
            store = target->store;
        }
        // Called with the mutex released, so a long command does not block isFinalized. The local
        // pointer keeps the store alive meanwhile.
        if (store) command(*store);
    });
}

void QIJApplicationStoreTransaction::removeAllEntities() {
    enqueue([](QIJApplicationStore& store) { store.removeAllEntities(); });
}

void QIJApplicationStoreTransaction::insertApplication(QIWApplicationRef application) {
    // The command shares the application object with the caller, so a change made to it before
    // commit is what gets stored.
    enqueue([application = std::move(application)](QIJApplicationStore& store) { store.insertApplication(application); });
}

void QIJApplicationStoreTransaction::removeApplicationWithBundleIdentifier(std::string identifier) {
    enqueue([identifier = std::move(identifier)](QIJApplicationStore& store) {
        store.removeApplicationWithBundleIdentifier(identifier);
    });
}

void QIJApplicationStoreTransaction::setSequenceNumberUUID(std::optional<uint32_t> sequenceNumber,
                                                           std::optional<KQUUID> uuid) {
    enqueue([sequenceNumber, uuid](QIJApplicationStore& store) { store.setSequenceNumberUUID(sequenceNumber, uuid); });
}

bool QIJApplicationStoreTransaction::commit(KQErrorRef*) {
    {
        std::lock_guard lock(target_->mutex);
        // Testing and setting the flag under one lock lets only one of commit and rollback win. A
        // second commit, or one after a rollback, returns false and posts nothing.
        if (finalized_) return false;
        finalized_ = true;
    }
    commandQueue_->resume();
    // The queue is serial, so this empty block runs after the commands queued before it. Inserting
    // A and removing B are both done when it returns, and listeners told below will read the new
    // list.
    commandQueue_->sync([] {});
    KQKelpraCenter::sharedCenter().postNotification(QIWApplicationsChangedNotification);
    // The same list is what the watch app registry's service answers.
    KQKelpraCenter::sharedCenter().postNotification(KQWatchAppRegistryApplicationsUpdatedNotification);
    return true;
}

void QIJApplicationStoreTransaction::rollback() {
    {
        std::lock_guard lock(target_->mutex);
        if (finalized_) return;
        finalized_ = true;
        // Dropped before the queue is resumed: each waiting command then finds no store and ends
        // without effect. In the other order some could still change it.
        target_->store.reset();
    }
    commandQueue_->resume();
    // Waits until the waiting commands have drained, so none is pending when rollback returns.
    commandQueue_->sync([] {});
}
