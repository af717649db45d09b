#pragma once

// One heart-rate chart of a workout: the heart rate during it (type 0) or
// the recovery after its end (type 1), cut into 96 buckets with one
// floating bar per bucket that holds readings, and whether the readings
// are dense enough to be worth showing.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/kits/fitnessinterface/KVUIChartBars.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXView.h"

enum QYWorkoutDetailHeartRateChartType : int64_t {
    QYWorkoutDetailHeartRateChartTypeHeartRate = 0,
    QYWorkoutDetailHeartRateChartTypeRecovery = 1,
};

class QYWorkoutDetailHeartRateChartView : public UXView, public KVUIChartViewDataSource {
    KQ_CLASS(QYWorkoutDetailHeartRateChartView, UXView)

public:
    static constexpr int64_t kBucketCount = 96;
    static constexpr int64_t kMinimumPairs = 24;
    static constexpr double kMinimumReadingsPerMinute = 3.0;

    static std::shared_ptr<QYWorkoutDetailHeartRateChartView> initWithChartType(uint64_t chartType);

    void layoutSubviews() override;
    // `averageHeartRate` in beats per minute.
    void setHeartRateSamplesAverageHeartRateWorkout(const std::vector<XJQuantitySampleRef>& samples,
                                                    std::optional<double> averageHeartRate, const XJWorkoutRef& workout);
    bool hasAdequateDataForDisplay() const { return adequate_; }

    uint64_t chartType() const { return chartType_; }
    const std::shared_ptr<KVUIChartView>& chartView() const { return chartView_; }
    const std::shared_ptr<KVUIChartDashedBackgroundView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<KVUIChartFloatingBarSeries>& heartRateBarSeries() const { return series_; }
    const std::vector<KVUIChartPointMultiple>& heartRateChartPoints() const { return points_; }

    int64_t numberOfSeriesInChartView(KVUIChartView& chart) override;
    std::shared_ptr<KVUIChartSeries> chartViewSeriesAtIndex(KVUIChartView& chart, int64_t index) override;
    int64_t chartViewNumberOfDataPointsForSeriesAtIndex(KVUIChartView& chart, int64_t index) override;
    KVUIChartPointMultiple chartViewDataPointAtIndexForSeriesAtIndex(KVUIChartView& chart, int64_t point, int64_t series) override;

    // Start and end on whole seconds; recovery spans the display interval from the end.
    KVUIChartView::DateInterval _dateInterval() const;

protected:
    QYWorkoutDetailHeartRateChartView() = default;

private:
    void _reloadChartPoints();
    void _updateChartSpacing();
    void markNotAdequate(int64_t pairs, double readingsPerMinute);

    uint64_t chartType_ = 0;
    std::shared_ptr<KVUIChartView> chartView_;
    std::shared_ptr<KVUIChartDashedBackgroundView> backgroundView_;
    XJWorkoutRef workout_;
    std::vector<XJQuantitySampleRef> samples_;
    std::optional<double> averageHeartRate_;
    std::shared_ptr<KVUIChartFloatingBarSeries> series_;
    std::vector<KVUIChartPointMultiple> points_;
    bool adequate_ = false;
};
