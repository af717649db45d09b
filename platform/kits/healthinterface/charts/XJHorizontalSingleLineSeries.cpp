/*
 * Draws a row of square marks at the middle height of the plot, joins grouped neighbours with line
 * segments, and writes annotation titles above the marks. The marks and joins go in a first pass
 * over the coordinates and the titles in a second, so that no later mark or line covers a title.
 */
#include "platform/kits/healthinterface/charts/XJHorizontalSingleLineSeries.h"

#include <algorithm>

#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(XJHorizontalSingleLineChartPoint)
KQ_REGISTER_CLASS(XJHorizontalSingleLineSeries)

std::shared_ptr<XJHorizontalSingleLineChartPoint> XJHorizontalSingleLineChartPoint::initWithXValueYValueGroupToPreviousMarkStyleUserInfo(
    KQValue x, KQValue y, bool groupToPrevious, int64_t markStyle, std::shared_ptr<KQObject> userInfo) {
    auto point = std::shared_ptr<XJHorizontalSingleLineChartPoint>(new XJHorizontalSingleLineChartPoint());
    point->x_ = std::move(x);
    point->y_ = std::move(y);
    point->groupToPrevious_ = groupToPrevious;
    point->markStyle_ = markStyle;
    point->userInfo_ = std::move(userInfo);
    return point;
}

std::shared_ptr<XJHorizontalSingleLineSeries> XJHorizontalSingleLineSeries::init() {
    return std::shared_ptr<XJHorizontalSingleLineSeries>(new XJHorizontalSingleLineSeries());
}

void XJHorizontalSingleLineSeries::drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
    const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t, const XJGraphViewXAxisTransform&, UXGraphicsContext& context,
    GRRect axisRect) const {
    if (!baseColor_) return;
    // The height comes from the rectangle alone; a point's y value plays no part. An origin of 10
    // and a height of 40 put the line at 30.
    const double y = axisRect.origin.y + axisRect.size.height / 2, r = markRadius_;
    // Without a selected range no point counts as selected.
    const auto selected = [&](const XJGraphSeriesCoordinate& c) { return selectedPathRange() && selectedPathRange()->contains(c.pathIndex); };
    context.setStrokeColor(baseColor_);
    context.setFillColor(baseColor_);
    for (size_t i = 0; i < coordinates.size(); ++i) {
        const double x = coordinates[i].screenPoint.x;
        context.fillPath(UXBezierPath::bezierPathWithRect(GRRect{{x - r, y - r}, {2 * r, 2 * r}}));
        auto grouped = std::dynamic_pointer_cast<const XJHorizontalSingleLineChartPoint>(coordinates[i].point);
        // The first coordinate has no predecessor in this call, so its group flag is ignored. A
        // point of another class is marked but not joined.
        if (i == 0 || !connectsPoints_ || !grouped || !grouped->groupToPrevious()) continue;
        // One selected end is enough for the selected width.
        context.setLineWidth(selected(coordinates[i]) || selected(coordinates[i - 1]) ? selectedLineWidth_ : lineWidth_);
        context.strokeLineSegment({coordinates[i - 1].screenPoint.x, y}, {x, y});
    }
    // Each mark names what it stands for (an appointment's doctor) above it, starting at the mark and kept in the plot.
    const auto font = UXFont::systemFontOfSize(12);
    UXTextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = UXColor::colorWithWhiteAlpha(0.33, 1);
    for (const auto& coordinate : coordinates) {
        // User info of any other type casts to null, and its mark stays without text.
        auto annotation = coordinate.point ? std::dynamic_pointer_cast<XJInteractiveChartAnnotationData>(coordinate.point->userInfo()) : nullptr;
        if (!annotation || annotation->title().empty()) continue;
        auto text = UXAttributedString::initWithString(annotation->title(), attributes);
        const GRSize size = text->size();
        // std::clamp requires an upper bound no lower than the lower one, which the inner max
        // ensures when the text is wider than the plot; such text starts at the left edge. In a
        // plot from 0 to 300, text 80 wide for a mark at 290 with radius 3 moves from 287 to 220.
        const double x = std::clamp(coordinate.screenPoint.x - r, axisRect.origin.x, std::max(axisRect.origin.x, axisRect.maxX() - size.width));
        // The bottom of the text sits 4 above the top of the mark.
        context.drawText(text, {x, y - r - 4 - size.height, size.width, size.height});
    }
}
