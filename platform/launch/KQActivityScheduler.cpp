/*
 * Keeps one entry per activity identifier and moves its activity through CheckIn, Wait, Run,
 * perhaps Continue, and then Done or back to Wait. Registration queues a check-in on a serial
 * queue; after it a local timer is armed, or, once a host label is attached, the host decides when
 * to call deliverRegisteredActivity. Both ways end in runDue, on that same queue, so handlers run
 * one at a time. One mutex guards all state and is released around handlers, so code that ran one
 * looks its entry up again afterwards.
 */
#include "platform/launch/KQActivityScheduler.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/launch/KQActivityHost.h"
#include "platform/launch/KQActivityTesting.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/log/KQLog.h"

const char* const KQActivityDelayKey = "Delay";
const char* const KQActivityGracePeriodKey = "GracePeriod";
const char* const KQActivityIntervalKey = "Interval";
const char* const KQActivityRepeatingKey = "Repeating";
const char* const KQActivityPriorityKey = "Priority";
const char* const KQActivityPriorityMaintenance = "Maintenance";
const char* const KQActivityPriorityUtility = "Utility";
const char* const KQActivityAllowBatteryKey = "AllowBattery";

namespace {

// A deferred activity is offered again after this long.
constexpr double kDeferRetrySeconds = 60.0;
// How long a run the host asked for keeps the daemon from exiting idle while
// it waits for its identifier, so a dropped identifier cannot pin the daemon.
constexpr double kHeldRunBusySeconds = 30.0;

KQ_LOG_HANDLE(logHandle, "kq", "activities")

class ActivityImpl;

// One registration. Registering the identifier again replaces the entry and creates a new activity
// object, which is how work left over from the old one is recognised.
struct Entry {
    KQValue criteria;  // nil: none
    KQActivityScheduler::Handler handler;
    std::shared_ptr<ActivityImpl> activity;
    KQTimerSourceRef timer;
    // Continuous-clock time at which the timer fires. Set and cleared together with the timer, so
    // empty means none is armed.
    std::optional<int64_t> dueNs;
    unsigned runs = 0;
    // A run came due but was held back on battery; setOnBattery(false) looks for this mark to
    // queue it again.
    bool blockedOnBattery = false;
    bool explicitCriteria = false;  // registered with criteria, not by check-in
};

// Functions ending in Locked expect the caller to hold this mutex. It is not recursive, so they
// must not call anything that takes it again, such as ActivityImpl::state().
struct SchedulerState {
    std::mutex mutex;  // short sections only; handlers run outside it
    std::map<std::string, Entry> entries;
    std::map<std::string, KQDictionary> launchCriteria;
    KQQueueRef queue;
    // Each queued block keeps the flag that was current when it was made. reset() turns that one
    // false and installs a new one, so old blocks do nothing while new ones run.
    std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(true);
    bool onBattery = false;
    // Under the launch host: its label, and runs it asked for before the
    // identifier was registered again.
    std::string hostLabel;
    std::map<std::string, double> heldRuns;  // identifier -> arrival, uptime seconds
    KQQueueRef hostQueue;
    unsigned hostMessagesInFlight = 0;
    // Test face: set-state answers to refuse, per identifier and state.
    std::map<std::string, std::map<KQActivityState, unsigned>> refusals;
};

SchedulerState& schedulerState() {
    // Never freed, so timers and queued blocks can still reach it during exit. The reset hook is
    // added inside the initialiser and therefore once.
    static SchedulerState* s = [] {
        auto* created = new SchedulerState();
        kq::detail::addTestResetHook([] { KQActivityTesting::reset(); });
        return created;
    }();
    return *s;
}

// Identifier and criteria are constant and are read without a lock; the state changes and needs
// the scheduler mutex. Handlers may call state() and setState() because they run with the mutex
// released.
class ActivityImpl : public KQActivity, public std::enable_shared_from_this<ActivityImpl> {
public:
    ActivityImpl(std::string identifier, KQValue criteria)
        : identifier_(std::move(identifier)), criteria_(std::move(criteria)) {}

    const std::string& identifier() const override { return identifier_; }
    KQActivityState state() const override {
        std::lock_guard<std::mutex> lock(schedulerState().mutex);
        return state_;
    }
    bool setState(KQActivityState next) override;
    KQValue copyCriteria() const override { return criteria_; }

    // Guarded by the scheduler mutex.
    KQActivityState state_ = KQActivityState::CheckIn;

private:
    const std::string identifier_;
    const KQValue criteria_;
};

// A missing, non-numeric, negative or non-finite value counts as 0, so -5 gives 0. Later code
// relies on this: armLocked converts the seconds to whole nanoseconds, which infinity would not
// survive.
double criteriaNumber(const KQValue& criteria, const char* key) {
    KQValue v = criteria.dictionaryValue().get(key);
    double d = v.isNumber() ? v.doubleValue() : 0;
    return std::isfinite(d) && d > 0 ? d : 0;
}

// Repeating without a positive interval counts as a single run; otherwise each run would be
// followed by the next with no pause.
bool isRepeating(const KQValue& criteria) {
    return criteria.dictionaryValue().get(KQActivityRepeatingKey).boolValue() &&
           criteriaNumber(criteria, KQActivityIntervalKey) > 0;
}

// A missing key allows battery; only a value that reads as false holds the activity back.
bool allowsBattery(const KQValue& criteria) {
    KQValue v = criteria.dictionaryValue().get(KQActivityAllowBatteryKey);
    return v.isNil() || v.boolValue();
}

// Created on first need, and anew after reset() has let the former queue go.
KQQueueRef queueLocked(SchedulerState& st) {
    if (!st.queue) st.queue = KQQueue::serial("KQActivityScheduler");
    return st.queue;
}

void dropTimerLocked(Entry& e) {
    if (e.timer) e.timer->cancel();
    e.timer.reset();
    e.dueNs.reset();
}

void runDue(const std::string& identifier, std::shared_ptr<ActivityImpl> activity, bool force);

// Replaces any timer already armed, so an entry has at most one. 2.5 seconds are recorded as
// 2,500,000,000 nanoseconds past the present.
void armLocked(SchedulerState& st, const std::string& identifier, Entry& e, double seconds) {
    dropTimerLocked(e);
    e.dueNs = KQClock::nanoseconds(KQClockKind::Continuous) + static_cast<int64_t>(std::llround(seconds * 1e9));
    e.timer = KQTimerSource::create(queueLocked(st), KQClockKind::Continuous, seconds, 0, 0);
    // A weak reference lets a replaced or unregistered activity go away; a late firing then finds
    // nothing to run.
    std::weak_ptr<ActivityImpl> weak = e.activity;
    auto live = st.live;
    e.timer->setEventHandler([identifier, weak, live] {
        if (!live->load()) return;
        if (auto a = weak.lock()) runDue(identifier, a, false);
    });
    e.timer->resume();
}

// Schedules the first run after check-in, or the next one of a repeating activity.
void scheduleLocked(SchedulerState& st, const std::string& identifier, Entry& e, bool afterRun) {
    // The host keeps the due times of a daemon it runs.
    if (e.criteria.isNil() || !st.hostLabel.empty()) {
        dropTimerLocked(e);
        return;
    }
    // With Delay 10, Interval 3600 and Repeating, the first run comes 10 seconds after check-in
    // and each later one 3600 seconds after the last finished. Without Delay the first also waits
    // 3600, while an explicit Delay of 0 makes it due at once. A single run without Delay is due
    // at once too.
    double seconds;
    if (afterRun) {
        seconds = criteriaNumber(e.criteria, KQActivityIntervalKey);
    } else if (e.criteria.dictionaryValue().contains(KQActivityDelayKey) || !isRepeating(e.criteria)) {
        seconds = criteriaNumber(e.criteria, KQActivityDelayKey);
    } else {
        seconds = criteriaNumber(e.criteria, KQActivityIntervalKey);
    }
    armLocked(st, identifier, e, seconds);
}

// Returns null when the activity was replaced, unregistered or reset, even if another entry now
// has its identifier. The pointer is good only while the mutex is held.
Entry* currentEntryLocked(SchedulerState& st, const ActivityImpl* activity) {
    auto it = st.entries.find(activity->identifier());
    if (it == st.entries.end() || it->second.activity.get() != activity) return nullptr;
    return &it->second;
}

// Ends a run. Both a successful setState and a handler that simply returns come here, with the
// activity still in Run or Continue.
void finishLocked(SchedulerState& st, Entry& e, KQActivityState how) {
    const std::string& identifier = e.activity->identifier();
    if (how == KQActivityState::Defer) {
        e.activity->state_ = KQActivityState::Wait;
        // Armed directly rather than through scheduleLocked, so the retry runs on a local timer
        // even when a host keeps the other due times.
        armLocked(st, identifier, e, kDeferRetrySeconds);
    } else if (isRepeating(e.criteria)) {
        e.activity->state_ = KQActivityState::Wait;
        scheduleLocked(st, identifier, e, true);
    } else {
        // The entry stays, so its state and run count can still be read, but a run that is not
        // forced is refused from now on.
        e.activity->state_ = KQActivityState::Done;
        dropTimerLocked(e);
    }
}

// The accepted changes are Run to Continue, and Run or Continue to Done or Defer. Everything else
// answers false and changes nothing, including calls during check-in and calls on an activity that
// is no longer registered.
bool ActivityImpl::setState(KQActivityState next) {
    auto& st = schedulerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    Entry* e = currentEntryLocked(st, this);
    if (!e) return false;
    // A scripted refusal is used up before the change is judged, so it is also spent on a call
    // that would have failed anyway.
    if (auto r = st.refusals.find(identifier_); r != st.refusals.end()) {
        if (auto n = r->second.find(next); n != r->second.end() && n->second > 0) {
            --n->second;
            return false;
        }
    }
    const bool running = state_ == KQActivityState::Run || state_ == KQActivityState::Continue;
    switch (next) {
    case KQActivityState::Continue:
        // A second Continue is refused, because the state is then no longer Run.
        if (state_ != KQActivityState::Run) return false;
        state_ = KQActivityState::Continue;
        return true;
    case KQActivityState::Done:
    case KQActivityState::Defer:
        if (!running) return false;
        finishLocked(st, *e, next);
        return true;
    default:
        return false;
    }
}

// Must run on the scheduler queue. `force` skips the Wait and battery tests, but not the tests
// that the activity is current and not already running.
void runDue(const std::string& identifier, std::shared_ptr<ActivityImpl> activity, bool force) {
    auto& st = schedulerState();
    KQActivityScheduler::Handler handler;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        // Time has passed since this was queued, so the entry may have been replaced or removed
        // meanwhile.
        Entry* e = currentEntryLocked(st, activity.get());
        if (!e) return;
        if (activity->state_ == KQActivityState::Run || activity->state_ == KQActivityState::Continue) return;
        if (!force) {
            if (activity->state_ != KQActivityState::Wait) return;
            if (st.onBattery && !allowsBattery(e->criteria)) {
                // No timer is armed again here: the activity stays in Wait until the battery state
                // changes or another run is asked for.
                e->blockedOnBattery = true;
                return;
            }
        }
        // A run asked for by the host or by a test can precede the timer, which would otherwise
        // fire for the same run later.
        dropTimerLocked(*e);
        e->blockedOnBattery = false;
        e->runs++;
        activity->state_ = KQActivityState::Run;
        // Copied, because the entry may be replaced or erased while the handler runs without the
        // lock, even by the handler itself.
        handler = e->handler;
    }
    KQLogInfo(logHandle(), "Running activity %{public}@", identifier);
    handler(activity);
    std::lock_guard<std::mutex> lock(st.mutex);
    // The earlier pointer may be stale after the handler. An activity in Continue is left alone:
    // it stays running until setState reports Done or Defer.
    Entry* e = currentEntryLocked(st, activity.get());
    // Returning in Run means the work finished with the handler.
    if (e && activity->state_ == KQActivityState::Run) finishLocked(st, *e, KQActivityState::Done);
}

// Calls the handler once in the CheckIn state, so it can inspect its criteria before anything is
// scheduled. Only afterwards does the activity enter Wait, which runDue requires.
void checkIn(const std::string& identifier, std::shared_ptr<ActivityImpl> activity) {
    auto& st = schedulerState();
    KQActivityScheduler::Handler handler;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        Entry* e = currentEntryLocked(st, activity.get());
        if (!e) return;
        handler = e->handler;
    }
    handler(activity);
    std::lock_guard<std::mutex> lock(st.mutex);
    Entry* e = currentEntryLocked(st, activity.get());
    if (!e || activity->state_ != KQActivityState::CheckIn) return;
    activity->state_ = KQActivityState::Wait;
    scheduleLocked(st, identifier, *e, false);
}

// Sent in order on a queue of their own, so callers never wait for the host.
void tellHostLocked(SchedulerState& st, KQDictionary message) {
    if (st.hostLabel.empty()) return;
    message.set("label", st.hostLabel);
    if (!st.hostQueue) st.hostQueue = KQQueue::serial("KQActivityScheduler.host");
    // Raised under the lock before the block is queued, so activitiesBusy() counts the message
    // from the moment the registration is made.
    st.hostMessagesInFlight++;
    st.hostQueue->async([message] {
        // Blocks the host queue until the answer comes, without the mutex. A refusal is only
        // logged, and the message counts as finished either way.
        auto reply = KQLaunchHostClient::request(message);
        if (!reply || !reply->get("ok").boolValue())
            KQLogError(logHandle(), "the launch host refused %{public}@", message.description());
        auto& s = schedulerState();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.hostMessagesInFlight > 0) s.hostMessagesInFlight--;
    });
}

// The common path of both registration forms; empty `criteria` means check-in. The new entry is in
// place when this returns, but its handler is first called later, on the queue.
void registerWith(const std::string& identifier, std::optional<KQDictionary> criteria,
                  KQActivityScheduler::Handler handler) {
    if (identifier.empty() || !handler) {
        KQLogError(logHandle(), "Refusing activity registration without identifier or handler");
        return;
    }
    auto& st = schedulerState();
    Entry replaced;  // released outside the lock
    std::shared_ptr<ActivityImpl> activity;
    KQQueueRef queue;
    bool heldRun = false;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        KQValue effective;
        auto existing = st.entries.find(identifier);
        // Given criteria come first, then launch criteria, then those of the entry being replaced.
        // With none of these the value stays nil and nothing is scheduled.
        if (criteria) {
            effective = KQValue(*criteria);
        } else if (auto launch = st.launchCriteria.find(identifier); launch != st.launchCriteria.end()) {
            effective = KQValue(launch->second);
        } else if (existing != st.entries.end()) {
            effective = existing->second.criteria;
        }
        if (existing != st.entries.end()) {
            dropTimerLocked(existing->second);
            replaced = std::move(existing->second);
            st.entries.erase(existing);
        }
        activity = std::make_shared<ActivityImpl>(identifier, effective);
        Entry& e = st.entries[identifier];
        e.criteria = effective;
        e.handler = std::move(handler);
        e.activity = activity;
        e.explicitCriteria = criteria.has_value();
        queue = queueLocked(st);
        // Only a registration with criteria is sent; a check-in stays local.
        if (criteria)
            tellHostLocked(st, {{"op", "activity-register"}, {"identifier", identifier}, {"criteria", *criteria}});
        // erase() returns how many it removed, so this both tests for a held run and uses it up.
        heldRun = st.heldRuns.erase(identifier) > 0;
    }
    KQLogInfo(logHandle(), "Registered activity %{public}@ criteria %{public}@", identifier,
              activity->copyCriteria().description());
    auto live = st.live;
    queue->async([identifier, activity, live] {
        if (live->load()) checkIn(identifier, activity);
    });
    // Queued behind the check-in on the same serial queue, because runDue turns the run away
    // unless check-in has already moved the activity to Wait.
    if (heldRun) {
        queue->async([identifier, activity, live] {
            if (live->load()) runDue(identifier, activity, false);
        });
    }
}

}  // namespace

void KQActivityScheduler::registerActivity(const std::string& identifier, const KQDictionary& criteria,
                                           Handler handler) {
    registerWith(identifier, criteria, std::move(handler));
}

void KQActivityScheduler::registerActivity(const std::string& identifier, KQActivityCheckInTag, Handler handler) {
    registerWith(identifier, std::nullopt, std::move(handler));
}

// Does not wait for a running handler; its later setState calls answer false. An identifier with
// no entry loses its held run, but the host is not told.
void KQActivityScheduler::unregister(const std::string& identifier) {
    auto& st = schedulerState();
    // Declared outside the locked block so that the handler and whatever it captured are destroyed
    // after the mutex is free. A destructor calling back into the scheduler would otherwise
    // deadlock.
    Entry dropped;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        st.heldRuns.erase(identifier);
        auto it = st.entries.find(identifier);
        if (it == st.entries.end()) return;
        dropTimerLocked(it->second);
        dropped = std::move(it->second);
        st.entries.erase(it);
        tellHostLocked(st, {{"op", "activity-unregister"}, {"identifier", identifier}});
    }
}

void kq::detail::attachActivitiesToHost(const std::string& label) {
    auto& st = schedulerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    // An empty label is ignored, since elsewhere it stands for having no host.
    if (label.empty()) return;
    st.hostLabel = label;
    for (auto& [identifier, e] : st.entries) {
        if (!e.explicitCriteria) continue;
        // The host decides the due time from here on; keeping the local timer could run the
        // activity twice.
        dropTimerLocked(e);
        tellHostLocked(st, {{"op", "activity-register"},
                            {"identifier", identifier},
                            {"criteria", e.criteria.dictionaryValue()}});
    }
}

void kq::detail::deliverRegisteredActivity(const std::string& identifier) {
    auto& st = schedulerState();
    std::shared_ptr<ActivityImpl> activity;
    KQQueueRef queue;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (identifier.empty()) return;
        auto it = st.entries.find(identifier);
        if (it == st.entries.end()) {
            // emplace keeps the first arrival. Requests at 100 and 120 seconds hold one run, which
            // counts as busy until 130, not 150.
            st.heldRuns.emplace(identifier, KQClock::now(KQClockKind::Uptime));
            return;
        }
        activity = it->second.activity;
        queue = queueLocked(st);
    }
    auto live = st.live;
    // Goes through the queue, so a check-in already waiting there finishes first. The request is
    // dropped if the activity is not in Wait by then.
    queue->async([identifier, activity, live] {
        if (live->load()) runDue(identifier, activity, false);
    });
}

bool kq::detail::activitiesBusy() {
    auto& st = schedulerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (st.hostMessagesInFlight > 0) return true;
    const double now = KQClock::now(KQClockKind::Uptime);
    // A held run older than the limit stops counting as busy but stays stored, and still runs if
    // its identifier is registered later.
    for (const auto& [identifier, arrival] : st.heldRuns)
        if (now - arrival < kHeldRunBusySeconds) return true;
    // Activities that are only waiting do not count, even with a timer armed.
    for (const auto& [identifier, e] : st.entries)
        if (e.activity->state_ == KQActivityState::Run || e.activity->state_ == KQActivityState::Continue)
            return true;
    return false;
}

bool kq::detail::waitForHostMessages(double seconds) {
    auto& st = schedulerState();
    KQQueueRef queue;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (!st.hostQueue || st.hostMessagesInFlight == 0) return true;
        queue = st.hostQueue;
    }
    // The messages go one after another, each waiting for its answer: a mark behind them runs after the last.
    auto answered = KQSemaphore::create(0);
    queue->async([answered] { answered->signal(); });
    // After a timeout the mark is still queued; its block shares ownership of the semaphore, so
    // signalling it later is harmless.
    return answered->wait(seconds);
}

// True means the run was queued, not that it has finished. A Done activity is accepted too, so a
// single-run activity can be run again.
bool KQActivityTesting::runActivity(const std::string& identifier) {
    auto& st = schedulerState();
    std::shared_ptr<ActivityImpl> activity;
    KQQueueRef queue;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        auto it = st.entries.find(identifier);
        if (it == st.entries.end()) return false;
        activity = it->second.activity;
        if (activity->state_ == KQActivityState::Run || activity->state_ == KQActivityState::Continue) return false;
        queue = queueLocked(st);
    }
    auto live = st.live;
    queue->async([identifier, activity, live] {
        if (live->load()) runDue(identifier, activity, true);
    });
    return true;
}

void KQActivityTesting::setLaunchCriteria(const std::string& identifier, const KQDictionary& criteria) {
    auto& st = schedulerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    // Takes effect at the next check-in registration; an entry that already exists keeps its
    // criteria.
    st.launchCriteria[identifier] = criteria;
}

void KQActivityTesting::setOnBattery(bool onBattery) {
    auto& st = schedulerState();
    std::vector<std::pair<std::string, std::shared_ptr<ActivityImpl>>> released;
    KQQueueRef queue;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        st.onBattery = onBattery;
        if (onBattery) return;
        for (auto& [identifier, e] : st.entries) {
            if (!e.blockedOnBattery) continue;
            // Cleared before the run is queued. If the battery state returns before the run
            // starts, runDue sets the mark again.
            e.blockedOnBattery = false;
            released.emplace_back(identifier, e.activity);
        }
        if (released.empty()) return;
        queue = queueLocked(st);
    }
    auto live = st.live;
    for (auto& [identifier, activity] : released) {
        queue->async([identifier, activity, live] {
            if (live->load()) runDue(identifier, activity, false);
        });
    }
}

std::optional<KQActivityState> KQActivityTesting::state(const std::string& identifier) {
    auto& st = schedulerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.entries.find(identifier);
    if (it == st.entries.end()) return std::nullopt;
    return it->second.activity->state_;
}

KQValue KQActivityTesting::criteria(const std::string& identifier) {
    auto& st = schedulerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.entries.find(identifier);
    return it == st.entries.end() ? KQValue() : it->second.criteria;
}

std::optional<double> KQActivityTesting::secondsUntilDue(const std::string& identifier) {
    auto& st = schedulerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.entries.find(identifier);
    if (it == st.entries.end() || !it->second.dueNs) return std::nullopt;
    // Due at 5.0 with the clock at 3.5 gives 1.5. The value turns negative when the time has
    // passed but the run has not yet started.
    return static_cast<double>(*it->second.dueNs - KQClock::nanoseconds(KQClockKind::Continuous)) / 1e9;
}

std::vector<std::string> KQActivityTesting::registeredIdentifiers() {
    auto& st = schedulerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    std::vector<std::string> ids;
    for (const auto& [identifier, e] : st.entries) ids.push_back(identifier);
    return ids;
}

unsigned KQActivityTesting::runCount(const std::string& identifier) {
    auto& st = schedulerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.entries.find(identifier);
    // The count belongs to the entry, so registering the identifier again starts it from 0.
    return it == st.entries.end() ? 0 : it->second.runs;
}

void KQActivityTesting::reset() {
    // Takes the entries out under the lock and destroys them after it is released, as unregister()
    // does with its one.
    std::map<std::string, Entry> dropped;
    {
        auto& st = schedulerState();
        std::lock_guard<std::mutex> lock(st.mutex);
        for (auto& [identifier, e] : st.entries) dropTimerLocked(e);
        dropped.swap(st.entries);
        st.launchCriteria.clear();
        st.refusals.clear();
        st.onBattery = false;
        st.hostLabel.clear();
        st.heldRuns.clear();
        // The old flag must be turned off before it is replaced, because the blocks already queued
        // hold that one and not the new one.
        st.live->store(false);
        st.live = std::make_shared<std::atomic<bool>>(true);
        st.queue.reset();
    }
}

void KQActivityTesting::refuseSetState(const std::string& identifier, KQActivityState state, unsigned count) {
    auto& st = schedulerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    // Replaces an earlier count for this state: 2 refuses the next two calls, 0 lifts the refusal.
    st.refusals[identifier][state] = count;
}
