/*
 * Chooses round steps for value axes and lays out the lines of date axes. For values, a list of
 * candidate steps in rising order is searched for the first that fits the label count; the rounded
 * range and the tick values are then whole multiples of such a step. These share a slack of a
 * millionth of a step, so floating-point error neither adds nor loses an end line. Date lines are
 * counted in calendar units from the start of a period.
 */
#include "platform/kits/healthinterface/charts/XJChartAxisTicks.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/intl/KQDateFormatter.h"
#include "platform/kits/healthinterface/charts/XJChartTime.h"

namespace {

constexpr double kMinute = 60, kHour = 3600, kDay = 86400;

// Counts the lines once both ends are widened to whole steps: 3 to 97 by 25 widens to 0 to 100, so
// 4 - 0 + 1 = 5.
int64_t tickCount(double low, double high, double step) {
    const double slack = step * 1e-6;
    return int64_t(std::ceil((high - slack) / step) - std::floor((low + slack) / step)) + 1;
}

// The round steps from the smallest that could serve upwards.
std::vector<double> candidateSteps(double span, bool seconds) {
    std::vector<double> steps;
    if (seconds) {
        for (double minutes : {1, 2, 5, 10, 15, 30}) steps.push_back(minutes * kMinute);
        for (double hours : {1, 2, 3, 4, 6, 12}) steps.push_back(hours * kHour);
        // Days double, 1, 2, 4, 8, up to twice the span, and one day is offered however short the
        // span.
        for (double days = 1; days * kDay <= span * 2 || days == 1; days *= 2) steps.push_back(days * kDay);
        // Second steps go in front because the search takes the first step that fits, so the list
        // must stay in rising order.
        if (span < kMinute) steps.insert(steps.begin(), {1, 2, 5, 10, 15, 30});
        return steps;
    }
    // Starts two powers of ten below the span's own: a span of 94 tries 0.1, 0.2, 0.25, 0.5, 1 and
    // so on up to 500. The logarithm needs a span above zero, which the caller's flat-range
    // handling provides.
    const double base = std::pow(10.0, std::floor(std::log10(span)) - 2);
    for (double power = base; power <= span * 10; power *= 10)
        for (double factor : {1.0, 2.0, 2.5, 5.0}) steps.push_back(factor * power);
    return steps;
}

KQDate add(const KQGregorianCalendar& calendar, KQCalendarUnit unit, int64_t value, const KQDate& date) {
    return calendar.dateByAddingUnit(unit, value, date).value_or(date.dateByAddingTimeInterval(double(value) * kDay));
}

}  // namespace

double XJChartAxisStep(double low, double high, int64_t maximumCount, bool seconds) {
    if (!std::isfinite(low) || !std::isfinite(high)) return 1;
    if (high < low) std::swap(low, high);
    // A flat range is stepped as if it spanned its own size about itself.
    if (!(high - low > 0)) {
        // A flat 75 is treated as 37.5 to 112.5; the floor of 1 gives a flat zero the range -0.5
        // to 0.5.
        const double half = std::max(std::abs(high), 1.0) / 2;
        low -= half, high += half;
    }
    const double span = high - low;
    const int64_t count = std::max<int64_t>(2, maximumCount);
    for (double step : candidateSteps(span, seconds))
        if (tickCount(low, high, step) <= count) return step;
    // Reached when no candidate fits. A range across zero needs at least three lines, so -1 to 1
    // with a count of 2 ends here with a step of 2.
    return span;
}

std::pair<double, double> XJChartAxisRoundedRange(double low, double high, int64_t maximumCount, bool seconds) {
    if (high < low) std::swap(low, high);
    const double step = XJChartAxisStep(low, high, maximumCount, seconds);
    const double slack = step * 1e-6;
    // A flat 75 with five labels gets a step of 25 and rounds to 75 at both ends, which the check
    // below opens to 50 to 100. A flat 70 already rounds to 50 to 75 and stays so.
    double roundedLow = std::floor((low + slack) / step) * step, roundedHigh = std::ceil((high - slack) / step) * step;
    // A flat range reaches a step to either side, so its line stands in the middle of the plot.
    if (roundedHigh - roundedLow < slack) roundedLow -= step, roundedHigh += step;
    return {roundedLow, roundedHigh};
}

std::vector<double> XJChartAxisTickValues(double low, double high, double step) {
    std::vector<double> values;
    if (!(step > 0) || !std::isfinite(low) || !std::isfinite(high) || high < low) return values;
    const double slack = step * 1e-6;
    // Each value is a multiple of the step, not a running sum, so rounding errors do not build up
    // along the axis.
    for (double n = std::ceil((low - slack) / step); n * step <= high + slack; ++n) {
        const double value = n * step;
        // Writes a near zero or a negative zero as plain 0, so no label shows a stray sign.
        values.push_back(std::abs(value) < slack ? 0 : value);
        // Stops after 1001 values, which also ends the loop when n is so large that adding one no
        // longer changes it.
        if (values.size() > 1000) break;
    }
    return values;
}

std::vector<XJChartDateAxisTick> XJChartDateAxisTicks(XJTimeScope scope, const KQDate& start, const KQDate& end,
                                                      const KQGregorianCalendar& calendar, int64_t firstWeekday) {
    std::vector<XJChartDateAxisTick> ticks;
    if (!(start < end)) return ticks;
    auto formatter = KQDateFormatter::init();
    // Labels must use the zone the lines are laid out in, or a midnight line could carry the
    // previous day's name.
    formatter->setTimeZone(calendar.timeZone());
    // The unit a line stands at, how many of them apart, the label's fields and where it goes.
    KQCalendarUnit unit = KQCalendarUnitDay;
    int64_t every = 1;
    bool centred = false;
    KQDate first = start;
    switch (scope) {
        case XJTimeScopeYear:
            unit = KQCalendarUnitMonth, centred = true;
            formatter->setLocalizedDateFormatFromTemplate("MMMMM");
            first = calendar.startOfMonthForDate(start);
            break;
        case XJTimeScopeMonth:
            unit = KQCalendarUnitDay, every = 7;
            formatter->setLocalizedDateFormatFromTemplate("d");
            first = XJTimeScopePeriodStart(XJTimeScopeWeek, start, calendar, firstWeekday);
            break;
        case XJTimeScopeDay:
            unit = KQCalendarUnitHour, every = 6;
            formatter->setLocalizedDateFormatFromTemplate("j");
            first = calendar.startOfDayForDate(start);
            break;
        case XJTimeScopeHour:
            unit = KQCalendarUnitMinute, every = 15;
            formatter->setLocalizedDateFormatFromTemplate("jmm");
            first = XJTimeScopePeriodStart(XJTimeScopeHour, start, calendar, firstWeekday);
            break;
        default:
            unit = KQCalendarUnitDay, centred = true;
            formatter->setLocalizedDateFormatFromTemplate("EEE");
            first = calendar.startOfDayForDate(start);
            break;
    }
    // Lines are counted from the first period start, so a daylight-saving change keeps them on the clock's hours.
    for (int64_t n = 0; n < 2000; ++n) {
        const KQDate date = add(calendar, unit, n * every, first);
        if (!(date < end)) break;
        const KQDate next = add(calendar, unit, (n + 1) * every, first);
        // The first period can begin before the start. With weeks from Sunday and a start on a
        // Wednesday, the Sunday three days earlier is dropped and the first line comes four days
        // after the start.
        if (date < start) continue;
        ticks.push_back({date, next, formatter->stringFromDate(date).value_or(""), centred});
    }
    return ticks;
}
