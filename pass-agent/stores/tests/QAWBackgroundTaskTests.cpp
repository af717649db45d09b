#include "pass-agent/stores/QAWBackgroundTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/kits/passes/QKPasses.h"
#include "platform/launch/KQBackgroundTaskScheduler.h"
#include "platform/launch/KQBackgroundTaskTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr const char* kClient = "QAWSetupReminders";

struct Opaque : KQObject {};

class BackgroundTaskTest : public KQTestEnvironment {
protected:
    void registerRecording(const std::string& client = kClient, KQQueueRef queue = nullptr) {
        QAWBackgroundTaskRegisterClient(client, std::move(queue), [this](const std::string& name, const QAWBackgroundTaskRef& task) {
            seen.push_back(name);
            onMain.push_back(KQQueue::main()->isCurrent() && KQQueue::current() == KQQueue::main());
            lastTask = task;
        });
    }
    static double now() { return KQDate::now().timeIntervalSinceReferenceDate(); }
    static QAWBackgroundTask taskIn(double seconds) {
        QAWBackgroundTask task;
        task.setStartDate(KQDate(now() + seconds));
        task.setEndDateForMaximumWindow();
        return task;
    }
    // As the platform scheduler hands a job over.
    static void arrive(const std::string& jobName, const KQValue& job) {
        KQBackgroundTaskTesting::deliverJob(QKServiceBundleIdentifier, jobName, job);
    }

    std::vector<std::string> seen;
    std::vector<bool> onMain;
    QAWBackgroundTaskRef lastTask;
};

TEST_F(BackgroundTaskTest, JobArrivingBeforeRegistrationIsDeliveredOnceAtRegistrationOnTheMainQueue) {
    QAWBackgroundTaskRegisterClient("Other", nullptr, [](const std::string&, const QAWBackgroundTaskRef&) {});
    arrive("QAWSetupReminders###companion-A", KQDictionary{{KQBackgroundJobStatusKey, int64_t{2}}});
    runUntilIdle();
    EXPECT_TRUE(seen.empty());
    registerRecording();
    runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"companion-A"});
    EXPECT_EQ(onMain, std::vector<bool>{true});
    ASSERT_TRUE(lastTask);
    EXPECT_TRUE(lastTask->taskSatisfied());
    // Gone from the pending table: registering again delivers nothing.
    registerRecording();
    runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(BackgroundTaskTest, BadJobsAreLoggedAndDropped) {
    registerRecording();
    struct Case {
        const char* jobName;
        KQValue job;
        const char* logged;  // nullptr: delivered
    };
    const std::vector<Case> cases = {
        {"QAWSetupReminders", KQDictionary{}, "Unable to retrieve client and task names from job name QAWSetupReminders"},
        {"###task", KQDictionary{}, "Unable to retrieve client and task names from job name ###task"},
        {"QAWSetupReminders###", KQDictionary{}, "Unable to retrieve client and task names"},
        {"QAWSetupReminders###x", KQValue("not a job"), "QAWBackgroundTask initialized with non-dictionary job. Returning nil."},
        {"QAWSetupReminders###bad", KQDictionary{{KQBackgroundJobStatusKey, int64_t{1}}}, "Invalid task; not delivering."},
        {"QAWSetupReminders###a###b", KQDictionary{{KQBackgroundJobStatusKey, int64_t{3}}}, nullptr},
        {"QAWSetupReminders###none", KQValue(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobName);
        seen.clear();
        arrive(c.jobName, c.job);
        runUntilIdle();
        if (c.logged) {
            EXPECT_TRUE(seen.empty());
            EXPECT_TRUE(log().contains(c.logged));
        } else {
            EXPECT_EQ(seen.size(), 1u);
        }
    }
    EXPECT_TRUE(log().contains("Unable to create QAWBackgroundTask from job QAWSetupReminders###x"));
    // The task name keeps everything after the first separator.
    EXPECT_EQ(seen.back(), "none");
    seen.clear();
    arrive("QAWSetupReminders###a###b", KQDictionary{});
    runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"a###b"});
}

TEST_F(BackgroundTaskTest, TasksAreFiledUnderTheClientAndRunWhenDueOnTheClientQueue) {
    auto queue = KQQueue::serial("com.test.client");
    QAWBackgroundTaskRegisterClient(kClient, queue, [&](const std::string& name, const QAWBackgroundTaskRef&) {
        seen.push_back(name);
        onMain.push_back(queue->isCurrent());
    });
    QAWBackgroundTaskAddTask(kClient, "watch-A", taskIn(60));
    QAWBackgroundTaskAddTask(kClient, "2nd-watch-A", taskIn(300));
    QAWBackgroundTaskAddTask("Other", "watch-A", taskIn(60));
    EXPECT_TRUE(KQBackgroundTaskTesting::persistedJobs(QKServiceBundleIdentifier).contains("QAWSetupReminders###watch-A"));
    auto all = QAWBackgroundTaskCopyAllTasks(kClient);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all.count("watch-A") && all.count("2nd-watch-A"));
    ASSERT_TRUE(QAWBackgroundTaskCopyTask(kClient, "watch-A"));
    EXPECT_FALSE(QAWBackgroundTaskCopyTask(kClient, "missing"));
    QAWBackgroundTaskRemoveTask(kClient, "2nd-watch-A");
    advance(300);
    EXPECT_EQ(seen, std::vector<std::string>{"watch-A"});
    EXPECT_EQ(onMain, std::vector<bool>{true});
    EXPECT_FALSE(QAWBackgroundTaskCopyTask(kClient, "watch-A"));
}

TEST_F(BackgroundTaskTest, AfterUnregistrationJobsStayScheduledAndArrivalsAreHeld) {
    registerRecording();
    QAWBackgroundTaskAddTask(kClient, "companion-B", taskIn(10));
    QAWBackgroundTaskUnregisterClient(kClient);
    EXPECT_TRUE(QAWBackgroundTaskCopyTask(kClient, "companion-B"));
    advance(10);
    EXPECT_TRUE(seen.empty());
    registerRecording();
    runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"companion-B"});
}

TEST_F(BackgroundTaskTest, WindowRulesKeepEveryWindowWithin35DaysOfNow) {
    const double day35 = 3024000;
    EXPECT_DOUBLE_EQ(QAWBackgroundTask::maximumLegalStartDate().timeIntervalSinceReferenceDate(), now() + day35 - 60);
    EXPECT_TRUE(QAWBackgroundTask::isLegalStartDate(QAWBackgroundTask::maximumLegalStartDate()));
    EXPECT_TRUE(QAWBackgroundTask::isLegalStartDate(KQDate(now() - 1e6)));
    EXPECT_FALSE(QAWBackgroundTask::isLegalStartDate(KQDate(now() + day35)));

    QAWBackgroundTask latest;
    latest.setStartDate(QAWBackgroundTask::maximumLegalStartDate());
    latest.setEndDateForMaximumWindow();
    EXPECT_DOUBLE_EQ(latest.endDate()->timeIntervalSinceReferenceDate(), now() + day35);
    QAWBackgroundTask past;
    past.setStartDate(KQDate(now() - 100));
    past.setEndDateForMaximumWindow();
    EXPECT_DOUBLE_EQ(past.endDate()->timeIntervalSinceReferenceDate(), now() - 100 + day35);
}

TEST_F(BackgroundTaskTest, PropertiesReadAndWriteTheirJobEntries) {
    QAWBackgroundTask task;
    EXPECT_FALSE(task.optimizeNetworkPower());
    task.setOptimizeNetworkPower(false);
    EXPECT_EQ(task._job().get(KQBackgroundJobPowerLevelKey).integerValue(), 1);
    EXPECT_FALSE(task.optimizeNetworkPower());
    task.setOptimizeNetworkPower(true);
    EXPECT_EQ(task._job().get(KQBackgroundJobPowerLevelKey).integerValue(), 2);
    EXPECT_TRUE(task.optimizeNetworkPower());

    EXPECT_TRUE(task.userContext().isNil());
    task.setUserContext(KQDictionary{{"reason", "check"}});
    task.setUserContext(KQValue(std::make_shared<Opaque>()));  // not a property-list value: kept out
    EXPECT_EQ(task.userContext().dictionaryValue().get("reason").stringValue(), "check");

    task.setNetworkRequired(true);
    task.setCellularAllowed(true);
    task.setRequiredPluggedInTime(5);
    EXPECT_TRUE(task.networkRequired() && task.cellularAllowed());
    EXPECT_DOUBLE_EQ(task.requiredPluggedInTime(), 5);
    EXPECT_TRUE(task.taskValid());
    EXPECT_FALSE(task.taskSatisfied());

    task.setStartDate(KQDate(0));
    const std::string text = task.description();
    EXPECT_EQ(text.rfind("[Start date: ", 0), 0u);
    EXPECT_NE(text.find(", end date: (null), network required: YES]"), std::string::npos);
}

}  // namespace
