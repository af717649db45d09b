/*
 * Keeps a list of the anchored queries it has started on a health store, and converts calendar
 * days to consecutive day numbers and back. Starting and stopping change the list under the mutex,
 * then call the store after the lock is released, so store code never runs while it is held. The
 * day conversions are pure arithmetic on year, month and day and touch no shared state.
 */
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"

#include <algorithm>

KQ_REGISTER_CLASS(_XJAnchoredObjectQueryManager)

std::shared_ptr<_XJAnchoredObjectQueryManager> _XJAnchoredObjectQueryManager::initWithHealthStore(
    std::shared_ptr<XJHealthStore> store) {
    auto manager = std::shared_ptr<_XJAnchoredObjectQueryManager>(new _XJAnchoredObjectQueryManager());
    // A null store is replaced by one from XJHealthStore::init(), because executeQuery and
    // stopQuery use store_ unchecked.
    manager->store_ = store ? std::move(store) : XJHealthStore::init();
    return manager;
}

void _XJAnchoredObjectQueryManager::executeQuery(const std::shared_ptr<XJAnchoredObjectQuery>& query) {
    if (!query) return;
    {
        std::lock_guard lock(mutex_);
        // A query passed twice is listed once, yet the store is asked to execute it both times.
        if (std::find(running_.begin(), running_.end(), query) == running_.end()) running_.push_back(query);
    }
    store_->executeQuery(query);
}

void _XJAnchoredObjectQueryManager::stopQuery(const std::shared_ptr<XJAnchoredObjectQuery>& query) {
    if (!query) return;
    {
        std::lock_guard lock(mutex_);
        std::erase(running_, query);
    }
    store_->stopQuery(query);
}

size_t _XJAnchoredObjectQueryManager::runningQueryCount() const {
    std::lock_guard lock(mutex_);
    return running_.size();
}

KQDateComponents _XJActivityCacheDateComponentsFromDate(const KQDate& date, const KQGregorianCalendar& calendar) {
    auto all = calendar.componentsFromDate(KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay, date);
    KQDateComponents day;
    // Just these three fields are copied, so nothing else the calendar fills in reaches the cache
    // day.
    day.year = all.year;
    day.month = all.month;
    day.day = all.day;
    return day;
}

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t civilDays(int64_t y, int64_t m, int64_t d) {
    // January and February count as months 10 and 11 of the previous year, which puts the leap day
    // last. For 2001-01-01: y 2000, era 5, yoe 0, doy 306, giving 730485 + 306 - 719468 = 11323.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
constexpr int64_t kReferenceDay = 11323;  // 2001-01-01
}  // namespace

int64_t _XJCacheIndexFromDateComponents(const KQDateComponents& components) {
    // Absent components default to those of 2001-01-01, so empty components give index 0.
    return civilDays(components.year.value_or(2001), components.month.value_or(1), components.day.value_or(1)) - kReferenceDay;
}

KQDateComponents _XJDateComponentsFromCacheIndex(int64_t index) {
    int64_t z = index + kReferenceDay + 719468;
    // Subtracting 146096 first makes the division round down for negative days, keeping doe in
    // 0..146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March here. Index 0 gives doe 306, yoe 0, mp 10, hence January 1,
    // and the year goes up by one to 2001.
    const int64_t mp = (5 * doy + 2) / 153;
    KQDateComponents components;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    components.day = doy - (153 * mp + 2) / 5 + 1;
    components.month = month;
    components.year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return components;
}
