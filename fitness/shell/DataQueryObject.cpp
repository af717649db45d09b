/*
 * Stops a held query, when it is replaced or its holder is destroyed, on one health store that all
 * holders share behind a mutex.
 */
#include "fitness/shell/DataQueryObject.h"

#include <mutex>

KQ_REGISTER_CLASS(DataQueryObject)

namespace {
std::mutex gStoreMutex;
std::shared_ptr<XJHealthStore>& classStore() {
    static auto* store = new std::shared_ptr<XJHealthStore>();
    return *store;
}
void stop(const XJQueryRef& query) {
    std::shared_ptr<XJHealthStore> store;
    {
        // Only the pointer is copied under the lock; stopQuery runs after it is released, so it
        // can't hold up setHealthStore.
        std::lock_guard lock(gStoreMutex);
        store = classStore();
    }
    if (query && store) store->stopQuery(query);
}
}  // namespace

std::shared_ptr<DataQueryObject> DataQueryObject::init() { return std::shared_ptr<DataQueryObject>(new DataQueryObject()); }

DataQueryObject::~DataQueryObject() { stop(query_); }

void DataQueryObject::setHealthStore(std::shared_ptr<XJHealthStore> store) {
    std::lock_guard lock(gStoreMutex);
    classStore() = std::move(store);
}

void DataQueryObject::setQuery(XJQueryRef query) {
    if (query == query_) return;
    stop(query_);
    query_ = std::move(query);
}
