/*
 * Turns seconds into text, either in words with units or in clock form. Both formatters first cut
 * the value to whole seconds through one helper, so a fraction is dropped and not rounded, and the
 * clock form overrides the text method of the other.
 */
#include "platform/kits/healthinterface/XJDurationFormatters.h"

#include <cmath>
#include <cstdio>

KQ_REGISTER_CLASS(XJTimePeriodNumberFormatter)
KQ_REGISTER_CLASS(XJWorkoutDurationNumberFormatter)

namespace {
// Negative and non-finite durations show as zero.
int64_t wholeSeconds(double seconds) { return std::isfinite(seconds) && seconds > 0 ? int64_t(seconds) : 0; }
}  // namespace

std::shared_ptr<XJTimePeriodNumberFormatter> XJTimePeriodNumberFormatter::init() {
    return std::shared_ptr<XJTimePeriodNumberFormatter>(new XJTimePeriodNumberFormatter());
}

std::string XJTimePeriodNumberFormatter::stringFromNumberDisplayTypeUnitController(double seconds, const XJDisplayType*,
                                                                                   const XJUnitPreferenceController*) const {
    const int64_t total = wholeSeconds(seconds);
    // 59.9 seconds is cut to 59 and shows as "59 sec".
    if (total < 60) return std::to_string(total) + " sec";
    // 3900 seconds gives 1 hour and 300 / 60 = 5 minutes. Leftover seconds are dropped and zero
    // minutes left out, so 3659 shows as "1 hr".
    const int64_t hours = total / 3600, minutes = total % 3600 / 60;
    if (!hours) return std::to_string(minutes) + " min";
    return std::to_string(hours) + " hr" + (minutes ? ' ' + std::to_string(minutes) + " min" : "");
}

std::shared_ptr<XJWorkoutDurationNumberFormatter> XJWorkoutDurationNumberFormatter::init() {
    return std::shared_ptr<XJWorkoutDurationNumberFormatter>(new XJWorkoutDurationNumberFormatter());
}

std::string XJWorkoutDurationNumberFormatter::stringFromNumberDisplayTypeUnitController(double seconds, const XJDisplayType*,
                                                                                        const XJUnitPreferenceController*) const {
    const int64_t total = wholeSeconds(seconds);
    char text[32];
    // Only the parts after the first are padded: 59 gives "0:59" and 3600 gives "1:00:00".
    if (total < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", (long long)(total / 60), (long long)(total % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)(total / 3600), (long long)(total % 3600 / 60), (long long)(total % 60));
    return text;
}
