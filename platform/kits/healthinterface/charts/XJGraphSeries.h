#pragma once

// A series of a graph: what one display type draws. A property bag the
// chart pages fill; each series has its own UUID, by which a touched series
// is traced back to what it shows. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/healthinterface/charts/XJChartPoint.h"
#include "platform/kits/healthinterface/charts/XJChartStyles.h"
#include "platform/ui/UXGraphics.h"

class XJGraphSeriesDataSource;

// screen x = scale × x + offset, x in seconds (or the number).
struct XJGraphViewXAxisTransform {
    double scale = 1;
    double offset = 0;
    double screenXForX(double x) const { return scale * x + offset; }
    double xForScreenX(double screenX) const { return (screenX - offset) / scale; }
};

// A visible point and where it is drawn.
struct XJGraphSeriesCoordinate {
    XJChartPointRef point;
    GRPoint screenPoint;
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
    // The y range the last autoscale gave the series; nil before one.
    const XJValueRangeRef& yAxisRange() const { return yAxisRange_; }
    void setYAxisRange(XJValueRangeRef range) { yAxisRange_ = std::move(range); }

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
    std::vector<std::shared_ptr<XJGraphSeriesLegendEntry>> legendEntries_;
    XJValueRangeRef yAxisRange_;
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
    // Segments between neighbours in the first style's stroke (none: nothing).
    void drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
        const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount,
        const XJGraphViewXAxisTransform& pointTransform, UXGraphicsContext& context, GRRect axisRect) const override;

protected:
    XJLineSeries() = default;

private:
    std::vector<std::shared_ptr<XJLineSeriesPresentationStyle>> styles_;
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
    // One bar per coordinate, from it down to the axis bottom, 0.8 of a bar's
    // share of the width wide, in the unselected fill (a gradient's first colour).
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
