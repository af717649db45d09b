/*
 * Wraps a list of chart points as a block, and turns the x bounds that the data source computes
 * for a block path into dates.
 */
#include "platform/kits/healthinterface/charts/XJGraphSeriesDataBlock.h"

KQ_REGISTER_CLASS(XJGraphSeriesDataBlock)

std::shared_ptr<XJGraphSeriesDataBlock> XJGraphSeriesDataBlock::initWithChartPoints(std::vector<XJChartPointRef> points) {
    auto block = std::shared_ptr<XJGraphSeriesDataBlock>(new XJGraphSeriesDataBlock());
    block->points_ = std::move(points);
    return block;
}

KQDate XJGraphSeriesDataBlockPathMinimumX(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) {
    return KQDate(XJGraphSeriesDataSource::minimumXForBlockPathZoom(path, zoom));
}

// This is the last instant before the next block starts, not that start itself.
KQDate XJGraphSeriesDataBlockPathMaximumX(const XJGraphSeriesBlockPath& path, XJTimeScope zoom) {
    return KQDate(XJGraphSeriesDataSource::maximumXForBlockPathZoom(path, zoom));
}
