#include "platform/intl/KQDateFormatter.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

struct KQDateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::string zoneName;
};

std::shared_ptr<KQDateFormatter> KQDateFormatter::init()
{
    return std::shared_ptr<KQDateFormatter>(new KQDateFormatter());
}

KQDateFormatter::~KQDateFormatter() = default;

void KQDateFormatter::setDateFormat(const std::string& format)
{
    format_ = format;
    impl_.reset();
}

void KQDateFormatter::setTimeZone(std::shared_ptr<KQTimeZone> zone) { timeZone_ = std::move(zone); }

std::optional<std::string> KQDateFormatter::stringFromDate(const KQDate& date)
{
    if (format_.empty())
        return std::nullopt;
    if (!impl_) {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(format_),
                                                              icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status))
            return std::nullopt;
        impl_ = std::make_unique<Impl>();
        impl_->format = std::move(format);
    }
    auto zone = timeZone_ ? timeZone_ : KQTimeZone::systemTimeZone();
    if (impl_->zoneName != zone->name()) {
        impl_->format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone->name())));
        impl_->zoneName = zone->name();
    }
    icu::UnicodeString text;
    impl_->format->format(date.timeIntervalSince1970() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}
