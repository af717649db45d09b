/*
 * Declares two views that each own a KVUIChartView and act as its data source. Callers push
 * samples in through an update method, the samples become chart points held in members, and the
 * chart view then pulls series, point counts and points back through the data source overrides.
 * The quantity chart also keeps its raw input, its bin count and its notification registrations
 * between updates, while the active-hours chart has a single series and a plain list of points.
 */
#pragma once

// The day screen's charts. The quantity chart cuts the chart's day into
// 15-minute bins and shows each bin's value in one of two bar series: the
// metric's gradient outside workouts, grey inside them, labelled with the
// workout's source name at each change of name. The active-hours chart
// fills one slot per hour in which the user stood. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fitness/history/QYActivityChartDataCache.h"
#include "platform/kits/fitnessinterface/KVUIChartBars.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/ui/UXView.h"

class ActivityQuantityChart : public UXView, public KVUIChartDataSource {
    KQ_CLASS(ActivityQuantityChart, UXView)

public:
    // A 24-hour day holds 86400 / 900 = 96 bins. A day with a one-hour clock change holds 92 or
    // 100, so 96 must not be taken as fixed.
    static constexpr double kBinSeconds = 900;
    // The largest signed 64-bit value: a date in no bin.
    static constexpr uint64_t kNotFound = uint64_t(INT64_MAX);

    // The chart of the date's whole day in the current calendar.
    static std::shared_ptr<ActivityQuantityChart> initWithStartDateColorsPreferredUnit(const KQDate& date,
                                                                                       std::shared_ptr<const KVUIMetricColors> colors,
                                                                                       XJUnitRef preferredUnit);
    // Without a minimum date the chart view has no date interval.
    static std::shared_ptr<ActivityQuantityChart> initWithFrameMinDateMaxDateColorsPreferredUnit(
        GRRect frame, std::optional<KQDate> minDate, KQDate maxDate, std::shared_ptr<const KVUIMetricColors> colors,
        XJUnitRef preferredUnit);
    ~ActivityQuantityChart() override;

    void layoutSubviews() override;
    // Generates the points, reloads and returns the largest rounded value (0 without samples).
    double updateGraphDataWorkouts(const QYQuantityInfoArray& graphData, const QYWorkoutInfoArray& workouts);
    uint64_t numBuckets();
    // Stores the count as given, without checking it against the chart's dates.
    void setNumBuckets(uint64_t count) { numBuckets_ = count; }
    // a ≤ d < b.
    static bool _dateFallsBetweenDateAndDate(const KQDate& date, const KQDate& start, const KQDate& end);
    // The first workout that overlaps the bin (touching counts), or none.
    static std::shared_ptr<_XJActivityStatisticsWorkoutInfo> _binWithStartDateEndDateIsWithinWorkouts(
        const KQDate& start, const KQDate& end, const QYWorkoutInfoArray& workouts);
    // The handler is given no samples or workouts, so whatever it recomputes from has to be held
    // in members such as graphData_ and workoutData_.
    void _recomputeGraphData(const KQNotification& notification);
    double _generateChartPointsFromGraphDataWorkouts(const QYQuantityInfoArray& graphData, const QYWorkoutInfoArray& workouts);
    void _computeNumBuckets();
    KQDate _binDateForIndex(uint64_t index) const;
    // Compare the result with kNotFound before using it as an index. In a day that starts at
    // midnight, 10:20 is 37200 seconds in, and 37200 / 900 = 41.3 falls in bin 41.
    uint64_t _binIndexForDate(const KQDate& date);

    int64_t numberOfSeriesInChart(KVUIChartView& chart) override;
    std::shared_ptr<KVUIChartSeries> chartSeriesAtIndex(KVUIChartView& chart, int64_t index) override;
    int64_t chartNumberOfDataPointsForSeriesAtIndex(KVUIChartView& chart, int64_t index) override;
    // Point and series indexes are signed here, while bin indexes and numBuckets are unsigned, so
    // mind the conversion when comparing them.
    KVUIChartPointNumericRef chartDataPointAtIndexForSeriesAtIndex(KVUIChartView& chart, int64_t point, int64_t series) override;
    // No value and an empty list are different answers here, and the same goes for the two
    // optional Y limits below, where 0 is a real limit.
    std::optional<std::vector<std::vector<std::string>>> chartLabelsForSeriesAtIndex(KVUIChartView& chart, int64_t index) override;
    std::optional<double> defaultOverrideMinYValueInChart(KVUIChartView& chart) override;
    std::optional<double> defaultOverrideMaxYValueInChart(KVUIChartView& chart) override;

    const std::shared_ptr<XJStatisticsCollection>& graphDataSamples() const { return graphDataSamples_; }
    // Swaps the pointer and does nothing else: no points are generated and the chart isn't
    // reloaded. The same holds for the secondary setter.
    void setGraphDataSamples(std::shared_ptr<XJStatisticsCollection> samples) { graphDataSamples_ = std::move(samples); }
    const std::shared_ptr<XJStatisticsCollection>& secondaryGraphDataSamples() const { return secondaryGraphDataSamples_; }
    void setSecondaryGraphDataSamples(std::shared_ptr<XJStatisticsCollection> samples) {
        secondaryGraphDataSamples_ = std::move(samples);
    }

    // May hold no value, unlike the secondary points, which are at worst an empty list. Test it
    // before reading.
    const std::optional<std::vector<KVUIChartPointNumericRef>>& dataPoints() const { return dataPoints_; }
    const std::vector<KVUIChartPointNumericRef>& secondaryDataPoints() const { return secondaryDataPoints_; }
    const std::vector<std::vector<std::string>>& secondaryLabels() const { return secondaryLabels_; }
    const std::shared_ptr<KVUIChartView>& chart() const { return chart_; }
    const std::shared_ptr<KVUIChartDashedBackgroundView>& chartBackgroundView() const { return chartBackgroundView_; }
    const std::shared_ptr<KVUIChartBarSeries>& barSeries() const { return barSeries_; }
    const std::shared_ptr<KVUIChartBarSeries>& secondaryBarSeries() const { return secondaryBarSeries_; }

protected:
    // Leaves the chart, background and series pointers null, so an instance is usable after one of
    // the static init functions has filled them.
    ActivityQuantityChart() = default;

private:
    void _registerForNotifications();

    std::optional<std::vector<KVUIChartPointNumericRef>> dataPoints_;
    std::vector<KVUIChartPointNumericRef> secondaryDataPoints_;
    std::vector<std::vector<std::string>> secondaryLabels_;
    std::shared_ptr<KVUIChartView> chart_;
    std::shared_ptr<KVUIChartDashedBackgroundView> chartBackgroundView_;
    std::shared_ptr<KVUIChartBarSeries> barSeries_, secondaryBarSeries_;
    // Empty optionals mean that no data has been given yet, which differs from data with no
    // entries.
    std::optional<QYQuantityInfoArray> graphData_;
    std::optional<QYWorkoutInfoArray> workoutData_;
    XJUnitRef preferredUnit_;
    std::shared_ptr<XJStatisticsCollection> graphDataSamples_, secondaryGraphDataSamples_;
    uint64_t numBuckets_ = 0;
    // Tokens of the notification registrations. A token is what removeObserver needs to end its
    // registration.
    std::vector<KQObserverToken> observers_;
};

// The simpler of the two charts: it has one uniform bar series, and no workouts, labels or
// observers. Its points start as an empty list, so before the first update there is nothing to
// draw.
class ActivityActiveHoursChart : public UXView, public KVUIChartDataSource {
    KQ_CLASS(ActivityActiveHoursChart, UXView)

public:
    static std::shared_ptr<ActivityActiveHoursChart> initWithStartDate(const KQDate& date);
    static std::shared_ptr<ActivityActiveHoursChart> initWithFrameMinDateMaxDate(GRRect frame, std::optional<KQDate> minDate,
                                                                                 KQDate maxDate);
    void layoutSubviews() override;
    // One point per sample in order: 1 where the user stood (state 0), else 0.
    void updateWithActiveHours(const QYStandHourInfoArray& activeHours);

    int64_t numberOfSeriesInChart(KVUIChartView& chart) override;
    std::shared_ptr<KVUIChartSeries> chartSeriesAtIndex(KVUIChartView& chart, int64_t index) override;
    int64_t chartNumberOfDataPointsForSeriesAtIndex(KVUIChartView& chart, int64_t index) override;
    KVUIChartPointNumericRef chartDataPointAtIndexForSeriesAtIndex(KVUIChartView& chart, int64_t point, int64_t series) override;

    const std::vector<KVUIChartPointNumericRef>& dataPoints() const { return dataPoints_; }
    const std::shared_ptr<KVUIChartView>& chart() const { return chart_; }
    const std::shared_ptr<KVUIChartMultiDashedBackgroundView>& chartBackgroundView() const { return chartBackgroundView_; }
    const std::shared_ptr<KVUIChartUniformBarSeries>& barSeries() const { return barSeries_; }

protected:
    ActivityActiveHoursChart() = default;

private:
    std::vector<KVUIChartPointNumericRef> dataPoints_;
    std::shared_ptr<KVUIChartView> chart_;
    std::shared_ptr<KVUIChartMultiDashedBackgroundView> chartBackgroundView_;
    std::shared_ptr<KVUIChartUniformBarSeries> barSeries_;
    QYStandHourInfoArray activeHoursArray_;
};
