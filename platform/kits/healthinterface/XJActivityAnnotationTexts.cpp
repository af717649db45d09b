/*
 * Builds the annotation's texts from dates, quantities and ratios. Both date lines move to noon of
 * the day and then choose a template by time scope. The goal text sends value and goal through one
 * lambda, so both share the same unit and rounding.
 */
#include "platform/kits/healthinterface/XJActivityAnnotationTexts.h"

#include <cmath>

#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"

namespace {
KQDate noonOf(const XJDateComponents& components, const KQGregorianCalendar& calendar) {
    // Noon keeps the day whatever the zone's offset.
    return KQDate(XJDateFromDateComponents(components, calendar.timeZone()).timeIntervalSinceReferenceDate() + 12 * 3600.0);
}
}  // namespace

std::string XJUpperAnnotationDateText(const XJDateComponents& components, const KQGregorianCalendar& calendar, XJTimeScope timeScope) {
    const KQDate day = noonOf(components, calendar);
    // Uppercasing applies to the weekday here and to the month in the lower line.
    return timeScope == XJTimeScopeYear ? XJDateStringWithTemplate(day, "y") : KQLocalizedUppercaseString(XJDateStringWithTemplate(day, "EEE"));
}

std::string XJLowerAnnotationDateText(const XJDateComponents& components, const KQGregorianCalendar& calendar, XJTimeScope timeScope) {
    const KQDate day = noonOf(components, calendar);
    return timeScope == XJTimeScopeYear ? KQLocalizedUppercaseString(XJDateStringWithTemplate(day, "MMM")) : XJDateStringWithTemplate(day, "MMMd");
}

std::string XJLocalizedDisplayStringForQuantityGoal(const XJQuantityRef& value, const XJQuantityRef& goal, const XJUnitRef& unit,
                                                    bool withGoal, bool rounded) {
    if (!value) return "--";
    const XJUnit& in = unit && value->isCompatibleWithUnit(*unit) ? *unit : *value->unit();
    auto text = [&](const XJQuantity& q) {
        const double v = q.doubleValueForUnit(in);
        // When rounded, 349.6 becomes 350 with no decimals; otherwise one decimal is asked for.
        return XJFormattedNumber(rounded ? std::round(v) : v, rounded ? 0 : 1);
    };
    std::string out = text(*value);
    // A goal of another kind is left out together with its slash.
    if (withGoal && goal && goal->isCompatibleWithUnit(in)) out += '/' + text(*goal);
    return out;
}

// The ratio is not capped: 1.25 gives 125%.
std::string XJPercentString(double ratio) { return XJFormattedNumber(std::round(ratio * 100), 0) + "%"; }
