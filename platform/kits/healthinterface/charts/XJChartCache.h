#pragma once

// Chart points cached per block and zoom, fetched through one shared manager
// of outstanding fetches. The manager runs fetches first in, first out, a few
// at a time, each started on the main queue, so under the deterministic
// scheduler the order of fetches and answers is fixed. A fetch answers on any
// queue; the cache stores its points on the main queue and then tells its
// observers. Main thread only, except the answers.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/kits/healthinterface/charts/XJChartPoint.h"
#include "platform/kits/healthinterface/charts/XJGraphSeriesDataSource.h"

class XJOutstandingFetchOperationManager : public KQObject {
    KQ_CLASS(XJOutstandingFetchOperationManager, KQObject)

public:
    // An operation calls `finished` once when its fetch has answered.
    using Operation = std::function<void(std::function<void()> finished)>;

    static std::shared_ptr<XJOutstandingFetchOperationManager> init();
    // One per process (tests get a new one each).
    static std::shared_ptr<XJOutstandingFetchOperationManager> sharedOperationManager();

    void addOperation(Operation operation);
    // At most this many run at once (2 at first); the rest wait in order.
    int64_t maximumConcurrentOperations() const { return maximum_; }
    void setMaximumConcurrentOperations(int64_t maximum) { maximum_ = maximum < 1 ? 1 : maximum; }
    int64_t runningOperationCount() const { return running_; }
    int64_t waitingOperationCount() const { return int64_t(waiting_.size()); }

protected:
    XJOutstandingFetchOperationManager() = default;

private:
    void _startWaiting();

    std::deque<Operation> waiting_;
    int64_t running_ = 0;
    int64_t maximum_ = 2;
};
using XJOutstandingFetchOperationManagerRef = std::shared_ptr<XJOutstandingFetchOperationManager>;

// What fills a cache's block: the points whose span (lowest to highest x)
// meets [minX, maxX], both included; a span over several blocks is in each.
class XJChartCacheDataSource {
public:
    using Completion = std::function<void(std::vector<XJChartPointRef> points, KQErrorRef error)>;
    virtual ~XJChartCacheDataSource() = default;
    virtual void fetchChartPointsFromXToXZoom(double minX, double maxX, XJTimeScope zoom, Completion completion) = 0;
};

class XJChartCache;

class XJChartCacheObserver {
public:
    virtual ~XJChartCacheObserver() = default;
    // The block's points are stored, or its fetch failed (then nothing is stored).
    virtual void chartCacheDidFinishBlockPathZoom(XJChartCache& cache, const XJGraphSeriesBlockPath& path, XJTimeScope zoom,
                                                  bool stored) = 0;
    // Every block was dropped, and fetches on their way will not be stored.
    virtual void chartCacheDidInvalidate(XJChartCache&) {}
};

class XJChartCache : public KQObject {
    KQ_CLASS(XJChartCache, KQObject)

public:
    static std::shared_ptr<XJChartCache> init();

    const std::shared_ptr<XJChartCacheDataSource>& dataSource() const { return dataSource_; }
    void setDataSource(std::shared_ptr<XJChartCacheDataSource> source) { dataSource_ = std::move(source); }
    // The shared manager unless set.
    const XJOutstandingFetchOperationManagerRef& operationManager() const { return manager_; }
    void setOperationManager(XJOutstandingFetchOperationManagerRef manager) { manager_ = std::move(manager); }

    // Held weakly.
    void addObserver(const std::shared_ptr<XJChartCacheObserver>& observer) { observers_.add(observer); }
    void removeObserver(const std::shared_ptr<XJChartCacheObserver>& observer) { observers_.remove(observer); }

    bool hasBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) const;
    std::vector<XJChartPointRef> pointsForBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) const;
    bool isFetchingBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) const;
    // Queues a fetch of the block's inclusive x range unless it is cached or
    // on its way; without a data source nothing happens.
    void fetchBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom);
    // Forgets every block; answers of fetches started before are dropped. Observers are told.
    void invalidate();

protected:
    XJChartCache() = default;

private:
    using Key = std::tuple<XJTimeScope, int64_t, int64_t>;
    void _finish(const Key& key, uint64_t generation, std::vector<XJChartPointRef> points, KQErrorRef error);

    std::shared_ptr<XJChartCacheDataSource> dataSource_;
    XJOutstandingFetchOperationManagerRef manager_ = XJOutstandingFetchOperationManager::sharedOperationManager();
    std::map<Key, std::vector<XJChartPointRef>> blocks_;
    std::set<Key> fetching_;
    uint64_t generation_ = 0;
    KQWeakSet<XJChartCacheObserver> observers_;
};
using XJChartCacheRef = std::shared_ptr<XJChartCache>;
