#pragma once

// Texts of the activity chart's annotation: the two date lines of a summary's
// day at a time scope, a quantity against its goal, and a ratio as a percent.

#include <string>

#include "platform/intl/KQGregorianCalendar.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJQuantity.h"

// Year scope: the year over the month ("2026", "JAN"); any other: the weekday over the day ("THU", "Jan 1").
std::string XJUpperAnnotationDateText(const XJDateComponents& components, const KQGregorianCalendar& calendar, XJTimeScope timeScope);
std::string XJLowerAnnotationDateText(const XJDateComponents& components, const KQGregorianCalendar& calendar, XJTimeScope timeScope);
// The value in `unit` (its own when none or of another kind), whole when
// `rounded`, then "/" and the goal when `withGoal` and there is a goal
// ("350/500"); "--" without a value.
std::string XJLocalizedDisplayStringForQuantityGoal(const XJQuantityRef& value, const XJQuantityRef& goal, const XJUnitRef& unit,
                                                    bool withGoal, bool rounded);
// The ratio as a whole percent ("100%").
std::string XJPercentString(double ratio);
