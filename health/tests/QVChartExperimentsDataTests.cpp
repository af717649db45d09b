// The date range and the experiments' sample data: relative dates, the line
// text, dosages, the sine wave and block delivery.

#include <gtest/gtest.h>

#include "health/Internal/QVChartExperimentsData.h"
#include "health/Models/Data/QVDateRange.h"
#include "platform/core/KQAssert.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Computes expected dates from the current calendar at run time instead of fixing them in the
// tests, so the expectations hold in whatever time zone and on whatever day the tests run.
class QVChartExperimentsDataTest : public KQTestEnvironment {
protected:
    std::shared_ptr<KQGregorianCalendar> calendar = KQGregorianCalendar::currentCalendar();
    // Steps back by calendar days, not by multiples of 86400 seconds, so a clock change in between
    // can't shift the result to another date. Only the year, month and day are then kept and the
    // time of day is set from the arguments: todayAt(1, 23, 59, 59) is the last second of
    // yesterday, and todayAt(15, 0) is midnight fifteen days ago.
    KQDate todayAt(int64_t daysBack, int64_t hour, int64_t minute = 0, int64_t second = 0) const {
        const KQDate day = *calendar->dateByAddingUnit(KQCalendarUnitDay, -daysBack, KQDate::now());
        auto c = calendar->componentsFromDate(KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay, day);
        c.hour = hour;
        c.minute = minute;
        c.second = second;
        return *calendar->dateFromComponents(c);
    }
};

TEST_F(QVChartExperimentsDataTest, ARangeHoldsBothEndsAndNothingOutsideOrWhenReversed) {
    const KQDate start(1000), end(2000);
    const auto range = QVDateRange::dateRangeWithStartDateEndDate(start, end);
    EXPECT_TRUE(range->dateInRange(start));
    EXPECT_TRUE(range->dateInRange(end));
    // One millisecond beyond each end is enough to fall outside, so the ends are compared exactly
    // and not rounded to seconds.
    EXPECT_FALSE(range->dateInRange(KQDate(999.999)));
    EXPECT_FALSE(range->dateInRange(KQDate(2000.001)));
    // The ends are kept as given and not swapped. No date is both at or after 2000 and at or
    // before 1000, so even the two ends themselves are outside.
    const auto reversed = QVDateRange::initWithStartDateEndDate(end, start);
    for (double t : {999.0, 1000.0, 1500.0, 2000.0}) EXPECT_FALSE(reversed->dateInRange(KQDate(t))) << t;
    // Dates count seconds from the start of 2001 in UTC: 1000 s is 16 min 40 s and 2000 s is 33
    // min 20 s.
    EXPECT_EQ(range->description(), "QVDateRange(2001-01-01 00:16:40 +0000 2001-01-01 00:33:20 +0000)");
}

TEST_F(QVChartExperimentsDataTest, PeriodRangesSpanTheirPeriodAndAnInvalidPeriodAsserts) {
    // An anchor in mid-afternoon, three days back, differs both from now and from the start of its
    // own day, so a range that used either by mistake would not match.
    const KQDate anchor = todayAt(3, 15, 30);
    const auto day = QVDateRange::dateRangeWithTimePeriodAnchorDate(0, anchor);
    EXPECT_EQ(day->startDate(), calendar->startOfDayForDate(anchor));
    // The end is the next calendar midnight, which is not 24 hours later on a day when the clocks
    // change.
    EXPECT_EQ(day->endDate(), *calendar->dateByAddingUnit(KQCalendarUnitDay, 1, day->startDate()));
    const auto month = QVDateRange::initWithTimePeriodAnchorDate(2, anchor);
    EXPECT_EQ(month->startDate(), calendar->startOfMonthForDate(anchor));
    // The end of the month is only compared between the two ways of making the range; its actual
    // date is not pinned here.
    EXPECT_EQ(month->endDate(), QVDateRange::dateRangeWithTimePeriodAnchorDate(2, anchor)->endDate());
    const auto year = QVDateRange::dateRangeWithTimePeriodAnchorDate(5, anchor);
    // The comparison is exact, so it relies on KQDate::now() giving the same instant here as it
    // gave inside the range. The range starts eleven months back and lasts a year, so it ends
    // about a month after now.
    EXPECT_EQ(year->startDate(), *calendar->dateByAddingUnit(KQCalendarUnitMonth, -11, KQDate::now())) << "from now, not the anchor";
    EXPECT_EQ(year->endDate(), *calendar->dateByAddingUnit(KQCalendarUnitYear, 1, year->startDate()));
    // A period outside the accepted values has no fallback range. The assertion surfaces as an
    // exception, which lets the loop go on to the next value.
    for (int64_t bad : {-1, 9}) EXPECT_THROW(QVDateRange::dateRangeWithTimePeriodAnchorDate(bad, anchor), KQAssertionFailure) << bad;
}

TEST_F(QVChartExperimentsDataTest, RelativeDatesReadDaysBackThenTheTimeOfDay) {
    // The fields are days back, hour, minute and second, split at colons. Missing fields count as
    // zero, so "15" is midnight fifteen days ago. A fifth field is ignored, as the 7 in
    // "1:23:59:59:7" shows, and a field that is not a number reads as zero, so "x:10" is today at
    // 10:00.
    const struct {
        const char* text;
        KQDate expected;
    } cases[] = {
        {"0", todayAt(0, 0)},           {"0:5", todayAt(0, 5)},       {"15", todayAt(15, 0)},
        {"4:4", todayAt(4, 4)},         {"1:23:59:59:7", todayAt(1, 23, 59, 59)},
        {"x:10", todayAt(0, 10)},
    };
    for (const auto& c : cases) EXPECT_EQ(QVChartExperimentRelativeDate(c.text), c.expected) << c.text;
}

TEST_F(QVChartExperimentsDataTest, ALineSourceSkipsItemsThatAreNotOnePairWithANumber) {
    // Commas separate the items and a bar separates date from value. "3:2" has no value, "1|2|3"
    // has three parts and "abc" is not a number, so only "0:5|12.5" becomes a point. A bad item is
    // dropped without ending the parse.
    const auto source = QVChartExperimentsLineSource::initWithData("0:5|12.5,3:2,1|2|3,0:6|abc");
    ASSERT_EQ(source->chartPoints().size(), 1u);
    const auto& point = *source->chartPoints()[0];
    EXPECT_EQ(point.xValueAsGenericType().dateValue(), todayAt(0, 5));
    EXPECT_EQ(point.yValue().doubleValue(), 12.5);
    // The value is held twice, as the point's y and in its user info, and the two must agree.
    const auto info = kq::as<XJInteractiveChartSinglePointData>(point.userInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->unit(), "s");
    EXPECT_EQ(info->value().doubleValue(), 12.5);
}

TEST_F(QVChartExperimentsDataTest, EachDosageGivesTwoPointsSharingOneUserInfo) {
    EXPECT_TRUE(QVChartExperimentsSimpleDataSource::initWithDosagesUnit({}, "mg")->chartPoints().empty());
    // A single dosage, from 100 to 200 with the value 50, becomes one point at its start and one
    // at its end.
    const auto source = QVChartExperimentsSimpleDataSource::initWithDosagesUnit({{KQDate(100), KQDate(200), 50}}, "mg");
    ASSERT_EQ(source->chartPoints().size(), 2u);
    const auto& first = *source->chartPoints()[0];
    const auto& second = *source->chartPoints()[1];
    EXPECT_EQ(first.xValueAsGenericType().dateValue(), KQDate(100));
    EXPECT_EQ(second.xValueAsGenericType().dateValue(), KQDate(200));
    EXPECT_EQ(first.userInfo(), second.userInfo());
    const auto info = kq::as<XJInteractiveChartSinglePointData>(first.userInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value().doubleValue(), 50);
    EXPECT_EQ(info->unit(), "mg");
    // The dosage covers a span of time, yet its info describes one value and not a range of
    // values.
    EXPECT_FALSE(info->representsRange());
}

TEST_F(QVChartExperimentsDataTest, TheSineSourceHoldsFourWeeksOfHoursStartingAtZero) {
    const auto points = QVChartExperimentsSimpleDataSource::initWithSineData(4)->chartPoints();
    // Four weeks of hourly points: 4 * 7 * 24 = 672, so the last index is 671.
    ASSERT_EQ(points.size(), 672u);
    // The 28 days are calendar days counted back from today's midnight, while the four hours, like
    // the spacing of the points, are fixed spans of 3600 seconds.
    const KQDate t0 = calendar->dateByAddingUnit(KQCalendarUnitDay, -28, calendar->startOfDayForDate(KQDate::now()))->dateByAddingTimeInterval(4 * 3600);
    EXPECT_EQ(points[0]->xValueAsGenericType().dateValue(), t0);
    EXPECT_EQ(points[0]->yValue().doubleValue(), 0);
    // Point 12 is 12 hours in, and the sine of 2 * pi * 12 / 48 is 1, so its value is the full
    // amplitude of 10. The tolerance allows for floating-point rounding.
    EXPECT_NEAR(points[12]->yValue().doubleValue(), 10, 1e-9) << "a quarter of the 48-hour period";
    EXPECT_EQ(points[671]->xValueAsGenericType().dateValue(), t0.dateByAddingTimeInterval(671 * 3600));
    EXPECT_EQ(kq::as<XJInteractiveChartSinglePointData>(points[0]->userInfo())->unit(), "m");
}

TEST_F(QVChartExperimentsDataTest, BlocksDeliverPointsAtEitherEndAndNothingOutside) {
    const XJGraphSeriesBlockPath path{10, 0};
    const KQDate low = XJGraphSeriesDataBlockPathMinimumX(path, XJTimeScopeDay), high = XJGraphSeriesDataBlockPathMaximumX(path, XJTimeScopeDay);
    // B and C lie exactly on the ends of block 10, while A and D lie one second outside. Taking
    // the ends from the path functions keeps the test valid if the size of a block changes.
    const auto source = QVChartExperimentHorizontalSingleLineSource::initWithAppointments(
        {{low.dateByAddingTimeInterval(-1), "A"}, {low, "B"}, {high, "C"}, {high.dateByAddingTimeInterval(1), "D"}});
    const auto block = source->cachedBlockForPathZoom(path, XJTimeScopeDay);
    ASSERT_EQ(block->chartPoints().size(), 2u);
    EXPECT_EQ(kq::as<XJInteractiveChartAnnotationData>(block->chartPoints()[0]->userInfo())->title(), "B");
    EXPECT_EQ(kq::as<XJInteractiveChartAnnotationData>(block->chartPoints()[1]->userInfo())->title(), "C");
    // Grouping is read from the source's full list of points, not from the block. The first
    // appointment has none before it to join, and the second is joined to the first.
    const auto grouped = [&](size_t i) {
        return kq::as<const XJHorizontalSingleLineChartPoint>(source->chartPoints()[i])->groupToPrevious();
    };
    EXPECT_FALSE(grouped(0));
    EXPECT_TRUE(grouped(1));
    // A block far from every appointment is still returned as an object, only without points, so
    // callers can use it without a null check.
    EXPECT_TRUE(source->cachedBlockForPathZoom({500, 0}, XJTimeScopeDay)->chartPoints().empty());
}

TEST_F(QVChartExperimentsDataTest, TheScalarSourceHasOneBlockAtIndexZero) {
    const GRPoint points[] = {{1, 2}, {3, 4}};
    const auto source = XJScalarDataSource::initWithGRPointsCountUnitForY(points, 2, "count");
    EXPECT_EQ(source->cachedBlockForPathZoom({0, 2}, XJTimeScopeDay)->chartPoints().size(), 2u);
    EXPECT_TRUE(source->cachedBlockForPathZoom({1, 2}, XJTimeScopeDay)->chartPoints().empty());
    // The x value and the zoom have no influence on the block index: even 1e9 at the year scope
    // leads to block 0, where all the points are.
    EXPECT_EQ(source->blockPathForXValueZoom(KQValue(1e9), XJTimeScopeYear), (XJGraphSeriesBlockPath{0, 2}));
    // The count decides how many points are read, not the array. Zero or a negative count must
    // give an empty block, although the array holds two points.
    for (int64_t count : {0, -3}) EXPECT_TRUE(XJScalarDataSource::initWithGRPointsCountUnitForY(points, count, "count")->dataBlock()->chartPoints().empty());
    const auto info = kq::as<XJScalarChartPoint>(source->dataBlock()->chartPoints()[1]);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->scalarPointInfo()->value().doubleValue(), 4);
}

}  // namespace
