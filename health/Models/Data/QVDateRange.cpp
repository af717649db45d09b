/*
 * Turns a numbered period and an anchor date into a start and an end, or keeps two given dates as
 * they are. A period is looked up as a shape, the shape gives the start, and the end is reckoned
 * from that start with the same calendar. The membership test then compares plain seconds.
 */
#include "health/Models/Data/QVDateRange.h"

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQGregorianCalendar.h"

KQ_REGISTER_CLASS(QVDateRange)

namespace {

struct PeriodShape {
    bool fromNow;           // counted back from the current moment
    KQDateComponents back;  // subtracted from the start
    KQDateComponents span;  // added to the start for the end
};

// Period 4 taken on 10 June goes back five months to 10 January and spans six, ending on 10 July,
// so the current moment lies inside the range.
std::optional<PeriodShape> shapeForPeriod(int64_t period) {
    switch (period) {
    case 0: return PeriodShape{false, {}, {.day = 1}};
    case 1: return PeriodShape{false, {}, {.weekOfYear = 1}};
    case 2: return PeriodShape{false, {}, {.month = 1}};
    case 3: return PeriodShape{false, {.month = -2}, {.month = 3}};
    case 4: return PeriodShape{true, {.month = -5}, {.month = 6}};
    case 5: return PeriodShape{true, {.month = -11}, {.year = 1}};
    case 6: return PeriodShape{true, {.year = -1, .month = -11}, {.year = 2}};
    case 7: return PeriodShape{true, {.year = -4, .month = -11}, {.year = 5}};
    case 8: return PeriodShape{true, {.year = -9, .month = -11}, {.year = 10}};
    default: return std::nullopt;
    }
}

std::optional<KQDate> startForPeriod(int64_t period, const PeriodShape& shape, const KQDate& anchor,
                                     const KQGregorianCalendar& calendar) {
    if (shape.fromNow) return calendar.dateByAddingComponents(shape.back, KQDate::now());
    KQDate start = calendar.startOfDayForDate(anchor);
    // Weekdays count from 1, so an anchor on weekday 4 moves back three days to weekday 1.
    if (period == 1) {
        const int64_t weekday = calendar.component(KQCalendarUnitWeekday, anchor);
        start = calendar.dateByAddingUnit(KQCalendarUnitDay, 1 - weekday, start).value_or(start);
    } else if (period == 2) {
        start = calendar.startOfMonthForDate(anchor);
    }
    return calendar.dateByAddingComponents(shape.back, start);
}

}  // namespace

std::shared_ptr<QVDateRange> QVDateRange::dateRangeWithStartDateEndDate(KQDate start, KQDate end) {
    return initWithStartDateEndDate(start, end);
}

std::shared_ptr<QVDateRange> QVDateRange::dateRangeWithTimePeriodAnchorDate(int64_t period, const KQDate& anchor) {
    return initWithTimePeriodAnchorDate(period, anchor);
}

std::shared_ptr<QVDateRange> QVDateRange::initWithStartDateEndDate(KQDate start, KQDate end) {
    auto range = std::shared_ptr<QVDateRange>(new QVDateRange());
    range->start_ = start;
    range->end_ = end;
    return range;
}

std::shared_ptr<QVDateRange> QVDateRange::initWithTimePeriodAnchorDate(int64_t period, const KQDate& anchor) {
    const auto shape = shapeForPeriod(period);
    KQ_ASSERT_MSG(shape.has_value(), "Invalid time period specified");
    const auto calendar = KQGregorianCalendar::currentCalendar();
    // The end is added to the start, not to the anchor. Where the calendar yields no date, the
    // start falls back to the anchor and the end to the start, which leaves a range of one
    // instant.
    const KQDate start = startForPeriod(period, *shape, anchor, *calendar).value_or(anchor);
    const KQDate end = calendar->dateByAddingComponents(shape->span, start).value_or(start);
    return initWithStartDateEndDate(start, end);
}

bool QVDateRange::dateInRange(const KQDate& date) const {
    // Both ends count, so the midnight that closes one day's range also belongs to the next day's.
    const double t = date.timeIntervalSinceReferenceDate();
    return start_.timeIntervalSinceReferenceDate() <= t && t <= end_.timeIntervalSinceReferenceDate();
}

std::string QVDateRange::description() const {
    return KQFormat("QVDateRange(%@ %@)", start_.description(), end_.description());
}
