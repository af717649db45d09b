/*
 * Checks two formatters: one turns a number of seconds into clock-like text, the other writes a
 * date as a long date with a short time. The first test keeps one formatter and changes its units
 * and zero padding between calls, so an expectation depends on the setters run just before it. The
 * second fixes the system time zone before it formats.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/intl/KQDateComponentsFormatter.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class DateComponentsFormatterTest : public KQTestEnvironment {};

TEST_F(DateComponentsFormatterTest, PositionalUnitsPaddedOrNot)
{
    auto formatter = KQDateComponentsFormatter::init();
    formatter->setAllowedUnits(KQCalendarUnitMinute | KQCalendarUnitSecond);
    // The largest allowed unit takes the overflow: without hours, 3700 s is 61 * 60 + 40, so
    // 61:40. A fraction is rounded before the split, so 59.5 becomes 60 s and carries to 1:00.
    struct Case {
        double seconds;
        uint64_t zero;
        const char* text;
    } cases[] = {
        {65, KQDateComponentsFormatterZeroFormattingBehaviorPad, "01:05"},
        {65, 0, "1:05"},
        {0, KQDateComponentsFormatterZeroFormattingBehaviorPad, "00:00"},
        {3700, KQDateComponentsFormatterZeroFormattingBehaviorPad, "61:40"},
        {-65, 0, "-1:05"},
        {59.5, 0, "1:00"},
    };
    for (const Case& c : cases) {
        formatter->setZeroFormattingBehavior(c.zero);
        EXPECT_EQ(formatter->stringFromTimeInterval(c.seconds), c.text) << c.seconds;
    }
    EXPECT_EQ(formatter->stringFromTimeInterval(NAN), std::nullopt);
    EXPECT_EQ(formatter->stringFromTimeInterval(INFINITY), std::nullopt);
    formatter->setAllowedUnits(KQCalendarUnitHour | KQCalendarUnitMinute | KQCalendarUnitSecond);
    formatter->setZeroFormattingBehavior(0);
    EXPECT_EQ(formatter->stringFromTimeInterval(3700), "1:01:40");
    // With no unit to write into, even a finite interval has no text.
    formatter->setAllowedUnits(0);
    EXPECT_EQ(formatter->stringFromTimeInterval(5), std::nullopt);
}

TEST_F(DateComponentsFormatterTest, StyleDateFormatterWritesLongDateAndShortTime)
{
    // The instant is midnight UTC, so a zone west of it would show December 31 instead.
    KQIntlTesting::setSystemTimeZoneName("UTC");
    auto formatter = KQStyleDateFormatter::init();
    formatter->setDateStyle(KQDateFormatterStyle::Long);
    formatter->setTimeStyle(KQDateFormatterStyle::Short);
    std::string text = formatter->stringFromDate(KQDate::dateWithTimeIntervalSince1970(1767225600));  // 2026-01-01 00:00
    EXPECT_NE(text.find("January 1, 2026"), std::string::npos) << text;
    EXPECT_NE(text.find("12:00"), std::string::npos) << text;
}

}  // namespace
