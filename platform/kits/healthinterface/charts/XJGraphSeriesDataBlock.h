#pragma once

// A block of chart points as a source hands it out, and the first and last
// date a block path covers at a zoom.

#include <memory>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/charts/XJGraphSeriesDataSource.h"

class XJGraphSeriesDataBlock : public KQObject {
    KQ_CLASS(XJGraphSeriesDataBlock, KQObject)

public:
    static std::shared_ptr<XJGraphSeriesDataBlock> initWithChartPoints(std::vector<XJChartPointRef> points);
    const std::vector<XJChartPointRef>& chartPoints() const { return points_; }

protected:
    XJGraphSeriesDataBlock() = default;

private:
    std::vector<XJChartPointRef> points_;
};
using XJGraphSeriesDataBlockRef = std::shared_ptr<XJGraphSeriesDataBlock>;

KQDate XJGraphSeriesDataBlockPathMinimumX(const XJGraphSeriesBlockPath& path, XJTimeScope zoom);
KQDate XJGraphSeriesDataBlockPathMaximumX(const XJGraphSeriesBlockPath& path, XJTimeScope zoom);

// A source that answers from blocks it builds itself: every block counts as
// cached, and its points are those of `cachedBlockForPathZoom`.
class XJGraphSeriesBlockDataSource : public XJGraphSeriesDataSource {
    KQ_CLASS(XJGraphSeriesBlockDataSource, XJGraphSeriesDataSource)

public:
    virtual XJGraphSeriesDataBlockRef cachedBlockForPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) const = 0;
    bool hasCachedDataForBlockPathZoom(const XJGraphSeriesBlockPath&, XJTimeScope) const override { return true; }
    std::vector<XJChartPointRef> cachedPointsForBlockPathZoom(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) const override {
        return cachedBlockForPathZoom(path, zoom)->chartPoints();
    }

protected:
    XJGraphSeriesBlockDataSource() = default;
};
