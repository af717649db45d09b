/*
 * Turns a value into display text according to where it shows. carriedUnit decides whether the
 * text itself must name the unit, and both public functions rely on it, so a list's unit title and
 * its row texts can't disagree about that rule.
 */
#include "platform/kits/healthinterface/XJValueFormatting.h"

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"

namespace {

enum class Carried { None, Duration, Percent };

Carried carriedUnit(const XJDisplayType& displayType, int64_t context, const XJUnitPreferenceController& units) {
    if (context != XJValueFormattingContextList) return Carried::None;
    auto unit = units.unitForDisplayType(displayType);
    if (!unit) return Carried::None;
    // Minutes and longer; a unit below the second (milliseconds) keeps its number.
    if (unit->isCompatibleWithUnit(*XJUnit::secondUnit()) && unit->toBase(1) >= 60) return Carried::Duration;
    if (unit->isEqual(*XJUnit::percentUnit())) return Carried::Percent;
    return Carried::None;
}

}  // namespace

bool XJFormatterIncludesUnitForDisplayTypeInContext(const XJDisplayType& displayType, int64_t context,
                                                    const XJUnitPreferenceController& units) {
    return carriedUnit(displayType, context, units) != Carried::None;
}

std::string XJFormattedStringFromValueForContext(double value, const XJDisplayType& displayType, const XJUnitPreferenceController& units,
                                                 bool includeUnit, const std::shared_ptr<const KQLocale>& locale, int64_t context) {
    switch (carriedUnit(displayType, context, units)) {
        // Durations are formatted from seconds: 65 in minutes becomes 3900 and reads "1 hr 5 min".
        // includeUnit plays no part in this case or the percent one, as the unit is already there.
        case Carried::Duration: return XJDurationString(units.unitForDisplayType(displayType)->toBase(value));
        case Carried::Percent: return XJFormattedNumber(value, displayType.decimalPrecision(), locale) + "%";
        case Carried::None: break;
    }
    auto unit = units.unitForDisplayType(displayType);
    if (includeUnit && unit) return XJFormattedValueWithUnit(displayType, value, *unit, units, locale);
    return XJFormattedNumber(value, displayType.decimalPrecision(), locale);
}
