/*
 * Loads activity summaries in two steps: first the days, then the hours of the span those days
 * cover. Both answers are moved to the main queue before they touch the provider, and each carries
 * the generation number of the reload that asked for it, so an answer overtaken by a newer reload
 * is dropped. Observers are told after each step, and so hear twice from a load whose hours
 * arrive. The lookups pick the day list or the hour list by time scope and filter it by date.
 */
#include "platform/kits/healthinterface/XJActivitySummaryDataProvider.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHourlyActivitySummary.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJActivityStatisticsQuery.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(XJActivitySummaryDataProvider)

std::shared_ptr<XJActivitySummaryDataProvider> XJActivitySummaryDataProvider::initWithHealthStoreDateCacheDisplayTypeControllerUnitController(
    std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<XJDateCache> dateCache,
    std::shared_ptr<XJDisplayTypeController> displayTypeController, std::shared_ptr<XJUnitPreferenceController> unitController) {
    auto provider = std::shared_ptr<XJActivitySummaryDataProvider>(new XJActivitySummaryDataProvider());
    provider->healthStore_ = std::move(healthStore);
    provider->dateCache_ = std::move(dateCache);
    provider->displayTypeController_ = std::move(displayTypeController);
    provider->unitController_ = std::move(unitController);
    return provider;
}

// Only the first observer ever starts a load, since started_ is not reset when observers leave. A
// later observer gets no immediate call and reads what is already held until the next update.
void XJActivitySummaryDataProvider::addObserver(const std::shared_ptr<XJActivitySummaryDataProviderObserver>& observer) {
    observers_.add(observer);
    if (!started_) {
        started_ = true;
        reload();
    }
}

void XJActivitySummaryDataProvider::reload() {
    if (!healthStore_) return;
    loading_ = true;
    // Only the newest load's answer counts.
    const uint64_t generation = ++generation_;
    // The handlers hold the provider weakly, so a query still running does not keep it alive, and
    // an answer that comes after its end is ignored.
    std::weak_ptr<XJActivitySummaryDataProvider> weak = std::static_pointer_cast<XJActivitySummaryDataProvider>(shared_from_this());
    auto query = XJActivitySummaryQuery::initWithPredicateResultsHandler(
        std::nullopt, [weak, generation](const auto&, auto summaries, KQErrorRef error) {
            // The move to the main queue keeps summaries_, loading_ and generation_ on one thread,
            // so they need no lock.
            KQQueue::main()->async([weak, generation, summaries = std::move(summaries), error] {
                auto self = weak.lock();
                // If reload ran twice, generation_ is 2 and the first answer, carrying 1, stops
                // here. It leaves loading_ set, because the second load is still under way.
                if (!self || generation != self->generation_) return;
                self->loading_ = false;
                // On an error the earlier summaries stay, and observers are still called, so they
                // can see that loading has ended.
                if (!error && summaries) self->summaries_ = *summaries;
                for (const auto& observer : self->observers_.allObjects())
                    observer->activitySummaryDataProviderDidUpdateActivitySummaries(*self);
                // The hours come after the days because their date span is taken from summaries_.
                // The same generation is handed on, so a reload in between cancels this step too.
                self->_loadHoursOfDays(generation);
            });
        });
    healthStore_->executeQuery(query);
}

// Merges three separate lists into one summary per clock hour. Each entry is filed under the
// calendar hour of its start, so a move bin and an exercise bin that both start at 9:00 on one day
// end up in the same summary.
std::vector<XJActivitySummaryRef> XJActivitySummaryDataProvider::hourlySummariesFromActivityStatistics(
    const XJActivityQuantityInfoArray& move, const XJActivityQuantityInfoArray& exercise, const XJActivityStandHourInfoArray& stand,
    const KQGregorianCalendar& calendar) {
    struct Hour {
        XJQuantityRef move, exercise, stood;
    };
    // The key runs year, month, day, hour, so walking the ordered map gives the hours in time
    // order whatever the order of the input.
    std::map<std::tuple<int64_t, int64_t, int64_t, int64_t>, Hour> hours;
    const auto hourOf = [&](const KQDate& date) {
        return std::tuple{calendar.component(KQCalendarUnitYear, date), calendar.component(KQCalendarUnitMonth, date),
                          calendar.component(KQCalendarUnitDay, date), calendar.component(KQCalendarUnitHour, date)};
    };
    // Bins without samples hold 0: an hour shows only what was done in it.
    for (const auto& bin : move)
        if (bin && bin->quantityValue()->doubleValueForUnit(*XJUnit::kilocalorieUnit()) > 0) hours[hourOf(bin->startDate())].move = bin->quantityValue();
    for (const auto& bin : exercise)
        if (bin && bin->quantityValue()->doubleValueForUnit(*XJUnit::minuteUnit()) > 0)
            hours[hourOf(bin->startDate())].exercise = bin->quantityValue();
    // Idle stand hours are kept with a 0, unlike empty move and exercise bins, so an hour with
    // only an idle record still gives a summary.
    for (const auto& hour : stand)
        if (hour)
            hours[hourOf(KQDate(hour->timeStamp()))].stood = XJQuantity::quantityWithUnitDoubleValue(
                XJUnit::countUnit(), hour->state() == _XJActivityStatisticsStandHourInfo::StateStood ? 1 : 0);
    std::vector<XJActivitySummaryRef> found;
    for (const auto& [key, hour] : hours) {
        const auto [year, month, day, clock] = key;
        XJActivitySummary::Values values;
        values.dateComponents = {year, month, day};
        values.activeEnergyBurned = hour.move;
        values.orvaneExerciseTime = hour.exercise;
        values.orvaneStandHours = hour.stood;
        // What the hour counts towards the day's stand hours: 1 when stood in.
        values.orvaneStandHoursGoal = hour.stood;
        // The date components hold just the day, so the clock hour is passed on separately.
        found.push_back(XJHourlyActivitySummary::hourlySummaryWithValuesHour(std::move(values), clock));
    }
    return found;
}

// Asks for hourly statistics from the start of the earliest loaded day to the end of the latest.
// With no days loaded there is no span to ask for, and hours_ stays as it was.
void XJActivitySummaryDataProvider::_loadHoursOfDays(uint64_t generation) {
    if (!healthStore_ || summaries_.empty()) return;
    KQDate first = XJDateFromDateComponents(summaries_.front()->dateComponents()), last = first;
    // The store's order is not relied on here: the whole list is scanned for its earliest and
    // latest day.
    for (const auto& summary : summaries_) {
        const KQDate day = XJDateFromDateComponents(summary->dateComponents());
        first = std::min(first, day);
        last = std::max(last, day);
    }
    auto calendar = KQGregorianCalendar::currentCalendar();
    // The end is the day after the last one, so that the last day's hours fall inside the span.
    // With days from the 3rd to the 5th the query runs from the 3rd to the 6th. If the calendar
    // gives no date, 86400 seconds are added instead.
    const KQDate end = calendar->dateByAddingUnit(KQCalendarUnitDay, 1, last).value_or(last.dateByAddingTimeInterval(86400));
    KQDateComponents hour;
    hour.hour = 1;
    std::weak_ptr<XJActivitySummaryDataProvider> weak = std::static_pointer_cast<XJActivitySummaryDataProvider>(shared_from_this());
    auto query = _XJActivityStatisticsQuery::initWithStartDateEndDateMoveIntervalComponentsExerciseIntervalComponentsInitialResultsHandler(
        first, end, hour, hour,
        [weak, generation, calendar](const auto&, std::optional<XJActivityQuantityInfoArray> move,
                                     std::optional<XJActivityQuantityInfoArray> exercise, std::optional<XJActivityStandHourInfoArray> stand,
                                     KQErrorRef error) {
            // All three lists must be there. A failed query is logged and leaves the hours held so
            // far in place.
            if (error || !move || !exercise || !stand) {
                KQLogError(XJLogDefault(), "Unable to load the hours of the activity days: %@", error ? error->description() : std::string("none"));
                return;
            }
            // The merging is done in the query's handler, before the hop, so the main queue only
            // has to store the result.
            auto hours = hourlySummariesFromActivityStatistics(*move, *exercise, *stand, *calendar);
            KQQueue::main()->async([weak, generation, hours = std::move(hours)]() mutable {
                auto self = weak.lock();
                if (!self || generation != self->generation_) return;
                self->_setHourlyActivitySummaries(std::move(hours));
            });
        });
    healthStore_->executeQuery(query);
}

std::vector<XJActivitySummaryRef> XJActivitySummaryDataProvider::activitySummariesForDateRangeTimeScope(const XJValueRangeRef& range,
                                                                                                       XJTimeScope timeScope) const {
    std::vector<XJActivitySummaryRef> found;
    // Only a range whose two ends are both dates can select days; a missing range or one of other
    // values gives an empty list.
    if (!range || !range->minValue().isDate() || !range->maxValue().isDate()) return found;
    const KQDate start = range->minValue().dateValue(), end = range->maxValue().dateValue();
    for (const auto& summary : activitySummariesForTimeScope(timeScope)) {
        // At the day scale the entries are hours, but their components name just the day, so the
        // hours of a touched day are returned together, even for a range that covers only part of
        // it.
        const KQDate day = XJDateFromDateComponents(summary->dateComponents());
        // A day counts when it overlaps the range.
        if (day.timeIntervalSinceReferenceDate() + 86400 > start.timeIntervalSinceReferenceDate() && day < end) found.push_back(summary);
    }
    return found;
}

// Returns a reference to the provider's own list, whose contents are replaced by the next load;
// copy it to keep it longer.
const std::vector<XJActivitySummaryRef>& XJActivitySummaryDataProvider::activitySummariesForTimeScope(XJTimeScope timeScope) const {
    // A day's summary is no hour's: drawn at the day scale it would stand all at midnight.
    return timeScope == XJTimeScopeDay ? hours_ : summaries_;
}

void XJActivitySummaryDataProvider::_setHourlyActivitySummaries(std::vector<XJActivitySummaryRef> hours) {
    hours_ = std::move(hours);
    for (const auto& observer : observers_.allObjects()) observer->activitySummaryDataProviderDidUpdateActivitySummaries(*this);
}
