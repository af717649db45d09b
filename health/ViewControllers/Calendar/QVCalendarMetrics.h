#pragma once

// Metrics the calendar views share: pixel rounding on the main screen, the
// one-pixel line width and lengths scaled with the user's text size up to a cap.

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"

inline double QVCalendarRoundToPixel(double value)
{
    const double scale = UXScreen::mainScreen()->scale();
    return std::round(value * scale) / scale;
}

inline double QVCalendarOnePixel() { return 1.0 / UXScreen::mainScreen()->scale(); }

// The application's text size, or `cap` when that is larger.
inline std::string QVCalendarContentSizeCategoryCappedAt(const std::string& cap)
{
    const auto& all = UXContentSizeCategories();
    const std::string current = UXApplication::sharedApplication()->preferredContentSizeCategory();
    const auto at = std::find(all.begin(), all.end(), current);
    const auto limit = std::find(all.begin(), all.end(), cap);
    return at != all.end() && limit != all.end() && at > limit ? cap : current;
}

// `value` scaled as the body text style scales, at the text size capped at `cap`.
inline double QVCalendarBodyScaledValue(double value, const std::string& cap)
{
    return UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleBody,
                                                                              QVCalendarContentSizeCategoryCappedAt(cap))
        ->_scaledValueForValue(value);
}
