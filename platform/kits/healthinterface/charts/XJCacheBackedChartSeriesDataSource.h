#pragma once

// Series data sources over a chart cache. The cache-backed source answers a
// block once its cache holds it, asks the cache for the others and marks them
// outstanding meanwhile; each arrival is told to its delegate once. The
// date-range source owns a cache filled by its delegate, for series whose
// points come from the app itself. Main thread only.

#include <functional>
#include <memory>

#include "platform/core/KQDate.h"
#include "platform/kits/healthinterface/charts/XJChartCache.h"
#include "platform/kits/healthinterface/charts/XJGraphSeriesDataSource.h"

class XJCacheBackedChartSeriesDataSource : public XJGraphSeriesDataSource {
    KQ_CLASS(XJCacheBackedChartSeriesDataSource, XJGraphSeriesDataSource)

public:
    static std::shared_ptr<XJCacheBackedChartSeriesDataSource> init();
    ~XJCacheBackedChartSeriesDataSource() override;

    const XJChartCacheRef& chartCache() const { return cache_; }
    void setChartCache(XJChartCacheRef cache);

    bool hasCachedDataForBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) const override;
    std::vector<XJChartPointRef> cachedPointsForBlockPathZoom(const XJGraphSeriesBlockPath& path,
                                                              XJTimeScope zoom) const override;
    void requestBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) override;
    void invalidateCache() override;

protected:
    XJCacheBackedChartSeriesDataSource() = default;

private:
    class CacheObserver;
    XJChartCacheRef cache_;
    std::shared_ptr<CacheObserver> observer_;
};
using XJCacheBackedChartSeriesDataSourceRef = std::shared_ptr<XJCacheBackedChartSeriesDataSource>;

class XJDateRangeDataSourceDelegate {
public:
    using Completion = XJChartCacheDataSource::Completion;
    virtual ~XJDateRangeDataSourceDelegate() = default;
    // The points from `start` to `end`, both included, at the zoom.
    virtual void chartPointsFromDateToDateZoomCompletion(const KQDate& start, const KQDate& end, XJTimeScope zoom,
                                                        Completion completion) = 0;
};

// What a date-range delegate tells when its data changed: the source drops its cache, so the series reloads.
class XJDateRangeDataUpdateDelegate {
public:
    virtual ~XJDateRangeDataUpdateDelegate() = default;
    virtual void dateRangeDataUpdated() = 0;
};

// A delegate that wants to tell of changes: the source hands itself over at creation.
class XJDateRangeDataUpdating {
public:
    virtual ~XJDateRangeDataUpdating() = default;
    // Held weakly by the delegate: the source already holds the delegate.
    virtual void setUpdateDelegate(const std::shared_ptr<XJDateRangeDataUpdateDelegate>& delegate) = 0;
};

class XJDateRangeDataSource : public XJCacheBackedChartSeriesDataSource, public XJDateRangeDataUpdateDelegate {
    KQ_CLASS(XJDateRangeDataSource, XJCacheBackedChartSeriesDataSource)

public:
    // Keeps the delegate; the cache uses the shared operation manager.
    static std::shared_ptr<XJDateRangeDataSource> initWithDelegate(std::shared_ptr<XJDateRangeDataSourceDelegate> delegate);
    const std::shared_ptr<XJDateRangeDataSourceDelegate>& dateRangeDelegate() const { return delegate_; }
    void dateRangeDataUpdated() override { invalidateCache(); }

protected:
    XJDateRangeDataSource() = default;

private:
    std::shared_ptr<XJDateRangeDataSourceDelegate> delegate_;
};
