/*
 * Loads the workouts or breathe sessions of an interval and shows each with its heart-rate range.
 * The list's factory starts one sample query; its answer fills the sessions and starts one
 * statistics query per session, whose answer fills in that session's range text and reloads its
 * row. Queries stay in activeDataQueries_ until they are answered or the list goes away. The
 * answers hop to the main queue and hold the list weakly, so a late one does nothing. Selecting a
 * row opens a chart fixed to that session's start and end.
 */
#include "health/ViewControllers/Rooms/QVHeartRateSession.h"

#include "health/InteractiveCharts/QVFixedChartViewController.h"
#include "health/InteractiveCharts/QVInteractiveChartHeartRateViewController.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/Views/TableView Cells/QVSubtitleDateTableViewCell.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJDurationFormatters.h"
#include "platform/kits/healthinterface/XJHealthContextColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHeartRateContextTypes.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVHeartRateSession)
KQ_REGISTER_CLASS(QVHeartRateSessionListViewController)

// Session.

std::shared_ptr<QVHeartRateSession> QVHeartRateSession::initWithSampleSessionType(XJSampleRef sample, int64_t sessionType) {
    // Plain new is used because the constructor is protected and std::make_shared could not call
    // it.
    auto session = std::shared_ptr<QVHeartRateSession>(new QVHeartRateSession());
    session->sample_ = std::move(sample);
    session->sessionType_ = sessionType;
    // The placeholder is what a row shows until its statistics arrive, and it stays if they fail
    // or hold no heart rate.
    session->heartRateRange_ = QVLocalizedString("HEART_RATE_NO_VALUE");
    return session;
}

// Formats both ends first and then compares the texts, not the numbers. Minimum 58 and maximum 142
// give a range of the two, while two values that both format as 72 give just 72.
void QVHeartRateSession::setHeartRateRangeMinMax(const XJQuantityRef& minimum, const XJQuantityRef& maximum) {
    // No heart rate was measured: showing "0" would claim one.
    if (!minimum && !maximum) return;
    const auto perMinute = XJUnit::countPerMinuteUnit();
    const auto text = [&](const XJQuantityRef& quantity) { return XJFormattedNumber(quantity->doubleValueForUnit(*perMinute), 0); };
    // A missing end borrows the other one's text, so low equals high and a single number is shown.
    // The early return above guarantees that at least one of them can be dereferenced.
    const std::string low = minimum ? text(minimum) : text(maximum);
    const std::string high = maximum ? text(maximum) : low;
    const std::string value = low == high ? low : KQFormat(QVLocalizedString("SHOW_ALL_DATA_MIN_MAX"), low, high);
    // The unit's text holds no number, so it needs no count.
    const std::string unit = XJHealthInterfaceLocalizedString("BEATS_PER_MINUTE_NUMBERLESS_UNIT");
    heartRateRange_ = XJValueAndUnitString(value, unit);
}

std::string QVHeartRateSession::dateString() const { return sample_ ? XJFormattedStringForDate(sample_->endDate()) : ""; }

// A workout is described by its activity name, any other session by its length. A breathe session
// from 10:00:00 to 10:01:00 passes 60 seconds to the formatter.
std::string QVHeartRateSession::sessionDetail() const {
    if (!sample_) return "";
    if (sessionType_ == QVHeartRateSessionTypeWorkout) {
        auto workout = std::dynamic_pointer_cast<const XJWorkout>(sample_);
        // A session marked as a workout whose sample is of another class gets an empty text
        // instead of a null dereference.
        return workout ? _XJWorkoutActivityNameForActivityType(workout->workoutActivityType()) : "";
    }
    return XJTimePeriodNumberFormatter::init()->stringFromNumberDisplayTypeUnitController(
        sample_->endDate().timeIntervalSinceDate(sample_->startDate()), nullptr, nullptr);
}

std::string QVHeartRateSession::fixedChartTitle() const {
    // Types other than workout all take the breathe wording, as they do in contextType and
    // overlayColor; a third session type would need its own case in each.
    const std::string kind = XJHealthInterfaceLocalizedString(sessionType_ == QVHeartRateSessionTypeWorkout ? "WORKOUT_SINGULAR" : "BREATHE");
    return KQFormat("%@ %@", kind, XJHealthFrameworkLocalizedString("HEART_RATE"));
}

UXColorRef QVHeartRateSession::overlayColor() const {
    return sessionType_ == QVHeartRateSessionTypeWorkout ? XJWorkoutGradientBottomColor() : XJMindfulnessGradientTopColor();
}

// No value means that the session brings no colours of its own; _pushControllerForSession passes
// that on to the chart as it is.
std::optional<std::vector<UXColorRef>> QVHeartRateSession::annotationColors() const {
    if (sessionType_ == QVHeartRateSessionTypeWorkout) return XJWorkoutContextViewMetricColors();
    return std::nullopt;
}

// List.

std::shared_ptr<QVHeartRateSessionListViewController> QVHeartRateSessionListViewController::initWithSessionTypeDateIntervalProfile(
    int64_t sessionType, KQDate start, KQDate end, std::shared_ptr<QVProfile> profile) {
    auto list = std::shared_ptr<QVHeartRateSessionListViewController>(new QVHeartRateSessionListViewController());
    list->_initWithStyle(UXTableViewStyle::Grouped);
    list->sessionType_ = sessionType;
    list->start_ = start;
    list->end_ = end;
    list->profile_ = std::move(profile);
    // This has to come last: the query is built from the type, interval and profile set above. It
    // also needs the list to be owned by a shared_ptr already, because the handlers take a weak
    // reference to it.
    list->_startSessionQuery();
    return list;
}

// Running queries do not keep the list alive, so it can be destroyed while some are still open;
// they are stopped here.
QVHeartRateSessionListViewController::~QVHeartRateSessionListViewController() { stopActiveQueries(); }

void QVHeartRateSessionListViewController::stopActiveQueries() {
    // Without a profile there is no store to stop the queries in, and the list is just cleared.
    // Calling this twice is harmless, as the second call finds no queries.
    const auto store = profile_ ? profile_->healthStore() : nullptr;
    for (const auto& query : activeDataQueries_)
        if (store) store->stopQuery(query);
    activeDataQueries_.clear();
}

XJSampleTypeRef QVHeartRateSessionListViewController::_sampleType() const {
    return sessionType_ == QVHeartRateSessionTypeBreathe ? XJBreathingSessionType() : XJSampleTypeRef(XJWorkoutType::workoutType());
}

// Serves both the session query and the heart-rate query of each session. For breathe sessions the
// watch condition therefore limits which sessions are listed as well as which heart rates are
// counted; workouts are limited by date alone.
KQPredicate QVHeartRateSessionListViewController::_queryPredicateForDateInterval(const KQDate& start, const KQDate& end) const {
    auto within = XJQuery::predicateForSamplesWithStartDateEndDateOptions(start, end, 0);
    if (sessionType_ != QVHeartRateSessionTypeBreathe) return within;
    return *QVPredicateMatchingPredicates(within, XJPredicateForObjectsFromOrvaneWatches());
}

// Also called when a query returns neither results nor an error, which is logged as "no results".
void QVHeartRateSessionListViewController::_logQueryError(const char* kind, const KQErrorRef& error) const {
    const std::string text = error ? error->description() : std::string("no results");
    // The kind becomes part of the format string, so it must not contain a percent sign. With
    // "sample" the line reads "%@ sample query returned error: %@", and the class name and error
    // text fill the two places.
    const std::string line = std::string("%@ ") + kind + " query returned error: %@";
    // An inaccessible database is logged as information, not as an error.
    if (xj_isDatabaseAccessibilityError(error))
        KQLogInfo(XJLogQuillmere(), line, className(), text);
    else
        KQLogError(XJLogQuillmere(), line, className(), text);
}

// Erases by pointer equality; a query that stopActiveQueries has already removed is simply not
// found.
void QVHeartRateSessionListViewController::_forgetQuery(const XJQueryRef& query) { std::erase(activeDataQueries_, query); }

void QVHeartRateSessionListViewController::_startSessionQuery() {
    auto weak = kq::weakSelf(this);
    auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        _sampleType(), _queryPredicateForDateInterval(start_, end_), 0, {},
        [weak](const std::shared_ptr<XJSampleQuery>& query, std::optional<std::vector<XJSampleRef>> samples, KQErrorRef error) {
            // The sessions and the table are touched on the main queue only, so the answer is
            // moved there first. The list is locked inside the inner block, since it may go away
            // while the block waits.
            KQQueue::main()->async([weak, query, samples = std::move(samples), error] {
                auto self = weak.lock();
                if (!self) return;
                // Comes before the error check, so that a failed query leaves the active list too.
                self->_forgetQuery(query);
                if (error || !samples) return self->_logQueryError("sample", error);
                self->sessions_.clear();
                for (const auto& sample : *samples) self->sessions_.push_back(QVHeartRateSession::initWithSampleSessionType(sample, self->sessionType_));
                // The factory starts the query before a view need exist. If the answer comes first
                // there is nothing to reload, and the table reads sessions_ when it loads.
                if (self->isViewLoaded()) self->tableView()->reloadData();
                // Has to follow the filling of sessions_, as the position of each session there is
                // the row its range query will reload.
                self->_startHeartRateRangeQueries();
            });
        });
    // Listed before it is executed, so that stopActiveQueries can reach it from the moment it
    // runs.
    activeDataQueries_.push_back(query);
    profile_->healthStore()->executeQuery(query);
}

void QVHeartRateSessionListViewController::_startHeartRateRangeQueries() {
    for (size_t i = 0; i < sessions_.size(); ++i) _startHeartRateRangeQueryForSessionIndex(sessions_[i], int64_t(i));
}

// Asks for the minimum and maximum heart rate between the session's start and end. The handler
// holds the session itself strongly, to write the range into it, but the list only weakly. The
// index remains the right row because sessions_ is filled by a single query and is not reordered
// afterwards.
void QVHeartRateSessionListViewController::_startHeartRateRangeQueryForSessionIndex(const QVHeartRateSessionRef& session, int64_t index) {
    auto weak = kq::weakSelf(this);
    auto query = XJStatisticsQuery::initWithQuantityTypeQuantitySamplePredicateOptionsCompletionHandler(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate),
        _queryPredicateForDateInterval(session->sample()->startDate(), session->sample()->endDate()),
        XJStatisticsOptionDiscreteMin | XJStatisticsOptionDiscreteMax,
        [weak, session, index](const std::shared_ptr<XJStatisticsQuery>& query, XJStatisticsRef statistics, KQErrorRef error) {
            KQQueue::main()->async([weak, session, index, query, statistics, error] {
                auto self = weak.lock();
                if (!self) return;
                self->_forgetQuery(query);
                if (error || !statistics) return self->_logQueryError("statistics", error);
                session->setHeartRateRangeMinMax(statistics->minimumQuantity(), statistics->maximumQuantity());
                // Only this row is reloaded, so ranges that arrive one by one do not redraw the
                // whole table. Without a loaded view the text waits in the session until its cell
                // is made.
                if (self->isViewLoaded())
                    self->tableView()->reloadRowsAtIndexPathsWithRowAnimation({UXIndexPath{0, index}}, UXTableViewRowAnimation::Automatic);
            });
        });
    activeDataQueries_.push_back(query);
    profile_->healthStore()->executeQuery(query);
}

void QVHeartRateSessionListViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    tableView()->metrics().automaticRowHeight = true;
    tableView()->metrics().estimatedRowHeight = 60;
}

std::optional<std::string> QVHeartRateSessionListViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t) {
    return sessionType_ == QVHeartRateSessionTypeBreathe ? XJHealthInterfaceLocalizedString("BREATHE") : QVLocalizedString("WORKOUTS");
}

std::shared_ptr<UXTableViewCell> QVHeartRateSessionListViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Rows outside the sessions give no cell, which also covers an empty list.
    if (path.row < 0 || path.row >= int64_t(sessions_.size())) return nullptr;
    auto cell = std::dynamic_pointer_cast<QVSubtitleDateTableViewCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) cell = QVSubtitleDateTableViewCell::initWithReuseIdentifier(kCellIdentifier);
    const auto& session = sessions_[size_t(path.row)];
    // All three texts are set on every use, because a dequeued cell still carries those of another
    // session.
    cell->mainTextLabel()->setText(session->heartRateRange());
    cell->subtitleTextLabel()->setText(session->sessionDetail());
    cell->dateTextLabel()->setText(session->dateString());
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void QVHeartRateSessionListViewController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (path.row < 0 || path.row >= int64_t(sessions_.size())) return;
    _pushControllerForSession(sessions_[size_t(path.row)]);
}

// Builds the chart for the sample's own start and end, then wraps it in a page titled by the
// session kind. The page is returned even when there is no navigation controller to push it on.
std::shared_ptr<QVFixedChartViewController> QVHeartRateSessionListViewController::_pushControllerForSession(
    const QVHeartRateSessionRef& session) {
    const auto& sample = session->sample();
    auto range = XJValueRange::valueRangeWithMinValueMaxValue(KQValue(sample->startDate()), KQValue(sample->endDate()));
    auto chart = QVInteractiveChartHeartRateViewController::initWithFixedRangeProfileInitialXValue(range, profile_, {});
    chart->setAnnotationDataSourceMetricColors(session->annotationColors());
    // The overlay runs over exactly the sample's dates and uses the hour scope whatever the
    // session's length. The context is 3 for workouts and 4 for breathe sessions, the same numbers
    // the heart room uses for those tiles.
    chart->overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(session->contextType(), XJTimeScopeHour, sample->startDate(),
                                                                        sample->endDate(), session->overlayColor());
    auto page = QVFixedChartViewController::initWithInteractiveChartViewControllerSessionSampleProfileTitle(chart, sample, profile_,
                                                                                                          session->fixedChartTitle());
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
    return page;
}
