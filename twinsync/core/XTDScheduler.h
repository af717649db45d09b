#pragma once

// Runs one sync session at a time: its activities strictly one after
// another in session order, each with a persistent time-out timer, a
// bounded number of restarts after connection breaks, and the drop-out
// state of the watch link recorded in its outcome. Every change of the
// session goes to the observers; when the last activity has finished the
// session completes, completion is announced and the session is cleared.
//
// All session state lives on the scheduler's serial queue. Observer
// callbacks run there; the did-clear block each observer gets must be
// called exactly once, and the scheduler's own completion of a clear runs
// after every observer has called it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/twinsync/XTYSyncOptions.h"
#include "platform/kits/twinsync/XTYSyncSession.h"
#include "platform/launch/KQPersistentTimer.h"
#include "twinsync/core/XTDActivity.h"

class XTDScheduler;

inline constexpr const char XTDSchedulerDidCompleteNotification[] = "XTDSchedulerDidCompleteNotification";
inline constexpr const char XTDSchedulerDidCancelNotification[] = "XTDSchedulerDidCancelNotification";
// The error domain of an activity whose connection broke too often.
inline constexpr const char XTDTwinSyncErrorDomain[] = "com.orvane.twinsync";
inline constexpr int64_t XTDInterruptedTooOftenErrorCode = 42;
inline constexpr uint32_t XTDStackshotExceptionCode = 0xcabfab77;
inline constexpr double XTDDefaultActivityTimeout = 300;
inline constexpr uint64_t XTDMaximumInterruptionCount = 3;

// The observer protocol: each operation is optional. One that is not
// overridden does nothing, and did-clear then calls its block at once.
class XTDSchedulerObserver {
public:
    virtual ~XTDSchedulerObserver() = default;
    virtual void schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>& scheduler,
                                               const XTYSyncSessionRef& session) {
        (void)scheduler, (void)session;
    }
    virtual void schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>& scheduler,
                                                         const std::shared_ptr<XTYSyncSessionUpdate>& update) {
        (void)scheduler, (void)update;
    }
    virtual void schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>& scheduler,
                                                       const XTYSyncSessionRef& session, std::function<void()> block) {
        (void)scheduler, (void)session;
        block();
    }
};

// Holds one registered observer weakly; once the observer is gone its
// did-clear calls the block itself.
class XTDSchedulerObserverWrapper : public KQObject, public XTDSchedulerObserver {
    KQ_CLASS(XTDSchedulerObserverWrapper, KQObject)

public:
    static std::shared_ptr<XTDSchedulerObserverWrapper> initWithObserver(std::weak_ptr<XTDSchedulerObserver> observer);
    void schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>& scheduler,
                                       const XTYSyncSessionRef& session) override;
    void schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>& scheduler,
                                                 const std::shared_ptr<XTYSyncSessionUpdate>& update) override;
    void schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>& scheduler,
                                               const XTYSyncSessionRef& session, std::function<void()> block) override;
    std::shared_ptr<XTDSchedulerObserver> observer() const { return observer_.lock(); }
    void setObserver(std::weak_ptr<XTDSchedulerObserver> observer) { observer_ = std::move(observer); }

protected:
    XTDSchedulerObserverWrapper() = default;

private:
    std::weak_ptr<XTDSchedulerObserver> observer_;
};

class XTDScheduler : public KQObject, public XTDActivityDelegate {
    KQ_CLASS(XTDScheduler, KQObject)

public:
    using ActivityRef = std::shared_ptr<XTDActivity>;

    static std::shared_ptr<XTDScheduler> sharedScheduler();
    static std::shared_ptr<XTDScheduler> init();
    ~XTDScheduler() override;

    // Where a cleared session tells the daemon to leave its syncing state.
    void setShouldRelaunchHandler(std::function<void(bool)> handler);

    void addSchedulerObserver(const std::shared_ptr<XTDSchedulerObserver>& observer);
    void removeSchedulerObserver(const std::shared_ptr<XTDSchedulerObserver>& observer);
    bool scheduleSyncSession(const XTYSyncSessionRef& session);
    XTYSyncSessionRef syncSession();
    // Whether this scheduler saw the session (by identifier) complete: its end may be announced
    // before every observer has recorded it.
    bool hasCompletedSyncSession(const KQUUID& sessionIdentifier);
    void cancelSyncSession();
    void activityDidCompleteSending(const ActivityRef& activity) override;
    void activityDidUpdateProgress(const ActivityRef& activity, float progress) override;
    bool shouldLaunchAsDryRun() const;
    // The key's text in the "Localizable" table of the paired-sync bundle ("com.orvane.private.TwinSync"), for
    // the preferred languages; empty when the bundle, the key or its entry is missing. No flow calls it.
    std::string _localizedString(const std::string& key) const;
    void clearCurrentResumeContext() {}

    // ---- on the queue
    std::vector<ActivityRef> activitiesForSessionActivites(const XTYSyncSession::Activities& activities);
    void _dequeueNextActivity();
    void _startActivity(const ActivityRef& activity);
    void _abortCurrentActivity();
    void _finishActivitySuccessError(const ActivityRef& activity, bool success, KQErrorRef error);
    void _clearActivityTimer(const ActivityRef& activity);
    void _cancelAllActivityTimers();
    void _activityWasInterrupted(const ActivityRef& activity);
    void _activityDidTimeout(const ActivityRef& activity);
    void _takeStackshotSequenceWithLabel(const std::string& label);
    void _popATimeoutAlert(XTYSyncSessionType type);
    void _popADropoutAlert(XTYSyncSessionType type) { (void)type; }
    void _scheduleTimeoutForActivity(const ActivityRef& activity);
    void _activityTimeoutHandler(const ActivityRef& activity);
    bool _shouldHandleCallbackForActivity(const ActivityRef& activity) const;
    double _timeoutForActivity(const ActivityRef& activity) const;
    bool _canAttemptRetryForActivity(const ActivityRef& activity) const;
    uint64_t _maximumInterruptionCountForActivity(const ActivityRef& activity) const;
    std::shared_ptr<XTYSyncOptions> _syncOptionsForActivity(const ActivityRef& activity);
    void _scheduledActivitiesDidComplete();
    void _queue_cleanup();
    void _queue_updateSyncSessionActivity(const XTYSyncSessionActivityRef& activity);
    void _queue_updateWithSyncSession(const XTYSyncSessionRef& session);
    void _currentProgressUpdatedForActivity(float progress, const ActivityRef& activity);
    void _evaluateTestingParametersIfNeeded() {}
    void _queue_enumerateSchedulerObserversWithBlock(
        const std::function<void(const std::shared_ptr<XTDSchedulerObserverWrapper>&)>& block);
    void _queue_tellObserversWillStartSyncSession();
    void _queue_tellObserversDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTYSyncSessionUpdate>& update);
    void _queue_tellObserversDidClearSyncSessionWithBlock(const XTYSyncSessionRef& session, std::function<void()> block);

    static bool _isInternalInstall();
    static bool _isSyncShameDisabled();
    // The new-report address the time-out alert's default button opens.
    static std::string _timeoutReportURL(XTYSyncSessionType type);

    const KQQueueRef& queue() const { return queue_; }
    const KQQueueRef& alertQueue() const { return alertQueue_; }
    // Queue only.
    const ActivityRef& currentActivity() const { return currentActivity_; }
    const std::deque<ActivityRef>& activityQueue() const { return activityQueue_; }
    size_t timeoutTimerCount() const { return timeoutTimers_.size(); }
    const std::shared_ptr<XTYOptions>& options() const { return options_; }
    void setOptions(std::shared_ptr<XTYOptions> options) { options_ = std::move(options); }

protected:
    XTDScheduler();

private:
    std::shared_ptr<XTDScheduler> self() { return std::static_pointer_cast<XTDScheduler>(shared_from_this()); }
    XTYSyncSessionActivityRef sessionActivityFor(const ActivityRef& activity) const;

    KQQueueRef queue_;
    KQQueueRef alertQueue_;
    std::vector<std::pair<const XTDSchedulerObserver*, std::shared_ptr<XTDSchedulerObserverWrapper>>> observers_;
    XTYSyncSessionRef syncSession_;
    std::set<KQUUID> completedSessions_;
    std::deque<ActivityRef> activityQueue_;
    ActivityRef currentActivity_;
    std::shared_ptr<XTYOptions> options_;
    std::vector<KQValue> testInputs_;
    size_t nextTestInput_ = 0;
    std::map<const XTDActivity*, KQPersistentTimerRef> timeoutTimers_;
    std::function<void(bool)> shouldRelaunch_;
};
