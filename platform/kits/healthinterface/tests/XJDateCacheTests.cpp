// The date cache: its midnights in the system zone, and one update per
// observer at virtual midnight, on a zone change and on a significant time change.

#include <gtest/gtest.h>

#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Keeps the heard names in order of arrival, so a test can check how many updates came and which
// was the last.
struct Observer : XJDateCacheObserver {
    std::vector<std::string> heard;
    void dateCacheDidUpdateOnNotification(XJDateCache&, const std::string& name) override { heard.push_back(name); }
};

class XJDateCacheTest : public KQTestEnvironment {
protected:
    // 2026-01-01T00:00:00Z is 2025-12-31 19:00 in New York.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("America/New_York");
    }
    // Hours count from the test clock's start and negative ones lie before it: utc(-19) is 05:00
    // UTC on 31 December, midnight in New York, and utc(5) is the midnight after it.
    static KQDate utc(double hoursFromStart) { return KQDate(kStartWallTime + hoursFromStart * 3600); }
};

TEST_F(XJDateCacheTest, MidnightsOfTodayInTheSystemZone) {
    auto cache = XJDateCache::init();
    EXPECT_EQ(cache->startOfTodayMidnight(), utc(-19));  // 2025-12-31 00:00 EST
    EXPECT_EQ(cache->endOfDayMidnight(), utc(5));
    EXPECT_EQ(cache->oneMinuteBeforeEndOfDayMidnight(), utc(5).dateByAddingTimeInterval(-60));
    // The rolling week is today and the six days before it, so it starts on 25 December.
    EXPECT_EQ(cache->startOfRollingWeekMidnight(), utc(-19 - 6 * 24));
    EXPECT_EQ(cache->startOfRollingMonthMidnight(), utc(-19 - 30 * 24));  // 2025-12-01
    // Both midnights fall in standard time, so 364 days of 24 hours land on the hour although
    // summer time lies between them.
    EXPECT_EQ(cache->startOfRollingYearMidnight(), utc(-19 - 364 * 24));  // 2025-01-01
    EXPECT_TRUE(cache->isDateInToday(KQDate::now()));
    // The day is half open: its end is already the first instant of tomorrow.
    EXPECT_FALSE(cache->isDateInToday(utc(5)));
    EXPECT_FALSE(cache->isDateInWeekend(KQDate::now())) << "a Wednesday";
    EXPECT_TRUE(cache->isDateInWeekend(utc(5 + 3 * 24 + 1))) << "Saturday 3 January";
}

TEST_F(XJDateCacheTest, AGivenCalendarsZoneSetsTheDaysAndStaysThroughASystemZoneChange) {
    // Now is 2026-01-01 00:00 UTC: already the afternoon of 1 January in UTC+14, still 31 December in New York.
    auto cache = XJDateCache::initWithCalendar(KQGregorianCalendar::calendarWithTimeZone(KQTimeZone::timeZoneWithName("Pacific/Kiritimati")));
    EXPECT_EQ(cache->calendar()->timeZone()->name(), "Pacific/Kiritimati");
    EXPECT_EQ(cache->startOfTodayMidnight(), utc(-14));
    EXPECT_EQ(cache->endOfDayMidnight(), utc(10));
    // 11:00 UTC on 2 January is 01:00 on Saturday the 3rd there but still Friday in New York, so
    // the system zone would give the other answer.
    EXPECT_TRUE(cache->isDateInWeekend(utc(10 + 24 + 1))) << "Saturday 3 January there";
    KQIntlTesting::setSystemTimeZoneName("Europe/Berlin");
    // Lets the zone change reach the cache before the check; a cache that followed it would now
    // start its day at Berlin's midnight, utc(-1).
    runUntilIdle();
    EXPECT_EQ(cache->startOfTodayMidnight(), utc(-14)) << "the given calendar is kept";
    advance(10 * 3600);
    EXPECT_EQ(cache->startOfTodayMidnight(), utc(10)) << "its own midnight moves it";
}

TEST_F(XJDateCacheTest, EachObserverHearsMidnightZoneAndTimeChangesOnce) {
    auto cache = XJDateCache::init();
    auto first = std::make_shared<Observer>(), second = std::make_shared<Observer>();
    cache->registerObserver(first);
    // The second registration must change nothing: were the observer held twice, the first
    // midnight would put two names in its list.
    cache->registerObserver(first);
    cache->registerObserver(second);

    // Stops one second short of New York's midnight at 05:00 UTC, so the next single second shows
    // that the update comes exactly then.
    advance(5 * 3600 - 1);
    EXPECT_TRUE(first->heard.empty());
    advance(1);
    EXPECT_EQ(first->heard, std::vector<std::string>{XJDateCacheMidnightNotification});
    EXPECT_EQ(second->heard.size(), 1u);
    EXPECT_EQ(cache->startOfTodayMidnight(), utc(5));
    advance(24 * 3600);
    EXPECT_EQ(first->heard.size(), 2u) << "the next midnight too";

    cache->unregisterObserver(second);
    KQIntlTesting::setSystemTimeZoneName("Europe/Berlin");
    runUntilIdle();
    EXPECT_EQ(first->heard.back(), KQSystemTimeZoneDidChangeNotification);
    // The two midnights are what it heard before it was taken off; the zone change adds nothing.
    EXPECT_EQ(second->heard.size(), 2u);
    // Now 2026-01-02 05:00 UTC is 06:00 in Berlin.
    EXPECT_EQ(cache->startOfTodayMidnight(), utc(24 - 1));

    KQNotificationCenter::defaultCenter().postNotificationName(KQSignificantTimeChangeNotification);
    runUntilIdle();
    // Two midnights, one zone change and one time change make four.
    EXPECT_EQ(first->heard.size(), 4u);
    EXPECT_EQ(first->heard.back(), KQSignificantTimeChangeNotification);

    // The Berlin midnight, not the New York one, comes next.
    advance(18 * 3600 - 1);
    // The clock stood at utc(29) and Berlin's next midnight is utc(47), 18 hours on; New York's
    // would be utc(53).
    EXPECT_EQ(first->heard.size(), 4u);
    advance(1);
    EXPECT_EQ(first->heard.size(), 5u);
}

TEST_F(XJDateCacheTest, WeekendDaysAndWeekStartsFollowTheLocale) {
    auto cache = XJDateCache::init();
    EXPECT_TRUE(cache->isDayOfWeekNumberOnWeekend(1));
    EXPECT_FALSE(cache->isDayOfWeekNumberOnWeekend(6));
    // The cache made under the old locale must answer by the new one. Weekday 1 is Sunday and 6 is
    // Friday, which belongs to the weekend in Israel.
    KQIntlTesting::setCurrentLocaleIdentifier("he_IL");
    EXPECT_TRUE(cache->isDayOfWeekNumberOnWeekend(6));
    EXPECT_FALSE(cache->isDayOfWeekNumberOnWeekend(1));
    EXPECT_TRUE(XJCalendarIsRightToLeft());

    // New York's Wednesday 31 December 2025: Sunday the 28th, Monday the 29th, and a week on.
    const auto& calendar = *cache->calendar();
    const KQDate now = utc(0);
    const auto startOn = [&](int64_t firstWeekday, int64_t weeks) {
        return calendar.componentsFromDate(KQCalendarUnitMonth | KQCalendarUnitDay,
                                           xj_startOfWeekWithFirstWeekdayBeforeDateAddingWeeks(calendar, firstWeekday, now, weeks));
    };
    EXPECT_EQ(startOn(1, 0), (KQDateComponents{.month = 12, .day = 28}));
    EXPECT_EQ(startOn(2, 0), (KQDateComponents{.month = 12, .day = 29}));
    EXPECT_EQ(startOn(1, 1), (KQDateComponents{.month = 1, .day = 4}));
    // Weekday 4 is Wednesday, the date's own weekday, so its week starts on the 31st itself and
    // one week back is the 24th.
    EXPECT_EQ(startOn(4, -1), (KQDateComponents{.month = 12, .day = 24}));
}

// The base row orders nothing right to left unless a subclass supports it.
TEST_F(XJDateCacheTest, TheBaseWeekRowKeepsDaysLeftToRightWithoutRightToLeftSupport) {
    KQIntlTesting::setCurrentLocaleIdentifier("he_IL");
    auto row = XJCalendarWeekView::initWithDateCache(XJDateCache::init());
    ASSERT_EQ(row->dayCells().size(), 7u);
    // The locale reads right to left, as the test before this one checks, so the answer comes from
    // the row and not from the locale.
    EXPECT_FALSE(row->isRightToLeft());
    row->setMonthWeekStart(xj_startOfWeekWithFirstWeekdayBeforeDateAddingWeeks(*row->dateCache()->calendar(), 1, utc(0), 0));
    EXPECT_EQ(row->dayCells()[0]->dayOfMonth(), 28);
    // The cells run 28, 29, 30, 31, 1, which puts the first of January at index 4.
    EXPECT_EQ(row->firstDayOfMonthCellIndex(), 4);
    EXPECT_TRUE(row->containsDate(utc(0)));
    EXPECT_FALSE(row->containsDate(row->nextWeekStartDate()));
}

}  // namespace
