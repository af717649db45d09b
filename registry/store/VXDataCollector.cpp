/*
 * Keeps named values in one dictionary behind a mutex, so that reading, adding and storing a
 * counter is a single step for concurrent callers. sharedInstance only peeks, so
 * createSharedInstance has to run first.
 */
#include "registry/store/VXDataCollector.h"

#include "platform/core/KQShared.h"

#include <cstdint>

std::shared_ptr<VXDataCollector> VXDataCollector::createSharedInstance() {
    return KQShared<VXDataCollector>::get([] { return std::shared_ptr<VXDataCollector>(new VXDataCollector()); });
}

std::shared_ptr<VXDataCollector> VXDataCollector::sharedInstance() { return KQShared<VXDataCollector>::peek(); }

KQValue VXDataCollector::incrementCounterForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An absent key reads as 0, so the first increment stores and returns 1. At the top of the
    // range 2147483647 is followed by -2147483648.
    const int32_t current = data_.get(key).intValue();
    // Wraps like the 32-bit counter it is instead of overflowing.
    const auto next = static_cast<int32_t>(static_cast<uint32_t>(current) + 1u);
    KQValue number(next);
    data_.set(key, number);
    return number;
}

void VXDataCollector::setValueForKey(KQValue value, const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    data_.set(key, std::move(value));
}

KQValue VXDataCollector::getValueForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_.get(key);
}

void VXDataCollector::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    data_ = KQDictionary();
}
