#pragma once

// The agent's layer over the platform's background task scheduler: a task
// wraps one job dictionary; named clients register a queue and a handler;
// jobs are filed as "<client>###<task>". Jobs that fall due while their
// client is not registered are held and delivered at its registration.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

class QAWBackgroundTask;
using QAWBackgroundTaskRef = std::shared_ptr<QAWBackgroundTask>;

class QAWBackgroundTask {
public:
    // Longest window the scheduler accepts: 35 days.
    static constexpr double kMaximumWindow = 3024000;

    // A task with a new, empty job.
    QAWBackgroundTask() = default;
    // nullptr, logged, for a job that is not a dictionary; nil gives an empty job.
    static QAWBackgroundTaskRef _taskWithJob(const KQValue& job);
    const KQDictionary& _job() const { return job_; }
    std::string description() const;

    std::optional<KQDate> startDate() const;
    std::optional<KQDate> endDate() const;
    bool adjustDates() const;
    bool networkRequired() const;
    bool cellularAllowed() const;
    bool allowedDuringVoiceCall() const;
    bool allowedDuringRoaming() const;
    bool optimizeNetworkPower() const;
    double requiredScreenBlankedTime() const;
    double requiredPluggedInTime() const;
    double requiredBatteryLevel() const;
    // Nil when absent.
    KQValue userContext() const;

    void setStartDate(KQDate date);
    void setEndDate(KQDate date);
    void setAdjustDates(bool adjust);
    void setNetworkRequired(bool required);
    void setCellularAllowed(bool allowed);
    void setAllowedDuringVoiceCall(bool allowed);
    void setAllowedDuringRoaming(bool allowed);
    void setOptimizeNetworkPower(bool optimize);
    void setRequiredScreenBlankedTime(double seconds);
    void setRequiredPluggedInTime(double seconds);
    void setRequiredBatteryLevel(double level);
    // A value that is not a property-list value is not written.
    void setUserContext(const KQValue& context);
    // End = min(start + 35 days, now + 35 days); set the start first.
    void setEndDateForMaximumWindow();

    bool taskValid() const;
    bool taskSatisfied() const;
    bool taskExpired() const;
    bool networkSatisfied() const;
    bool screenBlankedSatisfied() const;
    bool pluggedInSatisfied() const;
    bool batteryLevelSatisfied() const;

    // Less than 35 days from now; past dates are legal.
    static bool isLegalStartDate(KQDate date);
    // Now + 35 days - 60 s.
    static KQDate maximumLegalStartDate();

private:
    explicit QAWBackgroundTask(KQDictionary job) : job_(std::move(job)) {}
    KQDictionary job_;
};

using QAWBackgroundTaskHandler = std::function<void(const std::string& taskName, const QAWBackgroundTaskRef& task)>;

class QAWBackgroundTaskClient {
public:
    // No queue: the main queue.
    QAWBackgroundTaskClient(KQQueueRef queue, QAWBackgroundTaskHandler handler);
    // Calls the handler asynchronously on the client's queue.
    void deliverTask(const QAWBackgroundTaskRef& task, const std::string& taskName) const;

private:
    KQQueueRef clientQueue_;
    QAWBackgroundTaskHandler taskHandler_;
};

// Never call these from a task handler running on the service queue; handlers
// run on their client's queue, so calling from there is fine.
void QAWBackgroundTaskRegisterClient(const std::string& clientName, KQQueueRef queue, QAWBackgroundTaskHandler handler);
void QAWBackgroundTaskUnregisterClient(const std::string& clientName);
void QAWBackgroundTaskAddTask(const std::string& clientName, const std::string& taskName, const QAWBackgroundTask& task);
void QAWBackgroundTaskRemoveTask(const std::string& clientName, const std::string& taskName);
QAWBackgroundTaskRef QAWBackgroundTaskCopyTask(const std::string& clientName, const std::string& taskName);
std::map<std::string, QAWBackgroundTaskRef> QAWBackgroundTaskCopyAllTasks(const std::string& clientName);
