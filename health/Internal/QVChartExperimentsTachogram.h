#pragma once

// The tachogram experiment: beat intervals over a numeric x axis, irregular
// beats and normal beats in two line styles sharing one axis.

#include <memory>
#include <utility>
#include <vector>

#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"

class QVChartExperimentsTachogram : public QVInteractiveChartViewController {
    KQ_CLASS(QVChartExperimentsTachogram, QVInteractiveChartViewController)

public:
    // y in beats per minute.
    static std::shared_ptr<QVChartExperimentsTachogram> initWithIrregularBeatDataNormalDataVisibleRangeProfile(
        std::vector<GRPoint> irregular, std::vector<GRPoint> normal, XJValueRangeRef visibleRange, std::shared_ptr<QVProfile> profile);
    static std::shared_ptr<XJLineSeries> tachogramSeriesWithDataUnitMaximumYAxisIrregularBeatStyle(const std::vector<GRPoint>& data,
                                                                                                  const XJUnitRef& unit, double maximumY,
                                                                                                  XJNumericAxisRef axis, bool irregular);
    // The largest x and the largest y of both sets, each from the smallest positive normal double.
    static std::pair<double, double> extentOfData(const std::vector<GRPoint>& irregular, const std::vector<GRPoint>& normal);
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    const XJValueRangeRef& computedAxisRange() const { return computedAxisRange_; }
    const XJValueRangeRef& requestedVisibleRange() const { return requestedVisibleRange_; }

protected:
    QVChartExperimentsTachogram() = default;

private:
    XJValueRangeRef computedAxisRange_, requestedVisibleRange_;
    std::vector<XJGraphSeriesRef> series_;
};
