// The activity query test: its log lines over the provider's summaries and the
// hour-by-hour merge of move, exercise and stand statistics.

#include <gtest/gtest.h>

#include "health/Internal/QVActivityQueryTestController.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/log/KQLogTesting.h"

namespace {

class QVActivityQueryTest : public QVInteractiveChartTest {
protected:
    static std::shared_ptr<KQGregorianCalendar> utc() {
        return KQGregorianCalendar::calendarWithTimeZone(KQTimeZone::timeZoneWithName("UTC"));
    }
    void seedDay(int64_t year, int64_t month, int64_t day) {
        XJActivitySummary::Values values;
        values.dateComponents = {year, month, day};
        values.activeEnergyBurned = XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kcal"), 420);
        store->saveObjectsWithCompletion({XJActivitySummary::activitySummaryWithValues(values)}, [](bool, KQErrorRef) {});
        runUntilIdle();
    }
};

TEST_F(QVActivityQueryTest, ASecondRunReusesTheProviderAndItsOneObserverLogsEachUpdateOnce) {
    seedDay(2025, 12, 30);  // two days before the tests' now
    auto test = QVActivityQueryTestController::initWithProfile(profile);
    EXPECT_EQ(test->provider(), nullptr);
    test->runTest();
    runUntilIdle();
    const auto provider = test->provider();
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(log().contains("activityQuery: summary for 2025/12/30/00")) << ::testing::PrintToString(log().texts());
    EXPECT_TRUE(log().contains("activityQuery: activeEnergyBurned = {420 kcal}"));
    EXPECT_TRUE(log().contains("activityQuery: orvaneExericseTimeGoal = {0 }")) << "the title as written, a missing goal as zero";
    for (const auto& line : log().lines())
        if (line.fullText.starts_with("activityQuery: activeEnergyBurned ")) EXPECT_EQ(line.publicText, "activityQuery: <private>") << "health data";

    test->runTest();
    EXPECT_EQ(test->provider(), provider);
    log().clear();
    provider->_setHourlyActivitySummaries({});
    runUntilIdle();
    EXPECT_EQ(log().count("activityQuery: summary for"), 1u) << "one observer, one trial query";
}

TEST_F(QVActivityQueryTest, NothingInTheRangeLogsNoSummaryButTheRangeCountLineStillShowsZero) {
    auto test = QVActivityQueryTestController::initWithProfile(profile);
    test->runTest();
    runUntilIdle();
    test->_logDataFromAllTimeScopes();
    EXPECT_EQ(log().count("activityQuery: summary for"), 0u);
    EXPECT_EQ(log().count(" has 0 entries"), 1u) << ::testing::PrintToString(log().texts());
    EXPECT_EQ(log().count("activityQuery: Date range "), 1u);
}

TEST_F(QVActivityQueryTest, TheHourlyMergeMatchesOnlyOnTheHourGridAndCountsAStoodHourByState) {
    const auto calendar = utc();
    const KQDate t0(kNow);
    const auto at = [&](double hours) { return KQDate(kNow + hours * 3600); };
    const std::vector<QVActivityHourValue> move = {{at(0), 30}, {at(1), 12}};
    // Half past blocks the exercise item after it.
    const std::vector<QVActivityHourValue> exercise = {{at(0.5), 5}, {at(2), 9}};
    const std::vector<QVActivityStandHour> stand = {{at(1).timeIntervalSinceReferenceDate(), 0}, {at(3).timeIntervalSinceReferenceDate(), 1}};
    const auto merged = QVActivityQueryTestController::_summariesFromStartDateEndDateCalendarMoveDataExerciseDataStandData(
        t0, at(4), calendar, move, exercise, stand);
    struct Hour {
        int64_t hour;
        std::optional<double> move, exercise, stand;
    };
    const Hour expected[] = {{0, 30, {}, {}}, {1, 12, {}, 1}, {3, {}, {}, 0}};
    ASSERT_EQ(merged.size(), std::size(expected));
    const auto value = [](const XJQuantityRef& q) { return q ? std::optional<double>(q->doubleValueForUnit(*q->unit())) : std::nullopt; };
    for (size_t i = 0; i < merged.size(); ++i) {
        const auto components = QVActivitySummaryDateComponentsForCalendar(*merged[i], calendar);
        ASSERT_TRUE(components);
        EXPECT_EQ(components->hour, expected[i].hour);
        EXPECT_EQ(components->era, 1);
        EXPECT_EQ(value(merged[i]->values().activeEnergyBurned), expected[i].move) << i;
        EXPECT_EQ(value(merged[i]->values().orvaneExerciseTime), expected[i].exercise) << i;
        EXPECT_EQ(value(merged[i]->values().orvaneStandHours), expected[i].stand) << i;
    }
    EXPECT_TRUE(QVActivityQueryTestController::_summariesFromStartDateEndDateCalendarMoveDataExerciseDataStandData(
                    at(4), at(4), calendar, move, exercise, stand).empty());
}

TEST_F(QVActivityQueryTest, AnHourInAnotherCalendarHasNoComponentsAndLogsZeros) {
    const auto summary = QVActivityQueryTestController::_buildActivitySummaryFromDateCalendarMoveQuantityExerciseQuantityStandQuantity(
        KQDate(kNow + 5 * 3600), utc(), nullptr, nullptr, XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), 0));
    EXPECT_EQ(summary->dateComponentsForCalendar(utc())->hour, 5) << "an equal calendar made anew";
    const auto other = KQGregorianCalendar::calendarWithTimeZone(KQTimeZone::timeZoneWithName("Asia/Tokyo"));
    EXPECT_FALSE(summary->dateComponentsForCalendar(other));
    auto test = QVActivityQueryTestController::initWithProfile(profile);
    test->_logActivitySummaryCalendar(summary, other);
    EXPECT_TRUE(log().containsLine("activityQuery: summary for 0/00/00/00")) << ::testing::PrintToString(log().texts());
    EXPECT_TRUE(log().containsLine("activityQuery: orvaneStandHours = {0 count}"));
    EXPECT_EQ(log().count("activityQuery: "), 7u);
}

}  // namespace
