#pragma once

// Where a series gets its points: in blocks of fixed length per zoom, so a
// range of x values maps to a run of block indices. Queries are outstanding
// per block until their points arrive; a source with a cache tells its
// delegate (the graph view) when blocks arrived. The base caches nothing.
// Main thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <tuple>

#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/healthinterface/charts/XJChartPoint.h"
#include "platform/stores/health/XJHealthApp.h"

// A block index and a second component the source passes along unchanged.
struct XJGraphSeriesBlockPath {
    int64_t index = 0;
    int64_t resolution = 0;
    friend auto operator<=>(const XJGraphSeriesBlockPath&, const XJGraphSeriesBlockPath&) = default;
};

class XJGraphSeriesDataSource;

class XJGraphSeriesDataSourceDelegate {
public:
    virtual ~XJGraphSeriesDataSourceDelegate() = default;
    // New blocks are in the cache, once per arrival.
    virtual void dataSourceDidUpdateCache(XJGraphSeriesDataSource& dataSource) = 0;
    // Everything cached was dropped; what is shown must be fetched again.
    virtual void dataSourceDidInvalidateCache(XJGraphSeriesDataSource&) {}
};

class XJGraphSeriesDataSource : public KQObject {
    KQ_CLASS(XJGraphSeriesDataSource, KQObject)

public:
    static std::shared_ptr<XJGraphSeriesDataSource> init();

    // Seconds per block: year 30 days, month 7 days, week and day 1 day, hour 1 hour; another scope the week's.
    static double blockLengthForZoom(XJTimeScope zoom);
    // Block k covers [k × length, (k + 1) × length) in seconds since the reference date (dates) or the number itself.
    virtual XJGraphSeriesBlockPath blockPathForXValueZoom(const KQValue& x, XJTimeScope zoom) const;
    // The first x of the block, and the last instant before the next block, so inclusive ranges never overlap.
    static double minimumXForBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom);
    static double maximumXForBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom);
    // Some block from `start` to `end` (indices inclusive) at the zoom has a query outstanding.
    virtual bool hasPendingQueriesForStartBlockPathEndBlockPathZoom(const XJGraphSeriesBlockPath& start,
                                                                   const XJGraphSeriesBlockPath& end, XJTimeScope zoom) const;
    // Fetches mark their blocks while they run.
    void _setQueryPendingForBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom, bool pending);

    // Held weakly.
    std::shared_ptr<XJGraphSeriesDataSourceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<XJGraphSeriesDataSourceDelegate>& delegate) { delegate_ = delegate; }
    virtual bool hasCachedDataForBlockPathZoom(const XJGraphSeriesBlockPath&, XJTimeScope) const { return false; }
    virtual std::vector<XJChartPointRef> cachedPointsForBlockPathZoom(const XJGraphSeriesBlockPath&, XJTimeScope) const {
        return {};
    }
    // Starts fetching a block that is neither cached nor on its way.
    virtual void requestBlockPathZoom(const XJGraphSeriesBlockPath&, XJTimeScope) {}
    // Drops what is cached, so the next request fetches again.
    virtual void invalidateCache() {}
    // Cached points whose span (their lowest to highest x) meets [minX, maxX]
    // (seconds or numbers), in block order; blocks not cached yet are
    // requested. A block holds the points whose span meets it, so a span over
    // several blocks is taken once, from the block where it enters the range.
    std::vector<XJChartPointRef> chartPointsFromXToXZoom(double minX, double maxX, XJTimeScope zoom);

protected:
    XJGraphSeriesDataSource() = default;

    // The cache dropped its blocks: no fetch is outstanding any more; the delegate is told.
    void _cacheWasInvalidated();

protected:
    void _notifyDelegateDidUpdateCache();

private:
    std::set<std::tuple<XJTimeScope, int64_t, int64_t>> pending_;
    std::weak_ptr<XJGraphSeriesDataSourceDelegate> delegate_;
};
using XJGraphSeriesDataSourceRef = std::shared_ptr<XJGraphSeriesDataSource>;
