#include "platform/intl/KQLocalizedDate.h"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/intl/KQLocale.h"
#include "platform/intl/KQTimeZone.h"

namespace {
icu::DateFormat::EStyle icuStyle(KQDateFormatterStyle style)
{
    switch (style) {
    case KQDateFormatterStyle::None: return icu::DateFormat::kNone;
    case KQDateFormatterStyle::Short: return icu::DateFormat::kShort;
    case KQDateFormatterStyle::Medium: return icu::DateFormat::kMedium;
    case KQDateFormatterStyle::Long: return icu::DateFormat::kLong;
    case KQDateFormatterStyle::Full: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}
}  // namespace

std::string KQLocalizedStringFromDate(const KQDate& date, KQDateFormatterStyle dateStyle,
                                      KQDateFormatterStyle timeStyle)
{
    icu::Locale locale(KQLocale::currentLocale()->localeIdentifier().c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), locale));
    if (!format) return {};
    format->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(KQTimeZone::systemTimeZone()->name())));
    icu::UnicodeString text;
    format->format(date.timeIntervalSince1970() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}
