// The activity query test: its log lines over the provider's summaries and the
// hour-by-hour merge of move, exercise and stand statistics.

#include <gtest/gtest.h>

#include "health/Internal/QVActivityQueryTestController.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/log/KQLogTesting.h"

namespace {

class QVActivityQueryTest : public QVInteractiveChartTest {
protected:
    // Each call builds a new calendar object, so where a test makes a summary with one utc() and
    // reads it with another, the match has to come from equal calendars and not from one shared
    // pointer.
    static std::shared_ptr<KQGregorianCalendar> utc() {
        return KQGregorianCalendar::calendarWithTimeZone(KQTimeZone::timeZoneWithName("UTC"));
    }
    // Stores a day summary with energy burned but no goals, exercise or stand values. The first
    // test relies on those gaps to see how a missing quantity is logged.
    void seedDay(int64_t year, int64_t month, int64_t day) {
        XJActivitySummary::Values values;
        values.dateComponents = {year, month, day};
        values.activeEnergyBurned = XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kcal"), 420);
        store->saveObjectsWithCompletion({XJActivitySummary::activitySummaryWithValues(values)}, [](bool, KQErrorRef) {});
        runUntilIdle();
    }
    void seedMove(double start, double end, double kilocalories) {
        store->saveObjectsWithCompletion({XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
                                             XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierActiveEnergyBurned),
                                             XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), kilocalories), KQDate(start),
                                             KQDate(end))},
                                         [](bool, KQErrorRef) {});
        runUntilIdle();
    }
};

TEST_F(QVActivityQueryTest, ASecondRunReusesTheProviderAndItsOneObserverLogsEachUpdateOnce) {
    seedDay(2025, 12, 30);  // two days before the tests' now
    // The sample runs from 9:00 to 9:30, and its hour gives the 09 that ends the logged
    // 2025/12/30/09. The day summary seeded above carries no hour.
    seedMove(kNow - 2 * 86400 + 9 * 3600, kNow - 2 * 86400 + 9.5 * 3600, 420);  // its hour from 9 AM
    auto test = QVActivityQueryTestController::initWithProfile(profile);
    EXPECT_EQ(test->provider(), nullptr);
    test->runTest();
    runUntilIdle();
    const auto provider = test->provider();
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(log().contains("activityQuery: summary for 2025/12/30/09")) << ::testing::PrintToString(log().texts());
    EXPECT_TRUE(log().contains("activityQuery: activeEnergyBurned = {420 kcal}"));
    EXPECT_TRUE(log().contains("activityQuery: orvaneExericseTimeGoal = {0 }")) << "the goal's title keeps its misspelling, which the diagnostics log always carried; a missing goal reads zero";
    size_t valueLines = 0;
    for (const auto& line : log().lines())
        if (line.fullText.starts_with("activityQuery: ") && line.fullText.find(" = {") != std::string::npos) {
            ++valueLines;
            EXPECT_EQ(line.publicText, "activityQuery: <private>") << "health data: " << line.fullText;
        }
    // One summary logs six value lines, so twelve here would mean that the first run had logged a
    // second summary.
    EXPECT_EQ(valueLines, 6u);

    test->runTest();
    EXPECT_EQ(test->provider(), provider);
    log().clear();
    // Setting the hourly summaries the provider already holds makes it tell its observers although
    // the data is the same. Had the second run added another observer, the single hour would be
    // logged twice.
    provider->_setHourlyActivitySummaries(provider->activitySummariesForTimeScope(XJTimeScopeDay));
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

TEST_F(QVActivityQueryTest, TheTimeScopeLogCountsTheHeldHoursAtTheDayScaleAndTheLoadedDaysAtOthers) {
    // Two days against the one hour set further down: the counts differ, so a scope that read the
    // wrong list would fail.
    seedDay(2025, 12, 20);
    seedDay(2025, 12, 21);
    auto test = QVActivityQueryTestController::initWithProfile(profile);
    test->_logDataFromTimeScopeTitle(XJTimeScopeDay, "Day");
    EXPECT_EQ(log().count("activityQuery: "), 0u) << "no provider before the first run";
    test->runTest();
    runUntilIdle();
    // The hour is handed to the provider directly, as the seeded day summaries bring no hourly
    // samples. Its three quantities are null, which shows that an hour counts as an entry even
    // without values.
    test->provider()->_setHourlyActivitySummaries(
        {QVActivityQueryTestController::_buildActivitySummaryFromDateCalendarMoveQuantityExerciseQuantityStandQuantity(
            KQDate(kNow), KQGregorianCalendar::currentCalendar(), nullptr, nullptr, nullptr)});
    log().clear();
    struct Case {
        XJTimeScope scope;
        const char* title;
        size_t entries;
    };
    for (const Case& c : {Case{XJTimeScopeDay, "Day", 1}, Case{2, "Week", 2}}) {
        SCOPED_TRACE(c.title);
        // Each scope logs its own summaries, so without this clear the Week case would count 1 + 2
        // = 3 headers instead of 2.
        log().clear();
        test->_logDataFromTimeScopeTitle(c.scope, c.title);
        EXPECT_TRUE(log().containsLine(KQFormat("activityQuery: Time scope %@ has %ld entries", c.title, int64_t(c.entries))))
            << ::testing::PrintToString(log().texts());
        EXPECT_EQ(log().count("activityQuery: summary for"), c.entries);
    }
}

TEST_F(QVActivityQueryTest, HourlySummariesComeFromTheStoresStatisticsOrNotAtAllOnAnError) {
    const auto at = [&](double hours) { return KQDate(kNow + hours * 3600); };
    // Both samples cover the second hour, from at(1) to at(2). Category value 0 is the stood
    // state, so this stored 0 has to come back as a stand count of 1.
    store->saveObjectsWithCompletion(
        {XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
             XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierActiveEnergyBurned),
             XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), 40), at(1), at(2)),
         XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
             XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierOrvaneStandHour), 0, at(1), at(2))},
        [](bool, KQErrorRef) {});
    runUntilIdle();
    struct Answer {
        int calls = 0;
        std::optional<std::vector<XJActivitySummaryRef>> summaries;
        KQErrorRef error;
    };
    const auto ask = [&] {
        // The handler holds its own reference, so it can still write here if it runs after ask()
        // has returned. Calls are counted to catch a handler run once per statistic instead of
        // once for the merged result.
        auto answer = std::make_shared<Answer>();
        QVActivityQueryTestController::_hourlyActivityDataForStartDateEndDateHealthStoreCalendarHandler(
            at(0), at(3), store, utc(), [answer](auto summaries, KQErrorRef error) {
                ++answer->calls;
                answer->summaries = std::move(summaries);
                answer->error = std::move(error);
            });
        runUntilIdle();
        return answer;
    };
    const auto answer = ask();
    ASSERT_EQ(answer->calls, 1);
    ASSERT_TRUE(answer->summaries);
    EXPECT_FALSE(answer->error);
    // The range at(0) to at(3) gives the hours 0, 1 and 2; the end is not an hour of its own.
    // Hours 0 and 2 have no sample and still get a summary.
    ASSERT_EQ(answer->summaries->size(), 3u) << "every hour has a move bin";
    const auto& second = answer->summaries->at(1)->values();
    EXPECT_EQ(second.activeEnergyBurned->doubleValueForUnit(*XJUnit::kilocalorieUnit()), 40);
    EXPECT_EQ(second.orvaneStandHours->doubleValueForUnit(*XJUnit::countUnit()), 1);
    // An hour without exercise reads as a real zero, while an hour without a stand record has no
    // quantity at all, so the stand value must be tested before it is read.
    EXPECT_EQ(second.orvaneExerciseTime->doubleValueForUnit(*XJUnit::minuteUnit()), 0);
    EXPECT_FALSE(answer->summaries->at(0)->values().orvaneStandHours) << "no stand record that hour";
    EXPECT_EQ(QVActivitySummaryDateComponentsForCalendar(*answer->summaries->at(1), utc())->hour,
              utc()->componentsFromDate(KQCalendarUnitHour, at(1)).hour);

    // Armed after the first answer is in, so that it hits the second ask. One failed query is
    // enough to drop the whole result: the handler gets the error, no partial summaries, and still
    // a single call.
    XJHealthStoreTesting::failNext(XJStoreCall::Query, XJHealthStoreTesting::databaseInaccessibleError());
    const auto failed = ask();
    EXPECT_EQ(failed->calls, 1);
    EXPECT_FALSE(failed->summaries);
    ASSERT_TRUE(failed->error);
    EXPECT_EQ(failed->error->code(), XJErrorCodeDatabaseInaccessible);
}

TEST_F(QVActivityQueryTest, TheHourlyMergeMatchesOnlyOnTheHourGridAndCountsAStoodHourByState) {
    const auto calendar = utc();
    const KQDate t0(kNow);
    const auto at = [&](double hours) { return KQDate(kNow + hours * 3600); };
    const auto item = [&](double hours, const char* unit, double value) {
        return _XJActivityStatisticsQuantityInfo::initWithStartDateEndDateQuantity(
            at(hours), at(hours + 1), XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value));
    };
    const auto standing = [&](double hours, int64_t state) {
        return _XJActivityStatisticsStandHourInfo::initWithTimeStampState(at(hours).timeIntervalSinceReferenceDate(), state);
    };
    const XJActivityQuantityInfoArray move = {item(0, "kcal", 30), item(1, "kcal", 12)};
    // Half past blocks the exercise item after it.
    const XJActivityQuantityInfoArray exercise = {item(0.5, "min", 5), item(2, "min", 9)};
    const XJActivityStandHourInfoArray stand = {standing(1, 0), standing(3, 1)};
    const auto merged = QVActivityQueryTestController::_summariesFromStartDateEndDateCalendarMoveDataExerciseDataStandData(
        t0, at(4), calendar, move, exercise, stand);
    struct Hour {
        int64_t hour;
        std::optional<double> move, exercise, stand;
    };
    // Hour 2 is left out because nothing matched there: move ended at 1, exercise is stuck and
    // stand has no record. Hour 3 stays with a stand count of 0, because state 1 is a record that
    // says the hour was not stood.
    const Hour expected[] = {{0, 30, {}, {}}, {1, 12, {}, 1}, {3, {}, {}, 0}};
    ASSERT_EQ(merged.size(), std::size(expected));
    // Reads each quantity in its own unit, so nothing is converted, and keeps null apart from
    // zero, which hour 3 depends on.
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
    // Start equals end, so there is no hour to visit and the filled lists yield nothing.
    EXPECT_TRUE(QVActivityQueryTestController::_summariesFromStartDateEndDateCalendarMoveDataExerciseDataStandData(
                    at(4), at(4), calendar, move, exercise, stand).empty());
}

TEST_F(QVActivityQueryTest, AnHourInAnotherCalendarHasNoComponentsAndLogsZeros) {
    const auto summary = QVActivityQueryTestController::_buildActivitySummaryFromDateCalendarMoveQuantityExerciseQuantityStandQuantity(
        KQDate(kNow + 5 * 3600), utc(), nullptr, nullptr, XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), 0));
    EXPECT_EQ(summary->dateComponentsForCalendar(utc())->hour, 5) << "an equal calendar made anew";
    const auto other = KQGregorianCalendar::calendarWithTimeZone(KQTimeZone::timeZoneWithName("Asia/Tokyo"));
    // The summary does not convert its components to another time zone; it answers with none.
    EXPECT_FALSE(summary->dateComponentsForCalendar(other));
    auto test = QVActivityQueryTestController::initWithProfile(profile);
    test->_logActivitySummaryCalendar(summary, other);
    EXPECT_TRUE(log().containsLine("activityQuery: summary for 0/00/00/00")) << ::testing::PrintToString(log().texts());
    EXPECT_TRUE(log().containsLine("activityQuery: orvaneStandHours = {0 count}"));
    // One header and six value lines. This works without runTest(), as the summary and the
    // calendar are passed in.
    EXPECT_EQ(log().count("activityQuery: "), 7u);
}

}  // namespace
