/*
 * Answers what each quantity and category type shows for one calendar day, then keeps watching for
 * changes. Starting the query launches one asynchronous look-up and one store observer per type;
 * the first look-ups meet in a shared gather that delivers once, and later observer calls repeat
 * the look-up for their own type. Answers pass through `_deliver`, which hops to the query's
 * serial queue and drops them once the query is stopped. `mutex_` guards the handlers, flags,
 * tokens and last delivered summaries, while a separate mutex guards the process-wide list of
 * started queries.
 */
#include "platform/kits/healthinterface/_XJLatestSummariesQuery.h"

#include <algorithm>
#include <atomic>

#include "platform/core/KQNumber.h"
#include "platform/core/KQShared.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(_XJLatestSummariesQuery)

namespace {

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
// Weak entries, so being listed does not keep a query alive. Hold `registryMutex()` for every
// access.
std::vector<std::weak_ptr<_XJLatestSummariesQuery>>& registry() {
    static std::vector<std::weak_ptr<_XJLatestSummariesQuery>> r;
    return r;
}

std::atomic<bool>& scriptedOnly() {
    static std::atomic<bool> scripted{false};
    // The static's initialiser runs once, on the first call, so the reset hook is added a single
    // time however often the flag is read.
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] { scripted = false; });
        return true;
    }();
    (void)hooked;
    return scripted;
}

// Other kinds are neither looked up nor observed.
bool summarised(const XJObjectTypeRef& type) {
    return type && (type->kind() == XJObjectKind::Quantity || type->kind() == XJObjectKind::Category);
}

// A category's integer is boxed as a number, because a summary holds its value as an object. Any
// other sample gives null, a summary without a value.
std::shared_ptr<const KQObject> valueOf(const XJSampleRef& sample) {
    if (auto q = std::dynamic_pointer_cast<const XJQuantitySample>(sample)) return q->quantity();
    if (auto c = std::dynamic_pointer_cast<const XJCategorySample>(sample)) return KQNumber::numberWithLongLong(c->value());
    return nullptr;
}

}  // namespace

std::shared_ptr<_XJLatestSummariesQuery> _XJLatestSummariesQuery::initWithDateCalendarResultsHandler(
    KQDate date, std::shared_ptr<KQGregorianCalendar> calendar, Handler handler) {
    auto query = std::shared_ptr<_XJLatestSummariesQuery>(new _XJLatestSummariesQuery());
    query->date_ = date;
    query->calendar_ = calendar ? std::move(calendar) : KQGregorianCalendar::currentCalendar();
    query->handler_ = std::move(handler);
    // A serial queue keeps two handler calls of one query from overlapping.
    query->queue_ = KQQueue::serial("com.kq.health.latest-summaries");
    return query;
}

// The store's observers hold the query weakly, so this can run while they are still registered.
// `stop()` empties the token list, so after it there is nothing left to remove here.
_XJLatestSummariesQuery::~_XJLatestSummariesQuery() {
    if (auto store = store_.lock())
        for (auto token : observers_) store->removeObserver(token);
}

void _XJLatestSummariesQuery::setUpdateHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    update_ = std::move(handler);
}

bool _XJLatestSummariesQuery::isRunning() const {
    std::lock_guard lock(mutex_);
    return started_ && !stopped_;
}

bool _XJLatestSummariesQuery::isStopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

// The tokens are swapped out under the lock and removed after it is released, since observer
// callbacks take the same mutex through `isStopped()`. A second call returns early.
void _XJLatestSummariesQuery::stop() {
    std::vector<uint64_t> tokens;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
        tokens.swap(observers_);
    }
    if (auto store = store_.lock())
        for (auto token : tokens) store->removeObserver(token);
    std::lock_guard lock(registryMutex());
    // Also sweeps out entries whose query has already been destroyed.
    std::erase_if(registry(), [&](const std::weak_ptr<_XJLatestSummariesQuery>& q) {
        auto live = q.lock();
        return !live || live.get() == this;
    });
}

void _XJLatestSummariesQuery::_deliver(std::optional<std::vector<XJSummaryRef>> summaries, KQErrorRef error, bool update) {
    // The strong reference keeps the query alive until its queued answer has run.
    auto self = std::static_pointer_cast<_XJLatestSummariesQuery>(shared_from_this());
    queue_->async([self, summaries = std::move(summaries), error, update] {
        Handler handler;
        {
            std::lock_guard lock(self->mutex_);
            // Checked on the queue and not when the answer is enqueued, so `stop()` also silences
            // answers already waiting.
            if (self->stopped_) return;
            handler = update ? self->update_ : self->handler_;
        }
        // Called on a copy with the mutex released, so a handler may itself call `stop()` or
        // `setUpdateHandler()`; with the lock held, either would deadlock.
        if (handler) handler(self, summaries, error);
    });
}

// What a day shows of a type (nil: nothing that day). A count that adds up (steps, energy) is the day's total of
// the samples that start in it; a span of time (mindful minutes) the day's total of the sessions that start in
// it; sleep the time asleep of the night that ends in it; any other type its latest sample that overlaps the day.
void _XJLatestSummariesQuery::_lookUp(const XJObjectTypeRef& type, std::function<void(XJSummaryRef, KQErrorRef)> done) {
    auto store = store_.lock();
    // `done` must be called on each path, this one included, or the gather's count would never
    // reach zero and the first answer would not come.
    if (!store) return done(nullptr, nullptr);
    const KQDate start = calendar_->startOfDayForDate(date_);
    // Steps by a calendar day and not by 24 hours, because a day on which the clocks change is
    // shorter or longer.
    const KQDate end = calendar_->dateByAddingUnit(KQCalendarUnitDay, 1, start).value_or(start);
    // A local copy lets the callbacks below use the calendar without capturing `this`, which may
    // be gone when they run.
    auto calendar = calendar_;
    const auto quantityType = std::dynamic_pointer_cast<const XJQuantityType>(type);
    const bool adds = quantityType && quantityType->aggregationStyle() == XJQuantityAggregationStyle::Cumulative;
    const bool mindful = type->identifier() == XJCategoryTypeIdentifierMindfulSession;
    const bool sleep = type->identifier() == XJCategoryTypeIdentifierSleepAnalysis;
    if (!adds && !mindful && !sleep) {
        auto predicate = XJQuery::predicateForSamplesWithStartDateEndDateOptions(start, end, 0);
        // Sorted by end date, latest first, with a limit of 1, so the sample that comes back is
        // the day's latest.
        store->executeQuery(XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type, predicate, 1, {{XJSampleSortIdentifierEndDate, false}},
            [type, calendar, done](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> samples,
                                   KQErrorRef error) {
                if (!samples || samples->empty()) return done(nullptr, error);
                const auto& sample = samples->front();
                done(_XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(type->code(), valueOf(sample), sample->endDate(), calendar),
                     error);
            }));
        return;
    }
    // A night begun the evening before still ends in the day, so sleep looks from a day earlier.
    const KQDate from = sleep ? calendar_->dateByAddingUnit(KQCalendarUnitDay, -1, start).value_or(start) : start;
    // The strict start gives a sample to one day alone: a session from 23:50 to 00:10 counts in
    // full for the day it began and not at all for the next.
    auto predicate = XJQuery::predicateForSamplesWithStartDateEndDateOptions(from, end, XJQueryOptionStrictStartDate);
    store->executeQuery(XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        type, predicate, 0, {{XJSampleSortIdentifierEndDate, false}},
        [type, calendar, done, start, end, adds, sleep](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> samples,
                                                          KQErrorRef error) {
            XJQuantityRef total;
            double seconds = 0;
            std::optional<KQDate> latest;
            for (const auto& sample : samples.value_or(std::vector<XJSampleRef>{})) {
                if (sleep) {
                    auto night = std::dynamic_pointer_cast<const XJCategorySample>(sample);
                    const double ends = sample->endDate().timeIntervalSinceDate(start);
                    // `ends` is in seconds from the day's start. Sleep from 23:00 to 06:30 ends at
                    // 23400 and adds 27000 seconds; sleep that ended at 22:00 the evening before
                    // gives -7200 and is skipped. An end exactly at midnight gives 0 and belongs
                    // to the day before, whose own upper bound accepts it.
                    if (!night || night->value() != int64_t(XJCategoryValueSleepAnalysis::Asleep) || ends <= 0 ||
                        sample->endDate().timeIntervalSinceDate(end) > 0)
                        continue;
                } else if (adds) {
                    auto quantity = std::dynamic_pointer_cast<const XJQuantitySample>(sample);
                    if (!quantity) continue;
                    // The first quantity is taken as it is and the rest are added to it, so no
                    // zero in a guessed unit is needed.
                    total = total ? total->_quantityByAddingQuantity(*quantity->quantity()) : quantity->quantity();
                    if (!latest || sample->endDate().timeIntervalSinceDate(*latest) > 0) latest = sample->endDate();
                    continue;
                }
                seconds += sample->endDate().timeIntervalSinceDate(sample->startDate());
                if (!latest || sample->endDate().timeIntervalSinceDate(*latest) > 0) latest = sample->endDate();
            }
            // No date means no sample counted, so there is no summary, only the error if there was
            // one. Past this point a cumulative type is sure to have its total, since the two are
            // set together.
            if (!latest) return done(nullptr, error);
            // Sleep is given in seconds and mindful time in minutes: sessions of 10 and 5 minutes
            // make 900 seconds, hence 15.
            if (!adds) total = XJQuantity::quantityWithUnitDoubleValue(sleep ? XJUnit::secondUnit() : XJUnit::minuteUnit(),
                                                                      sleep ? seconds : seconds / 60);
            done(_XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(type->code(), total, *latest, calendar), error);
        }));
}

void _XJLatestSummariesQuery::executeOnHealthStore(const std::shared_ptr<XJHealthStore>& store) {
    {
        std::lock_guard lock(mutex_);
        // A null store leaves `started_` unset, so a later call with a real store can still start
        // the query.
        if (started_ || !store) return;
        started_ = true;
        store_ = store;
    }
    {
        std::lock_guard lock(registryMutex());
        registry().push_back(std::static_pointer_cast<_XJLatestSummariesQuery>(shared_from_this()));
    }
    // Comes after the registration, so a scripted query is still found by `runningQueries()`.
    if (scriptedOnly()) return;
    std::vector<XJObjectTypeRef> types;
    for (const auto& type : XJObjectType::allTypes())
        if (summarised(type)) types.push_back(type);

    // One look-up per type; the first answer comes when every type has answered.
    struct Gather {
        std::mutex mutex;
        size_t pending;
        std::vector<std::pair<size_t, XJSummaryRef>> found;
        KQErrorRef error;
    };
    auto gather = std::make_shared<Gather>();
    // The full count is set before the first look-up, because a look-up may answer at once;
    // counting up inside the loop could let the first answer end the gather early.
    gather->pending = types.size();
    // Callbacks hold the query weakly. A strong reference in the store's observers would keep it
    // alive and its destructor from running.
    std::weak_ptr<_XJLatestSummariesQuery> weak = std::static_pointer_cast<_XJLatestSummariesQuery>(shared_from_this());
    // Without types no look-up would ever finish the gather, so the empty answer is sent here.
    if (types.empty()) _deliver(std::vector<XJSummaryRef>{}, nullptr, false);
    for (size_t i = 0; i < types.size(); ++i) {
        _lookUp(types[i], [weak, gather, i](XJSummaryRef summary, KQErrorRef error) {
            std::vector<std::pair<size_t, XJSummaryRef>> found;
            KQErrorRef firstError;
            {
                std::lock_guard lock(gather->mutex);
                if (summary) gather->found.emplace_back(i, summary);
                if (error && !gather->error) gather->error = error;
                // Only the last look-up to answer goes on; it moves the results out so that the
                // rest runs without the gather's lock.
                if (--gather->pending) return;
                found = std::move(gather->found);
                firstError = gather->error;
            }
            auto self = weak.lock();
            if (!self) return;
            // Look-ups may finish in any order; sorting on the index restores the order of the
            // types.
            std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<XJSummaryRef> summaries;
            {
                std::lock_guard lock(self->mutex_);
                // Stored before delivery as the baseline that later updates are compared with.
                for (auto& [index, s] : found) self->lastDelivered_[s->typeCode()] = s;
            }
            for (auto& [index, s] : found) summaries.push_back(std::move(s));
            self->_deliver(std::move(summaries), firstError, false);
        });
        auto token = store->addObserverForTypeHandler(types[i], [weak, type = types[i]](const XJObjectTypeRef&, const auto&, const auto&) {
            auto self = weak.lock();
            if (!self || self->isStopped()) return;
            self->_lookUp(type, [weak, code = type->code()](XJSummaryRef summary, KQErrorRef error) {
                auto self = weak.lock();
                if (!self) return;
                if (error && !summary) return self->_deliver(std::vector<XJSummaryRef>{}, error, true);
                if (!summary) return;
                {
                    // A change on another day leaves this day's summary as it was: nothing to tell.
                    std::lock_guard lock(self->mutex_);
                    // A code with no summary so far gets a null entry here, which counts as
                    // changed.
                    auto& last = self->lastDelivered_[code];
                    if (last && last->isEqual(*summary)) return;
                    last = summary;
                }
                self->_deliver(std::vector<XJSummaryRef>{summary}, error, true);
            });
        });
        std::lock_guard lock(mutex_);
        observers_.push_back(token);
    }
}

void _XJLatestSummariesQueryTesting::setScriptedOnly(bool scripted) { scriptedOnly() = scripted; }

std::vector<std::shared_ptr<_XJLatestSummariesQuery>> _XJLatestSummariesQueryTesting::runningQueries() {
    // Starts are appended and removals keep the order, so the list runs oldest first. The strong
    // references returned keep those queries alive while the caller holds them.
    std::lock_guard lock(registryMutex());
    std::vector<std::shared_ptr<_XJLatestSummariesQuery>> out;
    for (const auto& weak : registry())
        if (auto q = weak.lock()) out.push_back(q);
    return out;
}

// Befriended by the query class, so it can reach the private `_deliver` for the testing function
// below.
struct _XJLatestSummariesQueryDriver {
    static void deliver(const std::shared_ptr<_XJLatestSummariesQuery>& query, std::optional<std::vector<XJSummaryRef>> summaries,
                        KQErrorRef error, bool update) {
        query->_deliver(std::move(summaries), std::move(error), update);
    }
};

void _XJLatestSummariesQueryTesting::deliver(const std::shared_ptr<_XJLatestSummariesQuery>& query,
                                             std::optional<std::vector<XJSummaryRef>> summaries, KQErrorRef error, bool update) {
    // A null query is ignored. Scripted answers take the same path as real ones, so a stopped
    // query stays silent.
    if (query) _XJLatestSummariesQueryDriver::deliver(query, std::move(summaries), std::move(error), update);
}
