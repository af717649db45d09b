/*
 * Declares the store and the two observer interfaces through which it reports. Changes enter
 * through the update and remove methods, which return before the work is done, and leave again as
 * callbacks carrying a sequence number. An observer can keep the last number it received and pass
 * it when it attaches again, so that it is sent what it missed. Reads wait for the store queue and
 * return copies.
 */
#pragma once
// The complication samples of one collection and one watch (or global): per
// client identifier, a sample template per complication family, on disk and
// numbered by change. The sync observer hears of a change first, then the
// observers, on the store's observer queue; changes the sync observer made
// itself reach it only as their suppressed number. Operations marked "waits"
// run synchronously on the store queue and must not be called from it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "faces/complications/QELDComplicationCollectionManifest.h"
#include "faces/store/QELDStoreBase.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/faces/QELComplicationSampleData.h"

// Declared ahead because the observer callbacks below name the store in their parameters.
class QELDComplicationStore;
using QELDComplicationStoreRef = std::shared_ptr<QELDComplicationStore>;
using QELDSampleDataByClient = std::map<std::string, std::shared_ptr<QELComplicationSampleData>>;

// Callbacks are posted to the observer queue, so they may arrive after the store has moved on. The
// seqId passed belongs to the change being reported and can be lower than the store's current
// number.
class QELDComplicationStoreObserver {
public:
    virtual ~QELDComplicationStoreObserver() = default;
    // Sent in place of single changes when the observer attaches without a number or has missed a
    // removal. The map is the complete state at seqId, so clients not in it no longer have
    // samples.
    virtual void complicationStoreLoadFullCollectionWithLocalizableSampleTemplatesSeqId(
        const QELDComplicationStoreRef& store, const QELDSampleDataByClient& sampleData, uint64_t seqId) = 0;
    virtual void complicationStoreDidUpdateLocalizableSampleTemplateForClientIdentifierFamilySeqId(
        const QELDComplicationStoreRef& store, const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate,
        const std::string& clientIdentifier, ZLVComplicationFamily family, uint64_t seqId) = 0;
    virtual void complicationStoreDidRemoveComplicationForClientIdentifierSeqId(const QELDComplicationStoreRef& store,
                                                                                const std::string& clientIdentifier,
                                                                                uint64_t seqId) = 0;
};

// The store takes one of these at a time. It also decides how long removals are remembered, since
// the number it attaches with clears the table up to that point.
class QELDComplicationStoreSyncObserver : public QELDComplicationStoreObserver {
public:
    // Lets the observer move its own number forward without being sent its change back. If it
    // stands at 41 and its update becomes 42, it gets 42 here; attaching later with 42 then plays
    // nothing back. A batch of three templates makes this call three times with the same number.
    virtual void complicationStoreDidSuppressNotificationForSeqId(const QELDComplicationStoreRef& store,
                                                                  uint64_t seqId) = 0;
};

// Public methods may queue or wait, while methods whose names begin with _queue_ expect to be on
// the store queue already. A new method that touches the private fields has to follow the same
// split.
class QELDComplicationStore : public QELDStoreBase {
    KQ_CLASS(QELDComplicationStore, QELDStoreBase)
public:
    // Deletes the per-watch stores of watches not in the set; global stores stay.
    static void cleanupOrphanedStoresWithCurrentDeviceUUIDs(const std::set<KQUUID>& currentDeviceUUIDs);
    // Nullptr, with a log line, for an identifier that cannot name a folder.
    static QELDComplicationStoreRef initWithCollectionIdentifierDeviceUUID(const std::string& collectionIdentifier,
                                                                           const std::optional<KQUUID>& deviceUUID);
    // QELHomeDirectory() + "/ComplicationCollectionStores".
    static std::string storesRootDirectory();

    // Null for a missing identifier or for a client without stored samples.
    std::shared_ptr<QELComplicationSampleData> complicationSampleDataForClientID(
        const std::optional<std::string>& clientIdentifier);  // waits
    // Returns before the observer is attached. The store holds it weakly, so the caller must keep
    // it alive.
    void addObserverWithSeqId(const std::shared_ptr<QELDComplicationStoreObserver>& observer,
                              std::optional<uint64_t> seqId);
    // Callbacks queued before the removal can still arrive afterwards, as each queued block holds
    // the observer.
    void removeObserver(const std::shared_ptr<QELDComplicationStoreObserver>& observer);  // waits
    // The observer is in place on return, but its catch-up is only queued by then. It replaces the
    // one set before.
    void setSyncObserverWithSeqId(const std::shared_ptr<QELDComplicationStoreSyncObserver>& syncObserver,
                                  std::optional<uint64_t> seqId);  // waits
    // The removal table is left untouched, so a sync observer set later can still be told what was
    // deleted in between.
    void clearSyncObserver();                                       // waits
    void setVersion(float version);
    std::vector<std::string> clients();  // waits
    std::shared_ptr<ZLVComplicationTemplate> sampleTemplateForClientIdentifierFamily(const std::string& clientIdentifier,
                                                                                     ZLVComplicationFamily family);  // waits

    void updateLocalizableSampleDataTemplateForClientIdentifierFamily(
        const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate, const std::string& clientIdentifier,
        ZLVComplicationFamily family);
    void removeComplicationForClientIdentifier(const std::string& clientIdentifier);
    void withoutNotifyingSyncObserverSetComplicationSampleDataForClientIdentifier(
        const std::shared_ptr<QELComplicationSampleData>& sampleData, const std::optional<std::string>& clientIdentifier);
    void withoutNotifyingUpdateLocalizableSampleDataTemplateForClientIdentifierFamily(
        const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate, const std::string& clientIdentifier,
        ZLVComplicationFamily family);
    void withoutNotifyingSyncObserverRemoveComplicationForClientIdentifier(const std::string& clientIdentifier);

    // The shared path behind the batch update; skip is true for changes that came from the sync
    // observer itself.
    void _updateLocalizableSampleDataForClientIdentifierSkipSyncObserver(
        const std::shared_ptr<QELComplicationSampleData>& sampleData, const std::string& clientIdentifier, bool skip);
    void _updateLocalizableSampleDataTemplateForClientIdentifierFamilySkipSyncObserver(
        const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate, const std::string& clientIdentifier,
        ZLVComplicationFamily family, bool skip);
    void _removeComplicationForClientIdentifierSkipSyncObserver(const std::string& clientIdentifier, bool skip);

protected:
    // Does no file access. Stores are made through initWithCollectionIdentifierDeviceUUID, which
    // checks the identifier and calls load().
    QELDComplicationStore(std::string collectionIdentifier, std::optional<KQUUID> deviceUUID, std::string storeDirectory);

private:
    QELDComplicationStoreRef self();
    void load();
    void moveOlderFamilyFolders();
    std::string familyDirectory(const std::string& clientIdentifier, ZLVComplicationFamily family) const;
    std::shared_ptr<ZLVComplicationTemplate> loadTemplateFile(const std::string& clientIdentifier,
                                                              ZLVComplicationFamily family);
    void writeTemplate(const std::string& clientIdentifier, ZLVComplicationFamily family);
    void writeManifest();
    void writeRemovals();
    // Finds or creates the client's cache entry. Reading alone should not create one for an
    // unknown client, so readers check the manifest or find a file first.
    QELComplicationSampleData& cacheEntry(const std::string& clientIdentifier,
                                          const std::vector<ZLVComplicationFamily>& families);
    std::vector<std::shared_ptr<QELDComplicationStoreObserver>> liveObservers();

    void _faultInAllClientData();
    void _queue_incrementSeqId();
    // Cache, manifest, folder and template file of one family; true when the manifest changed.
    bool _queue_storeTemplate(const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate,
                              const std::string& clientIdentifier, ZLVComplicationFamily family);
    std::shared_ptr<ZLVComplicationTemplate> _queue_sampleTemplateForClientIdentifierFamily(
        const std::optional<std::string>& clientIdentifier, ZLVComplicationFamily family);
    void _queue_clearRemovalsThroughSeqId(std::optional<uint64_t> seqId);
    void _queue_playbackChangesForObserverFromSeqId(const std::shared_ptr<QELDComplicationStoreObserver>& observer,
                                                    uint64_t fromSeqId);
    void _queue_loadFullCollectionForObserver(const std::shared_ptr<QELDComplicationStoreObserver>& observer);
    void _queue_notifyDidUpdateSampleTemplateForClientIdentifierFamilySkipSyncObserver(
        const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate, const std::string& clientIdentifier,
        ZLVComplicationFamily family, bool skip);
    void _queue_notifyDidRemoveComplicationForClientIdentifierSkipSyncObserver(const std::string& clientIdentifier,
                                                                              bool skip);
    // The function is run once per receiver, later and on the observer queue, so it must capture
    // by value whatever it needs.
    void _queue_notify(bool skip, std::function<void(QELDComplicationStoreObserver&)> call);
    bool acceptsClientIdentifier(const std::string& clientIdentifier) const;

    // Weak, so an observer that goes away drops out without calling removeObserver.
    KQWeakSet<QELDComplicationStoreObserver> observers_;
    // Strong, unlike the set above: it lives at least until it is replaced or cleared.
    std::shared_ptr<QELDComplicationStoreSyncObserver> syncObserver_;
    // Decides which clients and families exist. It is changed in place, and each change must be
    // followed by writeManifest() to reach the disk.
    std::shared_ptr<QELDComplicationCollectionManifest> manifest_;
    // Filled from the template files. A family missing here may still have a file, so a miss is
    // checked against the disk.
    QELDSampleDataByClient clientIDtoSampleData_;
    // Client identifier to the sequence number of its latest removal, mirrored in deleted.plist. A
    // client added again keeps its entry, which playback sorts before the newer update.
    std::map<std::string, uint64_t> removals_;
};
