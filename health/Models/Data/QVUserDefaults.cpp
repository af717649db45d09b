/*
 * Hands reads and writes of keyed settings to a health store held under a mutex, after testing
 * that a value to be written can be encoded as a binary property list.
 */
#include "health/Models/Data/QVUserDefaults.h"

#include "platform/core/KQAssert.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(QVUserDefaults)

std::shared_ptr<QVUserDefaults> QVUserDefaults::initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore) {
    auto defaults = std::shared_ptr<QVUserDefaults>(new QVUserDefaults());
    defaults->healthStore_ = std::move(healthStore);
    return defaults;
}

void QVUserDefaults::setValueForKeyCompletion(const KQValue& value, const std::string& key, Completion completion) {
    const bool isPropertyList = KQPlist::dataFromValue(value, KQPlistFormat::Binary).has_value();
    KQ_ASSERT_MSG(isPropertyList, "Invalid parameter not satisfying: %s", "value is a binary property list");
    // The shared pointer is copied under the lock and used after it is released, so the store
    // outlives this call even if setHealthStore swaps it meanwhile.
    auto store = healthStore();
    if (!store) return;
    // The store's own flag is ignored: success is worked out from a null error alone.
    store->setDefaultValueForKeyCompletion(value, key, [completion = std::move(completion)](bool, KQErrorRef error) {
        if (completion) completion(error == nullptr, error);
    });
}

void QVUserDefaults::valueForKeyCallback(const std::string& key, Callback callback) {
    if (!callback) return;
    auto store = healthStore();
    if (!store) return;
    store->getDefaultValueForKeyWithHandler(key, std::move(callback));
}

std::shared_ptr<XJHealthStore> QVUserDefaults::healthStore() const {
    std::lock_guard lock(mutex_);
    return healthStore_;
}

void QVUserDefaults::setHealthStore(std::shared_ptr<XJHealthStore> healthStore) {
    std::lock_guard lock(mutex_);
    healthStore_ = std::move(healthStore);
}
