/*
 * Connects a chart series to a block cache through a small observer object. A request marks the
 * block pending and starts a fetch; the cache's finish call clears the mark and, if points were
 * stored, tells the source's delegate. The source owns the cache and the observer, and the
 * observer points back weakly. The date-range variant builds its own cache and puts an adapter
 * between it and the delegate that supplies the points.
 */
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"

KQ_REGISTER_CLASS(XJCacheBackedChartSeriesDataSource)
KQ_REGISTER_CLASS(XJDateRangeDataSource)

// Apart from the source, so the cache never holds the source alive.
class XJCacheBackedChartSeriesDataSource::CacheObserver : public XJChartCacheObserver {
public:
    std::weak_ptr<XJCacheBackedChartSeriesDataSource> source;
    void chartCacheDidFinishBlockPathZoom(XJChartCache&, const XJGraphSeriesBlockPath& path, XJTimeScope zoom,
                                          bool stored) override {
        auto owner = source.lock();
        // The cache may be shared, so arrivals this source did not ask for are ignored. The same
        // path at both ends makes the pending check cover one block.
        if (!owner || !owner->hasPendingQueriesForStartBlockPathEndBlockPathZoom(path, path, zoom)) return;
        // Cleared for a failed fetch too, so the block can be requested again; only a stored one
        // is worth telling the delegate.
        owner->_setQueryPendingForBlockPathZoom(path, zoom, false);
        if (stored) owner->_notifyDelegateDidUpdateCache();
    }
    void chartCacheDidInvalidate(XJChartCache&) override {
        if (auto owner = source.lock()) owner->_cacheWasInvalidated();
    }
};

std::shared_ptr<XJCacheBackedChartSeriesDataSource> XJCacheBackedChartSeriesDataSource::init() {
    return std::shared_ptr<XJCacheBackedChartSeriesDataSource>(new XJCacheBackedChartSeriesDataSource());
}

XJCacheBackedChartSeriesDataSource::~XJCacheBackedChartSeriesDataSource() {
    if (cache_ && observer_) cache_->removeObserver(observer_);
}

void XJCacheBackedChartSeriesDataSource::setChartCache(XJChartCacheRef cache) {
    // Leaving the old cache first keeps its events away from this source, and setting the same
    // cache again does not register the observer twice.
    if (cache_ && observer_) cache_->removeObserver(observer_);
    cache_ = std::move(cache);
    if (!cache_) return;
    if (!observer_) {
        observer_ = std::make_shared<CacheObserver>();
        // Needs a source already owned by a shared pointer, so a cache cannot be set from the
        // constructor.
        observer_->source = std::static_pointer_cast<XJCacheBackedChartSeriesDataSource>(shared_from_this());
    }
    cache_->addObserver(observer_);
}

bool XJCacheBackedChartSeriesDataSource::hasCachedDataForBlockPathZoom(const XJGraphSeriesBlockPath& path,
                                                                       XJTimeScope zoom) const {
    return cache_ && cache_->hasBlockPathZoom(path, zoom);
}

std::vector<XJChartPointRef> XJCacheBackedChartSeriesDataSource::cachedPointsForBlockPathZoom(const XJGraphSeriesBlockPath& path,
                                                                                              XJTimeScope zoom) const {
    return cache_ ? cache_->pointsForBlockPathZoom(path, zoom) : std::vector<XJChartPointRef>{};
}

void XJCacheBackedChartSeriesDataSource::requestBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) {
    // Without a data source no fetch would start and the pending mark would never be cleared, so
    // nothing is marked.
    if (!cache_ || !cache_->dataSource() || cache_->hasBlockPathZoom(path, zoom)) return;
    // Marked before the fetch because the observer drops arrivals that are not pending. If the
    // cache is already fetching this block, the second fetch call does nothing and the running one
    // clears the mark.
    _setQueryPendingForBlockPathZoom(path, zoom, true);
    cache_->fetchBlockPathZoom(path, zoom);
}

void XJCacheBackedChartSeriesDataSource::invalidateCache() {
    if (cache_) cache_->invalidate();
}

namespace {
// Hands the cache's inclusive x ranges to the delegate as dates.
class DateRangeAdapter : public XJChartCacheDataSource {
public:
    explicit DateRangeAdapter(std::shared_ptr<XJDateRangeDataSourceDelegate> delegate) : delegate_(std::move(delegate)) {}
    void fetchChartPointsFromXToXZoom(double minX, double maxX, XJTimeScope zoom, Completion completion) override {
        delegate_->chartPointsFromDateToDateZoomCompletion(KQDate(minX), KQDate(maxX), zoom, std::move(completion));
    }

private:
    std::shared_ptr<XJDateRangeDataSourceDelegate> delegate_;
};
}  // namespace

std::shared_ptr<XJDateRangeDataSource> XJDateRangeDataSource::initWithDelegate(
    std::shared_ptr<XJDateRangeDataSourceDelegate> delegate) {
    auto source = std::shared_ptr<XJDateRangeDataSource>(new XJDateRangeDataSource());
    source->delegate_ = delegate;
    auto cache = XJChartCache::init();
    // A null delegate leaves the cache without a data source, so requests do nothing and the
    // adapter can rely on its pointer.
    if (delegate) cache->setDataSource(std::make_shared<DateRangeAdapter>(std::move(delegate)));
    source->setChartCache(std::move(cache));
    // Reads the stored copy, since the parameter may have been moved into the adapter. A delegate
    // without the updating interface is simply not handed the source.
    if (auto updating = std::dynamic_pointer_cast<XJDateRangeDataUpdating>(source->delegate_)) updating->setUpdateDelegate(source);
    return source;
}
