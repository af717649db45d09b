#pragma once

// The two memory collections: the library's best recent memory, and the
// memory the photos watch face shows (chosen among the great memories, kept
// for a week, remembered in a history list of the daemon's local preferences).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "photos-sync/library/ZIVASyncableCollection.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"

inline constexpr const char ZIVAVerdaxaMemoriesCapability[] = "76EFD58C-2211-40CE-A4BA-891FE464B629";
inline constexpr const char ZIVAPhotosFaceMemoriesCapability[] = "B88B6795-0FF5-4FCB-82FA-07E09D904414";
inline constexpr double ZIVAMemoryCheckInterval = 3600;

// Whether the active watch takes each collection; asked afresh at every call.
bool ZIVAVerdaxaMemoriesSupported();
bool ZIVAPhotosFaceMemoriesSupported();
// The library's best recent memory, logged; nil when there is none.
PXAssetCollectionRef ZIVAFetchBestRecentMemory();

class ZIVAVerdaxaMemories : public KQObject, public ZIVASyncableCollection {
    KQ_CLASS(ZIVAVerdaxaMemories, KQObject)

public:
    static std::shared_ptr<ZIVAVerdaxaMemories> initWithSyncDaemon(std::shared_ptr<ZIVASyncDaemon> daemon);
    ~ZIVAVerdaxaMemories() override;
    std::string description() const override;
    int64_t collectionTarget() override { return 2; }
    PXAssetCollectionRef assetCollection() override;
    PXFetchResultRef fetchResult() override;
    std::optional<KQUUID> keyAssetUUID() override;
    bool updateFetchResultWithChange(const PXChangeRef& change) override;
    PXAssetRef _keyAsset();
    void _setAssetCollectionAndFetchResult(const PXAssetCollectionRef& memory);
    void _updateMemoryIfNecessary();
    const std::shared_ptr<ZIVASyncDaemon>& syncDaemon() const { return _syncDaemon; }

protected:
    ZIVAVerdaxaMemories() = default;

private:
    KQQueueRef _workQ;
    KQTimerSourceRef _updateMemoryTimer;
    PXAssetCollectionRef _assetCollection;
    PXFetchResultRef _fetchResult;
    std::optional<std::string> _keyAssetUUID;
    std::shared_ptr<ZIVASyncDaemon> _syncDaemon;
};

// One entry of the photos-face history.
class _HistoryItem : public KQObject {
    KQ_CLASS(_HistoryItem, KQObject)

public:
    static std::shared_ptr<_HistoryItem> initWithDictionary(const KQDictionary& dictionary);
    static std::shared_ptr<_HistoryItem> initWithIdentifierTimestamp(std::string localIdentifier, KQDate timestamp);
    KQDictionary asDictionary() const;
    const KQValue& localIdentifier() const { return _localIdentifier; }
    void setLocalIdentifier(KQValue identifier) { _localIdentifier = std::move(identifier); }
    const KQDate& timestamp() const { return _timestamp; }
    void setTimestamp(KQDate timestamp) { _timestamp = timestamp; }

protected:
    _HistoryItem() = default;

private:
    KQValue _localIdentifier;
    KQDate _timestamp;
};
using _HistoryItemRef = std::shared_ptr<_HistoryItem>;

// The stored history; none when absent, empty or malformed (logged).
std::optional<std::vector<_HistoryItemRef>> readHistoryList();
// The memory to show among the great memories (newest first); rewrites the history as needed.
PXAssetCollectionRef pickGreatMemory(const PXFetchResultRef& greatMemories);
PXAssetCollectionRef ZIVAFetchPhotosFaceMemory();

class ZIVAPhotosFaceMemories : public KQObject, public ZIVASyncableCollection {
    KQ_CLASS(ZIVAPhotosFaceMemories, KQObject)

public:
    static std::shared_ptr<ZIVAPhotosFaceMemories> initWithSyncDaemon(std::shared_ptr<ZIVASyncDaemon> daemon);
    ~ZIVAPhotosFaceMemories() override;
    std::string description() const override;
    int64_t collectionTarget() override { return 3; }
    PXAssetCollectionRef assetCollection() override;
    PXFetchResultRef fetchResult() override;
    std::optional<KQUUID> keyAssetUUID() override;
    bool updateFetchResultWithChange(const PXChangeRef& change) override;
    PXAssetRef _keyAsset();
    void _setAssetCollectionAndFetchResult(const PXAssetCollectionRef& memory);
    void _updateMemoryIfNecessary();
    void _updateKeyAssetAndNotify(const std::optional<std::string>& identifier);
    const std::shared_ptr<ZIVASyncDaemon>& syncDaemon() const { return _syncDaemon; }

protected:
    ZIVAPhotosFaceMemories() = default;

private:
    KQQueueRef _workQ;
    KQTimerSourceRef _updateMemoryTimer;
    PXAssetCollectionRef _assetCollection;
    PXFetchResultRef _fetchResult;
    std::optional<std::string> _keyAssetIdentifier;
    std::shared_ptr<ZIVASyncDaemon> _syncDaemon;
};
