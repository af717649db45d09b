/*
 * Turns the style bags into drawing state, fill pictures and y ranges. A stroke style writes
 * itself onto a graphics context, the fills return a picture of the asked size or null without a
 * colour, and the scaling rules answer with a value range. The minimum range rule works in a fixed
 * order: widen, shift off the negative side, round to hours, then clamp, so the axis bounds have
 * the last word.
 */
#include "platform/kits/healthinterface/charts/XJChartStyles.h"

#include <cmath>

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
KQ_REGISTER_CLASS(XJAxisAnnotationStyle)

std::vector<double> XJStrokeStyle::effectiveDashLengths() const {
    // An explicit pattern wins over the dash style; an empty result means a solid line.
    if (!dashPattern_.empty()) return dashPattern_;
    switch (dashStyle_) {
    case 1: return {1, 2};
    case 2: return {4, 3};
    default: return {};
    }
}

void XJStrokeStyle::applyToContext(UXGraphicsContext& context) const {
    // Without a colour the context keeps the stroke colour it already had.
    if (color_) context.setStrokeColor(color_);
    context.setLineWidth(lineWidth_);
    context.setLineDash(0, effectiveDashLengths());
    // The cap number is a plain integer, so it is clamped to 0..2 before the cast: 5 becomes 2.
    context.setLineCap(UXLineCap(std::clamp<int64_t>(lineCap_, 0, 2)));
    context.setBlendMode(UXBlendMode(blendMode_));
}

UXImageRef XJSolidFillStyle::fillImageForSize(GRSize size) const {
    if (!color_) return nullptr;
    return UXVerticalGradientImage(size, color_, color_);
}

std::shared_ptr<XJGradientFillStyle> XJGradientFillStyle::gradientWithFirstColorSecondColor(UXColorRef first, UXColorRef second) {
    auto fill = init();
    fill->setFirstColor(std::move(first));
    fill->setSecondColor(std::move(second));
    return fill;
}

UXImageRef XJGradientFillStyle::fillImageForSize(GRSize size) const {
    if (!firstColor_ && !secondColor_) return nullptr;
    return UXVerticalGradientImage(size, firstColor_ ? firstColor_ : secondColor_, secondColor_ ? secondColor_ : firstColor_);
}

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
    // The pair may come in either order. Without data the range starts as 0 to the minimum length.
    double low = data ? std::min(data->first, data->second) : 0, high = data ? std::max(data->first, data->second) : minimum;
    if (high - low < minimum) {
        const double middle = (low + high) / 2;
        const bool nonNegative = low >= 0;
        low = middle - minimum / 2;
        high = middle + minimum / 2;
        // With data 2 to 4 and a minimum of 10, the middle 3 gives -2 to 8, which shifts to 0 to
        // 10. The top must move before low is zeroed, or the shift would be lost.
        if (nonNegative && low < 0) high -= low, low = 0;
    }
    if (prettyRule_ == 3 && data) {
        constexpr double kHour = 3600;
        // Data from 5400 to 9000 becomes 0 to 14400: out to 3600 and 10800, then an hour more each
        // way.
        low = std::floor(low / kHour) * kHour - kHour;
        high = std::ceil(high / kHour) * kHour + kHour;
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
