// The date cache: its midnights in the system zone, and one update per
// observer at virtual midnight, on a zone change and on a significant time change.

#include <gtest/gtest.h>

#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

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
    static KQDate utc(double hoursFromStart) { return KQDate(kStartWallTime + hoursFromStart * 3600); }
};

TEST_F(XJDateCacheTest, MidnightsOfTodayInTheSystemZone) {
    auto cache = XJDateCache::init();
    EXPECT_EQ(cache->startOfTodayMidnight(), utc(-19));  // 2025-12-31 00:00 EST
    EXPECT_EQ(cache->endOfDayMidnight(), utc(5));
    EXPECT_EQ(cache->oneMinuteBeforeEndOfDayMidnight(), utc(5).dateByAddingTimeInterval(-60));
    EXPECT_EQ(cache->startOfRollingWeekMidnight(), utc(-19 - 6 * 24));
    EXPECT_EQ(cache->startOfRollingMonthMidnight(), utc(-19 - 30 * 24));  // 2025-12-01
    EXPECT_EQ(cache->startOfRollingYearMidnight(), utc(-19 - 364 * 24));  // 2025-01-01
    EXPECT_TRUE(cache->isDateInToday(KQDate::now()));
    EXPECT_FALSE(cache->isDateInToday(utc(5)));
    EXPECT_FALSE(cache->isDateInWeekend(KQDate::now())) << "a Wednesday";
    EXPECT_TRUE(cache->isDateInWeekend(utc(5 + 3 * 24 + 1))) << "Saturday 3 January";
}

TEST_F(XJDateCacheTest, EachObserverHearsMidnightZoneAndTimeChangesOnce) {
    auto cache = XJDateCache::init();
    auto first = std::make_shared<Observer>(), second = std::make_shared<Observer>();
    cache->registerObserver(first);
    cache->registerObserver(first);
    cache->registerObserver(second);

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
    EXPECT_EQ(second->heard.size(), 2u);
    // Now 2026-01-02 05:00 UTC is 06:00 in Berlin.
    EXPECT_EQ(cache->startOfTodayMidnight(), utc(24 - 1));

    KQNotificationCenter::defaultCenter().postNotificationName(KQSignificantTimeChangeNotification);
    runUntilIdle();
    EXPECT_EQ(first->heard.size(), 4u);
    EXPECT_EQ(first->heard.back(), KQSignificantTimeChangeNotification);

    // The Berlin midnight, not the New York one, comes next.
    advance(18 * 3600 - 1);
    EXPECT_EQ(first->heard.size(), 4u);
    advance(1);
    EXPECT_EQ(first->heard.size(), 5u);
}

}  // namespace
