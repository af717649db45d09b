#pragma once

// A collection the photos daemon sends the watch: it chooses one collection
// of the photo library, keeps its fetch result current and asks the daemon
// to sync when it changes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQUUID.h"
#include "platform/stores/photos/PXFetch.h"
#include "platform/stores/photos/PXPhotoLibrary.h"

// What the collections need of the daemon.
class ZIVASyncDaemon {
public:
    virtual ~ZIVASyncDaemon() = default;
    // Schedules a sync and returns at once (called from a collection's work queue).
    virtual void startSync() = 0;
};

class ZIVASyncableCollection {
public:
    virtual ~ZIVASyncableCollection() = default;
    // YES when the change needs a sync.
    virtual bool updateFetchResultWithChange(const PXChangeRef& change) = 0;
    virtual int64_t collectionTarget() = 0;
    virtual PXAssetCollectionRef assetCollection() = 0;
    virtual PXFetchResultRef fetchResult() = 0;
    virtual std::optional<KQUUID> keyAssetUUID() = 0;
};
using ZIVASyncableCollectionRef = std::shared_ptr<ZIVASyncableCollection>;
