/*
 * Declares the collection store and the two callback interfaces through which it reports. A change
 * enters through a public call, is carried out by a _queue_ method on the store queue, gets a
 * sequence number, and leaves through one of the _queue_notify methods. The same number links the
 * live notices, the playback for observers that join late and the record of removals. The changes
 * made from outside come in two forms, one that tells the sync observer and one that withholds the
 * change from it.
 */
#pragma once
// One face collection on disk (of one paired watch, or global), its numbered
// changes, its observers and its one sync observer. Every change is written
// at once and told to the sync observer first, then to the observers, on the
// store's observer queue. Operations marked "waits" run synchronously on the
// store queue and must not be called from it; the others are queued.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "faces/store/QELDCollectionManifest.h"
#include "faces/store/QELDStoreBase.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/faces/QELFace.h"

// Declared ahead because the shared pointer alias and the observer interface name the store before
// its definition.
class QELDCollectionStore;
using QELDCollectionStoreRef = std::shared_ptr<QELDCollectionStore>;
using QELDAcknowledge = std::function<void()>;
using QELDFacesByUUID = std::map<KQUUID, std::shared_ptr<QELFace>>;

// Serial order of sequence numbers across the 64-bit wrap: does a come before b?
bool QELDSeqIdPrecedes(uint64_t a, uint64_t b);

// Each required callback carries the store and a sequence number, so one observer can serve
// several stores and tell how far it has followed each. Compare these numbers with
// QELDSeqIdPrecedes: after 18446744073709551615 the counter wraps to 0, and a plain < would put
// that newer 0 first.
class QELDCollectionStoreObserver {
public:
    virtual ~QELDCollectionStoreObserver() = default;
    // Hands over the whole collection at once, for an observer that has nothing to build on. The
    // acknowledge is passed by value, so the observer may keep it and call it after this method
    // has returned.
    virtual void collectionStoreLoadOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdAcknowledge(
        const QELDCollectionStoreRef& store, const std::vector<KQUUID>& orderedUUIDs,
        const std::optional<KQUUID>& selectedUUID, const QELDFacesByUUID& facesByUUID, uint64_t seqId,
        QELDAcknowledge acknowledge) = 0;
    // A selectedUUID of nullopt means that no face is selected.
    virtual void collectionStoreDidUpdateSelectedUUIDSeqId(const QELDCollectionStoreRef& store,
                                                           const std::optional<KQUUID>& selectedUUID, uint64_t seqId) = 0;
    virtual void collectionStoreDidUpdateOrderedUUIDsSeqId(const QELDCollectionStoreRef& store,
                                                           const std::vector<KQUUID>& orderedUUIDs, uint64_t seqId) = 0;
    // Covers the configuration alone; a change of the resource directory arrives through the next
    // callback under its own number.
    virtual void collectionStoreDidUpdateFaceForUUIDWithConfigurationSeqId(
        const QELDCollectionStoreRef& store, const KQUUID& uuid,
        const std::shared_ptr<QELFaceConfiguration>& configuration, uint64_t seqId) = 0;
    // The directory is a path, which keeps no files alive on disk. Finish reading or copying them
    // before calling acknowledge. Nullopt means the face has no resource directory.
    virtual void collectionStoreDidUpdateFaceForUUIDWithResourceDirectorySeqIdAcknowledge(
        const QELDCollectionStoreRef& store, const KQUUID& uuid, const std::optional<std::string>& resourceDirectory,
        uint64_t seqId, QELDAcknowledge acknowledge) = 0;
    virtual void collectionStoreDidAddFaceForUUIDSeqId(const QELDCollectionStoreRef& store,
                                                       const std::shared_ptr<QELFace>& face, const KQUUID& uuid,
                                                       uint64_t seqId) = 0;
    // Passes the style because the observer gets no face object here and may no longer be able to
    // look one up by uuid.
    virtual void collectionStoreDidRemoveFaceOfStyleForUUIDSeqIdAcknowledge(const QELDCollectionStoreRef& store,
                                                                            int64_t faceStyle, const KQUUID& uuid,
                                                                            uint64_t seqId,
                                                                            QELDAcknowledge acknowledge) = 0;
    // Has the same parameter types as the add callback, so the compiler will not notice if the two
    // are mixed up; here the uuid is one the observer already knows.
    virtual void collectionStoreDidUpgradeFaceForUUIDSeqId(const QELDCollectionStoreRef& store,
                                                           const std::shared_ptr<QELFace>& face, const KQUUID& uuid,
                                                           uint64_t seqId) = 0;
    // Optional: nullopt when the observer does not take it.
    virtual std::optional<bool> resetCollectionStore(const QELDCollectionStoreRef&) { return std::nullopt; }
};

// The observer's callbacks, declared once for every class that observes a collection store.
#define QELD_COLLECTION_STORE_OBSERVER_OVERRIDES                                                                      \
    void collectionStoreLoadOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdAcknowledge(                                      \
        const QELDCollectionStoreRef& store, const std::vector<KQUUID>& orderedUUIDs,                                 \
        const std::optional<KQUUID>& selectedUUID, const QELDFacesByUUID& facesByUUID, uint64_t seqId,                \
        QELDAcknowledge acknowledge) override;                                                                        \
    void collectionStoreDidUpdateSelectedUUIDSeqId(const QELDCollectionStoreRef& store,                               \
                                                   const std::optional<KQUUID>& selectedUUID, uint64_t seqId) override; \
    void collectionStoreDidUpdateOrderedUUIDsSeqId(const QELDCollectionStoreRef& store,                               \
                                                   const std::vector<KQUUID>& orderedUUIDs, uint64_t seqId) override; \
    void collectionStoreDidUpdateFaceForUUIDWithConfigurationSeqId(                                                   \
        const QELDCollectionStoreRef& store, const KQUUID& uuid,                                                      \
        const std::shared_ptr<QELFaceConfiguration>& configuration, uint64_t seqId) override;                         \
    void collectionStoreDidUpdateFaceForUUIDWithResourceDirectorySeqIdAcknowledge(                                    \
        const QELDCollectionStoreRef& store, const KQUUID& uuid, const std::optional<std::string>& resourceDirectory, \
        uint64_t seqId, QELDAcknowledge acknowledge) override;                                                        \
    void collectionStoreDidAddFaceForUUIDSeqId(const QELDCollectionStoreRef& store,                                   \
                                               const std::shared_ptr<QELFace>& face, const KQUUID& uuid,              \
                                               uint64_t seqId) override;                                              \
    void collectionStoreDidRemoveFaceOfStyleForUUIDSeqIdAcknowledge(const QELDCollectionStoreRef& store,              \
                                                                    int64_t faceStyle, const KQUUID& uuid,            \
                                                                    uint64_t seqId, QELDAcknowledge acknowledge) override; \
    void collectionStoreDidUpgradeFaceForUUIDSeqId(const QELDCollectionStoreRef& store,                               \
                                                   const std::shared_ptr<QELFace>& face, const KQUUID& uuid,          \
                                                   uint64_t seqId) override;

class QELDCollectionStoreSyncObserver : public QELDCollectionStoreObserver {
public:
    // Reports the number of a change that was withheld, so the sync observer can keep its count in
    // step. If change 8 is withheld between 7 and 9, it hears of 8 here and does not have to take
    // the jump to 9 for a lost change.
    virtual void collectionStoreDidSuppressNotificationForSeqId(const QELDCollectionStoreRef& store, uint64_t seqId) = 0;
};

// Instances come from the static init method, since the constructor is protected, and are held by
// shared pointer because callbacks pass the store on in that form. The fields at the end belong to
// the store queue; other threads reach them through the public calls.
class QELDCollectionStore : public QELDStoreBase {
    KQ_CLASS(QELDCollectionStore, QELDStoreBase)
public:
    // Nullptr, with a log line, for an identifier that cannot name a folder.
    static QELDCollectionStoreRef initWithCollectionIdentifierDeviceUUID(const std::string& collectionIdentifier,
                                                                         const std::optional<KQUUID>& deviceUUID);
    // Not empty, ".", "..", no "/" or NUL, at most 255 bytes.
    static bool isValidCollectionIdentifier(std::string_view collectionIdentifier);
    // QELHomeDirectory() + "/CollectionStores".
    static std::string storesRootDirectory();

    // Of the two ways to bring an observer up to date, playback needs a starting number and a full
    // load does not, hence the optional seqId. Keep your own strong reference to the observer: the
    // store holds it weakly, so one passed as a temporary would vanish.
    void addObserverWithSeqId(const std::shared_ptr<QELDCollectionStoreObserver>& observer,
                              std::optional<uint64_t> seqId);
    void addObserver(const std::shared_ptr<QELDCollectionStoreObserver>& observer);
    // Waits for the store queue, not for the observer queue on which callbacks run.
    void removeObserver(const std::shared_ptr<QELDCollectionStoreObserver>& observer);  // waits
    // Unlike ordinary observers, this one is held by a strong reference. If it keeps a reference
    // to the store as well, the two keep each other alive until clearSyncObserver() breaks the
    // cycle.
    void setSyncObserverWithSeqId(const std::shared_ptr<QELDCollectionStoreSyncObserver>& syncObserver,
                                  std::optional<uint64_t> seqId);  // waits
    void clearSyncObserver();                                       // waits

    void setVersion(float version);
    // Nullopt is distinct from an empty string and has to be handled before the value is used.
    std::optional<std::string> buildVersion();  // waits
    void setBuildVersion(const std::string& buildVersion);
    bool isBuildVersionOutdated();
    bool refusesToDeleteLastFace();  // waits
    void setRefusesToDeleteLastFace(bool refuses);
    bool isInitialSetupComplete();  // waits
    // Goes one way: this interface has no call that turns the flag back off.
    void markInitialSetupComplete();
    // The answer describes one moment. Another thread can queue a change before the caller acts on
    // it.
    bool isEmpty();                          // waits
    std::vector<KQUUID> orderedUUIDs();      // waits
    std::optional<KQUUID> selectedUUID();    // waits
    int64_t faceStyleForUUID(const KQUUID& uuid);  // waits
    // Takes an optional so the result of selectedUUID() can be passed straight in. Those are two
    // separate waits, though, and the selection can change between them. Check the result for
    // null.
    std::shared_ptr<QELFace> faceForUUID(const std::optional<KQUUID>& uuid);              // waits
    std::shared_ptr<QELFace> faceForMigrationForUUID(const std::optional<KQUUID>& uuid);  // waits
    uint64_t seqId();  // waits

    // This and the following changes are queued and return nothing, so the caller does not learn
    // here whether a change was accepted. Read the state back or observe the store to find out.
    void setOrderedUUIDs(const std::vector<KQUUID>& uuids);
    void setSelectedUUID(const std::optional<KQUUID>& uuid);
    // The face is passed as a shared pointer to a mutable object and the work is queued, so leave
    // the object unchanged after the call.
    void addFaceForUUID(const std::shared_ptr<QELFace>& face, const KQUUID& uuid);
    void updateFaceForUUIDWithConfiguration(const KQUUID& uuid, const std::shared_ptr<QELFaceConfiguration>& configuration);
    // The work is queued, so the source directory must still exist after this returns.
    void updateFaceForUUIDWithResourceDirectory(const KQUUID& uuid, const std::optional<std::string>& resourceDirectory);
    void upgradeFaceForUUID(const std::shared_ptr<QELFace>& face, const KQUUID& uuid);
    void removeFaceForUUID(const KQUUID& uuid);

    // For changes that came from the sync observer itself. Sent through the plain form, such a
    // change would be handed straight back to where it came from.
    void withoutNotifyingSyncObserverSetOrderedUUIDs(const std::vector<KQUUID>& uuids);
    void withoutNotifyingSyncObserverSetSelectedUUID(const std::optional<KQUUID>& uuid);
    void withoutNotifyingSyncObserverAddFaceForUUID(const std::shared_ptr<QELFace>& face, const KQUUID& uuid);
    void withoutNotifyingSyncObserverUpdateFaceForUUIDWithConfiguration(
        const KQUUID& uuid, const std::shared_ptr<QELFaceConfiguration>& configuration);
    void withoutNotifyingSyncObserverUpdateFaceForUUIDWithResourceDirectory(
        const KQUUID& uuid, const std::optional<std::string>& resourceDirectory);
    void withoutNotifyingSyncObserverUpgradeFaceForUUID(const std::shared_ptr<QELFace>& face, const KQUUID& uuid);
    void withoutNotifyingSyncObserverRemoveFaceForUUID(const KQUUID& uuid);
    // The three arguments describe one collection and must agree: with faces A and B, the order
    // should list A and B, and the selection should be A, B or nullopt.
    void withoutNotifyingSyncObserverResetWithFacesOrderedUUIDsSelectedUUID(const QELDFacesByUUID& faces,
                                                                            const std::vector<KQUUID>& orderedUUIDs,
                                                                            const std::optional<KQUUID>& selectedUUID);
    // Runs on the caller's thread: fresh UUIDs, the array's order, the first selected.
    void swapInTheseFaces(const std::vector<std::shared_ptr<QELFace>>& faces);
    void removeUnusedResourceDirectories();


    // In this group the flag concerns the sync observer alone, which lets the plain and the
    // withholding public form share one body; ordinary observers are told either way.
    void _setOrderedUUIDsSkipSyncObserver(const std::vector<KQUUID>& uuids, bool skip);
    void _setSelectedUUIDSkipSyncObserver(const std::optional<KQUUID>& uuid, bool skip);
    void _addFaceForUUIDSkipSyncObserver(const std::shared_ptr<QELFace>& face, const KQUUID& uuid, bool skip);
    void _updateFaceForUUIDWithConfigurationSkipSyncObserver(const KQUUID& uuid,
                                                             const std::shared_ptr<QELFaceConfiguration>& configuration,
                                                             bool skip);
    void _updateFaceForUUIDWithResourceDirectorySkipSyncObserver(const KQUUID& uuid,
                                                                 const std::optional<std::string>& resourceDirectory,
                                                                 bool skip);
    void _upgradeFaceForUUIDSkipSyncObserver(const std::shared_ptr<QELFace>& face, const KQUUID& uuid, bool skip);
    void _removeFaceForUUIDSkipSyncObserver(const KQUUID& uuid, bool skip);
    void _resetWithFacesOrderedUUIDsSelectedUUIDCompletion(const QELDFacesByUUID& faces,
                                                           const std::vector<KQUUID>& orderedUUIDs,
                                                           const std::optional<KQUUID>& selectedUUID,
                                                           std::function<void()> completion);
    void _fromSyncResetWithFacesOrderedUUIDsSelectedUUID(const QELDFacesByUUID& faces,
                                                         const std::vector<KQUUID>& orderedUUIDs,
                                                         const std::optional<KQUUID>& selectedUUID);

    // Changes return before they are carried out. This gives a way to run code behind the ones
    // already queued without blocking the caller.
    void flushWithObserverCallback(std::function<void()> block);
    // The hash is computed on the store queue, so it is delivered to the block instead of being
    // returned.
    void flushAndComputeValidationHashWithObserverCallback(std::function<void(const std::string& hash)> block);


    // Every store on disk: global ones first, then per watch; the library
    // collection comes first in each group.
    static void enumerateStoreIdentifiersWithBlock(
        const std::function<void(const std::string& collectionIdentifier, const std::optional<KQUUID>& deviceUUID)>& block);
    // A per-watch store counts as orphaned when its watch is not in the set. An empty set
    // therefore makes orphans of them all, so be sure the list of watches has been obtained before
    // calling.
    static void cleanupOrphanedStoresWithCurrentDeviceUUIDs(const std::set<KQUUID>& currentDeviceUUIDs);

    // Store-queue work (asserted).
    std::shared_ptr<QELFace> _queue_faceForUUID(const std::optional<KQUUID>& uuid);
    bool _queue_isEmpty() { return _queue_isEmptyExceptForUUID(std::nullopt); }
    // Leaving out one face answers whether it is the last one: with only A stored, asking for A
    // gives true; with A and B it gives false. Nullopt leaves nothing out.
    bool _queue_isEmptyExceptForUUID(const std::optional<KQUUID>& uuid);
    // This and the next two report their outcome as a bool, which the queued public calls cannot
    // pass on to their callers.
    bool _queue_addFaceForUUID(const std::shared_ptr<QELFace>& face, const KQUUID& uuid);
    bool _queue_setSelectedUUID(const std::optional<KQUUID>& uuid);
    bool _queue_setOrderedUUIDs(const std::vector<KQUUID>& uuids);
    // The _queue_notify methods take no number, so a change must be counted before it is
    // announced, or the notice would carry the number of the change before it. Unsigned overflow
    // is well defined and wraps to 0.
    void _queue_incrementSeqId();
    // The map is returned by value, so it can go to another queue while facesByUUID_ goes on
    // changing.
    QELDFacesByUUID _queue_copyAllFacesByUUID();
    // The limit is inclusive: with A removed at 5 and B at 9, clearing through 7 drops A and keeps
    // B. The comparison has to follow serial order to stay right across the wrap.
    void _queue_clearRemovalsThroughSeqId(std::optional<uint64_t> seqId);
    std::string _queue_computeValidationHash();
    // A removed face is no longer among the stored ones, so its removal can be played back only
    // while removals_ still has its entry.
    void _queue_playbackChangesForObserverFromSeqId(const std::shared_ptr<QELDCollectionStoreObserver>& observer,
                                                    uint64_t fromSeqId);
    void _queue_loadFullCollectionForObserverCompletion(const std::shared_ptr<QELDCollectionStoreObserver>& observer,
                                                        std::function<void()> completion);

protected:
    QELDCollectionStore(std::string collectionIdentifier, std::optional<KQUUID> deviceUUID, std::string storeDirectory);

private:
    // Use this where a shared pointer to the store is needed. Building a new one from this would
    // create a second owner and end in a double delete.
    QELDCollectionStoreRef self();
    void load();
    // The UUID's text is the folder name on disk, so a change in its format would leave existing
    // faces unfound.
    std::string faceDirectory(const KQUUID& uuid) const { return path("Faces") + "/" + uuid.UUIDString(); }
    std::string logPrefix() const;
    std::string logPrefixWithSeqId() const;
    std::shared_ptr<QELFace> readFace(const KQUUID& uuid, bool forMigration);
    // Takes a reference, so a null face pointer must be ruled out before it is dereferenced for
    // this call.
    void writeFace(const QELFace& face, const KQUUID& uuid);
    void writeManifest();
    // A string_view need not end in NUL; make a std::string of it before passing it to a C file
    // function.
    void writeRecord(std::string_view path, uint64_t value);
    void writeRemovals();
    // The result alone cannot tell "no source was given" from "the copy failed", as both can leave
    // it without a path; copyFailed separates the two.
    std::optional<std::string> storeResourceDirectory(const KQUUID& uuid, const std::optional<std::string>& source,
                                                      bool* copyFailed);
    std::optional<std::string> resourceLinkDestination(const KQUUID& uuid);
    // Tells the store's own directories from a path that was supplied from outside, which matters
    // before anything is deleted.
    bool isStoredResourceDirectory(const std::optional<std::string>& path) const;
    void deleteStoredResourceDirectory(const std::optional<std::string>& path);
    // An empty set keeps nothing. Entries are matched as exact strings, so "x/a" and "x/a/" count
    // as different; build them the same way as the stored paths.
    void removeResourceDirectoriesExcept(const std::set<std::string>& keep);
    // Turns the weak entries into strong references, so an observer cannot be destroyed while it
    // is being called; those already gone drop out.
    std::vector<std::shared_ptr<QELDCollectionStoreObserver>> liveObservers();

    void _queue_notifyDidUpdateSelectedUUIDSkipSyncObserver(const std::optional<KQUUID>& uuid, bool skip);
    void _queue_notifyDidUpdateOrderedUUIDsSkipSyncObserver(const std::vector<KQUUID>& uuids, bool skip);
    void _queue_notifyDidUpdateFaceForUUIDWithConfigurationSkipSyncObserver(
        const KQUUID& uuid, const std::shared_ptr<QELFaceConfiguration>& configuration, bool skip);
    void _queue_notifyDidUpgradeFaceForUUIDSkipSyncObserver(const std::shared_ptr<QELFace>& face, const KQUUID& uuid,
                                                            bool skip);
    void _queue_notifyDidUpdateFaceForUUIDWithResourceDirectorySkipSyncObserverCompletion(
        const KQUUID& uuid, const std::optional<std::string>& resourceDirectory, bool skip,
        std::function<void()> completion);
    void _queue_notifyDidAddFaceForUUIDSkipSyncObserver(const std::shared_ptr<QELFace>& face, const KQUUID& uuid,
                                                        bool skip);
    // The style is an argument because the face may be gone by this point; read it before removing
    // the face.
    void _queue_notifyDidRemoveFaceOfStyleForUUIDSkipSyncObserverCompletion(int64_t faceStyle, const KQUUID& uuid,
                                                                           bool skip, std::function<void()> completion);
    using PlainCall = std::function<void(QELDCollectionStoreObserver&)>;
    using AcknowledgedCall = std::function<void(QELDCollectionStoreObserver&, QELDAcknowledge)>;
    // The call is stored and run later on the observer queue, so it must capture by value and not
    // refer to the caller's locals. It sees the base interface, so the suppression callback cannot
    // be reached through it.
    void _queue_notifyPlain(bool skip, PlainCall call);
    // Each observer gets an acknowledge to call, and completion depends on these. An observer must
    // therefore acknowledge even a change it ignores.
    void _queue_notifyAcknowledged(bool skip, AcknowledgedCall call, std::function<void()> completion);

    // Weak, so registering does not extend an observer's life.
    KQWeakSet<QELDCollectionStoreObserver> observers_;
    std::shared_ptr<QELDCollectionStoreSyncObserver> syncObserver_;
    bool initialSetupComplete_ = false;
    bool refusesToDeleteLastFace_ = false;
    std::shared_ptr<QELDCollectionManifest> manifest_;
    QELDFacesByUUID facesByUUID_;
    std::optional<KQUUID> selectedUUID_;
    // Maps the UUID of a removed face to the number of its removal. There is room for one number
    // per UUID, so a face removed at 5, added again and removed at 9 cannot have both on record.
    std::map<KQUUID, uint64_t> removals_;
};
