#include "twinsync/core/XTDScheduler.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQURL.h"
#include "platform/fs/KQBundle.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/diagnostics/KQStackshot.h"
#include "platform/kits/registry/VXConnectivitySubscriber.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQUserAlert.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(XTDScheduler)
KQ_REGISTER_CLASS(XTDSchedulerObserverWrapper)

namespace {

const KQLogHandle& log() { return XTYDaemonLogFacility(); }

constexpr const char* kTimeoutDomain = "com.orvane.twinsync";
constexpr const char* kTimeoutKey = "activityTimeout";
constexpr const char* kSyncShameDomain = "com.orvane.TwinSync";
constexpr const char* kSyncShameKey = "disableSyncShame";
constexpr int kStackshotCount = 3;
// The maker's internal report tool; only internal installs reach it.
constexpr const char* kReportToolURL = "orvane-feedback://new";

struct Dropout {
    uint64_t counter = 0;
    bool down = false;
};

Dropout readDropout() {
    Dropout d;
    d.down = VXConnectivitySubscriber::getDropoutCounter(&d.counter);
    return d;
}

// Seen once the link was down, the counter moved since the start, or it was seen before.
bool sawDropout(const XTYSyncSessionActivityRef& a, const Dropout& d) {
    return d.down || a->sawADropout() || a->startDropoutCount() != d.counter;
}

// Every field of a session activity, to change some and make a new one.
struct ActivityFields {
    std::shared_ptr<XTYActivityInfo> info;
    double progress;
    KQErrorRef error;
    XTYSyncSessionActivityState state;
    bool finishedSending;
    uint64_t interruptionCount;
    uint64_t startDropoutCount;
    bool sawADropout;

    explicit ActivityFields(const XTYSyncSessionActivityRef& a)
        : info(a->activityInfo()), progress(a->activityProgress()), error(a->error()), state(a->activityState()),
          finishedSending(a->isFinishedSending()), interruptionCount(a->interruptionCount()),
          startDropoutCount(a->startDropoutCount()), sawADropout(a->sawADropout()) {}

    XTYSyncSessionActivityRef make() const {
        return XTYSyncSessionActivity::
            initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
                info, progress, error, state, finishedSending, interruptionCount, startDropoutCount, sawADropout);
    }
};

std::string describe(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

// Answered once per process; tests start each case afresh.
struct ProcessFlags {
    std::mutex mutex;
    std::optional<bool> internalInstall;
    std::optional<bool> syncShameDisabled;
};

ProcessFlags& processFlags() {
    static ProcessFlags* flags = [] {
        auto* made = new ProcessFlags();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->internalInstall.reset();
            made->syncShameDisabled.reset();
        });
        return made;
    }();
    return *flags;
}

}  // namespace

// ---- XTDSchedulerObserverWrapper

std::shared_ptr<XTDSchedulerObserverWrapper> XTDSchedulerObserverWrapper::initWithObserver(
    std::weak_ptr<XTDSchedulerObserver> observer) {
    auto w = std::shared_ptr<XTDSchedulerObserverWrapper>(new XTDSchedulerObserverWrapper());
    w->observer_ = std::move(observer);
    return w;
}

void XTDSchedulerObserverWrapper::schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>& scheduler,
                                                                const XTYSyncSessionRef& session) {
    if (auto o = observer()) o->schedulerWillStartSyncSession(scheduler, session);
}

void XTDSchedulerObserverWrapper::schedulerDidUpdateSyncSessionWithUpdate(
    const std::shared_ptr<XTDScheduler>& scheduler, const std::shared_ptr<XTYSyncSessionUpdate>& update) {
    if (auto o = observer()) o->schedulerDidUpdateSyncSessionWithUpdate(scheduler, update);
}

void XTDSchedulerObserverWrapper::schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>& scheduler,
                                                                        const XTYSyncSessionRef& session,
                                                                        std::function<void()> block) {
    if (auto o = observer()) return o->schedulerDidClearSyncSessionWithBlock(scheduler, session, std::move(block));
    block();
}

// ---- XTDScheduler

XTDScheduler::XTDScheduler()
    : queue_(KQQueue::serial("com.orvane.twinsyncd.scheduler", KQQueueAttributes::autoreleasing())) {
    if (_isInternalInstall() && !_isSyncShameDisabled())
        alertQueue_ = KQQueue::serial("com.orvane.twinsyncd.scheduler.alertqueue", KQQueueAttributes::autoreleasing());
}

XTDScheduler::~XTDScheduler() {
    for (auto& [activity, timer] : timeoutTimers_) timer->invalidate();
}

std::shared_ptr<XTDScheduler> XTDScheduler::sharedScheduler() {
    return KQShared<XTDScheduler>::get([] { return init(); });
}

std::shared_ptr<XTDScheduler> XTDScheduler::init() { return std::shared_ptr<XTDScheduler>(new XTDScheduler()); }

void XTDScheduler::setShouldRelaunchHandler(std::function<void(bool)> handler) {
    queue_->sync([&] { shouldRelaunch_ = std::move(handler); });
}

void XTDScheduler::addSchedulerObserver(const std::shared_ptr<XTDSchedulerObserver>& observer) {
    if (!observer) return;
    auto s = self();
    std::weak_ptr<XTDSchedulerObserver> weak = observer;
    const XTDSchedulerObserver* key = observer.get();
    queue_->async([s, weak, key] {
        auto wrapper = XTDSchedulerObserverWrapper::initWithObserver(weak);
        auto it = std::find_if(s->observers_.begin(), s->observers_.end(), [&](auto& e) { return e.first == key; });
        if (it != s->observers_.end()) it->second = wrapper;
        else s->observers_.emplace_back(key, wrapper);
    });
}

void XTDScheduler::removeSchedulerObserver(const std::shared_ptr<XTDSchedulerObserver>& observer) {
    const XTDSchedulerObserver* key = observer.get();
    queue_->sync([&] { std::erase_if(observers_, [&](auto& e) { return e.first == key; }); });
}

bool XTDScheduler::scheduleSyncSession(const XTYSyncSessionRef& session) {
    bool result = false;
    queue_->sync([&] {
        if (syncSession_) {
            KQLogDefault(log(), "Tried to schedule a sync session %{public}@ while one already exists %{public}@",
                         session ? session->description() : std::string("(null)"), syncSession_->description());
            return;
        }
        if (!session) {
            KQLogError(log(), "Tried to schedule a nil syncSession");
            return;
        }
        if (session->syncSessionState() == XTYSyncSessionState::Complete) {
            KQLogDefault(log(), "Tried to schedule a completed sync session %{public}@", session->description());
            result = true;
            return;
        }
        KQLogDefault(log(), "Scheduling syncSession %{public}@", session->description());
        syncSession_ = session;
        auto activities = activitiesForSessionActivites(session->incompleteActivities());
        activityQueue_.assign(activities.begin(), activities.end());
        auto s = self();
        queue_->async([s, session] {
            if (s->syncSession_ != session) return;  // cancelled before it started
            s->_queue_tellObserversWillStartSyncSession();
            s->_queue_updateWithSyncSession(session->syncSessionByUpdatingSyncSessionState(XTYSyncSessionState::Running));
            s->_dequeueNextActivity();
        });
        result = true;
    });
    return result;
}

bool XTDScheduler::hasCompletedSyncSession(const KQUUID& sessionIdentifier) {
    bool completed = false;
    queue_->sync([&] { completed = completedSessions_.count(sessionIdentifier) > 0; });
    return completed;
}

XTYSyncSessionRef XTDScheduler::syncSession() {
    if (queue_->isCurrent()) return syncSession_;
    XTYSyncSessionRef session;
    queue_->sync([&] { session = syncSession_; });
    return session;
}

std::vector<XTDScheduler::ActivityRef> XTDScheduler::activitiesForSessionActivites(
    const XTYSyncSession::Activities& activities) {
    std::vector<ActivityRef> out;
    for (const auto& a : activities) {
        auto activity = XTDActivity::initWithActivityInfoQueue(a->activityInfo(), queue_);
        activity->setDelegate(std::static_pointer_cast<XTDActivityDelegate>(self()));
        out.push_back(activity);
    }
    return out;
}

XTYSyncSessionActivityRef XTDScheduler::sessionActivityFor(const ActivityRef& activity) const {
    if (!syncSession_ || !activity) return nullptr;
    return syncSession_->activityForLabel(activity->label());
}

void XTDScheduler::_dequeueNextActivity() {
    ActivityRef next = activityQueue_.empty() ? nullptr : activityQueue_.front();
    if (currentActivity_) currentActivity_->setDelegate({});
    currentActivity_ = next;
    if (next) {
        activityQueue_.pop_front();
        _startActivity(next);
    } else {
        _scheduledActivitiesDidComplete();
    }
}

std::shared_ptr<XTYSyncOptions> XTDScheduler::_syncOptionsForActivity(const ActivityRef&) {
    auto options = XTYSyncOptions::init();
    options->setDryRun(shouldLaunchAsDryRun());
    if (nextTestInput_ < testInputs_.size()) options->setTestInput(testInputs_[nextTestInput_++]);
    if (syncSession_) {
        options->setPairingIdentifier(syncSession_->pairingIdentifier());
        options->setSessionIdentifier(syncSession_->sessionIdentifier());
        options->setSyncSessionType(syncSession_->syncSessionType());
    }
    return options;
}

void XTDScheduler::_startActivity(const ActivityRef& activity) {
    KQ_ASSERT_ON_QUEUE(queue_);
    auto options = _syncOptionsForActivity(activity);
    KQLogDefault(log(), "Starting activity %{public}@", activity->label());
    if (auto sa = sessionActivityFor(activity)) {
        Dropout d = readDropout();
        ActivityFields f(sa);
        f.state = XTYSyncSessionActivityState::Running;
        f.finishedSending = false;
        f.startDropoutCount = d.counter;
        f.sawADropout = d.down;
        _queue_updateSyncSessionActivity(f.make());
    }
    _scheduleTimeoutForActivity(activity);
    auto s = self();
    activity->beginSyncWithOptionsCompletionInterruptionHandler(
        options,
        [s, activity](bool success, KQErrorRef error) {
            KQLogDefault(log(), "Activity %{public}@ finished with success: %d error %{public}@", activity->label(),
                         success ? 1 : 0, describe(error));
            s->_finishActivitySuccessError(activity, success, error);
        },
        [s, activity](KQErrorRef error) {
            KQLogError(log(), "Error with activity %{public}@ - %{public}@", activity->label(), describe(error));
            s->_activityWasInterrupted(activity);
        });
}

void XTDScheduler::_abortCurrentActivity() {
    ActivityRef activity = currentActivity_;
    KQLogDefault(log(), "Canceling activity %{public}@", activity ? activity->label() : std::string("(null)"));
    if (!activity) return;
    auto s = self();
    activity->abortSyncWithCompletionInterruptionHandler(
        [s, activity](bool success, KQErrorRef error) {
            KQLogDefault(log(), "Activity %{public}@ aborted with success: %{public}@ error %{public}@",
                         activity->label(), std::string(success ? "YES" : "NO"), describe(error));
            s->_finishActivitySuccessError(activity, success, error);
        },
        [s, activity](KQErrorRef error) {
            KQLogError(log(), "Error aborting activity %{public}@ - %{public}@", activity->label(), describe(error));
            s->_activityWasInterrupted(activity);
        });
}

void XTDScheduler::_finishActivitySuccessError(const ActivityRef& activity, bool success, KQErrorRef error) {
    // A failed activity is finished like one that succeeded, with its error; one
    // without an error gets one, or its failure would read as success.
    if (!success && !error) error = XTYErrorForCode(XTYErrorFailedWithoutReason);
    auto s = self();
    queue_->async([s, activity, error] {
        s->_clearActivityTimer(activity);
        if (!s->_shouldHandleCallbackForActivity(activity)) return;
        if (auto sa = s->sessionActivityFor(activity)) {
            ActivityFields f(sa);
            f.state = XTYSyncSessionActivityState::Finished;
            f.progress = 1;
            f.error = error;
            f.sawADropout = sawDropout(sa, readDropout());
            s->_queue_updateSyncSessionActivity(f.make());
        }
        s->_dequeueNextActivity();
    });
}

bool XTDScheduler::_shouldHandleCallbackForActivity(const ActivityRef& activity) const {
    return activity && activity == currentActivity_;
}

void XTDScheduler::_queue_updateSyncSessionActivity(const XTYSyncSessionActivityRef& activity) {
    if (!syncSession_) return;
    if (auto updated = syncSession_->syncSessionByUpdatingActivities({activity})) _queue_updateWithSyncSession(updated);
}

void XTDScheduler::_queue_updateWithSyncSession(const XTYSyncSessionRef& session) {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (XTYSessionsEqual(session, syncSession_)) return;
    auto update = XTYSyncSessionUpdate::initWithOriginalSessionUpdatedSession(syncSession_, session);
    syncSession_ = session;
    _queue_tellObserversDidUpdateSyncSessionWithUpdate(update);
}

void XTDScheduler::activityDidUpdateProgress(const ActivityRef& activity, float progress) {
    auto s = self();
    queue_->async([s, activity, progress] { s->_currentProgressUpdatedForActivity(progress, activity); });
}

void XTDScheduler::_currentProgressUpdatedForActivity(float progress, const ActivityRef& activity) {
    if (std::isnan(progress)) {
        KQLogError(log(), "Current progress is NAN");
        return;
    }
    double p = std::clamp(static_cast<double>(progress), 0.0, 1.0);
    // Recorded whether or not the activity is still the current one.
    auto sa = sessionActivityFor(activity);
    if (sa && sa->activityProgress() < p) _queue_updateSyncSessionActivity(sa->syncSessionActivityByUpdatingProgress(p));
    _evaluateTestingParametersIfNeeded();
}

void XTDScheduler::activityDidCompleteSending(const ActivityRef& activity) {
    auto s = self();
    queue_->async([s, activity] {
        auto sa = s->sessionActivityFor(activity);
        if (!sa) return;
        ActivityFields f(sa);
        f.finishedSending = true;
        f.sawADropout = sawDropout(sa, readDropout());
        s->_queue_updateSyncSessionActivity(f.make());
    });
}

bool XTDScheduler::shouldLaunchAsDryRun() const { return options_ && options_->dryRun(); }

std::string XTDScheduler::_localizedString(const std::string& key) const {
    auto bundle = KQBundle::bundleWithIdentifier("com.orvane.private.TwinSync");
    return bundle ? bundle->localizedStringForKey(key, std::string(), "Localizable") : std::string();
}

void XTDScheduler::_scheduledActivitiesDidComplete() {
    KQLogDefault(log(), "All scheduled activities completed");
    if (syncSession_) {
        const auto& activities = syncSession_->activities();
        bool dropout = std::any_of(activities.begin(), activities.end(), [](auto& a) { return a->sawADropout(); });
        bool timedOut = std::any_of(activities.begin(), activities.end(),
                                    [](auto& a) { return a->error() && a->error()->code() == XTYErrorTimedOut; });
        if (dropout) _popADropoutAlert(syncSession_->syncSessionType());
        else if (timedOut) _popATimeoutAlert(syncSession_->syncSessionType());
        completedSessions_.insert(syncSession_->sessionIdentifier());
        _queue_updateWithSyncSession(syncSession_->syncSessionByUpdatingSyncSessionState(XTYSyncSessionState::Complete));
    }
    KQNotificationCenter::defaultCenter().postNotificationName(XTDSchedulerDidCompleteNotification);
    KQKelpra::post(XTYDeviceSyncDidCompleteKelpraNotification);
    _queue_cleanup();
}

void XTDScheduler::_queue_cleanup() {
    if (currentActivity_) currentActivity_->setDelegate({});
    XTYSyncSessionRef old = std::move(syncSession_);
    syncSession_.reset();
    currentActivity_.reset();
    activityQueue_.clear();
    auto s = self();
    _queue_tellObserversDidClearSyncSessionWithBlock(old, [s, old] {
        if (old && s->shouldRelaunch_) s->shouldRelaunch_(false);
    });
}

void XTDScheduler::cancelSyncSession() {
    auto s = self();
    queue_->async([s] {
        s->_abortCurrentActivity();
        s->_queue_cleanup();
        KQNotificationCenter::defaultCenter().postNotificationName(XTDSchedulerDidCancelNotification);
    });
}

void XTDScheduler::_queue_enumerateSchedulerObserversWithBlock(
    const std::function<void(const std::shared_ptr<XTDSchedulerObserverWrapper>&)>& block) {
    // A copy: an observer may add or remove observers from its callback.
    auto observers = observers_;
    for (const auto& [key, wrapper] : observers) {
        if (wrapper->observer()) block(wrapper);
    }
}

void XTDScheduler::_queue_tellObserversWillStartSyncSession() {
    KQ_ASSERT_ON_QUEUE(queue_);
    auto s = self();
    auto session = syncSession_;
    _queue_enumerateSchedulerObserversWithBlock([&](const auto& w) { w->schedulerWillStartSyncSession(s, session); });
}

void XTDScheduler::_queue_tellObserversDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTYSyncSessionUpdate>& update) {
    KQ_ASSERT_ON_QUEUE(queue_);
    auto s = self();
    _queue_enumerateSchedulerObserversWithBlock([&](const auto& w) { w->schedulerDidUpdateSyncSessionWithUpdate(s, update); });
}

void XTDScheduler::_queue_tellObserversDidClearSyncSessionWithBlock(const XTYSyncSessionRef& session,
                                                                    std::function<void()> block) {
    KQ_ASSERT_ON_QUEUE(queue_);
    std::vector<std::shared_ptr<XTDSchedulerObserverWrapper>> wrappers;
    _queue_enumerateSchedulerObserversWithBlock([&](const auto& w) { wrappers.push_back(w); });
    auto queue = queue_;
    if (wrappers.empty()) {
        queue->async(std::move(block));
        return;
    }
    auto remaining = std::make_shared<std::atomic<size_t>>(wrappers.size());
    auto s = self();
    for (const auto& w : wrappers) {
        KQOnceCallback<> done(
            [remaining, queue, block] {
                if (remaining->fetch_sub(1) == 1) queue->async(block);
            },
            "scheduler did-clear block");
        w->schedulerDidClearSyncSessionWithBlock(s, session, std::function<void()>(done));
    }
}

// ---- time-outs, interruptions, diagnostics

double XTDScheduler::_timeoutForActivity(const ActivityRef& activity) const {
    double own = activity->activityInfo()->timeoutSeconds();
    if (own > 0) return own;
    auto prefs = KQPreferences::sharedInstance();
    prefs->synchronize(kTimeoutDomain);
    double preferred = prefs->doubleForKey(kTimeoutDomain, kTimeoutKey);
    if (preferred != 0 && !std::isnan(preferred)) return preferred;
    return XTDDefaultActivityTimeout;
}

void XTDScheduler::_scheduleTimeoutForActivity(const ActivityRef& activity) {
    double seconds = _timeoutForActivity(activity);
    KQLogDefault(log(), "Scheduling timeout for activity %{public}@ in %1.2f seconds", activity->label(), seconds);
    std::weak_ptr<XTDScheduler> weak = self();
    std::weak_ptr<XTDActivity> weakActivity = activity;
    // A negative length times out at once: no timer at all would let a silent client stall the session.
    auto timer = KQPersistentTimer::initWithTimeInterval(
        std::max(seconds, 0.0), "com.orvane.twinsync.activity." + activity->label(), [weak, weakActivity](const KQPersistentTimerRef&) {
            auto s = weak.lock();
            auto a = weakActivity.lock();
            if (s && a) s->_activityTimeoutHandler(a);
        });
    // A timer this one replaces must not end the restarted activity early.
    auto old = timeoutTimers_.find(activity.get());
    if (old != timeoutTimers_.end()) {
        old->second->invalidate();
        timeoutTimers_.erase(old);
    }
    if (!timer) {
        KQLogError(log(), "No timeout for activity %{public}@: %f seconds is not a timer interval", activity->label(),
                   seconds);
        return;
    }
    timer->setMinimumEarlyFireProportion(1.0);
    timeoutTimers_[activity.get()] = timer;
    timer->scheduleInQueue(queue_);
}

void XTDScheduler::_activityTimeoutHandler(const ActivityRef& activity) {
    KQLogDefault(log(), "Activity %{public}@ timed out", activity->label());
    _activityDidTimeout(activity);
}

void XTDScheduler::_clearActivityTimer(const ActivityRef& activity) {
    KQLogError(log(), "Activity %{public}@ timer cleared.", activity->label());
    auto it = timeoutTimers_.find(activity.get());
    if (it == timeoutTimers_.end()) return;
    it->second->invalidate();
    timeoutTimers_.erase(it);
}

void XTDScheduler::_cancelAllActivityTimers() {
    for (auto& [activity, timer] : timeoutTimers_) timer->invalidate();
    timeoutTimers_.clear();
    KQLogError(log(), "All activity timers cleared.");
}

void XTDScheduler::_activityDidTimeout(const ActivityRef& activity) {
    _clearActivityTimer(activity);
    if (!_shouldHandleCallbackForActivity(activity)) return;
    auto sa = sessionActivityFor(activity);
    Dropout d = readDropout();
    bool dropout = !sa || sa->startDropoutCount() != d.counter || d.down;
    KQLogError(log(), "Activity %{public}@ timed out - moving on to next activity. dropout=%s", activity->label(),
               dropout ? "YES" : "NO");
    KQErrorRef error;
    if (dropout) {
        error = XTYErrorForCode(XTYErrorTimedOutAfterDropout);
    } else {
        KQLogError(log(), "Activity %{public}@ timed out and there was no disconnection. Taking stackshots, setting error.",
                   activity->label());
        _takeStackshotSequenceWithLabel(KQFormat("Sync client %@ timed out", activity->label()));
        error = XTYErrorForCode(XTYErrorTimedOut);
    }
    // The client is not told to stop.
    _finishActivitySuccessError(activity, false, error);
}

void XTDScheduler::_activityWasInterrupted(const ActivityRef& activity) {
    _clearActivityTimer(activity);
    if (!_shouldHandleCallbackForActivity(activity)) return;
    if (auto sa = sessionActivityFor(activity)) {
        ActivityFields f(sa);
        f.state = XTYSyncSessionActivityState::Finished;
        f.interruptionCount += 1;
        f.sawADropout = sawDropout(sa, readDropout());
        _queue_updateSyncSessionActivity(f.make());
    }
    if (_canAttemptRetryForActivity(activity)) return _startActivity(activity);
    auto sa = sessionActivityFor(activity);
    KQLogError(log(), "Activity %{public}@ was interrupted %d times.  Bailing out and moving onto the next activity.",
               activity->label(), static_cast<int>(sa ? sa->interruptionCount() : 0));
    _takeStackshotSequenceWithLabel(KQFormat("Sync client %@ interrupted", activity->label()));
    _finishActivitySuccessError(activity, false, KQError::make(XTDTwinSyncErrorDomain, XTDInterruptedTooOftenErrorCode));
}

bool XTDScheduler::_canAttemptRetryForActivity(const ActivityRef& activity) const {
    auto sa = sessionActivityFor(activity);
    return sa && sa->interruptionCount() < _maximumInterruptionCountForActivity(activity);
}

uint64_t XTDScheduler::_maximumInterruptionCountForActivity(const ActivityRef&) const {
    return XTDMaximumInterruptionCount;
}

void XTDScheduler::_takeStackshotSequenceWithLabel(const std::string& label) {
    auto counter = std::make_shared<long>(1);
    auto take = [label, counter] {
        KQStackshot::writeStackshotReportWithReasonExceptionCode(
            KQFormat("%@ (%ld of %ld)", label, *counter, static_cast<long>(kStackshotCount)), XTDStackshotExceptionCode);
        ++*counter;
    };
    take();
    queue_->after(1, take);
    queue_->after(2, take);
}

bool XTDScheduler::_isInternalInstall() {
    auto& flags = processFlags();
    std::lock_guard lock(flags.mutex);
    if (!flags.internalInstall) flags.internalInstall = KQDeviceAnswers::isInternalInstall();
    return *flags.internalInstall;
}

bool XTDScheduler::_isSyncShameDisabled() {
    auto& flags = processFlags();
    std::lock_guard lock(flags.mutex);
    if (!flags.syncShameDisabled) {
        bool exists = false;
        KQValue value = KQPreferences::sharedInstance()->valueForKey(kSyncShameDomain, kSyncShameKey, &exists);
        flags.syncShameDisabled = exists ? value.boolValue() : true;
    }
    return *flags.syncShameDisabled;
}

std::string XTDScheduler::_timeoutReportURL(XTYSyncSessionType type) {
    const std::string kind = type != XTYSyncSessionType::Initial ? "reunion" : "initial";
    const std::pair<const char*, std::string> items[] = {
        {"title", "TwinSync clients timed out during " + kind + " sync"},
        {"component", "TwinSync"},
        {"classification", "Performance"},
        {"reproducibility", "Not Reproduced"},
        {"description", "One or more TwinSync clients timed out during " + kind + " sync."},
        {"autodiagnostics", "phone,watch"},
    };
    std::string url = kReportToolURL;
    char separator = '?';
    for (const auto& [name, value] : items) {
        url += separator;
        url += KQURL::percentEncodeQueryValue(name) + "=" + KQURL::percentEncodeQueryValue(value);
        separator = '&';
    }
    return url;
}

void XTDScheduler::_popATimeoutAlert(XTYSyncSessionType type) {
    if (!alertQueue_) return;
    alertQueue_->async([type] {
        KQUserAlertRequest request;
        request.header = "INTERNAL: Help Improve TwinSync Performance";
        request.message = KQFormat(
            "Some information took longer than expected to sync while %s your Orvane Watch. Help improve future sync "
            "performance by filing a report.",
            type != XTYSyncSessionType::Initial ? "switching" : "pairing");
        request.defaultButtonTitle = "File a Report";
        request.alternateButtonTitle = "Ignore";
        KQUserAlert::displayAlert(request, [type](KQUserAlertResponse response) {
            if (response != KQUserAlertResponse::Default) return;
            std::string url = _timeoutReportURL(type);
            KQLogDefault(log(), "Opening report URL %{public}@", url);
            KQApplicationLauncher::openURL(url, {}, nullptr);
        });
    });
}
