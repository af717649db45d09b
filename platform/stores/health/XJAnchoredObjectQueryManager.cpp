#include "platform/stores/health/XJAnchoredObjectQueryManager.h"

#include <algorithm>

KQ_REGISTER_CLASS(_XJAnchoredObjectQueryManager)

std::shared_ptr<_XJAnchoredObjectQueryManager> _XJAnchoredObjectQueryManager::initWithHealthStore(
    std::shared_ptr<XJHealthStore> store) {
    auto manager = std::shared_ptr<_XJAnchoredObjectQueryManager>(new _XJAnchoredObjectQueryManager());
    manager->store_ = store ? std::move(store) : XJHealthStore::init();
    return manager;
}

void _XJAnchoredObjectQueryManager::executeQuery(const std::shared_ptr<XJAnchoredObjectQuery>& query) {
    if (!query) return;
    {
        std::lock_guard lock(mutex_);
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
    day.year = all.year;
    day.month = all.month;
    day.day = all.day;
    return day;
}
