/*
 * Builds the texts for numbers, values with units, durations, dates and lists. Numbers and dates
 * go through locale-aware formatters, while the duration units and the no-data text are fixed
 * English. The value text extends the plain number text, and the interval functions differ only in
 * the template they pass on.
 */
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"

#include <cmath>

#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/intl/KQDateComponentsFormatter.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/intl/KQNumberFormatter.h"

std::string XJLocalizedStringForNumberWithTemplate(int64_t number, int64_t) { return XJFormattedNumber(double(number), 0); }

std::string XJFormattedNumber(double value, int64_t maximumFractionDigits, const std::shared_ptr<const KQLocale>& locale) {
    if (!std::isfinite(value)) return XJNoDataString();
    const double scale = std::pow(10.0, double(std::clamp<int64_t>(maximumFractionDigits, 0, 6)));
    // Rounded before formatting, so halves go away from zero whatever the formatter does: 70.456
    // with one digit becomes 704.56, then 705, then 70.5. The digits are clamped to 0 to 6.
    const double rounded = std::round(value * scale) / scale;
    auto formatter = KQNumberFormatter::init();
    formatter->setNumberStyle(KQNumberFormatterStyle::Decimal);
    formatter->setLocale(locale ? locale : KQLocale::currentLocale());
    formatter->setMinimumFractionDigits(0);
    formatter->setMaximumFractionDigits(std::clamp<int64_t>(maximumFractionDigits, 0, 6));
    return formatter->stringFromNumber(KQDecimalNumber::fromDouble(rounded)).value_or(std::to_string(rounded));
}

std::string XJFormattedValueWithUnit(const XJDisplayType& type, double value, const XJUnit& unit,
                                     const XJUnitPreferenceController& units, const std::shared_ptr<const KQLocale>& locale) {
    std::string number = XJFormattedNumber(value, type.decimalPrecision(), locale);
    const std::string name = units.localizedDisplayNameForUnit(unit, type);
    if (name.empty()) return number;
    // The value is not scaled to a percentage here: 50 gives "50%".
    if (name == "%") return number + name;
    return number + " " + name;
}

std::string XJDurationString(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Rounded as a whole before it is split, so 59.6 becomes 60 and reads "1 min", not "60 sec".
    const int64_t total = int64_t(std::llround(seconds));
    const int64_t h = total / 3600, m = total % 3600 / 60, s = total % 60;
    std::string out;
    auto part = [&out](int64_t n, const char* unit) {
        if (!out.empty()) out += " ";
        out += std::to_string(n) + " " + unit;
    };
    if (h) part(h, "hr");
    if (m) part(m, "min");
    // Seconds are also written when nothing else was, so 0 gives "0 sec" while 3600 gives just "1
    // hr".
    if (s || out.empty()) part(s, "sec");
    return out;
}

std::string XJTimePeriodString(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Rounds to the nearest second, unlike XJWorkoutDurationNumberFormatter, which cuts: 59.6
    // gives "1:00" here and "0:59" there.
    const int64_t total = int64_t(std::llround(seconds));
    const int64_t h = total / 3600, m = total % 3600 / 60, s = total % 60;
    char buffer[48];
    if (h) std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", (long long)h, (long long)m, (long long)s);
    else std::snprintf(buffer, sizeof buffer, "%lld:%02lld", (long long)m, (long long)s);
    return buffer;
}

std::string XJNoDataString() { return "No Data"; }

std::string XJDateStringWithTemplate(const KQDate& date, const std::string& dateTemplate) {
    return KQLocalizedStringFromDateWithTemplate(date, dateTemplate);
}

// The j in the template lets the locale choose a 12-hour or 24-hour clock.
std::string XJFormattedStringForDate(const KQDate& date) { return XJDateStringWithTemplate(date, "yMMMdjmm"); }

std::shared_ptr<const KQStyleDateFormatter> XJTimeFormatter() {
    // Fully set up before it is shared as const, so callers cannot change the style for each
    // other.
    static const std::shared_ptr<const KQStyleDateFormatter> formatter = [] {
        auto made = KQStyleDateFormatter::init();
        made->setTimeStyle(KQDateFormatterStyle::Short);
        return made;
    }();
    return formatter;
}

std::string XJDateIntervalString(const KQDate& start, const KQDate& end, const std::string& dateTemplate) {
    return KQLocalizedStringFromDateIntervalWithTemplate(start, end, dateTemplate);
}

std::string XJHourPrecisionDateIntervalString(const KQDate& start, const KQDate& end) {
    return XJDateIntervalString(start, end, "yMMMdjmm");
}

std::string XJDayPrecisionDateIntervalString(const KQDate& start, const KQDate& end) {
    return XJDateIntervalString(start, end, "yMMMd");
}

std::string XJLastUpdatedTextWithOptions(const KQDate& date, int64_t, const XJDateCache& dateCache) {
    return XJDateStringWithTemplate(date, dateCache.isDateInToday(date) ? "jmm" : "yMMMd");
}

std::string XJJoinedStringForLocale(const std::vector<std::string>& parts, const std::shared_ptr<const KQLocale>& locale) {
    auto used = locale ? locale : KQLocale::currentLocale();
    const bool english = used && used->languageCode() == "en";
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Only the last joint differs in English: two parts give "A and B", and three give "A, B
        // and C". A single part gets no separator, and an empty list gives an empty string.
        if (i > 0) out += (english && i + 1 == parts.size()) ? " and " : ", ";
        out += parts[i];
    }
    return out;
}
