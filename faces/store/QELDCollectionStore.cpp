/*
 * Keeps an ordered collection of faces and a selection, in memory and on disk, and tells observers
 * what changed. A public mutator queues a block that updates the manifest and files, advances
 * seqId_, records that number beside the item that changed, and posts notifications to the
 * observer queue. From those records an observer that returns with an older number is sent the
 * later changes, or the whole collection when they would not be enough. Methods with _queue_ in
 * their names use the shared state directly and belong on the store's queue; public methods get
 * there through _onQueue_async or queue_->sync. Resource directories are the store's own copies,
 * linked from each face's folder.
 */
#include "faces/store/QELDCollectionStore.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <cstdio>

#include "faces/store/QELDActivityTracker.h"
#include "faces/store/QELDStoreFiles.h"
#include "platform/core/KQException.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQUTF8.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/plist/KQJSON.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQCrypto.h"
#include "platform/ui/UXApplication.h"

namespace {

KQLogHandle logStore() { return QELLoggingObjectForDomain(8); }
KQLogHandle logIO() { return QELLoggingObjectForDomain(10); }

constexpr QELDStoreBase::Names kNames{"com.orvane.qeld.collectionstore", "com.orvane.qeld.collectionstore.observercallback",
                                      "com.orvane.qeld.collectionstore.asyncwork",
                                      "com.orvane.qeld.collectionstore.asyncobservercallback"};

using qeld::createDirectoryLogged;
using qeld::creationQueue;
using qeld::files;
using qeld::listDirectory;
using qeld::readDecimal;
using qeld::readRecord;
using qeld::readString;
using qeld::removeLogged;
using qeld::uuidText;
using qeld::writeData;
using qeld::writeText;

// Every acknowledge leaves its group once, however often it is called.
QELDAcknowledge leaveOnce(const KQGroupRef& group) {
    // The flag is shared because copying the returned function copies its captures. With a flag
    // per copy, two copies of one acknowledge could each leave the group, and it would drain while
    // another observer was still busy.
    auto done = std::make_shared<std::atomic<bool>>(false);
    return [group, done] {
        if (!done->exchange(true)) group->leave();
    };
}

}  // namespace


// Orders sequence numbers on a circle, so the order survives the counter wrapping past its largest
// value. For 3 and 5 the distance is 2, below half the range, and the smaller comes first. For
// 18446744073709551615 and 0 the distance is above half, so the larger comes first: it is the
// number just before the wrap. Equal numbers do not precede each other.
bool QELDSeqIdPrecedes(uint64_t a, uint64_t b) {
    uint64_t d = a > b ? a - b : b - a;
    constexpr uint64_t kHalf = 9223372036854775807ull;
    return (d < kHalf && a < b) || (d >= kHalf && a > b);
}

bool QELDCollectionStore::isValidCollectionIdentifier(std::string_view identifier) {
    return qeld::isValidFolderName(identifier);
}

std::string QELDCollectionStore::storesRootDirectory() { return QELHomeDirectory() + "/CollectionStores"; }

// The manifest starts out empty rather than null, and load() replaces it only with one that was
// read successfully, so the other methods use manifest_ without a null check.
QELDCollectionStore::QELDCollectionStore(std::string collectionIdentifier, std::optional<KQUUID> deviceUUID,
                                         std::string storeDirectory)
    : QELDStoreBase(kNames, std::move(collectionIdentifier), deviceUUID, std::move(storeDirectory)),
      manifest_(QELDCollectionManifest::emptyManifest()) {}

// Queued blocks capture this strong reference, which keeps the store alive until they have run. It
// needs the store to be owned by a shared_ptr already, as initWithCollectionIdentifierDeviceUUID
// arranges.
QELDCollectionStoreRef QELDCollectionStore::self() {
    return std::static_pointer_cast<QELDCollectionStore>(shared_from_this());
}

QELDCollectionStoreRef QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(
    const std::string& collectionIdentifier, const std::optional<KQUUID>& deviceUUID) {
    if (!acceptsCollectionIdentifier("store", collectionIdentifier, deviceUUID)) return nullptr;
    QELDCollectionStoreRef store(new QELDCollectionStore(
        collectionIdentifier, deviceUUID, qeld::storeDirectory(storesRootDirectory(), collectionIdentifier, deviceUUID)));
    // Runs before anyone else holds the store, which is why load() can set the fields without
    // going through the store's queue. A rejected identifier has returned nullptr by then, with no
    // directory touched.
    store->load();
    return store;
}

void QELDCollectionStore::load() {
    // Only the presence of this marker counts, not its content. markInitialSetupComplete() writes
    // it.
    initialSetupComplete_ = files()->fileExistsAtPath(path("setup-complete"));
    creationQueue()->sync([&] {
        // A store that was never marked complete may hold a half-made collection, so its directory
        // is wiped and setup starts again from nothing. This has to come before the directories
        // are created and before any state file below is read, or leftovers would be loaded.
        if (!initialSetupComplete_) files()->removeItemAtPath(storeDirectory());
        files()->createDirectoryAtPath(storeDirectory(), true, {});
        files()->createDirectoryAtPath(path("Faces"), true, {});
        files()->createDirectoryAtPath(path("Resources"), true, {});
    });
    seqId_ = readDecimal(path("sequence-id.string"));
    // A null result means a malformed entry; the empty manifest from the constructor then stays in
    // place.
    if (auto manifest = QELDCollectionManifest::initWithContentsOfFile(path("manifest.plist"))) manifest_ = manifest;
    if (auto text = readString(path("selected-uuid.string"))) {
        // Text that is no UUID leaves selectedUUID_ empty, so the store opens with no selection
        // and only a log line.
        selectedUUID_ = KQUUID::initWithUUIDString(*text);
        if (!selectedUUID_) {
            KQLogDefault(logIO(), "Error reading selected UUID at path %@: string could not be converted to UUID: %@",
                         path("selected-uuid.string"), *text);
        }
    }
    // Maps the text of a removed face's UUID to the sequence number of its removal. Playback uses
    // the table to tell an observer about faces that have no folder left to hold a record.
    KQValue removals = KQPlist::read(path("deleted.plist"));
    if (removals.isDictionary()) {
        try {
            QELValidateDictionary(removals, {QELValueClass::String}, {QELValueClass::Number});
            for (const auto& [key, value] : removals.dictionaryValue()) {
                auto uuid = KQUUID::initWithUUIDString(key.stringValue());
                if (!uuid) {
                    throw KQException(KQInvalidUnarchiveOperationException,
                                      KQFormat("string could not be converted to UUID: %@", key.stringValue()));
                }
                removals_[*uuid] = value.unsignedValue();
            }
        } catch (const KQException& exception) {
            KQLogError(logIO(), "Unable to read removals dictionary at path %@: %@", path("deleted.plist"),
                       exception.reason());
            // Entries read before the malformed one are dropped too, so the table is either
            // complete or empty.
            removals_.clear();
        }
    }
    KQLogDefault(logStore(), "store<%@> created with setupComplete: %@, seqId: %@, manifest: %@", logPrefix(),
                 initialSetupComplete_ ? "yes" : "no", std::to_string(seqId_), manifest_->description());
}

std::string QELDCollectionStore::logPrefix() const { return collectionIdentifier() + "," + uuidText(deviceUUID()); }

std::string QELDCollectionStore::logPrefixWithSeqId() const { return logPrefix() + "," + std::to_string(seqId_); }

// ---- queues -------------------------------------------------------------------

void QELDCollectionStore::flushWithObserverCallback(std::function<void()> block) {
    auto me = self();
    // Goes through the store's queue first and only then to the observer queue. That way the block
    // is posted behind the notifications of changes that were queued before this call.
    _onQueue_async([me, block = std::move(block)]() mutable { me->_onObserverQueue_async(std::move(block)); });
}

void QELDCollectionStore::flushAndComputeValidationHashWithObserverCallback(
    std::function<void(const std::string&)> block) {
    auto me = self();
    // The hash is computed on the store's queue, where the state it reads does not change under
    // it; only the finished string moves to the observer queue.
    _onQueue_async([me, block = std::move(block)] {
        std::string hash = me->_queue_computeValidationHash();
        me->_onObserverQueue_async([block, hash] { block(hash); });
    });
}

std::vector<std::shared_ptr<QELDCollectionStoreObserver>> QELDCollectionStore::liveObservers() {
    return observers_.allObjects();
}

// ---- simple state ---------------------------------------------------------------

void QELDCollectionStore::addObserver(const std::shared_ptr<QELDCollectionStoreObserver>& observer) {
    auto me = self();
    // Held weakly so that waiting in the queue does not extend the observer's life.
    // addObserverWithSeqId() holds it strongly instead, since its block has messages to send to
    // it.
    std::weak_ptr<QELDCollectionStoreObserver> weak = observer;
    _onQueue_async([me, weak] {
        me->observers_.add(weak.lock());
    });
}

void QELDCollectionStore::removeObserver(const std::shared_ptr<QELDCollectionStoreObserver>& observer) {
    // Waits for the removal, so later changes no longer pick this observer. Notifications already
    // posted hold their own strong reference and can still reach it after this returns.
    queue_->sync([&] { observers_.remove(observer); });
}

void QELDCollectionStore::clearSyncObserver() {
    // Blocks already posted carry their own copy of the sync observer, so one more call may arrive
    // after this returns.
    queue_->sync([&] { syncObserver_.reset(); });
}

void QELDCollectionStore::setVersion(float version) {
    auto me = self();
    _onQueue_async([me, version] {
        KQLogDefault(logStore(), "store<%@> set version: %f", me->logPrefix(), version);
        me->_queue_writeVersion(version);
    });
}

std::optional<std::string> QELDCollectionStore::buildVersion() {
    std::optional<std::string> value;
    queue_->sync([&] { value = readString(path("build-version.string")); });
    return value;
}

void QELDCollectionStore::setBuildVersion(const std::string& buildVersion) {
    auto me = self();
    _onQueue_async([me, buildVersion] {
        KQLogDefault(logStore(), "store<%@> set build version: %@", me->logPrefix(), buildVersion);
        writeText(me->path("build-version.string"), buildVersion);
    });
}

bool QELDCollectionStore::isBuildVersionOutdated() {
    auto stored = buildVersion();
    // A store with no recorded build version counts as outdated, the same as one whose text
    // differs from the running build.
    return !stored || *stored != QELBuildVersion();
}

bool QELDCollectionStore::refusesToDeleteLastFace() {
    bool value = false;
    queue_->sync([&] { value = refusesToDeleteLastFace_; });
    return value;
}

void QELDCollectionStore::setRefusesToDeleteLastFace(bool refuses) {
    auto me = self();
    _onQueue_async([me, refuses] { me->refusesToDeleteLastFace_ = refuses; });
}

bool QELDCollectionStore::isInitialSetupComplete() {
    bool value = false;
    queue_->sync([&] { value = initialSetupComplete_; });
    return value;
}

void QELDCollectionStore::markInitialSetupComplete() {
    auto me = self();
    _onQueue_async([me] {
        KQLogDefault(logStore(), "store<%@> mark initial setup complete", me->logPrefix());
        // The marker is written at most once per store object; a second call only logs.
        if (me->initialSetupComplete_) return;
        me->initialSetupComplete_ = true;
        writeText(me->path("setup-complete"), "");
    });
}

bool QELDCollectionStore::isEmpty() {
    bool value = true;
    queue_->sync([&] { value = _queue_isEmpty(); });
    return value;
}

std::vector<KQUUID> QELDCollectionStore::orderedUUIDs() {
    std::vector<KQUUID> value;
    queue_->sync([&] { value = manifest_->orderedUUIDs(); });
    return value;
}

std::optional<KQUUID> QELDCollectionStore::selectedUUID() {
    std::optional<KQUUID> value;
    queue_->sync([&] { value = selectedUUID_; });
    return value;
}

int64_t QELDCollectionStore::faceStyleForUUID(const KQUUID& uuid) {
    int64_t value = -1;
    queue_->sync([&] { value = manifest_->faceStyleForUUID(uuid); });
    return value;
}

std::shared_ptr<QELFace> QELDCollectionStore::faceForUUID(const std::optional<KQUUID>& uuid) {
    std::shared_ptr<QELFace> value;
    queue_->sync([&] {
        // The cached face is shared by later reads and changes, so the caller gets a copy. Editing
        // that copy does not alter the store.
        if (auto face = _queue_faceForUUID(uuid)) value = face->copyFace();
    });
    return value;
}

std::shared_ptr<QELFace> QELDCollectionStore::faceForMigrationForUUID(const std::optional<KQUUID>& uuid) {
    if (!uuid) return nullptr;
    std::shared_ptr<QELFace> value;
    // Reads from disk past the cache and does not put the result into it: a face decoded with the
    // migration flag must not be handed out later as an ordinary one. As nobody else holds the
    // object, it needs no copy.
    queue_->sync([&] { value = readFace(*uuid, true); });
    return value;
}

uint64_t QELDCollectionStore::seqId() {
    uint64_t value = 0;
    queue_->sync([&] { value = seqId_; });
    return value;
}

// ---- faces on disk ----------------------------------------------------------------

std::shared_ptr<QELFace> QELDCollectionStore::readFace(const KQUUID& uuid, bool forMigration) {
    // No face.json gives nullptr without a log line, while a file that is there but cannot be
    // decoded is logged below.
    auto data = files()->contentsAtPath(faceDirectory(uuid) + "/face.json");
    if (!data) return nullptr;
    KQErrorRef error;
    KQValue json = KQJSON::valueWithData(*data, &error);
    std::shared_ptr<QELFace> face;
    try {
        // Unparsable JSON is turned into an exception so that it shares the logging and the
        // nullptr result with a face the decoder rejects.
        if (json.isNil()) throw KQException(KQInvalidArgumentException, error ? error->description() : "malformed JSON");
        // A store made for a device decodes its faces against that device; one without a device
        // UUID uses the current device.
        auto device = deviceUUID() ? ZLVDevice::deviceForVXDeviceUUID(*deviceUUID()) : ZLVDevice::currentDevice();
        face = QELFace::faceWithJSONObjectRepresentation(json, device, forMigration);
    } catch (const KQException& exception) {
        KQLogError(logIO(), "Unable to extract face from JSON object. Error = %@. JSON object = %@", exception.reason(),
                   json);
        return nullptr;
    }
    // The directory is taken from the link in the face's folder, so replacing the link is enough
    // to change it and face.json need not be rewritten.
    face->setResourceDirectory(resourceLinkDestination(uuid));
    return face;
}

void QELDCollectionStore::writeFace(const QELFace& face, const KQUUID& uuid) {
    KQErrorRef error;
    auto data = KQJSON::dataWithValue(face.JSONObjectRepresentation(), &error);
    std::string file = faceDirectory(uuid) + "/face.json";
    if (!data) {
        KQLogError(logIO(), "Unable to encode face for %@: %@", file, error ? error->description() : std::string());
        // Returning before the write leaves an earlier face.json as it was when the new face
        // cannot be encoded.
        return;
    }
    writeData(file, *data);
}

void QELDCollectionStore::writeManifest() {
    if (!manifest_->writeToFileAtomically(path("manifest.plist"), true)) {
        KQLogError(logIO(), "Unable to write %@", path("manifest.plist"));
    }
}

void QELDCollectionStore::writeRecord(std::string_view file, uint64_t value) {
    writeText(std::string(file), std::to_string(value));
}

void QELDCollectionStore::writeRemovals() {
    // In demo mode the table lives in memory only, so removals are not carried over to the next
    // time the store is opened.
    if (UXApplication::sharedApplication()->isRunningInStoreDemoMode()) {
        KQLogDefault(logIO(), "Not executing _WriteRemovals as we are in demo mode and have no companion");
        return;
    }
    KQDictionary table;
    for (const auto& [uuid, number] : removals_) table.set(uuid.UUIDString(), number);
    if (!KQPlist::write(table, path("deleted.plist"), KQPlistFormat::XML)) {
        KQLogError(logIO(), "Unable to write %@", path("deleted.plist"));
    }
}

std::optional<std::string> QELDCollectionStore::resourceLinkDestination(const KQUUID& uuid) {
    return files()->destinationOfSymbolicLinkAtPath(faceDirectory(uuid) + "/Resources");
}

bool QELDCollectionStore::isStoredResourceDirectory(const std::optional<std::string>& directory) const {
    if (!directory) return false;
    // The trailing slash matters. Without it a sibling such as "ResourcesOld/x" would match the
    // prefix, and so would the Resources directory itself. What follows the slash must then pass
    // as a folder name.
    std::string prefix = path("Resources") + "/";
    if (!directory->starts_with(prefix)) return false;
    std::string name = directory->substr(prefix.size());
    return QELDCollectionStore::isValidCollectionIdentifier(name);
}

void QELDCollectionStore::deleteStoredResourceDirectory(const std::optional<std::string>& directory) {
    if (!directory) return;
    // A face's directory can come from a link on disk or from a caller, so the path is checked
    // before a recursive-looking delete; one outside the store's Resources directory is logged and
    // left alone.
    if (!isStoredResourceDirectory(directory)) {
        KQLogError(logIO(), "Not removing resource directory outside the store: %@", *directory);
        return;
    }
    removeLogged(*directory);
}

std::optional<std::string> QELDCollectionStore::storeResourceDirectory(const KQUUID& uuid,
                                                                       const std::optional<std::string>& source,
                                                                       bool* copyFailed) {
    *copyFailed = false;
    std::optional<std::string> stored;
    if (source) {
        // Each copy gets a fresh random name, even when the face already has a directory. The old
        // copy therefore stays intact for observers that still read it, and the caller decides
        // when it goes.
        std::string destination = path("Resources") + "/" + KQUUID::random().UUIDString();
        KQErrorRef error;
        if (files()->copyItemAtPath(*source, destination, &error)) {
            stored = destination;
        } else {
            KQLogError(logIO(), "Unable to copy resource directory %@ to %@: %@", *source, destination,
                       error ? error->description() : std::string());
            // Clears away whatever part of the copy was made. The return just below comes before
            // the link is touched, so after a failed copy the face still points at its previous
            // directory.
            files()->removeItemAtPath(destination);
            *copyFailed = true;
            return std::nullopt;
        }
    }
    std::string link = faceDirectory(uuid) + "/Resources";
    // The old link has to go first because a symbolic link cannot be created over an existing
    // path. When there is no source this is the whole job: the face ends up with no link and the
    // result is empty.
    removeLogged(link);
    if (stored) {
        KQErrorRef error;
        if (!files()->createSymbolicLinkAtPath(link, *stored, &error)) {
            KQLogError(logIO(), "Unable to link %@: %@", link, error ? error->description() : std::string());
        }
    }
    return stored;
}

// ---- faces in memory --------------------------------------------------------------

std::shared_ptr<QELFace> QELDCollectionStore::_queue_faceForUUID(const std::optional<KQUUID>& uuid) {
    // Returns the cached object itself, not a copy, so code that passes it outside the store
    // copies it first. A face that could not be read is not remembered as missing; the next call
    // tries the disk again.
    if (!uuid) return nullptr;
    auto it = facesByUUID_.find(*uuid);
    if (it != facesByUUID_.end()) return it->second;
    auto face = readFace(*uuid, false);
    if (face) facesByUUID_[*uuid] = face;
    return face;
}

bool QELDCollectionStore::_queue_isEmptyExceptForUUID(const std::optional<KQUUID>& except) {
    for (const auto& uuid : manifest_->orderedUUIDs()) {
        if (QELEqualObjects(std::optional<KQUUID>(uuid), except)) continue;
        // A UUID that is listed but whose face cannot be read does not count as a face. With [A,
        // B] listed, B unreadable and A excepted, the store is reported as empty.
        if (_queue_faceForUUID(uuid)) return false;
    }
    return true;
}

QELDFacesByUUID QELDCollectionStore::_queue_copyAllFacesByUUID() {
    QELDFacesByUUID faces;
    for (const auto& uuid : manifest_->orderedUUIDs()) {
        // Unreadable faces are left out, so the map can have fewer entries than the order that is
        // sent along with it.
        if (auto face = _queue_faceForUUID(uuid)) faces[uuid] = face->copyFace();
    }
    return faces;
}

void QELDCollectionStore::_queue_incrementSeqId() {
    // Unsigned addition wraps to 0 after the largest value, which QELDSeqIdPrecedes allows for.
    // The new number is written out before the caller stores it in a record, so a record is not
    // written ahead of the counter.
    seqId_ += 1;
    writeRecord(path("sequence-id.string"), seqId_);
}

void QELDCollectionStore::_queue_clearRemovalsThroughSeqId(std::optional<uint64_t> seqId) {
    uint64_t through = seqId.value_or(0);
    size_t before = removals_.size();
    // Keeps only removals later than the given number. With A removed at 4 and B at 7, clearing
    // through 5 drops A and keeps B; an entry equal to the number is dropped as well. No number
    // counts as 0.
    std::erase_if(removals_, [&](const auto& entry) { return !QELDSeqIdPrecedes(through, entry.second); });
    if (removals_.size() != before) writeRemovals();
}

// ---- changes ----------------------------------------------------------------------

bool QELDCollectionStore::_queue_addFaceForUUID(const std::shared_ptr<QELFace>& face, const KQUUID& uuid) {
    if (!face) {
        KQLogDefault(logStore(), "<%@> ignoring attempt to add nil face for UUID: %@", logPrefix(), uuid);
        return false;
    }
    // The manifest decides whether the face is new. When it already holds a style for this UUID,
    // nothing is written, the sequence number stays and the caller sends no notification.
    if (!manifest_->addUUIDWithFaceStyle(uuid, face->faceStyle())) {
        KQLogDefault(logStore(), "<%@> did not add face (because face already present) for UUID: %@", logPrefix(),
                     uuid);
        return false;
    }
    // The folder must exist before face.json, the Resources link and the sequence record are put
    // into it.
    createDirectoryLogged(faceDirectory(uuid));
    writeFace(*face, uuid);
    writeManifest();
    bool copyFailed = false;
    // Changes the caller's face object too: from here on it names the store's copy of the
    // resources, so the copies made for the cache and the notification name it as well. If copying
    // failed, the face is added without a directory.
    face->setResourceDirectory(storeResourceDirectory(uuid, face->resourceDirectory(), &copyFailed));
    facesByUUID_[uuid] = face->copyFace();
    _queue_incrementSeqId();
    writeRecord(faceDirectory(uuid) + "/added-sequence-id.string", seqId_);
    KQLogDefault(logStore(), "<%@> add face for UUID %@: %@", logPrefixWithSeqId(), uuid, face->description());
    return true;
}

bool QELDCollectionStore::_queue_setSelectedUUID(const std::optional<KQUUID>& uuid) {
    // Selecting what is already selected uses up no sequence number, so observers are not told of
    // a change that did not happen.
    if (QELEqualObjects(uuid, selectedUUID_)) {
        KQLogDefault(logStore(), "<%@> ignoring attempt to select already-selected UUID %@", logPrefix(),
                     uuidText(uuid));
        return false;
    }
    selectedUUID_ = uuid;
    if (uuid) {
        writeText(path("selected-uuid.string"), uuid->UUIDString());
    } else {
        // No selection is stored as no file, which load() reads back as an empty selectedUUID_.
        removeLogged(path("selected-uuid.string"));
    }
    _queue_incrementSeqId();
    writeRecord(path("selected-uuid-sequence-id.string"), seqId_);
    KQLogDefault(logStore(), "<%@> set selected UUID: %@", logPrefixWithSeqId(), uuidText(uuid));
    return true;
}

bool QELDCollectionStore::_queue_setOrderedUUIDs(const std::vector<KQUUID>& uuids) {
    // Compares the merged order, not the argument: a list that leaves out only trailing entries
    // changes nothing and is ignored.
    if (!manifest_->updateOrderWithUUIDs(uuids)) {
        KQLogDefault(logStore(), "<%@> ignoring reorder request that would not change face order", logPrefix());
        return false;
    }
    writeManifest();
    _queue_incrementSeqId();
    writeRecord(path("manifest-sequence-id.string"), seqId_);
    KQLogDefault(logStore(), "<%@> set ordered UUIDs (first uuid = %@)", logPrefixWithSeqId(),
                 uuidText(uuids.empty() ? std::nullopt : std::optional<KQUUID>(uuids.front())));
    return true;
}

void QELDCollectionStore::_setOrderedUUIDsSkipSyncObserver(const std::vector<KQUUID>& uuids, bool skip) {
    auto me = self();
    _onQueue_async([me, uuids, skip] {
        if (me->_queue_setOrderedUUIDs(uuids)) {
            // Sends the order from the manifest rather than the caller's list, because entries the
            // caller left out have been appended to it.
            me->_queue_notifyDidUpdateOrderedUUIDsSkipSyncObserver(me->manifest_->orderedUUIDs(), skip);
        }
    });
}

void QELDCollectionStore::_setSelectedUUIDSkipSyncObserver(const std::optional<KQUUID>& uuid, bool skip) {
    auto me = self();
    _onQueue_async([me, uuid, skip] {
        if (me->_queue_setSelectedUUID(uuid)) me->_queue_notifyDidUpdateSelectedUUIDSkipSyncObserver(uuid, skip);
    });
}

void QELDCollectionStore::_addFaceForUUIDSkipSyncObserver(const std::shared_ptr<QELFace>& face, const KQUUID& uuid,
                                                          bool skip) {
    auto me = self();
    _onQueue_async([me, face, uuid, skip] {
        if (me->_queue_addFaceForUUID(face, uuid)) {
            // The face given by the caller now carries the stored resource directory, and
            // observers get a separate copy of it.
            me->_queue_notifyDidAddFaceForUUIDSkipSyncObserver(face->copyFace(), uuid, skip);
        }
    });
}

void QELDCollectionStore::_updateFaceForUUIDWithConfigurationSkipSyncObserver(
    const KQUUID& uuid, const std::shared_ptr<QELFaceConfiguration>& configuration, bool skip) {
    auto me = self();
    _onQueue_async([me, uuid, configuration, skip] {
        auto face = me->_queue_faceForUUID(uuid);
        // The configuration is applied to the cached face in place. When applyConfiguration()
        // returns false, nothing is written, numbered or announced.
        if (!face || !configuration || !face->applyConfiguration(*configuration)) return;
        me->writeFace(*face, uuid);
        me->_queue_incrementSeqId();
        me->writeRecord(me->faceDirectory(uuid) + "/configuration-sequence-id.string", me->seqId_);
        KQLogDefault(logStore(), "<%@> update face for UUID %@: configuration = %@", me->logPrefixWithSeqId(), uuid,
                     configuration->description());
        me->_queue_notifyDidUpdateFaceForUUIDWithConfigurationSkipSyncObserver(uuid, configuration->copyConfiguration(),
                                                                              skip);
    });
}

void QELDCollectionStore::_updateFaceForUUIDWithResourceDirectorySkipSyncObserver(
    const KQUUID& uuid, const std::optional<std::string>& resourceDirectory, bool skip) {
    auto me = self();
    _onQueue_async([me, uuid, resourceDirectory, skip] {
        auto face = me->_queue_faceForUUID(uuid);
        if (!face) return;
        // Read before storeResourceDirectory() replaces the link and before the face is changed,
        // since afterwards nothing would name the old directory any more.
        std::optional<std::string> old = face->resourceDirectory();
        bool copyFailed = false;
        auto stored = me->storeResourceDirectory(uuid, resourceDirectory, &copyFailed);
        std::optional<std::string> toDelete;
        if (copyFailed) {
            // The face keeps what it had; nothing is deleted.
            stored = old;
        } else {
            // Set only when the replacement worked, including a replacement by nothing. The
            // directory itself goes later, in the completion below, once observers have
            // acknowledged that they moved to the new one.
            toDelete = old;
        }
        face->setResourceDirectory(stored);
        me->_queue_incrementSeqId();
        me->writeRecord(me->faceDirectory(uuid) + "/resources-sequence-id.string", me->seqId_);
        KQLogDefault(logStore(), "<%@> update face for UUID %@: new resource directory = %@", me->logPrefixWithSeqId(),
                     uuid, stored.value_or("(null)"));
        me->_queue_notifyDidUpdateFaceForUUIDWithResourceDirectorySkipSyncObserverCompletion(
            uuid, stored, skip, [me, toDelete] { me->deleteStoredResourceDirectory(toDelete); });
    });
}

void QELDCollectionStore::_upgradeFaceForUUIDSkipSyncObserver(const std::shared_ptr<QELFace>& face, const KQUUID& uuid,
                                                              bool skip) {
    auto me = self();
    _onQueue_async([me, face, uuid, skip] {
        if (!face) return;
        createDirectoryLogged(me->faceDirectory(uuid));
        me->writeFace(*face, uuid);
        // Drops the cached face so the next lookup reads the new face.json. That read also picks
        // up the Resources link, which an upgrade leaves in place.
        me->facesByUUID_.erase(uuid);
        me->_queue_incrementSeqId();
        me->writeRecord(me->faceDirectory(uuid) + "/upgrade-sequence-id.string", me->seqId_);
        KQLogDefault(logStore(), "<%@> upgrade face for UUID %@", me->logPrefixWithSeqId(), uuid);
        me->_queue_notifyDidUpgradeFaceForUUIDSkipSyncObserver(face, uuid, skip);
    });
}

void QELDCollectionStore::_removeFaceForUUIDSkipSyncObserver(const KQUUID& uuid, bool skip) {
    auto me = self();
    _onQueue_async([me, uuid, skip] {
        if (me->refusesToDeleteLastFace_ && me->_queue_isEmptyExceptForUUID(uuid)) {
            // The removal is refused, and observers are told that the face was added, with the
            // current number because nothing changed. The skip flag is false here even if the
            // request came in with true, so the sync observer hears of it as well and can put the
            // face back on its side.
            me->_queue_notifyDidAddFaceForUUIDSkipSyncObserver(me->_queue_faceForUUID(uuid), uuid, false);
            return;
        }
        // The style is looked up before removeUUID() forgets it, because the notification reports
        // the style of the face that went away.
        int64_t style = me->manifest_->faceStyleForUUID(uuid);
        if (!me->manifest_->removeUUID(uuid)) return;
        // The link lives inside the face's folder, so its destination must be read before that
        // folder is removed.
        auto resources = me->resourceLinkDestination(uuid);
        me->facesByUUID_.erase(uuid);
        removeLogged(me->faceDirectory(uuid));
        me->writeManifest();
        me->_queue_incrementSeqId();
        me->writeRecord(me->path("last-delete-sequence-id.string"), me->seqId_);
        // The same number goes into the last-delete record and the table. The first tells an
        // ordinary observer whether it has missed a removal, and the second tells the sync
        // observer which faces went.
        me->removals_[uuid] = me->seqId_;
        me->writeRemovals();
        KQLogDefault(logStore(), "<%@> remove face for UUID %@", me->logPrefixWithSeqId(), uuid);
        // The resource copy outlives the face's folder until the observers involved have
        // acknowledged, because they may still be reading from it.
        me->_queue_notifyDidRemoveFaceOfStyleForUUIDSkipSyncObserverCompletion(
            style, uuid, skip, [me, resources] { me->deleteStoredResourceDirectory(resources); });
    });
}

// The plain mutators and the withoutNotifyingSyncObserver group below run the same code and differ
// only in the skip flag. With false, the sync observer is told like any other observer.
void QELDCollectionStore::setOrderedUUIDs(const std::vector<KQUUID>& uuids) { _setOrderedUUIDsSkipSyncObserver(uuids, false); }
void QELDCollectionStore::setSelectedUUID(const std::optional<KQUUID>& uuid) { _setSelectedUUIDSkipSyncObserver(uuid, false); }
void QELDCollectionStore::addFaceForUUID(const std::shared_ptr<QELFace>& face, const KQUUID& uuid) {
    _addFaceForUUIDSkipSyncObserver(face, uuid, false);
}
void QELDCollectionStore::updateFaceForUUIDWithConfiguration(const KQUUID& uuid,
                                                             const std::shared_ptr<QELFaceConfiguration>& configuration) {
    _updateFaceForUUIDWithConfigurationSkipSyncObserver(uuid, configuration, false);
}
void QELDCollectionStore::updateFaceForUUIDWithResourceDirectory(const KQUUID& uuid,
                                                                 const std::optional<std::string>& resourceDirectory) {
    _updateFaceForUUIDWithResourceDirectorySkipSyncObserver(uuid, resourceDirectory, false);
}
void QELDCollectionStore::upgradeFaceForUUID(const std::shared_ptr<QELFace>& face, const KQUUID& uuid) {
    _upgradeFaceForUUIDSkipSyncObserver(face, uuid, false);
}
void QELDCollectionStore::removeFaceForUUID(const KQUUID& uuid) { _removeFaceForUUIDSkipSyncObserver(uuid, false); }

// With the flag true the sync observer does not get the change itself, only the sequence number it
// was given. It can thus keep its number current for changes it made, without sending them back
// where they came from.
void QELDCollectionStore::withoutNotifyingSyncObserverSetOrderedUUIDs(const std::vector<KQUUID>& uuids) {
    _setOrderedUUIDsSkipSyncObserver(uuids, true);
}
void QELDCollectionStore::withoutNotifyingSyncObserverSetSelectedUUID(const std::optional<KQUUID>& uuid) {
    _setSelectedUUIDSkipSyncObserver(uuid, true);
}
void QELDCollectionStore::withoutNotifyingSyncObserverAddFaceForUUID(const std::shared_ptr<QELFace>& face,
                                                                     const KQUUID& uuid) {
    _addFaceForUUIDSkipSyncObserver(face, uuid, true);
}
void QELDCollectionStore::withoutNotifyingSyncObserverUpdateFaceForUUIDWithConfiguration(
    const KQUUID& uuid, const std::shared_ptr<QELFaceConfiguration>& configuration) {
    _updateFaceForUUIDWithConfigurationSkipSyncObserver(uuid, configuration, true);
}
void QELDCollectionStore::withoutNotifyingSyncObserverUpdateFaceForUUIDWithResourceDirectory(
    const KQUUID& uuid, const std::optional<std::string>& resourceDirectory) {
    _updateFaceForUUIDWithResourceDirectorySkipSyncObserver(uuid, resourceDirectory, true);
}
void QELDCollectionStore::withoutNotifyingSyncObserverUpgradeFaceForUUID(const std::shared_ptr<QELFace>& face,
                                                                         const KQUUID& uuid) {
    _upgradeFaceForUUIDSkipSyncObserver(face, uuid, true);
}
void QELDCollectionStore::withoutNotifyingSyncObserverRemoveFaceForUUID(const KQUUID& uuid) {
    _removeFaceForUUIDSkipSyncObserver(uuid, true);
}

// ---- notifying ----------------------------------------------------------------------

void QELDCollectionStore::_queue_notifyPlain(bool skip, PlainCall call) {
    auto me = self();
    // Captured now because seqId_ may have moved on by the time the block runs on the observer
    // queue; the sync observer is captured for the same reason.
    uint64_t seq = seqId_;
    auto sync = syncObserver_;
    _onObserverQueue_async([me, sync, skip, seq, call] {
        if (!sync) return;
        if (skip) {
            sync->collectionStoreDidSuppressNotificationForSeqId(me, seq);
        } else {
            call(*sync);
        }
    });
    // One block is posted per observer, after the sync observer's. Each block holds its observer
    // strongly, so the observer lives until its call has been made.
    for (const auto& observer : liveObservers()) {
        _onObserverQueue_async([observer, call] { call(*observer); });
    }
}

void QELDCollectionStore::_queue_notifyAcknowledged(bool skip, AcknowledgedCall call, std::function<void()> completion) {
    auto me = self();
    uint64_t seq = seqId_;
    auto group = KQGroup::create();
    if (auto sync = syncObserver_) {
        // A suppressed sync observer does not enter the group: it receives only a number and has
        // nothing to acknowledge.
        if (skip) {
            _onObserverQueue_async([me, sync, seq] { sync->collectionStoreDidSuppressNotificationForSeqId(me, seq); });
        } else {
            // Entering happens before the block is posted. If it happened inside the block, the
            // group could look empty and run the completion before the observer had been called.
            group->enter();
            auto acknowledge = leaveOnce(group);
            _onObserverQueue_async([sync, call, acknowledge] { call(*sync, acknowledge); });
        }
    }
    for (const auto& observer : liveObservers()) {
        group->enter();
        auto acknowledge = leaveOnce(group);
        _onObserverQueue_async([observer, call, acknowledge] { call(*observer, acknowledge); });
    }
    // With no one in the group nothing holds the completion back. Otherwise an observer that does
    // not acknowledge delays it, and with it the deletion of old resources. It runs on the store's
    // queue because it changes the store's files.
    group->notify(queue_, std::move(completion));
}

void QELDCollectionStore::_queue_notifyDidUpdateSelectedUUIDSkipSyncObserver(const std::optional<KQUUID>& uuid, bool skip) {
    auto me = self();
    // Held by the lambda so that observers get the number belonging to this change, whatever has
    // been changed since. The sibling methods below do the same.
    uint64_t seq = seqId_;
    _queue_notifyPlain(skip, [me, uuid, seq](QELDCollectionStoreObserver& o) {
        o.collectionStoreDidUpdateSelectedUUIDSeqId(me, uuid, seq);
    });
}

void QELDCollectionStore::_queue_notifyDidUpdateOrderedUUIDsSkipSyncObserver(const std::vector<KQUUID>& uuids, bool skip) {
    auto me = self();
    uint64_t seq = seqId_;
    _queue_notifyPlain(skip, [me, uuids, seq](QELDCollectionStoreObserver& o) {
        o.collectionStoreDidUpdateOrderedUUIDsSeqId(me, uuids, seq);
    });
}

void QELDCollectionStore::_queue_notifyDidUpdateFaceForUUIDWithConfigurationSkipSyncObserver(
    const KQUUID& uuid, const std::shared_ptr<QELFaceConfiguration>& configuration, bool skip) {
    auto me = self();
    uint64_t seq = seqId_;
    _queue_notifyPlain(skip, [me, uuid, configuration, seq](QELDCollectionStoreObserver& o) {
        o.collectionStoreDidUpdateFaceForUUIDWithConfigurationSeqId(me, uuid, configuration, seq);
    });
}

void QELDCollectionStore::_queue_notifyDidUpgradeFaceForUUIDSkipSyncObserver(const std::shared_ptr<QELFace>& face,
                                                                            const KQUUID& uuid, bool skip) {
    auto me = self();
    uint64_t seq = seqId_;
    _queue_notifyPlain(skip, [me, face, uuid, seq](QELDCollectionStoreObserver& o) {
        o.collectionStoreDidUpgradeFaceForUUIDSeqId(me, face, uuid, seq);
    });
}

void QELDCollectionStore::_queue_notifyDidAddFaceForUUIDSkipSyncObserver(const std::shared_ptr<QELFace>& face,
                                                                        const KQUUID& uuid, bool skip) {
    auto me = self();
    uint64_t seq = seqId_;
    _queue_notifyPlain(skip, [me, face, uuid, seq](QELDCollectionStoreObserver& o) {
        o.collectionStoreDidAddFaceForUUIDSeqId(me, face, uuid, seq);
    });
}

void QELDCollectionStore::_queue_notifyDidUpdateFaceForUUIDWithResourceDirectorySkipSyncObserverCompletion(
    const KQUUID& uuid, const std::optional<std::string>& resourceDirectory, bool skip, std::function<void()> completion) {
    auto me = self();
    uint64_t seq = seqId_;
    _queue_notifyAcknowledged(
        skip,
        [me, uuid, resourceDirectory, seq](QELDCollectionStoreObserver& o, QELDAcknowledge acknowledge) {
            o.collectionStoreDidUpdateFaceForUUIDWithResourceDirectorySeqIdAcknowledge(me, uuid, resourceDirectory, seq,
                                                                                       acknowledge);
        },
        std::move(completion));
}

void QELDCollectionStore::_queue_notifyDidRemoveFaceOfStyleForUUIDSkipSyncObserverCompletion(
    int64_t faceStyle, const KQUUID& uuid, bool skip, std::function<void()> completion) {
    auto me = self();
    uint64_t seq = seqId_;
    _queue_notifyAcknowledged(
        skip,
        [me, faceStyle, uuid, seq](QELDCollectionStoreObserver& o, QELDAcknowledge acknowledge) {
            o.collectionStoreDidRemoveFaceOfStyleForUUIDSeqIdAcknowledge(me, faceStyle, uuid, seq, acknowledge);
        },
        std::move(completion));
}

// ---- attaching observers ------------------------------------------------------------

void QELDCollectionStore::addObserverWithSeqId(const std::shared_ptr<QELDCollectionStoreObserver>& observer,
                                               std::optional<uint64_t> seqId) {
    auto me = self();
    _onQueue_async([me, observer, seqId] {
        if (!observer) return;
        me->observers_.add(observer);
        // Four cases follow. With the store at 12 and the last removal at 9, an observer without a
        // number gets everything, one at 12 gets nothing, one at 7 gets everything, and one at 10
        // gets only changes 11 and 12.
        if (!seqId) {
            me->_queue_loadFullCollectionForObserverCompletion(observer, nullptr);
        } else if (*seqId == me->seqId_) {
            // The last-delete record is consulted because the removal table may have been
            // shortened for the sync observer. An ordinary observer that missed a removal could
            // then not be told about it by playback, so it loads the full collection.
            return;
        } else if (QELDSeqIdPrecedes(*seqId, readDecimal(me->path("last-delete-sequence-id.string")))) {
            me->_queue_loadFullCollectionForObserverCompletion(observer, nullptr);
        } else {
            me->_queue_playbackChangesForObserverFromSeqId(observer, *seqId);
        }
    });
}

void QELDCollectionStore::setSyncObserverWithSeqId(const std::shared_ptr<QELDCollectionStoreSyncObserver>& syncObserver,
                                                   std::optional<uint64_t> seqId) {
    // Synchronous, so when this returns the sync observer is in place and its first messages are
    // posted. A null observer replaces the old one and gets no messages, but the removal table is
    // still trimmed.
    queue_->sync([&] {
        syncObserver_ = syncObserver;
        if (syncObserver) {
            if (!seqId) {
                _queue_loadFullCollectionForObserverCompletion(syncObserver, nullptr);
            } else if (*seqId != seqId_) {
                // Played back without the last-delete test, since the removal table is kept for
                // the sync observer until it reports a number that covers an entry.
                _queue_playbackChangesForObserverFromSeqId(syncObserver, *seqId);
            }
        }
        // Only removals at or before the observer's number are dropped, which it already knows of;
        // later ones stay in case it returns with the same number.
        _queue_clearRemovalsThroughSeqId(seqId);
    });
}

void QELDCollectionStore::_queue_loadFullCollectionForObserverCompletion(
    const std::shared_ptr<QELDCollectionStoreObserver>& observer, std::function<void()> completion) {
    auto me = self();
    // Order, selection, faces and number are captured together on the store's queue, so the
    // observer receives one consistent state even if more changes come in before its block runs.
    auto order = manifest_->orderedUUIDs();
    auto selected = selectedUUID_;
    auto faces = _queue_copyAllFacesByUUID();
    uint64_t seq = seqId_;
    // Shared by all copies of the acknowledge, so the completion runs once at most. In a reset the
    // completion leaves a group, and a second run would unbalance it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    QELDAcknowledge acknowledge = [completion = std::move(completion), done] {
        if (!done->exchange(true) && completion) completion();
    };
    _onObserverQueue_async([me, observer, order, selected, faces, seq, acknowledge] {
        observer->collectionStoreLoadOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdAcknowledge(me, order, selected, faces, seq,
                                                                                       acknowledge);
    });
}

void QELDCollectionStore::_queue_playbackChangesForObserverFromSeqId(
    const std::shared_ptr<QELDCollectionStoreObserver>& observer, uint64_t from) {
    KQLogDefault(logStore(), "store<%@> playback changes since seqId %@", logPrefix(), std::to_string(from));
    auto me = self();
    // Keyed by sequence number, which belongs to one change only, so entries collected from
    // different files do not overwrite each other.
    std::map<uint64_t, std::function<void()>> changes;
    auto take = [&](std::optional<uint64_t> record, std::function<void(uint64_t)> replay) {
        if (!record) return;
        uint64_t recorded = *record;
        // Keeps only records later than the observer's number. The replay is not run here but
        // stored, since the records are found file by file and not in the order of the changes.
        if (QELDSeqIdPrecedes(from, recorded)) changes[recorded] = [replay, recorded] { replay(recorded); };
    };
    auto post = [me, observer](std::function<void(QELDCollectionStoreObserver&)> call) {
        me->_onObserverQueue_async([observer, call] { call(*observer); });
    };
    auto noAcknowledge = [] {};

    // A record says when something changed, not what it was, so the replay sends the present
    // value. Three selections since the observer left arrive as one, with the number of the last.
    take(readRecord(path("selected-uuid-sequence-id.string")), [me, post](uint64_t seq) {
        auto selected = me->selectedUUID_;
        KQLogDefault(logStore(), "[playback changes - seqId %@] update selected uuid: %@", std::to_string(seq),
                     uuidText(selected));
        post([me, selected, seq](QELDCollectionStoreObserver& o) { o.collectionStoreDidUpdateSelectedUUIDSeqId(me, selected, seq); });
    });
    take(readRecord(path("manifest-sequence-id.string")), [me, post](uint64_t seq) {
        auto order = me->manifest_->orderedUUIDs();
        KQLogDefault(logStore(), "[playback changes - seqId %@] update ordered uuids (first uuid = %@))",
                     std::to_string(seq), uuidText(order.empty() ? std::nullopt : std::optional<KQUUID>(order.front())));
        post([me, order, seq](QELDCollectionStoreObserver& o) { o.collectionStoreDidUpdateOrderedUUIDsSeqId(me, order, seq); });
    });
    // Each face has up to four records. With the face added at 5 and its configuration changed at
    // 8, an observer at 4 gets the addition and then the configuration, and one at 6 gets only the
    // configuration.
    for (const auto& uuid : manifest_->orderedUUIDs()) {
        std::string dir = faceDirectory(uuid);
        take(readRecord(dir + "/added-sequence-id.string"), [me, post, uuid](uint64_t seq) {
            auto face = me->_queue_faceForUUID(uuid);
            auto copy = face ? face->copyFace() : nullptr;
            KQLogDefault(logStore(), "[playback changes - seqId %@] add face %@", std::to_string(seq), uuid);
            post([me, copy, uuid, seq](QELDCollectionStoreObserver& o) { o.collectionStoreDidAddFaceForUUIDSeqId(me, copy, uuid, seq); });
        });
        take(readRecord(dir + "/upgrade-sequence-id.string"), [me, post, uuid](uint64_t seq) {
            auto face = me->_queue_faceForUUID(uuid);
            auto copy = face ? face->copyFace() : nullptr;
            KQLogDefault(logStore(), "[playback changes - seqId %@] upgrade face %@", std::to_string(seq), uuid);
            post([me, copy, uuid, seq](QELDCollectionStoreObserver& o) { o.collectionStoreDidUpgradeFaceForUUIDSeqId(me, copy, uuid, seq); });
        });
        take(readRecord(dir + "/configuration-sequence-id.string"), [me, post, uuid](uint64_t seq) {
            auto face = me->_queue_faceForUUID(uuid);
            auto configuration = face ? face->configuration() : nullptr;
            KQLogDefault(logStore(), "[playback changes - seqId %@] update face configuration %@", std::to_string(seq), uuid);
            post([me, configuration, uuid, seq](QELDCollectionStoreObserver& o) {
                o.collectionStoreDidUpdateFaceForUUIDWithConfigurationSeqId(me, uuid, configuration, seq);
            });
        });
        // A replay replaces no directory, so nothing waits to be deleted and the observer gets an
        // acknowledge that does nothing.
        take(readRecord(dir + "/resources-sequence-id.string"), [me, post, uuid, noAcknowledge](uint64_t seq) {
            auto face = me->_queue_faceForUUID(uuid);
            auto directory = face ? face->resourceDirectory() : std::nullopt;
            KQLogDefault(logStore(), "[playback changes - seqId %@] update face resource directory %@", std::to_string(seq), uuid);
            post([me, directory, uuid, seq, noAcknowledge](QELDCollectionStoreObserver& o) {
                o.collectionStoreDidUpdateFaceForUUIDWithResourceDirectorySeqIdAcknowledge(me, uuid, directory, seq, noAcknowledge);
            });
        });
    }
    for (const auto& [uuid, number] : removals_) {
        KQUUID removed = uuid;
        // Removed faces are no longer in the manifest, so they come from the table. It holds no
        // style, hence the -1 sent as the style.
        take(number, [me, post, removed, noAcknowledge](uint64_t seq) {
            KQLogDefault(logStore(), "[playback changes - seqId %@] remove face for uuid %@", std::to_string(seq), removed);
            post([me, removed, seq, noAcknowledge](QELDCollectionStoreObserver& o) {
                o.collectionStoreDidRemoveFaceOfStyleForUUIDSeqIdAcknowledge(me, -1, removed, seq, noAcknowledge);
            });
        });
    }
    std::vector<uint64_t> numbers;
    for (const auto& entry : changes) numbers.push_back(entry.first);
    // The map sorts by plain value, which is wrong across a wrap: 18446744073709551615 and 1 would
    // come out as 1 first. Sorting with QELDSeqIdPrecedes puts the earlier change first again.
    std::sort(numbers.begin(), numbers.end(), QELDSeqIdPrecedes);
    for (uint64_t number : numbers) changes[number]();
}

// ---- reset and swap -----------------------------------------------------------------

void QELDCollectionStore::withoutNotifyingSyncObserverResetWithFacesOrderedUUIDsSelectedUUID(
    const QELDFacesByUUID& faces, const std::vector<KQUUID>& orderedUUIDs, const std::optional<KQUUID>& selectedUUID) {
    _fromSyncResetWithFacesOrderedUUIDsSelectedUUID(faces, orderedUUIDs, selectedUUID);
}

void QELDCollectionStore::_fromSyncResetWithFacesOrderedUUIDsSelectedUUID(const QELDFacesByUUID& faces,
                                                                         const std::vector<KQUUID>& orderedUUIDs,
                                                                         const std::optional<KQUUID>& selectedUUID) {
    _resetWithFacesOrderedUUIDsSelectedUUIDCompletion(faces, orderedUUIDs, selectedUUID, nullptr);
}

void QELDCollectionStore::_resetWithFacesOrderedUUIDsSelectedUUIDCompletion(const QELDFacesByUUID& faces,
                                                                           const std::vector<KQUUID>& orderedUUIDs,
                                                                           const std::optional<KQUUID>& selectedUUID,
                                                                           std::function<void()> completion) {
    auto me = self();
    _onQueue_async([me, faces, orderedUUIDs, selectedUUID, completion] {
        // Removes the face folders but not the Resources directory: the incoming faces may name
        // directories in it to be copied, and observers may still read the old ones.
        removeLogged(me->path("Faces"));
        createDirectoryLogged(me->path("Faces"));
        // Must come before the faces are added, because _queue_addFaceForUUID() turns away a UUID
        // that the manifest still has a style for.
        me->manifest_->removeAllUUIDs();
        me->writeManifest();
        me->_queue_clearRemovalsThroughSeqId(me->seqId_);
        me->_queue_incrementSeqId();
        // Marks the reset itself as a removal. With the store at 20 the reset takes 21, so an
        // observer returning with 20 or less is behind the last removal and loads the full
        // collection instead of a playback.
        me->writeRecord(me->path("last-delete-sequence-id.string"), me->seqId_);
        me->facesByUUID_.clear();
        // Faces are added in the map's order, and the wanted order is set afterwards. Each
        // successful step takes a number: after a reset at 21, three faces take 22 to 24, then a
        // changed order 25 and a changed selection 26.
        for (const auto& [uuid, face] : faces) me->_queue_addFaceForUUID(face, uuid);
        me->_queue_setOrderedUUIDs(orderedUUIDs);
        me->_queue_setSelectedUUID(selectedUUID);
        // One call with the final number stands for all the steps above, none of which posts a
        // notification of its own.
        if (me->syncObserver_) me->syncObserver_->collectionStoreDidSuppressNotificationForSeqId(me, me->seqId_);
        auto group = KQGroup::create();
        for (const auto& observer : me->liveObservers()) {
            group->enter();
            auto acknowledge = leaveOnce(group);
            me->_queue_loadFullCollectionForObserverCompletion(observer, acknowledge);
        }
        // The old resource directories are pruned only after the observers have acknowledged the
        // new collection, since until then they may still show faces that use them.
        group->notify(me->queue_, [me, orderedUUIDs] {
            std::set<std::string> keep;
            for (const auto& uuid : orderedUUIDs) {
                auto face = me->_queue_faceForUUID(uuid);
                if (face && face->resourceDirectory()) {
                    keep.insert(std::filesystem::path(*face->resourceDirectory()).filename().string());
                }
            }
            me->removeResourceDirectoriesExcept(keep);
        });
        // Runs on the main queue without waiting for the observers' acknowledgements; only the
        // pruning above waits for those.
        if (completion) KQQueue::main()->async(completion);
    });
}

void QELDCollectionStore::swapInTheseFaces(const std::vector<std::shared_ptr<QELFace>>& faces) {
    QELDFacesByUUID byUUID;
    std::vector<KQUUID> order;
    std::string listing;
    for (const auto& face : faces) {
        // A new UUID per face means that a face listed twice becomes two entries and that none
        // collides with one from the old collection.
        KQUUID uuid = KQUUID::random();
        byUUID[uuid] = face;
        order.push_back(uuid);
        listing += (listing.empty() ? "" : ", ") + uuid.UUIDString() + " = " + (face ? face->description() : "(null)");
    }
    // The first face becomes the selection. An empty list selects nothing and leaves the store
    // empty.
    std::optional<KQUUID> selected = order.empty() ? std::nullopt : std::optional<KQUUID>(order.front());
    KQLogDefault(logStore(), "Swapping in faces (%@) for collection (%@)", "{" + listing + "}", description());
    auto me = self();
    _resetWithFacesOrderedUUIDsSelectedUUIDCompletion(byUUID, order, selected, [me] {
        // The completion arrives on the main queue, so it returns to the store's queue to read the
        // observers. resetCollectionStore() is thus posted after the full load that the reset has
        // already posted.
        me->_onQueue_async([me] {
            for (const auto& observer : me->liveObservers()) {
                me->_onObserverQueue_async([me, observer] { observer->resetCollectionStore(me); });
            }
        });
    });
}

// ---- pruning, hash ------------------------------------------------------------------

void QELDCollectionStore::removeUnusedResourceDirectories() {
    auto me = self();
    _onQueue_async([me] {
        std::set<std::string> keep;
        for (const auto& uuid : me->manifest_->orderedUUIDs()) {
            auto face = me->_queue_faceForUUID(uuid);
            if (face && face->resourceDirectory()) {
                // Reduced to the last path component because the listing it is compared with holds
                // bare names: a directory ending in "Resources/ABC" is kept as "ABC".
                keep.insert(std::filesystem::path(*face->resourceDirectory()).filename().string());
            }
        }
        me->removeResourceDirectoriesExcept(keep);
    });
}

void QELDCollectionStore::removeResourceDirectoriesExcept(const std::set<std::string>& keep) {
    std::string resources = path("Resources");
    for (const auto& name : listDirectory(resources)) {
        std::string full = resources + "/" + name;
        if (keep.count(name)) {
            KQLogDefault(logIO(), "_RemoveResourceDirectoriesExceptUUIDs: Keeping %@", full);
            continue;
        }
        KQLogDefault(logIO(), "_RemoveResourceDirectoriesExceptUUIDs: Removing %@", full);
        KQErrorRef error;
        // A directory that cannot be removed is logged and the loop goes on, so one failure does
        // not keep the others.
        if (!files()->removeItemAtPath(full, &error)) {
            KQLogError(logIO(), "Could not remove Resources directory at path (%@) with error (%@)", full,
                       error ? error->description() : std::string());
        }
    }
}

std::string QELDCollectionStore::_queue_computeValidationHash() {
    std::string text;
    // The text is built in manifest order and ends with the selected UUID, so reordering the faces
    // or selecting another one changes the hash as well as editing a face does.
    for (const auto& uuid : manifest_->orderedUUIDs()) {
        auto face = _queue_faceForUUID(uuid);
        if (!face) {
            // An unreadable face still adds a placeholder, so a collection that lacks it does not
            // hash like one that never listed it.
            text += "(null) [(null)], ";
            continue;
        }
        auto copy = face->configuration();
        // Cleared so that the hash does not depend on whether this store has a resource directory
        // for the face.
        copy->setResourceDirectoryExists(false);
        face->enumerateComplicationSlotsWithBlock([&](const std::string& slot, bool&) {
            // A tombstone is replaced by the complication it carries, so a slot hashes the same
            // whether it holds the complication or its tombstone.
            if (auto tombstone = kq::as<QELComplicationTombstone>(copy->complicationForSlot(slot))) {
                copy->setComplicationForSlot(tombstone->complication(), slot);
            }
        });
        text += face->className() + " [" + copy->validationString() + "], ";
    }
    text += uuidText(selectedUUID_);
    KQLogDefault(logStore(), "collection store string: %@", text);
    // A long text is logged again from each of these characters on, since a log line is cut short. Option
    // values are free text, so the count is in UTF-16 units and a tail starts only on a whole character,
    // never inside a multi-byte sequence.
    static const size_t kTailStarts[] = {1023, 2046, 3069, 4092, 5115};
    // Counts UTF-16 units while stepping through UTF-8 bytes. A text of 3000 ASCII characters is
    // logged again from 1023 and from 2046. If a character of two units begins at unit 1022, the
    // count jumps to 1024 and the tail starts after that character. A text of exactly 1023 units
    // gets no tail.
    size_t tail = 0, units = 0;
    for (size_t at = 0; at < text.size() && tail < 5;) {
        if (units >= kTailStarts[tail]) {
            // KQFormat fills in the part number and turns the doubled percent sign into a single
            // one, leaving a placeholder for the text. The text is passed as an argument, so
            // percent signs in it are not read as format.
            KQLogDefault(logStore(), KQFormat("collection store string, part %d: %%@", int(tail + 2)), text.substr(at));
            ++tail;
            continue;
        }
        const KQUTF8Character character = KQUTF8CharacterAt(text, at);
        units += character.value > 0xFFFF ? 2 : 1;
        at += character.bytes;
    }
    // Hashes the whole text; the cutting above concerns the log only.
    std::string hash = KQCrypto::md5LowerHex(text);
    KQLogDefault(logStore(), "generated library collection store hash: %@", hash);
    return hash;
}

// ---- stores on disk -----------------------------------------------------------------

namespace {

void libraryFirst(std::vector<std::string>& names) {
    auto it = std::find(names.begin(), names.end(), QELCollectionIdentifierLibraryFaces);
    // Swaps rather than shifts, so the former first name takes the library's place: [A, B,
    // library, C] becomes [library, B, A, C]. Without a library entry the list stays as it is.
    if (it != names.end()) std::iter_swap(names.begin(), it);
}

}  // namespace

void QELDCollectionStore::enumerateStoreIdentifiersWithBlock(
    const std::function<void(const std::string&, const std::optional<KQUUID>&)>& block) {
    // Names are collected on the creation queue and the block is called after leaving it. The
    // block may then open a store, which itself waits on that queue in load().
    std::vector<std::pair<std::string, std::optional<KQUUID>>> found;
    creationQueue()->sync([&] {
        std::string root = storesRootDirectory();
        auto global = listDirectory(root + "/GlobalStores");
        libraryFirst(global);
        for (const auto& name : global) found.emplace_back(name, std::nullopt);
        for (const auto& device : listDirectory(root + "/PerDeviceStores")) {
            auto uuid = KQUUID::initWithUUIDString(device);
            // Folders whose names are not UUIDs belong to no device and are passed over.
            if (!uuid) continue;
            auto names = listDirectory(root + "/PerDeviceStores/" + device);
            libraryFirst(names);
            for (const auto& name : names) found.emplace_back(name, uuid);
        }
    });
    for (const auto& [identifier, uuid] : found) block(identifier, uuid);
}

void QELDCollectionStore::cleanupOrphanedStoresWithCurrentDeviceUUIDs(const std::set<KQUUID>& currentDeviceUUIDs) {
    KQLogDefault(logStore(), "Cleaning up orphaned face collection stores...");
    // Uses the queue on which load() creates directories, so the cleanup does not run in the
    // middle of a store being set up.
    creationQueue()->sync([&] {
        std::string root = storesRootDirectory();
        size_t left = 0;
        for (const auto& device : listDirectory(root + "/PerDeviceStores")) {
            auto uuid = KQUUID::initWithUUIDString(device);
            // Keeps a folder only if its name is a UUID in the given set. A name that is no UUID
            // is handled like an unknown device and its folder is deleted.
            if (uuid && currentDeviceUUIDs.count(*uuid)) {
                ++left;
                continue;
            }
            KQLogDefault(logStore(), "...deleting face collection stores for device uuid %@", device);
            files()->removeItemAtPath(root + "/PerDeviceStores/" + device);
        }
        if (left > 0) {
            KQLogDefault(logStore(), "...deleting GLOBAL face collection stores");
            files()->removeItemAtPath(root + "/GlobalStores");
        }
    });
}
