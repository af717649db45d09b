#include "pass-agent/remoteadmin/QAFRemoteAdminTasks.h"

namespace {

std::mutex& sharedMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::shared_ptr<QAFRemoteAdminTaskFacility>& sharedFacility() {
    static auto* f = new std::shared_ptr<QAFRemoteAdminTaskFacility>;
    return *f;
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
