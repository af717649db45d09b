#include "platform/stores/health/_XJQueryUtilities.h"

#include <optional>

#include "platform/intl/KQGregorianCalendar.h"

std::map<std::pair<KQDate, KQDate>, double> _XJQueryUtilities::totalDurationsByDay(const std::vector<XJSampleRef>& samples,
                                                                                   const KQDate& start, const KQDate& end) {
    std::map<std::pair<KQDate, KQDate>, double> totals;
    auto calendar = KQGregorianCalendar::currentCalendar();
    // Samples of one day mostly come together: the calendar is asked once per day met, not per sample.
    std::optional<std::pair<KQDate, KQDate>> day;
    for (const auto& sample : samples) {
        if (!sample || sample->startDate() < start || !(sample->startDate() < end)) continue;
        if (!day || sample->startDate() < day->first || !(sample->startDate() < day->second)) {
            const KQDate from = calendar->startOfDayForDate(sample->startDate());
            day = {from, calendar->dateByAddingUnit(KQCalendarUnitDay, 1, from).value_or(from)};
        }
        totals[*day] += sample->endDate().timeIntervalSinceDate(sample->startDate());
    }
    return totals;
}
