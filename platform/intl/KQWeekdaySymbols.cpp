/*
 * Reads a locale's seven weekday names from ICU in a short or a one-letter width, Sunday first,
 * and falls back to English names when ICU cannot supply them.
 */
#include "platform/intl/KQWeekdaySymbols.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

namespace {

std::vector<std::string> weekdays(const std::string& localeIdentifier, icu::DateFormatSymbols::DtWidthType width,
                                  std::vector<std::string> fallback) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icu::Locale(localeIdentifier.c_str()), status);
    if (U_FAILURE(status)) return fallback;
    int32_t count = 0;
    // The array belongs to symbols, so the names are copied out before it goes out of scope.
    const icu::UnicodeString* days = symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, width);
    std::vector<std::string> names;
    // ICU's list leaves index 0 empty and starts at Sunday.
    for (int32_t i = 1; i < count && names.size() < 7; ++i) {
        std::string name;
        days[i].toUTF8String(name);
        names.push_back(name);
    }
    // A list that is not complete is dropped whole, so callers can index 0 to 6 and never see two
    // languages mixed.
    return names.size() == 7 ? names : fallback;
}

}  // namespace

std::vector<std::string> KQShortWeekdaySymbols(const std::string& localeIdentifier) {
    return weekdays(localeIdentifier, icu::DateFormatSymbols::ABBREVIATED, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"});
}

std::vector<std::string> KQVeryShortWeekdaySymbols(const std::string& localeIdentifier) {
    // Narrow names repeat ("T" is both index 2 and 4), so only the position tells the day.
    return weekdays(localeIdentifier, icu::DateFormatSymbols::NARROW, {"S", "M", "T", "W", "T", "F", "S"});
}
