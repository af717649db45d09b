#pragma once

// The background-task facility the remote administration's scheduled work
// runs on, as four calls: register a client's handler on a queue, schedule a
// task under (client, identifier), remove it, read it back. The base keeps
// the tasks in memory and never delivers them by itself (`deliver` does, for
// tests); the agent process runs on QAFRemoteAdminBackgroundTaskFacility.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/dispatch/KQQueue.h"

struct QAFRemoteAdminTask {
    KQDate startDate;
    bool endDateForMaximumWindow = true;  // the facility's longest window after the start
    bool networkRequired = true;
    bool cellularAllowed = true;
    double requiredPluggedInSeconds = 0;
    // Set by the facility when it delivers the task.
    bool networkSatisfied = true;
};

using QAFRemoteAdminTaskHandler = std::function<void(const std::string& identifier, const QAFRemoteAdminTask& task)>;

class QAFRemoteAdminTaskFacility {
public:
    virtual ~QAFRemoteAdminTaskFacility() = default;
    virtual void registerClient(const std::string& client, KQQueueRef queue, QAFRemoteAdminTaskHandler handler);
    virtual void addTask(const std::string& client, const std::string& identifier, const QAFRemoteAdminTask& task);
    virtual void removeTask(const std::string& client, const std::string& identifier);
    virtual std::optional<QAFRemoteAdminTask> copyTask(const std::string& client, const std::string& identifier);
    // Runs the client's handler for one scheduled task on its queue, and forgets the task.
    bool deliver(const std::string& client, const std::string& identifier, bool networkSatisfied = true);

    static std::shared_ptr<QAFRemoteAdminTaskFacility> shared();
    static void setShared(std::shared_ptr<QAFRemoteAdminTaskFacility> facility);

private:
    std::mutex mutex_;
    std::map<std::string, std::pair<KQQueueRef, QAFRemoteAdminTaskHandler>> clients_;
    std::map<std::pair<std::string, std::string>, QAFRemoteAdminTask> tasks_;
};

// The facility over the agent's background task service: tasks persist with
// the platform scheduler, and one that falls due starts the agent, which
// hears it once its client registers.
class QAFRemoteAdminBackgroundTaskFacility : public QAFRemoteAdminTaskFacility {
public:
    void registerClient(const std::string& client, KQQueueRef queue, QAFRemoteAdminTaskHandler handler) override;
    void addTask(const std::string& client, const std::string& identifier, const QAFRemoteAdminTask& task) override;
    void removeTask(const std::string& client, const std::string& identifier) override;
    std::optional<QAFRemoteAdminTask> copyTask(const std::string& client, const std::string& identifier) override;
};
