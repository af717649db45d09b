/*
 * Turns a chart's settings and its data source's answers into plain lists of series, points and
 * axis labels. KVUIChartView::reload drives the work: it pulls series and points from the source,
 * pushes the stored date interval into the x axis, then asks both axis descriptors for labels and
 * keeps the results. The kept labels are a snapshot, so a changed spacing, range or source shows
 * up only after the next reload. The descriptors here compute labels anew on each call from their
 * range and, for time axes, an anchor rule or a spacing.
 */
#include "platform/kits/fitnessinterface/KVUIChart.h"

#include <cmath>

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(KVUIChartSeries)
KQ_REGISTER_CLASS(KVUIChartFloatingBarSeries)
KQ_REGISTER_CLASS(KVUIChartPointMultiplesSeries)
KQ_REGISTER_CLASS(KVUIChartAxisDescriptor)
KQ_REGISTER_CLASS(KVUIChartTimeAxisDescriptor)
KQ_REGISTER_CLASS(KVUIChartMinMaxValueAxisDescriptor)
KQ_REGISTER_CLASS(KVUIChartView)

namespace {
// A chart axis never lays more labels than this, whatever its range and spacing.
constexpr size_t kMaximumLabels = 1000;
}  // namespace

std::shared_ptr<KVUIChartSeries> KVUIChartSeries::init() { return std::shared_ptr<KVUIChartSeries>(new KVUIChartSeries()); }
std::shared_ptr<KVUIChartFloatingBarSeries> KVUIChartFloatingBarSeries::init() {
    return std::shared_ptr<KVUIChartFloatingBarSeries>(new KVUIChartFloatingBarSeries());
}
std::shared_ptr<KVUIChartPointMultiplesSeries> KVUIChartPointMultiplesSeries::init() {
    return std::shared_ptr<KVUIChartPointMultiplesSeries>(new KVUIChartPointMultiplesSeries());
}

// Finds the first anchored instant at or after `from`, then steps by the interval up to and
// including `to`. With an anchor of 0, an interval of 3600 and a range of 5000 to 12000,
// ceil(1.39) is 2, which gives 7200 and 10800. An anchor later than `from` works too, as the step
// count just turns negative.
std::vector<double> KVUIChartDateAnchorRule::anchoredValues(double from, double to) const {
    double anchorValue = anchor.timeIntervalSinceReferenceDate();
    if (!(interval > 0)) return {anchorValue};
    std::vector<double> out;
    double first = anchorValue + std::ceil((from - anchorValue) / interval) * interval;
    // The size cap also ends the loop when the interval is too small to move v at all.
    for (double v = first; v <= to && out.size() < kMaximumLabels; v += interval) out.push_back(v);
    return out;
}

std::shared_ptr<KVUIChartAxisDescriptor> KVUIChartAxisDescriptor::init() {
    return std::shared_ptr<KVUIChartAxisDescriptor>(new KVUIChartAxisDescriptor());
}

void KVUIChartAxisDescriptor::setMinValueMaxValue(double minValue, double maxValue) {
    min_ = minValue;
    max_ = maxValue;
    hasRange_ = true;
}

void KVUIChartTimeAxisDescriptor::setAxisSpacing(KQDateComponents spacing) {
    // Unset components count as 0, so 1 hour 30 minutes gives 5400. This replaces any earlier
    // label spacing, and must read the components before the move below gives them away.
    spacing_ = double(spacing.hour.value_or(0) * 3600 + spacing.minute.value_or(0) * 60 + spacing.second.value_or(0));
    axisSpacing_ = std::move(spacing);
}

std::string KVUIChartTimeAxisDescriptor::_stringFromDateWithTimeIntervalTextStyleForceAMPM(const KQDate& date, double, int64_t,
                                                                                         bool forceAMPM) const {
    auto calendar = KQGregorianCalendar::currentCalendar();
    int64_t hour = calendar->component(KQCalendarUnitHour, date);
    int64_t minute = calendar->component(KQCalendarUnitMinute, date);
    // Midnight and noon both leave remainder 0 and must read 12; hour 13 reads 1.
    int64_t shown = hour % 12 == 0 ? 12 : hour % 12;
    std::string text = KQFormat("%lld:%02lld", (long long)shown, (long long)minute);
    if (forceAMPM) text += hour < 12 ? " AM" : " PM";
    return text;
}

std::string KVUIChartAxisDescriptor::labelTextForValue(double value) const {
    // Halves round away from zero: 2.5 reads "3" and -2.5 reads "-3".
    return KQFormat("%lld", (long long)std::llround(value));
}

std::shared_ptr<KVUIChartTimeAxisDescriptor> KVUIChartTimeAxisDescriptor::init() {
    return std::shared_ptr<KVUIChartTimeAxisDescriptor>(new KVUIChartTimeAxisDescriptor());
}

std::vector<KVUIChartAxisLabel> KVUIChartTimeAxisDescriptor::axisLabels() const {
    std::vector<double> values;
    // An anchor rule takes precedence; the spacing is then not consulted.
    if (rule_) {
        values = rule_->anchoredValues(minValue(), maxValue());
    } else if (!(spacing_ > 0)) {
        values = {minValue()};
    } else {
        for (size_t k = 0; values.size() < kMaximumLabels; ++k) {
            // Multiplying from the minimum, instead of adding repeatedly, keeps rounding errors
            // from piling up. A range of 0 to 3600 with a spacing of 1800 gives 0, 1800 and 3600.
            double v = minValue() + double(k) * spacing_;
            if (v > maxValue()) break;
            values.push_back(v);
        }
    }
    std::vector<KVUIChartAxisLabel> labels;
    // The label keeps the absolute value, while its text counts from the axis minimum: with a
    // minimum of 7200, the value 9000 reads "0:30".
    for (double v : values) labels.push_back({v, labelTextForValue(v - minValue())});
    return labels;
}

std::string KVUIChartTimeAxisDescriptor::labelTextForValue(double value) const {
    // Seconds are dropped: 5430 gives 90 whole minutes, shown as "1:30".
    auto minutes = int64_t(std::floor(value / 60));
    return KQFormat("%lld:%02lld", (long long)(minutes / 60), (long long)(minutes % 60));
}

std::shared_ptr<KVUIChartMinMaxValueAxisDescriptor> KVUIChartMinMaxValueAxisDescriptor::init() {
    return std::shared_ptr<KVUIChartMinMaxValueAxisDescriptor>(new KVUIChartMinMaxValueAxisDescriptor());
}

std::vector<KVUIChartAxisLabel> KVUIChartMinMaxValueAxisDescriptor::axisLabels() const {
    std::vector<KVUIChartAxisLabel> labels{{minValue(), labelTextForValue(minValue())}};
    if (maxValue() != minValue()) labels.push_back({maxValue(), labelTextForValue(maxValue())});
    return labels;
}

std::shared_ptr<KVUIChartView> KVUIChartView::initWithFrame(GRRect frame) {
    auto chart = std::shared_ptr<KVUIChartView>(new KVUIChartView());
    chart->_initWithFrame(frame);
    return chart;
}

void KVUIChartView::setDateInterval(std::optional<DateInterval> interval) {
    // Kept even when there is no x axis yet, so that reload can apply it later. Clearing the
    // interval leaves the axis with its last range.
    interval_ = interval;
    if (interval_ && xAxis_)
        xAxis_->setMinValueMaxValue(interval_->start.timeIntervalSinceReferenceDate(),
                                    interval_->end().timeIntervalSinceReferenceDate());
}

double KVUIChartView::valueForSmallWidthMediumWidthLargeWidth(double small, double medium, double large) const {
    double width = bounds().width();
    return width <= 320 ? small : width <= 414 ? medium : large;
}

void KVUIChartView::reload() {
    ++reloads_;
    series_.clear();
    points_.clear();
    // The source is held weakly and may be gone; series and points then stay empty, but the axes
    // still get their labels.
    if (auto source = source_.lock()) {
        int64_t count = source->numberOfSeriesInChartView(*this);
        for (int64_t k = 0; k < count; ++k) {
            if (auto series = source->chartViewSeriesAtIndex(*this, k)) series_.push_back(std::move(series));
            std::vector<KVUIChartPointMultiple> points;
            int64_t n = std::max<int64_t>(source->chartViewNumberOfDataPointsForSeriesAtIndex(*this, k), 0);
            for (int64_t p = 0; p < n; ++p) points.push_back(source->chartViewDataPointAtIndexForSeriesAtIndex(*this, p, k));
            points_.push_back(std::move(points));
        }
    }
    // Has to run before the label calls below, which read the range. It reaches an axis attached
    // after the interval was set, and overrides a range set directly on the x axis.
    if (interval_ && xAxis_) setDateInterval(interval_);
    xSubLabels_ = xAxis_ ? xAxis_->axisSubLabels() : std::vector<KVUIChartAxisLabel>{};
    xLabels_ = xAxis_ ? xAxis_->axisLabels() : std::vector<KVUIChartAxisLabel>{};
    yLabels_ = yAxis_ ? yAxis_->axisLabels() : std::vector<KVUIChartAxisLabel>{};
}
