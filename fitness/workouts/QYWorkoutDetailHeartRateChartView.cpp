/*
 * Turns a workout's heart-rate samples into floating bars and judges whether they are dense enough
 * to show. New samples first set the time span and axis labels, then are sorted into equal time
 * buckets, from which come both the density check and one point per filled bucket. The inner chart
 * view pulls the series and points back through the data source methods when it reloads. The chart
 * type picks the span, the axis descriptor and whether the density check counts.
 */
#include "fitness/workouts/QYWorkoutDetailHeartRateChartView.h"

#include <cmath>
#include <map>
#include <set>

#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/XJQuantity+QYAdditions.h"
#include "fitness/workouts/QYWorkoutDetailHeartRateChartAxisDescriptors.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJWorkoutRecoveryHeartRate.h"

KQ_REGISTER_CLASS(QYWorkoutDetailHeartRateChartView)

namespace {
// The font-feature registry's number case, lining (straight-sided) figures.
constexpr UXFontFeature kLiningFigures{21, 1};

// Keeps the caption style's point size and changes just the digit shapes, so the labels follow the
// caption style's size.
UXFontRef chartLabelFont() {
    auto caption = UXFont::preferredFontForTextStyle(UXFontTextStyleCaption1);
    return UXFont::fontWithDescriptorSize(caption->fontDescriptor().fontDescriptorByAddingFeature(kLiningFigures), caption->pointSize());
}

// Rounds down, so a start at 12:00:00.6 becomes 12:00:00 and the label steps are measured from a
// whole second.
KQDate wholeSeconds(const KQDate& date) { return KQDate(std::floor(date.timeIntervalSinceReferenceDate())); }
}  // namespace

std::shared_ptr<QYWorkoutDetailHeartRateChartView> QYWorkoutDetailHeartRateChartView::initWithChartType(uint64_t chartType) {
    auto view = std::shared_ptr<QYWorkoutDetailHeartRateChartView>(new QYWorkoutDetailHeartRateChartView());
    view->_initWithFrame({});
    view->chartType_ = chartType;
    view->chartView_ = KVUIChartView::initWithFrame({});
    // The data source is a weak pointer to this view, which is why the view is owned by a shared
    // pointer before its chart is wired up.
    view->chartView_->setDataSource(std::weak_ptr<KVUIChartViewDataSource>(view));
    view->chartView_->contentBufferEdgeInsets = {-10, 0, -10, 0};
    view->addSubview(view->chartView_);

    // Three lines stand until the first samples arrive; after that there are four for a drawn
    // chart or two for an inadequate one.
    view->backgroundView_ =
        KVUIChartDashedBackgroundView::initWithNumberOfLinesDirectionLineColorLineType(3, 1, UXColor::colorWithWhiteAlpha(1.0, 0.15), 0);
    view->backgroundView_->lineInsets = {0, 0, 2, 0};
    view->chartView_->backgroundView = view->backgroundView_;

    auto font = chartLabelFont();
    auto heartRate = KVUIMetricColors::heartRateColors()->nonGradientTextColor();
    auto grey = UXColor::colorWithRedGreenBlueAlpha(77 / 255.0, 77 / 255.0, 77 / 255.0, 1);
    std::shared_ptr<KVUIChartTimeAxisDescriptor> xAxis;
    // The descriptor class chosen here must match the chart type: _updateChartSpacing and
    // markNotAdequate cast the axis back by that type without a runtime check.
    if (chartType == QYWorkoutDetailHeartRateChartTypeHeartRate)
        xAxis = QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor::init();
    else
        xAxis = QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor::init();
    auto& style = xAxis->style();
    style.highlightedLabelColor = style.labelColor = grey;
    style.highlightedSubLabelColor = style.subLabelColor = heartRate;
    xAxis->textStyle = 2;
    xAxis->timeInterval = xAxis->subTimeInterval = 0;
    xAxis->subLabelAlignment = 1;
    style.labelFont = font;
    xAxis->forceAMPMOnFirstLabel = true;
    xAxis->hidesClippedLabels = true;
    KVUIChartDateAnchorRule rule;
    rule.calendarUnit = KQCalendarUnitSecond;
    rule.roundingValue = 1;
    xAxis->anchorRule = xAxis->subAnchorRule = rule;
    // A starting value only; _updateChartSpacing replaces it with a third of the workout's span.
    KQDateComponents tenMinutes;
    tenMinutes.minute = 10;
    xAxis->setAxisSpacing(tenMinutes);
    xAxis->setSubAxisSpacing(tenMinutes);
    style.axisPadding = style.subAxisPadding = 2;
    view->chartView_->setXAxisDescriptor(xAxis);

    auto yAxis = KVUIChartMinMaxValueAxisDescriptor::init();
    yAxis->style().labelColor = ZedurivIdavAdudArudo();
    yAxis->style().labelFont = font;
    yAxis->style().axisPadding = 1;
    yAxis->style().shadowColor = UXColor::blackColor();
    yAxis->style().shadowOffset = {0, 0};
    yAxis->style().shadowBlur = 3;
    view->chartView_->setYAxisDescriptor(yAxis);

    view->series_ = KVUIChartFloatingBarSeries::init();
    view->series_->edgeInsets = {10, 0, 10, 0};
    view->series_->cornerRadius = view->chartView_->valueForSmallWidthMediumWidthLargeWidth(1.0, 1.5, 1.5);
    view->series_->setColor(heartRate);
    view->series_->labelFont = font;
    view->series_->labelColor = heartRate;
    return view;
}

void QYWorkoutDetailHeartRateChartView::layoutSubviews() {
    UXView::layoutSubviews();
    // The chart is placed by frame, not by constraints, so it has to be resized on each layout
    // pass.
    chartView_->setFrame(bounds());
}

void QYWorkoutDetailHeartRateChartView::setHeartRateSamplesAverageHeartRateWorkout(const std::vector<XJQuantitySampleRef>& samples,
                                                                                   std::optional<double> averageHeartRate,
                                                                                   const XJWorkoutRef& workout) {
    // The fields are stored first because both steps below read them. Spacing must come before the
    // points, since it sets the date interval that _reloadChartPoints takes back from the chart.
    samples_ = samples;
    averageHeartRate_ = averageHeartRate;
    workout_ = workout;
    _updateChartSpacing();
    _reloadChartPoints();
}

KVUIChartView::DateInterval QYWorkoutDetailHeartRateChartView::_dateInterval() const {
    // Without a workout the default interval is returned, and the callers treat a length that is
    // not positive as nothing to show.
    if (!workout_) return {};
    KQDate start = wholeSeconds(workout_->startDate());
    KQDate end = wholeSeconds(workout_->endDate());
    if (chartType_ == QYWorkoutDetailHeartRateChartTypeRecovery) return {end, kXJWorkoutHeartRateRecoveryDisplayInterval};
    // A workout from 12:00:00.6 to 12:30:10.9 gives a start of 12:00:00 and 1810 seconds; its
    // recovery chart would start at 12:30:10.
    return {start, end.timeIntervalSinceDate(start)};
}

void QYWorkoutDetailHeartRateChartView::_updateChartSpacing() {
    auto interval = _dateInterval();
    chartView_->setDateInterval(interval);
    KQDateComponents spacing;
    if (interval.duration > 0) {
        // Whole seconds of a third: labels stand at the start and each third.
        double third = interval.duration / 3;
        // The calendar splits the third into whole units. For 1810 seconds a third is 603.33,
        // which becomes 10 minutes 3 seconds, so labels fall at 0:00, 10:03, 20:06 and 30:09 into
        // the workout, the last still inside the span.
        spacing = KQGregorianCalendar::currentCalendar()->componentsFromDateToDate(
            KQCalendarUnitHour | KQCalendarUnitMinute | KQCalendarUnitSecond, interval.start, interval.start.dateByAddingTimeInterval(third));
    } else {
        spacing.hour = spacing.minute = spacing.second = 0;
    }
    auto axis = std::static_pointer_cast<KVUIChartTimeAxisDescriptor>(chartView_->xAxisDescriptor());
    axis->setAxisSpacing(spacing);
    axis->setSubAxisSpacing(spacing);
    chartView_->setXAxisDescriptor(axis);
    // Each axis gets the data for its own sub-labels: recovery takes the samples, the workout
    // chart takes the average.
    if (chartType_ == QYWorkoutDetailHeartRateChartTypeRecovery) {
        std::static_pointer_cast<QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor>(axis)->setRecoveryHeartRateSamples(samples_);
    } else {
        std::static_pointer_cast<QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor>(axis)->setAverageHeartRate(averageHeartRate_);
    }
}

// Logs the reason and switches the background to two centred lines. It leaves adequate_ alone; the
// caller has already set it, and for a zero-length recovery span it is true.
void QYWorkoutDetailHeartRateChartView::markNotAdequate(int64_t pairs, double readingsPerMinute) {
    KQLogError(XJLogActivity(),
               "Workout heart rate chart unavailable for statistics pairs with data: %{public}@, mininum required: %{public}@, "
               "readings/min: %{public}@, minimum required: %{public}@",
               pairs, kMinimumPairs, readingsPerMinute, kMinimumReadingsPerMinute);
    backgroundView_->setNumberOfLines(2);
    backgroundView_->setCentersLines(true);
    if (chartType_ == QYWorkoutDetailHeartRateChartTypeHeartRate)
        std::static_pointer_cast<QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor>(chartView_->xAxisDescriptor())->setAverageHeartRate(std::nullopt);
}

void QYWorkoutDetailHeartRateChartView::_reloadChartPoints() {
    // Cleared up front, so when the data prove inadequate the chart reloads with no bars instead
    // of the previous ones.
    points_.clear();
    auto interval = chartView_->dateInterval().value_or(KVUIChartView::DateInterval{});
    // A zero-length span has no buckets: nothing to place, nothing per minute.
    if (!(interval.duration > 0)) {
        adequate_ = chartType_ == QYWorkoutDetailHeartRateChartTypeRecovery;
        markNotAdequate(0, 0);
        chartView_->reload();
        return;
    }
    // A workout of 32 minutes is 1920 seconds, so each of the 96 buckets covers 20 seconds.
    double bucketLength = interval.duration / double(kBucketCount);
    KQDate end = interval.end();
    // The map keeps buckets in time order, and the set keeps each value once in ascending order,
    // so repeated readings add nothing to a bar.
    std::map<int64_t, std::set<int64_t>> buckets;
    for (const auto& sample : samples_) {
        if (!sample || !sample->quantity()) continue;
        const KQDate& start = sample->startDate();
        // Samples that start outside the span are left out; one that starts exactly at either end
        // is kept.
        if (start < interval.start || start > end) continue;
        // With 20-second buckets, a sample 50 seconds in gives 50 / 20 = 2.5 and lands in bucket
        // 2.
        auto bucket = int64_t(std::floor(start.timeIntervalSinceDate(interval.start) / bucketLength));
        // Rounded to whole beats, so 119.8 and 120.4 in the same bucket are stored once as 120.
        buckets[bucket].insert(int64_t(std::round(qy_beatsPerMinute(*sample->quantity()))));
    }
    int64_t pairs = 0;
    // Neighbouring buckets 0 and 1, 2 and 3 and so on form 48 pairs, and a pair counts if either
    // half has a reading. This measures how evenly readings cover the workout, which a burst at
    // one moment cannot satisfy.
    for (int64_t i = 0; i + 1 < kBucketCount; i += 2)
        if (buckets.count(i) || buckets.count(i + 1)) ++pairs;
    // Uses the length of the whole sample list. Over 1920 seconds, 100 samples give 3.125 per
    // minute and pass, while 90 give 2.8125 and fail.
    double readingsPerMinute = double(samples_.size()) / interval.duration * 60;
    // The pair test is strict and the rate test is not: 24 pairs fail and 25 pass, whereas exactly
    // 3.0 readings per minute is enough.
    bool adequate = pairs > kMinimumPairs && readingsPerMinute >= kMinimumReadingsPerMinute;
    // Recovery charts count as adequate however few readings they hold; the cell decides
    // separately whether to show that page.
    adequate_ = adequate || chartType_ == QYWorkoutDetailHeartRateChartTypeRecovery;
    if (adequate_) {
        for (const auto& [bucket, values] : buckets) {
            // The bar stands at the middle of its bucket, in seconds since the reference date.
            // Bucket 2 of 20 seconds is placed at start + 40 + 10, so 50 seconds in.
            double x = interval.start.timeIntervalSinceReferenceDate() + bucketLength * double(bucket) + bucketLength * 0.5;
            points_.push_back({x, std::vector<double>(values.begin(), values.end())});
        }
        backgroundView_->setNumberOfLines(4);
        backgroundView_->setCentersLines(false);
    } else {
        markNotAdequate(pairs, readingsPerMinute);
    }
    chartView_->reload();
}

// One series holds the bars for all buckets, so the series index is ignored in the methods below.
int64_t QYWorkoutDetailHeartRateChartView::numberOfSeriesInChartView(KVUIChartView&) { return 1; }

std::shared_ptr<KVUIChartSeries> QYWorkoutDetailHeartRateChartView::chartViewSeriesAtIndex(KVUIChartView&, int64_t) { return series_; }

int64_t QYWorkoutDetailHeartRateChartView::chartViewNumberOfDataPointsForSeriesAtIndex(KVUIChartView&, int64_t) {
    return int64_t(points_.size());
}

KVUIChartPointMultiple QYWorkoutDetailHeartRateChartView::chartViewDataPointAtIndexForSeriesAtIndex(KVUIChartView&, int64_t point,
                                                                                                     int64_t) {
    // An index outside the current points yields an empty point instead of reading past the
    // vector.
    return point >= 0 && point < int64_t(points_.size()) ? points_[size_t(point)] : KVUIChartPointMultiple{};
}
