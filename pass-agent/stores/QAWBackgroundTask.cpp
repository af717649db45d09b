#include "pass-agent/stores/QAWBackgroundTask.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QKPasses.h"
#include "platform/launch/KQBackgroundTaskScheduler.h"

namespace {

constexpr const char* kSeparator = "###";

bool isPropertyListValue(const KQValue& v) {
    switch (v.kind()) {
        case KQValue::Kind::Bool:
        case KQValue::Kind::Int:
        case KQValue::Kind::UInt:
        case KQValue::Kind::Double:
        case KQValue::Kind::String:
        case KQValue::Kind::Data:
        case KQValue::Kind::Date:
            return true;
        case KQValue::Kind::Array:
            for (size_t i = 0; i < v.arrayValue().count(); i++) {
                if (!isPropertyListValue(v.arrayValue().get(i))) return false;
            }
            return true;
        case KQValue::Kind::Dictionary:
            for (const auto& [key, value] : v.dictionaryValue()) {
                if (!key.isString() || !isPropertyListValue(value)) return false;
            }
            return true;
        default:
            return false;
    }
}

std::optional<KQDate> dateEntry(const KQDictionary& job, const char* key) {
    auto seconds = job.get(key).finiteNumberValue();
    if (!seconds) return std::nullopt;
    return KQDate(*seconds);
}

std::string dateText(const std::optional<KQDate>& date) {
    return date ? KQValue(*date).description() : std::string("(null)");
}

// The client and task names of a job name, split at the first separator.
std::optional<std::pair<std::string, std::string>> splitJobName(const std::string& jobName) {
    const size_t at = jobName.find(kSeparator);
    if (at == std::string::npos || at == 0) return std::nullopt;
    std::string task = jobName.substr(at + 3);
    if (task.empty()) return std::nullopt;
    return std::make_pair(jobName.substr(0, at), std::move(task));
}

std::string jobName(const std::string& client, const std::string& task) { return client + kSeparator + task; }

struct Service {
    std::once_flag once;
    KQQueueRef queue;
    // Only touched on the service queue.
    std::map<std::string, std::shared_ptr<QAWBackgroundTaskClient>> clients;
    std::map<std::string, std::map<std::string, QAWBackgroundTaskRef>> pending;
};

Service*& serviceSlot() {
    static Service* s = [] {
        kq::detail::addTestResetHook([] {
            delete serviceSlot();
            serviceSlot() = new Service();
        });
        return new Service();
    }();
    return s;
}

void jobArrived(const std::string& name, const KQValue& job) {
    Service& s = *serviceSlot();
    auto task = QAWBackgroundTask::_taskWithJob(job);
    if (!task) {
        QAFError(QAFLogGeneral(), "Unable to create QAWBackgroundTask from job %{public}s", name);
        return;
    }
    auto names = splitJobName(name);
    if (!names) {
        QAFError(QAFLogGeneral(), "Unable to retrieve client and task names from job name %{public}s", name);
        return;
    }
    const auto& [client, taskName] = *names;
    if (!task->taskValid()) {
        QAFError(QAFLogGeneral(), "Invalid task; not delivering. Please file a Vudavi snagbook. Client: %{public}@, Task: %{public}@ %{public}@",
                 client, taskName, task->description());
        return;
    }
    auto it = s.clients.find(client);
    if (it != s.clients.end()) {
        it->second->deliverTask(task, taskName);
    } else {
        s.pending[client][taskName] = task;
    }
}

Service& service() {
    Service& s = *serviceSlot();
    std::call_once(s.once, [&s] {
        s.queue = KQQueue::serial("background-task-queue");
        KQBackgroundTaskScheduler::initialize(QKServiceBundleIdentifier, s.queue, jobArrived);
    });
    return s;
}

KQQueueRef serviceQueue() { return service().queue; }

}  // namespace

QAWBackgroundTaskRef QAWBackgroundTask::_taskWithJob(const KQValue& job) {
    if (job.isNil()) return QAWBackgroundTaskRef(new QAWBackgroundTask());
    if (!job.isDictionary()) {
        QAFError(QAFLogGeneral(), "QAWBackgroundTask initialized with non-dictionary job. Returning nil.");
        return nullptr;
    }
    return QAWBackgroundTaskRef(new QAWBackgroundTask(job.dictionaryValue()));
}

std::string QAWBackgroundTask::description() const {
    return "[Start date: " + dateText(startDate()) + ", end date: " + dateText(endDate()) +
           ", network required: " + (networkRequired() ? "YES" : "NO") + "]";
}

std::optional<KQDate> QAWBackgroundTask::startDate() const { return dateEntry(job_, KQBackgroundJobStartDateKey); }
std::optional<KQDate> QAWBackgroundTask::endDate() const { return dateEntry(job_, KQBackgroundJobEndDateKey); }
bool QAWBackgroundTask::adjustDates() const { return job_.get(KQBackgroundJobAdjustDatesKey).boolValue(); }
bool QAWBackgroundTask::networkRequired() const { return job_.get(KQBackgroundJobNetworkRequiredKey).boolValue(); }
bool QAWBackgroundTask::cellularAllowed() const { return job_.get(KQBackgroundJobCellularAllowedKey).boolValue(); }
bool QAWBackgroundTask::allowedDuringVoiceCall() const {
    return job_.get(KQBackgroundJobAllowedDuringVoiceCallKey).boolValue();
}
bool QAWBackgroundTask::allowedDuringRoaming() const {
    return job_.get(KQBackgroundJobAllowedDuringRoamingKey).boolValue();
}
bool QAWBackgroundTask::optimizeNetworkPower() const {
    KQValue level = job_.get(KQBackgroundJobPowerLevelKey);
    return level.isInteger() && level.integerValue() == 2;
}
double QAWBackgroundTask::requiredScreenBlankedTime() const {
    return job_.get(KQBackgroundJobScreenBlankedTimeKey).doubleValue();
}
double QAWBackgroundTask::requiredPluggedInTime() const { return job_.get(KQBackgroundJobPluggedInTimeKey).doubleValue(); }
double QAWBackgroundTask::requiredBatteryLevel() const { return job_.get(KQBackgroundJobBatteryLevelKey).doubleValue(); }
KQValue QAWBackgroundTask::userContext() const { return job_.get(KQBackgroundJobUserContextKey); }

void QAWBackgroundTask::setStartDate(KQDate date) {
    job_.set(KQBackgroundJobStartDateKey, date.timeIntervalSinceReferenceDate());
}
void QAWBackgroundTask::setEndDate(KQDate date) {
    job_.set(KQBackgroundJobEndDateKey, date.timeIntervalSinceReferenceDate());
}
void QAWBackgroundTask::setAdjustDates(bool adjust) { job_.set(KQBackgroundJobAdjustDatesKey, adjust); }
void QAWBackgroundTask::setNetworkRequired(bool required) { job_.set(KQBackgroundJobNetworkRequiredKey, required); }
void QAWBackgroundTask::setCellularAllowed(bool allowed) { job_.set(KQBackgroundJobCellularAllowedKey, allowed); }
void QAWBackgroundTask::setAllowedDuringVoiceCall(bool allowed) {
    job_.set(KQBackgroundJobAllowedDuringVoiceCallKey, allowed);
}
void QAWBackgroundTask::setAllowedDuringRoaming(bool allowed) {
    job_.set(KQBackgroundJobAllowedDuringRoamingKey, allowed);
}
void QAWBackgroundTask::setOptimizeNetworkPower(bool optimize) {
    job_.set(KQBackgroundJobPowerLevelKey, int64_t{optimize ? 2 : 1});
}
void QAWBackgroundTask::setRequiredScreenBlankedTime(double seconds) {
    job_.set(KQBackgroundJobScreenBlankedTimeKey, seconds);
}
void QAWBackgroundTask::setRequiredPluggedInTime(double seconds) { job_.set(KQBackgroundJobPluggedInTimeKey, seconds); }
void QAWBackgroundTask::setRequiredBatteryLevel(double level) { job_.set(KQBackgroundJobBatteryLevelKey, level); }
void QAWBackgroundTask::setUserContext(const KQValue& context) {
    if (isPropertyListValue(context)) job_.set(KQBackgroundJobUserContextKey, context);
}

void QAWBackgroundTask::setEndDateForMaximumWindow() {
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    auto start = startDate();
    const double fromStart = start ? start->timeIntervalSinceReferenceDate() + kMaximumWindow : now + kMaximumWindow;
    setEndDate(KQDate(std::min(fromStart, now + kMaximumWindow)));
}

bool QAWBackgroundTask::taskValid() const { return job_.get(KQBackgroundJobStatusKey).integerValue() != 1; }
bool QAWBackgroundTask::taskSatisfied() const { return job_.get(KQBackgroundJobStatusKey).integerValue() == 2; }
bool QAWBackgroundTask::taskExpired() const { return job_.get(KQBackgroundJobExpiredKey).boolValue(); }
bool QAWBackgroundTask::networkSatisfied() const { return job_.get(KQBackgroundJobNetworkMetKey).boolValue(); }
bool QAWBackgroundTask::screenBlankedSatisfied() const {
    return job_.get(KQBackgroundJobScreenBlankedMetKey).boolValue();
}
bool QAWBackgroundTask::pluggedInSatisfied() const { return job_.get(KQBackgroundJobPluggedInMetKey).boolValue(); }
bool QAWBackgroundTask::batteryLevelSatisfied() const {
    return job_.get(KQBackgroundJobBatteryLevelMetKey).boolValue();
}

bool QAWBackgroundTask::isLegalStartDate(KQDate date) {
    return date.timeIntervalSinceReferenceDate() - KQDate::now().timeIntervalSinceReferenceDate() < kMaximumWindow;
}

KQDate QAWBackgroundTask::maximumLegalStartDate() {
    return KQDate(KQDate::now().timeIntervalSinceReferenceDate() + kMaximumWindow - 60);
}

QAWBackgroundTaskClient::QAWBackgroundTaskClient(KQQueueRef queue, QAWBackgroundTaskHandler handler)
    : clientQueue_(queue ? std::move(queue) : KQQueue::main()), taskHandler_(std::move(handler)) {}

void QAWBackgroundTaskClient::deliverTask(const QAWBackgroundTaskRef& task, const std::string& taskName) const {
    if (!taskHandler_) return;
    auto handler = taskHandler_;
    clientQueue_->async([handler, task, taskName] { handler(taskName, task); });
}

void QAWBackgroundTaskRegisterClient(const std::string& clientName, KQQueueRef queue,
                                     QAWBackgroundTaskHandler handler) {
    Service& s = service();
    s.queue->sync([&] {
        auto client = std::make_shared<QAWBackgroundTaskClient>(std::move(queue), std::move(handler));
        s.clients[clientName] = client;
        auto held = s.pending.find(clientName);
        if (held == s.pending.end()) return;
        for (const auto& [taskName, task] : held->second) client->deliverTask(task, taskName);
        s.pending.erase(held);
    });
}

void QAWBackgroundTaskUnregisterClient(const std::string& clientName) {
    Service& s = service();
    s.queue->sync([&] { s.clients.erase(clientName); });
}

void QAWBackgroundTaskAddTask(const std::string& clientName, const std::string& taskName,
                              const QAWBackgroundTask& task) {
    serviceQueue()->sync(
        [&] { KQBackgroundTaskScheduler::addJob(QKServiceBundleIdentifier, jobName(clientName, taskName), task._job()); });
}

void QAWBackgroundTaskRemoveTask(const std::string& clientName, const std::string& taskName) {
    serviceQueue()->sync(
        [&] { KQBackgroundTaskScheduler::removeJob(QKServiceBundleIdentifier, jobName(clientName, taskName)); });
}

QAWBackgroundTaskRef QAWBackgroundTaskCopyTask(const std::string& clientName, const std::string& taskName) {
    QAWBackgroundTaskRef task;
    serviceQueue()->sync([&] {
        KQValue job = KQBackgroundTaskScheduler::copyJob(QKServiceBundleIdentifier, jobName(clientName, taskName));
        if (!job.isNil()) task = QAWBackgroundTask::_taskWithJob(job);
    });
    return task;
}

std::map<std::string, QAWBackgroundTaskRef> QAWBackgroundTaskCopyAllTasks(const std::string& clientName) {
    std::map<std::string, QAWBackgroundTaskRef> tasks;
    serviceQueue()->sync([&] {
        for (const auto& [name, job] : KQBackgroundTaskScheduler::copyAllJobs(QKServiceBundleIdentifier)) {
            auto names = splitJobName(name.stringValue());
            if (!names || names->first != clientName) continue;
            if (auto task = QAWBackgroundTask::_taskWithJob(job)) tasks[names->second] = task;
        }
    });
    return tasks;
}
