// Summaries compare by code, value and date; the value texts are fixed for a locale.

#include <gtest/gtest.h>

#include "platform/intl/KQIntlTesting.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHeartRateQueryUtility.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/kits/healthinterface/XJValueFormatting.h"
#include "platform/kits/healthinterface/_XJLatestSummariesQuery.h"
#include "platform/kits/healthinterface/_XJSummary.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJObject.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class XJSummaryAndFormattersTest : public KQTestEnvironment {};

// What a day's summary holds for a type, by the day's samples: the day's total where values add up or are spans
// of time, the night that ends in it for sleep, else the latest sample.
TEST_F(XJSummaryAndFormattersTest, ADaysSummaryTotalsCountsAndSpansAndTakesTheNightThatEndsInIt) {
    // Midnight UTC on 2026-01-01. The sample times below are offsets from it, so a negative one
    // falls on the day before.
    const double day = kStartWallTime, hour = 3600;
    auto store = XJHealthStore::init();
    const auto steps = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierStepCount);
    const auto heart = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    const auto mindful = XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierMindfulSession);
    const auto sleep = XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSleepAnalysis);
    const auto count = [](double n) { return XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), n); };
    const auto perMinute = [](double n) { return XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), n); };
    // For sleep, value 0 is the whole night, 1 a stretch asleep and 2 a stretch awake. Mindful
    // sessions use 0 and count by their length.
    const auto span = [](const XJCategoryTypeRef& type, int64_t value, double from, double to) -> XJObjectRef {
        return XJCategorySample::categorySampleWithTypeValueStartDateEndDate(type, value, KQDate(from), KQDate(to));
    };
    store->saveObjectsWithCompletion(
        {// The evening before's steps end as the day starts: they are the day before's.
         XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(steps, count(5300), KQDate(day - hour), KQDate(day)),
         XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(steps, count(1200), KQDate(day + 9 * hour), KQDate(day + 10 * hour)),
         XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(steps, count(3000), KQDate(day + 12 * hour), KQDate(day + 13 * hour)),
         XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(heart, perMinute(64), KQDate(day + 2 * hour), KQDate(day + 2 * hour)),
         XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(heart, perMinute(70), KQDate(day + 8 * hour), KQDate(day + 8 * hour)),
         span(mindful, 0, day + 7 * hour, day + 7 * hour + 300), span(mindful, 0, day + 20 * hour, day + 20 * hour + 600),
         // The night from 22:00 to 06:30: asleep 22:30-02:00 and 02:15-06:00, awake between; the night before ends the day before.
         span(sleep, 0, day - 2 * hour, day + 6.5 * hour), span(sleep, 1, day - 1.5 * hour, day + 2 * hour),
         span(sleep, 2, day + 2 * hour, day + 2.25 * hour), span(sleep, 1, day + 2.25 * hour, day + 6 * hour),
         span(sleep, 1, day - 26 * hour, day - 18 * hour)},
        nullptr);
    runUntilIdle();
    std::optional<std::vector<XJSummaryRef>> found;
    // The date is noon, not the start of the day: any instant names the day it falls in. The
    // handler writes to found by reference, and found stays empty if no answer comes, which the
    // assertion below catches.
    auto query = _XJLatestSummariesQuery::initWithDateCalendarResultsHandler(
        KQDate(day + 12 * hour), nullptr, [&](const auto&, std::optional<std::vector<XJSummaryRef>> summaries, KQErrorRef) { found = summaries; });
    query->executeOnHealthStore(store);
    runUntilIdle();
    ASSERT_TRUE(found);
    // Finds the summary of a type by its code and returns its number. Null entries and values that
    // are not quantities are passed over, and a type without a usable summary gives nullopt, which
    // equals none of the expected numbers.
    const auto of = [&](const XJObjectTypeRef& type) -> std::optional<double> {
        for (const auto& summary : *found) {
            auto quantity = summary && summary->typeCode() == type->code() ? std::dynamic_pointer_cast<const XJQuantity>(summary->value()) : nullptr;
            if (!quantity) continue;
            // The first unit that fits the quantity decides how it is read. Lengths of time fit
            // neither count nor count per minute and so come out in minutes.
            for (const auto& unit : {XJUnit::countUnit(), XJUnit::countPerMinuteUnit(), XJUnit::minuteUnit()})
                if (quantity->isCompatibleWithUnit(*unit)) return quantity->doubleValueForUnit(*unit);
        }
        return std::nullopt;
    };
    // 1200 + 3000 = 4200. The 5300 steps end exactly at midnight, and touching the day's start
    // does not make them part of it.
    EXPECT_EQ(of(steps), 4200) << "the day's steps, not the evening before's";
    // Heart rates are not added up: of 64 at 02:00 and 70 at 08:00 the later one stands.
    EXPECT_EQ(of(heart), 70) << "the latest reading";
    // 300 and 600 seconds make 900, or 15 minutes.
    EXPECT_EQ(of(mindful), 15) << "the day's sessions, in minutes";
    // 22:30 to 02:00 is 3.5 hours and 02:15 to 06:00 is 3.75, together 7.25. The part before
    // midnight counts because the night belongs to the day it ends in. The whole-night span and
    // the quarter hour awake are left out, and so is the night that ended at 06:00 the day before.
    EXPECT_EQ(of(sleep), 7.25 * 60) << "the night ending in the day, asleep: 7 hr 15 min";
    // Stopped while found, which the handler refers to, still exists.
    query->stop();
}

TEST_F(XJSummaryAndFormattersTest, SummariesAreEqualByCodeValueAndDate) {
    const KQDate day(kStartWallTime);
    auto value = XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), 60);
    auto a = _XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(5, value, day, nullptr);
    // The second quantity is a separate object with the same content, so values have to be
    // compared by what they hold and not by pointer.
    EXPECT_TRUE(a->isEqual(*_XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(
        5, XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), 60), day, nullptr)));
    // One value missing makes the two unequal, in contrast to the pair further down, where both
    // are missing and the summaries are equal.
    EXPECT_FALSE(a->isEqual(*_XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(5, nullptr, day, nullptr)));
    EXPECT_FALSE(a->isEqual(*_XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(118, value, day, nullptr)));
    EXPECT_TRUE(_XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(63, nullptr, KQDate::distantPast(), nullptr)
                    ->isEqual(*_XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(63, nullptr, KQDate::distantPast(), nullptr)));
    auto utc = KQGregorianCalendar::calendarWithTimeZone(KQTimeZone::timeZoneWithName("UTC"));
    // The parts are worked out for the calendar that is passed in, although the summary itself was
    // made with none.
    auto parts = a->dateComponentsForCalendar(*utc);
    EXPECT_EQ(parts.year, 2026);
    EXPECT_EQ(parts.month, 1);
    EXPECT_EQ(parts.day, 1);
}

TEST_F(XJSummaryAndFormattersTest, TextsForALocale) {
    auto german = KQLocale::localeWithIdentifier("de_DE");
    // The last digit is rounded, 1234.56 to 1234.6. The second argument is the most decimals
    // shown, not a fixed number: 2.0 with up to 2 decimals is "2".
    EXPECT_EQ(XJFormattedNumber(1234.56, 1), "1,234.6");
    EXPECT_EQ(XJFormattedNumber(1234.56, 1, german), "1.234,6");
    EXPECT_EQ(XJFormattedNumber(2.0, 2), "2");
    // 3909 seconds are 3600 + 5 * 60 + 9. Units that are zero are dropped from the front, as with
    // 45 seconds, but a duration of 0 still shows its seconds.
    EXPECT_EQ(XJDurationString(3909), "1 hr 5 min 9 sec");
    EXPECT_EQ(XJDurationString(45), "45 sec");
    EXPECT_EQ(XJDurationString(0), "0 sec");
    // Minutes are padded to two digits when an hour stands before them and left bare when they
    // lead, as in 5:09.
    EXPECT_EQ(XJTimePeriodString(3909), "1:05:09");
    EXPECT_EQ(XJTimePeriodString(309), "5:09");
    EXPECT_EQ(XJNoDataString(), "No Data");
    EXPECT_EQ(XJJoinedStringForLocale({"Steps", "Distance", "Flights"}), "Steps, Distance and Flights");
    EXPECT_EQ(XJJoinedStringForLocale({"Steps"}), "Steps");
    EXPECT_EQ(XJJoinedStringForLocale({"A", "B"}, german), "A, B");
}

TEST_F(XJSummaryAndFormattersTest, DatesByTemplateFollowTheLocaleAndZone) {
    // Must come before the texts are made: in this zone the same instant falls on another day,
    // month and year than in UTC.
    KQIntlTesting::setSystemTimeZoneName("America/New_York");
    const KQDate start(kStartWallTime);  // 2025-12-31 19:00 in New York
    EXPECT_EQ(XJDateStringWithTemplate(start, "yMMMd"), "Dec 31, 2025");
    // The space before PM is a narrow no-break space (U+202F). The intervals below use thin spaces
    // (U+2009) around an en dash (U+2013). The comparison is exact, so ordinary spaces or a hyphen
    // would fail it.
    EXPECT_EQ(XJDateStringWithTemplate(start, "jm"), "7:00\u202FPM");
    // The ends lie in different years, so both are written in full. Within one month, as in the
    // next check, the month and the year appear once.
    EXPECT_EQ(XJDateIntervalString(start, start.dateByAddingTimeInterval(2 * 86400)), "Dec 31, 2025\u2009\u2013\u2009Jan 2, 2026");
    EXPECT_EQ(XJDateIntervalString(start.dateByAddingTimeInterval(86400), start.dateByAddingTimeInterval(3 * 86400)),
              "Jan 1\u2009\u2013\u20093, 2026");
    // The locale changes in the middle of the test, and the same call must answer in German at
    // once, with no text or pattern left over from English.
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    EXPECT_EQ(XJDateStringWithTemplate(start, "yMMMd"), "31. Dez. 2025");
    EXPECT_FALSE(XJFormattedStringForDate(start).empty());
}

TEST_F(XJSummaryAndFormattersTest, TheDateLabelWritesItsCapitalsInTheUsersLanguage) {
    KQIntlTesting::setSystemTimeZoneName("America/New_York");
    const KQDate start(kStartWallTime);  // 2025-12-31 19:00 in New York
    const struct {
        const char* locale;
        // The French literal is split in two because a hex escape takes in as many hex digits as
        // follow it, and the C after \x89 would be read as one of them. The bytes are UTF-8.
        const char* month;
    } cases[] = {{"en_US", "DEC"}, {"fr_FR", "D\xC3\x89" "C."}, {"el_GR", "\xCE\x94\xCE\x95\xCE\x9A"}};  // ΔΕΚ
    for (const auto& c : cases) {
        // Set before the label is made, so that both its text and its capitals follow this
        // language.
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        auto label = XJUIDateLabel::initWithFrame({});
        label->setDate(start);
        const std::string shown = label->text().value_or("");
        // Looks for the month in capitals as fixed bytes. The next check compares the whole text
        // with the kit's own functions, which alone would not notice if both were wrong in the
        // same way.
        EXPECT_NE(shown.find(c.month), std::string::npos) << c.locale << ": " << shown;
        EXPECT_EQ(shown, KQLocalizedUppercaseString(XJFormattedStringForDate(start))) << c.locale;
        // The label rewrites its text when the switch changes; the date is not set again.
        label->setUseUppercase(false);
        EXPECT_EQ(label->text(), XJFormattedStringForDate(start)) << c.locale;
    }
}

TEST_F(XJSummaryAndFormattersTest, AnIntervalsTextEndsOnItsLastDayNotOnTheNextIntervalsFirst) {
    const KQDate thursday(kStartWallTime);  // 2026-01-01, UTC
    // Whole days are 86400 seconds here because the test counts in UTC, which has no clock
    // changes.
    const auto day = [&](int n) { return thursday.dateByAddingTimeInterval(n * 86400.0); };
    const auto cache = XJDateCache::init();
    // The end passed in is the first instant of the next interval. The week from day -4 to day 3
    // ends at midnight on January 4 and is written up to January 3. The month ends at midnight on
    // February 1 and is written up to the 31st. A single day shrinks to one date. The hour row
    // instead keeps its end as given and is compared with the hour-precision text.
    const struct {
        KQDate start, end;
        XJTimeScope scope;
        int64_t style;
        std::string text;
    } cases[] = {
        {day(-4), day(3), XJTimeScopeWeek, 0, "Dec 28, 2025\u2009\u2013\u2009Jan 3, 2026"},
        {day(0), day(31), XJTimeScopeMonth, 3, "Jan 1\u2009\u2013\u200931, 2026"},
        {day(0), day(1), XJTimeScopeDay, 0, "Jan 1, 2026"},
        {day(0), day(0).dateByAddingTimeInterval(3600), XJTimeScopeHour, 2,
         XJHourPrecisionDateIntervalString(day(0), day(0).dateByAddingTimeInterval(3600))},
    };
    // One cache serves the four rows, so an entry made for one scope or style must not show up in
    // the text of another.
    for (const auto& c : cases) EXPECT_EQ(XJLastUpdatedIntervalText(c.start, c.end, c.scope, *cache, c.style), c.text) << c.text;
}

TEST_F(XJSummaryAndFormattersTest, ListTextsOfDurationsAndPercentagesCarryTheirUnitOthersArePlainNumbers) {
    auto units = XJUnitPreferenceController::initWithHealthStore(XJHealthStore::init());
    // Lets the work started by the new controller finish before its units are read.
    runUntilIdle();
    auto types = XJDisplayTypeController::sharedInstance();
    struct Case {
        int64_t displayType;
        int64_t context;
        double value;
        // What the caller asks for, passed on to the formatting call.
        bool includeUnit;
        // Whether the formatter writes a unit by itself in this context. It is independent of
        // includeUnit: body fat reads "25.5%" though no unit was asked for, while "72 BPM" has its
        // unit just because the caller asked.
        bool carriesUnit;
        const char* text;
    };
    // The first two rows differ in context alone: 65 minutes become "1 hr 5 min" in a list and
    // stay "65" on a chart.
    const Case cases[] = {
        {85, XJValueFormattingContextList, 65, false, true, "1 hr 5 min"},  // exercise minutes
        {85, XJValueFormattingContextChart, 65, false, false, "65"},
        {2, XJValueFormattingContextList, 25.5, false, true, "25.5%"},  // body fat
        {100, XJValueFormattingContextList, 45, false, false, "45"},    // variability, in milliseconds
        {6, XJValueFormattingContextList, 72, false, false, "72"},      // heart rate
        {6, XJValueFormattingContextList, 72, true, false, "72 BPM"},
    };
    for (const auto& c : cases) {
        const auto& type = *types->displayTypeWithIdentifier(c.displayType);
        // Adds the type's name and the context to a failure of either check below, since the loop
        // runs them on the same lines for each row.
        SCOPED_TRACE(type.displayName() + " in context " + std::to_string(c.context));
        EXPECT_EQ(XJFormatterIncludesUnitForDisplayTypeInContext(type, c.context, *units), c.carriesUnit);
        EXPECT_EQ(XJFormattedStringFromValueForContext(c.value, type, *units, c.includeUnit, nullptr, c.context), c.text);
    }
}

}  // namespace
