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

// What the two memory collections share: a work queue, the memory and its
// photos, the hourly timer, the capability gate and change application.
class ZIVAMemoryCollection : public KQObject, public ZIVASyncableCollection {
    KQ_CLASS(ZIVAMemoryCollection, KQObject)

public:
    ~ZIVAMemoryCollection() override;
    std::string description() const override;
    // Nil without the watch's capability; the photos nil when there are none.
    PXAssetCollectionRef assetCollection() override;
    PXFetchResultRef fetchResult() override;
    // NO without a memory, photos or relevant details; else the capability.
    bool updateFetchResultWithChange(const PXChangeRef& change) override;
    const std::shared_ptr<ZIVASyncDaemon>& syncDaemon() const { return _syncDaemon; }

protected:
    ZIVAMemoryCollection() = default;
    // The queue and the hourly timer, once the first choice is made.
    void _startWorkQueue(const std::string& label);
    virtual bool _supported() const = 0;
    virtual void _updateMemoryIfNecessary() = 0;
    // After a change replaced the photos: the key photo again.
    virtual void _refreshKeyAsset() = 0;

    KQQueueRef _workQ;
    KQTimerSourceRef _updateMemoryTimer;
    PXAssetCollectionRef _assetCollection;
    PXFetchResultRef _fetchResult;
    std::shared_ptr<ZIVASyncDaemon> _syncDaemon;
};

class ZIVAVerdaxaMemories : public ZIVAMemoryCollection {
    KQ_CLASS(ZIVAVerdaxaMemories, ZIVAMemoryCollection)

public:
    static std::shared_ptr<ZIVAVerdaxaMemories> initWithSyncDaemon(std::shared_ptr<ZIVASyncDaemon> daemon);
    int64_t collectionTarget() override { return 2; }
    std::optional<KQUUID> keyAssetUUID() override;
    PXAssetRef _keyAsset();
    void _setAssetCollectionAndFetchResult(const PXAssetCollectionRef& memory);
    void _updateMemoryIfNecessary() override;

protected:
    ZIVAVerdaxaMemories() = default;
    bool _supported() const override { return ZIVAVerdaxaMemoriesSupported(); }
    void _refreshKeyAsset() override;

private:
    std::optional<std::string> _keyAssetUUID;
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

class ZIVAPhotosFaceMemories : public ZIVAMemoryCollection {
    KQ_CLASS(ZIVAPhotosFaceMemories, ZIVAMemoryCollection)

public:
    static std::shared_ptr<ZIVAPhotosFaceMemories> initWithSyncDaemon(std::shared_ptr<ZIVASyncDaemon> daemon);
    int64_t collectionTarget() override { return 3; }
    std::optional<KQUUID> keyAssetUUID() override;
    PXAssetRef _keyAsset();
    void _setAssetCollectionAndFetchResult(const PXAssetCollectionRef& memory);
    void _updateMemoryIfNecessary() override;
    void _updateKeyAssetAndNotify(const std::optional<std::string>& identifier);

protected:
    ZIVAPhotosFaceMemories() = default;
    bool _supported() const override { return ZIVAPhotosFaceMemoriesSupported(); }
    void _refreshKeyAsset() override;

private:
    std::optional<std::string> _keyAssetIdentifier;
};
