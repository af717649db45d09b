#pragma once

#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQPersistentTimer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class VXKeychainSyncStatusManagerObserver {
public:
    virtual ~VXKeychainSyncStatusManagerObserver() = default;
    virtual void keychainSyncStatusDidChange(bool keychainSyncEnabled) = 0;
};

// Whether this phone takes part in keychain syncing for watch migration.
// The answer is cached; view-membership changes are re-asked after a quiet
// period, and observers hear the first answer and every change.
class VXKeychainSyncStatusManager : public KQObject {
    KQ_CLASS(VXKeychainSyncStatusManager, KQObject)

public:
    static constexpr const char* kViewName = "WatchMigration";
    static constexpr double kQuietPeriod = 10;
    static constexpr double kFirstAnswerTimeout = 5;
    static constexpr const char* kTimerServiceIdentifier = "VXKeychainSyncStatusManager";

    // Observers are told on `queue`. The first query starts at once.
    static std::shared_ptr<VXKeychainSyncStatusManager> initWithQueue(KQQueueRef queue);
    ~VXKeychainSyncStatusManager() override;

    // Waits up to 5 s for a first answer, then takes NO. Not on the property queue.
    bool enabled();
    // Tells the observer the answer at once, on the caller's thread, when one is known.
    void addObserver(const std::shared_ptr<VXKeychainSyncStatusManagerObserver>& observer);
    void removeObserver(const std::shared_ptr<VXKeychainSyncStatusManagerObserver>& observer);
    void updateKeychainStatus(bool enabled);

    // Read synchronously, written asynchronously, on the property queue.
    bool queryInProgress() const;
    void setQueryInProgress(bool value);
    bool outstandingRequest() const;
    void setOutstandingRequest(bool value);
    bool enabledFlag() const;
    void setEnabledFlag(bool value);
    bool skipNotificationOnLaunch() const;
    void setSkipNotificationOnLaunch(bool value);

    int32_t keychainViewNotificationToken() const { return keychainViewNotificationToken_; }
    const KQQueueRef& queue() const { return queue_; }
    const KQQueueRef& keychainQueue() const { return keychainQueue_; }
    const KQQueueRef& propertyQueue() const { return propertyQueue_; }

protected:
    explicit VXKeychainSyncStatusManager(KQQueueRef queue);

private:
    void start();
    void _registerForKeychainSyncStatusChangeNotification();
    void _unregisterForForKeychainSyncStatusChangeNotification();
    void _queryKeychainStateWhenQuiesced();
    void _queryTimeout();
    void _queryKeychainStateAndUpdate();
    void _notifyObserversKeychainSyncStatusDidChange(bool enabled);
    bool readOnPropertyQueue(const bool& flag) const;
    void writeOnPropertyQueue(bool VXKeychainSyncStatusManager::*flag, bool value);

    const KQQueueRef queue_;
    const KQQueueRef keychainQueue_;
    const KQQueueRef propertyQueue_;

    // Changed on callers' threads, read on the owner's queue.
    mutable std::mutex observersMutex_;
    KQWeakSet<VXKeychainSyncStatusManagerObserver> observers_;

    int32_t keychainViewNotificationToken_ = -1;

    // On propertyQueue_.
    KQPersistentTimerRef keychainQueryTimer_;
    bool queryInProgress_ = false;
    bool outstandingRequest_ = false;
    bool enabledFlag_ = false;
    bool skipNotificationOnLaunch_ = false;
    // Present until the first answer; run once when it arrives.
    std::optional<std::vector<std::function<void()>>> updateBlocks_;
};
