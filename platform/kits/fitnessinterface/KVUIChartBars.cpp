/*
 * Builds the data behind bar charts and adapts a source of numeric points to the questions a chart
 * view asks. During KVUIChartView::reload the view calls the base data source methods, which
 * KVUIChartDataSource finalizes and forwards to its own chart methods; the point method also
 * converts each numeric point into a multiple with one value. The background views hold settings,
 * and the dashed one works out its line positions on request. Colour helpers for metrics are
 * defined here as well.
 */
#include "platform/kits/fitnessinterface/KVUIChartBars.h"

#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"

KQ_REGISTER_CLASS(KVUIChartPointNumeric)
KQ_REGISTER_CLASS(KVUIChartBarSeries)
KQ_REGISTER_CLASS(KVUIChartUniformBarSeries)
KQ_REGISTER_CLASS(KVUIChartDashedBackgroundView)
KQ_REGISTER_CLASS(KVUIChartMultiDashedBackgroundView)

std::shared_ptr<KVUIChartPointNumeric> KVUIChartPointNumeric::initWithXValueYValue(KQValue x, KQValue y) {
    auto point = std::shared_ptr<KVUIChartPointNumeric>(new KVUIChartPointNumeric());
    point->x_ = std::move(x);
    point->y_ = std::move(y);
    return point;
}

std::shared_ptr<KVUIChartBarSeries> KVUIChartBarSeries::init() {
    return std::shared_ptr<KVUIChartBarSeries>(new KVUIChartBarSeries());
}

std::shared_ptr<KVUIChartUniformBarSeries> KVUIChartUniformBarSeries::initWithMinimumDateGradient(KQDate minimumDate,
                                                                                                KVUIChartGradientRef gradient) {
    auto series = std::shared_ptr<KVUIChartUniformBarSeries>(new KVUIChartUniformBarSeries());
    series->minimumDate_ = minimumDate;
    // The gradient is shared, not copied; its pointee is const, so series can hold the same one
    // without changing it for each other.
    series->gradient_ = std::move(gradient);
    return series;
}

std::shared_ptr<KVUIChartDashedBackgroundView> KVUIChartDashedBackgroundView::initWithNumberOfLinesDirectionLineColorLineType(
    int64_t lines, int64_t direction, UXColorRef color, int64_t lineType) {
    auto view = std::shared_ptr<KVUIChartDashedBackgroundView>(new KVUIChartDashedBackgroundView());
    view->_initWithFrame({});
    // A negative count becomes 0, the same rule setNumberOfLines keeps, so lineFractions can rely
    // on it.
    view->lines_ = std::max<int64_t>(lines, 0);
    view->direction_ = direction;
    view->color_ = std::move(color);
    view->lineType_ = lineType;
    return view;
}

std::vector<double> KVUIChartDashedBackgroundView::lineFractions() const {
    std::vector<double> out;
    if (centered_) {
        // Dividing by one more than the count leaves a gap at both edges: 3 lines stand at 0.25,
        // 0.5 and 0.75.
        for (int64_t k = 1; k <= lines_; ++k) out.push_back(double(k) / double(lines_ + 1));
        return out;
    }
    // A single line goes to the middle; the formula below would divide 0 by 0 for it.
    if (lines_ == 1) return {0.5};
    // The first and last lines sit on the edges: 5 lines give 0, 0.25, 0.5, 0.75 and 1. With no
    // lines the loop does not run and the list is empty.
    for (int64_t k = 0; k < lines_; ++k) out.push_back(double(k) / double(lines_ - 1));
    return out;
}

std::shared_ptr<KVUIChartMultiDashedBackgroundView>
KVUIChartMultiDashedBackgroundView::initWithLineWidthSublineInsetNumberOfLinesSublineInterval(double lineWidth, double sublineInset,
                                                                                             int64_t lines, int64_t sublineInterval) {
    auto view = std::shared_ptr<KVUIChartMultiDashedBackgroundView>(new KVUIChartMultiDashedBackgroundView());
    view->_initWithFrame({});
    view->lineWidth_ = lineWidth;
    view->sublineInset_ = sublineInset;
    view->lines_ = lines;
    view->interval_ = sublineInterval;
    return view;
}

KVUIChartPointMultiple KVUIChartDataSource::chartViewDataPointAtIndexForSeriesAtIndex(KVUIChartView& chart, int64_t point,
                                                                                     int64_t series) {
    auto numeric = chartDataPointAtIndexForSeriesAtIndex(chart, point, series);
    // A null point becomes a multiple at x 0 with no values. It still takes its place in the
    // view's list, so later points keep their indexes.
    if (!numeric) return {};
    return {numeric->xNumber(), {numeric->yNumber()}};
}

KVUIChartGradientRef KVUIMetricColors::newGradientForStartColorEndColor(const UXColorRef& start, const UXColorRef& end) {
    return std::make_shared<const KVUIChartGradient>(KVUIChartGradient{start, end});
}

UXColorRef KVUIMetricColors::adjustmentButtonBackgroundColor() const {
    // Without a text colour there is nothing to derive from, so the background is fully
    // transparent. Otherwise it keeps the text's red, green and blue at a third of its alpha: 0.9
    // becomes 0.3.
    if (!text_) return UXColor::clearColor();
    return UXColor::colorWithRedGreenBlueAlpha(text_->red(), text_->green(), text_->blue(), text_->alpha() / 3);
}
