/*
 * Runs one summary query and keeps its results in a map by day index. The initial results and
 * later updates both go through store, which writes the entries and then posts the batch's range
 * on the main queue. Map access is serialised by the cache's queue, while the class-wide health
 * store has its own mutex. An error in either handler leads back to the main queue, where the
 * query is stopped and dropped so that a later load can start anew.
 */
#include "fitness/shell/FitnessActivitySummaryCache.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "fitness/shell/FitnessConstants.h"
#include "platform/dispatch/KQClock.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(FitnessActivitySummaryCache)

namespace {
std::mutex storeMutex;
std::shared_ptr<XJHealthStore>& classStore() {
    // Allocated once and never freed, so it stays usable while other static objects are being
    // destroyed.
    static auto* store = new std::shared_ptr<XJHealthStore>();
    return *store;
}
}  // namespace

int64_t ActivityCacheIndexForDate(const KQDate& date) {
    // The calendar is fetched on the first call and reused for the life of the process.
    static const auto calendar = KQGregorianCalendar::currentCalendar();
    return _XJCacheIndexFromDateComponents(_XJActivityCacheDateComponentsFromDate(date, *calendar));
}

bool ActivitySummaryChangeMatchesRange(const KQValue& range, int64_t low, int64_t high, const std::string& tag) {
    KQArray numbers = range.isArray() ? range.arrayValue() : KQArray();
    auto first = numbers.count() > 0 ? int64_t(std::trunc(numbers[0].doubleValue())) : 0;
    auto last = numbers.count() > 1 ? int64_t(std::trunc(numbers[1].doubleValue())) : 0;
    // A batch may come newest first.
    const int64_t from = std::min(first, last), to = std::max(first, last);
    // Two closed ranges overlap when each starts no later than the other ends. An announcement of
    // (20, 17) becomes 17 to 20; asked for 18 to 19, 20 >= 18 and 17 <= 19, so it matches. Asked
    // for 21 to 22, 20 >= 21 fails.
    const bool matches = to >= low && from <= high;
    std::string asked = low == high ? KQFormat("%lld", (long long)low) : KQFormat("(%lld-%lld)", (long long)low, (long long)high);
    // Logs the range as delivered, before sorting, so the log shows the batch's order.
    KQLogDefault(XJLogActivity(), "[%@] Activity summary updates in range (%lld-%lld), %@ %@", tag, (long long)first, (long long)last,
                 std::string(matches ? "matching" : "does not match"), asked);
    return matches;
}

std::shared_ptr<FitnessActivitySummaryCache> FitnessActivitySummaryCache::init() {
    struct Made : FitnessActivitySummaryCache {};
    auto made = std::make_shared<Made>();
    made->setUp();
    return made;
}

void FitnessActivitySummaryCache::setUp() { readWriteQueue_ = KQQueue::serial("FitnessThreeRingCache.cacheQueue"); }

std::shared_ptr<XJHealthStore> FitnessActivitySummaryCache::healthStore() {
    std::lock_guard lock(storeMutex);
    return classStore();
}

void FitnessActivitySummaryCache::setHealthStore(std::shared_ptr<XJHealthStore> store) {
    std::lock_guard lock(storeMutex);
    classStore() = std::move(store);
}

void FitnessActivitySummaryCache::setObjectForCacheIndex(XJActivitySummaryRef summary, int64_t index) {
    readWriteQueue_->sync([&] {
        // A null summary removes the day's entry, so the map holds no null values.
        if (summary) cache_[index] = summary;
        else cache_.erase(index);
    });
}

void FitnessActivitySummaryCache::removeObjectForCacheIndex(int64_t index) {
    readWriteQueue_->sync([&] { cache_.erase(index); });
}

XJActivitySummaryRef FitnessActivitySummaryCache::objectForCacheIndex(int64_t index) const {
    // The reference is copied out inside the block, so the caller keeps the summary even if its
    // entry is replaced straight afterwards.
    XJActivitySummaryRef found;
    readWriteQueue_->sync([&] {
        auto it = cache_.find(index);
        if (it != cache_.end()) found = it->second;
    });
    return found;
}

std::shared_ptr<XJActivitySummaryQuery> FitnessActivitySummaryCache::query() const { return query_; }

void FitnessActivitySummaryCache::loadDataIfNeeded() {
    if (query_) return;
    KQLogDefault(XJLogActivity(), "[FASC] Initialize and run activity summary query");
    std::weak_ptr<FitnessActivitySummaryCache> weak = std::static_pointer_cast<FitnessActivitySummaryCache>(shared_from_this());
    runActivitySummaryQueryWithErrorHandler([weak] {
        auto self = weak.lock();
        // A second error finds query_ already empty and does nothing. Clearing it is also what
        // lets loadDataIfNeeded start a new query.
        if (!self || !self->query_) return;
        if (auto store = healthStore()) store->stopQuery(self->query_);
        self->query_.reset();
    });
}

// Needs a non-empty batch, because front and back are read unconditionally; both handlers check
// for that before calling.
void FitnessActivitySummaryCache::store(const std::vector<XJActivitySummaryRef>& summaries) {
    for (const auto& summary : summaries)
        if (summary) setObjectForCacheIndex(summary, summary->_activitySummaryIndex());
    KQArray range{KQValue(summaries.front()->_activitySummaryIndex()), KQValue(summaries.back()->_activitySummaryIndex())};
    std::weak_ptr<FitnessActivitySummaryCache> weak = std::static_pointer_cast<FitnessActivitySummaryCache>(shared_from_this());
    // Posted after the entries are written, so an observer that reads the cache on the
    // announcement finds this batch. The weak reference lets the cache go away while the block
    // waits.
    KQQueue::main()->async([weak, range] {
        auto self = weak.lock();
        if (!self) return;
        KQNotificationCenter::defaultCenter().postNotificationName(FitnessActivitySummaryCacheChangedNotification, self.get(),
                                                                  KQDictionary{{std::string(kNotificationKeyActivitySummaryRange), range}});
    });
}

void FitnessActivitySummaryCache::runActivitySummaryQueryWithErrorHandler(std::function<void()> errorHandler) {
    const double started = KQClock::now(KQClockKind::Uptime);
    // The cache owns the query and the query holds the handlers, so a strong reference here would
    // keep all of them alive in a cycle.
    std::weak_ptr<FitnessActivitySummaryCache> weak = std::static_pointer_cast<FitnessActivitySummaryCache>(shared_from_this());
    // Handlers may run on another thread, while query_ belongs to the main thread, so the error
    // handler is sent there.
    auto onError = [errorHandler] {
        if (errorHandler) KQQueue::main()->async(errorHandler);
    };
    auto query = XJActivitySummaryQuery::initWithPredicateResultsHandler(
        std::nullopt, [weak, started, onError](const std::shared_ptr<XJActivitySummaryQuery>& q,
                                               std::optional<std::vector<XJActivitySummaryRef>> summaries, KQErrorRef error) {
            if (error || !summaries) {
                KQLogError(XJLogActivity(), "[FASC] An error occurred in initial fetch of activity cache summary query %@. Error: %@",
                           q->description(), error);
                return onError();
            }
            KQLogDefault(XJLogActivity(), "[FASC] Fetched %lu activity summaries in %f seconds", (unsigned long)summaries->size(),
                         KQClock::now(KQClockKind::Uptime) - started);
            auto self = weak.lock();
            if (self && !summaries->empty()) self->store(*summaries);
        });
    // The update handler and the two options are set before the query is executed, so they apply
    // from its start.
    query->setUpdateHandler([weak, onError](const std::shared_ptr<XJActivitySummaryQuery>& q,
                                            std::optional<std::vector<XJActivitySummaryRef>> summaries, KQErrorRef error) {
        if (error || !summaries) {
            KQLogError(XJLogActivity(), "An error occurred in update handler of activity cache summary query %@. Error: %@", q->description(),
                       error);
            return onError();
        }
        KQLogDefault(XJLogActivity(), "Activity cache query: %{public}@ updated with %{public}zd objects", q->description(),
                     (long)summaries->size());
        if (summaries->empty()) return;
        for (const auto& summary : *summaries) KQLogDefault(XJLogActivity(), "Updated summary: %{public}@", summary->description());
        if (auto self = weak.lock()) self->store(*summaries);
    });
    query->setShouldIncludeActivitySummaryPrivateProperties(true);
    query->setShouldIncludeActivitySummaryStatistics(false);
    // Stored before execution, so that an early error finds the query it has to stop. The health
    // store must be set by now: without one the query is held but not executed.
    query_ = query;
    if (auto store = healthStore()) store->executeQuery(query);
}
