#include "platform/kits/fitnessinterface/KVUIChart.h"

#include <cmath>

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(KVUIChartSeries)
KQ_REGISTER_CLASS(KVUIChartFloatingBarSeries)
KQ_REGISTER_CLASS(KVUIChartPointMultiplesSeries)
KQ_REGISTER_CLASS(KVUIChartAxisDescriptor)
KQ_REGISTER_CLASS(KVUIChartTimeAxisDescriptor)
KQ_REGISTER_CLASS(KVUIChartMinMaxAxisDescriptor)
KQ_REGISTER_CLASS(KVUIChartDashedBackground)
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

std::vector<double> KVUIChartDateAnchorRule::anchoredValues(double from, double to) const {
    double anchorValue = anchor.timeIntervalSinceReferenceDate();
    if (!(interval > 0)) return {anchorValue};
    std::vector<double> out;
    double first = anchorValue + std::ceil((from - anchorValue) / interval) * interval;
    for (double v = first; v <= to && out.size() < kMaximumLabels; v += interval) out.push_back(v);
    return out;
}

std::shared_ptr<KVUIChartAxisDescriptor> KVUIChartAxisDescriptor::init() {
    return std::shared_ptr<KVUIChartAxisDescriptor>(new KVUIChartAxisDescriptor());
}

void KVUIChartAxisDescriptor::setMinValueMaxValue(double minValue, double maxValue) {
    min_ = minValue;
    max_ = maxValue;
}

std::string KVUIChartAxisDescriptor::labelTextForValue(double value) const {
    return KQFormat("%lld", (long long)std::llround(value));
}

std::shared_ptr<KVUIChartTimeAxisDescriptor> KVUIChartTimeAxisDescriptor::init() {
    return std::shared_ptr<KVUIChartTimeAxisDescriptor>(new KVUIChartTimeAxisDescriptor());
}

std::vector<KVUIChartAxisLabel> KVUIChartTimeAxisDescriptor::axisLabels() const {
    std::vector<double> values;
    if (rule_) {
        values = rule_->anchoredValues(minValue(), maxValue());
    } else if (!(spacing_ > 0)) {
        values = {minValue()};
    } else {
        for (size_t k = 0; values.size() < kMaximumLabels; ++k) {
            double v = minValue() + double(k) * spacing_;
            if (v > maxValue()) break;
            values.push_back(v);
        }
    }
    std::vector<KVUIChartAxisLabel> labels;
    for (double v : values) labels.push_back({v, labelTextForValue(v - minValue())});
    return labels;
}

std::string KVUIChartTimeAxisDescriptor::labelTextForValue(double value) const {
    auto minutes = int64_t(std::floor(value / 60));
    return KQFormat("%lld:%02lld", (long long)(minutes / 60), (long long)(minutes % 60));
}

std::shared_ptr<KVUIChartMinMaxAxisDescriptor> KVUIChartMinMaxAxisDescriptor::init() {
    return std::shared_ptr<KVUIChartMinMaxAxisDescriptor>(new KVUIChartMinMaxAxisDescriptor());
}

std::vector<KVUIChartAxisLabel> KVUIChartMinMaxAxisDescriptor::axisLabels() const {
    std::vector<KVUIChartAxisLabel> labels{{minValue(), labelTextForValue(minValue())}};
    if (maxValue() != minValue()) labels.push_back({maxValue(), labelTextForValue(maxValue())});
    return labels;
}

std::shared_ptr<KVUIChartDashedBackground> KVUIChartDashedBackground::initWithLineCount(int64_t lines) {
    auto background = std::shared_ptr<KVUIChartDashedBackground>(new KVUIChartDashedBackground());
    background->lines_ = std::max<int64_t>(lines, 0);
    return background;
}

std::vector<double> KVUIChartDashedBackground::lineFractions() const {
    std::vector<double> out;
    if (lines_ == 1) return {0.5};
    for (int64_t k = 0; k < lines_; ++k) out.push_back(double(k) / double(lines_ - 1));
    return out;
}

std::shared_ptr<KVUIChartView> KVUIChartView::initWithFrame(GRRect frame) {
    auto chart = std::shared_ptr<KVUIChartView>(new KVUIChartView());
    chart->_initWithFrame(frame);
    return chart;
}

void KVUIChartView::reload() {
    ++reloads_;
    series_.clear();
    if (auto source = source_.lock()) {
        int64_t count = source->numberOfSeriesInChartView(*this);
        for (int64_t k = 0; k < count; ++k)
            if (auto series = source->chartViewSeriesAtIndex(*this, k)) series_.push_back(std::move(series));
    }
    xLabels_ = xAxis_ ? xAxis_->axisLabels() : std::vector<KVUIChartAxisLabel>{};
    yLabels_ = yAxis_ ? yAxis_->axisLabels() : std::vector<KVUIChartAxisLabel>{};
}
