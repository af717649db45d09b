#include "platform/kits/healthinterface/charts/XJGraphSeries.h"

#include <algorithm>

KQ_REGISTER_CLASS(XJGraphSeries)

std::shared_ptr<XJGraphSeries> XJGraphSeries::init() { return std::shared_ptr<XJGraphSeries>(new XJGraphSeries()); }

KQ_REGISTER_CLASS(XJLineSeries)
KQ_REGISTER_CLASS(XJBarSeries)

std::shared_ptr<XJLineSeries> XJLineSeries::init() { return std::shared_ptr<XJLineSeries>(new XJLineSeries()); }
std::shared_ptr<XJBarSeries> XJBarSeries::init() { return std::shared_ptr<XJBarSeries>(new XJBarSeries()); }

void XJGraphSeries::drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(const std::vector<XJGraphSeriesCoordinate>&,
                                                                                          int64_t, const XJGraphViewXAxisTransform&,
                                                                                          UXGraphicsContext&, GRRect) const {}

void XJLineSeries::drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
    const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t, const XJGraphViewXAxisTransform&, UXGraphicsContext& context,
    GRRect) const {
    const auto stroke = styles_.empty() || !styles_.front() ? nullptr : styles_.front()->strokeStyle();
    if (!stroke) return;
    if (stroke->color()) context.setStrokeColor(stroke->color());
    context.setLineWidth(stroke->lineWidth());
    for (size_t i = 1; i < coordinates.size(); ++i)
        context.strokeLineSegment(coordinates[i - 1].screenPoint, coordinates[i].screenPoint);
}

void XJBarSeries::drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
    const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount, const XJGraphViewXAxisTransform&,
    UXGraphicsContext& context, GRRect axisRect) const {
    UXColorRef color;
    if (auto solid = std::dynamic_pointer_cast<XJSolidFillStyle>(unselectedFill_)) color = solid->color();
    if (auto gradient = std::dynamic_pointer_cast<XJGradientFillStyle>(unselectedFill_)) color = gradient->firstColor();
    if (!color || coordinates.empty()) return;
    context.setFillColor(color);
    const double width = axisRect.size.width / double(visibleBarCount > 0 ? visibleBarCount : 1) * 0.8;
    const double bottom = axisRect.origin.y + axisRect.size.height;
    for (const auto& coordinate : coordinates) {
        const GRRect bar{{coordinate.screenPoint.x - width / 2, coordinate.screenPoint.y},
                         {width, std::max(0.0, bottom - coordinate.screenPoint.y)}};
        context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(bar, cornerRadii_.width));
    }
}
