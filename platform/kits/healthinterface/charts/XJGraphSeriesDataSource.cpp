/*
 * Cuts the x axis into blocks of a fixed length per zoom and collects the points of a range block
 * by block. Cached blocks give their points at once, while missing ones are requested and skipped.
 * Pending queries are kept by zoom, index and resolution, and a weakly held delegate hears of
 * cache changes.
 */
#include "platform/kits/healthinterface/charts/XJGraphSeriesDataSource.h"

#include <algorithm>
#include <cmath>

KQ_REGISTER_CLASS(XJGraphSeriesDataSource)

namespace {
constexpr double kHour = 3600, kDay = 86400;

}  // namespace

std::shared_ptr<XJGraphSeriesDataSource> XJGraphSeriesDataSource::init() {
    return std::shared_ptr<XJGraphSeriesDataSource>(new XJGraphSeriesDataSource());
}

double XJGraphSeriesDataSource::blockLengthForZoom(XJTimeScope zoom) {
    switch (zoom) {
        case XJTimeScopeYear: return 30 * kDay;
        case XJTimeScopeMonth: return 7 * kDay;
        case XJTimeScopeDay: return kDay;
        case XJTimeScopeHour: return kHour;
        // Week and any other scope use day blocks.
        default: return kDay;
    }
}

XJGraphSeriesBlockPath XJGraphSeriesDataSource::blockPathForXValueZoom(const KQValue& x, XJTimeScope zoom) const {
    // Floor, unlike a plain cast, keeps negative x out of block 0: at day zoom -1 falls in block
    // -1, and 90000 in block 1.
    return {int64_t(std::floor(XJChartPointCoordinate(x) / blockLengthForZoom(zoom))), 0};
}

double XJGraphSeriesDataSource::minimumXForBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) {
    return double(path.index) * blockLengthForZoom(zoom);
}

double XJGraphSeriesDataSource::maximumXForBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) {
    // The largest double below the next block's start, so neighbouring blocks share no x.
    return std::nextafter(double(path.index + 1) * blockLengthForZoom(zoom), -INFINITY);
}

bool XJGraphSeriesDataSource::hasPendingQueriesForStartBlockPathEndBlockPathZoom(const XJGraphSeriesBlockPath& start,
                                                                                const XJGraphSeriesBlockPath& end,
                                                                                XJTimeScope zoom) const {
    for (const auto& [scope, index, resolution] : pending_)
        if (scope == zoom && index >= start.index && index <= end.index) return true;
    return false;
}

void XJGraphSeriesDataSource::_setQueryPendingForBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom, bool pending) {
    // Marks aren't counted: one clear ends a query however often it was marked.
    const auto key = std::make_tuple(zoom, path.index, path.resolution);
    if (pending)
        pending_.insert(key);
    else
        pending_.erase(key);
}

std::vector<XJChartPointRef> XJGraphSeriesDataSource::chartPointsFromXToXZoom(double minX, double maxX, XJTimeScope zoom) {
    std::vector<XJChartPointRef> points;
    if (maxX < minX) return points;
    const auto first = blockPathForXValueZoom(KQValue(minX), zoom), last = blockPathForXValueZoom(KQValue(maxX), zoom);
    for (XJGraphSeriesBlockPath path = first; path.index <= last.index; ++path.index) {
        if (!hasCachedDataForBlockPathZoom(path, zoom)) {
            requestBlockPathZoom(path, zoom);
            continue;
        }
        for (auto& point : cachedPointsForBlockPathZoom(path, zoom)) {
            const double start = XJChartPointCoordinate(point->minXValueAsGenericType());
            const double end = XJChartPointCoordinate(point->maxXValueAsGenericType());
            // Points that only touch an end of the range are kept.
            if (end < minX || start > maxX) continue;
            // A point may come from every block it touches, so it is taken only from the block of
            // its start, or of minX if it starts earlier. At day zoom a point from 80000 to 90000
            // is taken from block 0, but from block 1 when minX is 87000.
            if (blockPathForXValueZoom(KQValue(std::max(start, minX)), zoom).index == path.index) points.push_back(std::move(point));
        }
    }
    return points;
}

void XJGraphSeriesDataSource::_notifyDelegateDidUpdateCache() {
    if (auto delegate = delegate_.lock()) delegate->dataSourceDidUpdateCache(*this);
}

void XJGraphSeriesDataSource::_cacheWasInvalidated() {
    // Cleared before the delegate is told, so queries it marks during the call are kept.
    pending_.clear();
    if (auto delegate = delegate_.lock()) delegate->dataSourceDidInvalidateCache(*this);
}
