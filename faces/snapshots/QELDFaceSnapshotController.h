#pragma once
// Keeps a current snapshot of every face of every collection of every paired
// watch in the shared image cache: follows the stores and the active watch's
// complications, decides per key whether the stored image is stale against
// the context it was rendered under, renders stale ones one at a time in
// batches, and tells its observers each key it stored.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "faces/store/QELDCollectionCoordinator.h"
#include "faces/store/QELDCollectionStore.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/faces/QELFaceSnapshots.h"
#include "platform/notify/KQNotificationCenter.h"

class QELDFaceSnapshotControllerObserver {
public:
    virtual ~QELDFaceSnapshotControllerObserver() = default;
    virtual void faceSnapshotChangedForKey(const std::string& key) = 0;
};

// One snapshot to take (the leading underscore of its name is reserved in C++).
struct QELDFaceSnapshotObject {
    std::shared_ptr<QELFace> face;
    KQDictionary options;
    std::string key;
    std::shared_ptr<QELFaceSnapshotContext> context;
    bool snapshotStale = false;
    bool isEqual(const QELDFaceSnapshotObject& other) const;
};
using QELDFaceSnapshotObjectRef = std::shared_ptr<QELDFaceSnapshotObject>;

class QELDFaceSnapshotController : public KQObject,
                                   public QELDCollectionLifecycleObserver,
                                   public QELDCollectionStoreObserver,
                                   public QELComplicationCollectionObserver {
    KQ_CLASS(QELDFaceSnapshotController, KQObject)
public:
    static constexpr double kStartDelaySeconds = 15;
    static constexpr long kImageWritesInFlight = 4;
    // Files in QELCacheDirectory().
    static constexpr const char* kContextsFile = "SnapshotContexts.archive";
    static constexpr const char* kBlankKeysFile = "SnapshotKeysWithBlankComplications.archive";

    static std::shared_ptr<QELDFaceSnapshotController> init();
    ~QELDFaceSnapshotController() override;

    void addObserver(const std::shared_ptr<QELDFaceSnapshotControllerObserver>& observer);
    void removeObserver(const std::shared_ptr<QELDFaceSnapshotControllerObserver>& observer);
    void updateAllSnapshots();
    void updateSnapshotForFace(const std::shared_ptr<QELFace>& face);
    void createFaceForPerformanceTesting(int64_t faceStyle);
    using ImageCompletion = std::function<void(QELSnapshotImage image)>;
    void snapshotFaceOptionsCompletion(const std::shared_ptr<QELFace>& face, const KQDictionary& options,
                                       ImageCompletion completion);
    void snapshotLibrarySelectedFaceForDeviceUUIDOptionsCompletion(const std::optional<KQUUID>& deviceUUID,
                                                                   const KQDictionary& options,
                                                                   ImageCompletion completion);
    void performAfterCompletingCurrentlyPendingSnapshots(std::function<void()> completion);

    // Lifecycle and store observation.
    void collectionStoreHasBeenCreated(const QELDCollectionStoreRef& store) override;
    void collectionStoreWillBePurged(const QELDCollectionStoreRef& store) override;
    QELD_COLLECTION_STORE_OBSERVER_OVERRIDES
    void complicationCollectionDidLoad(const std::shared_ptr<QELComplicationCollection>& collection) override;
    void complicationCollectionDidUpdateSampleTemplateForClient(
        const std::shared_ptr<QELComplicationCollection>& collection, const std::string& clientIdentifier) override;

    // Queue work (asserted on `queue`).
    void _queue_updateAllSnapshots();
    std::vector<QELDFaceSnapshotObjectRef> _queue_allSnapshotObjects();
    std::vector<QELDFaceSnapshotObjectRef> _queue_snapshotObjectsForFace(const std::shared_ptr<QELFace>& face,
                                                                         bool complicationTemplateChanged = false);
    void _queue_updateSnapshotForFace(const std::shared_ptr<QELFace>& face, bool complicationTemplateChanged = false);
    void _queue_updateSnapshots(std::vector<QELDFaceSnapshotObjectRef> objects, std::function<void()> completion);
    void _queue_cleanCache();
    void _queue_cleanCacheExcludingKeys(const std::set<std::string>& keys);
    bool _queue_cleanContexts();
    bool _queue_cleanSnapshotKeysWithBlankComplications();

    std::shared_ptr<QELFaceSnapshotContext> _currentContext() const;
    void _onQueue_async(std::function<void()> block);
    void _onObserverQueue_async(std::function<void()> block);
    bool _snapshotExistsForKey(const std::string& key) const;
    void _loadComplicationCollection();
    static std::string _preferencesKeyForCollectionStore(const QELDCollectionStore& store);

    const KQQueueRef& queue() const { return queue_; }

    // Test face, read on `queue`.
    std::map<std::string, std::shared_ptr<QELFaceSnapshotContext>> snapshotContextsForTesting();
    std::vector<std::string> snapshotKeysWithBlankComplicationsForTesting();

protected:
    QELDFaceSnapshotController();

private:
    std::shared_ptr<QELDFaceSnapshotController> self();
    void start();
    void _queue_start();
    void _updateSnapshotForFace(const std::shared_ptr<QELFace>& face);
    void _queue_snapshotFaces(std::vector<QELDFaceSnapshotObjectRef> objects, size_t index);
    void _queue_storeRendering(const QELDFaceSnapshotObjectRef& object, bool blank, QELSnapshotImage image,
                               std::shared_ptr<QELMemoryPressureInfoInterval> interval);
    void _queue_endBatch(bool tookSnapshots);
    void _startSnapshottingActivity();
    void _endSnapshottingActivityDidTakeSnapshot(bool tookSnapshot);
    void _notifyFaceSnapshotChangedForKey(const std::string& key);
    void _writeImageToDisk(const KQBitmap& image, const std::string& imageName);
    void storeSeqId(const QELDCollectionStore& store, uint64_t seqId);
    std::optional<uint64_t> storedSeqId(const QELDCollectionStore& store);
    void updateForStoreFace(const QELDCollectionStoreRef& store, const KQUUID& uuid, const char* reason);
    void _enumerateAllFacesForDeviceUUID(const std::optional<KQUUID>& deviceUUID,
                                         const std::function<void(const std::shared_ptr<QELFace>&)>& block);

    KQQueueRef observerCallbackQueue_;
    std::vector<std::string> snapshotKeysWithBlankComplications_;
    std::map<std::string, std::shared_ptr<QELFaceSnapshotContext>> snapshotContexts_;
    std::shared_ptr<QELComplicationCollection> complicationCollection_;
    bool needToUpdateSnapshotsForFacesWithThirdPartyComplications_ = false;
    KQWeakSet<QELDFaceSnapshotControllerObserver> observers_;
    std::recursive_mutex observersLock_;
    KQSemaphoreRef setImageForKeyOperationsCount_;
    std::optional<std::vector<QELDFaceSnapshotObjectRef>> currentSnapshots_;
    std::optional<std::vector<std::function<void()>>> currentSnapshotCompletions_;
    std::function<void()> currentBatchCompletion_;
    std::optional<std::vector<QELDFaceSnapshotObjectRef>> pendingSnapshots_;
    std::optional<std::vector<std::function<void()>>> pendingSnapshotCompletions_;
    std::shared_ptr<QELFaceSnapshotter> snapshotter_;
    KQQueueRef queue_;
    std::atomic<bool> activated_{false};
    KQObserverToken activeDeviceObserver_;
    std::mutex collectionMutex_;
};
