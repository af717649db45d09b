#pragma once

// What feeds the activity today widget: today's summary from the health
// store (a watch sync asked first, then the live query, one at a time, the
// last summary kept), and whether the device is locked, with a handler told
// on the main queue whenever the lock status changes.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJQuery.h"

class QYActivityWidgetDataProvider : public KQObject {
    KQ_CLASS(QYActivityWidgetDataProvider, KQObject)

public:
    using Completion = std::function<void(XJActivitySummaryRef summary, KQErrorRef error)>;

    static std::shared_ptr<QYActivityWidgetDataProvider> initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore);

    // Main queue only. Unless a query runs: asks for a sync, then starts the
    // query; `completion` gets every result on the main queue until the
    // query is stopped. A start while one runs is ignored (its results keep
    // going to the first completion).
    void startRefreshingTodayActivitySummaryWithCompletion(Completion completion);
    void stopRefreshingTodayActivitySummary();

    const XJActivitySummaryRef& lastActivitySummary() const { return lastActivitySummary_; }
    void setLastActivitySummary(XJActivitySummaryRef summary) { lastActivitySummary_ = std::move(summary); }
    bool isRefreshing() const { return currentActivitySummaryQuery_ != nullptr; }

protected:
    QYActivityWidgetDataProvider() = default;

private:
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<_XJCurrentActivitySummaryQuery> currentActivitySummaryQuery_;
    XJActivitySummaryRef lastActivitySummary_;
};

inline constexpr const char QYActivityWidgetLockStateQueueLabel[] = "com.orvane.Rorovuz.ringwidget.lockStateQueue";

class _QYActivityWidgetDeviceUnlockStateListener : public KQObject {
    KQ_CLASS(_QYActivityWidgetDeviceUnlockStateListener, KQObject)

public:
    using Handler = std::function<void(bool locked)>;

    // Registers for lock-status changes shortly after, on its own queue,
    // only on storage formatted for content protection.
    static std::shared_ptr<_QYActivityWidgetDeviceUnlockStateListener> init();
    ~_QYActivityWidgetDeviceUnlockStateListener() override;

    // Locked unless the lock state is 0 or 3, asked now.
    static bool deviceIsLocked();

    Handler lockedStateChangedHandler() const;
    void setLockedStateChangedHandler(Handler handler);
    void _notifyDeviceStateChanged();

protected:
    _QYActivityWidgetDeviceUnlockStateListener() = default;

private:
    KQQueueRef observerQueue_;
    std::atomic<int> notifyToken_{-1};
    mutable std::mutex mutex_;
    Handler handler_;
};
