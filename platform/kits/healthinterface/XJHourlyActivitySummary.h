#pragma once

// An hour of a day's activity: the day's components and the hour (0-23). Its
// stand hours hold whether the hour was stood in (1 or 0) and its stand goal
// what the hour counts towards the day. The store keeps days only: the data
// provider makes hours from the store's samples of each hour.

#include <memory>

#include "platform/stores/health/XJObject.h"

class XJHourlyActivitySummary : public XJActivitySummary {
    KQ_CLASS(XJHourlyActivitySummary, XJActivitySummary)

public:
    static std::shared_ptr<const XJHourlyActivitySummary> hourlySummaryWithValuesHour(Values values, int64_t hour);
    int64_t hour() const { return hour_; }

protected:
    XJHourlyActivitySummary(const XJActivitySummary& day, int64_t hour) : XJActivitySummary(day), hour_(hour) {}

private:
    int64_t hour_ = 0;
};
