/*
 * Writes dates and date intervals as text through ICU, either by a fixed style or by a template of
 * pattern letters. Each call builds its own formatter from a locale, gives it a time zone, and
 * only then formats, since the zone decides which day and hour an instant shows. The style form
 * uses the current locale and system zone, while the template forms let the caller name both. An
 * ICU failure that is detected gives an empty string.
 */
#include "platform/intl/KQLocalizedDate.h"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/dtitvfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/intl/KQICUDateStyle.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQTimeZone.h"

namespace kq::detail {
icu::DateFormat::EStyle icuDateStyle(KQDateFormatterStyle style)
{
    switch (style) {
    case KQDateFormatterStyle::None: return icu::DateFormat::kNone;
    case KQDateFormatterStyle::Short: return icu::DateFormat::kShort;
    case KQDateFormatterStyle::Medium: return icu::DateFormat::kMedium;
    case KQDateFormatterStyle::Long: return icu::DateFormat::kLong;
    case KQDateFormatterStyle::Full: return icu::DateFormat::kFull;
    }
    // Reached only by a value outside the enumerators, which then counts as no style.
    return icu::DateFormat::kNone;
}
}  // namespace kq::detail

std::string KQLocalizedStringFromDate(const KQDate& date, KQDateFormatterStyle dateStyle,
                                      KQDateFormatterStyle timeStyle)
{
    icu::Locale locale(KQLocale::currentLocale()->localeIdentifier().c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(kq::detail::icuDateStyle(dateStyle), kq::detail::icuDateStyle(timeStyle), locale));
    if (!format) return {};
    // The formatter takes ownership of the new zone, so it is not deleted here.
    format->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(KQTimeZone::systemTimeZone()->name())));
    icu::UnicodeString text;
    // ICU dates count milliseconds since 1970, hence the factor: 1.5 seconds becomes 1500.
    format->format(date.timeIntervalSince1970() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

namespace {
icu::Locale localeOf(const std::string& identifier)
{
    return icu::Locale((identifier.empty() ? KQLocale::currentLocale()->localeIdentifier() : identifier).c_str());
}

// Returns a zone the caller owns; both callers pass it straight to adoptTimeZone, which takes it
// over. ICU answers an unknown name with a zone that behaves as GMT, not with null.
icu::TimeZone* zoneOf(const std::string& name)
{
    return icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(name.empty() ? KQTimeZone::systemTimeZone()->name() : name));
}
}  // namespace

std::string KQLocalizedStringFromDateWithTemplate(const KQDate& date, const std::string& dateTemplate,
                                                  const std::string& localeIdentifier, const std::string& timeZoneName)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeOf(localeIdentifier);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    // Turns the template into a concrete pattern for the locale: "yMMMd" becomes "MMM d, y" in
    // en_US and "d. MMM y" in de_DE.
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(dateTemplate), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    format.adoptTimeZone(zoneOf(timeZoneName));
    icu::UnicodeString text;
    format.format(date.timeIntervalSince1970() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string KQLocalizedStringFromDateIntervalWithTemplate(const KQDate& start, const KQDate& end,
                                                          const std::string& dateTemplate,
                                                          const std::string& localeIdentifier,
                                                          const std::string& timeZoneName)
{
    UErrorCode status = U_ZERO_ERROR;
    // The interval formatter takes the template itself, so no pattern generator is needed here.
    std::unique_ptr<icu::DateIntervalFormat> format(icu::DateIntervalFormat::createInstance(
        icu::UnicodeString::fromUTF8(dateTemplate), localeOf(localeIdentifier), status));
    if (U_FAILURE(status) || !format) return {};
    format->adoptTimeZone(zoneOf(timeZoneName));
    icu::DateInterval interval(start.timeIntervalSince1970() * 1000.0, end.timeIntervalSince1970() * 1000.0);
    icu::UnicodeString text;
    // Required by the ICU call; the position it reports is not used.
    icu::FieldPosition position;
    format->format(&interval, text, position, status);
    if (U_FAILURE(status)) return {};
    std::string out;
    text.toUTF8String(out);
    return out;
}
