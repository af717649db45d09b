#include <gtest/gtest.h>

#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class TimeZoneTest : public KQTestEnvironment {};

// 2026-01-01T00:00:00Z and 2026-07-01T12:30:00Z.
constexpr double kWinter = 788918400.0;
constexpr double kSummer = 788918400.0 + 181 * 86400.0 + 12.5 * 3600.0;

TEST_F(TimeZoneTest, FormatterFollowsTheSystemZoneTheTestNames)
{
    auto formatter = KQDateFormatter::init();
    formatter->setDateFormat("yyyyMMdd/HHmm");
    struct Case {
        const char* zone;
        double date;
        const char* text;
        int64_t offset;
    } cases[] = {
        {"UTC", kWinter, "20260101/0000", 0},
        {"America/Los_Angeles", kWinter, "20251231/1600", -8 * 3600},
        {"America/Los_Angeles", kSummer, "20260701/0530", -7 * 3600},
        {"Asia/Kolkata", kSummer, "20260701/1800", 19800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        KQIntlTesting::setSystemTimeZoneName(c.zone);
        EXPECT_EQ(formatter->stringFromDate(KQDate(c.date)).value_or(""), c.text);
        EXPECT_EQ(KQTimeZone::systemTimeZone()->secondsFromGMTForDate(KQDate(c.date)), c.offset);
    }
}

TEST_F(TimeZoneTest, UnknownNamesAndEmptyPatternsGiveNothing)
{
    EXPECT_EQ(KQTimeZone::timeZoneWithName("Mars/Olympus"), nullptr);
    EXPECT_EQ(KQTimeZone::timeZoneWithName(""), nullptr);
    auto formatter = KQDateFormatter::init();
    EXPECT_FALSE(formatter->stringFromDate(KQDate(kWinter)));
    formatter->setDateFormat("yyyy");
    formatter->setTimeZone(KQTimeZone::timeZoneWithName("Pacific/Auckland"));
    KQIntlTesting::setSystemTimeZoneName("UTC");
    EXPECT_EQ(formatter->stringFromDate(KQDate(kWinter - 1)).value_or(""), "2026");
}

}  // namespace
