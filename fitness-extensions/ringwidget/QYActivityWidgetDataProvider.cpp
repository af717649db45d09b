/*
 * Feeds the widget from two sources: a live health store query for today's summary and a system
 * notification for lock changes. A start requests a sync and runs the query; its results hop to
 * the main queue, replace the last summary and go to the completion given at that start. The
 * listener registers on its own serial queue, then reads the lock state and calls its handler on
 * the main queue. The long-lived callbacks hold their owners weakly, so they don't keep them
 * alive.
 */
#include "fitness-extensions/ringwidget/QYActivityWidgetDataProvider.h"

#include "platform/device/KQLockState.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QYActivityWidgetDataProvider)
KQ_REGISTER_CLASS(_QYActivityWidgetDeviceUnlockStateListener)

namespace {
constexpr uint64_t kSyncOptions = 1;
}  // namespace

std::shared_ptr<QYActivityWidgetDataProvider> QYActivityWidgetDataProvider::initWithHealthStore(
    std::shared_ptr<XJHealthStore> healthStore) {
    auto provider = std::shared_ptr<QYActivityWidgetDataProvider>(new QYActivityWidgetDataProvider());
    provider->healthStore_ = std::move(healthStore);
    return provider;
}

void QYActivityWidgetDataProvider::startRefreshingTodayActivitySummaryWithCompletion(Completion completion) {
    // The query pointer doubles as the running flag and has no lock, which is why starts and stops
    // belong on the main queue.
    if (currentActivitySummaryQuery_) return;
    KQLogInfo(XJLogActivity(), "Requesting data sync");
    // The outcome is only logged. The query below starts without waiting for it, so a failed sync
    // doesn't hold back an answer.
    healthStore_->forceVeskaSyncWithOptionsCompletion(kSyncOptions, [](bool success, KQErrorRef error) {
        KQLogInfo(XJLogActivity(), "Data Sync Request %{public}@. Error: %{public}@", success ? "successful" : "unsucessful",
                  error ? error->description() : std::string("(null)"));
    });
    // The provider owns the query and the query owns this handler, so a strong capture would close
    // a cycle.
    std::weak_ptr<QYActivityWidgetDataProvider> weak =
        std::static_pointer_cast<QYActivityWidgetDataProvider>(shared_from_this());
    auto query = _XJCurrentActivitySummaryQuery::initWithUpdateHandler(
        [weak, completion](const std::shared_ptr<_XJCurrentActivitySummaryQuery>& query, XJActivitySummaryRef summary,
                           KQErrorRef error) {
            // Summaries are the user's health data: they stay private in the log.
            KQLogInfo(XJLogActivity(), "Query returned: %@ summary: %@ error: %@", query->description(),
                      summary ? summary->description() : std::string("(null)"),
                      error ? error->description() : std::string("(null)"));
            // The last summary and the completion belong to the main queue, so the answer moves
            // there before touching either.
            KQQueue::main()->async([weak, completion, summary, error] {
                auto provider = weak.lock();
                if (!provider) return;
                // A null summary replaces the kept one too, so a failed answer leaves no old
                // values behind.
                provider->lastActivitySummary_ = summary;
                if (completion) completion(summary, error);
            });
        });
    currentActivitySummaryQuery_ = query;
    KQLogInfo(XJLogActivity(), "Running current activity summary query: %@ with health store: %@", query->description(),
              healthStore_->description());
    healthStore_->executeQuery(query);
}

void QYActivityWidgetDataProvider::stopRefreshingTodayActivitySummary() {
    if (!currentActivitySummaryQuery_) return;
    KQLogInfo(XJLogActivity(), "Stopping current activity summary query: %@ with health store: %@",
              currentActivitySummaryQuery_->description(), healthStore_->description());
    healthStore_->stopQuery(currentActivitySummaryQuery_);
    // Clearing the pointer lets the next start pass its check; the last summary stays readable.
    currentActivitySummaryQuery_.reset();
}

std::shared_ptr<_QYActivityWidgetDeviceUnlockStateListener> _QYActivityWidgetDeviceUnlockStateListener::init() {
    auto listener = std::shared_ptr<_QYActivityWidgetDeviceUnlockStateListener>(new _QYActivityWidgetDeviceUnlockStateListener());
    listener->observerQueue_ = KQQueue::serial(QYActivityWidgetLockStateQueueLabel);
    // The block holds the listener strongly, so it can't be destroyed before registration has run
    // and the token is stored.
    listener->observerQueue_->async([listener] {
        if (!KQLockState::isDeviceFormattedForContentProtection()) return;
        std::weak_ptr<_QYActivityWidgetDeviceUnlockStateListener> weak = listener;
        // A strong capture would keep the listener alive through its own registration, and the
        // destructor that cancels it would not run.
        listener->notifyToken_ = KQKelpra::registerDispatch(KQLockStatusNotification, listener->observerQueue_, [weak](int) {
            if (auto strong = weak.lock()) strong->_notifyDeviceStateChanged();
        });
    });
    return listener;
}

_QYActivityWidgetDeviceUnlockStateListener::~_QYActivityWidgetDeviceUnlockStateListener() {
    const int token = notifyToken_.load();
    if (token != KQKelpra::kInvalidToken) KQKelpra::cancel(token);
}

bool _QYActivityWidgetDeviceUnlockStateListener::deviceIsLocked() {
    // An unexpected value counts as locked, since just 0 and 3 are let through.
    const int32_t state = KQLockState::deviceLockState();
    return state != 0 && state != 3;
}

_QYActivityWidgetDeviceUnlockStateListener::Handler _QYActivityWidgetDeviceUnlockStateListener::lockedStateChangedHandler() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers run the handler with the mutex released and a handler may itself
    // set a new one.
    return handler_;
}

void _QYActivityWidgetDeviceUnlockStateListener::setLockedStateChangedHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void _QYActivityWidgetDeviceUnlockStateListener::_notifyDeviceStateChanged() {
    if (!lockedStateChangedHandler()) return;
    auto self = std::static_pointer_cast<_QYActivityWidgetDeviceUnlockStateListener>(shared_from_this());
    KQQueue::main()->async([self] {
        // The state is read at delivery, not when the notice came, and the handler is fetched
        // again because it may have been cleared while this block waited.
        const bool locked = deviceIsLocked();
        if (auto handler = self->lockedStateChangedHandler()) handler(locked);
    });
}
