/*
 * Turns seconds into the text of an elapsed or remaining time label.
 */
#include "platform/media/MDTimeFormatter.h"

#include <cmath>
#include <cstdio>

KQ_REGISTER_CLASS(MDTimeFormatter)

namespace {
// Far beyond any recording, and well inside what an integer holds.
constexpr double kLargestCountable = 1e12;
}  // namespace

std::string MDTimeFormatter::stringFromSeconds(double seconds) const
{
    bool remaining = style_ == MDTimeFormatterStyleRemaining;
    // Must precede the cast below, which is undefined for NaN, infinities and values out of range.
    if (!std::isfinite(seconds) || seconds > kLargestCountable) return "--:--";
    if (seconds < 0) seconds = 0;
    // At 100.4 s of 300 s, elapsed gives 1:40 and the remaining 199.6 s gives -3:20, together
    // 5:00.
    auto whole = static_cast<int64_t>(remaining ? std::ceil(seconds) : std::floor(seconds));
    // 3725 s splits into 1, 2 and 5, shown as 1:02:05.
    int64_t hours = whole / 3600, minutes = whole / 60 % 60, secs = whole % 60;
    char text[48];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", remaining ? "-" : "", static_cast<long long>(hours),
                      static_cast<long long>(minutes), static_cast<long long>(secs));
    else
        std::snprintf(text, sizeof text, "%s%lld:%02lld", remaining ? "-" : "", static_cast<long long>(minutes),
                      static_cast<long long>(secs));
    return text;
}
