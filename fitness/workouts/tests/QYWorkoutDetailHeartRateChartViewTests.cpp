// The heart-rate chart's buckets, pairs and adequacy, its spacing and
// interval, and the labels of its two axes.

#include <gtest/gtest.h>

#include "fitness/workouts/QYWorkoutDetailHeartRateChartAxisDescriptors.h"
#include "fitness/workouts/QYWorkoutDetailHeartRateChartView.h"
#include "fitness/workouts/tests/QYWorkoutDetailFixture.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJWorkoutRecoveryHeartRate.h"

namespace {

// Builds workouts and readings whose bucket, pair and per-minute counts can be worked out by hand,
// and picks out the log line written when a chart is judged inadequate.
class HeartRateChartTest : public WorkoutDetailFixture {
protected:
    // Whole-second ends after trimming the fractions.
    static XJWorkoutRef workout(double seconds, double startFraction = 0.4, double endFraction = 0.7) {
        // For 1000 s the real ends are 0.4 and 1000.7 after kStart. Trimmed, they give exactly
        // 1000 s from kStart; untrimmed, the length would be 1000.3 and the bucket limits would
        // shift.
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(kStart + startFraction), KQDate(kStart + seconds + endFraction));
    }
    // One reading in each of the first `pairs` pairs, then `extra` more in the first bucket.
    static std::vector<XJQuantitySampleRef> readings(double bucketLength, int pairs, int extra) {
        std::vector<XJQuantitySampleRef> out;
        // Pair p covers buckets 2p and 2p + 1, and the reading goes half a second into the odd
        // one. With 10-second buckets, p = 2 gives 50.5 s, which is bucket 5.
        for (int p = 0; p < pairs; ++p) out.push_back(beat(120, bucketLength * (2 * p + 1) + 0.5));
        // All extras share bucket 0, which belongs to the first pair. They raise the readings per
        // minute without adding a pair, so the two limits can be tested apart.
        for (int e = 0; e < extra; ++e) out.push_back(beat(120, 0.5));
        return out;
    }
    std::vector<KQLogLine> unavailableLines() {
        std::vector<KQLogLine> out;
        // Filters by text, so unrelated lines in the shared log do not affect the counts.
        for (auto& line : log().lines())
            if (line.publicText.find("Workout heart rate chart unavailable") != std::string::npos) out.push_back(line);
        return out;
    }
    static std::shared_ptr<QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor> heartRateAxis(QYWorkoutDetailHeartRateChartView& chart) {
        // Null when the chart's x axis has another descriptor type, so use this only with charts
        // of the heart-rate type.
        return std::dynamic_pointer_cast<QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor>(chart.chartView()->xAxisDescriptor());
    }
};

TEST_F(HeartRateChartTest, BucketsKeepRoundedReadingsOncePerBucketAtBucketMiddles) {
    // 960 s: buckets of 10 s.
    auto chart = QYWorkoutDetailHeartRateChartView::initWithChartType(QYWorkoutDetailHeartRateChartTypeHeartRate);
    // 25 pairs and 48 readings in 16 minutes are 3.0 a minute, already enough; the five readings
    // added next test rounding and the end bucket without putting adequacy at risk.
    auto samples = readings(10, 25, 23);
    samples.push_back(beat(100.5, 1));
    samples.push_back(beat(100.6, 2));
    samples.push_back(beat(99.4, 3));
    // This is 79.5, a half that must round up to 80, just as 100.5 must round up to 101.
    samples.push_back(beat(-0.5 + 80, 4));
    // 960 / 10 = 96, one past the last bucket that lies inside the workout. The reading is kept,
    // and its point sits at 965, beyond the workout's end.
    samples.push_back(beat(130, 960));  // the very end: bucket 96
    chart->setHeartRateSamplesAverageHeartRateWorkout(samples, 115, workout(960));
    ASSERT_TRUE(chart->hasAdequateDataForDisplay());
    const auto& points = chart->heartRateChartPoints();
    ASSERT_EQ(points.size(), 27u);  // buckets 0, the 25 odd ones, and 96
    EXPECT_DOUBLE_EQ(points.front().x, kStart + 5);
    // Values are rounded, then kept once each in rising order: 100.5 and 100.6 both become 101,
    // 99.4 becomes 99, and the 23 extras leave a single 120.
    EXPECT_EQ(points.front().values, (std::vector<double>{80, 99, 101, 120}));
    EXPECT_DOUBLE_EQ(points[1].x, kStart + 15);
    EXPECT_DOUBLE_EQ(points.back().x, kStart + 965);
    EXPECT_EQ(points.back().values, (std::vector<double>{130}));
    EXPECT_EQ(chart->chartView()->dataPoints().at(0).size(), 27u);
    // The grid shows the verdict: four lines from the edges when adequate, two centred lines when
    // not. A chart without samples has three, as the next test checks.
    EXPECT_EQ(chart->backgroundView()->numberOfLines(), 4);
    EXPECT_FALSE(chart->backgroundView()->centersLines());
    EXPECT_TRUE(unavailableLines().empty());
}

TEST_F(HeartRateChartTest, GridIsTheChartsDashedBackgroundViewAndTheYAxisLabelsItsLowestAndHighest) {
    auto chart = QYWorkoutDetailHeartRateChartView::initWithChartType(QYWorkoutDetailHeartRateChartTypeHeartRate);
    auto grid = kq::as<KVUIChartDashedBackgroundView>(chart->chartView()->backgroundView);
    ASSERT_TRUE(grid);
    // The chart's own accessor and the inner chart must share one grid object, or a change to the
    // line count would not reach the screen.
    EXPECT_EQ(grid, chart->backgroundView());
    EXPECT_EQ(grid->numberOfLines(), 3);
    EXPECT_EQ(grid->direction(), 1);
    EXPECT_EQ(grid->lineInsets.bottom, 2);
    EXPECT_EQ(grid->lineColor()->alpha(), 0.15);
    const KQClass* minMax = KQClass::named("KVUIChartMinMaxValueAxisDescriptor");
    // The class is found by its registered name and compared exactly, so a subclass would not
    // pass.
    ASSERT_TRUE(minMax);
    EXPECT_EQ(chart->chartView()->yAxisDescriptor()->objectClass(), minMax);
}

TEST_F(HeartRateChartTest, AdequacyAtBothBoundaries) {
    // 600 s: buckets of 6.25 s; 30 readings are 3.0 a minute, 29 are 2.9.
    struct Case {
        const char* name;
        int pairs, extra, outside;
        bool adequate;
        std::string logged;
    };
    // In ten minutes 25 + 5 readings are 3.0 a minute, which is enough, while 25 + 4 are 2.9. The
    // pair limit works the other way at its edge: exactly 24 pairs fail and 25 pass, so pairs must
    // exceed the limit while the rate may equal it.
    const Case cases[] = {
        {"25 pairs at 3.0", 25, 5, 0, true, ""},
        {"24 pairs", 24, 6, 0, false, "pairs with data: 24, mininum required: 24, readings/min: 3, minimum required: 3"},
        {"2.9 a minute", 25, 4, 0, false, "pairs with data: 25, mininum required: 24, readings/min: 2.9, minimum required: 3"},
        {"outside readings count per minute only", 25, 0, 5, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts its own log lines, so lines from the case before have to go first.
        log().clear();
        auto chart = QYWorkoutDetailHeartRateChartView::initWithChartType(QYWorkoutDetailHeartRateChartTypeHeartRate);
        auto samples = readings(6.25, c.pairs, c.extra);
        // These fall 100 seconds or more after the end at 600. They count towards the rate, 25 + 5
        // = 30, but get no bucket, so they add neither a pair nor a point.
        for (int o = 0; o < c.outside; ++o) samples.push_back(beat(150, 700 + o));
        chart->setHeartRateSamplesAverageHeartRateWorkout(samples, 120, workout(600));
        EXPECT_EQ(chart->hasAdequateDataForDisplay(), c.adequate);
        auto lines = unavailableLines();
        if (c.adequate) {
            // One point per filled bucket: the 25 odd ones, plus bucket 0 when there are extras.
            // Five extras still add one point, so the first case has 26.
            EXPECT_EQ(chart->heartRateChartPoints().size(), size_t(c.pairs + (c.extra ? 1 : 0)));
            for (const auto& point : chart->heartRateChartPoints()) EXPECT_LT(point.x, kStart + 600);
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(heartRateAxis(*chart)->averageHeartRate(), 120);
        } else {
            EXPECT_TRUE(chart->heartRateChartPoints().empty());
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, KQLogLevel::Error);
            EXPECT_NE(lines[0].publicText.find(c.logged), std::string::npos) << lines[0].publicText;
            EXPECT_EQ(chart->backgroundView()->numberOfLines(), 2);
            EXPECT_TRUE(chart->backgroundView()->centersLines());
            // An inadequate chart must not show an average, although 120 was passed in; the
            // sub-label stays in the list with empty text.
            EXPECT_FALSE(heartRateAxis(*chart)->averageHeartRate().has_value());
            EXPECT_EQ(chart->chartView()->xAxisSubLabels().at(0).text, "");
        }
    }
}

TEST_F(HeartRateChartTest, RecoverySpansTheDisplayIntervalFromTheTrimmedEndAndIsAlwaysAdequate) {
    auto chart = QYWorkoutDetailHeartRateChartView::initWithChartType(QYWorkoutDetailHeartRateChartTypeRecovery);
    // One reading a second after the trimmed end would fail both heart-rate limits; the recovery
    // type does not apply them and logs nothing.
    chart->setHeartRateSamplesAverageHeartRateWorkout({beat(150, 1001)}, std::nullopt, workout(1000));
    EXPECT_TRUE(chart->hasAdequateDataForDisplay());
    auto interval = chart->chartView()->dateInterval();
    ASSERT_TRUE(interval.has_value());
    // The interval starts at 1000, not at the real end of 1000.7, and its length is the fixed
    // display interval, whatever the workout's own length.
    EXPECT_EQ(interval->start, KQDate(kStart + 1000));
    EXPECT_EQ(interval->duration, kXJWorkoutHeartRateRecoveryDisplayInterval);
    EXPECT_EQ(chart->heartRateChartPoints().size(), 1u);
    EXPECT_TRUE(unavailableLines().empty());
    auto axis = std::dynamic_pointer_cast<QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor>(chart->chartView()->xAxisDescriptor());
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->recoveryHeartRateSamplesByMinute().size(), 1u);
}

TEST_F(HeartRateChartTest, SpacingIsAThirdInWholeSeconds) {
    auto chart = QYWorkoutDetailHeartRateChartView::initWithChartType(QYWorkoutDetailHeartRateChartTypeHeartRate);
    chart->setHeartRateSamplesAverageHeartRateWorkout(readings(10, 30, 30), 120, workout(1000));
    auto interval = *chart->chartView()->dateInterval();
    EXPECT_EQ(interval.start, KQDate(kStart));
    EXPECT_EQ(interval.duration, 1000);
    auto axis = heartRateAxis(*chart);
    // A third of 1000 s is 333.3, cut to 333 whole seconds, which is 5 minutes 33 seconds.
    KQDateComponents third;
    third.hour = 0, third.minute = 5, third.second = 33;
    EXPECT_EQ(axis->axisSpacing(), third);
    EXPECT_EQ(axis->subAxisSpacing(), third);
    EXPECT_EQ(axis->labelSpacing(), 333);
    // Labels fall at 0, 333, 666 and 999 s. Because the third is rounded down, the fourth still
    // fits inside the 1000 s.
    EXPECT_EQ(chart->chartView()->xAxisLabels().size(), 4u);
}

TEST_F(HeartRateChartTest, ZeroLengthWorkoutPlacesNothingAndStopsAtOneLabel) {
    auto chart = QYWorkoutDetailHeartRateChartView::initWithChartType(QYWorkoutDetailHeartRateChartTypeHeartRate);
    // The ends, 0.1 and 0.9, lie within the same second, so both trim to kStart and the length is
    // 0. Bucket length and rate would both divide by zero, so no reading is placed and the rate is
    // logged as 0 in spite of two readings.
    chart->setHeartRateSamplesAverageHeartRateWorkout({beat(120, 0.5), beat(121, 0.6)}, 120, workout(0, 0.1, 0.9));
    EXPECT_EQ(chart->chartView()->dateInterval()->duration, 0);
    EXPECT_FALSE(chart->hasAdequateDataForDisplay());
    EXPECT_TRUE(chart->heartRateChartPoints().empty());
    EXPECT_EQ(chart->backgroundView()->numberOfLines(), 2);
    EXPECT_TRUE(chart->backgroundView()->centersLines());
    auto lines = unavailableLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].publicText.find("pairs with data: 0, mininum required: 24, readings/min: 0, minimum required: 3"),
              std::string::npos)
        << lines[0].publicText;
    // A third of zero is zero, so stepping by it would not move forward; labelling has to stop
    // after the first label.
    EXPECT_EQ(chart->chartView()->xAxisLabels().size(), 1u);
}

TEST_F(HeartRateChartTest, AverageSubLabelAndItsCache) {
    auto axis = QYWorkoutDetailHeartRateChartHeartRateAxisDescriptor::init();
    axis->setAverageHeartRate(142);
    // This read matters beyond its check: it stores the empty label that the next steps find
    // again.
    EXPECT_EQ(axis->axisSubLabels().at(0).text, "");  // no minimum yet
    axis->setMinValueMaxValue(kStart, kStart + 600);
    EXPECT_EQ(axis->axisSubLabels().at(0).text, "");  // the cached empty label
    // Setting the minimum and maximum does not drop the stored label, so a caller has to
    // invalidate before the average can appear.
    axis->invalidateCaches();
    auto labels = axis->axisSubLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].value, kStart);
    EXPECT_EQ(labels[0].text, manager->beatsPerMinuteStringWithBeatsPerMinute(142) + " AVG");
    axis->setAverageHeartRate(150);
    // A new average drops the label by itself, with no call to invalidateCaches; so does a new
    // sub-axis spacing, below.
    EXPECT_FALSE(axis->hasCachedAverageHeartRateLabel());
    EXPECT_EQ(axis->axisSubLabels().at(0).text, manager->beatsPerMinuteStringWithBeatsPerMinute(150) + " AVG");
    axis->setSubAxisSpacing({});
    EXPECT_FALSE(axis->hasCachedAverageHeartRateLabel());
    axis->setAverageHeartRate(std::nullopt);
    // Without an average there is still one label, with empty text, so the list does not change
    // size.
    EXPECT_EQ(axis->axisSubLabels().at(0).text, "");
}

TEST_F(HeartRateChartTest, RecoveryLabelsAndHeartRateSubLabels) {
    auto axis = QYWorkoutDetailHeartRateChartHeartRateRecoveryAxisDescriptor::init();
    EXPECT_TRUE(axis->axisLabels().empty());
    EXPECT_TRUE(axis->axisSubLabels().empty());
    // The two reads above ran without a range and found nothing; clearing here keeps those empty
    // results from being reused once the range is set.
    axis->invalidateCaches();
    double end = kStart + 1000;
    axis->setMinValueMaxValue(end, end + kXJWorkoutHeartRateRecoveryDisplayInterval);
    axis->setAxisSpacing({});
    // Offsets are from the start and the workout ends at 1000, so the readings are 5 s and 130 s
    // into recovery. They belong to minutes 0 and 2, and minute 1 stays without a reading.
    axis->setRecoveryHeartRateSamples({beat(160, 1000 + 5), beat(120, 1000 + 130)});

    auto labels = axis->axisLabels();
    ASSERT_EQ(labels.size(), size_t(kXJWorkoutHeartRateRecoveryIntervalInMinutes));
    EXPECT_EQ(labels[0].value, end);
    // The first label is the clock time of the workout's end; the later ones count minutes from
    // it, such as "1 MIN" at 60 s.
    EXPECT_EQ(labels[0].text, axis->_stringFromDateWithTimeIntervalTextStyleForceAMPM(KQDate(end), 0, 2, true));
    for (int64_t i = 1; i < kXJWorkoutHeartRateRecoveryIntervalInMinutes; ++i) {
        EXPECT_EQ(labels[size_t(i)].value, end + 60 * double(i));
        EXPECT_EQ(labels[size_t(i)].text, std::to_string(i) + " MIN");
    }
    auto subLabels = axis->axisSubLabels();
    ASSERT_EQ(subLabels.size(), size_t(kXJWorkoutHeartRateRecoveryIntervalInMinutes));
    EXPECT_EQ(subLabels[0].text, manager->heartRateStringWithBeatsPerMinute(160));
    // A minute without a reading keeps its place with empty text, so sub-labels stay lined up with
    // the labels above them.
    EXPECT_EQ(subLabels[1].text, "");
    EXPECT_EQ(subLabels[2].text, manager->heartRateStringWithBeatsPerMinute(120));

    EXPECT_TRUE(axis->hasCachedLabels());
    axis->setRecoveryHeartRateSamples({});
    // New samples change only the rates, so the minute labels stay cached; a new axis spacing is
    // what drops those.
    EXPECT_FALSE(axis->hasCachedSubLabels());
    EXPECT_TRUE(axis->hasCachedLabels());
    axis->setAxisSpacing({});
    EXPECT_FALSE(axis->hasCachedLabels());
    // With the samples gone, minute 0 no longer shows 160, which proves that the sub-labels were
    // rebuilt.
    EXPECT_EQ(axis->axisSubLabels()[0].text, "");
}

}  // namespace
