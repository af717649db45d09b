/*
 * Expands a recurrence rule into occurrence starts by stepping a libical iterator from the series
 * start, and filters those starts against a half-open range and a set of excluded times.
 * forEachOccurrence and seriesHasOccurrenceAt both drive walkRule with a callback that can end the
 * walk early. When there is no rule, or the rule does not read, both treat the series as one
 * occurrence at its start.
 */
#include "platform/stores/calendar/KQCalendarRecurrence.h"

#include <mutex>

#include "platform/core/KQDate.h"

namespace kq::detail {

void prepareLibical()
{
    static std::once_flag once;
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

icaltimetype icalTimeFromReference(double seconds)
{
    return icaltime_from_timet_with_zone(static_cast<time_t>(seconds + kKQTimeIntervalSince1970), 0,
                                         icaltimezone_get_utc_timezone());
}

double referenceFromIcalTime(const icaltimetype& time)
{
    // A time in a zone libical knows is read in it; a floating one as UTC.
    const icaltimezone* zone = time.zone ? time.zone : icaltimezone_get_utc_timezone();
    return static_cast<double>(icaltime_as_timet_with_zone(time, zone)) - kKQTimeIntervalSince1970;
}

bool occurrenceInRange(double s, double duration, double from, double to, bool mustStart)
{
    if (mustStart || duration <= 0)
        return s >= from && s < to;
    // Touching is not overlapping: for the range [100, 200), s = 90 with duration 10 ends at 100
    // and is out, while duration 11 is in.
    return s < to && s + duration > from;
}

namespace {

struct Iterator {
    icalrecur_iterator* it = nullptr;
    ~Iterator() {
        if (it)
            icalrecur_iterator_free(it);
    }
};

// Walks the rule's occurrence starts from the series start on (stepping, as
// jumping ahead is not reliable for every rule); `each` answers false to stop. False when the rule does not read.
bool walkRule(const SeriesShape& shape, const std::function<bool(double)>& each)
{
    prepareLibical();
    icalrecurrencetype rule = icalrecurrencetype_from_string(shape.rule->c_str());
    if (rule.freq == ICAL_NO_RECURRENCE)
        return false;
    Iterator iterator{icalrecur_iterator_new(rule, icalTimeFromReference(shape.start))};
    if (!iterator.it) {
        icalerror_clear_errno();
        return false;
    }
    for (size_t step = 0; step < kMaximumRecurrenceSteps; ++step) {
        icaltimetype next = icalrecur_iterator_next(iterator.it);
        if (icaltime_is_null_time(next))
            break;
        if (!each(referenceFromIcalTime(next)))
            break;
    }
    icalerror_clear_errno();
    return true;
}

}  // namespace

void forEachOccurrence(const SeriesShape& shape, double from, double to, bool mustStart,
                       const std::function<bool(double)>& each)
{
    auto visit = [&](double s) {
        if (s >= to)
            return false;
        // A start that is excluded or lies before the range still answers true, so the walk goes
        // on to later ones.
        if (!shape.excluded.count(s) && occurrenceInRange(s, shape.duration, from, to, mustStart))
            return each(s);
        return true;
    };
    // walkRule answers false before its first callback, so this fallback cannot report the start a
    // second time.
    if (!shape.rule || !walkRule(shape, visit))
        visit(shape.start);
}

bool seriesHasOccurrenceAt(const SeriesShape& shape, double at)
{
    if (!shape.rule)
        return at == shape.start;
    bool found = false;
    auto visit = [&](double s) {
        found = s == at;
        // The walk ends at the first start not before `at`, and `found` then tells whether that
        // one matched.
        return s < at;
    };
    if (!walkRule(shape, visit))
        return at == shape.start;
    return found;
}

}  // namespace kq::detail
