#pragma once

// The sleep chart's pieces: the named sleep colours, legend entries with a
// dot colour, the sleep y axis, a stroke with a blend mode, the two sleep
// series (per-night duration bars and per-night time-period bars). The
// context strip's items are in XJDisplayTypeContextItem.h. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJDisplayTypeContextItem.h"
#include "platform/kits/healthinterface/XJSleepAnalysis.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXGraphics.h"

// The named sleep colours (ours), each made once.
UXColorRef xj_sleepKeyColor();
UXColorRef xj_sleepGradientTopColor();
UXColorRef xj_sleepGradientBottomColor();
UXColorRef xj_sleepAsleepGradientTopColor();
UXColorRef xj_sleepAsleepGradientBottomColor();
UXColorRef xj_chartLightGrayTextColor();

class XJLegendEntry : public KQObject {
    KQ_CLASS(XJLegendEntry, KQObject)

public:
    static std::shared_ptr<XJLegendEntry> legendEntryWithTitleDotColorInnerDotColor(std::string title, UXColorRef dotColor,
                                                                                     UXColorRef innerDotColor);
    const std::string& title() const { return title_; }
    const UXColorRef& dotColor() const { return dotColor_; }
    const UXColorRef& innerDotColor() const { return innerDotColor_; }

protected:
    XJLegendEntry() = default;

private:
    std::string title_;
    UXColorRef dotColor_, innerDotColor_;
};
using XJLegendEntryRef = std::shared_ptr<XJLegendEntry>;

// A stroke drawn under a blend mode (22 destination-in).
class XJBlendedStrokeStyle : public XJStrokeStyle {
    KQ_CLASS(XJBlendedStrokeStyle, XJStrokeStyle)

public:
    static std::shared_ptr<XJBlendedStrokeStyle> strokeStyleWithColorLineWidth(UXColorRef color, double lineWidth);
    UXBlendMode blendMode() const { return blendMode_; }
    void setBlendMode(UXBlendMode mode) { blendMode_ = mode; }
    // Dash style 0 solid, 1 dashed (a dash pattern of 2 on, 2 off).
    int64_t dashStyle() const { return dashStyle_; }
    void setDashStyle(int64_t style);

protected:
    XJBlendedStrokeStyle() = default;

private:
    UXBlendMode blendMode_ = UXBlendMode::Normal;
    int64_t dashStyle_ = 0;
};
using XJBlendedStrokeStyleRef = std::shared_ptr<XJBlendedStrokeStyle>;

class XJSleepUtilities {
public:
    // A new y axis for sleep figures: labels in the light grey text colour.
    static XJNumericAxisRef verticalNumericalAxis();
};

// What both sleep series share. Each night is a bar from its low to its
// high figure (by the context's chart type), one sub-bar per fill: the first
// fill over the whole bar, the second over the asleep part. The highlighted
// fills paint the selected night.
class XJSleepSeries : public XJGraphSeries {
    KQ_CLASS(XJSleepSeries, XJGraphSeries)

public:
    const XJStrokeStyleRef& unselectedStrokeStyle() const { return unselectedStroke_; }
    void setUnselectedStrokeStyle(XJStrokeStyleRef stroke) { unselectedStroke_ = std::move(stroke); }
    const XJStrokeStyleRef& strokeStyle() const { return stroke_; }
    void setStrokeStyle(XJStrokeStyleRef stroke) { stroke_ = std::move(stroke); }
    const XJStrokeStyleRef& tiledStrokeStyle() const { return tiledStroke_; }
    void setTiledStrokeStyle(XJStrokeStyleRef stroke) { tiledStroke_ = std::move(stroke); }
    GRSize cornerRadii() const { return cornerRadii_; }
    void setCornerRadii(GRSize radii) { cornerRadii_ = radii; }
    const std::vector<XJFillStyleRef>& defaultFillStyles() const { return defaultFills_; }
    void setDefaultFillStyles(std::vector<XJFillStyleRef> fills) { defaultFills_ = std::move(fills); }
    const std::vector<XJFillStyleRef>& highlightedFillStyles() const { return highlightedFills_; }
    void setHighlightedFillStyles(std::vector<XJFillStyleRef> fills) { highlightedFills_ = std::move(fills); }
    const std::vector<XJLegendEntryRef>& titleLegendEntries() const { return titleLegendEntries_; }
    void setTitleLegendEntries(std::vector<XJLegendEntryRef> entries) { titleLegendEntries_ = std::move(entries); }
    // The setter keeps the platform's spelling.
    const XJStrokeStyleRef& goalLineStrokeStyle() const { return goalLineStroke_; }
    void setGoalLineStokeStyle(XJStrokeStyleRef stroke) { goalLineStroke_ = std::move(stroke); }
    const XJSleepAnalysisDataSourceContextRef& context() const { return context_; }
    void setContext(XJSleepAnalysisDataSourceContextRef context) { context_ = std::move(context); }
    int64_t chartType() const { return context_ ? context_->chartType() : 0; }
    // The highlighted fills paint the night ending at this x; none: every night in the default fills.
    const std::optional<double>& highlightedX() const { return highlightedX_; }
    void setHighlightedX(std::optional<double> x) { highlightedX_ = x; }

    // A night spans the figures of the series' chart type.
    std::pair<KQValue, KQValue> yExtentOfPoint(const XJChartPoint& point) const override;
    // Draws each visible night as described above; y values map through the
    // series' y range onto the axis rectangle (0 at the bottom).
    void drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
        const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount,
        const XJGraphViewXAxisTransform& pointTransform, UXGraphicsContext& context, GRRect axisRect) const override;

protected:
    XJSleepSeries() = default;

private:
    XJStrokeStyleRef unselectedStroke_, stroke_, tiledStroke_, goalLineStroke_;
    GRSize cornerRadii_;
    std::vector<XJFillStyleRef> defaultFills_, highlightedFills_;
    std::vector<XJLegendEntryRef> titleLegendEntries_;
    XJSleepAnalysisDataSourceContextRef context_;
    std::optional<double> highlightedX_;
};

class XJSleepDurationSeries : public XJSleepSeries {
    KQ_CLASS(XJSleepDurationSeries, XJSleepSeries)

public:
    static std::shared_ptr<XJSleepDurationSeries> init();

protected:
    XJSleepDurationSeries() = default;
};

class XJSleepPeriodSeries : public XJSleepSeries {
    KQ_CLASS(XJSleepPeriodSeries, XJSleepSeries)

public:
    static std::shared_ptr<XJSleepPeriodSeries> init();

protected:
    XJSleepPeriodSeries() = default;
};
