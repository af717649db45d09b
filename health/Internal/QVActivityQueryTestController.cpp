/*
 * Fetches activity summaries and writes them to the log, and builds hourly summaries from raw
 * query results. For logging, runTest creates a data provider once, asks it for a date range and
 * prints each summary's date and quantities. For hourly data, a statistics query delivers move,
 * exercise and stand lists, which are walked together hour by hour and joined into summaries. Each
 * of these summaries stores its date components together with the calendar that produced them, and
 * gives them out only for an equal calendar.
 */
#include "health/Internal/QVActivityQueryTestController.h"

#include "platform/kits/healthinterface/XJHourlyActivitySummary.h"

#include "health/Internal/QVChartExperimentsData.h"
#include "health/QVProfile.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QVActivityQueryTestController)

namespace {
constexpr XJTimeScope kWeekScope = 2, kDayScope = 3;
}

std::shared_ptr<_XJHourlyActivitySummary> _XJHourlyActivitySummary::initWithValues(Values values) {
    // The base factory turns the values into a summary, from which the subclass object is then
    // constructed. The hourly date components are not part of the values and are set separately
    // afterwards.
    const auto made = XJActivitySummary::activitySummaryWithValues(std::move(values));
    return std::shared_ptr<_XJHourlyActivitySummary>(new _XJHourlyActivitySummary(*made));
}

std::optional<KQDateComponents> _XJHourlyActivitySummary::dateComponentsForCalendar(const std::shared_ptr<KQGregorianCalendar>& calendar) const {
    // Date components mean something only in the calendar that computed them, so a differing
    // calendar gets nothing instead of a misleading hour.
    if (!QVCalendarsEqual(hourly_.calendar, calendar)) return std::nullopt;
    return hourly_.components;
}

// Two calendars count as equal when they are the same object or agree on time zone name, first
// weekday and minimum days in the first week. Two nulls are equal; a null and a calendar are not.
bool QVCalendarsEqual(const std::shared_ptr<KQGregorianCalendar>& a, const std::shared_ptr<KQGregorianCalendar>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    // A missing time zone compares as an empty name, so two calendars without a zone can still
    // match.
    const auto zoneName = [](const KQGregorianCalendar& c) { return c.timeZone() ? c.timeZone()->name() : std::string(); };
    return zoneName(*a) == zoneName(*b) && a->firstWeekday() == b->firstWeekday() && a->minimumDaysInFirstWeek() == b->minimumDaysInFirstWeek();
}

std::optional<KQDateComponents> QVActivitySummaryDateComponentsForCalendar(const XJActivitySummary& summary,
                                                                           const std::shared_ptr<KQGregorianCalendar>& calendar) {
    // Only this type checks the calendar. For other summaries the argument is ignored and the
    // components are copied from the summary itself.
    if (const auto* hourly = dynamic_cast<const _XJHourlyActivitySummary*>(&summary)) return hourly->dateComponentsForCalendar(calendar);
    KQDateComponents day;
    day.year = summary.dateComponents().year;
    day.month = summary.dateComponents().month;
    day.day = summary.dateComponents().day;
    const auto* hour = dynamic_cast<const XJHourlyActivitySummary*>(&summary);
    // A summary that is not hourly stands for its whole day and is reported at hour 0.
    day.hour = hour ? hour->hour() : 0;
    return day;
}

std::shared_ptr<QVActivityQueryTestController> QVActivityQueryTestController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    auto controller = std::shared_ptr<QVActivityQueryTestController>(new QVActivityQueryTestController());
    controller->profile_ = std::move(profile);
    return controller;
}

void QVActivityQueryTestController::runTest() {
    // The provider is made on the first run that has a profile and then kept. Registering inside
    // this branch means that repeated runs do not add the observer again.
    if (!provider_ && profile_) {
        provider_ = XJActivitySummaryDataProvider::initWithHealthStoreDateCacheDisplayTypeControllerUnitController(
            profile_->healthStore(), profile_->dateCache(), profile_->displayTypeController(), profile_->unitController());
        provider_->addObserver(std::static_pointer_cast<QVActivityQueryTestController>(shared_from_this()));
    }
    _logTrialQuery();
}

void QVActivityQueryTestController::_logSummaries(const std::vector<XJActivitySummaryRef>& summaries,
                                                  const std::shared_ptr<KQGregorianCalendar>& calendar) {
    for (const auto& summary : summaries) _logActivitySummaryCalendar(summary, calendar);
}

void QVActivityQueryTestController::_logTrialQuery() {
    if (!provider_) return;
    // _dateDaysAgo cuts both ends to the start of their day, so the range covers whole days. The
    // range in _logDataFromAllTimeScopes uses its relative dates uncut.
    const auto range = XJValueRange::valueRangeWithMinValueMaxValue(KQValue(_dateDaysAgo("2")), KQValue(_dateDaysAgo("1")));
    _logSummaries(provider_->activitySummariesForDateRangeTimeScope(range, kDayScope), KQGregorianCalendar::gregorianCalendar());
}

void QVActivityQueryTestController::_logDataFromAllTimeScopes() {
    if (!provider_) return;
    const auto range = XJValueRange::valueRangeWithMinValueMaxValue(KQValue(QVChartExperimentRelativeDate("102")),
                                                                     KQValue(QVChartExperimentRelativeDate("75")));
    const auto summaries = provider_->activitySummariesForDateRangeTimeScope(range, kWeekScope);
    KQLogDefault(XJLogDefault(), "activityQuery: Date range %@ has %ld entries", range->description(), int64_t(summaries.size()));
    _logSummaries(summaries, KQGregorianCalendar::currentCalendar());
}

void QVActivityQueryTestController::_logDataFromTimeScopeTitle(XJTimeScope timeScope, const std::string& title) {
    if (!provider_) return;
    const auto& summaries = provider_->activitySummariesForTimeScope(timeScope);
    KQLogDefault(XJLogDefault(), "activityQuery: Time scope %@ has %ld entries", title, int64_t(summaries.size()));
    _logSummaries(summaries, KQGregorianCalendar::currentCalendar());
}

void QVActivityQueryTestController::_logActivitySummaryCalendar(const XJActivitySummaryRef& summary,
                                                                const std::shared_ptr<KQGregorianCalendar>& calendar) {
    if (!summary) return;
    // When the calendar does not match, empty components are used and the line reads 0/00/00/00;
    // the quantities are still logged.
    const auto components = QVActivitySummaryDateComponentsForCalendar(*summary, calendar).value_or(KQDateComponents{});
    KQLogDefault(XJLogDefault(), "activityQuery: summary for %@", _stringForDateComponents(components));
    const auto& v = summary->values();
    // The table holds pointers into the summary's values, which stay valid because the summary
    // outlives the loop.
    const std::pair<const XJQuantityRef*, const char*> lines[] = {
        {&v.activeEnergyBurned, "activeEnergyBurned"},         {&v.orvaneExerciseTime, "orvaneExerciseTime"},
        {&v.orvaneStandHours, "orvaneStandHours"},              {&v.activeEnergyBurnedGoal, "activeEnergyBurnedGoal"},
        {&v.orvaneExerciseTimeGoal, "orvaneExericseTimeGoal"},  {&v.orvaneStandHoursGoal, "orvaneStandHoursGoal"},
    };
    for (const auto& [quantity, title] : lines) KQLogDefault(XJLogDefault(), "activityQuery: %@", _quantityValueTitle(*quantity, title));
}

std::string QVActivityQueryTestController::_quantityValueTitle(const XJQuantityRef& quantity, const std::string& title) {
    // A missing value shows as zero with no unit rather than failing the line.
    if (!quantity || !quantity->unit()) return KQFormat("%@ = {%lg %@}", title, 0.0, std::string());
    // The number is read in the quantity's own unit, so it always agrees with the unit text
    // printed beside it.
    return KQFormat("%@ = {%lg %@}", title, quantity->doubleValueForUnit(*quantity->unit()), quantity->unit()->unitString());
}

std::string QVActivityQueryTestController::_stringForDateComponents(const KQDateComponents& c) {
    // Parts after the year are padded to two digits: month 3, day 7 and hour 5 print as 03/07/05.
    // An absent part prints as zero.
    return KQFormat("%ld/%02ld/%02ld/%02ld", c.year.value_or(0), c.month.value_or(0), c.day.value_or(0), c.hour.value_or(0));
}

std::string QVActivityQueryTestController::_stringForDate(const KQDate& date) {
    auto formatter = KQDateFormatter::init();
    formatter->setDateFormat("MM/dd/yyyy-HH:mm:ss");
    formatter->setTimeZone(KQTimeZone::systemTimeZone());
    // A date the formatter cannot turn into text gives an empty string.
    return formatter->stringFromDate(date).value_or("");
}

KQDate QVActivityQueryTestController::_dateDaysAgo(const std::string& text) {
    return KQGregorianCalendar::currentCalendar()->startOfDayForDate(QVChartExperimentRelativeDate(text));
}

// The result arrives through the handler, not as a return value. With no health store the method
// returns without starting a query or calling the handler.
void QVActivityQueryTestController::_hourlyActivityDataForStartDateEndDateHealthStoreCalendarHandler(
    const KQDate& start, const KQDate& end, const std::shared_ptr<XJHealthStore>& healthStore, std::shared_ptr<KQGregorianCalendar> calendar,
    HourlyHandler handler) {
    if (!healthStore) return;
    KQDateComponents hour;
    hour.hour = 1;
    // Move and exercise both use one-hour intervals, matching the hourly steps in which the lists
    // are joined later.
    auto query = _XJActivityStatisticsQuery::initWithStartDateEndDateMoveIntervalComponentsExerciseIntervalComponentsInitialResultsHandler(
        start, end, hour, hour,
        [start, end, calendar = std::move(calendar), handler = std::move(handler)](
            const auto&, std::optional<XJActivityQuantityInfoArray> move, std::optional<XJActivityQuantityInfoArray> exercise,
            std::optional<XJActivityStandHourInfoArray> stand, KQErrorRef error) {
            if (!handler) return;
            // Summaries are built only when all three lists have arrived, though a list may be
            // empty. Otherwise the handler gets no value; the error is passed on either way.
            if (move && exercise && stand)
                return handler(_summariesFromStartDateEndDateCalendarMoveDataExerciseDataStandData(start, end, calendar, *move, *exercise, *stand),
                               error);
            handler(std::nullopt, error);
        });
    healthStore->executeQuery(query);
}

// Joins the three lists in one pass, with a cursor for each. The lists must be in time order with
// entries falling exactly on the hours counted from start, because a cursor moves only past an
// entry that matches the current hour. From 10:00 to 13:00, with move at 10 and 12 and exercise at
// 12, the result is one summary for 10 with move alone and one for 12 with both.
std::vector<XJActivitySummaryRef> QVActivityQueryTestController::_summariesFromStartDateEndDateCalendarMoveDataExerciseDataStandData(
    const KQDate& start, const KQDate& end, const std::shared_ptr<KQGregorianCalendar>& calendar, const XJActivityQuantityInfoArray& move,
    const XJActivityQuantityInfoArray& exercise, const XJActivityStandHourInfoArray& stand) {
    std::vector<XJActivitySummaryRef> result;
    // An empty or reversed range gives an empty result, as does a null calendar, which the loop
    // and the summary builder both dereference.
    if (!(start < end) || !calendar) return result;
    size_t m = 0, e = 0, s = 0;
    // Returns the quantity under the cursor and advances only when its start equals this hour;
    // otherwise the entry stays in place for a later hour.
    const auto take = [](const XJActivityQuantityInfoArray& list, size_t& cursor, const KQDate& t) -> XJQuantityRef {
        if (cursor >= list.size() || !list[cursor] || list[cursor]->startDate() != t) return nullptr;
        return list[cursor++]->quantityValue();
    };
    // The end is exclusive. Each step asks the calendar for the next hour, and the loop also ends
    // if the calendar cannot supply one.
    for (std::optional<KQDate> t = start; t && *t < end; t = calendar->dateByAddingUnit(KQCalendarUnitHour, 1, *t)) {
        auto moved = take(move, m, *t);
        auto exercised = take(exercise, e, *t);
        XJQuantityRef stood;
        if (s < stand.size() && stand[s] && KQDate(stand[s]->timeStamp()) == *t)
            stood = XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), stand[s++]->state() == 0 ? 1 : 0);
        // Hours with no data in any list are left out, so the result can have gaps and its index
        // is not an hour offset.
        if (moved || exercised || stood)
            result.push_back(_buildActivitySummaryFromDateCalendarMoveQuantityExerciseQuantityStandQuantity(*t, calendar, moved, exercised, stood));
    }
    return result;
}

std::shared_ptr<_XJHourlyActivitySummary> QVActivityQueryTestController::_buildActivitySummaryFromDateCalendarMoveQuantityExerciseQuantityStandQuantity(
    const KQDate& date, const std::shared_ptr<KQGregorianCalendar>& calendar, XJQuantityRef move, XJQuantityRef exercise, XJQuantityRef stand) {
    // The goals are left unset here, and a quantity missing for this hour stays null;
    // _quantityValueTitle prints such values as zero.
    XJActivitySummary::Values values;
    values.activeEnergyBurned = std::move(move);
    values.orvaneExerciseTime = std::move(exercise);
    values.orvaneStandHours = std::move(stand);
    auto summary = _XJHourlyActivitySummary::initWithValues(std::move(values));
    const auto parts = calendar->componentsFromDate(
        KQCalendarUnitEra | KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay | KQCalendarUnitHour, date);
    // The calendar is stored beside the parts so that dateComponentsForCalendar can compare it
    // later. Without this step the summary would have no hour to report.
    summary->setHourlyDateComponents({parts, calendar});
    return summary;
}
