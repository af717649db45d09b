/*
 * Checks calendar arithmetic against fixed instants, given as seconds since 1970, in zones picked
 * for their clock changes. Small helpers build the instant, the calendar and the wall-clock
 * components. The tests then go from instant to components and back, add units, measure spans and
 * find the starts of days, weeks and months. Most wall times are read in New York, where in 2026
 * the clocks go forward on March 8 and back on November 1. Results that cannot be represented come
 * back empty.
 */
#include "platform/intl/KQGregorianCalendar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/testing/KQTestEnvironment.h"

namespace {

KQDate utc(double epochSeconds) { return KQDate::dateWithTimeIntervalSince1970(epochSeconds); }

// The locale matters as well as the zone, because it supplies the first weekday and the minimum
// days of the first week.
std::shared_ptr<KQGregorianCalendar> calendarIn(const char* zone, const char* locale = "en_US") {
    return KQGregorianCalendar::calendarWithTimeZone(KQTimeZone::timeZoneWithName(zone), locale);
}

// Hour and minute are set even when left out, so a bare date means midnight, while second stays
// unset. Values are passed on unchecked, which lets the tests hand in month 13 or February 29 of a
// common year.
KQDateComponents wall(int64_t y, int64_t mo, int64_t d, int64_t h = 0, int64_t mi = 0) {
    KQDateComponents c;
    c.year = y;
    c.month = mo;
    c.day = d;
    c.hour = h;
    c.minute = mi;
    return c;
}

TEST(KQGregorianCalendarTests, ComponentsOfAnInstantFollowTheZone) {
    auto ny = calendarIn("America/New_York");
    const uint32_t units = KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay | KQCalendarUnitHour |
                           KQCalendarUnitMinute | KQCalendarUnitWeekday;
    KQDateComponents c = ny->componentsFromDate(units, utc(1798434000));  // 2026-12-28 05:00 UTC
    EXPECT_EQ(c.year, 2026);
    EXPECT_EQ(c.month, 12);
    EXPECT_EQ(c.day, 28);
    EXPECT_EQ(c.hour, 0);
    EXPECT_EQ(c.weekday, 2);  // a Monday
    // A unit that was not asked for stays unset instead of reading 0, so callers can tell the two
    // apart.
    EXPECT_FALSE(c.second.has_value());
    EXPECT_EQ(calendarIn("Asia/Tokyo")->component(KQCalendarUnitHour, utc(1798434000)), 14);
}

// A calendar keeps its ICU calendar between calls: a setter still takes effect at
// once, and calls from several threads at a time each get their own answer.
TEST(KQGregorianCalendarTests, ACalendarFollowsItsSettersAndAnswersCallsFromManyThreads) {
    auto calendar = calendarIn("UTC");
    EXPECT_EQ(calendar->component(KQCalendarUnitHour, utc(1798434000)), 5);
    calendar->setTimeZone(KQTimeZone::timeZoneWithName("Asia/Tokyo"));
    EXPECT_EQ(calendar->component(KQCalendarUnitHour, utc(1798434000)), 14);
    // Midnight in Tokyo is 15:00 UTC of the day before, so this instant is December 26, 15:00 UTC.
    EXPECT_EQ(calendar->startOfWeekForDate(utc(1798434000)), utc(1798297200));  // Sunday 27 December, Tokyo
    calendar->setFirstWeekday(2);
    EXPECT_EQ(calendar->startOfWeekForDate(utc(1798434000)), utc(1798383600));  // Monday 28 December
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // The threads share one calendar whose setters are no longer called; just the reads overlap.
    // Tokyo has no clock change, so the expected hour is plain modulo arithmetic from 14: hour 10
    // gives 24 % 24 = 0.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int hour = 0; hour < 200; ++hour)
                if (calendar->component(KQCalendarUnitHour, utc(1798434000 + 3600.0 * hour)) != (14 + hour) % 24) ++wrong;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST(KQGregorianCalendarTests, RepeatedAndSkippedWallTimesResolveOneWay) {
    auto ny = calendarIn("America/New_York");
    // The spring hour does not exist: 02:30 is moved forward by the gap.
    EXPECT_EQ(ny->dateFromComponents(wall(2026, 3, 8, 2, 30)), utc(1772955000));
    // The autumn hour happens twice: the first by default, the second on request.
    EXPECT_EQ(ny->dateFromComponents(wall(2026, 11, 1, 1, 30)), utc(1793511000));
    ny->setRepeatedWallTime(KQRepeatedWallTime::Last);
    // The two 01:30 instants lie 3600 s apart: 05:30 UTC in daylight time, then 06:30 UTC in
    // standard time.
    EXPECT_EQ(ny->dateFromComponents(wall(2026, 11, 1, 1, 30)), utc(1793514600));
}

TEST(KQGregorianCalendarTests, DatesFromComponentsCarryOverAndRefuseWhatCannotBeOne) {
    auto utcCalendar = calendarIn("UTC");
    // Overflowing fields carry into the next larger one instead of failing. Empty components and a
    // year of 2^40 give no date at all.
    EXPECT_EQ(utcCalendar->dateFromComponents(wall(2025, 13, 1)), utcCalendar->dateFromComponents(wall(2026, 1, 1)));
    EXPECT_EQ(utcCalendar->dateFromComponents(wall(2026, 2, 29)), utcCalendar->dateFromComponents(wall(2026, 3, 1)));
    EXPECT_EQ(utcCalendar->dateFromComponents(KQDateComponents{}), std::nullopt);
    EXPECT_EQ(utcCalendar->dateFromComponents(wall(int64_t(1) << 40, 1, 1)), std::nullopt);
}

TEST(KQGregorianCalendarTests, AddingUnitsClampsOrWrapsAndKeepsTheWallClock) {
    auto ny = calendarIn("America/New_York");
    struct Case {
        const char* name;
        KQDate from;
        KQCalendarUnit unit;
        int64_t value;
        bool wrap;
        KQDate expected;
    };
    // Days keep the wall clock and hours count elapsed time. From March 7, 12:00, one day leads to
    // March 8, 12:00, just 82800 s later, whereas 24 hours lead to 13:00. One month after January
    // 31 is February 28, as that month has no 31st. With wrap on, the larger units stay put:
    // December 2026 plus one month is January 2026.
    const Case cases[] = {
        {"a day over the spring change is 23 hours", utc(1772902800), KQCalendarUnitDay, 1, false, utc(1772985600)},
        {"the month's end clamps", utc(1769878800), KQCalendarUnitMonth, 1, false, utc(1772298000)},
        {"hours are elapsed time", utc(1772902800), KQCalendarUnitHour, 24, false, utc(1772902800 + 86400)},
        {"a wrapped month stays in its year", *ny->dateFromComponents(wall(2026, 12, 15, 12)), KQCalendarUnitMonth, 1,
         true, *ny->dateFromComponents(wall(2026, 1, 15, 12))},
        {"a wrapped day stays in its month", *ny->dateFromComponents(wall(2026, 1, 31, 12)), KQCalendarUnitDay, 1, true,
         *ny->dateFromComponents(wall(2026, 1, 1, 12))},
    };
    for (const auto& c : cases) EXPECT_EQ(ny->dateByAddingUnit(c.unit, c.value, c.from, c.wrap), c.expected) << c.name;
    EXPECT_EQ(ny->dateByAddingUnit(KQCalendarUnitDay, int64_t(1) << 40, utc(0)), std::nullopt);

    // Larger units are taken out first and the rest is measured from where they land: one month
    // clamps January 31 to February 28, eight days reach March 8 at 12:00, and 6 hours remain. The
    // hour lost that morning does not show, because days follow the wall clock.
    KQDateComponents span = ny->componentsFromDateToDate(KQCalendarUnitMonth | KQCalendarUnitDay | KQCalendarUnitHour,
                                                         *ny->dateFromComponents(wall(2026, 1, 31, 12)),
                                                         *ny->dateFromComponents(wall(2026, 3, 8, 18)));
    EXPECT_EQ(span.month, 1);
    EXPECT_EQ(span.day, 8);  // 28 February 12:00 to 8 March 12:00
    EXPECT_EQ(span.hour, 6);
}

TEST(KQGregorianCalendarTests, StartsOfDaysWeeksAndMonths) {
    auto ny = calendarIn("America/New_York");
    // This day is only 23 hours long, so its start cannot be found by subtracting 21:15 from the
    // evening; that would land an hour too early.
    const KQDate evening = *ny->dateFromComponents(wall(2026, 3, 8, 21, 15));
    EXPECT_EQ(ny->startOfDayForDate(evening), *ny->dateFromComponents(wall(2026, 3, 8)));
    EXPECT_TRUE(ny->isDateInSameDayAsDate(evening, *ny->dateFromComponents(wall(2026, 3, 8, 0, 1))));
    EXPECT_FALSE(ny->isDateInSameDayAsDate(evening, *ny->dateFromComponents(wall(2026, 3, 9, 0, 1))));
    // A zone that skipped midnight starts that day at 01:00.
    auto saoPaulo = calendarIn("America/Sao_Paulo");
    // The instant is 2018-11-04 03:00 UTC, when local clocks went from 00:00 straight to 01:00.
    EXPECT_EQ(saoPaulo->startOfDayForDate(utc(1541300400 + 3600 * 10)), utc(1541300400));

    // The first weekday comes from the locale: Sunday in the US, Monday in Germany.
    EXPECT_EQ(ny->firstWeekday(), 1);
    auto berlin = calendarIn("Europe/Berlin", "de_DE");
    EXPECT_EQ(berlin->firstWeekday(), 2);
    EXPECT_EQ(berlin->minimumDaysInFirstWeek(), 4);
    // The same Wednesday falls in weeks that start on different days: Monday the 28th here, Sunday
    // the 27th for the US calendar below.
    const KQDate wednesday = *berlin->dateFromComponents(wall(2026, 12, 30, 9));
    EXPECT_EQ(berlin->startOfWeekForDate(wednesday), *berlin->dateFromComponents(wall(2026, 12, 28)));
    auto newYork = calendarIn("America/New_York");
    EXPECT_EQ(newYork->startOfWeekForDate(*newYork->dateFromComponents(wall(2026, 12, 30, 9))),
              *newYork->dateFromComponents(wall(2026, 12, 27)));
    EXPECT_EQ(ny->startOfMonthForDate(evening), *ny->dateFromComponents(wall(2026, 3, 1)));
    EXPECT_EQ(ny->numberOfDaysInMonthForDate(*ny->dateFromComponents(wall(2028, 2, 10))), 29);
    EXPECT_EQ(ny->numberOfDaysInMonthForDate(*ny->dateFromComponents(wall(2026, 2, 10))), 28);
}

}  // namespace
