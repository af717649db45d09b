/*
 * Fetches blocks of chart points through a limited queue of operations and keeps them by zoom,
 * index and resolution. A fetch marks its key, waits for a free slot, asks the data source, and
 * returns to the main queue to store the points and tell the observers. A generation number ties
 * each result to the cache contents it was asked for, so results from before an invalidation are
 * dropped.
 */
#include "platform/kits/healthinterface/charts/XJChartCache.h"

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(XJOutstandingFetchOperationManager)
KQ_REGISTER_CLASS(XJChartCache)

std::shared_ptr<XJOutstandingFetchOperationManager> XJOutstandingFetchOperationManager::init() {
    return std::shared_ptr<XJOutstandingFetchOperationManager>(new XJOutstandingFetchOperationManager());
}

std::shared_ptr<XJOutstandingFetchOperationManager> XJOutstandingFetchOperationManager::sharedOperationManager() {
    return KQShared<XJOutstandingFetchOperationManager>::get([] { return init(); });
}

void XJOutstandingFetchOperationManager::addOperation(Operation operation) {
    waiting_.push_back(std::move(operation));
    _startWaiting();
}

void XJOutstandingFetchOperationManager::_startWaiting() {
    while (running_ < maximum_ && !waiting_.empty()) {
        Operation operation = std::move(waiting_.front());
        waiting_.pop_front();
        // Counted when the operation is queued, not when it runs, so the loop cannot hand out more
        // than the maximum. An operation must call its finish function, or its slot stays taken.
        ++running_;
        auto self = std::static_pointer_cast<XJOutstandingFetchOperationManager>(shared_from_this());
        KQQueue::main()->async([self, operation = std::move(operation)] {
            auto done = std::make_shared<bool>(false);
            operation([self, done] {
                KQQueue::main()->async([self, done] {
                    // A second finish call would lower the count twice and let too many operations
                    // run, so only the first counts.
                    if (*done) return;
                    *done = true;
                    --self->running_;
                    self->_startWaiting();
                });
            });
        });
    }
}

std::shared_ptr<XJChartCache> XJChartCache::init() { return std::shared_ptr<XJChartCache>(new XJChartCache()); }

bool XJChartCache::hasBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) const {
    return blocks_.contains({zoom, path.index, path.resolution});
}

// Empty both for a block not held and for one fetched without points; hasBlockPathZoom tells them
// apart.
std::vector<XJChartPointRef> XJChartCache::pointsForBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) const {
    auto it = blocks_.find({zoom, path.index, path.resolution});
    return it == blocks_.end() ? std::vector<XJChartPointRef>{} : it->second;
}

bool XJChartCache::isFetchingBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) const {
    return fetching_.contains({zoom, path.index, path.resolution});
}

void XJChartCache::fetchBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) {
    const Key key{zoom, path.index, path.resolution};
    // A block held or on its way is not fetched again, so several requests for it share one fetch.
    if (!dataSource_ || !manager_ || blocks_.contains(key) || fetching_.contains(key)) return;
    fetching_.insert(key);
    const double minX = XJGraphSeriesDataSource::minimumXForBlockPathZoom(path, zoom);
    const double maxX = XJGraphSeriesDataSource::maximumXForBlockPathZoom(path, zoom);
    std::weak_ptr<XJChartCache> weak = std::static_pointer_cast<XJChartCache>(shared_from_this());
    // The operation holds the cache weakly, so a waiting fetch does not keep it alive, but holds
    // the data source strongly so it is there when the turn comes.
    manager_->addOperation([weak, key, minX, maxX, zoom, generation = generation_,
                            source = dataSource_](std::function<void()> finished) {
        source->fetchChartPointsFromXToXZoom(minX, maxX, zoom, [weak, key, generation, finished](auto points, auto error) {
            KQQueue::main()->async([weak, key, generation, points = std::move(points), error] {
                if (auto cache = weak.lock()) cache->_finish(key, generation, std::move(points), error);
            });
            // Called even if the cache is gone or was invalidated, because the slot belongs to the
            // manager and other caches may be waiting for it.
            finished();
        });
    });
}

void XJChartCache::_finish(const Key& key, uint64_t generation, std::vector<XJChartPointRef> points, KQErrorRef error) {
    // Returns before touching the fetch marks. If a block is fetched at generation 3, invalidated
    // and fetched again at 4, the late result of 3 must not clear the mark of 4.
    if (generation != generation_) return;
    // Cleared before the observers run, so one that asks again for a failed block is not turned
    // away as already fetching.
    fetching_.erase(key);
    if (error) KQLogError(XJLogDefault(), "Chart cache fetch failed for zoom %lld block %lld: %@", (long long)std::get<0>(key),
                          (long long)std::get<1>(key), error);
    else blocks_[key] = std::move(points);
    const XJGraphSeriesBlockPath path{std::get<1>(key), std::get<2>(key)};
    for (const auto& observer : observers_.allObjects())
        observer->chartCacheDidFinishBlockPathZoom(*this, path, std::get<0>(key), !error);
}

void XJChartCache::invalidate() {
    // Raised before the observers are told, so a fetch they start at once belongs to the new
    // generation and its result is kept.
    ++generation_;
    blocks_.clear();
    fetching_.clear();
    for (const auto& observer : observers_.allObjects()) observer->chartCacheDidInvalidate(*this);
}
