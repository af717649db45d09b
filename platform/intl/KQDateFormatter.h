#pragma once

// Formats dates with a fixed pattern ("yyyyMMdd/HHmm", ...) in a time zone;
// the locale of a fixed pattern is always "en_US_POSIX" so digits and names
// never follow the machine. Date and time styles and templates ("EEE, MMM d")
// follow the current locale as it is at the formatter's first use.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/intl/KQTimeZone.h"

class KQDateFormatter : public KQObject {
    KQ_CLASS(KQDateFormatter, KQObject)

public:
    static std::shared_ptr<KQDateFormatter> init();
    ~KQDateFormatter() override;

    const std::string& dateFormat() const { return format_; }
    void setDateFormat(const std::string& format);
    // The current locale's pattern for the template's fields; replaces the
    // fixed pattern and the styles.
    void setLocalizedDateFormatFromTemplate(const std::string& dateTemplate);
    // Styles are used while no fixed pattern or template is set.
    void setDateStyle(KQDateFormatterStyle style);
    void setTimeStyle(KQDateFormatterStyle style);
    // With a date style: a date in today (of the formatter's zone, against
    // KQDate::now) is the locale's word for today.
    void setDoesRelativeDateFormatting(bool relative);
    // nil: the system time zone at the time of each call.
    std::shared_ptr<KQTimeZone> timeZone() const { return timeZone_; }
    void setTimeZone(std::shared_ptr<KQTimeZone> zone);

    // nullopt when the pattern cannot be used. Not thread-safe: callers serialise.
    std::optional<std::string> stringFromDate(const KQDate& date);

protected:
    KQDateFormatter() = default;

private:
    struct Impl;
    std::string format_;
    std::string template_;
    KQDateFormatterStyle dateStyle_ = KQDateFormatterStyle::None;
    KQDateFormatterStyle timeStyle_ = KQDateFormatterStyle::None;
    bool relative_ = false;
    std::shared_ptr<KQTimeZone> timeZone_;
    std::unique_ptr<Impl> impl_;
};
