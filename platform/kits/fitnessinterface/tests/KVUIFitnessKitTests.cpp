// The fitness interface framework's services: units and their change
// notification, the recorded formatting calls, metric colours, the random
// text of a prefix, right-to-left flips, statistics and charts as data.

#include <gtest/gtest.h>

#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/fitnessinterface/KVUIChart.h"
#include "platform/kits/fitnessinterface/KVUIChartBars.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Fixture with a unit manager that has no health store and a formatter built on it. The order of
// the two members matters: they are initialised as declared, and the formatter's initialiser uses
// units.
class FitnessKitTest : public KQTestEnvironment {
protected:
    std::shared_ptr<KVUIUnitManager> units = KVUIUnitManager::initWithHealthStore(nullptr);
    std::shared_ptr<KVUIFormattingManager> formatting = KVUIFormattingManager::initWithUnitManager(units);
};

TEST_F(FitnessKitTest, AUnitChangePostsItsNotificationOnce) {
    int posts = 0;
    KQNotificationCenter::defaultCenter().addObserverForName(kKVUIFitnessUnitPreferencesDidChangeNotification, nullptr, nullptr,
                                                             [&](const KQNotification&) { ++posts; });
    units->setUserDistanceUnitForDistanceType(XJUnit::meterUnitWithMetricPrefixKilo(), KVUIDistanceType::WalkingRunning);
    EXPECT_EQ(posts, 1);
    // Setting the unit already in force is no change, so the count must stay at 1.
    units->setUserDistanceUnitForDistanceType(XJUnit::meterUnitWithMetricPrefixKilo(), KVUIDistanceType::WalkingRunning);
    EXPECT_EQ(posts, 1);
    units->setUserActiveEnergyBurnedUnit(XJUnit::largeCalorieUnit());
    EXPECT_EQ(posts, 2);
    // A newly made manager already reads km, so the preference is kept outside the manager that
    // set it.
    EXPECT_EQ(KVUIUnitManager::initWithHealthStore(nullptr)->userDistanceUnitForDistanceType(KVUIDistanceType::WalkingRunning)->unitString(),
              "km");
}

TEST_F(FitnessKitTest, DistancesReadInTheUsersUnit) {
    // 1609.344 m is exactly one mile, the unit in force here before anything is set.
    EXPECT_EQ(units->userDistanceInUserUnitForDistanceInMeters(1609.344, KVUIDistanceType::WalkingRunning), 1.0);
    EXPECT_EQ(units->userDistanceUnitForDistanceType(KVUIDistanceType::Swimming)->unitString(), "yd");
    // Units are kept per distance type, so swimming can move from yards to metres on its own,
    // after which 50 m reads as 50.
    units->setUserDistanceUnitForDistanceType(XJUnit::meterUnit(), KVUIDistanceType::Swimming);
    EXPECT_DOUBLE_EQ(units->userDistanceInUserUnitForDistanceInMeters(50, KVUIDistanceType::Swimming), 50);
}

TEST_F(FitnessKitTest, FormattingIsDeterministicAndEveryCallIsRecorded) {
    struct Case {
        std::string text, expected;
    };
    // Building this table makes the formatting calls, in order from top to bottom, which the
    // checks on the recorded calls rely on. Format 1 leaves out the hours below one hour, while
    // format 3 keeps them. The pace is time per mile: 483 s over one mile is 8 minutes and 3
    // seconds, and no distance gives dashes instead of a division by zero.
    const Case cases[] = {
        {formatting->stringWithDurationDurationFormat(65, 1), "1:05"},
        {formatting->stringWithDurationDurationFormat(3725, 1), "1:02:05"},
        {formatting->stringWithDurationDurationFormat(65, 3), "0:01:05"},
        {formatting->stringWithDurationDurationFormat(1500, 4), "25 min"},
        {formatting->stringWithDistanceOverDurationPaceFormat(1609.344, 483, 1, KVUIDistanceType::WalkingRunning), "8'03\""},
        {formatting->stringWithDistanceOverDurationPaceFormat(0, 483, 1, KVUIDistanceType::WalkingRunning), "--"},
        {formatting->percentStringWithNumber(0.456), "46%"},
        {formatting->heartRateStringWithBeatsPerMinute(141.6), "142 BPM"},
        {formatting->localizedShortUnitStringForDistanceType(KVUIDistanceType::Cycling), "MI"},
        {KVUIFormattingManager::stringWithNumberDecimalPrecision(2.54, 1), "2.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
    auto calls = KVUITesting::formattingCalls();
    ASSERT_FALSE(calls.empty());
    // Arguments are recorded as text, so numbers are compared as they were written out: 65 and not
    // 65.0. A row added at either end of the table changes which call is expected here.
    EXPECT_EQ(calls[0], (KVUITesting::FormattingCall{"stringWithDuration:durationFormat:", {"65", "1"}}));
    EXPECT_EQ(calls.back(), (KVUITesting::FormattingCall{"stringWithNumber:decimalPrecision:", {"2.54", "1"}}));
}

TEST_F(FitnessKitTest, EachMetricColourSetHasItsOwnTextColour) {
    const std::shared_ptr<const KVUIMetricColors> sets[] = {
        KVUIMetricColors::energyColors(),      KVUIMetricColors::briskColors(),     KVUIMetricColors::sedentaryColors(),
        KVUIMetricColors::distanceColors(),    KVUIMetricColors::paceColors(),      KVUIMetricColors::elapsedTimeColors(),
        KVUIMetricColors::heartRateColors(),   KVUIMetricColors::keyColors()};
    for (size_t a = 0; a < std::size(sets); ++a)
        for (size_t b = a + 1; b < std::size(sets); ++b) EXPECT_FALSE(sets[a]->nonGradientTextColor()->isEqual(*sets[b]->nonGradientTextColor()));
    // These compare shared pointers, not colours, so the same object must come back on every call.
    EXPECT_EQ(KVUIMetricColors::metricColorsForGoalType(3), KVUIMetricColors::energyColors());
    // 9 stands for a goal type without colours of its own, which falls back to the key colours.
    EXPECT_EQ(KVUIMetricColors::metricColorsForGoalType(9), KVUIMetricColors::keyColors());
}

TEST_F(FitnessKitTest, TheRandomStringPicksOnlyThePrefixsNumberedVariantsAndRepeatsUnderASeed) {
    writeFile(std::string(KVUIBundlePath) + "/Bundle.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict></dict></plist>");
    // Three keys are valid variants and two are decoys: OTHER_1 has a number but another prefix,
    // and CHEER_LOUDLY has the prefix but no number.
    writeFile(std::string(KVUIBundlePath) + "/en.lang/Quotes.strings",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
              "<key>CHEER_1</key><string>One</string><key>CHEER_2</key><string>Two</string>"
              "<key>CHEER_3</key><string>Three</string><key>OTHER_1</key><string>Nope</string>"
              "<key>CHEER_LOUDLY</key><string>Not a variant</string>"
              "</dict></plist>");
    // Twelve draws from three variants make a sequence long enough that an equal second run is
    // unlikely to be chance.
    auto run = [] {
        std::vector<std::string> picked;
        for (int k = 0; k < 12; ++k) picked.push_back(KVUIRandomStringForPrefix("CHEER_", "Quotes"));
        return picked;
    };
    KVUITesting::setRandomSeed(7);
    auto first = run();
    for (const auto& text : first) EXPECT_TRUE(text == "One" || text == "Two" || text == "Three") << text;
    // Each draw moves the generator on, so the seed has to be set again for the second run to
    // start from the same point.
    KVUITesting::setRandomSeed(7);
    EXPECT_EQ(run(), first);
    EXPECT_EQ(KVUIRandomStringForPrefix("MISSING_", "Quotes"), "");
}

TEST_F(FitnessKitTest, FlipsMirrorOnlyInRightToLeft) {
    GRRect frame{10, 4, 30, 20};
    EXPECT_EQ(KVUIFlipFrameRightToLeftIfNeeded(frame, 100).origin.x, 10);
    // The same frame is flipped again after the change of locale, so the direction is looked up at
    // the time of the call.
    KQIntlTesting::setCurrentLocaleIdentifier("ar_EG");
    EXPECT_TRUE(KVUILocaleIsRightToLeft());
    GRRect flipped = KVUIFlipFrameRightToLeftIfNeeded(frame, 100);
    // The gap on the left becomes the gap on the right: 100 - 10 - 30 = 60. The vertical position
    // is untouched.
    EXPECT_EQ(flipped.origin.x, 60);
    EXPECT_EQ(flipped.origin.y, 4);
}

TEST_F(FitnessKitTest, SmallAnswers) {
    // Of the three values tried only 2 counts as a wheelchair user, so a plain non-zero test would
    // wrongly accept 1.
    EXPECT_TRUE(KVUIIsWheelchairUserForWheelchairUse(2));
    EXPECT_FALSE(KVUIIsWheelchairUserForWheelchairUse(1));
    EXPECT_FALSE(KVUIIsWheelchairUserForWheelchairUse(0));
    auto slash = KVUINumericDisplayFontWithShortSlashOfSize(30)->features();
    EXPECT_NE(std::find(slash.begin(), slash.end(), KVUIShortSlashFeature), slash.end());
    EXPECT_EQ(KVUILightRoundedDisplayFontOfSize(45)->weight(), UXFontWeight::Light);
    EXPECT_EQ(KVUIDateFormattingUtilities::todayOrLongDateStringForDate(KQDate::now()), "Today");
    // The zone decides which calendar day an instant falls on, so it is fixed before texts with a
    // weekday are compared. The last check goes one day back, across the turn of the year.
    KQIntlTesting::setSystemTimeZoneName("UTC");
    EXPECT_EQ(KVUIDateFormattingUtilities::dayNameWithShortMonthStringForDate(KQDate::now().dateByAddingTimeInterval(4 * 86400)),
              "Monday, Jan 5");
    EXPECT_EQ(KVUIDateFormattingUtilities::todayOrLongDateStringForDate(KQDate::now().dateByAddingTimeInterval(-86400)),
              "Wednesday, December 31, 2025");
}

TEST_F(FitnessKitTest, StatisticsCountAndSumTheirWorkouts) {
    auto empty = KVUIWorkoutStatistics::initWithWorkouts({});
    EXPECT_EQ(empty->workoutCount(), 0u);
    EXPECT_EQ(empty->formattedWorkoutCount(), "0");
    EXPECT_FALSE(empty->startOfMonth());
    KQIntlTesting::setSystemTimeZoneName("UTC");
    KQDate end = KQDate::now().dateByAddingTimeInterval(10 * 86400);
    auto run = XJWorkout::workoutWithActivityTypeStartDateEndDate(
        37, end.dateByAddingTimeInterval(-1800), end, {},
        {nullptr, XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnitWithMetricPrefixKilo(), 5), nullptr, std::nullopt});
    // The same workout is passed twice and counts twice, as nothing removes duplicates: 2 * 5 km =
    // 10000 m and 2 * 1800 s = 3600 s.
    auto stats = KVUIWorkoutStatistics::initWithWorkouts({run, run});
    EXPECT_EQ(stats->workoutCount(), 2u);
    EXPECT_DOUBLE_EQ(stats->totalDistanceInMeters(), 10000);
    EXPECT_DOUBLE_EQ(stats->totalDuration(), 3600);
    // The runs end ten days after the test clock's now, and their month starts exactly at now only
    // because that clock stands at the start of a month in UTC.
    EXPECT_EQ(stats->startOfMonth(), KQDate::now());
}

// Data source with a plain series at index 0 and floating bars after it. It counts the requests
// for the number of series, which the test uses as a count of reloads.
struct TwoSeries : KVUIChartViewDataSource {
    int asked = 0;
    int64_t numberOfSeriesInChartView(KVUIChartView&) override {
        ++asked;
        return 2;
    }
    std::shared_ptr<KVUIChartSeries> chartViewSeriesAtIndex(KVUIChartView&, int64_t index) override {
        if (index == 0) return KVUIChartSeries::init();
        auto bars = KVUIChartFloatingBarSeries::init();
        bars->setBars({{0, 90, 150}, {60, 95, 160}});
        return bars;
    }
};

TEST_F(FitnessKitTest, AChartAsksItsDataSourceOnReload) {
    auto chart = KVUIChartView::initWithFrame({0, 0, 300, 150});
    auto source = std::make_shared<TwoSeries>();
    chart->setDataSource(source);
    // Setting the data source asks it nothing; the series are fetched only by reload().
    EXPECT_EQ(source->asked, 0);
    chart->reload();
    EXPECT_EQ(source->asked, 1);
    ASSERT_EQ(chart->series().size(), 2u);
    // The type at index 1 shows that the chart keeps the order of the data source's indices.
    EXPECT_TRUE(kq::as<KVUIChartFloatingBarSeries>(chart->series()[1]));
    chart->reload();
    EXPECT_EQ(source->asked, 2);
    // A second reload replaces the series; if it appended them there would be 4.
    EXPECT_EQ(chart->series().size(), 2u);
}

TEST_F(FitnessKitTest, TimeAxesLayLabelsAtTheirSpacingFromTheMinimum) {
    struct Case {
        const char* name;
        double min, max, spacing;
        std::vector<double> values;
    };
    // Labels start at the minimum and go up by the spacing for as long as they do not pass the
    // maximum, which may itself carry a label: 1300 + 600 = 1900. A spacing of zero or less could
    // never reach the maximum, so only the minimum is labelled.
    const Case cases[] = {
        {"every ten minutes", 100, 1900, 600, {100, 700, 1300, 1900}},
        {"zero spacing", 100, 1900, 0, {100}},
        {"negative spacing", 100, 1900, -5, {100}},
        {"range shorter than a step", 0, 30, 600, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto axis = KVUIChartTimeAxisDescriptor::init();
        axis->setMinValueMaxValue(c.min, c.max);
        axis->setLabelSpacing(c.spacing);
        std::vector<double> values;
        for (const auto& label : axis->axisLabels()) values.push_back(label.value);
        EXPECT_EQ(values, c.values);
    }
    auto axis = KVUIChartTimeAxisDescriptor::init();
    axis->setMinValueMaxValue(0, 3600);
    axis->setLabelSpacing(1800);
    // Labels lie at 0, 1800 and 3600, and the middle one reads as hours and minutes: 1800 s is
    // 0:30.
    EXPECT_EQ(axis->axisLabels()[1].text, "0:30");
    axis->setDateAnchorRule(KVUIChartDateAnchorRule{KQDate(0), 1000});
    axis->setMinValueMaxValue(1500, 3600);
    // With the anchor rule, labels fall on steps of 1000 counted from the anchor and not from the
    // minimum, giving 2000 and 3000 between 1500 and 3600. Steps of 1800 from the minimum would
    // also give two labels, 1500 and 3300, so the value of the first one must be checked as well.
    EXPECT_EQ(axis->axisLabels().size(), 2u);
    EXPECT_EQ(axis->axisLabels()[0].value, 2000);

    auto range = KVUIChartMinMaxValueAxisDescriptor::init();
    range->setMinValueMaxValue(92, 171);
    // This axis labels just its two ends, whatever lies between them.
    EXPECT_EQ(range->axisLabels(), (std::vector<KVUIChartAxisLabel>{{92, "92"}, {171, "171"}}));
    auto grid = KVUIChartDashedBackgroundView::initWithNumberOfLinesDirectionLineColorLineType(3, 1, nullptr, 0);
    // Without centring, the outer lines sit on the edges, so 3 lines leave 2 equal gaps.
    EXPECT_EQ(grid->lineFractions(), (std::vector<double>{0, 0.5, 1}));
    grid->setCentersLines(true);
    grid->setNumberOfLines(2);
    // Centred lines keep off the edges: 2 lines cut the space into 3 equal parts.
    EXPECT_EQ(grid->lineFractions(), (std::vector<double>{1.0 / 3, 2.0 / 3}));
}

}  // namespace
