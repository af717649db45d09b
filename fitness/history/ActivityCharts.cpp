/*
 * Builds the two bar charts of a single day: a quantity split into equal time bins, and the hours
 * with or without standing. Each chart owns a chart view, gives it a time axis and a background,
 * and acts as its data source through a weak reference. An update first turns the samples into
 * stored points and then calls reload, which makes the chart view read those points back through
 * the data source methods, so the order matters. The quantity chart also keeps its last input and
 * rebuilds its points when the application becomes active or the system time changes
 * significantly. The helpers at the top are shared by both charts.
 */
#include "fitness/history/ActivityCharts.h"

#include <cmath>

#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ActivityQuantityChart)
KQ_REGISTER_CLASS(ActivityActiveHoursChart)

using namespace qy::detail;

namespace {

// [start of the date's day, start of the next day − 1 s] in the current calendar.
std::pair<KQDate, KQDate> dayBounds(const KQDate& date) {
    // The next midnight comes from the calendar, because a day with a clock change is not 86400
    // seconds long; that figure is only the fallback. For an ordinary day the result runs from
    // 00:00:00 to 23:59:59.
    auto calendar = KQGregorianCalendar::currentCalendar();
    KQDate start = calendar->startOfDayForDate(date);
    KQDate next = calendar->dateByAddingUnit(KQCalendarUnitDay, 1, start).value_or(start.dateByAddingTimeInterval(86400));
    return {start, next.dateByAddingTimeInterval(-1)};
}

std::shared_ptr<KVUIChartView> makeChartView(const std::optional<KQDate>& minDate, const KQDate& maxDate) {
    auto chart = KVUIChartView::initWithFrame({});
    // Without a start date the chart view gets no interval, and code that reads the interval later
    // has to supply its own start.
    if (minDate) chart->setDateInterval(KVUIChartView::DateInterval{*minDate, maxDate.timeIntervalSinceDate(*minDate)});
    chart->yAxisEdgeInset = 6.0;
    return chart;
}

KQDateComponents hours(int64_t count) {
    KQDateComponents spacing;
    spacing.hour = count;
    return spacing;
}

// Grey labels every 6 hours, as both day charts show them.
std::shared_ptr<KVUIChartTimeAxisDescriptor> dayTimeAxis() {
    auto axis = KVUIChartTimeAxisDescriptor::init();
    axis->style().highlightedLabelColor = KVUISystemGrayColor();
    axis->style().labelColor = KVUISystemGrayColor();
    axis->textStyle = 6;
    axis->style().labelFont = UXFont::systemFontOfSize(13);
    axis->setAxisSpacing(hours(6));
    axis->style().axisPadding = 1.5;
    return axis;
}

UXColorRef darkGray() { return UXColor::colorWithWhiteAlpha(1.0 / 3, 1); }

// The result is used as a divisor, so a scale of zero or less is replaced by 1.
double pixelScale() {
    double scale = UXScreen::mainScreen()->scale();
    return scale > 0 ? scale : 1;
}

}  // namespace

// ---- quantity chart

std::shared_ptr<ActivityQuantityChart> ActivityQuantityChart::initWithStartDateColorsPreferredUnit(
    const KQDate& date, std::shared_ptr<const KVUIMetricColors> colors, XJUnitRef preferredUnit) {
    auto [start, end] = dayBounds(date);
    return initWithFrameMinDateMaxDateColorsPreferredUnit({}, start, end, std::move(colors), std::move(preferredUnit));
}

std::shared_ptr<ActivityQuantityChart> ActivityQuantityChart::initWithFrameMinDateMaxDateColorsPreferredUnit(
    GRRect frame, std::optional<KQDate> minDate, KQDate maxDate, std::shared_ptr<const KVUIMetricColors> colors,
    XJUnitRef preferredUnit) {
    auto chart = std::shared_ptr<ActivityQuantityChart>(new ActivityQuantityChart());
    chart->_initWithFrame(frame);
    // Registration takes a weak reference to the chart, so it has to wait until a shared pointer
    // owns the object and cannot move into the constructor.
    chart->_registerForNotifications();
    // May be null here, but it is dereferenced for every sample that is not null, so a unit must
    // be given before any data is.
    chart->preferredUnit_ = std::move(preferredUnit);

    chart->chart_ = makeChartView(minDate, maxDate);
    // The chart owns the chart view, so the way back is weak. A strong one would keep both alive
    // for good.
    chart->chart_->setDataSource(kq::weakAs<KVUIChartViewDataSource>(chart.get()));
    chart->chart_->setXAxisDescriptor(dayTimeAxis());

    chart->chartBackgroundView_ = KVUIChartDashedBackgroundView::initWithNumberOfLinesDirectionLineColorLineType(
        5, 0, UXColor::colorWithWhiteAlpha(1, 0.15), 1);
    chart->chart_->backgroundView = chart->chartBackgroundView_;

    // The colours are optional: without them, empty bars turn clear and the gradient gets null at
    // both ends.
    auto faded = colors ? colors->adjustmentButtonBackgroundColor() : UXColor::clearColor();
    chart->barSeries_ = KVUIChartBarSeries::init();
    chart->barSeries_->barGradient = KVUIMetricColors::newGradientForStartColorEndColor(colors ? colors->gradientDarkColor() : nullptr,
                                                                                       colors ? colors->gradientLightColor() : nullptr);
    chart->barSeries_->barColor = KVUISystemGrayColor();
    chart->barSeries_->fadesZeroBars = true;
    chart->barSeries_->fadedBarColor = faded;

    // The second series carries the bins that belong to a workout. It is drawn in grey so that
    // they stand apart, and it is the only one with label attributes, since the labels name the
    // workout's source.
    chart->secondaryBarSeries_ = KVUIChartBarSeries::init();
    chart->secondaryBarSeries_->barGradient =
        KVUIMetricColors::newGradientForStartColorEndColor(KVUISystemGrayColor(), KVUISystemGrayColor());
    chart->secondaryBarSeries_->barColor = darkGray();
    chart->secondaryBarSeries_->fadesZeroBars = true;
    chart->secondaryBarSeries_->fadedBarColor = faded;
    chart->secondaryBarSeries_->labelAttributes = {{UXFont::systemFontOfSize(13), KVUISystemGrayColor()}};

    chart->addSubview(chart->chart_);
    return chart;
}

// Removes every token that was collected at registration, so that the centre keeps no entries for
// a chart that is gone.
ActivityQuantityChart::~ActivityQuantityChart() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void ActivityQuantityChart::_registerForNotifications() {
    auto weak = kq::weakSelf(this);
    auto& center = KQNotificationCenter::defaultCenter();
    // The application posts its significant time change under the system's name.
    for (const char* name : {UXApplicationDidBecomeActiveNotification, KQSignificantTimeChangeNotification})
        observers_.push_back(center.addObserver<ActivityQuantityChart>(
            weak, name, nullptr, nullptr,
            [](ActivityQuantityChart& chart, const KQNotification& notification) { chart._recomputeGraphData(notification); }));
}

void ActivityQuantityChart::layoutSubviews() {
    UXView::layoutSubviews();
    // The bar width depends on the size class alone, not on the number of bins. The largest value
    // goes through float, so it is the float nearest to 2.9 and not the double.
    double width = valueForSmallWidthMediumWidthLargeWidth(*this, 2.0, 2.5, double(2.9f));
    for (const auto& series : {barSeries_, secondaryBarSeries_}) {
        series->barWidth = width;
        // A radius of half the width gives the bars fully round ends.
        series->roundedCornerRadius = width * 0.5;
    }
    chart_->setFrame(bounds());
}

// Returns the largest rounded value in the preferred unit, or 0 if there is none. The points have
// to be stored before the reload, which reads them.
double ActivityQuantityChart::updateGraphDataWorkouts(const QYQuantityInfoArray& graphData, const QYWorkoutInfoArray& workouts) {
    double maximum = _generateChartPointsFromGraphDataWorkouts(graphData, workouts);
    chart_->reload();
    return maximum;
}

uint64_t ActivityQuantityChart::numBuckets() {
    // Zero means not counted yet, so the first request does the counting and later ones reuse it
    // until new points are generated.
    if (numBuckets_ == 0) _computeNumBuckets();
    return numBuckets_;
}

bool ActivityQuantityChart::_dateFallsBetweenDateAndDate(const KQDate& date, const KQDate& start, const KQDate& end) {
    // The start is included and the end is not, so a date on the border of two bins falls into the
    // later one only.
    return start <= date && date < end;
}

std::shared_ptr<_XJActivityStatisticsWorkoutInfo> ActivityQuantityChart::_binWithStartDateEndDateIsWithinWorkouts(
    const KQDate& start, const KQDate& end, const QYWorkoutInfoArray& workouts) {
    // Tests for overlap from both sides, so a workout inside the bin is found as well as a bin
    // inside the workout. Touching is enough: a sample from 10:00 to 10:15 matches a workout that
    // starts at 10:15, since its end lies in the workout's range. If several match, the first in
    // the array wins.
    for (const auto& workout : workouts) {
        if (!workout) continue;
        const KQDate& ws = workout->startDate();
        const KQDate& we = workout->endDate();
        if (_dateFallsBetweenDateAndDate(start, ws, we) || _dateFallsBetweenDateAndDate(end, ws, we) ||
            _dateFallsBetweenDateAndDate(ws, start, end) || _dateFallsBetweenDateAndDate(we, start, end))
            return workout;
    }
    return nullptr;
}

void ActivityQuantityChart::_recomputeGraphData(const KQNotification&) {
    // Notifications can arrive before the first update, when there is nothing to rebuild. Later
    // the same input is binned again, since the number of bins may have changed. The new maximum
    // is not passed on to anyone.
    if (!graphData_ || !workoutData_) return;
    // Copies: generation stores its inputs again.
    auto graphData = *graphData_;
    auto workouts = *workoutData_;
    _generateChartPointsFromGraphDataWorkouts(graphData, workouts);
    chart_->reload();
}

// Counted over the chart's own day, so a 23- or 25-hour day gets 92 or 100
// bins whatever the length of today.
void ActivityQuantityChart::_computeNumBuckets() {
    auto calendar = KQGregorianCalendar::currentCalendar();
    const auto& interval = chart_ ? chart_->dateInterval() : std::nullopt;
    // Without an interval the chart counts today's bins, the same fallback that _binDateForIndex
    // uses for the first bin.
    KQDate start = calendar->startOfDayForDate(interval ? interval->start : KQDate::now());
    auto next = calendar->dateByAddingUnit(KQCalendarUnitDay, 1, start);
    double seconds = next ? next->timeIntervalSinceDate(start) : 86400;
    // The division is cut to whole bins. With 900-second bins, 82800 seconds give 92 and 86400
    // give 96.
    numBuckets_ = seconds > 0 ? uint64_t(seconds / kBinSeconds) : 0;
}

// Steps in elapsed seconds and not in clock time, which matches how the bins are counted across a
// clock change. An index equal to the count is valid too: it gives the closing edge of the last
// bin. Bins start at the interval's own start while the count is taken from midnight, so the
// interval should begin at midnight, as the one from dayBounds does.
KQDate ActivityQuantityChart::_binDateForIndex(uint64_t index) const {
    const auto& interval = chart_->dateInterval();
    KQDate start = interval ? interval->start : KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now());
    return start.dateByAddingTimeInterval(kBinSeconds * double(index));
}

uint64_t ActivityQuantityChart::_binIndexForDate(const KQDate& date) {
    const uint64_t count = numBuckets();
    // A linear search over the day's bins. Dates before the first bin or at and after the end of
    // the last give kNotFound, which callers must check before using it as an index.
    for (uint64_t i = 0; i < count; ++i)
        if (_dateFallsBetweenDateAndDate(date, _binDateForIndex(i), _binDateForIndex(i + 1))) return i;
    return kNotFound;
}

double ActivityQuantityChart::_generateChartPointsFromGraphDataWorkouts(const QYQuantityInfoArray& graphData,
                                                                        const QYWorkoutInfoArray& workouts) {
    graphData_ = graphData;
    workoutData_ = workouts;
    // Counted afresh on each run instead of through numBuckets(), whose stored value would hide a
    // change in the day's length.
    _computeNumBuckets();
    const uint64_t count = numBuckets_;
    std::vector<KVUIChartPointNumericRef> primary, secondary;
    std::vector<std::vector<std::string>> labels;
    primary.reserve(count);
    secondary.reserve(count);
    labels.reserve(count);
    // Both series get a zero point for each bin at the same x, and the labels get a matching
    // entry. All three lists can then share one index, and bins without samples still show as
    // faded bars.
    for (uint64_t i = 0; i < count; ++i) {
        KQValue x(_binDateForIndex(i));
        primary.push_back(KVUIChartPointNumeric::initWithXValueYValue(x, 0.0));
        secondary.push_back(KVUIChartPointNumeric::initWithXValueYValue(x, 0.0));
        labels.push_back({""});
    }
    double maximum = 0;
    std::string lastLabel;
    for (const auto& sample : graphData) {
        if (!sample) continue;
        auto workout = _binWithStartDateEndDateIsWithinWorkouts(sample->startDate(), sample->endDate(), workouts);
        double value = std::round(sample->quantityValue()->doubleValueForUnit(*preferredUnit_));
        // Taken before the bin is looked up, so a sample that starts outside the chart's day still
        // counts towards the maximum.
        if (value > maximum) maximum = value;
        uint64_t bin = _binIndexForDate(sample->startDate());
        if (bin == kNotFound) continue;
        if (!workout) {
            // The value replaces what the bin holds and is not added to it: two samples of 5 and 7
            // in one bin leave 7. The input is thus expected to carry one sample per bin.
            primary[bin]->setYValue(value);
            continue;
        }
        secondary[bin]->setYValue(value);
        auto name = workout->sourceName();
        // A label is set only where the source changes from the last labelled one. Samples from
        // sources A, A, B, A get labels at the first, third and fourth. The comparison uses the
        // original spelling, and only the displayed text is in upper case.
        if (name && *name != lastLabel) {
            labels[bin] = {KQLocalizedUppercaseString(*name)};
            lastLabel = *name;
        }
    }
    if (!labels.empty() && !lastLabel.empty()) {
        // Makes room for the labels above the bars. Both series get the same inset, or their bars
        // would be drawn to different scales.
        for (const auto& series : {barSeries_, secondaryBarSeries_}) series->edgeInsets = UXEdgeInsets{15, 0, 0, 0};
    }
    dataPoints_ = std::move(primary);
    secondaryDataPoints_ = std::move(secondary);
    secondaryLabels_ = std::move(labels);
    return maximum;
}

int64_t ActivityQuantityChart::numberOfSeriesInChart(KVUIChartView&) { return 2; }

std::shared_ptr<KVUIChartSeries> ActivityQuantityChart::chartSeriesAtIndex(KVUIChartView&, int64_t index) {
    return index == 0 ? barSeries_ : secondaryBarSeries_;
}

int64_t ActivityQuantityChart::chartNumberOfDataPointsForSeriesAtIndex(KVUIChartView&, int64_t) {
    // Reports no points until the first update. This also protects
    // chartDataPointAtIndexForSeriesAtIndex, which dereferences dataPoints_ for the first series
    // without a check.
    return dataPoints_ ? int64_t(numBuckets()) : 0;
}

KVUIChartPointNumericRef ActivityQuantityChart::chartDataPointAtIndexForSeriesAtIndex(KVUIChartView&, int64_t point, int64_t series) {
    const auto& points = series == 0 ? *dataPoints_ : secondaryDataPoints_;
    // An index outside the list gives null instead of reading past its end.
    return point >= 0 && size_t(point) < points.size() ? points[size_t(point)] : nullptr;
}

std::optional<std::vector<std::vector<std::string>>> ActivityQuantityChart::chartLabelsForSeriesAtIndex(KVUIChartView&, int64_t index) {
    // Only the workout series has labels. For the first series, no value means none at all, unlike
    // a list of blank ones.
    if (index == 0) return std::nullopt;
    return secondaryLabels_;
}

std::optional<double> ActivityQuantityChart::defaultOverrideMinYValueInChart(KVUIChartView&) { return 0.0; }
// Together with the minimum of 0 this gives a fixed range that does not follow the data. The
// points' values are in the preferred unit, so the range is as well.
std::optional<double> ActivityQuantityChart::defaultOverrideMaxYValueInChart(KVUIChartView&) { return 200.0; }

// ---- active hours chart

std::shared_ptr<ActivityActiveHoursChart> ActivityActiveHoursChart::initWithStartDate(const KQDate& date) {
    auto [start, end] = dayBounds(date);
    return initWithFrameMinDateMaxDate({}, start, end);
}

std::shared_ptr<ActivityActiveHoursChart> ActivityActiveHoursChart::initWithFrameMinDateMaxDate(GRRect frame,
                                                                                               std::optional<KQDate> minDate,
                                                                                               KQDate maxDate) {
    auto chart = std::shared_ptr<ActivityActiveHoursChart>(new ActivityActiveHoursChart());
    chart->_initWithFrame(frame);
    chart->chart_ = makeChartView(minDate, maxDate);
    chart->chart_->setDataSource(kq::weakAs<KVUIChartViewDataSource>(chart.get()));
    chart->chart_->labelsInsetChartBackground = false;
    const double lineWidth = roundToPixels(0.5);
    const double sublineInset = roundToPixels(14.5);
    auto colors = KVUIMetricColors::sedentaryColors();
    auto gradient = KVUIMetricColors::newGradientForStartColorEndColor(colors->gradientDarkColor(), colors->gradientLightColor());
    chart->chart_->setXAxisDescriptor(dayTimeAxis());
    // 25 lines enclose the 24 hours of an ordinary day. layoutSubviews reads this count back to
    // size the bars, so a change here also changes their width.
    chart->chartBackgroundView_ =
        KVUIChartMultiDashedBackgroundView::initWithLineWidthSublineInsetNumberOfLinesSublineInterval(lineWidth, sublineInset, 25, 5);
    chart->chart_->backgroundView = chart->chartBackgroundView_;
    const auto& interval = chart->chart_->dateInterval();
    // The series needs the day's start itself, so it is read back from the chart view. A default
    // date steps in when no interval was set.
    chart->barSeries_ = KVUIChartUniformBarSeries::initWithMinimumDateGradient(interval ? interval->start : KQDate(), gradient);
    chart->addSubview(chart->chart_);
    return chart;
}

void ActivityActiveHoursChart::layoutSubviews() {
    UXView::layoutSubviews();
    const double lines = double(chartBackgroundView_->numberOfLines());
    const double lineWidth = chartBackgroundView_->lineWidth();
    GRRect frame = bounds();
    frame.size.width -= 6;
    chart_->setFrame(frame);
    const double scale = pixelScale();
    // Fits each bar between two neighbouring lines and rounds down to whole pixels, so that bars
    // cannot grow over the lines. With bounds 351 wide, 25 lines of 0.5 and scale 2: 351 - 6 =
    // 345, less 12.5 is 332.5, divided by 24 is about 13.85, which rounds down to 13.5. The line
    // count must be above 1, or the division fails.
    double barWidth = std::floor((frame.size.width - lineWidth * lines) / (lines - 1) * scale) / scale;
    barSeries_->barWidth = barWidth;
    barSeries_->roundedCornerRadius = barWidth * 0.5;
}

void ActivityActiveHoursChart::updateWithActiveHours(const QYStandHourInfoArray& activeHours) {
    activeHoursArray_ = activeHours;
    // The guard saves building the log values when debug logging is off. An empty list or a null
    // entry at either end is logged as time 0.
    if (KQLogIsDebugEnabled()) {
        double first = activeHours.empty() || !activeHours.front() ? 0 : activeHours.front()->timeStamp();
        double last = activeHours.empty() || !activeHours.back() ? 0 : activeHours.back()->timeStamp();
        KQLogDebug(XJLogActivity(), "Got %@ stand hour samples starting %@ ending %@", KQValue(int64_t(activeHours.size())),
                   KQValue(KQDate::dateWithTimeIntervalSinceReferenceDate(first)),
                   KQValue(KQDate::dateWithTimeIntervalSinceReferenceDate(last)));
    }
    std::vector<KVUIChartPointNumericRef> points;
    points.reserve(activeHours.size());
    for (const auto& hour : activeHours) {
        // A null entry still yields a point, at time 0 and not stood. Skipping it would leave
        // fewer points than activeHoursArray_ has entries, and that array supplies the count.
        double timeStamp = hour ? hour->timeStamp() : 0;
        bool stood = hour && hour->state() == _XJActivityStatisticsStandHourInfo::StateStood;
        points.push_back(
            KVUIChartPointNumeric::initWithXValueYValue(KQValue(KQDate::dateWithTimeIntervalSinceReferenceDate(timeStamp)), KQValue(stood)));
    }
    dataPoints_ = std::move(points);
    // Comes last, because the reload asks for the count and the points, and both members must
    // already hold the new data.
    chart_->reload();
}

int64_t ActivityActiveHoursChart::numberOfSeriesInChart(KVUIChartView&) { return 1; }

std::shared_ptr<KVUIChartSeries> ActivityActiveHoursChart::chartSeriesAtIndex(KVUIChartView&, int64_t) { return barSeries_; }

int64_t ActivityActiveHoursChart::chartNumberOfDataPointsForSeriesAtIndex(KVUIChartView&, int64_t) {
    return int64_t(activeHoursArray_.size());
}

KVUIChartPointNumericRef ActivityActiveHoursChart::chartDataPointAtIndexForSeriesAtIndex(KVUIChartView&, int64_t point, int64_t) {
    // The count comes from the other array, so the index is checked against the points themselves
    // and a miss gives null.
    return point >= 0 && size_t(point) < dataPoints_.size() ? dataPoints_[size_t(point)] : nullptr;
}
