/*
 * Checks date formatting against named time zones, locales and styles, using fixed instants so
 * that each expected text is exact. The tests set the system zone or the current locale through
 * the testing hooks and then format, which shows which settings a formatter looks up anew and
 * which it keeps. Only the relative formatting test uses the real current time.
 */
#include <gtest/gtest.h>

#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class TimeZoneTest : public KQTestEnvironment {};

// 2026-01-01T00:00:00Z and 2026-07-01T12:30:00Z.
constexpr double kWinter = 788918400.0;
// From 1 January to 1 July 2026 there are 181 days; the 12.5 hours give half past twelve.
constexpr double kSummer = 788918400.0 + 181 * 86400.0 + 12.5 * 3600.0;

TEST_F(TimeZoneTest, FormatterFollowsTheSystemZoneTheTestNames)
{
    // One formatter serves all rows, so it has to look up the system zone at each call and not
    // when it is created.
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
    // With no pattern or style set there is no text at all, not an empty one.
    EXPECT_FALSE(formatter->stringFromDate(KQDate(kWinter)));
    formatter->setDateFormat("yyyy");
    formatter->setTimeZone(KQTimeZone::timeZoneWithName("Pacific/Auckland"));
    KQIntlTesting::setSystemTimeZoneName("UTC");
    // One second before the new year in UTC it is already 1 January in Auckland, so "2026" shows
    // that the formatter's own zone wins over the system zone; UTC would give "2025".
    EXPECT_EQ(formatter->stringFromDate(KQDate(kWinter - 1)).value_or(""), "2026");
}

}  // namespace

namespace {

class LocalizedDateFormatterTest : public KQTestEnvironment {};

TEST_F(LocalizedDateFormatterTest, TemplatesAndStylesFollowTheLocaleOfFirstUse)
{
    KQIntlTesting::setSystemTimeZoneName("UTC");
    // The same instant as kSummer, counted from 1970 instead of 2001.
    KQDate summer = KQDate::dateWithTimeIntervalSince1970(1782909000);  // 2026-07-01T12:30:00Z, a Wednesday
    struct Case {
        const char* locale;
        const char* dateTemplate;
        KQDateFormatterStyle dateStyle, timeStyle;
        const char* text;
    } cases[] = {
        {"en_US", "EEE, MMM d", KQDateFormatterStyle::None, KQDateFormatterStyle::None, "Wed, Jul 1"},
        {"de_DE", "EEE, MMM d", KQDateFormatterStyle::None, KQDateFormatterStyle::None, "Mi., 1. Juli"},
        {"en_US", "EEEE", KQDateFormatterStyle::None, KQDateFormatterStyle::None, "Wednesday"},
        {"en_US", "", KQDateFormatterStyle::Short, KQDateFormatterStyle::None, "7/1/26"},
        {"de_DE", "", KQDateFormatterStyle::Short, KQDateFormatterStyle::None, "01.07.26"},
        {"en_US", "", KQDateFormatterStyle::None, KQDateFormatterStyle::Short, "12:30\u202fPM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.dateTemplate);
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        auto formatter = KQDateFormatter::init();
        if (*c.dateTemplate) formatter->setLocalizedDateFormatFromTemplate(c.dateTemplate);
        // Template rows set both styles to None after the template, which must not clear the
        // template.
        formatter->setDateStyle(c.dateStyle);
        formatter->setTimeStyle(c.timeStyle);
        EXPECT_EQ(formatter->stringFromDate(summer).value_or("(none)"), c.text);
        // A formatter keeps the locale it was first used in.
        KQIntlTesting::setCurrentLocaleIdentifier(std::string(c.locale) == "en_US" ? "de_DE" : "en_US");
        EXPECT_EQ(formatter->stringFromDate(summer).value_or("(none)"), c.text);
    }
    EXPECT_EQ(KQDateFormatter::init()->stringFromDate(summer), std::nullopt);
}

TEST_F(LocalizedDateFormatterTest, RelativeFormattingNamesTodayOnly)
{
    auto formatter = KQDateFormatter::init();
    formatter->setDateStyle(KQDateFormatterStyle::Short);
    formatter->setDoesRelativeDateFormatting(true);
    KQDate now = KQDate::now();
    EXPECT_EQ(formatter->stringFromDate(now), "Today");
    // Three days back is no longer named, so the short style applies. The date varies with the
    // clock, so only the slash is checked, which needs a locale that writes dates with slashes.
    std::string earlier = formatter->stringFromDate(now.dateByAddingTimeInterval(-3 * 86400)).value_or("");
    EXPECT_NE(earlier.find('/'), std::string::npos) << earlier;
}

}  // namespace
