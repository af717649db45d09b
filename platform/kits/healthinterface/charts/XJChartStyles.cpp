#include "platform/kits/healthinterface/charts/XJChartStyles.h"

#include <algorithm>

KQ_REGISTER_CLASS(XJStrokeStyle)
KQ_REGISTER_CLASS(XJSolidFillStyle)
KQ_REGISTER_CLASS(XJGradientFillStyle)
KQ_REGISTER_CLASS(XJChartSeriesPointMarker)
KQ_REGISTER_CLASS(XJLineSeriesPresentationStyle)
KQ_REGISTER_CLASS(XJGraphSeriesLegendEntry)
KQ_REGISTER_CLASS(XJAxisLabelStyle)
KQ_REGISTER_CLASS(XJAxisStyle)
KQ_REGISTER_CLASS(XJNumericAxis)

std::shared_ptr<XJNumericMinimumRangeAxisScalingRule> XJNumericMinimumRangeAxisScalingRule::ruleWithDefaultYAxisRangeAxisRangeOverrides(
    double defaultYAxisRange, std::map<XJTimeScope, double> overrides) {
    auto rule = std::shared_ptr<XJNumericMinimumRangeAxisScalingRule>(new XJNumericMinimumRangeAxisScalingRule());
    rule->default_ = defaultYAxisRange;
    rule->overrides_ = std::move(overrides);
    return rule;
}

XJValueRangeRef XJNumericMinimumRangeAxisScalingRule::yAxisRangeForDataRange(std::optional<std::pair<double, double>> data,
                                                                             XJTimeScope zoom) const {
    auto it = overrides_.find(zoom);
    const double minimum = it == overrides_.end() ? default_ : it->second;
    double low = data ? std::min(data->first, data->second) : 0, high = data ? std::max(data->first, data->second) : minimum;
    if (high - low < minimum) {
        const double middle = (low + high) / 2;
        const bool nonNegative = low >= 0;
        low = middle - minimum / 2;
        high = middle + minimum / 2;
        if (nonNegative && low < 0) high -= low, low = 0;
    }
    if (bounds_ && !bounds_->minValue().isNil()) low = std::max(low, bounds_->minValue().doubleValue());
    if (bounds_ && !bounds_->maxValue().isNil()) high = std::min(high, bounds_->maxValue().doubleValue());
    return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(low), KQValue(high));
}

std::shared_ptr<XJNumericFixedAxisScalingRule> XJNumericFixedAxisScalingRule::ruleWithFixedRange(XJValueRangeRef range) {
    auto rule = std::shared_ptr<XJNumericFixedAxisScalingRule>(new XJNumericFixedAxisScalingRule());
    rule->range_ = std::move(range);
    return rule;
}
