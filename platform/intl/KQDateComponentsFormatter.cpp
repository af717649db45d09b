/*
 * Turns dates and time intervals into short text. An interval is rounded to whole seconds, split
 * from hours down to seconds over the allowed units, and then written either with unit letters or
 * with colons; an interval between two dates takes the same path. The date formatter only passes
 * its two styles on, so it keeps no state beyond them.
 */
#include "platform/intl/KQDateComponentsFormatter.h"

#include <cmath>
#include <vector>

#include "platform/core/KQFormat.h"

std::shared_ptr<KQStyleDateFormatter> KQStyleDateFormatter::init()
{
    return std::shared_ptr<KQStyleDateFormatter>(new KQStyleDateFormatter());
}

std::string KQStyleDateFormatter::stringFromDate(const KQDate& date) const
{
    return KQLocalizedStringFromDate(date, dateStyle_, timeStyle_);
}

std::shared_ptr<KQDateComponentsFormatter> KQDateComponentsFormatter::init()
{
    return std::shared_ptr<KQDateComponentsFormatter>(new KQDateComponentsFormatter());
}

std::optional<std::string> KQDateComponentsFormatter::stringFromTimeInterval(double seconds) const
{
    if (!std::isfinite(seconds)) return std::nullopt;
    const uint64_t units[] = {KQCalendarUnitHour, KQCalendarUnitMinute, KQCalendarUnitSecond};
    const double sizes[] = {3600, 60, 1};
    // Rounding comes before the split so that a carry reaches the larger units: 59.6 seconds gives
    // one minute, not 60 seconds.
    double left = std::round(std::fabs(seconds));
    // Up to this bound a double holds every whole number exactly, and the casts below stay in
    // range.
    if (left > 9.0e15) return std::nullopt;
    std::vector<int64_t> values;
    for (size_t i = 0; i < 3; ++i) {
        // A skipped unit takes nothing from what is left, so the next allowed one absorbs it. What
        // remains after the smallest allowed unit is dropped: 119 seconds in minutes alone gives
        // 1.
        if (!(allowedUnits_ & units[i])) continue;
        int64_t value = static_cast<int64_t>(std::floor(left / sizes[i]));
        left -= static_cast<double>(value) * sizes[i];
        values.push_back(value);
    }
    if (values.empty()) return std::nullopt;
    if (unitsStyle_ == KQDateComponentsFormatterUnitsStyle::Brief) {
        const char* names[] = {"h", "m", "s"};
        std::string brief, last;
        // i walks all three units while v walks values, which has entries for allowed units only,
        // so v advances even when a zero is left out.
        for (size_t i = 0, v = 0; i < 3; ++i) {
            if (!(allowedUnits_ & units[i])) continue;
            last = names[i];
            if (values[v] != 0) {
                if (!brief.empty()) brief += ' ';
                brief += KQFormat("%lld", static_cast<long long>(values[v])) + names[i];
            }
            ++v;
        }
        if (brief.empty()) brief = "0" + last;
        return (seconds < 0 && std::round(std::fabs(seconds)) > 0 ? "-" : "") + brief;
    }
    bool pad = (zeroFormatting_ & KQDateComponentsFormatterZeroFormattingBehaviorPad) != 0;
    // The sign depends on the rounded interval: -0.4 seconds gives "0:00:00" with the default
    // settings.
    std::string out = seconds < 0 && std::round(std::fabs(seconds)) > 0 ? "-" : "";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ":";
        out += (i == 0 && !pad) ? KQFormat("%lld", static_cast<long long>(values[i]))
                                : KQFormat("%02lld", static_cast<long long>(values[i]));
    }
    return out;
}

std::optional<std::string> KQDateComponentsFormatter::stringFromDateToDate(const KQDate& from, const KQDate& to) const
{
    return stringFromTimeInterval(to.timeIntervalSinceDate(from));
}
