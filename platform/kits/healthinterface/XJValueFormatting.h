#pragma once

// Value texts by where they show. In a list row (context 1) a value whose
// preferred unit is minutes or a longer time unit reads as a duration
// ("1 hr 5 min") and one in percent as "50%": those texts carry their unit,
// so a list needs no unit title above them. Every other value, and every value in another context,
// is the plain number at the display type's precision. Any thread.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/intl/KQLocale.h"

class XJDisplayType;
class XJUnitPreferenceController;

inline constexpr int64_t XJValueFormattingContextChart = 0;
inline constexpr int64_t XJValueFormattingContextList = 1;

// Whether the texts of the context for the display type, in its preferred unit, already name the unit.
bool XJFormatterIncludesUnitForDisplayTypeInContext(const XJDisplayType& displayType, int64_t context,
                                                    const XJUnitPreferenceController& units);
// `value` is in the preferred unit. `includeUnit` adds the unit's short name
// to a text that lacks it ("72 BPM"). Nil locale: the current one.
std::string XJFormattedStringFromValueForContext(double value, const XJDisplayType& displayType, const XJUnitPreferenceController& units,
                                                 bool includeUnit, const std::shared_ptr<const KQLocale>& locale, int64_t context);
