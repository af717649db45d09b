/*
 * Checks how a day's samples and workouts turn into chart points, labels and bar sizes. The
 * quantity chart tests pass both lists to one update call and read back two series of equal
 * length: primary points for bins outside workouts and secondary points for bins that touch one.
 * They run in a fixed time zone on dates in 2026, so day starts and bin counts are known in
 * advance. The active-hours tests do the same for stand samples, which give one point each and no
 * bins. Layout is triggered by hand, and posted notifications are followed by a run of the event
 * loop before results are read.
 */
#include <gtest/gtest.h>

#include "fitness/history/ActivityCharts.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Holds one chart for 14 March 2026, a plain 24-hour day, and helpers that place samples and
// workouts by minutes from its start.
class QuantityChartTest : public KQTestEnvironment {
protected:
    // The order matters: the time zone is set before the calendar is fetched, and the calendar
    // before `at` is used. The chart is given 12:30 and not midnight, so the tests also show that
    // it goes back to the start of the day.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        KQIntlTesting::setSystemTimeZoneName("America/New_York");
        calendar = KQGregorianCalendar::currentCalendar();
        dayStart = at(3, 14, 0, 0);
        chart = ActivityQuantityChart::initWithStartDateColorsPreferredUnit(at(3, 14, 12, 30), KVUIMetricColors::energyColors(),
                                                                          XJUnit::kilocalorieUnit());
    }
    // Builds a local wall-clock time in 2026. The result is dereferenced unchecked, so pass only
    // dates and times that exist.
    KQDate at(int64_t month, int64_t day, int64_t hour, int64_t minute) const {
        KQDateComponents c;
        c.year = 2026;
        c.month = month;
        c.day = day;
        c.hour = hour;
        c.minute = minute;
        return *calendar->dateFromComponents(c);
    }
    // A 15-minute sample starting `minutes` after the day's start.
    std::shared_ptr<_XJActivityStatisticsQuantityInfo> sample(double minutes, double kcal) const {
        // Minutes are elapsed time from the day's start. On this day they match the clock, so 600
        // is 10:00 and falls into bin 600 / 15 = 40.
        KQDate start = dayStart.dateByAddingTimeInterval(minutes * 60);
        return _XJActivityStatisticsQuantityInfo::initWithStartDateEndDateQuantity(
            start, start.dateByAddingTimeInterval(900), XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), kcal));
    }
    std::shared_ptr<_XJActivityStatisticsWorkoutInfo> workout(double fromMinutes, double toMinutes, const std::string& name) const {
        // The name "-" stands for a workout without a source. Other names also go into the bundle
        // identifier, so two workouts share a source's name and identifier exactly when their
        // names match.
        auto source = name == "-" ? nullptr : XJSource::initWithNameBundleIdentifierIsApplication(name, "com.example." + name, true);
        return _XJActivityStatisticsWorkoutInfo::initWithStartDateEndDateSource(dayStart.dateByAddingTimeInterval(fromMinutes * 60),
                                                                                dayStart.dateByAddingTimeInterval(toMinutes * 60), source);
    }
    static std::vector<double> ys(const std::vector<KVUIChartPointNumericRef>& points) {
        std::vector<double> out;
        for (const auto& p : points) out.push_back(p->yNumber());
        return out;
    }
    // The bins whose value is not 0, with their values.
    static std::map<size_t, double> nonZero(const std::vector<KVUIChartPointNumericRef>& points) {
        // Keyed by bin, so comparing the whole map also proves that every bin it does not list is
        // zero.
        std::map<size_t, double> out;
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i]->yNumber() != 0) out[i] = points[i]->yNumber();
        return out;
    }
    // Checks that every bin carries exactly one string and keeps the non-empty ones. As with
    // `nonZero`, a comparison also covers the bins left without a label.
    static std::map<size_t, std::string> placedLabels(const std::vector<std::vector<std::string>>& labels) {
        std::map<size_t, std::string> out;
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].size(), 1u);
            if (!labels[i].front().empty()) out[i] = labels[i].front();
        }
        return out;
    }

    std::shared_ptr<KQGregorianCalendar> calendar;
    KQDate dayStart;
    std::shared_ptr<ActivityQuantityChart> chart;
};

// An update without samples still has to produce a full day of points, unlike a chart that was
// never updated, which reports none.
TEST_F(QuantityChartTest, EmptyDayGivesZeroBinsAndRoundedValuesGiveTheMaximum) {
    auto& view = *chart->chart();
    EXPECT_EQ(chart->chartNumberOfDataPointsForSeriesAtIndex(view, 0), 0);  // nothing generated yet
    EXPECT_EQ(view.dateInterval()->start, dayStart);
    // The interval ends one second before the next midnight, so it is 86,399 seconds long and
    // never touches the following day.
    EXPECT_EQ(view.dateInterval()->end(), at(3, 15, 0, 0).dateByAddingTimeInterval(-1));

    EXPECT_EQ(chart->updateGraphDataWorkouts({}, {}), 0);
    ASSERT_EQ(chart->dataPoints()->size(), 96u);
    EXPECT_EQ(nonZero(*chart->dataPoints()).size(), 0u);
    EXPECT_EQ(nonZero(chart->secondaryDataPoints()).size(), 0u);
    EXPECT_EQ(chart->secondaryLabels(), std::vector<std::vector<std::string>>(96, {""}));
    // Bin 5 starts 4,500 seconds into the day, at 01:15. Both series carry the same dates, which
    // keeps their bars aligned.
    EXPECT_EQ(chart->dataPoints()->at(5)->xValue().dateValue(), dayStart.dateByAddingTimeInterval(5 * 900));
    EXPECT_EQ(chart->secondaryDataPoints().at(5)->xValue().dateValue(), dayStart.dateByAddingTimeInterval(5 * 900));
    EXPECT_EQ(view.dataPoints().size(), 2u);
    EXPECT_EQ(view.dataPoints()[0].size(), 96u);

    struct Case {
        std::vector<double> values;
        std::vector<double> shown;
        double maximum;
    };
    // Values are rounded before the maximum is taken: 12.5 is shown as 13 and the maximum is 13,
    // while 12.49 gives 12 for both. The cases share one chart, so the second, 12 after 13, also
    // shows that an update replaces the earlier values.
    for (const auto& c : {Case{{12.5}, {13}, 13}, Case{{12.49}, {12}, 12}, Case{{12.49, 12.5, 3}, {12, 13, 3}, 13}}) {
        QYQuantityInfoArray samples;
        for (size_t i = 0; i < c.values.size(); ++i) samples.push_back(sample(15.0 * double(i), c.values[i]));
        EXPECT_EQ(chart->updateGraphDataWorkouts(samples, {}), c.maximum);
        auto primary = ys(*chart->dataPoints());
        // Samples start at 0, 15 and 30 minutes and fill bins 0, 1 and 2, so only that many
        // leading points are compared.
        EXPECT_EQ(std::vector<double>(primary.begin(), primary.begin() + long(c.shown.size())), c.shown);
    }
}

// A bin includes its start and excludes its end: 899.5 seconds is still bin 0 and 900 is bin 1.
// The same rule puts 96 x 900 = 86,400 seconds, the next midnight, outside the day.
TEST_F(QuantityChartTest, SamplesFallIntoTheBinTheyStartInAndNoneAtTheDaysEnd) {
    struct Case {
        double secondsFromStart;
        uint64_t bin;
    };
    for (const auto& c : {Case{0, 0}, Case{899.5, 0}, Case{900, 1}, Case{95 * 900.0, 95}, Case{96 * 900.0, ActivityQuantityChart::kNotFound},
                          Case{-1, ActivityQuantityChart::kNotFound}})
        EXPECT_EQ(chart->_binIndexForDate(dayStart.dateByAddingTimeInterval(c.secondsFromStart)), c.bin) << c.secondsFromStart;

    // Outside every bin a sample still counts for the maximum.
    EXPECT_EQ(chart->updateGraphDataWorkouts({sample(45, 7), sample(24 * 60, 50)}, {}), 50);
    // The sample at minute 1,440 starts in no bin, so its 50 raises the maximum without a bar. The
    // one at minute 45 lands in bin 45 / 15 = 3.
    EXPECT_EQ(nonZero(*chart->dataPoints()), (std::map<size_t, double>{{3, 7}}));
}

// In New York 8 March 2026 has 23 hours and 1 November has 25, so 15-minute bins number 23 x 4 =
// 92 and 25 x 4 = 100. The charts are made from noon, after the clock change, so counting back a
// fixed number of hours would miss the day's start.
TEST_F(QuantityChartTest, BinsFollowTheChartsOwnDayOnDaylightSavingDays) {
    struct Case {
        int64_t month, day;
        uint64_t bins;
    };
    for (const auto& c : {Case{3, 8, 92}, Case{11, 1, 100}, Case{3, 14, 96}}) {
        auto day = ActivityQuantityChart::initWithStartDateColorsPreferredUnit(at(c.month, c.day, 12, 0), KVUIMetricColors::briskColors(),
                                                                             XJUnit::minuteUnit());
        day->updateGraphDataWorkouts({}, {});
        EXPECT_EQ(day->numBuckets(), c.bins) << c.month << "/" << c.day;
        EXPECT_EQ(day->dataPoints()->size(), c.bins);
    }
}

TEST_F(QuantityChartTest, OverlapCountsTouchingSamplesInEitherDirection) {
    auto w = workout(600, 630, "Rowing");  // 10:00 to 10:30
    KQDate ws = w->startDate(), we = w->endDate();
    struct Case {
        double fromMinutes, toMinutes;
        bool overlaps;
    };
    // The case from 590 to 640 encloses the whole workout, so neither of its own ends lies inside
    // it. It is found only if the workout's ends are also tested against the sample.
    for (const auto& c : {Case{585, 600, true},  // ends at the workout's start
                          Case{630, 645, true},  // starts at its end
                          Case{600, 615, true}, Case{610, 620, true}, Case{590, 640, true}, Case{570, 585, false},
                          Case{645, 660, false}}) {
        auto found = ActivityQuantityChart::_binWithStartDateEndDateIsWithinWorkouts(
            dayStart.dateByAddingTimeInterval(c.fromMinutes * 60), dayStart.dateByAddingTimeInterval(c.toMinutes * 60), {w});
        EXPECT_EQ(found == w, c.overlaps) << c.fromMinutes;
    }
    // The range test includes its start and excludes its end, so touching samples need both
    // directions. A sample ending at 600 falls within 600 to 630, and the workout's end at 630
    // falls within 630 to 645.
    EXPECT_TRUE(ActivityQuantityChart::_dateFallsBetweenDateAndDate(ws, ws, we));
    EXPECT_FALSE(ActivityQuantityChart::_dateFallsBetweenDateAndDate(we, ws, we));

    QYQuantityInfoArray samples;
    // These samples fill bins 38 to 43. Bins 39 and 42 only touch the workout yet go to the
    // secondary series, so a 30-minute workout takes four bins. Each value appears in one series
    // and is zero in the other.
    for (double m : {570.0, 585.0, 600.0, 615.0, 630.0, 645.0}) samples.push_back(sample(m, 10));
    chart->updateGraphDataWorkouts(samples, {w});
    EXPECT_EQ(nonZero(*chart->dataPoints()), (std::map<size_t, double>{{38, 10}, {43, 10}}));
    EXPECT_EQ(nonZero(chart->secondaryDataPoints()), (std::map<size_t, double>{{39, 10}, {40, 10}, {41, 10}, {42, 10}}));
}

// A label marks the first bin of a run of the same source. The cases cover a repeated source, a
// source that comes back after another, and one without a name.
TEST_F(QuantityChartTest, OneUpperCasedLabelPerChangeOfSourceAndTopInsetsThatStay) {
    struct Case {
        std::vector<std::shared_ptr<_XJActivityStatisticsWorkoutInfo>> workouts;
        std::map<size_t, std::string> labels;
    };
    // In the first case bin 6 touches no workout, yet the second Rower gets no new label: a gap
    // does not end a run. In the second, bin 5 (75 to 90) touches both Rower and Cycle. The Cycle
    // label at bin 6 shows that the earlier workout in the list takes the shared bin.
    const Case cases[] = {
        {{workout(60, 75, "Rower"), workout(120, 135, "Rower")}, {{4, "ROWER"}}},
        {{workout(60, 75, "Rower"), workout(90, 105, "Cycle"), workout(120, 135, "Rower")}, {{4, "ROWER"}, {6, "CYCLE"}, {8, "ROWER"}}},
        {{workout(60, 75, "-")}, {}},
        {{workout(60, 75, "V\xC3\xA9lo \xC3\xA9lan")}, {{4, "V\xC3\x89LO \xC3\x89LAN"}}},  // accented letters take their capitals
    };
    // The insets start at zero and must be read before the first update, since the first label
    // changes them for good.
    EXPECT_EQ(chart->barSeries()->edgeInsets, UXEdgeInsets{});
    for (const auto& c : cases) {
        QYQuantityInfoArray samples;
        // Five samples start at minutes 60 to 120 and fill bins 4 to 8, so every bin that can
        // carry a label in these cases has data.
        for (double m = 60; m < 135; m += 15) samples.push_back(sample(m, 1));
        chart->updateGraphDataWorkouts(samples, c.workouts);
        EXPECT_EQ(placedLabels(chart->secondaryLabels()), c.labels);
        // Placed once, the insets stay, also after the nameless case.
        for (const auto& series : {chart->barSeries(), chart->secondaryBarSeries()})
            EXPECT_EQ(series->edgeInsets, (UXEdgeInsets{15, 0, 0, 0}));
    }
}

// The chart's own frame stays 300 points wide in all cases, so only the screen can account for the
// different widths. The chart already exists when the screen changes, which means the width has to
// be read at layout time.
TEST_F(QuantityChartTest, BarWidthsFollowTheScreenWidth) {
    struct Case {
        double screenWidth, barWidth;
    };
    // The last width is 2.9 held in single precision and widened to double. A plain 2.9 would fail
    // the comparison.
    for (const auto& c : {Case{320, 2.0}, Case{375, 2.5}, Case{414, 2.9000000953674316}}) {
        UXScreenTesting::configureMainScreen({c.screenWidth, 700}, 2);
        chart->setFrame({{0, 0}, {300, 120}});
        chart->layoutSubviews();
        for (const auto& series : {chart->barSeries(), chart->secondaryBarSeries()}) {
            EXPECT_DOUBLE_EQ(series->barWidth, c.barWidth);
            EXPECT_DOUBLE_EQ(series->roundedCornerRadius, c.barWidth * 0.5);
        }
        EXPECT_EQ(chart->chart()->frame(), chart->bounds());
    }
}

// Covers the answers given to the chart view, then the rule that a notification regenerates the
// chart only once an update has supplied samples and workouts.
TEST_F(QuantityChartTest, DataSourceAnswersAndRegenerationNeedsBothInputs) {
    auto& view = *chart->chart();
    EXPECT_EQ(chart->numberOfSeriesInChart(view), 2);
    EXPECT_EQ(chart->chartSeriesAtIndex(view, 0), chart->barSeries());
    EXPECT_EQ(chart->chartSeriesAtIndex(view, 1), chart->secondaryBarSeries());
    // Any index other than 0 is answered with the secondary series, so an index out of range does
    // not fail.
    EXPECT_EQ(chart->chartSeriesAtIndex(view, 7), chart->secondaryBarSeries());
    EXPECT_EQ(chart->chartLabelsForSeriesAtIndex(view, 0), std::nullopt);
    EXPECT_EQ(chart->defaultOverrideMinYValueInChart(view), 0.0);
    EXPECT_EQ(chart->defaultOverrideMaxYValueInChart(view), 200.0);
    EXPECT_EQ(chart->chartBackgroundView()->numberOfLines(), 5);
    EXPECT_EQ(view.backgroundView, chart->chartBackgroundView());
    EXPECT_EQ(view.yAxisEdgeInset, 6.0);

    auto& center = KQNotificationCenter::defaultCenter();
    // No samples or workouts have been given yet, so becoming active must not reload. The event
    // loop is run first, as otherwise a late reload would go unseen.
    const uint64_t before = view.reloadCount();
    center.postNotificationName(UXApplicationDidBecomeActiveNotification);
    runUntilIdle();
    EXPECT_EQ(view.reloadCount(), before);

    // The workout covers minutes 0 to 10 and overlaps the sample in bin 0, so the value 4 ends up
    // in the secondary series.
    chart->updateGraphDataWorkouts({sample(0, 4)}, {workout(0, 10, "Rower")});
    EXPECT_EQ(chart->chartLabelsForSeriesAtIndex(view, 1), chart->secondaryLabels());
    EXPECT_EQ(chart->chartNumberOfDataPointsForSeriesAtIndex(view, 1), 96);
    // The point index comes first and the series index second: this asks for point 0 of series 1.
    EXPECT_EQ(chart->chartDataPointAtIndexForSeriesAtIndex(view, 0, 1), chart->secondaryDataPoints()[0]);
    for (const char* name : {UXApplicationDidBecomeActiveNotification, KQSignificantTimeChangeNotification}) {
        const uint64_t reloads = view.reloadCount();
        // Holding the old point keeps its address in use, so a different pointer afterwards proves
        // that the points were built again and not just drawn again. The value must still be 4, as
        // the inputs are unchanged.
        auto old = chart->secondaryDataPoints()[0];
        center.postNotificationName(name);
        runUntilIdle();
        EXPECT_EQ(view.reloadCount(), reloads + 1) << name;
        EXPECT_NE(chart->secondaryDataPoints()[0], old);
        EXPECT_EQ(chart->secondaryDataPoints()[0]->yNumber(), 4);
    }
}

// Needs only a known screen. These tests set no time zone, so they compare with the chart's own
// interval and not with fixed day starts.
class ActiveHoursChartTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
    }
};

// State 0 is the stood state and gives 1. States 1, 2 and -1 all give 0, so an unknown state never
// draws a bar.
TEST_F(ActiveHoursChartTest, StoodHoursAreOnesInSampleOrder) {
    auto chart = ActivityActiveHoursChart::initWithStartDate(KQDate::now());
    auto& view = *chart->chart();
    EXPECT_EQ(chart->chartNumberOfDataPointsForSeriesAtIndex(view, 0), 0);
    QYStandHourInfoArray hours;
    const int64_t states[] = {1, 0, 2, 0, -1};
    // The timestamps fall as i grows, so the hours arrive latest first. Point i must carry the
    // time of sample i, which would fail if the chart sorted them.
    for (size_t i = 0; i < 5; ++i)
        hours.push_back(_XJActivityStatisticsStandHourInfo::initWithTimeStampState(800000000 + 3600.0 * double(4 - i), states[i]));
    chart->updateWithActiveHours(hours);
    ASSERT_EQ(chart->dataPoints().size(), 5u);
    const double expected[] = {0, 1, 0, 1, 0};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(chart->dataPoints()[i]->yNumber(), expected[i]) << i;
        // The value is stored as a boolean, although `yNumber` reads it as 1 or 0.
        EXPECT_TRUE(chart->dataPoints()[i]->yValue().isBool());
        EXPECT_EQ(chart->dataPoints()[i]->xValue().dateValue().timeIntervalSinceReferenceDate(), hours[i]->timeStamp());
    }
    EXPECT_EQ(chart->chartNumberOfDataPointsForSeriesAtIndex(view, 0), 5);
    EXPECT_EQ(chart->numberOfSeriesInChart(view), 1);
    EXPECT_EQ(chart->chartSeriesAtIndex(view, 3), chart->barSeries());
    EXPECT_EQ(view.dataPoints().at(0).size(), 5u);
    EXPECT_FALSE(view.labelsInsetChartBackground);
    EXPECT_EQ(chart->barSeries()->minimumDate(), view.dateInterval()->start);
    EXPECT_EQ(chart->chartBackgroundView()->numberOfLines(), 25);
    EXPECT_EQ(chart->chartBackgroundView()->sublineInterval(), 5);
    EXPECT_EQ(chart->chartBackgroundView()->sublineInset(), 14.5);
}

// The chart view is 6 points narrower than its cell, which is where 294 and 194 come from. At
// screen scale 2 the grid step is half a point, so 11.73 goes down to 11.5 and not to the nearer
// whole number.
TEST_F(ActiveHoursChartTest, BarWidthFillsTheGapsRoundedDownToThePixelGrid) {
    auto chart = ActivityActiveHoursChart::initWithStartDate(KQDate::now());
    struct Case {
        double width, bar;
    };
    // (294 - 12.5) / 24 = 11.73 → 11.5; (194 - 12.5) / 24 = 7.5625 → 7.5.
    for (const auto& c : {Case{300, 11.5}, Case{200, 7.5}}) {
        chart->setFrame({{0, 0}, {c.width, 100}});
        chart->layoutSubviews();
        EXPECT_EQ(chart->chart()->frame(), (GRRect{{0, 0}, {c.width - 6, 100}}));
        EXPECT_DOUBLE_EQ(chart->barSeries()->barWidth, c.bar);
        EXPECT_DOUBLE_EQ(chart->barSeries()->roundedCornerRadius, c.bar * 0.5);
    }
}

TEST_F(ActiveHoursChartTest, TheSampleLineIsWrittenOnlyWithDebugLogging) {
    auto chart = ActivityActiveHoursChart::initWithStartDate(KQDate::now());
    // Counts matching lines over the whole log of the test, so the expected numbers add up: 0
    // after the first update and 1 after the second.
    auto count = [&] {
        size_t n = 0;
        for (const auto& line : log().lines())
            if (line.fullText.starts_with("Got ")) ++n;
        return n;
    };
    KQLogSetDebugEnabled(false);
    chart->updateWithActiveHours({_XJActivityStatisticsStandHourInfo::initWithTimeStampState(0, 0)});
    EXPECT_EQ(count(), 0u);
    KQLogSetDebugEnabled(true);
    chart->updateWithActiveHours({});
    // Switched off before the assertion, because ASSERT_EQ leaves the test on failure and would
    // skip a later reset.
    KQLogSetDebugEnabled(false);
    ASSERT_EQ(count(), 1u);
    for (const auto& line : log().lines())
        if (line.fullText.starts_with("Got ")) {
            // With no samples there is no first or last date, and both print as the reference
            // date, second 0 of 2001.
            EXPECT_EQ(line.fullText, "Got 0 stand hour samples starting 2001-01-01 00:00:00 +0000 ending 2001-01-01 00:00:00 +0000");
        }
}

}  // namespace
