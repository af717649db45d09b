#pragma once

// The framework's charts as data: a chart view asks its data source for its
// series on reload; series are point lists (floating bars with a low and a
// high, point multiples with several values at one x); axes describe their
// range and lay their labels; the dashed background keeps its lines. Nothing
// is drawn.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXView.h"

struct KVUIChartPoint {
    double x = 0;
    double y = 0;
};
struct KVUIChartMinMaxPoint {
    double x = 0;
    double minValue = 0;
    double maxValue = 0;
};
struct KVUIChartPointMultiple {
    double x = 0;
    std::vector<double> values;
};

class KVUIChartSeries : public KQObject {
    KQ_CLASS(KVUIChartSeries, KQObject)

public:
    static std::shared_ptr<KVUIChartSeries> init();
    const std::vector<KVUIChartPoint>& points() const { return points_; }
    void setPoints(std::vector<KVUIChartPoint> points) { points_ = std::move(points); }
    const UXColorRef& color() const { return color_; }
    void setColor(UXColorRef color) { color_ = std::move(color); }

protected:
    KVUIChartSeries() = default;

private:
    std::vector<KVUIChartPoint> points_;
    UXColorRef color_;
};

// Bars from a low to a high value at each x.
class KVUIChartFloatingBarSeries : public KVUIChartSeries {
    KQ_CLASS(KVUIChartFloatingBarSeries, KVUIChartSeries)

public:
    static std::shared_ptr<KVUIChartFloatingBarSeries> init();
    const std::vector<KVUIChartMinMaxPoint>& bars() const { return bars_; }
    void setBars(std::vector<KVUIChartMinMaxPoint> bars) { bars_ = std::move(bars); }
    double barWidth() const { return barWidth_; }
    void setBarWidth(double width) { barWidth_ = width; }

protected:
    KVUIChartFloatingBarSeries() = default;

private:
    std::vector<KVUIChartMinMaxPoint> bars_;
    double barWidth_ = 2;
};

// Several values at one x (every reading of an interval).
class KVUIChartPointMultiplesSeries : public KVUIChartSeries {
    KQ_CLASS(KVUIChartPointMultiplesSeries, KVUIChartSeries)

public:
    static std::shared_ptr<KVUIChartPointMultiplesSeries> init();
    const std::vector<KVUIChartPointMultiple>& multiples() const { return multiples_; }
    void setMultiples(std::vector<KVUIChartPointMultiple> multiples) { multiples_ = std::move(multiples); }

protected:
    KVUIChartPointMultiplesSeries() = default;

private:
    std::vector<KVUIChartPointMultiple> multiples_;
};

struct KVUIChartAxisLabel {
    double value = 0;
    std::string text;
    friend bool operator==(const KVUIChartAxisLabel&, const KVUIChartAxisLabel&) = default;
};

// Where labels may stand on a time axis: the anchor date and whole steps of
// `interval` seconds from it.
struct KVUIChartDateAnchorRule {
    KQDate anchor;
    double interval = 3600;
    // The anchored instants in [from, to]; a zero or negative interval gives the first one only.
    std::vector<double> anchoredValues(double from, double to) const;
};

class KVUIChartAxisDescriptor : public KQObject {
    KQ_CLASS(KVUIChartAxisDescriptor, KQObject)

public:
    static std::shared_ptr<KVUIChartAxisDescriptor> init();
    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    void setMinValueMaxValue(double minValue, double maxValue);
    virtual std::vector<KVUIChartAxisLabel> axisLabels() const { return {}; }
    virtual std::string labelTextForValue(double value) const;

protected:
    KVUIChartAxisDescriptor() = default;

private:
    double min_ = 0, max_ = 1;
};

// Labels every `spacing` seconds from minValue up to maxValue; a spacing of 0
// (or less) gives the one label at minValue. Texts are minutes ("0:30").
class KVUIChartTimeAxisDescriptor : public KVUIChartAxisDescriptor {
    KQ_CLASS(KVUIChartTimeAxisDescriptor, KVUIChartAxisDescriptor)

public:
    static std::shared_ptr<KVUIChartTimeAxisDescriptor> init();
    double labelSpacing() const { return spacing_; }
    void setLabelSpacing(double spacing) { spacing_ = spacing; }
    // With a rule, labels stand on its anchored instants instead (values are
    // seconds since the reference date).
    const std::optional<KVUIChartDateAnchorRule>& dateAnchorRule() const { return rule_; }
    void setDateAnchorRule(std::optional<KVUIChartDateAnchorRule> rule) { rule_ = std::move(rule); }
    std::vector<KVUIChartAxisLabel> axisLabels() const override;
    std::string labelTextForValue(double value) const override;

protected:
    KVUIChartTimeAxisDescriptor() = default;

private:
    double spacing_ = 0;
    std::optional<KVUIChartDateAnchorRule> rule_;
};

// Two labels: the lowest and the highest value (one when they are equal).
class KVUIChartMinMaxAxisDescriptor : public KVUIChartAxisDescriptor {
    KQ_CLASS(KVUIChartMinMaxAxisDescriptor, KVUIChartAxisDescriptor)

public:
    static std::shared_ptr<KVUIChartMinMaxAxisDescriptor> init();
    std::vector<KVUIChartAxisLabel> axisLabels() const override;

protected:
    KVUIChartMinMaxAxisDescriptor() = default;
};

// Horizontal dashed lines at fixed fractions of the chart's height.
class KVUIChartDashedBackground : public KQObject {
    KQ_CLASS(KVUIChartDashedBackground, KQObject)

public:
    static std::shared_ptr<KVUIChartDashedBackground> initWithLineCount(int64_t lines);
    int64_t lineCount() const { return lines_; }
    // 0 at the top, 1 at the bottom.
    std::vector<double> lineFractions() const;
    const std::vector<double>& dashPattern() const { return dash_; }

protected:
    KVUIChartDashedBackground() = default;

private:
    int64_t lines_ = 0;
    std::vector<double> dash_{2, 2};
};

class KVUIChartView;

class KVUIChartViewDataSource {
public:
    virtual ~KVUIChartViewDataSource() = default;
    virtual int64_t numberOfSeriesInChartView(KVUIChartView& chart) = 0;
    virtual std::shared_ptr<KVUIChartSeries> chartViewSeriesAtIndex(KVUIChartView& chart, int64_t index) = 0;
};

class KVUIChartView : public UXView {
    KQ_CLASS(KVUIChartView, UXView)

public:
    static std::shared_ptr<KVUIChartView> initWithFrame(GRRect frame);
    void setDataSource(std::weak_ptr<KVUIChartViewDataSource> source) { source_ = std::move(source); }
    // Asks the data source again for every series.
    void reload();
    const std::vector<std::shared_ptr<KVUIChartSeries>>& series() const { return series_; }
    uint64_t reloadCount() const { return reloads_; }

    const std::shared_ptr<KVUIChartAxisDescriptor>& xAxisDescriptor() const { return xAxis_; }
    void setXAxisDescriptor(std::shared_ptr<KVUIChartAxisDescriptor> axis) { xAxis_ = std::move(axis); }
    const std::shared_ptr<KVUIChartAxisDescriptor>& yAxisDescriptor() const { return yAxis_; }
    void setYAxisDescriptor(std::shared_ptr<KVUIChartAxisDescriptor> axis) { yAxis_ = std::move(axis); }
    const std::shared_ptr<KVUIChartDashedBackground>& background() const { return background_; }
    void setBackground(std::shared_ptr<KVUIChartDashedBackground> background) { background_ = std::move(background); }
    // The labels of both axes, as laid out at the last reload.
    const std::vector<KVUIChartAxisLabel>& xAxisLabels() const { return xLabels_; }
    const std::vector<KVUIChartAxisLabel>& yAxisLabels() const { return yLabels_; }

protected:
    KVUIChartView() = default;

private:
    std::weak_ptr<KVUIChartViewDataSource> source_;
    std::vector<std::shared_ptr<KVUIChartSeries>> series_;
    std::shared_ptr<KVUIChartAxisDescriptor> xAxis_, yAxis_;
    std::shared_ptr<KVUIChartDashedBackground> background_;
    std::vector<KVUIChartAxisLabel> xLabels_, yLabels_;
    uint64_t reloads_ = 0;
};
