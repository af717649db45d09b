// The chart experiments screen: its one chart row, the heartbeat-sequence
// parser, and the process-wide sample indices and overlay flag.

#include <gtest/gtest.h>

#include "health/Internal/QVChartExperimentsViewController.h"
#include "health/InteractiveCharts/QVInteractiveChartHeartRateViewController.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "platform/kits/healthinterface/charts/XJHealthChartFactory.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXTabBarController.h"

namespace {

// Sections share their sample indices and overlay flag across the process, so the fixture resets
// them before each test. It also holds the current screen, so that a test can reach the table and
// the section together.
class QVChartExperimentsTest : public QVInteractiveChartTest {
protected:
    void SetUp() override {
        QVInteractiveChartTest::SetUp();
        // Without this, updates made by one test would carry over into the next, and the expected
        // indices would depend on the order in which the tests run.
        QVChartExperimentsChartSection::_resetSharedState();
    }
    // Makes a new screen on each call, lays it out so that its table is loaded, and returns the
    // first section. A second call replaces the screen member, so a test that needs the earlier
    // section must hold its own pointer, as the one for shared indices does. The cast gives null
    // for a section of another type.
    std::shared_ptr<QVChartExperimentsChartSection> loadedSection() {
        screen = QVChartExperimentsViewController::initWithStyleProfile(UXTableViewStyle::Grouped, profile);
        layOut(*screen, {375, 800});
        return kq::as<QVChartExperimentsChartSection>(screen->tableSections()->at(0));
    }
    std::shared_ptr<QVChartExperimentsViewController> screen;
};

TEST_F(QVChartExperimentsTest, TheScreenHasOneSectionWithTheBodyMassChartRow) {
    auto section = loadedSection();
    ASSERT_TRUE(section);
    EXPECT_EQ(screen->navigationItem()->title(), "Chart Testing");
    EXPECT_EQ(screen->tabBarItem()->tag(), 42);
    EXPECT_EQ(screen->tableView()->contentInset().top, 20);
    EXPECT_EQ(section->titleForHeader(), "Sample Audiograms");
    ASSERT_EQ(section->numberOfRows(), 1u);
    auto cell = kq::as<XJViewTableViewCell>(section->cellForRowTable(0, *screen->tableView()));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "ChartExperimentReuseIdentifier");
    // The cell shows the controller's own view, not a copy, and that controller is a child of the
    // screen, not of the section.
    EXPECT_EQ(cell->hostedView(), section->viewControllers[0]->view());
    EXPECT_EQ(cell->selectionStyle(), UXTableViewCellSelectionStyle::None);
    EXPECT_EQ(section->viewControllers[0]->parentViewController(), screen);
}

TEST_F(QVChartExperimentsTest, TheBodyMassRowChartsTheStoredWeightsOfItsRangeOnly) {
    using S = QVChartExperimentsChartSection;
    // The range is 2 days, 18 hours and 15 minutes long: more than a day but less than a week,
    // which is why the week scope is expected below.
    const auto start = *S::_localDateFromString("2017-07-15@14:00:00"), end = *S::_localDateFromString("2017-07-18@08:15:00");
    const auto mass = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBodyMass);
    std::vector<XJObjectRef> weights;
    // Two of the five weights lie one minute outside the range, and two lie exactly on its ends.
    // The values 90 and 91 are far from the others, so a stray one would be easy to recognise.
    for (const auto& [at, kg] : {std::pair{start.dateByAddingTimeInterval(-60), 90.0}, {start, 71.0}, {start.dateByAddingTimeInterval(86400), 70.5},
                                 {end, 70.0}, {end.dateByAddingTimeInterval(60), 91.0}})
        weights.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            mass, XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kg"), kg), at, at));
    // The weights must be stored before the screen is made, and running until idle lets the save
    // finish, so the chart finds them when it loads.
    store->saveObjectsWithCompletion(weights, nullptr);
    runUntilIdle();

    auto section = loadedSection();
    ASSERT_EQ(section->viewControllers.size(), 1u);
    auto chart = kq::as<XJHealthChartViewController>(section->viewControllers[0]);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->displayType()->sampleType()->identifier(), XJQuantityTypeIdentifierBodyMass);
    EXPECT_EQ(chart->dateZoom(), XJTimeScopeWeek) << "three days fit a week";
    const auto graph = chart->graphView();
    ASSERT_TRUE(graph->effectiveAxisRange());
    EXPECT_EQ(graph->effectiveAxisRange()->minValue().dateValue(), start);
    EXPECT_EQ(graph->effectiveVisibleRangeActive()->maxValue().dateValue(), end);
    EXPECT_EQ(graph->frame().size.height, 400);
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath({0, 0}).size.height, 400) << "the row is as tall as the chart's minimum";
    // The chart itself supplies the graph with its series: exactly one, in a single stack.
    EXPECT_EQ(chart->graphViewGraphSeriesForZoomStackOffset(*graph, XJTimeScopeWeek, 0), std::vector<XJGraphSeriesRef>{chart->series()});
    EXPECT_EQ(chart->stackCountForGraphView(*graph), 1);

    const auto& source = chart->series()->dataSource();
    const double from = start.timeIntervalSinceReferenceDate(), to = end.timeIntervalSinceReferenceDate();
    // The result of this first request is not used. It starts the loading, and running until idle
    // lets that finish, so the same request afterwards returns the stored weights.
    source->chartPointsFromXToXZoom(from, to, XJTimeScopeWeek);
    runUntilIdle();
    const auto points = source->chartPointsFromXToXZoom(from, to, XJTimeScopeWeek);
    ASSERT_EQ(points.size(), 3u) << "both ends in, the weights just outside left out";
    // In the user's unit, pounds by default.
    const double kilograms[] = {71, 70.5, 70};
    // One pound is 0.45359237 kg, so the chart's value is converted back before comparing: 71 kg
    // is charted as about 156.5 pounds.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(points[i]->yValue().doubleValue() * 0.45359237, kilograms[i], 1e-9) << i;
}

TEST_F(QVChartExperimentsTest, TheChartFactoryMakesNoChartForATypeItCannotChartOrARangeWithoutDates) {
    auto factory = XJHealthChartFactory::initWithHealthStore(store);
    const auto days = QVTestDateRange(kNow - 86400, kNow);
    // Shows that the factory does make a chart for this store and range, so each null below is due
    // to the one argument that differs.
    EXPECT_TRUE(factory->chartForTypeIdentifierDateRangeMinimumSize(XJQuantityTypeIdentifierBodyMass, days, {1, 1}));
    EXPECT_FALSE(factory->chartForTypeIdentifierDateRangeMinimumSize("NoSuchType", days, {1, 1}));
    // A date of birth is a known type, but it is a fixed characteristic without samples over time,
    // so there is nothing to chart.
    EXPECT_FALSE(factory->chartForTypeIdentifierDateRangeMinimumSize(XJCharacteristicTypeIdentifierDateOfBirth, days, {1, 1}));
    // A value range can hold plain numbers too. The limits 0 and 1 are not dates and must be
    // refused, not read as times.
    EXPECT_FALSE(factory->chartForTypeIdentifierDateRangeMinimumSize(
        XJQuantityTypeIdentifierBodyMass, XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0.0), KQValue(1.0)), {1, 1}));
    EXPECT_FALSE(factory->chartForTypeIdentifierDateRangeMinimumSize(XJQuantityTypeIdentifierBodyMass, nullptr, {1, 1}));
    using C = XJHealthChartViewController;
    // Each scope includes its own upper limit: 3600 seconds is still an hour and 3601 is a day.
    // Likewise 7 days is a week but 8 is a month, and 31 days is a month but 32 is a year.
    const struct { double seconds; XJTimeScope scope; } spans[] = {
        {3600, XJTimeScopeHour}, {3601, XJTimeScopeDay}, {86400, XJTimeScopeDay}, {7 * 86400, XJTimeScopeWeek},
        {8 * 86400, XJTimeScopeMonth}, {31 * 86400, XJTimeScopeMonth}, {32 * 86400, XJTimeScopeYear},
    };
    for (const auto& span : spans) EXPECT_EQ(C::timeScopeForDateRange(*QVTestDateRange(kNow - span.seconds, kNow)), span.scope) << span.seconds;
}

TEST_F(QVChartExperimentsTest, HeartbeatTextsParseInPairsAndGapsStartSections) {
    using S = QVChartExperimentsChartSection;
    // A text is a list of time and rate pairs, and a "!" marks a gap that starts a new section.
    // "1.0 60 2.0" has an odd number of fields, so the whole text gives no points, not just the
    // unfinished pair. The last case shows that a "!" in front of a rate starts a section as well.
    const struct { const char* text; size_t points; size_t sections; } cases[] = {
        {"1.0 60 2.0", 0, 0}, {"", 0, 0}, {"1 60 2 61", 2, 1}, {"!1 60 2 61 !5 62", 3, 2}, {"1 60 2 !61 3 62", 3, 2},
    };
    for (const auto& c : cases) {
        auto data = S::_buildHeartSequenceDataFromString(c.text);
        EXPECT_EQ(data->pointCount(), c.points) << c.text;
        EXPECT_EQ(data->sections().size(), c.sections) << c.text;
    }
    // A section's key is the number of gaps met so far. Here the first gap comes before any beat,
    // so there is no section 0: the beats at 1 s and 2 s are in section 1 and the beat at 5 s is
    // in section 2.
    auto gapFirst = S::_buildHeartSequenceDataFromString("!1 60 2 61 !5 62");
    EXPECT_EQ(gapFirst->sections().begin()->first, 1) << "a gap before the first beat puts it in section 1";
    EXPECT_EQ(gapFirst->sections().at(1).size(), 2u);
    // This sample has a single gap, so it splits into the beats before it and those after it.
    auto excerpt = S::_buildHeartSequenceDataFromString(S::sampleTableA()[4]);
    EXPECT_EQ(excerpt->sections().size(), 2u);
    // The second table repeats its first entry at index 8, so equal entries there are expected.
    EXPECT_EQ(S::sampleTableB()[8], S::sampleTableB()[0]);
    EXPECT_EQ(S::sampleTableA().size(), 8u);
    EXPECT_EQ(S::sampleTableB().size(), 10u);
    // The date and the time must be joined by "@". With a space the parse gives no date, so
    // callers have to test the result before they use it.
    EXPECT_FALSE(S::_localDateFromString("2017-07-15 14:00:00"));
    EXPECT_TRUE(S::_localDateFromString("2017-07-15@14:00:00"));
}

// Each sample is about a minute of beats: 20 to 96 of them, times rising from about 1 s to about 60 s, rates 25 to 140, 0 to 7 gaps.
TEST_F(QVChartExperimentsTest, EverySampleIsAboutAMinuteOfBeatsWithFewGaps) {
    using S = QVChartExperimentsChartSection;
    std::vector<std::string> samples = S::sampleTableA();
    samples.insert(samples.end(), S::sampleTableB().begin(), S::sampleTableB().end());
    for (size_t i = 0; i < samples.size(); ++i) {
        // The two tables are checked as one list, with the eight entries of table A first. The
        // trace turns the position back into a table and an index, so position 8 is reported as "B
        // 0".
        SCOPED_TRACE(i < 8 ? "A " + std::to_string(i) : "B " + std::to_string(i - 8));
        auto data = S::_buildHeartSequenceDataFromString(samples[i]);
        EXPECT_GE(data->pointCount(), 20u);
        EXPECT_LE(data->pointCount(), 96u);
        ASSERT_FALSE(data->sections().empty());
        // Keys count gaps, so the last key is the number of gaps in the sample.
        EXPECT_LE(data->sections().rbegin()->first, 7) << "gaps";
        // Times are above zero, so -1 can mark that no beat has been seen yet. Both variables live
        // outside the loop over sections, so the times must keep rising across a gap and not only
        // within a section.
        double last = 0, first = -1;
        for (const auto& [section, points] : data->sections())
            for (const auto& point : points) {
                EXPECT_GT(point->timeInterval(), last) << "times rise";
                if (first < 0) first = point->timeInterval();
                last = point->timeInterval();
                EXPECT_GE(point->beatsPerMinute(), 25);
                EXPECT_LE(point->beatsPerMinute(), 140);
            }
        EXPECT_LT(first, 3);
        EXPECT_GT(last, 55);
        EXPECT_LE(last, 61);
    }
    // Searching backwards from position 0 can only match at the start of the text, so this tests
    // for a prefix.
    EXPECT_EQ(S::sampleTableA()[0].rfind("1.018 110.7 1.728 84.51 2.436 84.75 ", 0), 0u);
    // The gap mark stands where the beats break off: the time jumps from 15.84 s to 20.04 s, while
    // the beats around it are about a second apart.
    EXPECT_NE(S::sampleTableA()[4].find("14.78 51.55 15.84 56.44 !20.04 58.2 21.31 47.39"), std::string::npos);
}

TEST_F(QVChartExperimentsTest, TheTablesWrapAndTwoSectionsShareIndicesAndTheFlag) {
    auto first = loadedSection();
    first->heartbeatSequenceForUpdate = XJHeartbeatSequenceChartViewController::init();
    // Each update moves both indices on by one. Table A has 8 entries, so its index wraps to 0,
    // while table B has 10 and stands at 8.
    for (int i = 0; i < 8; ++i) first->updateTachogram(nullptr);
    EXPECT_EQ(QVChartExperimentsChartSection::sampleIndexA(), 0);
    EXPECT_EQ(QVChartExperimentsChartSection::sampleIndexB(), 8);
    // Each update adds two sequences and keeps the earlier ones: 8 * 2 = 16.
    ASSERT_EQ(first->heartbeatSequenceForUpdate->sequences().size(), 16u);
    EXPECT_EQ(first->heartbeatSequenceForUpdate->sequences()[0].lineWidth, 5);
    EXPECT_FALSE(first->heartbeatSequenceForUpdate->sequences()[1].annotate);

    first->heartRateController = QVInteractiveChartHeartRateViewController::initWithProfileInitialXValue(profile, {});
    layOut(*first->heartRateController, {375, 400});
    first->updateHeartRate(nullptr);
    EXPECT_TRUE(first->heartRateController->overlayDisplayType()) << "context 3 first";
    // The second section is a new object on a new screen, yet it carries on from the flag as the
    // first section left it.
    auto second = loadedSection();
    second->heartRateController = QVInteractiveChartHeartRateViewController::initWithProfileInitialXValue(profile, {});
    layOut(*second->heartRateController, {375, 400});
    second->updateHeartRate(nullptr);
    EXPECT_FALSE(second->heartRateController->overlayDisplayType()) << "the shared flag sends context 0";
    // The second update leaves the flag true again, the state in which an update shows the
    // overlay.
    EXPECT_TRUE(QVChartExperimentsChartSection::overlayFlag());
}

}  // namespace
