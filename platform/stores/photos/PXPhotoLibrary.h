#pragma once

// The photo library: one per process, in memory, filled through the test
// face (PXPhotoLibraryTesting.h). Its contents are immutable states; each
// change makes a new one. Observers are held weakly and told of every change
// on the library's own queue ("com.kq.photos.changes"), never on the
// caller's thread.
//
// A change answers, for a fetch result made before it, what the same fetch
// answers after it: removed and changed indexes count in the result before,
// inserted ones in the result after; moves are common objects whose order
// changed. No difference gives no details. An object's details tell whether
// its content changed (a new image or video, as the test face says) rather
// than only its properties.

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/photos/PXFetch.h"
#include "platform/stores/photos/PXObject.h"

// The phone's photos app (its notification settings are the photos pane's).
inline constexpr const char PXPhotosApplicationBundleIdentifier[] = "com.orvane.mobilephotos";

struct PXLibraryState {
    struct Collection {
        PXAssetCollectionRef collection;
        std::vector<std::string> assetUUIDs;
    };
    std::vector<PXAssetRef> assets;
    std::vector<Collection> collections;

    PXAssetRef asset(const std::string& uuid) const;
    const Collection* collection(const std::string& localIdentifier) const;
};

class PXFetchResultChangeDetails : public KQObject {
    KQ_CLASS(PXFetchResultChangeDetails, KQObject)

public:
    PXFetchResultRef fetchResultBeforeChanges;
    PXFetchResultRef fetchResultAfterChanges;
    bool hasIncrementalChanges = true;
    std::vector<size_t> removedIndexes;   // in the result before
    std::vector<size_t> insertedIndexes;  // in the result after
    std::vector<size_t> changedIndexes;   // in the result before
    bool hasMoves = false;
    std::string description() const override;

    PXFetchResultChangeDetails() = default;
};
using PXFetchResultChangeDetailsRef = std::shared_ptr<const PXFetchResultChangeDetails>;

class PXObjectChangeDetails : public KQObject {
    KQ_CLASS(PXObjectChangeDetails, KQObject)

public:
    PXObjectRef objectBeforeChanges;
    PXObjectRef objectAfterChanges;  // nil when it was deleted
    bool assetContentChanged = false;
    bool objectWasDeleted = false;

    PXObjectChangeDetails() = default;
};
using PXObjectChangeDetailsRef = std::shared_ptr<const PXObjectChangeDetails>;

// One change of the library, as its observers receive it.
class PXChange : public KQObject {
    KQ_CLASS(PXChange, KQObject)

public:
    static std::shared_ptr<PXChange> initWithStates(uint64_t serial, PXLibraryStateRef before, PXLibraryStateRef after,
                                                    std::set<std::string> contentChangedUUIDs, bool incremental);
    // Counts the library's changes from 1.
    uint64_t serial() const { return serial_; }
    PXFetchResultChangeDetailsRef changeDetailsForFetchResult(const PXFetchResultRef& fetchResult) const;
    PXObjectChangeDetailsRef changeDetailsForObject(const PXObjectRef& object) const;
    std::string description() const override;

protected:
    PXChange() = default;

private:
    uint64_t serial_ = 0;
    PXLibraryStateRef before_, after_;
    std::set<std::string> contentChanged_;
    bool incremental_ = true;
};
using PXChangeRef = std::shared_ptr<const PXChange>;

class PXPhotoLibraryChangeObserver {
public:
    virtual ~PXPhotoLibraryChangeObserver() = default;
    virtual void photoLibraryDidChange(const PXChangeRef& change) = 0;
};

class PXPhotoLibrary : public KQObject {
    KQ_CLASS(PXPhotoLibrary, KQObject)

public:
    static std::shared_ptr<PXPhotoLibrary> sharedPhotoLibrary();
    void registerChangeObserver(const std::weak_ptr<PXPhotoLibraryChangeObserver>& observer);
    void unregisterChangeObserver(const PXPhotoLibraryChangeObserver* observer);

    PXLibraryStateRef currentState();
    // The queue observers and change completions run on.
    const KQQueueRef& queue() const { return queue_; }
    // Makes the next state from a copy of the current one and tells every
    // live observer, on the library's queue (test face).
    void _change(const std::function<void(PXLibraryState&)>& edit, std::set<std::string> contentChangedUUIDs = {},
                 bool incremental = true);

protected:
    PXPhotoLibrary() = default;

private:
    std::mutex mutex_;
    PXLibraryStateRef state_;
    std::vector<std::weak_ptr<PXPhotoLibraryChangeObserver>> observers_;
    KQQueueRef queue_;
    uint64_t serial_ = 0;
};
