#pragma once

// Formats dates with a fixed pattern ("yyyyMMdd/HHmm", ...) in a time zone;
// the locale is always "en_US_POSIX" so digits and names never follow the machine.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/intl/KQTimeZone.h"

class KQDateFormatter : public KQObject {
    KQ_CLASS(KQDateFormatter, KQObject)

public:
    static std::shared_ptr<KQDateFormatter> init();
    ~KQDateFormatter() override;

    const std::string& dateFormat() const { return format_; }
    void setDateFormat(const std::string& format);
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
    std::shared_ptr<KQTimeZone> timeZone_;
    std::unique_ptr<Impl> impl_;
};
