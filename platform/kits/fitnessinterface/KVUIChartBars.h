#pragma once

// Bar charts of the framework as data: numeric points whose x is a date or a
// number, bar series (gradient bars, faded zero bars, labels over bars),
// uniform bar series (one slot per hour from a minimum date), the dashed
// and multi-dashed background views, and the chart data source that hands
// numeric points and labels. Nothing is drawn.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQValue.h"
#include "platform/kits/fitnessinterface/KVUIChart.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXView.h"

// A vertical gradient from the start colour (bottom) to the end colour.
struct KVUIChartGradient {
    UXColorRef startColor;
    UXColorRef endColor;
};
using KVUIChartGradientRef = std::shared_ptr<const KVUIChartGradient>;

class KVUIChartPointNumeric : public KQObject {
    KQ_CLASS(KVUIChartPointNumeric, KQObject)

public:
    // x a date or a number, y a number (a boolean counts as 0 or 1).
    static std::shared_ptr<KVUIChartPointNumeric> initWithXValueYValue(KQValue x, KQValue y);
    const KQValue& xValue() const { return x_; }
    const KQValue& yValue() const { return y_; }
    void setYValue(KQValue y) { y_ = std::move(y); }
    // x as seconds since the reference date when a date.
    double xNumber() const { return x_.isDate() ? x_.dateValue().timeIntervalSinceReferenceDate() : x_.doubleValue(); }
    double yNumber() const { return y_.doubleValue(); }

protected:
    KVUIChartPointNumeric() = default;

private:
    KQValue x_, y_;
};
using KVUIChartPointNumericRef = std::shared_ptr<KVUIChartPointNumeric>;

// One set of text attributes for the labels over bars.
struct KVUIChartLabelAttributes {
    UXFontRef font;
    UXColorRef color;
};

class KVUIChartBarSeries : public KVUIChartSeries {
    KQ_CLASS(KVUIChartBarSeries, KVUIChartSeries)

public:
    static std::shared_ptr<KVUIChartBarSeries> init();
    KVUIChartGradientRef barGradient;
    UXColorRef barColor;
    // Zero bars drawn in the faded colour.
    bool fadesZeroBars = false;
    UXColorRef fadedBarColor;
    std::vector<KVUIChartLabelAttributes> labelAttributes;
    UXEdgeInsets edgeInsets;
    double barWidth = 2;
    double roundedCornerRadius = 0;

protected:
    KVUIChartBarSeries() = default;
};

// One slot per hour from the minimum date; a point's y of 1 fills its slot.
class KVUIChartUniformBarSeries : public KVUIChartSeries {
    KQ_CLASS(KVUIChartUniformBarSeries, KVUIChartSeries)

public:
    static std::shared_ptr<KVUIChartUniformBarSeries> initWithMinimumDateGradient(KQDate minimumDate, KVUIChartGradientRef gradient);
    const KQDate& minimumDate() const { return minimumDate_; }
    const KVUIChartGradientRef& gradient() const { return gradient_; }
    double barWidth = 2;
    double roundedCornerRadius = 0;

protected:
    KVUIChartUniformBarSeries() = default;

private:
    KQDate minimumDate_;
    KVUIChartGradientRef gradient_;
};

// Dashed grid lines at fixed fractions of a chart's extent (a chart's background view).
class KVUIChartDashedBackgroundView : public UXView {
    KQ_CLASS(KVUIChartDashedBackgroundView, UXView)

public:
    static std::shared_ptr<KVUIChartDashedBackgroundView> initWithNumberOfLinesDirectionLineColorLineType(int64_t lines, int64_t direction,
                                                                                                        UXColorRef color, int64_t lineType);
    int64_t numberOfLines() const { return lines_; }
    void setNumberOfLines(int64_t lines) { lines_ = std::max<int64_t>(lines, 0); }
    int64_t direction() const { return direction_; }
    const UXColorRef& lineColor() const { return color_; }
    int64_t lineType() const { return lineType_; }
    // Centred lines keep off the edges: n lines at 1/(n+1) … n/(n+1).
    bool centersLines() const { return centered_; }
    void setCentersLines(bool centered) { centered_ = centered; }
    UXEdgeInsets lineInsets;
    // 0 at the start (the top of horizontal lines), 1 at the end.
    std::vector<double> lineFractions() const;
    const std::vector<double>& dashPattern() const { return dash_; }

protected:
    KVUIChartDashedBackgroundView() = default;

private:
    int64_t lines_ = 0, direction_ = 0, lineType_ = 0;
    bool centered_ = false;
    UXColorRef color_;
    std::vector<double> dash_{2, 2};
};

// Vertical lines with shorter sublines inside every interval-th gap.
class KVUIChartMultiDashedBackgroundView : public UXView {
    KQ_CLASS(KVUIChartMultiDashedBackgroundView, UXView)

public:
    static std::shared_ptr<KVUIChartMultiDashedBackgroundView> initWithLineWidthSublineInsetNumberOfLinesSublineInterval(
        double lineWidth, double sublineInset, int64_t lines, int64_t sublineInterval);
    double lineWidth() const { return lineWidth_; }
    double sublineInset() const { return sublineInset_; }
    int64_t numberOfLines() const { return lines_; }
    int64_t sublineInterval() const { return interval_; }

protected:
    KVUIChartMultiDashedBackgroundView() = default;

private:
    double lineWidth_ = 0, sublineInset_ = 0;
    int64_t lines_ = 0, interval_ = 0;
};

// A chart's data source in numeric points and labels; the chart view's own
// questions are answered from these.
class KVUIChartDataSource : public KVUIChartViewDataSource {
public:
    virtual int64_t numberOfSeriesInChart(KVUIChartView& chart) = 0;
    virtual std::shared_ptr<KVUIChartSeries> chartSeriesAtIndex(KVUIChartView& chart, int64_t index) = 0;
    virtual int64_t chartNumberOfDataPointsForSeriesAtIndex(KVUIChartView& chart, int64_t index) = 0;
    virtual KVUIChartPointNumericRef chartDataPointAtIndexForSeriesAtIndex(KVUIChartView& chart, int64_t point, int64_t series) = 0;
    // One list of label texts per point, or none for a series without labels.
    virtual std::optional<std::vector<std::vector<std::string>>> chartLabelsForSeriesAtIndex(KVUIChartView& chart, int64_t index) {
        (void)chart, (void)index;
        return std::nullopt;
    }
    virtual std::optional<double> defaultOverrideMinYValueInChart(KVUIChartView& chart) {
        (void)chart;
        return std::nullopt;
    }
    virtual std::optional<double> defaultOverrideMaxYValueInChart(KVUIChartView& chart) {
        (void)chart;
        return std::nullopt;
    }

    int64_t numberOfSeriesInChartView(KVUIChartView& chart) final { return numberOfSeriesInChart(chart); }
    std::shared_ptr<KVUIChartSeries> chartViewSeriesAtIndex(KVUIChartView& chart, int64_t index) final {
        return chartSeriesAtIndex(chart, index);
    }
    int64_t chartViewNumberOfDataPointsForSeriesAtIndex(KVUIChartView& chart, int64_t index) final {
        return chartNumberOfDataPointsForSeriesAtIndex(chart, index);
    }
    KVUIChartPointMultiple chartViewDataPointAtIndexForSeriesAtIndex(KVUIChartView& chart, int64_t point, int64_t series) final;
};
