#include "platform/stores/health/_XJQueryUtilities.h"

#include "platform/intl/KQGregorianCalendar.h"

std::map<std::pair<KQDate, KQDate>, double> _XJQueryUtilities::totalDurationsByDay(const std::vector<XJSampleRef>& samples,
                                                                                   const KQDate& start, const KQDate& end) {
    std::map<std::pair<KQDate, KQDate>, double> totals;
    auto calendar = KQGregorianCalendar::currentCalendar();
    for (const auto& sample : samples) {
        if (!sample || sample->startDate() < start || !(sample->startDate() < end)) continue;
        const KQDate from = calendar->startOfDayForDate(sample->startDate());
        const KQDate to = calendar->dateByAddingUnit(KQCalendarUnitDay, 1, from).value_or(from);
        totals[{from, to}] += sample->endDate().timeIntervalSinceDate(sample->startDate());
    }
    return totals;
}
