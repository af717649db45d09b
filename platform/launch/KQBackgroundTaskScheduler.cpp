/*
 * Keeps a table of jobs for each service in memory and on disk, and gives a due job to the
 * service's handler. Starting a service or adding a job registers an activity; when it runs, the
 * attempt step checks the conditions, marks the job as handed over and queues the handler. When
 * the handler returns, the job is removed and the table rewritten. One mutex guards the services,
 * their jobs and the conditions, and is released before handlers or the activity scheduler are
 * called. A service has to be initialised before its jobs can be added, read or removed.
 */
#include "platform/launch/KQBackgroundTaskScheduler.h"

#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "platform/core/KQDate.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQPlist.h"
#include "platform/fs/KQRoot.h"
#include "platform/launch/KQActivityScheduler.h"
#include "platform/launch/KQBackgroundTaskTesting.h"
#include "platform/log/KQLog.h"

// These strings are the keys inside the stored job dictionaries, so changing one makes the entries
// of jobs already on disk go unread.
const char* const KQBackgroundJobStartDateKey = "StartDate";
const char* const KQBackgroundJobEndDateKey = "EndDate";
const char* const KQBackgroundJobAdjustDatesKey = "AdjustDates";
const char* const KQBackgroundJobNetworkRequiredKey = "RequiresNetwork";
const char* const KQBackgroundJobCellularAllowedKey = "AllowsCellular";
const char* const KQBackgroundJobAllowedDuringVoiceCallKey = "AllowedDuringVoiceCall";
const char* const KQBackgroundJobAllowedDuringRoamingKey = "AllowedDuringRoaming";
const char* const KQBackgroundJobPowerLevelKey = "PowerLevel";
const char* const KQBackgroundJobScreenBlankedTimeKey = "RequiredScreenBlankedTime";
const char* const KQBackgroundJobPluggedInTimeKey = "RequiredPluggedInTime";
const char* const KQBackgroundJobBatteryLevelKey = "RequiredBatteryLevel";
const char* const KQBackgroundJobUserContextKey = "UserContext";
const char* const KQBackgroundJobStatusKey = "Status";
const char* const KQBackgroundJobExpiredKey = "Expired";
const char* const KQBackgroundJobNetworkMetKey = "NetworkSatisfied";
const char* const KQBackgroundJobScreenBlankedMetKey = "ScreenBlankedSatisfied";
const char* const KQBackgroundJobPluggedInMetKey = "PluggedInSatisfied";
const char* const KQBackgroundJobBatteryLevelMetKey = "BatteryLevelSatisfied";

namespace {

KQ_LOG_HANDLE(logHandle, "kq", "backgroundtasks")

struct Service {
    // Set to the main queue by initialize when the caller passes none, so handOver can use it
    // unchecked.
    KQQueueRef queue;
    KQBackgroundTaskScheduler::JobHandler handler;
    // Not empty for a registered service: initialize refuses one whose table path cannot be
    // formed.
    std::string path;
    KQDictionary jobs;  // name -> job, as on disk
    // Due jobs handed to the handler's queue: still in the table (so a process
    // that ends first hands them over again at its next start), no longer the
    // service's to see or run.
    std::set<std::string> handedOver;
};

struct State {
    std::mutex mutex;  // short sections; handlers and activity calls run outside it
    // Shared pointers, because a queued handler block may outlive the entry here. tookOver also
    // compares the pointer to tell a service from a later one registered under the same name.
    std::map<std::string, std::shared_ptr<Service>> services;
    KQBackgroundConditions conditions;
};

State& state() {
    // Allocated once and not freed, so blocks still running on other queues while the process
    // exits do not meet a destroyed mutex or map.
    static State* s = [] {
        auto* created = new State();
        kq::detail::addTestResetHook([] { KQBackgroundTaskTesting::reset(); });
        return created;
    }();
    return *s;
}

// Creates the folder on each call, so the first write finds it in place. An empty result means the
// name could not be joined inside the folder.
std::string tablePath(const std::string& service) {
    const std::string folder = KQRoot::resolve("/var/db/backgroundtasks");
    KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
    auto path = KQRoot::joinConfined(folder, service + ".plist");
    return path ? *path : std::string();
}

// A missing file is the ordinary first start and gives an empty table silently; content that is
// not a dictionary is logged and also gives an empty one.
KQDictionary readTable(const std::string& path) {
    if (path.empty()) return {};
    if (!KQFileManager::defaultManager()->fileExistsAtPath(path)) return {};
    KQValue decoded = KQPlist::read(path);
    if (!decoded.isDictionary()) {
        KQLogError(logHandle(), "Unreadable job table %{public}@; starting empty", path);
        return {};
    }
    return decoded.dictionaryValue();
}

// The caller holds the state mutex, which keeps the jobs still while they are written. The whole
// table is written each time. A failure is only logged, so memory stays ahead of the disk until a
// later write succeeds.
void writeTableLocked(const Service& s) {
    if (s.path.empty()) return;
    if (!KQPlist::write(KQValue(s.jobs), s.path)) {
        KQLogError(logHandle(), "Could not write job table %{public}@", s.path);
    }
}

// Registering and unregistering must build the same string, or a removed job would keep its
// activity. Service "a.b" with job "sync" gives "a.b.job.sync".
std::string activityIdentifier(const std::string& service, const std::string& name) {
    return service + ".job." + name;
}

// A missing entry, or one without a finite number, counts as 0. The callers rely on this: a
// required time or battery level of 0 asks for nothing, and a start date of 0 has long passed.
double number(const KQDictionary& job, const char* key) {
    auto v = job.get(key).finiteNumberValue();
    return v ? *v : 0;
}

void attempt(const std::string& service, const std::string& name);

void scheduleActivity(const std::string& service, const std::string& name, const KQDictionary& job) {
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    const double wait = job.contains(KQBackgroundJobStartDateKey) ? number(job, KQBackgroundJobStartDateKey) - now : 0;
    // Rounded up so that the whole-second delay does not end before the start date: a start 90.2
    // seconds ahead gives 91. A start in the past, or none, gives 0.
    const int64_t delay = wait > 0 ? static_cast<int64_t>(std::ceil(wait)) : 0;
    KQActivityScheduler::registerActivity(
        activityIdentifier(service, name), {{KQActivityDelayKey, delay}, {KQActivityAllowBatteryKey, true}},
        [service, name](const KQActivityRef& activity) {
            // Other state changes of the activity reach this handler too and must not start the
            // job.
            if (activity->state() != KQActivityState::Run) return;
            // Called before the lock below is taken, since attempt locks the same mutex and a
            // std::mutex cannot be locked twice by one thread.
            attempt(service, name);
            std::shared_ptr<Service> s;
            {
                std::lock_guard<std::mutex> lock(state().mutex);
                auto it = state().services.find(service);
                // A job that attempt has just handed over may still be in the table while its
                // handler runs, so the mark is checked as well; without that, a job already on its
                // way would be deferred.
                if (it != state().services.end() && it->second->jobs.contains(name) && !it->second->handedOver.count(name))
                    s = it->second;
            }
            // Still there: its conditions do not hold yet.
            if (s) activity->setState(KQActivityState::Defer);
        });
}

// Marks the conditions in `job`; false while it must wait for them.
bool evaluate(KQDictionary& job, const KQBackgroundConditions& c) {
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    // A condition the job does not ask for counts as satisfied, here and in the three tests below.
    const bool network = !job.get(KQBackgroundJobNetworkRequiredKey).boolValue() || c.network;
    const bool screen = number(job, KQBackgroundJobScreenBlankedTimeKey) <= 0 || c.screenBlanked;
    const bool plugged = number(job, KQBackgroundJobPluggedInTimeKey) <= 0 || c.pluggedIn;
    const bool battery = c.batteryLevel >= number(job, KQBackgroundJobBatteryLevelKey);
    const bool met = network && screen && plugged && battery;
    const bool expired = job.contains(KQBackgroundJobEndDateKey) && now >= number(job, KQBackgroundJobEndDateKey);
    // Once the end date is reached the job is let through even with conditions unmet, so it cannot
    // wait forever.
    if (!met && !expired) return false;
    job.set(KQBackgroundJobNetworkMetKey, network);
    job.set(KQBackgroundJobScreenBlankedMetKey, screen);
    job.set(KQBackgroundJobPluggedInMetKey, plugged);
    job.set(KQBackgroundJobBatteryLevelMetKey, battery);
    // Lateness alone does not mark a job expired. With a required battery level of 50 and the end
    // date passed, a level of 30 gives expired true and battery false, while a level of 80 gives
    // expired false and battery true.
    job.set(KQBackgroundJobExpiredKey, expired && !met);
    job.set(KQBackgroundJobStatusKey, met ? KQBackgroundJobStatusSatisfied : int64_t{3});
    return true;
}

// `taken` runs once the handler has returned.
void handOver(const std::shared_ptr<Service>& s, const std::string& name, const KQValue& job,
              std::function<void()> taken = {}) {
    // The block holds its own copy of the handler and so does not depend on the service. It runs
    // without the state mutex, which lets a handler add or remove jobs itself.
    auto handler = s->handler;
    s->queue->async([handler, name, job, taken = std::move(taken)] {
        handler(name, job);
        if (taken) taken();
    });
}

// The handler has taken the job: it leaves the table, unless it was added
// again meanwhile or the service has ended since.
void tookOver(const std::string& service, const std::shared_ptr<Service>& s, const std::string& name) {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().services.find(service);
    // Erasing the mark doubles as the test: addJob and removeJob clear it, so finding none means
    // the table entry is no longer the one that was handled and must stay as it is.
    if (it == state().services.end() || it->second != s || !s->handedOver.erase(name)) return;
    s->jobs.remove(name);
    writeTableLocked(*s);
}

// Does not look at the start date; callers come here only once it has passed, through the
// activity's delay or the filter in setConditions.
void attempt(const std::string& service, const std::string& name) {
    std::shared_ptr<Service> s;
    KQDictionary job;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        auto it = state().services.find(service);
        if (it == state().services.end()) return;
        s = it->second;
        KQValue held = s->jobs.get(name);
        // The activity and setConditions can both try the same job. Testing the mark and setting
        // it under one lock lets just one of them hand it over.
        if (!held.isDictionary() || s->handedOver.count(name)) return;
        job = held.dictionaryValue();
        if (!evaluate(job, state().conditions)) return;
        // A job runs once: it leaves the table once its handler has taken it.
        s->handedOver.insert(name);
    }
    KQActivityScheduler::unregister(activityIdentifier(service, name));
    KQLogInfo(logHandle(), "Job %{public}@ of %{public}@ is due", name, service);
    // The callback holds the service pointer so that tookOver can recognise it after a reset and a
    // new initialize.
    handOver(s, name, KQValue(job), [service, s, name] { tookOver(service, s, name); });
}

std::shared_ptr<Service> serviceNamed(const std::string& service) {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().services.find(service);
    return it == state().services.end() ? nullptr : it->second;
}

}  // namespace

bool KQBackgroundTaskScheduler::initialize(const std::string& serviceIdentifier, KQQueueRef queue,
                                           JobHandler handler) {
    // A "/" would make the identifier a path of several parts instead of one file name in the
    // table folder.
    if (serviceIdentifier.empty() || serviceIdentifier.find('/') != std::string::npos || !handler) return false;
    auto s = std::make_shared<Service>();
    s->queue = queue ? std::move(queue) : KQQueue::main();
    s->handler = std::move(handler);
    s->path = tablePath(serviceIdentifier);
    if (s->path.empty()) return false;
    s->jobs = readTable(s->path);
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Tested under the same lock as the insertion, so of two concurrent calls for one service
        // only one succeeds and the other leaves the first one's entry untouched.
        if (state().services.count(serviceIdentifier)) return false;
        state().services[serviceIdentifier] = s;
    }
    // Comes after the service is in the map: an activity that runs at once looks the service up
    // there and would otherwise find nothing to do.
    for (const auto& [name, job] : s->jobs) {
        if (name.isString() && job.isDictionary()) scheduleActivity(serviceIdentifier, name.stringValue(), job.dictionaryValue());
    }
    return true;
}

void KQBackgroundTaskScheduler::addJob(const std::string& serviceIdentifier, const std::string& name,
                                       const KQDictionary& job) {
    auto s = serviceNamed(serviceIdentifier);
    if (!s || name.empty()) return;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        s->jobs.set(name, job);
        s->handedOver.erase(name);  // the new job replaces the one being handled
        writeTableLocked(*s);
    }
    // Follows the table change, because the activity's handler takes the job from the table and
    // not from this call.
    scheduleActivity(serviceIdentifier, name, job);
}

void KQBackgroundTaskScheduler::removeJob(const std::string& serviceIdentifier, const std::string& name) {
    auto s = serviceNamed(serviceIdentifier);
    if (!s) return;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Cleared first, so that a handler still running for this job finds no mark when it
        // returns and changes nothing.
        s->handedOver.erase(name);
        if (!s->jobs.contains(name)) return;
        s->jobs.remove(name);
        writeTableLocked(*s);
    }
    KQActivityScheduler::unregister(activityIdentifier(serviceIdentifier, name));
}

KQValue KQBackgroundTaskScheduler::copyJob(const std::string& serviceIdentifier, const std::string& name) {
    auto s = serviceNamed(serviceIdentifier);
    if (!s) return {};
    std::lock_guard<std::mutex> lock(state().mutex);
    // A handed-over job reads as nil here, although persistedJobs still shows it until its handler
    // has returned.
    return s->handedOver.count(name) ? KQValue() : s->jobs.get(name);
}

KQDictionary KQBackgroundTaskScheduler::copyAllJobs(const std::string& serviceIdentifier) {
    auto s = serviceNamed(serviceIdentifier);
    if (!s) return {};
    std::lock_guard<std::mutex> lock(state().mutex);
    KQDictionary jobs = s->jobs;
    for (const auto& name : s->handedOver) jobs.remove(name);
    return jobs;
}

void KQBackgroundTaskTesting::setConditions(const KQBackgroundConditions& conditions) {
    // The names are gathered under the lock and tried after its release, since attempt takes that
    // lock itself. A job that goes away in between is simply not found.
    std::vector<std::pair<std::string, std::string>> waiting;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().conditions = conditions;
        const double now = KQDate::now().timeIntervalSinceReferenceDate();
        for (const auto& [service, s] : state().services) {
            for (const auto& [name, job] : s->jobs) {
                if (number(job.dictionaryValue(), KQBackgroundJobStartDateKey) <= now) {
                    waiting.emplace_back(service, name.stringValue());
                }
            }
        }
    }
    for (const auto& [service, name] : waiting) attempt(service, name);
}

void KQBackgroundTaskTesting::deliverJob(const std::string& serviceIdentifier, const std::string& name,
                                         const KQValue& job) {
    // Passes no completion callback, so the service's table and marks stay as they are.
    if (auto s = serviceNamed(serviceIdentifier)) handOver(s, name, job);
}

KQDictionary KQBackgroundTaskTesting::persistedJobs(const std::string& serviceIdentifier) {
    const std::string path = tablePath(serviceIdentifier);
    return readTable(path);
}

void KQBackgroundTaskTesting::reset() {
    // Declared before the lock and so destroyed after it is released: handlers and whatever they
    // captured are then torn down without the mutex held.
    std::map<std::string, std::shared_ptr<Service>> dropped;
    std::lock_guard<std::mutex> lock(state().mutex);
    dropped.swap(state().services);
    state().conditions = {};
}
