#pragma once

// How series and axes look, as property bags the chart pages fill: strokes,
// fills, point markers, line presentation styles, legend entries, axis and
// label styles, the numeric axis, and the scaling rules that decide a y axis
// range on autoscale. The graph view draws with them (XJGraphView.h); fills
// give the picture a clipped shape is filled with. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/graphics/GRGeometry.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/ui/UXColor.h"
#include "platform/kits/healthinterface/charts/XJNumberFormatter.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"

#define XJ_CHART_BAG(Class)                                                                      \
public:                                                                                          \
    static std::shared_ptr<Class> init() { return std::shared_ptr<Class>(new Class()); }         \
                                                                                                 \
protected:                                                                                       \
    Class() = default;                                                                           \
                                                                                                 \
public:

// A property: getter `name()`, setter `setName(value)`, member `name_`.
#define XJ_CHART_PROPERTY(Type, name, Name, initial)                            \
public:                                                                         \
    const Type& name() const { return name##_; }                                \
    void set##Name(Type value) { name##_ = std::move(value); }                  \
                                                                                \
private:                                                                        \
    Type name##_ = initial;

class XJStrokeStyle : public KQObject {
    KQ_CLASS(XJStrokeStyle, KQObject)
    XJ_CHART_BAG(XJStrokeStyle)
    XJ_CHART_PROPERTY(UXColorRef, color, Color, {})
    XJ_CHART_PROPERTY(double, lineWidth, LineWidth, 1)
    XJ_CHART_PROPERTY(std::vector<double>, dashPattern, DashPattern, {})
    // Without a dash pattern: 0 solid, 1 dotted (1 on, 2 off), 2 dashed (4 on, 3 off).
    XJ_CHART_PROPERTY(int64_t, dashStyle, DashStyle, 0)
    // UXLineCap and UXBlendMode numbers.
    XJ_CHART_PROPERTY(int64_t, lineCap, LineCap, 0)
    XJ_CHART_PROPERTY(int64_t, blendMode, BlendMode, 0)

public:
    // The dash lengths drawn: the pattern, else those of the dash style.
    std::vector<double> effectiveDashLengths() const;
    // Sets colour, width, dash, cap and blend mode on the context.
    void applyToContext(UXGraphicsContext& context) const;
};
using XJStrokeStyleRef = std::shared_ptr<XJStrokeStyle>;

class XJFillStyle : public KQObject {
    KQ_CLASS(XJFillStyle, KQObject)
    XJ_CHART_BAG(XJFillStyle)

public:
    // The picture filling a rectangle of `size` (drawn through the shape's clip); none: nothing to fill with.
    virtual UXImageRef fillImageForSize(GRSize) const { return nullptr; }
};
using XJFillStyleRef = std::shared_ptr<XJFillStyle>;

class XJSolidFillStyle : public XJFillStyle {
    KQ_CLASS(XJSolidFillStyle, XJFillStyle)
    XJ_CHART_BAG(XJSolidFillStyle)
    XJ_CHART_PROPERTY(UXColorRef, color, Color, {})

public:
    UXImageRef fillImageForSize(GRSize size) const override;
};

// Top colour first, bottom colour second.
class XJGradientFillStyle : public XJFillStyle {
    KQ_CLASS(XJGradientFillStyle, XJFillStyle)
    XJ_CHART_BAG(XJGradientFillStyle)
    XJ_CHART_PROPERTY(UXColorRef, firstColor, FirstColor, {})
    XJ_CHART_PROPERTY(UXColorRef, secondColor, SecondColor, {})

public:
    static std::shared_ptr<XJGradientFillStyle> gradientWithFirstColorSecondColor(UXColorRef first, UXColorRef second);
    // Top to bottom over the height (a missing colour is the other one).
    UXImageRef fillImageForSize(GRSize size) const override;
};

class XJChartSeriesPointMarker : public KQObject {
    KQ_CLASS(XJChartSeriesPointMarker, KQObject)
    XJ_CHART_BAG(XJChartSeriesPointMarker)
    // 0 none, 1 circle, 2 hollow circle
    XJ_CHART_PROPERTY(int64_t, style, Style, 0)
    XJ_CHART_PROPERTY(double, radius, Radius, 0)
    XJ_CHART_PROPERTY(UXColorRef, color, Color, {})
};

class XJAxisLabelStyle;

// A value written on the y axis beside a line (a goal line's goal).
class XJAxisAnnotationStyle : public KQObject {
    KQ_CLASS(XJAxisAnnotationStyle, KQObject)
    XJ_CHART_BAG(XJAxisAnnotationStyle)
    XJ_CHART_PROPERTY(std::shared_ptr<XJAxisLabelStyle>, labelStyle, LabelStyle, {})
    XJ_CHART_PROPERTY(std::shared_ptr<XJNumberFormatter>, numberFormatter, NumberFormatter, {})
};

class XJLineSeriesPresentationStyle : public KQObject {
    KQ_CLASS(XJLineSeriesPresentationStyle, KQObject)
    XJ_CHART_BAG(XJLineSeriesPresentationStyle)
    XJ_CHART_PROPERTY(std::shared_ptr<XJStrokeStyle>, strokeStyle, StrokeStyle, {})
    // Under the line, down to the axis bottom.
    XJ_CHART_PROPERTY(std::shared_ptr<XJFillStyle>, fillStyle, FillStyle, {})
    XJ_CHART_PROPERTY(std::shared_ptr<XJAxisAnnotationStyle>, axisAnnotationStyle, AxisAnnotationStyle, {})
    // Drawn at every point.
    XJ_CHART_PROPERTY(std::shared_ptr<XJChartSeriesPointMarker>, pointMarker, PointMarker, {})
    // Drawn at the line's last point only.
    XJ_CHART_PROPERTY(std::shared_ptr<XJChartSeriesPointMarker>, lineEndCap, LineEndCap, {})
    // 0 straight segments, 1 steps
    XJ_CHART_PROPERTY(int64_t, waveForm, WaveForm, 0)
};

class XJGraphSeriesLegendEntry : public KQObject {
    KQ_CLASS(XJGraphSeriesLegendEntry, KQObject)
    XJ_CHART_BAG(XJGraphSeriesLegendEntry)
    XJ_CHART_PROPERTY(std::string, title, Title, {})
    XJ_CHART_PROPERTY(UXColorRef, color, Color, {})
};

class XJAxisLabelStyle : public KQObject {
    KQ_CLASS(XJAxisLabelStyle, KQObject)
    XJ_CHART_BAG(XJAxisLabelStyle)
    XJ_CHART_PROPERTY(UXFontRef, font, Font, {})
    XJ_CHART_PROPERTY(UXColorRef, textColor, TextColor, {})
    XJ_CHART_PROPERTY(double, padding, Padding, 0)
    // The platform's alignment numbers, kept.
    XJ_CHART_PROPERTY(int64_t, horizontalAlignment, HorizontalAlignment, 0)
    XJ_CHART_PROPERTY(int64_t, verticalAlignment, VerticalAlignment, 0)
};

class XJAxisStyle : public KQObject {
    KQ_CLASS(XJAxisStyle, KQObject)
    XJ_CHART_BAG(XJAxisStyle)
    XJ_CHART_PROPERTY(std::shared_ptr<XJStrokeStyle>, axisLineStyle, AxisLineStyle, {})
    XJ_CHART_PROPERTY(std::shared_ptr<XJStrokeStyle>, gridLineStyle, GridLineStyle, {})
    XJ_CHART_PROPERTY(std::shared_ptr<XJAxisLabelStyle>, labelStyle, LabelStyle, {})
    // 0 trailing, 1 leading
    XJ_CHART_PROPERTY(int64_t, location, Location, 0)
    XJ_CHART_PROPERTY(int64_t, tickPositions, TickPositions, 0)
    // Behind the labels: a fill with a border, and its paddings.
    XJ_CHART_PROPERTY(std::shared_ptr<XJFillStyle>, fillStyle, FillStyle, {})
    XJ_CHART_PROPERTY(std::shared_ptr<XJStrokeStyle>, fillBorderStyle, FillBorderStyle, {})
    XJ_CHART_PROPERTY(double, fillInnerPadding, FillInnerPadding, 0)
    XJ_CHART_PROPERTY(double, fillOuterPadding, FillOuterPadding, 0)
    XJ_CHART_PROPERTY(bool, showGridLines, ShowGridLines, true)
};

// The range of y values a series may be scaled to on autoscale.
class XJAxisScalingRule : public KQObject {
    KQ_CLASS(XJAxisScalingRule, KQObject)

public:
    // The y axis range for the visible points' y range (none: no visible points).
    virtual XJValueRangeRef yAxisRangeForDataRange(std::optional<std::pair<double, double>> data, XJTimeScope zoom) const = 0;

protected:
    XJAxisScalingRule() = default;
};
using XJAxisScalingRuleRef = std::shared_ptr<XJAxisScalingRule>;

// A rule that is told the unit its values are in, when the user's unit changes.
class XJInteractiveChartsAxisScalingRule {
public:
    virtual ~XJInteractiveChartsAxisScalingRule() = default;
    // Whether the rule takes a unit at all (setUnit is optional for a rule).
    virtual bool respondsToSetUnit() const { return true; }
    const XJUnitRef& unit() const { return unit_; }
    void setUnit(XJUnitRef unit) { unit_ = std::move(unit); }

private:
    XJUnitRef unit_;
};

// The data range, widened about its middle to at least the default length
// (per scope where overridden) without crossing 0 when the data is not
// negative, then clamped into the axis bounds when they are set. Without
// points: 0 to the default length, clamped alike. It keeps the unit it is
// told (the lengths are in that unit; a unit change does not convert them).
class XJNumericMinimumRangeAxisScalingRule : public XJAxisScalingRule, public XJInteractiveChartsAxisScalingRule {
    KQ_CLASS(XJNumericMinimumRangeAxisScalingRule, XJAxisScalingRule)

public:
    static std::shared_ptr<XJNumericMinimumRangeAxisScalingRule> ruleWithDefaultYAxisRangeAxisRangeOverrides(
        double defaultYAxisRange, std::map<XJTimeScope, double> overrides = {});
    XJValueRangeRef yAxisRangeForDataRange(std::optional<std::pair<double, double>> data, XJTimeScope zoom) const override;
    const XJValueRangeRef& axisBounds() const { return bounds_; }
    void setAxisBounds(XJValueRangeRef bounds) { bounds_ = std::move(bounds); }
    // Rule 3 (times of day, in seconds) widens the range to whole hours with an hour to spare at each end, so
    // no bar stands on the axis's floor or touches its top; 0 leaves it as found.
    int64_t portraitPrettyNumberRule() const { return prettyRule_; }
    void setPortraitPrettyNumberRule(int64_t rule) { prettyRule_ = rule; }

protected:
    XJNumericMinimumRangeAxisScalingRule() = default;

private:
    double default_ = 0;
    std::map<XJTimeScope, double> overrides_;
    XJValueRangeRef bounds_;
    int64_t prettyRule_ = 0;
};

// Always the same range, whatever the data and the unit.
class XJNumericFixedAxisScalingRule : public XJAxisScalingRule {
    KQ_CLASS(XJNumericFixedAxisScalingRule, XJAxisScalingRule)

public:
    static std::shared_ptr<XJNumericFixedAxisScalingRule> ruleWithFixedRange(XJValueRangeRef range);
    XJValueRangeRef yAxisRangeForDataRange(std::optional<std::pair<double, double>>, XJTimeScope) const override { return range_; }

protected:
    XJNumericFixedAxisScalingRule() = default;

private:
    XJValueRangeRef range_;
};

class XJNumericAxis : public KQObject {
    KQ_CLASS(XJNumericAxis, KQObject)
    XJ_CHART_BAG(XJNumericAxis)
    XJ_CHART_PROPERTY(std::shared_ptr<XJAxisStyle>, axisStyle, AxisStyle, {})
    // Shown beside the labels, as "BPM".
    XJ_CHART_PROPERTY(std::string, unitLabel, UnitLabel, {})
    XJ_CHART_PROPERTY(bool, zeroOnly, ZeroOnly, false)
    XJ_CHART_PROPERTY(double, bottomLabelPadding, BottomLabelPadding, 0)
    XJ_CHART_PROPERTY(double, topLabelPadding, TopLabelPadding, 0)
    // A zero-only axis writes this at 0 and nothing else.
    XJ_CHART_PROPERTY(std::string, zeroLabel, ZeroLabel, {})
    XJ_CHART_PROPERTY(int64_t, maximumLabelCount, MaximumLabelCount, 3)
    XJ_CHART_PROPERTY(int64_t, minimumLabelCount, MinimumLabelCount, 2)
    XJ_CHART_PROPERTY(bool, fitsDataAutomatically, FitsDataAutomatically, true)
    // What the labels write at their values (XJChartAxisDimension.h); none: the number.
    XJ_CHART_PROPERTY(std::shared_ptr<class XJChartAxisDimension>, labelDimension, LabelDimension, {})
};
using XJNumericAxisRef = std::shared_ptr<XJNumericAxis>;

#undef XJ_CHART_BAG
#undef XJ_CHART_PROPERTY
