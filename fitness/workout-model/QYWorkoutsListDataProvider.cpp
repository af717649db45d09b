/*
 * Keeps the list of workouts up to date from one long-running health store query and prepares it,
 * grouped by month, day and year, for display. Each accepted batch changes the held samples, after
 * which the filter counts are rebuilt and a new snapshot is sorted on a serial queue; handlers are
 * then told on the main queue. Snapshots, counts and sorted types are built aside and swapped in
 * whole, so readers never see one half built. The held samples are guarded by lock_, while the
 * query, filter, handlers and published results are guarded by stateMutex_; no method takes one
 * while holding the other. Blocks queued for later hold the provider weakly and do nothing once it
 * is gone.
 */
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJObjectType.h"
#include "fitness/shell/FitnessConstants.h"

KQ_REGISTER_CLASS(QYWorkoutsListDataProvider)

namespace {

constexpr const char kSortingQueueLabel[] = "com.orvane.workoutSortingQueue";

// The day a date falls in, remembered for a span that surely lies inside that
// day: the workouts come in date order, so most look-ups hit the day before.
// The span starts an hour after the estimated midnight and ends 22 hours
// after it, so a zone change of up to an hour that day keeps it inside.
class DayCache {
public:
    // Keeps a reference, so the calendar has to outlive the cache.
    explicit DayCache(const KQGregorianCalendar& calendar) : calendar_(calendar) {}
    const KQDateComponents& dayOf(const KQDate& date) {
        // The span is half open. A date outside it is simply worked out afresh, so unordered dates
        // cost time but still give the right day.
        if (valid_ && !(date < from_) && date < to_) return day_;
        auto c = calendar_.componentsFromDate(
            KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay | KQCalendarUnitHour | KQCalendarUnitMinute | KQCalendarUnitSecond,
            date);
        // Only year, month and day are kept, so that all times of one day give an equal key.
        day_ = KQDateComponents{};
        day_.year = c.year;
        day_.month = c.month;
        day_.day = c.day;
        // For 18:30:00 this is 66600 seconds; the estimated midnight is that much earlier, and the
        // remembered span runs from 01:00 to 22:00.
        double timeOfDay = double(c.hour.value_or(0) * 3600 + c.minute.value_or(0) * 60 + c.second.value_or(0));
        KQDate midnight = date.dateByAddingTimeInterval(-timeOfDay);
        from_ = midnight.dateByAddingTimeInterval(3600);
        to_ = midnight.dateByAddingTimeInterval(22 * 3600);
        valid_ = true;
        return day_;
    }

private:
    const KQGregorianCalendar& calendar_;
    KQDateComponents day_;
    KQDate from_, to_;
    bool valid_ = false;
};

// The day stays unset, so each date of a month maps to the same key.
KQDateComponents monthOf(const KQDateComponents& day) {
    KQDateComponents month;
    month.year = day.year;
    month.month = day.month;
    return month;
}

KQDateComponents yearOf(const KQDateComponents& month) {
    KQDateComponents year;
    year.year = month.year;
    return year;
}

// Decides whether a workout belongs under the filter. No filter and the empty key let everything
// through; swims must also match in location and rides in the indoor flag, the same variants
// keyForWorkout records.
bool passes(const XJWorkout& workout, const QYWorkoutTypeKeyRef& filter) {
    if (!filter || filter->activityType() == uint64_t(_XJWorkoutActivityTypeNone)) return true;
    if (uint64_t(workout.workoutActivityType()) != filter->activityType()) return false;
    if (filter->activityType() == uint64_t(XJWorkoutActivityTypeSwimming))
        return QYWorkoutSwimmingLocationType(workout) == filter->swimLocationType();
    if (filter->activityType() == uint64_t(XJWorkoutActivityTypeCycling)) return QYWorkoutIsIndoor(workout) == filter->isIndoor();
    return true;
}

// Without a main bundle the key itself is returned, which localizedShortNameForWorkoutTypeKey
// treats as a missing text.
std::string appString(const std::string& key) {
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}

}  // namespace

// The snapshot, counts and sorted types start as empty objects rather than null, so the getters
// can be used before the first batch arrives. A null store is replaced by a new one.
std::shared_ptr<QYWorkoutsListDataProvider> QYWorkoutsListDataProvider::initWithHealthStoreQueryManager(
    std::shared_ptr<XJHealthStore> store, std::shared_ptr<_XJAnchoredObjectQueryManager> queryManager) {
    auto provider = std::shared_ptr<QYWorkoutsListDataProvider>(new QYWorkoutsListDataProvider());
    provider->store_ = store ? std::move(store) : XJHealthStore::init();
    provider->queryManager_ = std::move(queryManager);
    provider->sortingQueue_ = KQQueue::serial(kSortingQueueLabel);
    provider->workouts_ = XJSortedSampleArray::init();
    // Latest end date first. The grouping takes its month and year order from this and does not
    // sort again.
    provider->workouts_->setSortDescriptor({XJSampleSortIdentifierEndDate, false});
    provider->snapshot_ = std::make_shared<QYWorkoutsListSnapshot>();
    provider->counts_ = std::make_shared<QYWorkoutCounts>();
    provider->sortedTypes_ = std::make_shared<std::vector<QYWorkoutTypeKeyRef>>();
    return provider;
}

// ---- names

std::optional<std::string> QYWorkoutsListDataProvider::localizedNameForWorkoutTypeKey(const QYWorkoutTypeKey& key) {
    const uint64_t type = key.activityType();
    if (type == uint64_t(_XJWorkoutActivityTypeNone)) return appString("ALL_WORKOUTS");
    switch (type) {
    // These types get one name whatever the key's indoor flag says.
    case 16: case 35: case 37: case 44: case 52: case 63: case 3000:
        return KVUILocalizedNameForIndoorAgnosticActivityType(type);
    case 13:
        return appString(key.isIndoor() ? "WORKOUT_FILTER_INDOOR_CYCLE_DESCRIPTION" : "WORKOUT_FILTER_OUTDOOR_CYCLE_DESCRIPTION");
    case 46: {
        const char* swimKey = key.swimLocationType() == 0   ? "SWIMMING_DESCRIPTION"
                              : key.swimLocationType() == 1 ? "SWIMMING_DESCRIPTION_POOL"
                              : key.swimLocationType() == 2 ? "SWIMMING_DESCRIPTION_OPEN_WATER"
                                                            : nullptr;
        // A location other than 0, 1 or 2 has no name, and the caller gets nullopt instead of a
        // misleading text.
        if (!swimKey) return std::nullopt;
        auto bundle = KVUIBundle();
        return bundle ? bundle->localizedStringForKey(swimKey, {}, "Localizable-Wispel") : std::string(swimKey);
    }
    default:
        return KVUILocalizedNameForActivityType(type, key.swimLocationType(), key.isIndoor());
    }
}

// Looks up a title built from the activity's name. A lookup that returns its own key means that no
// short title exists, and the full name is used instead.
std::optional<std::string> QYWorkoutsListDataProvider::localizedShortNameForWorkoutTypeKey(const QYWorkoutTypeKey& key) {
    std::string lookup = "WORKOUT_FILTER_SHORT_TITLE_" + _XJWorkoutActivityNameForActivityType(int64_t(key.activityType()));
    std::string text = appString(lookup);
    if (text == lookup) return localizedNameForWorkoutTypeKey(key);
    return text;
}

// ---- the query

void QYWorkoutsListDataProvider::startFetching() { _startQuery(); }

// Starts the query unless one is already held. The same handler serves the initial results and
// later updates; isFirstQueryReturn_ tells them apart.
void QYWorkoutsListDataProvider::_startQuery() {
    std::weak_ptr<QYWorkoutsListDataProvider> weak = std::static_pointer_cast<QYWorkoutsListDataProvider>(shared_from_this());
    auto handler = [weak](const std::shared_ptr<XJAnchoredObjectQuery>& query, std::optional<std::vector<XJSampleRef>> added,
                          std::optional<std::vector<XJDeletedObject>> deleted, std::optional<XJQueryAnchor>, KQErrorRef error) {
        if (error) {
            KQLogError(XJLogActivity(), "[ACTIVITY] Error updating workouts: %@", error);
            // The retry changes the query and may run handlers directly, so it is moved to the
            // main queue. The query travels along so that it can be compared with the current one
            // there.
            KQQueue::main()->async([weak, query] {
                auto self = weak.lock();
                if (!self) return;
                // An error of a query already replaced asks for nothing.
                if (self->currentAnchoredObjectQuery() != query) return;
                self->_retryAnchoredObjectQuery();
            });
            return;
        }
        // The watch flag is derived from the product type before the samples are stored, since
        // isWatchWorkout later reads it from the held workout.
        if (added)
            for (const auto& sample : *added)
                if (auto workout = std::dynamic_pointer_cast<const XJWorkout>(sample))
                    workout->_setIsWatchWorkout(workout->sourceRevision().productType.find("Watch") != std::string::npos);
        auto self = weak.lock();
        if (!self) return;
        self->_handleResults(query, added, deleted, nullptr);
    };
    std::shared_ptr<XJAnchoredObjectQuery> query;
    {
        std::lock_guard guard(stateMutex_);
        // Checked and assigned under one lock, so two simultaneous starts cannot create two
        // queries.
        if (query_) return;
        isFirstQueryReturn_ = true;
        query = XJAnchoredObjectQuery::initWithTypePredicateAnchorLimitResultsHandler(XJWorkoutType::workoutType(), std::nullopt,
                                                                                      std::nullopt, XJObjectQueryNoLimit, handler);
        query->setUpdateHandler(handler);
        // Has to be stored before the query is executed: _handleResults drops batches whose query
        // is not the current one, and an early first batch would be lost.
        query_ = query;
    }
    // Executed after the mutex is released, because the result handler takes it too.
    store_->executeQuery(query);
}

// Clears the current query before stopping it, so a batch already under way no longer matches and
// is dropped. The held workouts and the last snapshot stay, and a later startFetching can create a
// new query.
void QYWorkoutsListDataProvider::cancelAllFetches() {
    std::shared_ptr<XJAnchoredObjectQuery> query;
    {
        std::lock_guard guard(stateMutex_);
        query.swap(query_);
    }
    if (query) store_->stopQuery(query);
}

std::shared_ptr<XJAnchoredObjectQuery> QYWorkoutsListDataProvider::currentAnchoredObjectQuery() const {
    std::lock_guard guard(stateMutex_);
    return query_;
}

// Seconds to wait before the next retry: 0 with no earlier failure, then 1, 2, 4, 8 and so on, up
// to kMaximumRetryDelay. The exponent is capped at 16, so a long run of failures cannot overflow
// it.
double QYWorkoutsListDataProvider::nextRetryDelay() const {
    std::lock_guard guard(stateMutex_);
    if (failedRetries_ == 0) return 0;
    return std::min(kMaximumRetryDelay, std::ldexp(1.0, int(std::min<uint64_t>(failedRetries_ - 1, 16))));
}

void QYWorkoutsListDataProvider::_retryAnchoredObjectQuery() {
    // Read before the failure is counted, so the first failure retries at once and the second
    // waits one second.
    double delay = nextRetryDelay();
    std::shared_ptr<XJAnchoredObjectQuery> failed;
    {
        std::lock_guard guard(stateMutex_);
        ++failedRetries_;
        // The failed query is stopped, not just forgotten: it must never answer into the new one.
        failed.swap(query_);
    }
    if (failed) store_->stopQuery(failed);
    std::weak_ptr<QYWorkoutsListDataProvider> weak = std::static_pointer_cast<QYWorkoutsListDataProvider>(shared_from_this());
    auto retry = [weak] {
        auto self = weak.lock();
        if (!self) return;
        {
            KQUnfairLockGuard guard(self->lock_);
            // The new query starts without an anchor and delivers everything again, so the old
            // samples are dropped first.
            self->workouts_->removeAllSamples();
        }
        self->runHandlers(self->handlersOf(self->updateHandlers_));
        self->_startQuery();
    };
    if (delay > 0) KQQueue::main()->after(delay, retry);
    else retry();
}

// Takes one batch from the query. The first batch replaces the held workouts; later ones apply
// deletions, then additions, and trigger a rebuild only if there was something to apply.
void QYWorkoutsListDataProvider::_handleResults(const std::shared_ptr<XJAnchoredObjectQuery>& query,
                                                const std::optional<std::vector<XJSampleRef>>& added,
                                                const std::optional<std::vector<XJDeletedObject>>& deleted, KQErrorRef) {
    bool first;
    {
        std::lock_guard guard(stateMutex_);
        // A batch of a query stopped meanwhile (cancelled or retried) is not ours any more.
        if (query != query_) return;
        // Read under the mutex but acted on after its release, since the steps that follow take
        // the mutex themselves.
        first = isFirstQueryReturn_;
    }
    if (first) {
        _handleInitialResults(added.value_or(std::vector<XJSampleRef>{}));
        std::lock_guard guard(stateMutex_);
        isFirstQueryReturn_ = false;
        // A successful batch ends the run of failures, so the next error retries without delay
        // again.
        failedRetries_ = 0;
        return;
    }
    bool changed = false;
    if (deleted && !deleted->empty()) {
        _handleRemovedObjects(*deleted);
        changed = true;
    }
    if (added && !added->empty()) {
        KQUnfairLockGuard guard(lock_);
        workouts_->insertSamples(*added);
        changed = true;
    }
    // An update with neither additions nor deletions leaves snapshot, counts and handlers alone.
    if (!changed) return;
    // Held weakly: the queued blocks do not keep the key alive.
    std::weak_ptr<const QYWorkoutTypeKey> filter;
    {
        std::lock_guard guard(stateMutex_);
        failedRetries_ = 0;
        filter = filter_;
    }
    // Comes before the filter is checked below, because isCurrentFilterValid reads the counts
    // rebuilt here.
    _recreateFilterObjects();
    std::weak_ptr<QYWorkoutsListDataProvider> weak = std::static_pointer_cast<QYWorkoutsListDataProvider>(shared_from_this());
    sortingQueue_->async([weak, filter] {
        auto self = weak.lock();
        if (!self) return;
        self->_queue_sortAllWorkoutsByMonthAndYearWithCurrentFilter();
        KQQueue::main()->async([weak, filter] {
            auto self = weak.lock();
            if (!self) return;
            // Passed on as the completion of the filter change, so the animated handlers run only
            // after that change has sorted its own snapshot and the filter-ended handlers have
            // run.
            auto animated = [weak] {
                if (auto self = weak.lock()) self->runHandlers(self->handlersOf(self->animatedUpdateHandlers_));
            };
            // If the last workout of the filtered type was deleted, its count is gone and the list
            // goes back to all workouts. Having no filter takes the same branch and ends with the
            // empty key.
            if (self->isCurrentFilterValid()) self->setCurrentFilteredTypeIdentifierCompletion(filter.lock(), animated);
            else self->setCurrentFilteredTypeIdentifierCompletion(QYWorkoutTypeKey::emptyKey(), animated);
        });
    });
}

// Fills the list from a new query's first batch, which may be empty. Plain update handlers run
// afterwards, not the animated ones.
void QYWorkoutsListDataProvider::_handleInitialResults(const std::vector<XJSampleRef>& added) {
    {
        KQUnfairLockGuard guard(lock_);
        // A restarted query delivers every workout again: the batch replaces what is held.
        workouts_->removeAllSamples();
        workouts_->insertSamples(added);
    }
    _recreateFilterObjects();
    // Set once the batch is held, even if it has no workouts. The snapshot is sorted after this,
    // so the update handlers, not this flag, signal that the groups are ready.
    setDataAvailable(true);
    std::weak_ptr<QYWorkoutsListDataProvider> weak = std::static_pointer_cast<QYWorkoutsListDataProvider>(shared_from_this());
    sortingQueue_->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->_queue_sortAllWorkoutsByMonthAndYearWithCurrentFilter();
        KQQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->runHandlers(self->handlersOf(self->updateHandlers_));
        });
    });
}

// Removes the deleted workouts, then announces them by notification. The UUIDs go into a set for
// the removal, while the records carry the deleted objects to the observers.
void QYWorkoutsListDataProvider::_handleRemovedObjects(const std::vector<XJDeletedObject>& deleted) {
    std::set<KQUUID> uuids;
    std::vector<KQValue> records;
    for (const auto& object : deleted) {
        uuids.insert(object.UUID);
        records.emplace_back(XJDeletedObjectRecord::recordWithDeletedObject(object));
    }
    {
        KQUnfairLockGuard guard(lock_);
        workouts_->removeSamplesWithUUIDs(uuids);
    }
    // Posted after the lock is released, so an observer may query the provider, which takes the
    // same lock.
    KQNotificationCenter::defaultCenter().postNotificationName(
        RorovezUdariruDurAzeduroDavidavavedi, this, KQDictionary{{QYDeletedWorkoutObjectsNotificationInfoKey, KQArray(records)}});
}

// Counts the held workouts per key and orders the keys for the filter list, most frequent first.
// The current filter plays no part, so all types remain on offer while one is selected.
void QYWorkoutsListDataProvider::_recreateFilterObjects() {
    auto counts = std::make_shared<QYWorkoutCounts>();
    {
        KQUnfairLockGuard guard(lock_);
        workouts_->enumerateSamplesUsingBlock([&](const XJSampleRef& sample, size_t, bool&) {
            if (auto workout = std::dynamic_pointer_cast<const XJWorkout>(sample)) ++(*counts)[QYWorkoutTypeKey::keyForWorkout(*workout)];
        });
    }
    auto sorted = std::make_shared<std::vector<QYWorkoutTypeKeyRef>>();
    // A key appears only if at least one workout produced it, so no type is listed with a count of
    // zero.
    for (const auto& [key, count] : *counts) sorted->push_back(key);
    // Equal counts in a fixed order, so the filter list does not shuffle between rebuilds.
    std::sort(sorted->begin(), sorted->end(), [&](const QYWorkoutTypeKeyRef& a, const QYWorkoutTypeKeyRef& b) {
        // With 5 runs, 3 pool swims and 3 open-water swims, the runs come first; the swims tie on
        // count and type, and location 1 goes before 2. Between tied rides, outdoor precedes
        // indoor.
        uint64_t ca = counts->at(a), cb = counts->at(b);
        if (ca != cb) return ca > cb;
        if (a->activityType() != b->activityType()) return a->activityType() < b->activityType();
        if (a->swimLocationType() != b->swimLocationType()) return a->swimLocationType() < b->swimLocationType();
        return a->isIndoor() < b->isIndoor();
    });
    // Counts and order are swapped under one lock, so the two stay in step.
    std::lock_guard guard(stateMutex_);
    counts_ = std::move(counts);
    sortedTypes_ = std::move(sorted);
}

QYDateKey QYWorkoutsListDataProvider::monthKeyForDate(const KQDate& date, const KQGregorianCalendar& calendar) {
    return monthOf(_XJActivityCacheDateComponentsFromDate(date, calendar));
}

// Groups the samples into a new snapshot without touching the provider's state. It expects them
// with the latest end date first, because months and years are listed in the order in which they
// are first met.
QYWorkoutsListSnapshotRef QYWorkoutsListDataProvider::_sortAllWorkoutsByMonthAndYear(const std::vector<XJSampleRef>& samples,
                                                                                     const QYWorkoutTypeKeyRef& filter,
                                                                                     const KQGregorianCalendar& calendar) {
    auto snap = std::make_shared<QYWorkoutsListSnapshot>();
    // One cache for each kind of date: an end and a start on different days would otherwise keep
    // evicting each other.
    DayCache ends(calendar), starts(calendar);
    std::vector<std::pair<XJWorkoutRef, const QYDateKey*>> filtered;
    filtered.reserve(samples.size());
    std::unordered_map<QYDateKey, QYWorkoutList>& months = snap->workoutsByMonthAndYear;
    for (const auto& sample : samples) {
        auto workout = std::dynamic_pointer_cast<const XJWorkout>(sample);
        if (!workout) continue;
        // Months go by the end date and days by the start date. A workout from 23:30 on 31 January
        // to 00:15 on 1 February is listed under February but belongs to the day 31 January.
        QYDateKey month = monthOf(ends.dayOf(workout->endDate()));
        // The month is entered before the filter is applied, so a month whose workouts are all
        // filtered out still has a key, with an empty list.
        auto [slot, fresh] = months.try_emplace(month);
        if (fresh) snap->sortedDateComponentKeys.push_back(month);
        // The day groups ignore the filter.
        snap->workoutsByDay[starts.dayOf(workout->startDate())].push_back(workout);
        // Pointing at the map's own key avoids a copy per workout. It stays valid as months are
        // added, because an unordered_map does not move its elements when it rehashes.
        if (passes(*workout, filter)) filtered.push_back({workout, &slot->first});
    }
    // The months are already in order, so the years and the months within each year come out
    // latest first as well.
    for (const auto& month : snap->sortedDateComponentKeys) {
        QYDateKey year = yearOf(month);
        auto [slot, fresh] = snap->dateComponentsByYear.try_emplace(year);
        if (fresh) snap->sortedYearDateComponents.push_back(year);
        slot->second.push_back(month);
    }
    // Appending in sample order keeps each month's list latest first.
    for (const auto& [workout, month] : filtered) months[*month].push_back(workout);
    // Covers months left empty by the filter too, so a look-up by any listed month finds an entry.
    for (const auto& month : snap->sortedDateComponentKeys)
        snap->workoutStatisticsForMonthAndYear[month] = KVUIWorkoutStatistics::initWithWorkouts(months[month]);
    // Yearly figures are computed from the joined monthly lists, so they follow the filter as the
    // monthly ones do.
    for (const auto& year : snap->sortedYearDateComponents) {
        QYWorkoutList joined;
        for (const auto& month : snap->dateComponentsByYear[year]) {
            const auto& list = months[month];
            joined.insert(joined.end(), list.begin(), list.end());
        }
        snap->workoutStatisticsForYear[year] = KVUIWorkoutStatistics::initWithWorkouts(joined);
    }
    return snap;
}

// Must run on the sorting queue, which lets one sort finish before the next begins, so an older
// result cannot overwrite a newer one.
void QYWorkoutsListDataProvider::_queue_sortAllWorkoutsByMonthAndYearWithCurrentFilter() {
    KQ_ASSERT(sortingQueue_->isCurrent());
    std::vector<XJSampleRef> samples;
    {
        KQUnfairLockGuard guard(lock_);
        // Copies the samples so that the long sort runs without the lock and does not hold up new
        // batches or look-ups.
        samples = workouts_->allSamples();
    }
    // Read when the job runs, not when it was queued. After two quick filter changes, both jobs
    // may already sort by the second filter.
    QYWorkoutTypeKeyRef filter = currentFilteredTypeIdentifier();
    auto calendar = KQGregorianCalendar::currentCalendar();
    auto snap = _sortAllWorkoutsByMonthAndYear(samples, filter, *calendar);
    std::lock_guard guard(stateMutex_);
    snapshot_ = std::move(snap);
}

// ---- the filter

void QYWorkoutsListDataProvider::setCurrentFilteredTypeIdentifierCompletion(QYWorkoutTypeKeyRef key, Handler completion) {
    {
        std::lock_guard guard(stateMutex_);
        filter_ = std::move(key);
    }
    runHandlers(handlersOf(filterStartedHandlers_));
    std::weak_ptr<QYWorkoutsListDataProvider> weak = std::static_pointer_cast<QYWorkoutsListDataProvider>(shared_from_this());
    sortingQueue_->async([weak, completion] {
        auto self = weak.lock();
        if (!self) return;
        self->_queue_sortAllWorkoutsByMonthAndYearWithCurrentFilter();
        KQQueue::main()->async([weak, completion] {
            auto self = weak.lock();
            if (!self) return;
            self->runHandlers(self->handlersOf(self->filterEndedHandlers_));
            if (completion) completion();
        });
    });
}

QYWorkoutTypeKeyRef QYWorkoutsListDataProvider::currentFilteredTypeIdentifier() const {
    std::lock_guard guard(stateMutex_);
    return filter_;
}

// Valid means that at least one held workout has exactly this key. The check uses the counts, not
// the snapshot, so it is right before a new sort has finished.
bool QYWorkoutsListDataProvider::isCurrentFilterValid() const {
    std::lock_guard guard(stateMutex_);
    if (!filter_) return false;
    auto found = counts_->find(filter_);
    return found != counts_->end() && found->second > 0;
}

// Asks the held samples, so a filter that hides everything does not change the answer.
bool QYWorkoutsListDataProvider::hasWorkouts() const {
    KQUnfairLockGuard guard(lock_);
    return workouts_->count() > 0;
}

// ---- handlers

void QYWorkoutsListDataProvider::addUpdateHandler(Handler handler) {
    std::lock_guard guard(stateMutex_);
    if (handler) updateHandlers_.push_back(std::move(handler));
}
void QYWorkoutsListDataProvider::addAnimatedUpdateHandler(Handler handler) {
    std::lock_guard guard(stateMutex_);
    if (handler) animatedUpdateHandlers_.push_back(std::move(handler));
}
void QYWorkoutsListDataProvider::addFilterActionStartedHandler(Handler handler) {
    std::lock_guard guard(stateMutex_);
    if (handler) filterStartedHandlers_.push_back(std::move(handler));
}
void QYWorkoutsListDataProvider::addFilterActionFinishedHandler(Handler handler) {
    std::lock_guard guard(stateMutex_);
    if (handler) filterEndedHandlers_.push_back(std::move(handler));
}

// Returns a copy made under the mutex. The handlers then run without it and may add handlers or
// read the provider's getters without blocking on it.
std::vector<QYWorkoutsListDataProvider::Handler> QYWorkoutsListDataProvider::handlersOf(const std::vector<Handler>& list) const {
    std::lock_guard guard(stateMutex_);
    return list;
}

void QYWorkoutsListDataProvider::runHandlers(const std::vector<Handler>& handlers) const {
    for (const auto& handler : handlers) handler();
}

// ---- deletion and look-ups

void QYWorkoutsListDataProvider::deleteWorkoutShouldDeleteAssociatedSamplesCompletion(const XJWorkoutRef& workout,
                                                                                     bool deleteAssociatedSamples,
                                                                                     DeleteCompletion completion) {
    // The completion is called without a null check, so one has to be given. It runs on the main
    // queue.
    KQ_ASSERT(completion);
    std::vector<XJObjectRef> objects;
    // A null workout leads to a delete request with no objects. The held list is not changed here;
    // the workout leaves it when the query reports the deletion.
    if (workout) objects.push_back(workout);
    store_->_deleteObjectsOptionsCompletion(std::move(objects), deleteAssociatedSamples ? 1 : 0,
                                            [completion](bool success, KQErrorRef error) {
                                                KQQueue::main()->async([completion, success, error] { completion(success, error); });
                                            });
}

// False for an unknown UUID as well as for a workout not recorded on a watch. Walks the held
// samples, so the cost grows with their number.
bool QYWorkoutsListDataProvider::isWatchWorkout(const KQUUID& uuid) const {
    bool watch = false;
    KQUnfairLockGuard guard(lock_);
    workouts_->enumerateSamplesUsingBlock([&](const XJSampleRef& sample, size_t, bool&) {
        if (sample->UUID() != uuid) return;
        if (auto workout = std::dynamic_pointer_cast<const XJWorkout>(sample)) watch = workout->_isWatchWorkout();
    });
    return watch;
}

// Collects the workouts ending exactly at the date; several may share it.
std::set<KQUUID> QYWorkoutsListDataProvider::_UUIDsForWorkoutsWithEndDate(const KQDate& date) const {
    std::set<KQUUID> out;
    KQUnfairLockGuard guard(lock_);
    workouts_->enumerateSamplesUsingBlock(
        [&](const XJSampleRef& sample, size_t, bool& stop) {
            // The walk goes from the earliest end date, the reverse of the stored order, so it can
            // stop at the first later one. With ends at 10:00, 11:00, 11:00 and 12:00 and a date
            // of 11:00, it collects two and stops at 12:00.
            if (date < sample->endDate()) {
                stop = true;
                return;
            }
            if (sample->endDate() == date) out.insert(sample->UUID());
        },
        true);
    return out;
}

// ---- snapshots

QYWorkoutsListSnapshotRef QYWorkoutsListDataProvider::snapshot() const {
    std::lock_guard guard(stateMutex_);
    return snapshot_;
}

// Stands in for commas inside template arguments, which the preprocessor would otherwise read as
// separating macro arguments.
#define QY_COMMA ,
// The returned pointer refers to one field but shares ownership of the whole snapshot, so the
// field outlives a swap.
#define QY_SNAPSHOT_FIELD(name, type)                                                   \
    std::shared_ptr<const type> QYWorkoutsListDataProvider::name() const {             \
        auto snap = snapshot();                                                         \
        return std::shared_ptr<const type>(snap, &snap->name);                          \
    }
// Each getter takes the snapshot current at its call, so two calls in a row may see different
// ones. Code that combines fields, such as month keys with their lists, should call snapshot()
// once and read both from it.
QY_SNAPSHOT_FIELD(workoutsByMonthAndYear, std::unordered_map<QYDateKey QY_COMMA QYWorkoutList>)
QY_SNAPSHOT_FIELD(workoutsByDay, std::unordered_map<QYDateKey QY_COMMA QYWorkoutList>)
QY_SNAPSHOT_FIELD(sortedDateComponentKeys, std::vector<QYDateKey>)
QY_SNAPSHOT_FIELD(sortedYearDateComponents, std::vector<QYDateKey>)
QY_SNAPSHOT_FIELD(dateComponentsByYear, std::unordered_map<QYDateKey QY_COMMA std::vector<QYDateKey>>)
QY_SNAPSHOT_FIELD(workoutStatisticsForMonthAndYear, std::unordered_map<QYDateKey QY_COMMA QYWorkoutStatisticsRef>)
QY_SNAPSHOT_FIELD(workoutStatisticsForYear, std::unordered_map<QYDateKey QY_COMMA QYWorkoutStatisticsRef>)
#undef QY_SNAPSHOT_FIELD
#undef QY_COMMA

std::shared_ptr<const std::vector<QYWorkoutTypeKeyRef>> QYWorkoutsListDataProvider::sortedTypeIdentifiers() const {
    std::lock_guard guard(stateMutex_);
    return sortedTypes_;
}

std::shared_ptr<const QYWorkoutCounts> QYWorkoutsListDataProvider::workoutCountByTypeIdentifier() const {
    std::lock_guard guard(stateMutex_);
    return counts_;
}

bool QYWorkoutsListDataProvider::dataAvailable() const {
    std::lock_guard guard(stateMutex_);
    return dataAvailable_;
}

void QYWorkoutsListDataProvider::setDataAvailable(bool available) {
    std::lock_guard guard(stateMutex_);
    dataAvailable_ = available;
}
