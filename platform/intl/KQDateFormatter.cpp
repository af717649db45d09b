/*
 * Formats dates through an ICU formatter that is built on first use and kept until a setting that
 * shapes the pattern changes. The setters only record their value and drop the cached object;
 * stringFromDate then picks the source of the pattern, in the order fixed format, template,
 * styles. The time zone is not part of that cache: each call compares it with the one last
 * applied. As a call may rebuild or change the cached state, even formatting must not run
 * concurrently on one object.
 */
#include "platform/intl/KQDateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQICUDateStyle.h"
#include "platform/intl/KQLocale.h"

// Everything derived from the settings, replaced as a whole so that a word or zone from older
// settings cannot linger.
struct KQDateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
    // Name of the zone last given to format. It starts empty, so a new format gets its zone on the
    // first call.
    std::string zoneName;
    std::string today;  // the locale's word, for relative formatting
};

namespace {
std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The day in the direction "this" is today, capitalized as at the start of a sentence. A failure
// gives an empty string, which makes the caller write the date normally.
std::string todayWord(const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    formatter.format(UDAT_DIRECTION_THIS, UDAT_ABSOLUTE_DAY, text, status);
    return U_FAILURE(status) ? std::string() : utf8(text);
}
}  // namespace

std::shared_ptr<KQDateFormatter> KQDateFormatter::init()
{
    return std::shared_ptr<KQDateFormatter>(new KQDateFormatter());
}

KQDateFormatter::~KQDateFormatter() = default;

void KQDateFormatter::setDateFormat(const std::string& format)
{
    format_ = format;
    // Format and template exclude each other: setting one clears the other, while the styles are
    // kept but ignored as long as either is set.
    template_.clear();
    impl_.reset();
}

void KQDateFormatter::setLocalizedDateFormatFromTemplate(const std::string& dateTemplate)
{
    format_.clear();
    template_ = dateTemplate;
    impl_.reset();
}

void KQDateFormatter::setDateStyle(KQDateFormatterStyle style)
{
    dateStyle_ = style;
    impl_.reset();
}

void KQDateFormatter::setTimeStyle(KQDateFormatterStyle style)
{
    timeStyle_ = style;
    impl_.reset();
}

void KQDateFormatter::setDoesRelativeDateFormatting(bool relative)
{
    relative_ = relative;
    impl_.reset();
}

// No reset is needed, because stringFromDate compares zone names on each call.
void KQDateFormatter::setTimeZone(std::shared_ptr<KQTimeZone> zone) { timeZone_ = std::move(zone); }

std::optional<std::string> KQDateFormatter::stringFromDate(const KQDate& date)
{
    bool styled = dateStyle_ != KQDateFormatterStyle::None || timeStyle_ != KQDateFormatterStyle::None;
    if (format_.empty() && template_.empty() && !styled)
        return std::nullopt;
    if (!impl_) {
        UErrorCode status = U_ZERO_ERROR;
        auto impl = std::make_unique<Impl>();
        if (!format_.empty()) {
            impl->format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(format_),
                                                                   icu::Locale("en_US_POSIX"), status);
        } else {
            icu::Locale locale(KQLocale::currentLocale()->localeIdentifier().c_str());
            icu::UnicodeString pattern;
            if (!template_.empty()) {
                // The template names only the wanted fields; the generator chooses their order and
                // punctuation for the locale.
                std::unique_ptr<icu::DateTimePatternGenerator> generator(
                    icu::DateTimePatternGenerator::createInstance(locale, status));
                if (U_FAILURE(status))
                    return std::nullopt;
                pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(template_), status);
            } else {
                std::unique_ptr<icu::DateFormat> styledFormat(
                    icu::DateFormat::createDateTimeInstance(kq::detail::icuDateStyle(dateStyle_), kq::detail::icuDateStyle(timeStyle_), locale));
                // The factory returns the base class, but only SimpleDateFormat can give its
                // pattern, which is needed to build the cached format in the same way as for
                // templates.
                auto* simple = dynamic_cast<icu::SimpleDateFormat*>(styledFormat.get());
                if (!simple)
                    return std::nullopt;
                simple->toPattern(pattern);
                if (relative_ && dateStyle_ != KQDateFormatterStyle::None) impl->today = todayWord(locale);
            }
            if (U_FAILURE(status))
                return std::nullopt;
            impl->format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        }
        if (U_FAILURE(status))
            return std::nullopt;
        // Stored only once everything has succeeded, so a failed build leaves no half-made state
        // and the next call tries again.
        impl_ = std::move(impl);
    }
    auto zone = timeZone_ ? timeZone_ : KQTimeZone::systemTimeZone();
    // The word stands for a whole day, so it is used only when no time is to be shown. The day is
    // judged in the formatter's zone, on each call, as a cached formatter may outlive midnight.
    if (!impl_->today.empty() && timeStyle_ == KQDateFormatterStyle::None &&
        KQGregorianCalendar::calendarWithTimeZone(zone)->isDateInToday(date))
        return impl_->today;
    if (impl_->zoneName != zone->name()) {
        // ICU takes ownership of the new zone object.
        impl_->format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone->name())));
        impl_->zoneName = zone->name();
    }
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since 1970, hence the factor.
    impl_->format->format(date.timeIntervalSince1970() * 1000.0, text);
    return utf8(text);
}
