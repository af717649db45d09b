#pragma once

// The app-wide keeper of long-running anchored queries and the activity-cache
// day of a date.

#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/stores/health/XJHealthStore.h"

// One per app, shared by the readers that run anchored queries on its store;
// it runs and stops them and knows which still run.
class _XJAnchoredObjectQueryManager : public KQObject {
    KQ_CLASS(_XJAnchoredObjectQueryManager, KQObject)

public:
    static std::shared_ptr<_XJAnchoredObjectQueryManager> initWithHealthStore(std::shared_ptr<XJHealthStore> store);
    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }
    void executeQuery(const std::shared_ptr<XJAnchoredObjectQuery>& query);
    void stopQuery(const std::shared_ptr<XJAnchoredObjectQuery>& query);
    size_t runningQueryCount() const;

protected:
    _XJAnchoredObjectQueryManager() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<XJAnchoredObjectQuery>> running_;
};

// The year, month and day of the date's day in the calendar: the components
// activity caches name days by.
KQDateComponents _XJActivityCacheDateComponentsFromDate(const KQDate& date, const KQGregorianCalendar& calendar);

// The activity cache index of a day: a day number that grows by one a day
// (0 is 2001-01-01), from the year, month and day; and back.
int64_t _XJCacheIndexFromDateComponents(const KQDateComponents& components);
KQDateComponents _XJDateComponentsFromCacheIndex(int64_t index);
