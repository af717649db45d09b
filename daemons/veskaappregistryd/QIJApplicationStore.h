#pragma once

// The daemon's registry of the paired watch's apps: every QIWApplication the
// watch sent, indexed in memory and kept one folder per app under
// root/Applications, plus the registry's UUID and sequence number in
// root/Applications/storeMetadata.dat. Every read and write runs on the
// store's serial queue; writers queue their commands in a transaction, which
// runs them in order at commit and then posts
// QIWApplicationsChangedNotification.
//
// An application identifier names a folder, so one that is empty, "." or
// "..", holds "/" or is "storeMetadata.dat" is never stored.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "daemons/veskaappregistryd/QIJEntityStore.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/appregistry/QIWApplication.h"

inline constexpr const char QIJStoreMetadataUUIDKey[] = "UUID";
inline constexpr const char QIJStoreMetadataSequenceNumberKey[] = "sequenceNumber";

bool QIJIsStorableApplicationIdentifier(const std::string& identifier);

class QIJApplicationStore;

class QIJApplicationStoreTransaction : public KQObject {
    KQ_CLASS(QIJApplicationStoreTransaction, KQObject)

public:
    static std::shared_ptr<QIJApplicationStoreTransaction> initWithApplicationStore(
        std::shared_ptr<QIJApplicationStore> store);
    // One left unfinished rolls back.
    ~QIJApplicationStoreTransaction() override;

    void removeAllEntities();
    void insertApplication(QIWApplicationRef application);
    void removeApplicationWithBundleIdentifier(std::string identifier);
    void setSequenceNumberUUID(std::optional<uint32_t> sequenceNumber, std::optional<KQUUID> uuid);
    // False on a finalized transaction. Never on the store's queue.
    bool commit(KQErrorRef* error = nullptr);
    void rollback();

    bool isFinalized() const;
    void setFinalized(bool finalized);

protected:
    QIJApplicationStoreTransaction() = default;

private:
    void enqueue(std::function<void(QIJApplicationStore&)> command);

    // What the queued commands call; shared with them.
    struct Target {
        std::mutex mutex;  // also guards finalized_
        std::shared_ptr<QIJApplicationStore> store;
    };
    bool finalized_ = false;
    std::shared_ptr<Target> target_ = std::make_shared<Target>();
    KQQueueRef commandQueue_;
};

class QIJApplicationStore : public KQObject {
    KQ_CLASS(QIJApplicationStore, KQObject)

public:
    // The process-wide store at the default location.
    static std::shared_ptr<QIJApplicationStore> defaultStore();
    // "<user library>/VeskaAppRegistry".
    static std::string legacyDefaultURL();
    // "<pairing data store>/VeskaAppRegistry"; none when the registry names no path.
    static std::optional<std::string> defaultURL();

    static std::shared_ptr<QIJApplicationStore> init();
    // `root` none: the default location (an empty root when it has none).
    static std::shared_ptr<QIJApplicationStore> initWithURL(std::optional<std::string> root);
    ~QIJApplicationStore() override;

    // Synchronously on the store's queue; never call them on it.
    void getAllApplicationsUUIDSequenceNumberIncludeHidden(std::vector<QIWApplicationRef>* applications,
                                                           std::optional<KQUUID>* uuid,
                                                           std::optional<uint32_t>* sequenceNumber,
                                                           bool includeHidden);
    std::vector<QIWApplicationRef> allApplicationsIncludingHidden(bool includeHidden);

    // Read the metadata directly: call them on the store's queue.
    std::optional<KQUUID> UUID() const;
    std::optional<uint32_t> sequenceNumber() const;

    // On the store's queue (checked).
    std::set<std::string>* watchAppIDsForParentBundleID(const std::string& parent);
    void removeAllEntities();
    void insertApplication(const QIWApplicationRef& application);
    void removeApplicationWithBundleIdentifier(const std::string& identifier);
    void removeApplicationsWithParentApplicationBundleIdentifier(const std::string& parent);
    void setSequenceNumberUUID(std::optional<uint32_t> sequenceNumber, std::optional<KQUUID> uuid);

    std::shared_ptr<QIJApplicationStoreTransaction> beginTransaction();
    // Never on the store's queue (checked): begins, calls, commits.
    void performTransactionWithBlock(const std::function<void(QIJApplicationStoreTransaction&)>& block);

    // The state capture's record: a 200-byte header (kind 1, size, title
    // "QIJApplicationStore") and a binary property list of the text.
    std::optional<KQData> stateDataWithHints();
    std::string stateDescription() const;
    std::string description() const override;

    const std::string& applicationDirectory() const { return applicationDirectory_; }
    const KQQueueRef& queue() const { return queue_; }
    const std::shared_ptr<QIJEntityStore>& applicationStore() const { return entityStore_; }

protected:
    QIJApplicationStore() = default;

private:
    void open(std::optional<std::string> root);
    void _insertApplication(const QIWApplicationRef& application);
    void _insertApplicationIntoCache(const QIWApplicationRef& application);
    void _removeApplicationWithBundleIdentifier(const std::string& identifier);
    void _removeApplicationFromCache(const QIWApplicationRef& application);
    void _resetStores();
    std::vector<QIWApplicationRef> _allApplicationsIncludingHidden(bool includeHidden) const;
    void _loadEntitiesFromDisk();
    std::string _storeMetadataURL() const;
    void _writeStoreMetadata();

    KQDictionary storeMetadata_;
    std::map<std::string, std::set<std::string>> parentBundleIDToWatchAppMap_;
    std::map<std::string, QIWApplicationRef> bundleIDToApplicationMap_;
    uint64_t stateHandle_ = 0;
    std::string applicationDirectory_;
    KQQueueRef queue_;
    std::shared_ptr<KQFileManager> fileManager_;
    std::shared_ptr<QIJEntityStore> entityStore_;
};
