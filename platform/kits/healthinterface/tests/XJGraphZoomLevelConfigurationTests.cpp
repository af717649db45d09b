// The zoom-level table: canonical sizes, the scope of a range, the axis range
// widened to whole periods and the visible range for an anchor, with weeks
// from Sunday and from Monday; then where the axes put their lines and labels
// (the value axis's round steps, in numbers and in seconds, and the date axis
// of each scope). The same tables are in docs/architecture.md.

#include <gtest/gtest.h>

#include "platform/intl/KQTimeZone.h"
#include "platform/kits/healthinterface/charts/XJChartAxisTicks.h"
#include "platform/kits/healthinterface/charts/XJChartTime.h"
#include "platform/kits/healthinterface/charts/XJGraphZoomLevelConfiguration.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr double kMinute = 60, kHour = 3600, kDay = 86400;

class XJGraphZoomLevelConfigurationTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        calendar = KQGregorianCalendar::calendarWithTimeZone(KQTimeZone::timeZoneWithName("UTC"));
    }
    // Days (and hours) after 2026-01-01 00:00 UTC, a Thursday.
    static KQDate day(double days, double hours = 0) { return KQDate(kStartWallTime + days * kDay + hours * kHour); }
    static XJValueRangeRef range(const KQDate& a, const KQDate& b) {
        return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(a), KQValue(b));
    }
    static std::string text(const XJValueRangeRef& r) { return r ? r->description() : "nil"; }
    std::shared_ptr<KQGregorianCalendar> calendar;
};

TEST_F(XJGraphZoomLevelConfigurationTest, CanonicalSizesAndTheScopeOfARange) {
    const double sizes[] = {366 * kDay, 31 * kDay, 7 * kDay, kDay, kHour};
    for (XJTimeScope scope = 0; scope < XJTimeScopeCount; ++scope)
        EXPECT_EQ(XJGraphZoomLevelConfiguration::configurationForZoomLevel(scope)->canonicalSize(), sizes[scope]);
    EXPECT_EQ(XJGraphZoomLevelConfiguration::configurationForZoomLevel(2), XJGraphZoomLevelConfiguration::configurationForZoomLevel(2));
    EXPECT_EQ(XJGraphZoomLevelConfiguration::configurationForZoomLevel(5), nullptr);
    EXPECT_EQ(XJGraphZoomLevelConfiguration::configurationForZoomLevel(-1), nullptr);

    const struct { double seconds; XJTimeScope scope; } cases[] = {
        {0, XJTimeScopeHour},          {kHour, XJTimeScopeHour},      {kHour + 1, XJTimeScopeDay},
        {kDay, XJTimeScopeDay},        {2 * kDay, XJTimeScopeWeek},   {7 * kDay, XJTimeScopeWeek},
        {8 * kDay, XJTimeScopeMonth},  {31 * kDay, XJTimeScopeMonth}, {32 * kDay, XJTimeScopeYear},
        {400 * kDay, XJTimeScopeYear},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XJGraphZoomLevelConfiguration::timeScopeForDateRange(range(day(0), day(0).dateByAddingTimeInterval(c.seconds))),
                  c.scope) << c.seconds;
    EXPECT_EQ(XJGraphZoomLevelConfiguration::timeScopeForDateRange(nullptr), XJTimeScopeWeek);
    EXPECT_EQ(XJGraphZoomLevelConfiguration::timeScopeForDateRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(1), KQValue(2))),
              XJTimeScopeWeek) << "numbers are no date range";
}

TEST_F(XJGraphZoomLevelConfigurationTest, DataRangeWidensToWholePeriods) {
    // Wednesday 7 January 15:30 to Friday 9 January 10:00.
    const auto data = range(day(6, 15.5), day(8, 10));
    // First weekday 0 in a case: the same answer for 1 (Sunday) and 2 (Monday).
    const struct { XJTimeScope scope; int64_t firstWeekday; XJValueRangeRef expected; } cases[] = {
        {XJTimeScopeYear, 0, range(day(0), day(365))},
        {XJTimeScopeMonth, 0, range(day(0), day(31))},
        {XJTimeScopeWeek, 1, range(day(3), day(10))},  // Sunday 4 to Sunday 11
        {XJTimeScopeWeek, 2, range(day(4), day(11))},  // Monday 5 to Monday 12
        {XJTimeScopeDay, 0, range(day(6), day(9))},
        {XJTimeScopeHour, 0, range(day(6, 15), day(8, 11))},
    };
    for (const auto& c : cases)
        for (int64_t firstWeekday : c.firstWeekday ? std::vector<int64_t>{c.firstWeekday} : std::vector<int64_t>{1, 2})
            for (XJGraphZoomLevelCadence cadence : {0, 1})
                EXPECT_EQ(text(XJGraphZoomLevelConfiguration::chartDataRangeForTimeScope(c.scope, data, firstWeekday, *calendar, cadence)),
                          text(c.expected)) << "scope " << c.scope << " first weekday " << firstWeekday;
    EXPECT_EQ(XJGraphZoomLevelConfiguration::chartDataRangeForTimeScope(XJTimeScopeWeek, nullptr, 1, *calendar, 0), nullptr);
}

TEST_F(XJGraphZoomLevelConfigurationTest, VisibleRangeForAnAnchorAlignmentAndCadence) {
    const KQDate anchor = day(6, 15.5);
    const struct { XJTimeScope scope; XJGraphZoomLevelAlignment alignment; int64_t firstWeekday; KQDate anchor; XJValueRangeRef expected; } cases[] = {
        {XJTimeScopeYear, 3, 1, anchor, range(day(0), day(365))},
        {XJTimeScopeYear, 3, 2, anchor, range(day(0), day(365))},
        {XJTimeScopeMonth, 3, 1, anchor, range(day(0), day(31))},
        {XJTimeScopeMonth, 3, 2, anchor, range(day(0), day(31))},
        {XJTimeScopeDay, 3, 1, anchor, range(day(6), day(7))},
        {XJTimeScopeHour, 3, 1, anchor, range(day(6, 15), day(6, 16))},
        {XJTimeScopeWeek, 3, 1, anchor, range(day(3), day(10))},
        {XJTimeScopeWeek, 3, 2, anchor, range(day(4), day(11))},
        {XJTimeScopeWeek, 3, 1, day(3), range(day(3), day(10))},  // a period's first instant starts it
        {XJTimeScopeWeek, 3, 2, day(3), range(day(-3), day(4))},  // the same Sunday ends a Monday week
        {XJTimeScopeDay, 3, 2, anchor, range(day(6), day(7))},
        {XJTimeScopeHour, 3, 2, anchor, range(day(6, 15), day(6, 16))},
        {XJTimeScopeWeek, 0, 2, anchor, range(anchor, day(13, 15.5))},
        {XJTimeScopeWeek, 1, 2, anchor, range(day(3, 3.5), day(10, 3.5))},
        {XJTimeScopeWeek, 2, 2, anchor, range(day(-1, 15.5), anchor)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(XJGraphZoomLevelConfiguration::chartVisibleRangeForTimeScope(c.scope, c.anchor, c.alignment, nullptr, *calendar,
                                                                                    c.firstWeekday, 0)),
                  text(c.expected)) << "scope " << c.scope << " alignment " << c.alignment;

    // Cadence 1 keeps the range inside data long enough to hold it, else leaves it.
    const auto within = [&](const XJValueRangeRef& data) {
        return text(XJGraphZoomLevelConfiguration::chartVisibleRangeForTimeScope(XJTimeScopeWeek, anchor, 3, data, *calendar, 2, 1));
    };
    EXPECT_EQ(within(range(day(0), day(9))), text(range(day(2), day(9))));
    EXPECT_EQ(within(range(day(5), day(20))), text(range(day(5), day(12))));
    EXPECT_EQ(within(range(day(5), day(8))), text(range(day(4), day(11))));
    EXPECT_EQ(text(XJGraphZoomLevelConfiguration::chartVisibleRangeForTimeScope(XJTimeScopeWeek, anchor, 3, range(day(0), day(9)), *calendar, 2, 0)),
              text(range(day(4), day(11)))) << "cadence 0 is not moved";
}

TEST_F(XJGraphZoomLevelConfigurationTest, PeriodsFollowTheCalendarAcrossAClockChange) {
    // Sunday 8 March 2026 in New York lasts 23 hours; its week (from Sunday) 167.
    auto york = KQGregorianCalendar::calendarWithTimeZone(KQTimeZone::timeZoneWithName("America/New_York"));
    const KQDate noon = day(66, 17);  // 8 March, 13:00 EDT
    KQDate start, end;
    ASSERT_TRUE(XJValueRangeDates(XJGraphZoomLevelConfiguration::chartVisibleRangeForTimeScope(XJTimeScopeDay, noon, 3, nullptr, *york, 1, 0),
                                  start, end));
    EXPECT_EQ(start, day(66, 5));
    EXPECT_EQ(end.timeIntervalSinceDate(start), 23 * kHour);
    ASSERT_TRUE(XJValueRangeDates(XJGraphZoomLevelConfiguration::chartVisibleRangeForTimeScope(XJTimeScopeWeek, noon, 3, nullptr, *york, 1, 0),
                                  start, end));
    EXPECT_EQ(end.timeIntervalSinceDate(start), 167 * kHour);
}

TEST_F(XJGraphZoomLevelConfigurationTest, MidDateAndMediaClock) {
    EXPECT_EQ(XJUIMidDate(day(0), day(7)), day(3, 12));
    const double start = XJChartMediaTime();
    EXPECT_GT(start, 0.5 + 999);
    advance(0.25);
    EXPECT_DOUBLE_EQ(XJChartMediaTime() - start, 0.25);
}

TEST_F(XJGraphZoomLevelConfigurationTest, ValueAxesStepInRoundNumbersAndEndOnWholeSteps) {
    const struct {
        double low, high;
        int64_t count;
        bool seconds;
        double step, roundedLow, roundedHigh;
    } cases[] = {
        {0, 91500, 4, false, 50000, 0, 100000},          // a month of steps: 25,000 would need five labels
        {0, 11200, 4, false, 5000, 0, 15000},
        {60, 80, 3, false, 10, 60, 80},                  // already on whole steps
        {7.1, 51.7, 3, false, 50, 0, 100},
        {155.95, 156.9, 4, false, 0.5, 155.5, 157},      // below one, the steps go down too
        {-9.99, 9.99, 3, false, 10, -10, 10},            // either side of zero
        {5, 5, 3, false, 2.5, 2.5, 7.5},                 // a flat range a step to either side
        {0, 26100, 3, true, 4 * kHour, 0, 8 * kHour},    // a night asleep in hours, not 10,000 seconds
        {4 * kHour, 12.5 * kHour, 8, true, 2 * kHour, 4 * kHour, 14 * kHour},  // bedtimes
        {0, 50 * kMinute, 4, true, 30 * kMinute, 0, kHour},  // 15 minutes would need five labels
        {0, 100, 1, false, 100, 0, 100},                 // two labels are always allowed
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(XJChartAxisStep(c.low, c.high, c.count, c.seconds), c.step) << c.low << "…" << c.high;
        const auto [low, high] = XJChartAxisRoundedRange(c.low, c.high, c.count, c.seconds);
        EXPECT_DOUBLE_EQ(low, c.roundedLow) << c.low << "…" << c.high;
        EXPECT_DOUBLE_EQ(high, c.roundedHigh) << c.low << "…" << c.high;
        // The widened range keeps within the count, and the data inside it.
        EXPECT_LE(int64_t(XJChartAxisTickValues(low, high, c.step).size()), std::max<int64_t>(2, c.count));
        EXPECT_LE(low, c.low);
        EXPECT_GE(high, c.high);
    }
    EXPECT_EQ(XJChartAxisTickValues(0, 1, 0.25), (std::vector<double>{0, 0.25, 0.5, 0.75, 1})) << "both ends kept";
    EXPECT_EQ(XJChartAxisTickValues(-0.1, 118, 50), (std::vector<double>{0, 50, 100})) << "only multiples inside the range";
    EXPECT_TRUE(XJChartAxisTickValues(1, 0, 1).empty());
    EXPECT_TRUE(XJChartAxisTickValues(0, 1, 0).empty());
}

TEST_F(XJGraphZoomLevelConfigurationTest, EachTimeScopeHasItsOwnDateAxis) {
    const std::string nbsp = "\u202f";
    const struct {
        XJTimeScope scope;
        KQDate start, end;
        int64_t firstWeekday;
        std::vector<std::string> labels;
        KQDate firstLine, firstSlotEnd;
        bool centred;
    } cases[] = {
        // Year: a month a line, its initial in the middle of the month.
        {XJTimeScopeYear, day(0), day(365), 1, {"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"}, day(0), day(31), true},
        // Month: a line at each week's first day (Sunday), the day's number after it; 1 January is a Thursday.
        {XJTimeScopeMonth, day(0), day(31), 1, {"4", "11", "18", "25"}, day(3), day(10), false},
        {XJTimeScopeMonth, day(0), day(31), 2, {"5", "12", "19", "26"}, day(4), day(11), false},
        // Week: a day a line, the weekday in the middle of the day.
        {XJTimeScopeWeek, day(3), day(10), 1, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}, day(3), day(4), true},
        // Day: every 6 hours.
        {XJTimeScopeDay, day(6), day(7), 1, {"12" + nbsp + "AM", "6" + nbsp + "AM", "12" + nbsp + "PM", "6" + nbsp + "PM"}, day(6), day(6, 6), false},
        // Hour: every 15 minutes.
        {XJTimeScopeHour, day(6, 4), day(6, 5), 1, {"4:00" + nbsp + "AM", "4:15" + nbsp + "AM", "4:30" + nbsp + "AM", "4:45" + nbsp + "AM"},
         day(6, 4), day(6, 4.25), false},
    };
    for (const auto& c : cases) {
        const auto ticks = XJChartDateAxisTicks(c.scope, c.start, c.end, *calendar, c.firstWeekday);
        std::vector<std::string> labels;
        for (const auto& tick : ticks) labels.push_back(tick.label);
        EXPECT_EQ(labels, c.labels) << "scope " << c.scope;
        ASSERT_FALSE(ticks.empty());
        EXPECT_EQ(ticks.front().date, c.firstLine) << "scope " << c.scope;
        EXPECT_EQ(ticks.front().slotEnd, c.firstSlotEnd) << "scope " << c.scope;
        EXPECT_EQ(ticks.front().centred, c.centred) << "scope " << c.scope;
    }
    // A range starting inside a period leaves that period's line out; its end's line is not drawn.
    const auto partial = XJChartDateAxisTicks(XJTimeScopeDay, day(6, 1), day(6, 18), *calendar, 1);
    ASSERT_EQ(partial.size(), 2u);
    EXPECT_EQ(partial[0].date, day(6, 6));
    EXPECT_EQ(partial[1].date, day(6, 12));
    EXPECT_TRUE(XJChartDateAxisTicks(XJTimeScopeWeek, day(3), day(3), *calendar, 1).empty()) << "an empty range has no lines";
}

}  // namespace
