/*
 * Keeps rendered snapshots of the faces in the collection stores up to date in a mapped image
 * cache. Store and complication callbacks, and update requests, become blocks on one serial queue,
 * which stays suspended until a start delay has passed. There each face gives snapshot objects
 * marked stale or fresh; the stale ones are rendered one after another as a batch, while later
 * requests wait in a pending list. A finished rendering updates the cache and the saved contexts,
 * and observers are told on a second queue. Methods with _queue_ in their names run on the first
 * queue.
 */
#include "faces/snapshots/QELDFaceSnapshotController.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "faces/store/QELDActivityTracker.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/faces/QELDaemonEnvironment.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/ZLVDevice.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/security/KQCrypto.h"

KQ_REGISTER_CLASS(QELDFaceSnapshotController)

namespace {

// Names of transactions: a begin and its end must use the same constant, since the two calls often
// sit in different methods or blocks.
const char* const kAsyncWork = "com.orvane.qeld.facesnapshotcontroller.asyncwork";
const char* const kObserverWork = "com.orvane.qeld.facesnapshotcontroller.asyncobservercallback";
const char* const kCacheWork = "com.orvane.qeld.facesnapshotcontroller.asyncmappedimagecachework";
const char* const kDelaying = "delaying-snapshots";
const char* const kSessionActivity = "snapshotting-session-activity";
// Preference that is true from the start of a batch to its end, so it stays true if the process
// stops in between.
const char* const kDirtyKey = "QELFaceSnapshotsAreDirtyKey";
// Names under which the two periodic jobs are checked and marked as done; the check and the mark
// must agree on the name.
const char* const kCleanCache = "CleanSnapshotCache";
const char* const kCleanAll = "CleanAllFaceSnapshots";
// Archives larger than this are not read: they cannot be ours.
constexpr size_t kMaxArchiveBytes = 16u << 20;

KQLogHandle logSnapshots() { return QELLoggingObjectForDomain(4); }

std::shared_ptr<KQPreferences> prefs() { return KQPreferences::sharedInstance(); }

// Gives the queue labels a part that differs between controllers alive at the same time. A 64-bit
// address takes at most 16 hex digits, so 32 bytes leave room for a prefix and the terminator, and
// snprintf would cut rather than overrun.
std::string addressText(const void* p) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", p);
    return buffer;
}

std::string cachePath(const char* file) { return QELCacheDirectory() + "/" + file; }

// Reads an archive of ours: none (after deleting the file) when it is missing,
// too large, undecodable or of the wrong shape; `error` says why.
std::optional<KQValue> readArchive(const char* file, const KQClassSet& classes, std::string& error) {
    const std::string path = cachePath(file);
    auto fm = KQFileManager::defaultManager();
    std::optional<KQData> data;
    if (auto attributes = fm->attributesOfItemAtPath(path)) {
        // The size is checked before the file is loaded, so an oversized one never reaches memory.
        // The limit is 16 << 20 = 16777216 bytes; a file of exactly that size is still read.
        if (attributes->get(KQFileSize).unsignedValue() > kMaxArchiveBytes)
            error = "archive too large";
        else
            data = fm->contentsAtPath(path);
    } else {
        error = "no archive";
    }
    std::optional<KQValue> out;
    if (data) {
        KQErrorRef decodeError;
        // The class set limits what the decoder may build. It does not settle the shape of the
        // root, so the caller still checks for a dictionary or an array and deletes the file
        // itself if that fails.
        KQValue root = KQKeyedUnarchiver::unarchivedObjectOfClasses(classes, *data, &decodeError);
        if (decodeError || root.isNil())
            error = decodeError ? decodeError->description() : "empty archive";
        else
            out = root;
    }
    // A file that gave no value is removed, so the next start does not stumble over it again; the
    // next write creates a new one.
    if (!out) fm->removeItemAtPath(path);
    return out;
}

// Replaces the whole file with the given root. A failure is logged and not reported to the caller;
// the state in memory stays as it is, and a root that cannot be archived leaves the earlier file
// in place.
void writeArchive(const char* file, const KQValue& root) {
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(root, true);
    if (!data) {
        KQLogError(logSnapshots(), "could not archive %@", file);
        return;
    }
    auto fm = KQFileManager::defaultManager();
    // The cache directory may not exist yet on the first write.
    fm->createDirectoryAtPath(QELCacheDirectory(), true, {});
    if (!fm->writeData(*data, cachePath(file))) KQLogError(logSnapshots(), "could not write %@", file);
}

KQDictionary dailyOptions() { return {{QELSnapshotUIOnlyKey, true}}; }
KQDictionary unadornedOptions() { return {{QELSnapshotUIOnlyKey, true}, {QELSnapshotUnadornedContentKey, true}}; }

std::string faceText(const std::shared_ptr<QELFace>& face) { return face ? face->description() : std::string("(null)"); }

}  // namespace

// ---- snapshot objects ---------------------------------------------------------------------------

bool QELDFaceSnapshotObject::isEqual(const QELDFaceSnapshotObject& other) const {
    // Two objects count as equal when rendering one would do for the other. An object without a
    // face or a context equals nothing, not even itself.
    if (!face || !other.face || !face->isEquivalentToFace(*other.face)) return false;
    if (key != other.key || !(options == other.options)) return false;
    // Contexts carry the time they were made, so two requests for the same face hold different
    // ones. The face decides whether the difference matters, which lets a repeated request be
    // recognised as already under way.
    if (!context || !other.context || face->snapshotContextIsStaleRelativeToContext(*context, *other.context)) return false;
    return snapshotStale == other.snapshotStale;
}

// ---- start --------------------------------------------------------------------------------------

QELDFaceSnapshotController::QELDFaceSnapshotController() {
    // Created suspended: blocks can be added at once but do not run until start()'s delay has
    // passed or the destructor resumes the queue.
    KQQueueAttributes inactive;
    inactive.initiallySuspended = true;
    queue_ = KQQueue::serial("com.orvane.qeld.facesnapshotcontroller." + addressText(this), inactive);
}

std::shared_ptr<QELDFaceSnapshotController> QELDFaceSnapshotController::init() {
    // The work is split between constructor and start() because start() calls self(), and
    // shared_from_this needs a shared_ptr that already owns the object.
    auto controller = std::shared_ptr<QELDFaceSnapshotController>(new QELDFaceSnapshotController());
    controller->start();
    return controller;
}

std::shared_ptr<QELDFaceSnapshotController> QELDFaceSnapshotController::self() {
    return std::static_pointer_cast<QELDFaceSnapshotController>(shared_from_this());
}

void QELDFaceSnapshotController::start() {
    // Held for the whole delay, and ended either by the delayed block below or by the destructor.
    QELDBeginTransaction(kDelaying);
    // The daemon domain's "SnapshotStartDelaySeconds" replaces the 15 s (for tests through real processes).
    KQValue setting = prefs()->valueForKey(QELDaemonPreferencesDomain, "SnapshotStartDelaySeconds");
    // A setting that is not a number gives the built-in delay, and a negative one is raised to 0:
    // -5 gives 0, 40 gives 40. The snapshot testing tool overrides both with 0.
    const int normal = setting.isNumber() ? std::max(0, setting.intValue()) : static_cast<int>(kStartDelaySeconds);
    const int delay = QELDebugDaemonRunningSnapshotTestingTool() ? 0 : normal;
    KQLogDefault(logSnapshots(), "Delaying snapshots for %is", delay);
    // The timer holds the controller weakly. If it is gone by then, its destructor has already
    // resumed the queue and ended the transaction, so the block has nothing left to do.
    std::weak_ptr<QELDFaceSnapshotController> weak = self();
    KQQueue::global()->after(delay, [weak] {
        auto me = weak.lock();
        if (!me) return;
        KQLogDefault(logSnapshots(), "Snapshot delay elapsed; starting");
        // The exchange lets just one of this block and the destructor resume the queue.
        if (!me->activated_.exchange(true)) me->queue_->resume();
        QELDEndTransaction(kDelaying);
    });
    observerCallbackQueue_ =
        KQQueue::serial("com.orvane.qeld.facesnapshotcontroller.observercallback." + addressText(this));
    QELDCollectionCoordinator::sharedInstance()->addCollectionLifecycleObserver(self());
    auto me = self();
    // Goes through the queue, so the stores are not enumerated and the archives not read before
    // the delay is over.
    _onQueue_async([me] { me->_queue_start(); });
    // Counts the free places for image writes; _queue_storeRendering takes one and the cache's
    // completion gives it back.
    setImageForKeyOperationsCount_ = KQSemaphore::create(kImageWritesInFlight);
    snapshotter_ = QELFaceSnapshotter::init();
}

QELDFaceSnapshotController::~QELDFaceSnapshotController() {
    // An inactive queue is activated before it goes.
    if (!activated_.exchange(true)) {
        queue_->resume();
        QELDEndTransaction(kDelaying);
    }
    if (activeDeviceObserver_) KQNotificationCenter::defaultCenter().removeObserver(activeDeviceObserver_);
}

// Picks up where the last process left off: observes the existing stores, restores the saved
// contexts and blank keys, then decides whether the cache needs cleaning or the snapshots a full
// update.
void QELDFaceSnapshotController::_queue_start() {
    KQ_ASSERT_ON_QUEUE(queue_);
    auto me = self();
    QELDCollectionCoordinator::sharedInstance()->enumerateAllStoresWithHandler([&](const QELDCollectionStoreRef& store) {
        // Registers with the seq id last saved for this store, or with none if nothing usable was
        // saved. Stores created later are registered by collectionStoreHasBeenCreated.
        store->addObserverWithSeqId(me, storedSeqId(*store));
    });
    std::weak_ptr<QELDFaceSnapshotController> weak = me;
    ZLVDeviceBeginActiveDeviceChangeNotifications();
    // The notification center keeps this block until the destructor removes it, so the block must
    // hold the controller weakly; a strong reference would keep that destructor from running.
    activeDeviceObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        ZLVActiveDeviceChangedNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto strong = weak.lock()) strong->_loadComplicationCollection();
        });
    _loadComplicationCollection();

    std::string error;
    snapshotContexts_.clear();
    // When all snapshots are to be regenerated the saved contexts are not read. The map stays
    // empty, and a face without a stored context counts as stale.
    if (!QELDebugRegenerateAllSnapshots()) {
        auto root = readArchive(kContextsFile, {KQValueClasses::dictionary(), KQValueClasses::string(),
                                                QELFaceSnapshotContext::kqClass()}, error);
        bool valid = root && root->isDictionary();
        if (valid) {
            // One bad entry discards the whole archive. Entries already copied are cleared below,
            // so a half-read map is never used.
            for (const auto& [key, value] : root->dictionaryValue()) {
                auto context = value.objectAs<QELFaceSnapshotContext>();
                if (!key.isString() || !context) {
                    valid = false;
                    error = "not a dictionary of strings to contexts";
                    break;
                }
                snapshotContexts_[key.stringValue()] = context;
            }
        }
        if (!valid) {
            snapshotContexts_.clear();
            // readArchive has deleted the file in the cases where it returned nothing; this covers
            // a file that decoded well but has the wrong shape.
            if (root) KQFileManager::defaultManager()->removeItemAtPath(cachePath(kContextsFile));
            KQLogError(logSnapshots(), "Error decoding face snapshot contexts: %@", error);
        }
    }
    snapshotKeysWithBlankComplications_.clear();
    error.clear();
    // Read even when the contexts were skipped or rejected, as the two archives do not depend on
    // each other. Keys listed here are rendered again because their last image had blank
    // complications.
    auto keys = readArchive(kBlankKeysFile, {KQValueClasses::array(), KQValueClasses::string()}, error);
    bool keysValid = keys && keys->isArray();
    if (keysValid) {
        for (const auto& key : keys->arrayValue()) {
            if (!key.isString()) {
                keysValid = false;
                error = "not an array of strings";
                break;
            }
            snapshotKeysWithBlankComplications_.push_back(key.stringValue());
        }
    }
    // A missing file also lands here, as on a first start, and simply leaves the list empty.
    if (!keysValid) {
        snapshotKeysWithBlankComplications_.clear();
        if (keys) KQFileManager::defaultManager()->removeItemAtPath(cachePath(kBlankKeysFile));
        KQLogDefault(logSnapshots(), "Error decoding snapshot keys with blank complications: %@", error);
    }

    // The interval is in seconds: 432000 / 86400 = 5 days, the number given in the log text.
    // Change both together.
    QELDPerformActivityIfIntervalElapsed(kCleanCache, [&] {
        KQLogDefault(logSnapshots(), "Clean snapshot caches due not having been cleaned in the last %lu days", 5ul);
        _queue_cleanCache();
    }, 432000);

    auto current = _currentContext();
    // One context from another locale or build is enough to ask for a full update, which then
    // judges each face by itself.
    for (const auto& [key, context] : snapshotContexts_) {
        if (!context->localeMatchesContext(*current) || !context->buildVersionMatchesContext(*current)) {
            _queue_updateAllSnapshots();
            // Needed for more than speed. If nothing is stale, the update ends at once and its
            // completion may erase entries from snapshotContexts_, the map this loop is walking.
            break;
        }
    }
}

// ---- queues and the context -------------------------------------------------------------------

void QELDFaceSnapshotController::_onQueue_async(std::function<void()> block) {
    QELDAsyncInTransaction(queue_, kAsyncWork, std::move(block));
}

void QELDFaceSnapshotController::_onObserverQueue_async(std::function<void()> block) {
    QELDAsyncInTransaction(observerCallbackQueue_, kObserverWork, std::move(block));
}

// Describes the conditions a snapshot would be rendered under now. It is compared with the stored
// context to find stale snapshots and is stored in turn once the rendering succeeds, so a setting
// that affects the picture belongs here. Location and monogram are left unset on purpose of
// comparison: they take no part in it.
std::shared_ptr<QELFaceSnapshotContext> QELDFaceSnapshotController::_currentContext() const {
    auto context = QELFaceSnapshotContext::init();
    context->setDate(KQDate::now());
    context->setCalendar(QELCurrentCalendarIdentifier());
    context->setLocation(std::nullopt);
    context->setMonogram(std::nullopt);
    context->setLocale(KQLocale::currentLocale()->localeIdentifier());
    context->setUses24hTime(QELLocaleIs24HourMode());
    context->setBuildVersion(QELBuildVersion());
    context->setTzVersion(QELTimeZoneDataVersion());
    context->setEnhanceTextLegibilityEnabled(QELEnhanceTextLegibilityEnabled());
    context->setLunarCalendarLocaleID(QELLunarCalendarLocaleID());
    return context;
}

// Asks for the file itself and not just the key, so a key whose image has vanished from disk
// counts as missing.
bool QELDFaceSnapshotController::_snapshotExistsForKey(const std::string& key) const {
    auto path = QELSnapshotMappedImageCache()->pathForKey(key);
    return path && KQFileManager::defaultManager()->fileExistsAtPath(*path);
}

// Joins the collection identifier, the device and a fixed suffix. An identifier X without a device
// gives "X(null)SnapshotSequenceIdKey". Changing the format would make the seq ids already saved
// unreachable.
std::string QELDFaceSnapshotController::_preferencesKeyForCollectionStore(const QELDCollectionStore& store) {
    const auto& uuid = store.deviceUUID();
    return store.collectionIdentifier() + (uuid ? uuid->UUIDString() : std::string("(null)")) + "SnapshotSequenceIdKey";
}

// Runs on the thread of the store's callback, before any snapshot work for that change is queued.
void QELDFaceSnapshotController::storeSeqId(const QELDCollectionStore& store, uint64_t seqId) {
    prefs()->setValueForKey(QELDaemonPreferencesDomain, _preferencesKeyForCollectionStore(store), KQValue(seqId));
}

std::optional<uint64_t> QELDFaceSnapshotController::storedSeqId(const QELDCollectionStore& store) {
    KQValue value = prefs()->valueForKey(QELDaemonPreferencesDomain, _preferencesKeyForCollectionStore(store));
    // A value that is absent or not an integer reads as none, which is different from a saved 0.
    if (!value.isInteger()) return std::nullopt;
    return value.unsignedValue();
}

// ---- observers ----------------------------------------------------------------------------------

void QELDFaceSnapshotController::addObserver(const std::shared_ptr<QELDFaceSnapshotControllerObserver>& observer) {
    std::lock_guard lock(observersLock_);
    observers_.add(observer);
}

void QELDFaceSnapshotController::removeObserver(const std::shared_ptr<QELDFaceSnapshotControllerObserver>& observer) {
    std::lock_guard lock(observersLock_);
    observers_.remove(observer);
}

// Called from the image cache's completion. Observers are copied under the lock and called without
// it, so an observer may add or remove observers from its callback.
void QELDFaceSnapshotController::_notifyFaceSnapshotChangedForKey(const std::string& key) {
    std::vector<std::shared_ptr<QELDFaceSnapshotControllerObserver>> observers;
    {
        std::lock_guard lock(observersLock_);
        observers = observers_.allObjects();
    }
    for (const auto& observer : observers) {
        // Queued weakly: an observer that goes away before its turn is skipped. One that was
        // removed but is still alive can receive a call that was queued earlier.
        std::weak_ptr<QELDFaceSnapshotControllerObserver> weak = observer;
        _onObserverQueue_async([weak, key] {
            if (auto strong = weak.lock()) strong->faceSnapshotChangedForKey(key);
        });
    }
}

// ---- requests -----------------------------------------------------------------------------------

void QELDFaceSnapshotController::updateAllSnapshots() {
    // The strong reference keeps the controller alive until the block has run, which during the
    // start delay can take a while.
    auto me = self();
    _onQueue_async([me] { me->_queue_updateAllSnapshots(); });
}

void QELDFaceSnapshotController::updateSnapshotForFace(const std::shared_ptr<QELFace>& face) { _updateSnapshotForFace(face); }

void QELDFaceSnapshotController::_updateSnapshotForFace(const std::shared_ptr<QELFace>& face) {
    auto me = self();
    _onQueue_async([me, face] { me->_queue_updateSnapshotForFace(face); });
}

void QELDFaceSnapshotController::_queue_updateSnapshotForFace(const std::shared_ptr<QELFace>& face,
                                                               bool complicationTemplateChanged) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // Without an active paired device nothing is looked at or rendered, and the request is
    // dropped, not kept for later.
    if (!QELDActivePairedDevice()) return;
    _queue_updateSnapshots(_queue_snapshotObjectsForFace(face, complicationTemplateChanged), nullptr);
}

// Renders whatever is stale in all stores, then removes cached images that belong to none of their
// faces.
void QELDFaceSnapshotController::_queue_updateAllSnapshots() {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (!QELDActivePairedDevice()) return;
    // Set when the complications are not loaded yet, so that complicationCollectionDidLoad runs
    // the update once more. A run after loading clears it again.
    needToUpdateSnapshotsForFacesWithThirdPartyComplications_ =
        !complicationCollection_ || !complicationCollection_->hasLoaded();
    auto objects = _queue_allSnapshotObjects();
    std::set<std::string> keys;
    // Taken from all objects, fresh ones included: the completion removes what is not in this set,
    // so listing the stale keys alone would delete every image that is still good.
    for (const auto& object : objects) keys.insert(object->key);
    auto me = self();
    _queue_updateSnapshots(std::move(objects), [me, keys] {
        me->_queue_cleanCacheExcludingKeys(keys);
        // Marked when the batch is over, not when it is requested, so the one-day interval counts
        // from finished work.
        QELDMarkActivityPerformed(kCleanAll);
    });
}

// Gives one object for the daily snapshot and a second if the face wants an unadorned one. Fresh
// objects are returned too, as callers need their keys; _queue_updateSnapshots filters them out. A
// null face gives an empty list.
std::vector<QELDFaceSnapshotObjectRef> QELDFaceSnapshotController::_queue_snapshotObjectsForFace(
    const std::shared_ptr<QELFace>& face, bool complicationTemplateChanged) {
    KQ_ASSERT_ON_QUEUE(queue_);
    std::vector<QELDFaceSnapshotObjectRef> out;
    if (!face) return out;
    KQLogDefault(logSnapshots(), "Maybe need updated snapshot for face %@", faceText(face));
    const std::string dailyKey = face->dailySnapshotKey();
    const std::string unadornedKey = face->unadornedSnapshotKey();
    // The context stored under the daily key decides for both kinds of snapshot.
    auto found = snapshotContexts_.find(dailyKey);
    auto stored = found == snapshotContexts_.end() ? nullptr : found->second;
    auto current = _currentContext();
    bool dailyStale = false, unadornedStale = false;
    const bool wantsUnadorned = face->wantsUnadornedSnapshot();
    if (!QELDebugDisableSnapshotting()) {
        // The order of the tests matters: a missing stored context ends the chain before it is
        // dereferenced. A changed template forces a rendering even when the context and the file
        // look current, and so does a key on the blank list.
        dailyStale = !stored || complicationTemplateChanged || !_snapshotExistsForKey(dailyKey) ||
                     face->snapshotContextIsStaleRelativeToContext(*stored, *current) ||
                     std::find(snapshotKeysWithBlankComplications_.begin(), snapshotKeysWithBlankComplications_.end(),
                               dailyKey) != snapshotKeysWithBlankComplications_.end();
        // The unadorned image follows the daily one. With a fresh daily snapshot and a missing
        // unadorned file, just the unadorned one is rendered; with a stale daily snapshot both
        // are.
        if (wantsUnadorned) unadornedStale = dailyStale || !_snapshotExistsForKey(unadornedKey);
    }
    out.push_back(std::make_shared<QELDFaceSnapshotObject>(
        QELDFaceSnapshotObject{face, dailyOptions(), dailyKey, current, dailyStale}));
    if (wantsUnadorned)
        out.push_back(std::make_shared<QELDFaceSnapshotObject>(
            QELDFaceSnapshotObject{face, unadornedOptions(), unadornedKey, current, unadornedStale}));
    if (!dailyStale && !unadornedStale) KQLogDefault(logSnapshots(), "No update needed.");
    return out;
}

// Collects the objects in the order they should be rendered: the active device's library, other
// libraries, other collections of the active device, and the rest last.
std::vector<QELDFaceSnapshotObjectRef> QELDFaceSnapshotController::_queue_allSnapshotObjects() {
    KQ_ASSERT_ON_QUEUE(queue_);
    const auto active = QELDActivePairingID();
    using Faces = std::vector<std::shared_ptr<QELFace>>;
    Faces activeLibrary, activeOthers;
    std::map<KQUUID, Faces> otherLibraries, otherCollections;
    QELDCollectionCoordinator::sharedInstance()->enumerateAllStoresWithHandler([&](const QELDCollectionStoreRef& store) {
        auto uuids = store->orderedUUIDs();
        if (auto selected = store->selectedUUID()) {
            auto at = std::find(uuids.begin(), uuids.end(), *selected);
            // Puts the selected face first so that it is rendered before its neighbours. It is a
            // swap, not a shift: A, B, C with C selected becomes C, B, A. This touches the local
            // copy, not the store's order.
            if (at != uuids.end()) std::iter_swap(uuids.begin(), at);
        }
        Faces faces;
        for (const auto& uuid : uuids)
            if (auto face = store->faceForUUID(uuid)) faces.push_back(face);
        const bool library = store->collectionIdentifier() == QELCollectionIdentifierLibraryFaces;
        // With no active pairing this is false for all stores, even one without a device, and
        // everything goes to the other groups.
        const bool onActive = active && store->deviceUUID() == active;
        // Stores without a device share the entry of a default KQUUID.
        Faces& into = library ? (onActive ? activeLibrary : otherLibraries[store->deviceUUID().value_or(KQUUID())])
                              : (onActive ? activeOthers : otherCollections[store->deviceUUID().value_or(KQUUID())]);
        // Appended, not assigned, because several stores can fall into the same group.
        into.insert(into.end(), faces.begin(), faces.end());
    });
    std::vector<QELDFaceSnapshotObjectRef> out;
    auto gather = [&](const Faces& faces) {
        for (const auto& face : faces) {
            auto objects = _queue_snapshotObjectsForFace(face);
            out.insert(out.end(), objects.begin(), objects.end());
        }
    };
    KQLogDefault(logSnapshots(), "Updating snapshots for library on active trovik");
    gather(activeLibrary);
    KQLogDefault(logSnapshots(), "Updating snapshots for libraries on other troviks");
    for (const auto& [uuid, faces] : otherLibraries) gather(faces);
    KQLogDefault(logSnapshots(), "Updating snapshots for other collections on active trovik");
    gather(activeOthers);
    KQLogDefault(logSnapshots(), "Updating snapshots for other collections on other troviks");
    for (const auto& [uuid, faces] : otherCollections) gather(faces);
    return out;
}

// ---- batches ------------------------------------------------------------------------------------

void QELDFaceSnapshotController::_queue_updateSnapshots(std::vector<QELDFaceSnapshotObjectRef> objects,
                                                         std::function<void()> completion) {
    // Runs one batch at a time. An idle controller starts rendering at once; otherwise the stale
    // objects are matched against the running and the pending batch, and the completion is tied to
    // whichever of them finishes the request.
    KQ_ASSERT_ON_QUEUE(queue_);
    std::vector<QELDFaceSnapshotObjectRef> stale;
    for (auto& object : objects)
        if (object->snapshotStale) stale.push_back(std::move(object));

    // currentSnapshots_ is the busy mark: it stays set while the snapshotter works, although
    // queue_ itself is free to take other blocks in the meantime.
    if (!currentSnapshots_ || currentSnapshots_->empty()) {
        _startSnapshottingActivity();
        // A copy is kept for the comparisons below, while the list itself moves along with the
        // rendering.
        currentSnapshots_ = stale;
        currentBatchCompletion_ = std::move(completion);
        if (stale.empty())
            _queue_endBatch(false);
        else
            _queue_snapshotFaces(std::move(stale), 0);
        return;
    }

    auto containsEqual = [](const std::vector<QELDFaceSnapshotObjectRef>& list, const QELDFaceSnapshotObject& object) {
        return std::any_of(list.begin(), list.end(), [&](const auto& o) { return o->isEqual(object); });
    };
    bool beingRendered = false, waiting = false;
    // Example: A and B are being rendered and B and C are requested. B matches the running batch
    // and is skipped; C joins the pending list, so the completion waits for the pending batch.
    for (const auto& object : stale) {
        if (containsEqual(*currentSnapshots_, *object)) {
            beingRendered = true;
            continue;
        }
        if (!pendingSnapshots_) pendingSnapshots_.emplace();
        // An object that waits already still ties the request to the pending batch.
        if (!containsEqual(*pendingSnapshots_, *object)) pendingSnapshots_->push_back(object);
        waiting = true;
    }
    if (!completion) return;
    // The pending batch starts after the running one has ended, so waiting for it covers objects
    // found in either.
    if (waiting) {
        if (!pendingSnapshotCompletions_) pendingSnapshotCompletions_.emplace();
        pendingSnapshotCompletions_->push_back(std::move(completion));
    } else if (beingRendered || stale.empty()) {
        // Nothing new has to be rendered, so the request is finished when the running batch is,
        // also if it had no stale objects at all.
        if (!currentSnapshotCompletions_) currentSnapshotCompletions_.emplace();
        currentSnapshotCompletions_->push_back(std::move(completion));
    }
}

// Renders the object at index and queues the next step from its callback, so one face is rendered
// at a time. index must be within objects, which is why an empty batch never comes here.
void QELDFaceSnapshotController::_queue_snapshotFaces(std::vector<QELDFaceSnapshotObjectRef> objects, size_t index) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // Copied out first, because the list is moved into the callback below while the call still
    // needs the face and its options.
    auto object = objects[index];
    auto interval = std::make_shared<QELMemoryPressureInfoInterval>(object->face->className());
    auto me = self();
    snapshotter_->provideSnapshotOfFace(
        object->face, object->options,
        [me, objects = std::move(objects), index, object, interval](bool blank, QELSnapshotImage image) {
            // The result is brought back to queue_, since the state it changes belongs there
            // whatever thread the snapshotter calls on. Requests that arrive in between see a busy
            // controller.
            me->_onQueue_async([me, objects, index, object, interval, blank, image] {
                me->_queue_storeRendering(object, blank, image, interval);
                if (index + 1 < objects.size()) {
                    me->_queue_snapshotFaces(objects, index + 1);
                } else {
                    me->_queue_cleanContexts();
                    me->_queue_endBatch(true);
                }
            });
        });
}

// Takes in one rendering: updates the blank list, starts the image write and records the context.
// The write finishes later, on the cache's own terms, and the method does not wait for it.
void QELDFaceSnapshotController::_queue_storeRendering(const QELDFaceSnapshotObjectRef& object, bool blank,
                                                       QELSnapshotImage image,
                                                       std::shared_ptr<QELMemoryPressureInfoInterval> interval) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // No image: nothing is stored, so the key stays stale and is tried again.
    if (!image) {
        KQLogError(logSnapshots(), "No snapshot image for key %@", object->key);
        return;
    }
    auto listed = std::find(snapshotKeysWithBlankComplications_.begin(), snapshotKeysWithBlankComplications_.end(),
                            object->key);
    const bool isListed = listed != snapshotKeysWithBlankComplications_.end();
    // The list changes, and is written out, just when the state of the key flips. A second blank
    // rendering in a row does not add the key twice.
    if (isListed && !blank) {
        snapshotKeysWithBlankComplications_.erase(listed);
        _queue_cleanSnapshotKeysWithBlankComplications();
    } else if (!isListed && blank) {
        snapshotKeysWithBlankComplications_.push_back(object->key);
        _queue_cleanSnapshotKeysWithBlankComplications();
    }

    // Blocks queue_ while kImageWritesInFlight writes are unfinished. The completion below must
    // therefore never need queue_ to reach its signal(); it notifies through the observer queue
    // instead.
    setImageForKeyOperationsCount_->wait();
    // Open until the completion ends it, because the batch can end, and ask the daemon to exit
    // when clean, while this write is still going on.
    QELDBeginTransaction(kCacheWork);
    auto me = self();
    auto cache = QELSnapshotMappedImageCache();
    const std::string key = object->key;
    cache->setImageForKeyWithCompletion(image, key, [me, cache, key, interval](QELSnapshotImage stored) {
        if (stored) {
            if (QELDebugWriteSnapshotsToDiskAsPNGs()) me->_writeImageToDisk(*stored, key);
            // Comes before the notification, so that observers who look up the key do so after the
            // cache has noted the change.
            cache->_noteExternalChangeForKey(key);
            me->_notifyFaceSnapshotChangedForKey(key);
        } else {
            KQLogError(logSnapshots(), "Could not store snapshot for key %@", key);
        }
        QELDEndTransaction(kCacheWork);
        // The completion holds the interval, so the measurement runs from before the rendering to
        // the end of the write.
        interval->logCurrentInterval();
        // Outside the if, so a failed write gives its place back too. Leaving it out on one path
        // would in the end stop queue_ at the wait().
        me->setImageForKeyOperationsCount_->signal();
    });

    // Recorded without waiting for the write. If no file appears for the key,
    // _snapshotExistsForKey still makes the face stale at the next check.
    snapshotContexts_[object->key] = object->context;
    _queue_cleanContexts();
    // Waits for the main queue after each rendering, so code on the main queue must not wait for
    // queue_ at the same time.
    KQQueue::main()->sync([] { KQNotificationCenter::defaultCenter().postNotificationName(ZLVClearCacheRequestNotification); });
}

// Closes the running batch, tells those who waited for it and passes the pending batch on.
void QELDFaceSnapshotController::_queue_endBatch(bool tookSnapshots) {
    KQ_ASSERT_ON_QUEUE(queue_);
    _endSnapshottingActivityDidTakeSnapshot(tookSnapshots);
    QELFaceViewRenderingContext::sharedRenderingContext().setDevice(nullptr);
    // The state is cleared before the completions run, so a completion that asks for new snapshots
    // finds an idle controller and starts a batch of its own.
    currentSnapshots_.reset();
    std::vector<std::function<void()>> callbacks;
    if (currentSnapshotCompletions_) callbacks = std::move(*currentSnapshotCompletions_);
    currentSnapshotCompletions_.reset();
    auto own = std::move(currentBatchCompletion_);
    // A moved-from std::function has no specified content, so it is emptied explicitly; otherwise
    // the next batch might find an old completion.
    currentBatchCompletion_ = nullptr;
    // The request that started the batch is answered first, then those that joined it, in the
    // order they came.
    if (own) own();
    for (const auto& callback : callbacks) callback();
    if (pendingSnapshots_ && !pendingSnapshots_->empty()) {
        auto pending = std::move(*pendingSnapshots_);
        std::vector<std::function<void()>> pendingCallbacks;
        if (pendingSnapshotCompletions_) pendingCallbacks = std::move(*pendingSnapshotCompletions_);
        // Taken out and reset before the block is queued, so requests made from now on begin a new
        // pending list.
        pendingSnapshots_.reset();
        pendingSnapshotCompletions_.reset();
        auto me = self();
        // Queued, not called, which keeps the stack flat and lets blocks already waiting go first.
        // If one of them starts a batch, these objects are compared with it and wait again, with
        // their callbacks.
        _onQueue_async([me, pending = std::move(pending), pendingCallbacks = std::move(pendingCallbacks)]() mutable {
            me->_queue_updateSnapshots(std::move(pending), [pendingCallbacks] {
                for (const auto& callback : pendingCallbacks) callback();
            });
        });
    }
}

// Paired with _endSnapshottingActivityDidTakeSnapshot: each batch passes through both, even an
// empty one.
void QELDFaceSnapshotController::_startSnapshottingActivity() {
    QELDActivityTracker::sharedInstance()->beginActivity(kSessionActivity);
    prefs()->setValueForKey(QELDaemonPreferencesDomain, kDirtyKey, true);
}

// Undoes the start in reverse order. tookSnapshot is true for batches that had something to
// render; an empty batch leaves the daemon running.
void QELDFaceSnapshotController::_endSnapshottingActivityDidTakeSnapshot(bool tookSnapshot) {
    prefs()->setValueForKey(QELDaemonPreferencesDomain, kDirtyKey, false);
    QELDActivityTracker::sharedInstance()->endActivity(kSessionActivity);
    if (tookSnapshot) {
        KQLogDefault(logSnapshots(), "Setting daemon to exit when clean");
        KQDaemonRuntime::exitWhenClean();
    } else {
        KQLogDefault(logSnapshots(), "No snapshots taken. Not setting daemon to exit when clean");
    }
}

// Writes the complete map, not a difference, so it must be called after the map has changed. It
// runs after each stored rendering, which keeps the file close to the state in memory during a
// long batch.
bool QELDFaceSnapshotController::_queue_cleanContexts() {
    KQLogDefault(logSnapshots(), "Persisting snapshot contexts");
    KQDictionary root;
    for (const auto& [key, context] : snapshotContexts_) root.set(key, KQValue(context));
    writeArchive(kContextsFile, root);
    return true;
}

// Call it after each change of the list; the file is what the next process reads in _queue_start.
bool QELDFaceSnapshotController::_queue_cleanSnapshotKeysWithBlankComplications() {
    KQLogDefault(logSnapshots(), "Persisting snapshot keys with blank complications");
    KQArray root;
    for (const auto& key : snapshotKeysWithBlankComplications_) root.add(key);
    writeArchive(kBlankKeysFile, root);
    return true;
}

void QELDFaceSnapshotController::_writeImageToDisk(const KQBitmap& image, const std::string& imageName) {
    // The daemon's own folder, never a name the face chose.
    auto fm = KQFileManager::defaultManager();
    // Mode 0700 leaves the folder to its owner alone.
    const std::string folder = fm->temporaryDirectory() + "/FaceSnapshots";
    fm->createDirectoryAtPath(folder, true, {{KQFilePosixPermissions, 0700}});
    KQData png = QELSnapshotImagePNGData(image);
    // The key is hashed to get the file name: SHA-256 gives 32 bytes, so 64 hex digits, with no
    // slash or dot from the key in it. An image that yields no PNG data writes nothing.
    if (!png.empty()) fm->writeData(png, folder + "/" + KQDataHexString(KQCrypto::sha256(imageName)) + ".png");
}

// ---- cache cleaning -----------------------------------------------------------------------------

void QELDFaceSnapshotController::_queue_cleanCache() {
    KQ_ASSERT_ON_QUEUE(queue_);
    std::set<std::string> keys;
    QELDCollectionCoordinator::sharedInstance()->enumerateAllStoresWithHandler([&](const QELDCollectionStoreRef& store) {
        for (const auto& uuid : store->orderedUUIDs()) {
            auto face = store->faceForUUID(uuid);
            if (!face) continue;
            keys.insert(face->dailySnapshotKey());
            if (face->wantsUnadornedSnapshot()) keys.insert(face->unadornedSnapshotKey());
        }
    });
    _queue_cleanCacheExcludingKeys(keys);
}

// Despite the effect on other keys, the argument is the list to keep, so it must hold the keys of
// all faces whose images are still wanted; an empty set clears the cache.
void QELDFaceSnapshotController::_queue_cleanCacheExcludingKeys(const std::set<std::string>& keys) {
    KQ_ASSERT_ON_QUEUE(queue_);
    KQLogDefault(logSnapshots(), "Cleaning snapshot cache");
    auto cache = QELSnapshotMappedImageCache();
    for (const auto& key : cache->allKeys()) {
        if (keys.count(key)) continue;
        // One transaction per removal, ended in that removal's own completion, since the removals
        // finish independently.
        QELDBeginTransaction(kCacheWork);
        cache->removeImageForKeyWithCompletion(key, [key] {
            KQLogDefault(logSnapshots(), "Removing snapshot for key: %@", key);
            QELDEndTransaction(kCacheWork);
        });
    }
    // erase_if returns how many entries went, so the archive is written again just when the count
    // is not 0.
    if (std::erase_if(snapshotContexts_, [&](const auto& entry) { return !keys.count(entry.first); }))
        _queue_cleanContexts();
    // Also reached from a full update, which thereby restarts the five-day interval.
    QELDMarkActivityPerformed(kCleanCache);
}

// ---- store callbacks ----------------------------------------------------------------------------

void QELDFaceSnapshotController::collectionStoreHasBeenCreated(const QELDCollectionStoreRef& store) {
    // The id is read when the block runs, not when the store appears, so one saved in the meantime
    // is used.
    auto me = self();
    _onQueue_async([me, store] { store->addObserverWithSeqId(me, me->storedSeqId(*store)); });
}

void QELDFaceSnapshotController::collectionStoreWillBePurged(const QELDCollectionStoreRef& store) {
    auto me = self();
    // Sent through the same serial queue as the registration, so a store created and purged in
    // quick succession is added first and removed after.
    _onQueue_async([me, store] { store->removeObserver(me); });
}

void QELDFaceSnapshotController::collectionStoreLoadOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdAcknowledge(
    const QELDCollectionStoreRef& store, const std::vector<KQUUID>&, const std::optional<KQUUID>&,
    const QELDFacesByUUID& facesByUUID, uint64_t seqId, QELDAcknowledge acknowledge) {
    // Like the other store callbacks below, this saves the seq id first and then queues the work.
    storeSeqId(*store, seqId);
    auto me = self();
    _onQueue_async([me, facesByUUID] {
        KQLogDefault(logSnapshots(), "Updating snapshots due to loading all faces for collection store");
        // Each face makes its own request. The first stale one starts a batch, and the following
        // ones gather in the pending list.
        for (const auto& [uuid, face] : facesByUUID) me->_queue_updateSnapshotForFace(face);
    });
    // Sent once the work is queued; the store does not wait for the rendering.
    if (acknowledge) acknowledge();
}

// reason is a format string and must hold exactly one %@, which takes the face's description. A
// face the store no longer has is logged as (null) and leads to nothing being rendered.
void QELDFaceSnapshotController::updateForStoreFace(const QELDCollectionStoreRef& store, const KQUUID& uuid,
                                                    const char* reason) {
    auto face = store->faceForUUID(uuid);
    KQLogDefault(logSnapshots(), reason, faceText(face));
    updateSnapshotForFace(face);
}

// The newly selected face is checked like any other; if its snapshot is current, no rendering
// follows.
void QELDFaceSnapshotController::collectionStoreDidUpdateSelectedUUIDSeqId(const QELDCollectionStoreRef& store,
                                                                           const std::optional<KQUUID>& selectedUUID,
                                                                           uint64_t seqId) {
    storeSeqId(*store, seqId);
    auto face = store->faceForUUID(selectedUUID);
    KQLogDefault(logSnapshots(), "Updating snapshot due to updating selected UUID for face %@", faceText(face));
    updateSnapshotForFace(face);
}

// The order of faces does not show in their pictures, so the seq id is all there is to save.
void QELDFaceSnapshotController::collectionStoreDidUpdateOrderedUUIDsSeqId(const QELDCollectionStoreRef& store,
                                                                           const std::vector<KQUUID>&, uint64_t seqId) {
    storeSeqId(*store, seqId);
}

void QELDFaceSnapshotController::collectionStoreDidUpdateFaceForUUIDWithConfigurationSeqId(
    const QELDCollectionStoreRef& store, const KQUUID& uuid, const std::shared_ptr<QELFaceConfiguration>&,
    uint64_t seqId) {
    storeSeqId(*store, seqId);
    updateForStoreFace(store, uuid, "Updating snapshot due to face configuration change for face %@");
}

void QELDFaceSnapshotController::collectionStoreDidUpdateFaceForUUIDWithResourceDirectorySeqIdAcknowledge(
    const QELDCollectionStoreRef& store, const KQUUID& uuid, const std::optional<std::string>&, uint64_t seqId,
    QELDAcknowledge acknowledge) {
    storeSeqId(*store, seqId);
    // Acknowledged before the face is looked up and its update queued, so the sender is not held
    // up by snapshot work.
    if (acknowledge) acknowledge();
    updateForStoreFace(store, uuid, "Updating snapshot due to face resource directory change for face %@");
}

void QELDFaceSnapshotController::collectionStoreDidAddFaceForUUIDSeqId(const QELDCollectionStoreRef& store,
                                                                       const std::shared_ptr<QELFace>& face,
                                                                       const KQUUID&, uint64_t seqId) {
    storeSeqId(*store, seqId);
    KQLogDefault(logSnapshots(), "Updating snapshot due to face added for face %@", faceText(face));
    updateSnapshotForFace(face);
}

// The image and context of the removed face stay for now. They go at the next cleaning, when no
// face lists their key any more.
void QELDFaceSnapshotController::collectionStoreDidRemoveFaceOfStyleForUUIDSeqIdAcknowledge(
    const QELDCollectionStoreRef& store, int64_t, const KQUUID&, uint64_t seqId, QELDAcknowledge acknowledge) {
    storeSeqId(*store, seqId);
    if (acknowledge) acknowledge();
}

void QELDFaceSnapshotController::collectionStoreDidUpgradeFaceForUUIDSeqId(const QELDCollectionStoreRef& store,
                                                                           const std::shared_ptr<QELFace>& face,
                                                                           const KQUUID&, uint64_t seqId) {
    storeSeqId(*store, seqId);
    KQLogDefault(logSnapshots(), "Updating snapshot due to upgrade for face %@", faceText(face));
    updateSnapshotForFace(face);
}

// ---- complications ------------------------------------------------------------------------------

void QELDFaceSnapshotController::_loadComplicationCollection() {
    auto me = self();
    // Keeps removal, replacement and registration together, as this runs both on queue_ and from
    // the device notification.
    std::lock_guard lock(collectionMutex_);
    // The old collection is let go first, so that after a device change its updates no longer
    // reach this controller.
    if (complicationCollection_) complicationCollection_->removeObserver(me);
    complicationCollection_ =
        QELCompanionComplicationCollectionManager::sharedComplicationCollectionForDevice(QELDActivePairingID());
    complicationCollection_->addObserver(me);
}

void QELDFaceSnapshotController::_enumerateAllFacesForDeviceUUID(
    const std::optional<KQUUID>& deviceUUID, const std::function<void(const std::shared_ptr<QELFace>&)>& block) {
    QELDCollectionCoordinator::sharedInstance()->enumerateAllStoresWithHandler([&](const QELDCollectionStoreRef& store) {
        // Compares optionals: a missing deviceUUID matches the stores without a device, not all
        // stores.
        if (store->deviceUUID() != deviceUUID) return;
        for (const auto& uuid : store->orderedUUIDs())
            if (auto face = store->faceForUUID(uuid)) block(face);
    });
}

void QELDFaceSnapshotController::complicationCollectionDidUpdateSampleTemplateForClient(
    const std::shared_ptr<QELComplicationCollection>& collection, const std::string& clientIdentifier) {
    auto me = self();
    _onQueue_async([me, collection, clientIdentifier] {
        me->_enumerateAllFacesForDeviceUUID(collection->deviceUUID(), [&](const std::shared_ptr<QELFace>& face) {
            face->enumerateComplicationSlotsWithBlock([&](const std::string& slot, bool&) {
                // A face qualifies through any slot that shows this client. With two such slots it
                // is requested twice, but the second request matches the one already running or
                // pending and adds no rendering.
                if (QELRemoteComplication::clientIdentifier(face->complicationForSlot(slot)) != clientIdentifier) return;
                KQLogDefault(logSnapshots(), "Updating snapshot due to updated template for client identifier %@ and face %@",
                             clientIdentifier, faceText(face));
                // Passes true because a new template shows in neither the stored context nor the
                // file, and the face would otherwise look current.
                me->_queue_updateSnapshotForFace(face, true);
            });
        });
    });
}

void QELDFaceSnapshotController::complicationCollectionDidLoad(const std::shared_ptr<QELComplicationCollection>&) {
    auto me = self();
    _onQueue_async([me] {
        // Tells whether the daily run took place, so that a collection loaded after more than a
        // day does not cause two full updates.
        bool ran = false;
        QELDPerformActivityIfIntervalElapsed(kCleanAll, [&] {
            ran = true;
            KQLogDefault(logSnapshots(), "Setting flag to clean all snapshots due to not having been cleaned in last day");
            me->_queue_updateAllSnapshots();
        }, 86400);
        // Makes up for an update done before the complications were there. This run finds the
        // collection loaded and clears the flag.
        if (!ran && me->needToUpdateSnapshotsForFacesWithThirdPartyComplications_) me->_queue_updateAllSnapshots();
    });
}

// ---- renderings for clients ---------------------------------------------------------------------

void QELDFaceSnapshotController::snapshotFaceOptionsCompletion(const std::shared_ptr<QELFace>& face,
                                                               const KQDictionary& options, ImageCompletion completion) {
    // Goes straight to the snapshotter, past queue_ and the batches, so it does not wait for the
    // start delay and stores nothing in the cache. The completion runs on a global queue and gets
    // null if there is no image.
    snapshotter_->provideSnapshotOfFace(face, options, [completion = std::move(completion)](bool, QELSnapshotImage image) {
        KQQueue::global(KQQoS::Default)->async([completion, image] { completion(image); });
    });
}

void QELDFaceSnapshotController::snapshotLibrarySelectedFaceForDeviceUUIDOptionsCompletion(
    const std::optional<KQUUID>& deviceUUID, const KQDictionary& options, ImageCompletion completion) {
    if (!deviceUUID) {
        KQLogError(logSnapshots(), "nil deviceUUID. Nothing to snapshot.");
        // Answered directly on the caller's thread, before this method returns, unlike the path
        // through the snapshotter.
        completion(nullptr);
        return;
    }
    auto me = self();
    QELDCollectionCoordinator::sharedInstance()->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(
        QELCollectionIdentifierLibraryFaces, deviceUUID,
        [me, deviceUUID, options, completion = std::move(completion)](const QELDCollectionStoreRef& store) {
            auto uuid = store->selectedUUID();
            if (!uuid) {
                auto ordered = store->orderedUUIDs();
                // The first face in order stands in when none is selected. With neither, face
                // stays null and the completion gets null.
                if (!ordered.empty()) uuid = ordered.front();
            }
            auto face = uuid ? store->faceForUUID(uuid) : nullptr;
            if (!face) {
                KQLogError(logSnapshots(), "Library (%@) for deviceUUID (%@) doesn't have any faces. Nothing to snapshot.",
                           store->description(), deviceUUID->UUIDString());
                completion(nullptr);
                return;
            }
            me->snapshotFaceOptionsCompletion(face, options, completion);
        });
}

// Puts a block behind those already on queue_ and then hands the completion to the main queue.
// During the start delay it waits with the rest; an empty completion is ignored.
void QELDFaceSnapshotController::performAfterCompletingCurrentlyPendingSnapshots(std::function<void()> completion) {
    _onQueue_async([completion = std::move(completion)] {
        if (completion) KQQueue::main()->async(completion);
    });
}

void QELDFaceSnapshotController::createFaceForPerformanceTesting(int64_t faceStyle) {
    KQTracePoint(0x2BC000C4u, faceStyle);
    auto snapshotter = snapshotter_;
    // The caller waits until the main queue has run the block, which is what makes capturing by
    // reference valid and puts the whole creation between the two trace points.
    KQQueue::main()->sync([&] {
        auto face = QELFace::defaultFaceOfStyle(faceStyle, ZLVDevice::currentDevice());
        // The view controller is dropped at once: building it is the work measured, and no image
        // is made or stored.
        snapshotter->viewControllerForFaceWithOptions(face, {});
    });
    KQTracePoint(0x2BC000C8u, faceStyle);
}

// ---- test face ----------------------------------------------------------------------------------

std::map<std::string, std::shared_ptr<QELFaceSnapshotContext>> QELDFaceSnapshotController::snapshotContextsForTesting() {
    std::map<std::string, std::shared_ptr<QELFaceSnapshotContext>> out;
    // Copies on queue_, so the map is not read while a block changes it. The call waits for the
    // blocks ahead of it, and during the start delay until the queue is resumed; it must not come
    // from queue_ itself.
    queue_->sync([&] { out = snapshotContexts_; });
    return out;
}

std::vector<std::string> QELDFaceSnapshotController::snapshotKeysWithBlankComplicationsForTesting() {
    std::vector<std::string> out;
    // The same rules hold here as for the contexts above.
    queue_->sync([&] { out = snapshotKeysWithBlankComplications_; });
    return out;
}
