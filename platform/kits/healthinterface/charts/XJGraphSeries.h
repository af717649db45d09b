#pragma once

// A series of a graph: what one display type draws. A property bag the
// chart pages fill; each series has its own UUID, by which a touched series
// is traced back to what it shows. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/kits/healthinterface/charts/XJAxisAccessoryView.h"
#include "platform/kits/healthinterface/charts/XJChartPoint.h"
#include "platform/kits/healthinterface/charts/XJChartStyles.h"
#include "platform/ui/UXGraphics.h"

class XJGraphSeriesDataSource;

// A value a series writes on its y axis (a goal line's goal, a line's last
// value): its y, its text and the label style to write it in.
struct XJGraphSeriesAxisAnnotation {
    double y = 0;
    std::string text;
    std::shared_ptr<XJAxisLabelStyle> labelStyle;
};

// screen x = scale × x + offset, x in seconds (or the number).
struct XJGraphViewXAxisTransform {
    double scale = 1;
    double offset = 0;
    double screenXForX(double x) const { return scale * x + offset; }
    double xForScreenX(double screenX) const { return (screenX - offset) / scale; }
};

// A visible point and where it is drawn: its y value, and the ends of what it
// spans (a bar's base at its minimum y, its top at its maximum y; both the y
// point for a point of one value), rounded to the view's pixels. `pathIndex`:
// its place among the series' visible points, which a selected range names.
struct XJGraphSeriesCoordinate {
    XJChartPointRef point;
    GRPoint screenPoint;
    GRPoint minPoint;
    GRPoint maxPoint;
    int64_t pathIndex = 0;
};

// Visible point places, both ends included.
struct XJGraphSeriesPathRange {
    int64_t first = 0;
    int64_t last = 0;
    bool contains(int64_t index) const { return index >= first && index <= last; }
    friend bool operator==(const XJGraphSeriesPathRange&, const XJGraphSeriesPathRange&) = default;
};

class XJGraphSeries : public KQObject {
    KQ_CLASS(XJGraphSeries, KQObject)

public:
    static std::shared_ptr<XJGraphSeries> init();
    const KQUUID& UUID() const { return uuid_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::shared_ptr<XJGraphSeriesDataSource>& dataSource() const { return dataSource_; }
    void setDataSource(std::shared_ptr<XJGraphSeriesDataSource> source) { dataSource_ = std::move(source); }
    const XJNumericAxisRef& yAxis() const { return yAxis_; }
    void setYAxis(XJNumericAxisRef axis) { yAxis_ = std::move(axis); }
    const XJAxisScalingRuleRef& axisScalingRule() const { return scalingRule_; }
    void setAxisScalingRule(XJAxisScalingRuleRef rule) { scalingRule_ = std::move(rule); }
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    const std::vector<std::shared_ptr<XJGraphSeriesLegendEntry>>& legendEntries() const { return legendEntries_; }
    void setLegendEntries(std::vector<std::shared_ptr<XJGraphSeriesLegendEntry>> entries) { legendEntries_ = std::move(entries); }
    // The title entries are the legend entries; detail entries follow them on the legend line.
    const std::vector<std::shared_ptr<XJGraphSeriesLegendEntry>>& titleLegendEntries() const { return legendEntries_; }
    void setTitleLegendEntries(std::vector<std::shared_ptr<XJGraphSeriesLegendEntry>> entries) { legendEntries_ = std::move(entries); }
    const std::vector<std::shared_ptr<XJGraphSeriesLegendEntry>>& detailLegendEntries() const { return detailLegendEntries_; }
    void setDetailLegendEntries(std::vector<std::shared_ptr<XJGraphSeriesLegendEntry>> entries) { detailLegendEntries_ = std::move(entries); }
    // The y range the last autoscale gave the series; nil before one.
    const XJValueRangeRef& yAxisRange() const { return yAxisRange_; }
    void setYAxisRange(XJValueRangeRef range) { yAxisRange_ = std::move(range); }
    // The visible points a selection covers; none when nothing is selected.
    const std::optional<XJGraphSeriesPathRange>& selectedPathRange() const { return selectedPathRange_; }
    void setSelectedPathRange(std::optional<XJGraphSeriesPathRange> range) { selectedPathRange_ = range; }
    // Held weakly.
    std::shared_ptr<XJAxisAccessoryViewDelegate> yAxisAccessoryViewDelegate() const { return accessoryDelegate_.lock(); }
    void setYAxisAccessoryViewDelegate(const std::shared_ptr<XJAxisAccessoryViewDelegate>& delegate) { accessoryDelegate_ = delegate; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity) { opacity_ = opacity; }
    // Whether the graph view is drawing tiles now, or scrolling (the model draws whole, so not tiling).
    virtual bool drawingDuringTiling() const { return false; }
    bool drawingDuringScrolling() const { return drawingDuringScrolling_; }
    void _setDrawingDuringScrolling(bool scrolling) { drawingDuringScrolling_ = scrolling; }

    // The points the series' data source holds for the range at the scope, as
    // stored (no screen transform): the completion gets them, whether it
    // worked, and the error when not (a series without a data source or a
    // range of two ends). Called before returning.
    using PointsCompletion = std::function<void(const std::vector<XJChartPointRef>&, bool, const KQErrorRef&)>;
    void untransformedChartPointsForTimeScopeRangeCompletion(XJTimeScope timeScope, const XJValueRangeRef& range,
                                                             const PointsCompletion& completion) const;
    // The graph view's call after each layout with the actual visible range; the base does nothing.
    virtual void updateLegendsForTimeScopeRange(XJTimeScope, const XJValueRangeRef&) {}
    // The y values a point spans as the series draws it (a bar's base and top), which
    // autoscale fits: the point's own lowest and highest by default.
    virtual std::pair<KQValue, KQValue> yExtentOfPoint(const XJChartPoint& point) const { return {point.minYValue(), point.maxYValue()}; }
    // What the series writes on its y axis for its visible points, in x order; the base writes nothing.
    virtual std::optional<XJGraphSeriesAxisAnnotation> axisAnnotationForVisiblePoints(const std::vector<XJChartPointRef>&) const {
        return std::nullopt;
    }

    // The drawing hook: the visible coordinates (already on screen; the
    // transform maps x values there), their count, the context and the axis
    // rectangle. The base draws nothing; subclasses override it.
    virtual void drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
        const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount,
        const XJGraphViewXAxisTransform& pointTransform, UXGraphicsContext& context, GRRect axisRect) const;

protected:
    XJGraphSeries() : uuid_(KQUUID::random()) {}

private:
    KQUUID uuid_;
    std::string title_;
    std::shared_ptr<XJGraphSeriesDataSource> dataSource_;
    XJNumericAxisRef yAxis_;
    XJAxisScalingRuleRef scalingRule_;
    bool allowsSelection_ = true;
    std::vector<std::shared_ptr<XJGraphSeriesLegendEntry>> legendEntries_, detailLegendEntries_;
    XJValueRangeRef yAxisRange_;
    std::optional<XJGraphSeriesPathRange> selectedPathRange_;
    double opacity_ = 1;
    bool drawingDuringScrolling_ = false;
    std::weak_ptr<XJAxisAccessoryViewDelegate> accessoryDelegate_;
};
using XJGraphSeriesRef = std::shared_ptr<XJGraphSeries>;

// A line through the points, drawn in the style of its presentation styles
// (the first unselected, the second selected, a third highlighted).
class XJLineSeries : public XJGraphSeries {
    KQ_CLASS(XJLineSeries, XJGraphSeries)

public:
    static std::shared_ptr<XJLineSeries> init();
    const std::vector<std::shared_ptr<XJLineSeriesPresentationStyle>>& presentationStyles() const { return styles_; }
    void setPresentationStyles(std::vector<std::shared_ptr<XJLineSeriesPresentationStyle>> styles) { styles_ = std::move(styles); }
    const std::shared_ptr<XJChartSeriesPointMarker>& selectedPointMarker() const { return selectedPointMarker_; }
    void setSelectedPointMarker(std::shared_ptr<XJChartSeriesPointMarker> marker) { selectedPointMarker_ = std::move(marker); }
    // The last value drawn flat on to the axis rectangle's end (a goal line).
    bool extendsLastValueToEnd() const { return extendsLastValue_; }
    void setExtendsLastValueToEnd(bool flag) { extendsLastValue_ = flag; }
    // The last value kept level rather than joined towards a next one (kept as data).
    bool flatLastValue() const { return flatLastValue_; }
    void setFlatLastValue(bool flag) { flatLastValue_ = flag; }
    // In the first style (unselected): the fill under the line down to the
    // axis bottom, the line through the points (steps for wave form 1) in its
    // stroke, its point markers and its end cap. Nothing without a style.
    void drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
        const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount,
        const XJGraphViewXAxisTransform& pointTransform, UXGraphicsContext& context, GRRect axisRect) const override;

    // With an axis annotation in the first style: the last visible value, in the
    // annotation's number formatter (the plain number without one).
    std::optional<XJGraphSeriesAxisAnnotation> axisAnnotationForVisiblePoints(const std::vector<XJChartPointRef>& points) const override;

protected:
    XJLineSeries() = default;

private:
    std::vector<std::shared_ptr<XJLineSeriesPresentationStyle>> styles_;
    std::shared_ptr<XJChartSeriesPointMarker> selectedPointMarker_;
    bool extendsLastValue_ = false;
    bool flatLastValue_ = false;
};

// Bars from 0 (or a point's minimum) to its y, with fills and strokes for
// the selected and the other bars.
class XJBarSeries : public XJGraphSeries {
    KQ_CLASS(XJBarSeries, XJGraphSeries)

public:
    static std::shared_ptr<XJBarSeries> init();
    const XJFillStyleRef& unselectedFillStyle() const { return unselectedFill_; }
    void setUnselectedFillStyle(XJFillStyleRef fill) { unselectedFill_ = std::move(fill); }
    const XJFillStyleRef& selectedFillStyle() const { return selectedFill_; }
    void setSelectedFillStyle(XJFillStyleRef fill) { selectedFill_ = std::move(fill); }
    const XJStrokeStyleRef& unselectedStrokeStyle() const { return unselectedStroke_; }
    void setUnselectedStrokeStyle(XJStrokeStyleRef stroke) { unselectedStroke_ = std::move(stroke); }
    const XJStrokeStyleRef& selectedStrokeStyle() const { return selectedStroke_; }
    void setSelectedStrokeStyle(XJStrokeStyleRef stroke) { selectedStroke_ = std::move(stroke); }
    GRSize cornerRadii() const { return cornerRadii_; }
    void setCornerRadii(GRSize radii) { cornerRadii_ = radii; }
    // The stroke of tiled drawing: the unselected stroke (the model draws whole).
    const XJStrokeStyleRef& tiledStrokeStyle() const { return unselectedStroke_; }
    virtual bool supportsMultiTouchSelection() const { return true; }
    // A bar of one value rises from 0, so its axis reaches down to 0.
    std::pair<KQValue, KQValue> yExtentOfPoint(const XJChartPoint& point) const override;
    // A bar's width: its share of the rectangle's width less the gap between bars
    // (the spacing, or a fifth of the share up to 8 points when that is more), at least 1.
    static double barWidthForVisibleBarCountScreenRectMinimumSpacing(int64_t visibleBarCount, GRRect screenRect, double spacing);
    // The bar of a coordinate: from its top to its base, centred on its x, the top corners rounded by the radii.
    static GRRect barRectForCoordinate(const XJGraphSeriesCoordinate& coordinate, double barWidth);
    // Nothing for an empty path. The stroke first (between a save and a
    // restore), then the fill's picture for the axis rectangle, clipped to the
    // path, at the series' opacity.
    void drawPathWithFillStyleStrokeStyleAxisRectContext(const UXGraphicsPath& path, const XJFillStyleRef& fill,
                                                         const XJStrokeStyleRef& stroke, GRRect axisRect,
                                                         UXGraphicsContext& context) const;
    // One bar per coordinate, rounded at the top: selected bars (the
    // selected range, when a selected fill or stroke is set) in the selected
    // styles, the others in the unselected ones. A series with strokes and no
    // fill draws each bar as one stroke from its base to its top, as wide as
    // the stroke, in the stroke's cap.
    void drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
        const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount,
        const XJGraphViewXAxisTransform& pointTransform, UXGraphicsContext& context, GRRect axisRect) const override;

protected:
    XJBarSeries() = default;

private:
    XJFillStyleRef unselectedFill_, selectedFill_;
    XJStrokeStyleRef unselectedStroke_, selectedStroke_;
    GRSize cornerRadii_;
};
