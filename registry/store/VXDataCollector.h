#pragma once

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

#include <memory>
#include <mutex>
#include <string>

// Named counters of the current process that the metric reports read.
class VXDataCollector : public KQObject {
    KQ_CLASS(VXDataCollector, KQObject)

public:
    // Creates the shared instance once; later calls return the same one.
    static std::shared_ptr<VXDataCollector> createSharedInstance();
    // nullptr until createSharedInstance has run.
    static std::shared_ptr<VXDataCollector> sharedInstance();

    // Reads the value as a 32-bit signed integer (0 when absent), stores and returns value + 1.
    KQValue incrementCounterForKey(const std::string& key);
    // A nil value removes the key.
    void setValueForKey(KQValue value, const std::string& key);
    // Nil when absent.
    KQValue getValueForKey(const std::string& key) const;
    void reset();

protected:
    VXDataCollector() = default;

private:
    // Pairing and migration flows reach the collector from different queues.
    mutable std::mutex mutex_;
    KQDictionary data_;
};

// Counter keys used in the daemon.
inline constexpr const char* VXDataCollectorBTPairingRetryCountKey = "btPairingRetryCount";
inline constexpr const char* VXDataCollectorMigrationAttemptCounterKey = "migrationAttemptCounter";
inline constexpr const char* VXDataCollectorMigrationQLXDisconnectCountKey = "migrationQLXDisconnectCount";
