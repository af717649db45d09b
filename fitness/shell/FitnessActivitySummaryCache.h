#pragma once

// Every daily activity summary of the user, keyed by the day's activity
// cache index, filled by one long-running summary query and announced batch
// by batch (FitnessActivitySummaryCacheChangedNotification, "range": the
// indices of the batch's first and last summary as delivered). Reads and
// writes run synchronously on the cache's serial queue, so any thread may
// read; announcements and the error handler run on the main queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJHealthStore.h"

// The date's Gregorian day as an activity cache index.
int64_t ActivityCacheIndexForDate(const KQDate& date);

// Whether the announced days (the "range" array of a summary-cache
// announcement) overlap [low, high]; logged under `tag`. A range delivered
// newest first counts like the same range oldest first; a missing array
// reads as day 0.
bool ActivitySummaryChangeMatchesRange(const KQValue& range, int64_t low, int64_t high, const std::string& tag);

class FitnessActivitySummaryCache : public KQObject {
    KQ_CLASS(FitnessActivitySummaryCache, KQObject)

public:
    static std::shared_ptr<FitnessActivitySummaryCache> init();
    // Made once per process, of the class that asks first.
    template <class T = FitnessActivitySummaryCache>
    static std::shared_ptr<FitnessActivitySummaryCache> sharedInstance() {
        return KQShared<FitnessActivitySummaryCache>::get([] {
            struct Made : T {};
            auto made = std::make_shared<Made>();
            made->setUp();
            return std::shared_ptr<FitnessActivitySummaryCache>(made);
        });
    }
    // Set once by the app delegate before the first load.
    static std::shared_ptr<XJHealthStore> healthStore();
    static void setHealthStore(std::shared_ptr<XJHealthStore> store);

    void setObjectForCacheIndex(XJActivitySummaryRef summary, int64_t index);
    void removeObjectForCacheIndex(int64_t index);
    XJActivitySummaryRef objectForCacheIndex(int64_t index) const;
    XJActivitySummaryRef activitySummaryForCacheIndex(int64_t index) const { return objectForCacheIndex(index); }

    // Starts the query unless one runs; an error stops and forgets it.
    void loadDataIfNeeded();
    void runActivitySummaryQueryWithErrorHandler(std::function<void()> errorHandler);
    // The running query (none before loading and after an error).
    std::shared_ptr<XJActivitySummaryQuery> query() const;

protected:
    FitnessActivitySummaryCache() = default;
    void setUp();

private:
    void store(const std::vector<XJActivitySummaryRef>& summaries);

    KQQueueRef readWriteQueue_;
    std::map<int64_t, XJActivitySummaryRef> cache_;  // on readWriteQueue_
    std::shared_ptr<XJActivitySummaryQuery> query_;   // main thread
};
