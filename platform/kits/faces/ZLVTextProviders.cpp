/*
 * Builds text providers through factories that fill in their fields, then renders them as text or
 * as dictionaries. Each dictionary carries the class name beside the provider's data, with dates
 * as seconds from the reference date. The day helpers work through the current calendar, as does
 * the time-of-day text.
 */
#include "platform/kits/faces/ZLVTextProviders.h"

#include <cmath>
#include <cstdio>

#include "platform/intl/KQGregorianCalendar.h"

KQ_REGISTER_CLASS(ZLVSimpleTextProvider)
KQ_REGISTER_CLASS(ZLVTimeTextProvider)
KQ_REGISTER_CLASS(ZLVRelativeDateTextProvider)

std::shared_ptr<ZLVSimpleTextProvider> ZLVSimpleTextProvider::textProviderWithText(std::string text) {
    auto provider = std::shared_ptr<ZLVSimpleTextProvider>(new ZLVSimpleTextProvider());
    provider->text_ = std::move(text);
    return provider;
}

KQDictionary ZLVSimpleTextProvider::dictionaryRepresentation() const {
    return {{"class", className()}, {"text", text_}};
}

std::shared_ptr<ZLVTimeTextProvider> ZLVTimeTextProvider::textProviderWithDate(const KQDate& date) {
    auto provider = std::shared_ptr<ZLVTimeTextProvider>(new ZLVTimeTextProvider());
    provider->date_ = date;
    return provider;
}

// Ignores the moment asked about and formats the stored date in the current calendar. Both fields
// are padded to two digits, so five past nine gives "09:05"; a missing component counts as 0.
std::string ZLVTimeTextProvider::textAtDate(const KQDate&) const {
    auto calendar = KQGregorianCalendar::currentCalendar();
    auto parts = calendar->componentsFromDate(KQCalendarUnitHour | KQCalendarUnitMinute, date_);
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(parts.hour.value_or(0)),
                  static_cast<long long>(parts.minute.value_or(0)));
    return text;
}

KQDictionary ZLVTimeTextProvider::dictionaryRepresentation() const {
    // The text is rendered when the dictionary is made, so it reflects the calendar current at
    // that moment.
    return {{"class", className()}, {"date", date_.timeIntervalSinceReferenceDate()}, {"text", textAtDate(date_)}};
}

std::shared_ptr<ZLVRelativeDateTextProvider> ZLVRelativeDateTextProvider::textProviderWithDateStyleUnits(
    const KQDate& date, int64_t style, uint32_t units) {
    auto provider = std::shared_ptr<ZLVRelativeDateTextProvider>(new ZLVRelativeDateTextProvider());
    provider->date_ = date;
    provider->style_ = style;
    provider->units_ = units;
    return provider;
}

std::string ZLVRelativeDateTextProvider::textAtDate(const KQDate& now) const {
    // The sign is dropped, so a date 90 seconds ahead and one 90 seconds past read the same.
    // Rounding comes before the split, so 59.6 seconds counts as a full minute.
    long long seconds = std::llround(std::fabs(date_.timeIntervalSinceDate(now)));
    const bool hours = units_ & KQCalendarUnitHour, minutes = units_ & KQCalendarUnitMinute,
               secs = units_ & KQCalendarUnitSecond;
    // Each unit takes its share and leaves the rest to the next. With all three, 3725 seconds
    // become 1, 2 and 5: "1:02:05" in the timer style, "1h 2m 5s" otherwise. Without hours, the
    // minutes absorb them, giving 62 and 5.
    const long long h = hours ? seconds / 3600 : 0;
    seconds -= h * 3600;
    const long long m = minutes ? seconds / 60 : 0;
    seconds -= m * 60;
    char text[48];
    if (style_ == ZLVRelativeDateStyleTimer) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, secs ? seconds : 0LL);
    } else {
        std::snprintf(text, sizeof text, "%lldh %lldm %llds", h, m, secs ? seconds : 0LL);
    }
    return text;
}

KQDictionary ZLVRelativeDateTextProvider::dictionaryRepresentation() const {
    // Only the inputs are stored, not a text, because the text depends on when it is shown.
    return {{"class", className()},
            {"date", date_.timeIntervalSinceReferenceDate()},
            {"style", style_},
            {"units", static_cast<int64_t>(units_)}};
}

KQDate ZLVStartOfDayForDate(const KQDate& date) {
    return KQGregorianCalendar::currentCalendar()->startOfDayForDate(date);
}

KQDate ZLVEndOfDayForDate(const KQDate& date) {
    auto calendar = KQGregorianCalendar::currentCalendar();
    // Steps by a calendar day rather than 86400 seconds, since a day with a clock change can be 23
    // or 25 hours long. The final step back of one millisecond keeps the result inside the
    // starting day.
    auto next = calendar->dateByAddingUnit(KQCalendarUnitDay, 1, calendar->startOfDayForDate(date));
    return (next ? calendar->startOfDayForDate(*next) : date.dateByAddingTimeInterval(86400)).dateByAddingTimeInterval(-0.001);
}
