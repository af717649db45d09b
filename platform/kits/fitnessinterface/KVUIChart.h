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
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutConstraint.h"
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
    // Drawing settings, kept as data.
    UXEdgeInsets edgeInsets;
    double cornerRadius = 0;
    UXFontRef labelFont;
    UXColorRef labelColor;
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
    UXColorRef color = nullptr;
    friend bool operator==(const KVUIChartAxisLabel&, const KVUIChartAxisLabel&) = default;
};

// Where labels may stand on a time axis: the anchor date and whole steps of
// `interval` seconds from it.
struct KVUIChartDateAnchorRule {
    KQDate anchor;
    double interval = 3600;
    // The calendar unit label instants are rounded to, in whole multiples of `roundingValue`; data only.
    uint32_t calendarUnit = KQCalendarUnitSecond;
    int64_t roundingValue = 1;
    // The anchored instants in [from, to]; a zero or negative interval gives the first one only.
    std::vector<double> anchoredValues(double from, double to) const;
};

// How an axis shows its labels; drawing settings kept as data.
struct KVUIChartAxisStyle {
    UXColorRef labelColor, highlightedLabelColor, subLabelColor, highlightedSubLabelColor;
    UXFontRef labelFont;
    double axisPadding = 0, subAxisPadding = 0;
    UXColorRef shadowColor;
    GRSize shadowOffset{0, 0};
    double shadowBlur = 0;
};

class KVUIChartAxisDescriptor : public KQObject {
    KQ_CLASS(KVUIChartAxisDescriptor, KQObject)

public:
    static std::shared_ptr<KVUIChartAxisDescriptor> init();
    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    // False until a range is set.
    bool hasMinValue() const { return hasRange_; }
    virtual void setMinValueMaxValue(double minValue, double maxValue);
    KVUIChartAxisStyle& style() { return style_; }
    const KVUIChartAxisStyle& style() const { return style_; }
    virtual std::vector<KVUIChartAxisLabel> axisLabels() const { return {}; }
    // The second row of labels under the first.
    virtual std::vector<KVUIChartAxisLabel> axisSubLabels() const { return {}; }
    // Drops labels kept from an earlier layout.
    virtual void invalidateCaches() {}
    virtual std::string labelTextForValue(double value) const;

protected:
    KVUIChartAxisDescriptor() = default;

private:
    double min_ = 0, max_ = 1;
    bool hasRange_ = false;
    KVUIChartAxisStyle style_;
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

    // Spacings as hours, minutes and seconds; the axis spacing also sets the label spacing.
    const KQDateComponents& axisSpacing() const { return axisSpacing_; }
    virtual void setAxisSpacing(KQDateComponents spacing);
    const KQDateComponents& subAxisSpacing() const { return subAxisSpacing_; }
    virtual void setSubAxisSpacing(KQDateComponents spacing) { subAxisSpacing_ = std::move(spacing); }
    // Label settings, kept as data.
    int64_t textStyle = 0;
    double timeInterval = 0, subTimeInterval = 0;
    int64_t subLabelAlignment = 0;
    bool forceAMPMOnFirstLabel = false;
    bool hidesClippedLabels = false;
    std::optional<KVUIChartDateAnchorRule> anchorRule, subAnchorRule;
    // A clock time ("9:05 AM"; the day period always when `forceAMPM`).
    std::string _stringFromDateWithTimeIntervalTextStyleForceAMPM(const KQDate& date, double timeInterval, int64_t textStyle,
                                                                  bool forceAMPM) const;

protected:
    KVUIChartTimeAxisDescriptor() = default;

private:
    KQDateComponents axisSpacing_, subAxisSpacing_;
    double spacing_ = 0;
    std::optional<KVUIChartDateAnchorRule> rule_;
};

// Two labels: the lowest and the highest value (one when they are equal).
class KVUIChartMinMaxValueAxisDescriptor : public KVUIChartAxisDescriptor {
    KQ_CLASS(KVUIChartMinMaxValueAxisDescriptor, KVUIChartAxisDescriptor)

public:
    static std::shared_ptr<KVUIChartMinMaxValueAxisDescriptor> init();
    std::vector<KVUIChartAxisLabel> axisLabels() const override;

protected:
    KVUIChartMinMaxValueAxisDescriptor() = default;
};

class KVUIChartView;

class KVUIChartViewDataSource {
public:
    virtual ~KVUIChartViewDataSource() = default;
    virtual int64_t numberOfSeriesInChartView(KVUIChartView& chart) = 0;
    virtual std::shared_ptr<KVUIChartSeries> chartViewSeriesAtIndex(KVUIChartView& chart, int64_t index) = 0;
    // Points handed one by one; a series' own point lists serve without them.
    virtual int64_t chartViewNumberOfDataPointsForSeriesAtIndex(KVUIChartView& chart, int64_t index) {
        (void)chart, (void)index;
        return 0;
    }
    virtual KVUIChartPointMultiple chartViewDataPointAtIndexForSeriesAtIndex(KVUIChartView& chart, int64_t point, int64_t series) {
        (void)chart, (void)point, (void)series;
        return {};
    }
};

class KVUIChartView : public UXView {
    KQ_CLASS(KVUIChartView, UXView)

public:
    static std::shared_ptr<KVUIChartView> initWithFrame(GRRect frame);
    void setDataSource(std::weak_ptr<KVUIChartViewDataSource> source) { source_ = std::move(source); }
    // Asks the data source again for every series.
    void reload();
    const std::vector<std::shared_ptr<KVUIChartSeries>>& series() const { return series_; }
    // The points the data source handed for each series at the last reload.
    const std::vector<std::vector<KVUIChartPointMultiple>>& dataPoints() const { return points_; }
    // A time chart's span; setting it gives the x axis its range.
    struct DateInterval {
        KQDate start;
        double duration = 0;
        KQDate end() const { return start.dateByAddingTimeInterval(duration); }
    };
    const std::optional<DateInterval>& dateInterval() const { return interval_; }
    void setDateInterval(std::optional<DateInterval> interval);
    UXEdgeInsets contentBufferEdgeInsets;
    // By the chart's width: up to 320 points small, up to 414 medium, else large.
    double valueForSmallWidthMediumWidthLargeWidth(double small, double medium, double large) const;
    const std::vector<KVUIChartAxisLabel>& xAxisSubLabels() const { return xSubLabels_; }
    uint64_t reloadCount() const { return reloads_; }

    const std::shared_ptr<KVUIChartAxisDescriptor>& xAxisDescriptor() const { return xAxis_; }
    void setXAxisDescriptor(std::shared_ptr<KVUIChartAxisDescriptor> axis) { xAxis_ = std::move(axis); }
    const std::shared_ptr<KVUIChartAxisDescriptor>& yAxisDescriptor() const { return yAxis_; }
    void setYAxisDescriptor(std::shared_ptr<KVUIChartAxisDescriptor> axis) { yAxis_ = std::move(axis); }
    // The labels of both axes, as laid out at the last reload.
    const std::vector<KVUIChartAxisLabel>& xAxisLabels() const { return xLabels_; }
    const std::vector<KVUIChartAxisLabel>& yAxisLabels() const { return yLabels_; }
    // Settings kept as data: the view behind the series (a dashed background
    // view's grid lines), the y axis's inset from the edges, and whether labels
    // sit inside the background.
    std::shared_ptr<UXView> backgroundView;
    double yAxisEdgeInset = 0;
    bool labelsInsetChartBackground = true;

protected:
    KVUIChartView() = default;

private:
    std::weak_ptr<KVUIChartViewDataSource> source_;
    std::vector<std::shared_ptr<KVUIChartSeries>> series_;
    std::shared_ptr<KVUIChartAxisDescriptor> xAxis_, yAxis_;
    std::vector<KVUIChartAxisLabel> xLabels_, yLabels_, xSubLabels_;
    std::vector<std::vector<KVUIChartPointMultiple>> points_;
    std::optional<DateInterval> interval_;
    uint64_t reloads_ = 0;
};
