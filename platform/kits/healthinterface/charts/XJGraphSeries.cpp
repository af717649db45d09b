/*
 * Fetches the points of a graph series and draws them as a line or as bars. Drawing starts from
 * coordinates already on screen: a line series builds one list of points that both its fill and
 * its stroke follow, while a bar series gathers its bars into a plain and a selected path, or
 * strokes them one by one when it has no fill. Fills are pictures made for the whole axis
 * rectangle and clipped to the shape, so their colours line up with the axis and not with the
 * single line or bar. Each change of clip, colour or stroke sits between a save and a restore of
 * the context, so nothing carries over to the next shape.
 */
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"

#include <algorithm>

#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/charts/XJGraphSeriesDataSource.h"
#include <cmath>

KQ_REGISTER_CLASS(XJGraphSeries)

std::shared_ptr<XJGraphSeries> XJGraphSeries::init() { return std::shared_ptr<XJGraphSeries>(new XJGraphSeries()); }

void XJGraphSeries::untransformedChartPointsForTimeScopeRangeCompletion(XJTimeScope timeScope, const XJValueRangeRef& range,
                                                                         const PointsCompletion& completion) const {
    // Both ends must be set, since each is turned into a coordinate below. On failure the
    // completion still runs, once, with no points and an error.
    if (!dataSource_ || !range || range->minValue().isNil() || range->maxValue().isNil()) {
        completion({}, false, KQError::errorWithDomain("XJGraphSeriesErrorDomain", 1));
        return;
    }
    // True says that the request was valid, not that the points are complete: the source's block
    // walk leaves out blocks that aren't cached yet and only requests them.
    completion(dataSource_->chartPointsFromXToXZoom(XJChartPointCoordinate(range->minValue()), XJChartPointCoordinate(range->maxValue()),
                                                    timeScope),
               true, nullptr);
}

KQ_REGISTER_CLASS(XJLineSeries)
KQ_REGISTER_CLASS(XJBarSeries)

std::shared_ptr<XJLineSeries> XJLineSeries::init() { return std::shared_ptr<XJLineSeries>(new XJLineSeries()); }
std::shared_ptr<XJBarSeries> XJBarSeries::init() { return std::shared_ptr<XJBarSeries>(new XJBarSeries()); }

void XJGraphSeries::drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(const std::vector<XJGraphSeriesCoordinate>&,
                                                                                          int64_t, const XJGraphViewXAxisTransform&,
                                                                                          UXGraphicsContext&, GRRect) const {}

namespace {

// Draws a circle as a rounded rectangle whose corner radii are half its side: radius 3 at (10, 20)
// gives the rectangle (7, 17, 6, 6). A radius of 0 or less draws nothing, and a marker without a
// colour is black.
void drawMarker(const XJChartSeriesPointMarker& marker, GRPoint at, UXGraphicsContext& context) {
    if (marker.radius() <= 0) return;
    const double r = marker.radius();
    UXGraphicsPath dot;
    dot.addRoundedRectByRoundingCornersCornerRadii({at.x - r, at.y - r, 2 * r, 2 * r}, UXRectCornerAllCorners, {r, r});
    context.saveGState();
    // Style 2 is a ring; the others a filled dot.
    if (marker.style() == 2) {
        context.setStrokeColor(marker.color() ? marker.color() : UXColor::blackColor());
        context.setLineWidth(1);
        context.addPath(dot);
        context.strokePath();
    } else {
        context.setFillColor(marker.color() ? marker.color() : UXColor::blackColor());
        context.addPath(dot);
        context.fillCurrentPath();
    }
    context.restoreGState();
}

}  // namespace

void XJLineSeries::drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
    const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t, const XJGraphViewXAxisTransform&, UXGraphicsContext& context,
    GRRect axisRect) const {
    const auto style = styles_.empty() ? nullptr : styles_.front();
    if (!style || coordinates.empty()) return;
    std::vector<GRPoint> points;
    for (const auto& coordinate : coordinates) {
        // Wave form 1 goes level to the new x before it changes height: (0, 5) and (10, 8) become
        // (0, 5), (10, 5), (10, 8).
        if (!points.empty() && style->waveForm() == 1) points.push_back({coordinate.screenPoint.x, points.back().y});
        points.push_back(coordinate.screenPoint);
    }
    // The list can't be empty here, because empty coordinates returned above. A last point at or
    // past the right edge adds nothing. For a single coordinate this extra point is what makes a
    // line at all, since the fill and the stroke below need two points.
    if (extendsLastValue_ && points.back().x < axisRect.origin.x + axisRect.size.width)
        points.push_back({axisRect.origin.x + axisRect.size.width, points.back().y});
    if (const auto& fill = style->fillStyle(); fill && points.size() > 1) {
        const double bottom = axisRect.origin.y + axisRect.size.height;
        UXGraphicsPath area;
        // The area starts and ends on the axis bottom, straight below the first and last points,
        // so closing it runs along the bottom edge.
        area.moveToPoint({points.front().x, bottom});
        for (const auto& p : points) area.addLineToPoint(p);
        area.addLineToPoint({points.back().x, bottom});
        area.closePath();
        if (auto image = fill->fillImageForSize(axisRect.size)) {
            context.saveGState();
            context.addPath(area);
            context.clip();
            context.drawImageBlendModeAlpha(image, axisRect, UXBlendMode::Normal, opacity());
            context.restoreGState();
        }
    }
    if (const auto& stroke = style->strokeStyle(); stroke && points.size() > 1) {
        UXGraphicsPath line;
        line.moveToPoint(points.front());
        for (size_t i = 1; i < points.size(); ++i) line.addLineToPoint(points[i]);
        context.saveGState();
        stroke->applyToContext(context);
        context.addPath(line);
        context.strokePath();
        context.restoreGState();
    }
    // Markers go over the coordinates, not the point list, so step corners and the extension to
    // the edge get none. They come after the stroke in order to lie on top of it.
    if (const auto& marker = style->pointMarker())
        for (const auto& coordinate : coordinates) drawMarker(*marker, coordinate.screenPoint, context);
    // The cap sits on the last real value, even where the line runs on to the edge.
    if (const auto& cap = style->lineEndCap()) drawMarker(*cap, coordinates.back().screenPoint, context);
}

// Relies on the points being in x order, as the last one is taken as the latest value. The y
// returned is the unrounded value, so the place on the axis stays exact while the text may be
// rounded: with the whole number formatter 61.6 is written "62" at 61.6.
std::optional<XJGraphSeriesAxisAnnotation> XJLineSeries::axisAnnotationForVisiblePoints(const std::vector<XJChartPointRef>& points) const {
    const auto style = styles_.empty() ? nullptr : styles_.front();
    const auto annotation = style ? style->axisAnnotationStyle() : nullptr;
    if (!annotation || points.empty() || !points.back()) return std::nullopt;
    const KQValue y = points.back()->yValue();
    if (!y.isNumber()) return std::nullopt;
    // The formatter gets neither a display type nor a unit controller, so one set on an annotation
    // style must cope with null for both.
    const std::string text = annotation->numberFormatter()
                                 ? annotation->numberFormatter()->stringFromNumberDisplayTypeUnitController(y.doubleValue(), nullptr, nullptr)
                                 : XJFormattedNumber(y.doubleValue(), 1);
    return XJGraphSeriesAxisAnnotation{y.doubleValue(), text, annotation->labelStyle()};
}

// A single value is stretched to include 0: 5 gives 0 to 5, and -3 gives -3 to 0. A real span such
// as 60 to 80 is left alone, and ends that aren't numbers are passed on as they are.
std::pair<KQValue, KQValue> XJBarSeries::yExtentOfPoint(const XJChartPoint& point) const {
    const KQValue low = point.minYValue(), high = point.maxYValue();
    if (low.isNumber() && high.isNumber() && low.doubleValue() == high.doubleValue())
        return {KQValue(std::min(0.0, low.doubleValue())), KQValue(std::max(0.0, high.doubleValue()))};
    return {low, high};
}

// For 7 bars in 350 points the share is 50, the gap is 8 (a fifth would be 10) and the bar is 42
// wide. For 30 bars in 300 points the share is 10, the gap 2 and the bar 8.
double XJBarSeries::barWidthForVisibleBarCountScreenRectMinimumSpacing(int64_t visibleBarCount, GRRect screenRect, double spacing) {
    // A count of 0 is taken as 1, which avoids a division by zero.
    const double share = screenRect.size.width / double(std::max<int64_t>(visibleBarCount, 1));
    // Bars side by side keep a gap between them: a fifth of their share, up to 8 points, at least the spacing asked for.
    return std::max(1.0, share - std::max(spacing, std::min(8.0, share / 5)));
}

// Expects the maximum point above the minimum point on screen, because the rectangle hangs down
// from the maximum's y. With x 100, y from 20 to 80 and a width of 10 it is (95, 20, 10, 60).
GRRect XJBarSeries::barRectForCoordinate(const XJGraphSeriesCoordinate& coordinate, double barWidth) {
    const GRPoint top = coordinate.maxPoint, base = coordinate.minPoint;
    GRRect rect = UXStandardizedRect({top.x, top.y, std::abs(base.x - top.x), std::abs(base.y - top.y)});
    return {rect.origin.x - barWidth / 2, rect.origin.y, rect.size.width + barWidth, rect.size.height};
}

void XJBarSeries::drawPathWithFillStyleStrokeStyleAxisRectContext(const UXGraphicsPath& path, const XJFillStyleRef& fill,
                                                                  const XJStrokeStyleRef& stroke, GRRect axisRect,
                                                                  UXGraphicsContext& context) const {
    if (path.isEmpty()) return;
    // A stroke is centred on the path, so the fill drawn after it covers its inner half. Swapping
    // the two would make the outline look thicker.
    if (stroke) {
        context.saveGState();
        stroke->applyToContext(context);
        context.addPath(path);
        context.strokePath();
        context.restoreGState();
    }
    if (auto image = fill ? fill->fillImageForSize(axisRect.size) : nullptr) {
        context.saveGState();
        context.addPath(path);
        context.clip();
        context.drawImageBlendModeAlpha(image, axisRect, UXBlendMode::Normal, opacity());
        context.restoreGState();
    }
}

void XJBarSeries::drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
    const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount, const XJGraphViewXAxisTransform&,
    UXGraphicsContext& context, GRRect axisRect) const {
    if (coordinates.empty()) return;
    // The wider of the two strokes sets the least gap, so that selecting a bar doesn't change any
    // bar's width.
    const double spacing = std::max(unselectedStroke_ ? unselectedStroke_->lineWidth() : 0.0,
                                    selectedStroke_ ? selectedStroke_->lineWidth() : 0.0);
    const double width = barWidthForVisibleBarCountScreenRectMinimumSpacing(visibleBarCount, axisRect, spacing);
    const bool selectable = selectedFill_ || selectedStroke_;
    if (!unselectedFill_ && !selectedFill_ && (unselectedStroke_ || selectedStroke_)) {
        // Strokes alone: each bar is a thick line from its base to its top.
        for (auto coordinate : coordinates) {
            // Equal ends mark a point of one value, which is drawn up from the axis bottom. The
            // loop works on copies, so the caller's coordinates keep their ends.
            if (coordinate.minPoint.y == coordinate.maxPoint.y) coordinate.minPoint.y = axisRect.origin.y + axisRect.size.height;
            const bool isSelected = selectable && selectedPathRange() && selectedPathRange()->contains(coordinate.pathIndex);
            // At least one stroke exists in this branch, so the last fallback is never null.
            const auto& stroke = isSelected && selectedStroke_ ? selectedStroke_ : unselectedStroke_ ? unselectedStroke_ : selectedStroke_;
            // A round cap reaches half the width past each end: the bar is kept to its span.
            const double inset = stroke->lineCap() != 0 ? stroke->lineWidth() / 2 : 0;
            const double top = std::min(coordinate.maxPoint.y, coordinate.minPoint.y), base = std::max(coordinate.maxPoint.y, coordinate.minPoint.y);
            UXGraphicsPath line;
            // With a stroke 6 wide and a cap, a bar from 20 to 80 is drawn from 23 to 77, and the
            // caps fill the rest.
            line.moveToPoint({coordinate.maxPoint.x, std::min(base, top + inset)});
            // The max keeps this end from rising above the first when the bar is shorter than its
            // two caps.
            line.addLineToPoint({coordinate.maxPoint.x, std::max(top + inset, base - inset)});
            context.saveGState();
            stroke->applyToContext(context);
            context.setAlpha(opacity());
            context.addPath(line);
            context.strokePath();
            context.restoreGState();
        }
        return;
    }
    // Two paths let each group be stroked and filled in one go. The selected path is drawn last,
    // over the plain one, and stays empty when nothing is selected.
    UXGraphicsPath plain, selected;
    for (auto coordinate : coordinates) {
        // A point of one value stands on the axis bottom.
        if (coordinate.minPoint.y == coordinate.maxPoint.y) coordinate.minPoint.y = axisRect.origin.y + axisRect.size.height;
        auto& target = selectable && selectedPathRange() && selectedPathRange()->contains(coordinate.pathIndex) ? selected : plain;
        target.addRoundedRectByRoundingCornersCornerRadii(barRectForCoordinate(coordinate, width),
                                                          UXRectCornerTopLeft | UXRectCornerTopRight, cornerRadii_);
    }
    drawPathWithFillStyleStrokeStyleAxisRectContext(plain, unselectedFill_, unselectedStroke_, axisRect, context);
    // A selected style that isn't set falls back to the unselected one, so setting only a selected
    // stroke keeps the usual fill.
    drawPathWithFillStyleStrokeStyleAxisRectContext(selected, selectedFill_ ? selectedFill_ : unselectedFill_,
                                                    selectedStroke_ ? selectedStroke_ : unselectedStroke_, axisRect, context);
}
