#pragma once

// The app's settings that live with the user's health data: property-list
// values the health daemon keeps under string keys, reached through the
// health store. Nothing is cached; every read asks the daemon. Any thread;
// answers come on the store's queue.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/stores/health/XJHealthStore.h"

class QVUserDefaults : public KQObject {
    KQ_CLASS(QVUserDefaults, KQObject)

public:
    using Completion = std::function<void(bool success, KQErrorRef error)>;
    using Callback = std::function<void(KQValue value, KQErrorRef error)>;

    static std::shared_ptr<QVUserDefaults> initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore);

    // `value` must be a binary property list (a programming error otherwise:
    // nothing is written). The completion, when given, hears (no error, error).
    void setValueForKeyCompletion(const KQValue& value, const std::string& key, Completion completion);
    // The store's value and error, unchanged; without a callback nothing is asked.
    void valueForKeyCallback(const std::string& key, Callback callback);

    std::shared_ptr<XJHealthStore> healthStore() const;
    void setHealthStore(std::shared_ptr<XJHealthStore> healthStore);

protected:
    QVUserDefaults() = default;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<XJHealthStore> healthStore_;
};
