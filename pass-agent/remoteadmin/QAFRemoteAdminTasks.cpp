#include "pass-agent/remoteadmin/QAFRemoteAdminTasks.h"

#include "pass-agent/stores/QAWBackgroundTask.h"

namespace {

std::mutex& sharedMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::shared_ptr<QAFRemoteAdminTaskFacility>& sharedFacility() {
    static auto* f = new std::shared_ptr<QAFRemoteAdminTaskFacility>;
    return *f;
}

QAFRemoteAdminTask taskFromBackgroundTask(const QAWBackgroundTask& from) {
    QAFRemoteAdminTask task;
    task.startDate = from.startDate().value_or(KQDate::now());
    task.endDateForMaximumWindow = from.endDate().has_value();
    task.networkRequired = from.networkRequired();
    task.cellularAllowed = from.cellularAllowed();
    task.requiredPluggedInSeconds = from.requiredPluggedInTime();
    task.networkSatisfied = from.networkSatisfied();
    return task;
}

}  // namespace

void QAFRemoteAdminTaskFacility::registerClient(const std::string& client, KQQueueRef queue,
                                                QAFRemoteAdminTaskHandler handler) {
    std::lock_guard lock(mutex_);
    clients_[client] = {std::move(queue), std::move(handler)};
}

void QAFRemoteAdminTaskFacility::addTask(const std::string& client, const std::string& identifier,
                                         const QAFRemoteAdminTask& task) {
    std::lock_guard lock(mutex_);
    tasks_[{client, identifier}] = task;
}

void QAFRemoteAdminTaskFacility::removeTask(const std::string& client, const std::string& identifier) {
    std::lock_guard lock(mutex_);
    tasks_.erase({client, identifier});
}

std::optional<QAFRemoteAdminTask> QAFRemoteAdminTaskFacility::copyTask(const std::string& client,
                                                                      const std::string& identifier) {
    std::lock_guard lock(mutex_);
    auto it = tasks_.find({client, identifier});
    if (it == tasks_.end()) return std::nullopt;
    return it->second;
}

bool QAFRemoteAdminTaskFacility::deliver(const std::string& client, const std::string& identifier, bool networkSatisfied) {
    std::pair<KQQueueRef, QAFRemoteAdminTaskHandler> target;
    QAFRemoteAdminTask task;
    {
        std::lock_guard lock(mutex_);
        auto c = clients_.find(client);
        auto t = tasks_.find({client, identifier});
        if (c == clients_.end() || t == tasks_.end()) return false;
        target = c->second;
        task = t->second;
        tasks_.erase(t);
    }
    task.networkSatisfied = networkSatisfied;
    target.first->async([handler = target.second, identifier, task] { handler(identifier, task); });
    return true;
}

std::shared_ptr<QAFRemoteAdminTaskFacility> QAFRemoteAdminTaskFacility::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedFacility()) sharedFacility() = std::make_shared<QAFRemoteAdminTaskFacility>();
    return sharedFacility();
}

void QAFRemoteAdminTaskFacility::setShared(std::shared_ptr<QAFRemoteAdminTaskFacility> facility) {
    std::lock_guard lock(sharedMutex());
    sharedFacility() = std::move(facility);
}

void QAFRemoteAdminBackgroundTaskFacility::registerClient(const std::string& client, KQQueueRef queue,
                                                          QAFRemoteAdminTaskHandler handler) {
    QAWBackgroundTaskRegisterClient(client, std::move(queue),
                                    [handler = std::move(handler)](const std::string& name, const QAWBackgroundTaskRef& task) {
                                        if (handler && task) handler(name, taskFromBackgroundTask(*task));
                                    });
}

void QAFRemoteAdminBackgroundTaskFacility::addTask(const std::string& client, const std::string& identifier,
                                                   const QAFRemoteAdminTask& task) {
    QAWBackgroundTask job;
    job.setStartDate(task.startDate);
    if (task.endDateForMaximumWindow) job.setEndDateForMaximumWindow();
    job.setNetworkRequired(task.networkRequired);
    job.setCellularAllowed(task.cellularAllowed);
    if (task.requiredPluggedInSeconds > 0) job.setRequiredPluggedInTime(task.requiredPluggedInSeconds);
    QAWBackgroundTaskAddTask(client, identifier, job);
}

void QAFRemoteAdminBackgroundTaskFacility::removeTask(const std::string& client, const std::string& identifier) {
    QAWBackgroundTaskRemoveTask(client, identifier);
}

std::optional<QAFRemoteAdminTask> QAFRemoteAdminBackgroundTaskFacility::copyTask(const std::string& client,
                                                                                const std::string& identifier) {
    auto task = QAWBackgroundTaskCopyTask(client, identifier);
    if (!task) return std::nullopt;
    return taskFromBackgroundTask(*task);
}
