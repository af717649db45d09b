// Day statistics lists: the last month first, then all time; rows, texts,
// deletion and the day's drill-down.

#include <gtest/gtest.h>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/DataLists/QVSampleListStatisticsDataProvider.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJObject.h"

namespace {

// Seconds in a day without a clock change. Multiples of it reach back from day(0): day(-3 * kDay)
// lies 7200 + 259200 seconds before now, which is 74 hours.
constexpr double kDay = 86400;

class QVSampleListStatisticsDataProviderTest : public QVPageTest {
protected:
    // Each sample lasts 60 seconds, so steps(10, day(0)) and steps(5, day(60)) touch end to end
    // without overlapping, and their counts add up to 15 in full.
    XJSampleRef steps(double count, KQDate at) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierStepCount), XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), count),
            at, at.dateByAddingTimeInterval(60), {});
    }
    // Runs the queue before returning, so a list that is already collecting has taken in the new
    // samples by the next line. No completion is passed: a save that failed would show only as
    // missing rows.
    void save(std::vector<XJObjectRef> objects) {
        profile->healthStore()->saveObjectsWithCompletion(std::move(objects), nullptr);
        runUntilIdle();
    }
    // The tests pass 15 for steps, 6 for heart rate and 85 for exercise minutes. The number has to
    // match the type of the saved samples, or the list stays empty.
    std::shared_ptr<QVQuantityListStatisticsDataProvider> provider(int64_t typeID) {
        return QVQuantityListStatisticsDataProvider::initWithDisplayTypeProfile(
            XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(typeID), profile);
    }
    // Two hours before now (the tests start at midnight of January 1), moved by `offset` seconds.
    KQDate day(double offset) { return KQDate::now().dateByAddingTimeInterval(-7200 + offset); }
};

TEST_F(QVSampleListStatisticsDataProviderTest, TheLastMonthComesFirstWithoutItsOldestDayThenAllTimeReplacesIt) {
    // Steps on four recent days and one long ago; two on the latest day add up.
    save(std::vector<XJObjectRef>{steps(10, day(0)), steps(5, day(60)), steps(20, day(-kDay)), steps(30, day(-3 * kDay)), steps(40, day(-10 * kDay)),
          steps(50, day(-90 * kDay))});
    // The samples lie on five days: December 31, 30, 28 and 21, and October 2. The first four fall
    // in the last month, the fifth only in all time.
    auto list = provider(15);
    std::vector<size_t> counts;
    std::vector<std::string> texts;
    // Everything is captured by reference, so the locals have to outlive the updates. `counts`
    // keeps one entry for each update, while `texts` is rebuilt and ends up with the last answer
    // only.
    list->startCollectingDataWithUpdateHandler([&] {
        counts.push_back(list->numberOfObjectsForSection(0));
        texts.clear();
        for (uint64_t i = 0; i < list->numberOfObjectsForSection(0); ++i) texts.push_back(list->textForObject(list->objectAtIndexForSection(i, 0)));
    });
    // Asked before the queue runs: starting only sets the queries off, and no answer has arrived
    // yet.
    EXPECT_EQ(list->hasCompleteDataSet(), false);
    runUntilIdle();
    // The partial answer (from December 1: a month back from January 1 without wrapping) dropped the month's oldest day;
    // the complete one holds every day, latest first.
    ASSERT_EQ(counts, (std::vector<size_t>{3, 5}));
    // 15 is 10 + 5 on the latest day. 40 was the oldest day of the partial answer and is back, and
    // 50 lies 90 days back, where only the all-time query reaches.
    EXPECT_EQ(texts, (std::vector<std::string>{"15", "20", "30", "40", "50"}));
    EXPECT_EQ(list->hasCompleteDataSet(), true);
    // One query stays active after the complete answer. It is what brings in the sample saved
    // below.
    EXPECT_EQ(list->activeDataQueries().size(), 1u);

    // A later sample updates the complete list.
    save(std::vector<XJObjectRef>{steps(7, day(-2 * kDay))});
    // The new sample falls on a day that had no steps, so the count goes from 5 to 6. On a day
    // already listed it would only have changed that day's sum.
    EXPECT_EQ(counts.back(), 6u);
    list->stopCollectingData();
    EXPECT_TRUE(list->activeDataQueries().empty());
}

TEST_F(QVSampleListStatisticsDataProviderTest, NoDaysGiveOneUpdateWithAnEmptyListAndAStopBeforeTheAllTimeQueryStopsIt) {
    auto list = provider(15);
    int updates = 0;
    list->startCollectingDataWithUpdateHandler([&] { ++updates; });
    runUntilIdle();
    // The partial answer of no days says nothing; the complete one says there is nothing.
    EXPECT_EQ(updates, 1);
    // An empty list and no list differ here: the optional has a value once the complete answer is
    // in, even with no days. The check comes first because the next line dereferences it.
    ASSERT_TRUE(list->data().has_value());
    EXPECT_TRUE(list->data()->empty());
    EXPECT_EQ(list->titleForSection(0), "");

    // Stopped while the all-time query is still on its way to the list of active queries: it is stopped, not kept running.
    auto stopped = provider(15);
    int stoppedUpdates = 0;
    stopped->startCollectingDataWithUpdateHandler([&] { ++stoppedUpdates; });
    // No queue run lies between start and stop, so the stop comes while the work of the start is
    // still pending.
    stopped->stopCollectingData();
    runUntilIdle();
    // Saving also runs the queue, so a query that had survived the stop would get its chance to
    // answer and to show up as active.
    save(std::vector<XJObjectRef>{steps(3, day(0))});
    EXPECT_TRUE(stopped->activeDataQueries().empty());
    // Zero and one are both accepted, since the stop does not say whether a first answer still
    // gets through. The firm rule is the one below: from here on the number no longer moves.
    EXPECT_LE(stoppedUpdates, 1);
    const int before = stoppedUpdates;
    save(std::vector<XJObjectRef>{steps(4, day(0))});
    EXPECT_EQ(stoppedUpdates, before) << "a stopped list hears no more updates";
}

TEST_F(QVSampleListStatisticsDataProviderTest, DiscreteDaysShowMinimumAndMaximumAndCumulativeOnesTheSum) {
    // Two values share the latest day, and the third lies 40 days back, outside the last month.
    // Two rows are therefore reached only with the all-time answer.
    save(std::vector<XJObjectRef>{QVTestHeartRate(60, day(0)), QVTestHeartRate(90, day(60)), QVTestHeartRate(70, day(-40 * kDay))});
    auto list = provider(6);
    list->startCollectingDataWithUpdateHandler([] {});
    runUntilIdle();
    ASSERT_EQ(list->numberOfObjectsForSection(0), 2u);
    // The lowest and highest value of the day.
    const std::string text = list->textForObject(list->objectAtIndexForSection(0, 0));
    // Row 0 is the latest day, with the values 60 and 90. The two are joined by an en dash, not a
    // hyphen, so the comparison depends on that character.
    EXPECT_EQ(text, "60–90");
    EXPECT_NE(list->titleForSection(0), "") << "the unit's long name";
    // 12 sets two option bits (4 + 8) and the 16 below a single one, in line with a heart-rate day
    // showing two values and a step day one sum.
    EXPECT_EQ(QVSampleListStatisticsDataProvider::_statisticsOptionsForSampleType(
                  *XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate)),
              12u);
    EXPECT_EQ(QVSampleListStatisticsDataProvider::_statisticsOptionsForSampleType(
                  *XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierStepCount)),
              16u);
    EXPECT_THROW(QVSampleListStatisticsDataProvider::initWithDisplayTypeProfile(nullptr, profile)->textForObject(nullptr), KQException);

    // Minutes read as a duration, which names its unit: no title above the days.
    save(std::vector<XJObjectRef>{XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierOrvaneExerciseTime),
        XJQuantity::quantityWithUnitDoubleValue(XJUnit::minuteUnit(), 65), day(0), day(60), {})});
    auto minutes = provider(85);
    minutes->startCollectingDataWithUpdateHandler([] {});
    runUntilIdle();
    ASSERT_EQ(minutes->numberOfObjectsForSection(0), 1u);
    // 65 minutes split into 60 + 5. The units stand in the text itself, unlike the bare "60–90"
    // above, which needs the title to name its unit.
    EXPECT_EQ(minutes->textForObject(minutes->objectAtIndexForSection(0, 0)), "1 hr 5 min");
    EXPECT_EQ(minutes->titleForSection(0), "");
}

TEST_F(QVSampleListStatisticsDataProviderTest, DeletingADayDeletesItsSamplesOnceAndKeepsTheSection) {
    save(std::vector<XJObjectRef>{steps(10, day(0)), steps(20, day(-kDay))});
    auto list = provider(15);
    list->startCollectingDataWithUpdateHandler([] {});
    runUntilIdle();
    ASSERT_EQ(list->numberOfObjectsForSection(0), 2u);
    int completions = 0;
    // Days are listed latest first, so row 1 is the older day with 20 steps. The 3 is an arbitrary
    // choice to recognise again in the store's record below.
    list->deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath::indexPathForRowInSection(1, 0), profile->healthStore(), 3,
                                                               [&](bool success, KQErrorRef) {
                                                                   EXPECT_TRUE(success);
                                                                   ++completions;
                                                               });
    // Starts as true, so that the false expected below can only come from the call having written
    // it.
    bool removed = true;
    // Follows the deletion with no queue run between them, so the row is given up before the store
    // has answered. The completion still has to come exactly once.
    list->removeObjectAtIndexForSectionSectionRemoved(1, 0, &removed);
    runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(removed);
    // Stops the test here when nothing was recorded, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(XJHealthStoreTesting::deletions().empty());
    EXPECT_EQ(XJHealthStoreTesting::deletions().back().options, 3u) << "the user's associated-samples choice is kept";
    // The store kept only today's steps.
    ASSERT_EQ(list->numberOfObjectsForSection(0), 1u);
    EXPECT_EQ(list->textForObject(list->objectAtIndexForSection(0, 0)), "10");
    list->removeObjectAtIndexForSectionSectionRemoved(0, 0, &removed);
    EXPECT_FALSE(removed) << "not even for the last row";
}

TEST_F(QVSampleListStatisticsDataProviderTest, AFailedDayDeletionLogsItsPredicatePrivately) {
    save(std::vector<XJObjectRef>{steps(10, day(0))});
    auto list = provider(15);
    list->startCollectingDataWithUpdateHandler([] {});
    runUntilIdle();
    ASSERT_EQ(list->numberOfObjectsForSection(0), 1u);
    // The rows of this list are statistics objects. The cast is unchecked, so it relies on the
    // provider holding nothing else.
    auto statistics = std::static_pointer_cast<const XJStatistics>(list->objectAtIndexForSection(0, 0));
    // Rebuilds the day's predicate from the same start and end, with options 0, to get the exact
    // text to look for in the log.
    const std::string period =
        XJQuery::predicateForSamplesWithStartDateEndDateOptions(statistics->startDate(), statistics->endDate(), 0).predicateFormat();
    KQLogCapture capture;
    // Set up before the deletion is requested, since it applies to the next delete call that
    // reaches the store.
    XJHealthStoreTesting::failNext(XJStoreCall::Delete, XJHealthStoreTesting::databaseInaccessibleError());
    bool failed = false;
    list->deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath::indexPathForRowInSection(0, 0), profile->healthStore(), 0,
                                                               [&](bool success, KQErrorRef error) { failed = !success && error; });
    runUntilIdle();
    EXPECT_TRUE(failed);
    // Without this flag the loop would pass when no line matched at all.
    bool logged = false;
    for (const auto& line : capture.lines())
        if (line.fullText.find(": Error deleting objects of type ") != std::string::npos) {
            logged = true;
            // The day's dates belong in the full text, where they help to trace the failure, but
            // not in the public text, as they tell when health data was recorded.
            EXPECT_NE(line.fullText.find(period), std::string::npos) << line.fullText;
            EXPECT_EQ(line.publicText.find(period), std::string::npos) << line.publicText;
        }
    EXPECT_TRUE(logged);
}

TEST_F(QVSampleListStatisticsDataProviderTest, ADayOpensItsSamplesNarrowedToTheDayAndTheListsFilter) {
    save(std::vector<XJObjectRef>{steps(10, day(0))});
    // The type's sample list (another list's), stood in for here.
    QVDisplayTypeFactories::beginTestingOverrides();
    QVDisplayTypeFactories::registerProvider("QVQuantityListDataProvider", [](const XJDisplayTypeRef& type, const QVProfileRef& p) {
        return QVTestSampleListProvider::make(type, p, {XJQuantityTypeIdentifierStepCount});
    });
    QVDataListViewController::registerClass();
    auto list = provider(15);
    // Reaches from 100 days before day(0) to one day after it, so the saved sample passes the
    // filter and its day still gives one row.
    const KQPredicate source = XJQuery::predicateForSamplesWithStartDateEndDateOptions(day(-100 * kDay), day(kDay), 0);
    // Set before collecting starts, so that the list's queries are made with the filter in place.
    list->setDefaultQueryPredicate(source);
    list->startCollectingDataWithUpdateHandler([] {});
    runUntilIdle();
    ASSERT_EQ(list->numberOfObjectsForSection(0), 1u);
    // The cast gives null for any other kind of page, which the next line turns into a clean stop
    // instead of a crash.
    auto page = std::dynamic_pointer_cast<QVDataListViewController>(list->viewControllerForItemAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_NE(page, nullptr);
    // From here on this name hides the fixture's day() function.
    auto day = std::static_pointer_cast<const XJStatistics>(list->objectAtIndexForSection(0, 0));
    // Order matters in this comparison: the day's own period comes first, then the list's filter.
    EXPECT_EQ(page->dataProvider()->defaultQueryPredicate(),
              KQPredicate::andPredicateWithSubpredicates(
                  {XJQuery::predicateForSamplesWithStartDateEndDateOptions(day->startDate(), day->endDate(), 0), source}));
}

TEST_F(QVSampleListStatisticsDataProviderTest, TimePeriodsAreValues) {
    const KQDate a = KQDate::dateWithTimeIntervalSinceReferenceDate(100), b = KQDate::dateWithTimeIntervalSinceReferenceDate(200);
    auto period = QVTimePeriod::timePeriodWithStartDateEndDate(a, b);
    auto same = QVTimePeriod::timePeriodWithStartDateEndDate(a, b);
    EXPECT_TRUE(period->isEqual(*same));
    // Equal periods need equal hashes, or hashed collections would treat them as two different
    // keys.
    EXPECT_EQ(period->hash(), same->hash());
    // Start dates agree and only the end differs, so both ends have to take part in the
    // comparison. A period of zero length can be made, too.
    EXPECT_FALSE(period->isEqual(*QVTimePeriod::timePeriodWithStartDateEndDate(a, a)));
    // An object of another class compares as unequal; it is not an error.
    EXPECT_FALSE(period->isEqual(*XJBadge::badgeWithCount(1)));
    EXPECT_TRUE(period->copyPeriod()->isEqual(*period));
    EXPECT_EQ(period->description(), a.description() + " - " + b.description());
}

}  // namespace
