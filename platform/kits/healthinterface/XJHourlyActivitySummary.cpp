/*
 * Makes an hour summary by building a full day summary from the values, then copying it beside the
 * hour.
 */
#include "platform/kits/healthinterface/XJHourlyActivitySummary.h"


std::shared_ptr<const XJHourlyActivitySummary> XJHourlyActivitySummary::hourlySummaryWithValuesHour(Values values, int64_t hour) {
    // The day object is only a step on the way: the constructor copies it, so the hour keeps no
    // link to it.
    auto day = XJActivitySummary::activitySummaryWithValues(std::move(values));
    return std::shared_ptr<const XJHourlyActivitySummary>(new XJHourlyActivitySummary(*day, hour));
}
