/*
 * Runs background jobs on the fixture's virtual clock and checks when they are delivered and what
 * the live and the persisted tables hold meanwhile. start() registers the service with a handler
 * that fills delivered and lastJob; a job is then added with a start date, and advance() moves the
 * clock to it. KQBackgroundTaskTesting::reset() plays the end of the process, after which the
 * service must be initialized again before its persisted jobs can run.
 */
#include "platform/launch/KQBackgroundTaskScheduler.h"

#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/launch/KQBackgroundTaskTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr const char* kService = "com.test.jobs";

class BackgroundTaskSchedulerTest : public KQTestEnvironment {
protected:
    void start() {
        // ASSERT_TRUE needs a void function and on failure leaves start() alone, so the calling
        // test goes on.
        ASSERT_TRUE(KQBackgroundTaskScheduler::initialize(kService, nullptr, [this](const std::string& name, const KQValue& job) {
            delivered.push_back(name);
            lastJob = job;
        }));
    }
    static double now() { return KQDate::now().timeIntervalSinceReferenceDate(); }
    // The start date is absolute and taken from the clock at the call: jobIn(10) after advance(20)
    // is due at 30, not at 10.
    static KQDictionary jobIn(double seconds) { return {{KQBackgroundJobStartDateKey, now() + seconds}}; }

    std::vector<std::string> delivered;
    KQValue lastJob;
};

TEST_F(BackgroundTaskSchedulerTest, DueJobIsDeliveredOnceOnVirtualTimeAndLeavesTheTable) {
    start();
    KQBackgroundTaskScheduler::addJob(kService, "a###one", jobIn(100));
    EXPECT_TRUE(KQBackgroundTaskScheduler::copyJob(kService, "a###one").isDictionary());
    EXPECT_TRUE(KQBackgroundTaskTesting::persistedJobs(kService).contains("a###one"));
    // 99 of the 100 seconds pass without a delivery, so the next second pins the due time exactly.
    advance(99);
    EXPECT_TRUE(delivered.empty());
    advance(1);
    EXPECT_EQ(delivered, std::vector<std::string>{"a###one"});
    EXPECT_EQ(lastJob.dictionaryValue().get(KQBackgroundJobStatusKey).integerValue(), KQBackgroundJobStatusSatisfied);
    EXPECT_FALSE(lastJob.dictionaryValue().get(KQBackgroundJobExpiredKey).boolValue());
    EXPECT_TRUE(KQBackgroundTaskScheduler::copyJob(kService, "a###one").isNil());
    EXPECT_TRUE(KQBackgroundTaskTesting::persistedJobs(kService).empty());
    // Another hour shows that a delivered job does not repeat.
    advance(3600);
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(BackgroundTaskSchedulerTest, JobsOutliveTheProcessAndRunAtTheNextStartWhenOverdue) {
    start();
    KQBackgroundTaskScheduler::addJob(kService, "late", jobIn(50));
    KQBackgroundTaskScheduler::addJob(kService, "later", jobIn(500));
    KQBackgroundTaskTesting::reset();  // the process ends
    // At 100 "late" is 50 seconds overdue, yet nothing runs, since no service is initialized.
    // After start() it runs at once, while "later" still has 400 seconds to go.
    advance(100);
    EXPECT_TRUE(delivered.empty());
    start();
    runUntilIdle();
    EXPECT_EQ(delivered, std::vector<std::string>{"late"});
    EXPECT_EQ(KQBackgroundTaskScheduler::copyAllJobs(kService).allKeys(), KQArray{"later"});
    advance(400);
    EXPECT_EQ(delivered, (std::vector<std::string>{"late", "later"}));
}

TEST_F(BackgroundTaskSchedulerTest, ADueJobStaysInTheTableUntilItsHandlerHasTakenIt) {
    auto handlers = KQQueue::serial("com.test.jobs.handler");
    // A suspended queue keeps the handler block waiting, which opens the gap between hand-over and
    // handling that this test looks into.
    handlers->suspend();  // the job is due, but its handler has not run
    ASSERT_TRUE(KQBackgroundTaskScheduler::initialize(kService, handlers, [](const std::string&, const KQValue&) {}));
    KQBackgroundTaskScheduler::addJob(kService, "due", jobIn(10));
    KQBackgroundTaskScheduler::addJob(kService, "again", jobIn(10));
    advance(10);
    EXPECT_TRUE(KQBackgroundTaskScheduler::copyAllJobs(kService).empty()) << "handed over, no longer the service's";
    // The live table is already empty here, but the persisted one must keep both jobs, or a
    // process that ended now would lose them.
    EXPECT_EQ(KQBackgroundTaskTesting::persistedJobs(kService).allKeys(), (KQArray{"again", "due"}));
    KQBackgroundTaskTesting::reset();  // the process ends before the handler runs
    // The blocks left from before the reset may run now, but they must not remove the persisted
    // jobs: the count stays 2.
    handlers->resume();
    runUntilIdle();
    EXPECT_EQ(KQBackgroundTaskTesting::persistedJobs(kService).count(), 2u);

    // The next start hands both over again; a handler that adds its job anew keeps that one.
    ASSERT_TRUE(KQBackgroundTaskScheduler::initialize(kService, nullptr, [this](const std::string& name, const KQValue&) {
        delivered.push_back(name);
        // The job is added again under the same name from inside its own handler, so clearing the
        // delivered job must not take the new one with it.
        if (name == "again") KQBackgroundTaskScheduler::addJob(kService, name, jobIn(500));
    }));
    runUntilIdle();
    EXPECT_EQ(delivered, (std::vector<std::string>{"again", "due"}));
    EXPECT_EQ(KQBackgroundTaskTesting::persistedJobs(kService).allKeys(), KQArray{"again"});
    EXPECT_TRUE(KQBackgroundTaskScheduler::copyJob(kService, "again").isDictionary());
    advance(500);
    // Two deliveries from the restart and one more of "again" at 500 seconds make three. That run
    // adds the job once more, for a time the test does not reach.
    EXPECT_EQ(delivered.size(), 3u);
}

TEST_F(BackgroundTaskSchedulerTest, RemovedOrReplacedJobsDoNotRunAtTheirOldTime) {
    start();
    KQBackgroundTaskScheduler::addJob(kService, "gone", jobIn(10));
    KQBackgroundTaskScheduler::addJob(kService, "moved", jobIn(10));
    KQBackgroundTaskScheduler::removeJob(kService, "gone");
    // Adding under a name in use replaces the job. The clock has not moved yet, so "moved" is now
    // due at 300, which is the 20 and 280 seconds advanced below.
    KQBackgroundTaskScheduler::addJob(kService, "moved", jobIn(300));
    advance(20);
    EXPECT_TRUE(delivered.empty());
    advance(280);
    EXPECT_EQ(delivered, std::vector<std::string>{"moved"});
}

TEST_F(BackgroundTaskSchedulerTest, ConditionsHoldAJobUntilTheyAreMetOrItsWindowEnds) {
    start();
    KQBackgroundTaskTesting::setConditions({.network = false, .pluggedIn = false});
    KQDictionary network = jobIn(10);
    network.set(KQBackgroundJobNetworkRequiredKey, true);
    KQDictionary plugged = jobIn(10);
    plugged.set(KQBackgroundJobPluggedInTimeKey, 5.0);
    // This job may wait from second 10 to second 1000; the network job has no end date and waits
    // for its condition alone.
    plugged.set(KQBackgroundJobEndDateKey, now() + 1000);
    KQBackgroundTaskScheduler::addJob(kService, "network", network);
    KQBackgroundTaskScheduler::addJob(kService, "plugged", plugged);
    advance(20);
    EXPECT_TRUE(delivered.empty());
    KQBackgroundTaskTesting::setConditions({.network = true, .pluggedIn = false});
    // No time passes here: the change of conditions is enough to release the waiting job.
    runUntilIdle();
    EXPECT_EQ(delivered, std::vector<std::string>{"network"});
    EXPECT_TRUE(lastJob.dictionaryValue().get(KQBackgroundJobNetworkMetKey).boolValue());
    advance(1100);  // waiting jobs are looked at again every minute
    ASSERT_EQ(delivered.size(), 2u);
    // A job whose window ends is still delivered, not dropped. The handler has to read the expired
    // flag and the status to learn that the power condition was not met.
    EXPECT_TRUE(lastJob.dictionaryValue().get(KQBackgroundJobExpiredKey).boolValue());
    EXPECT_FALSE(lastJob.dictionaryValue().get(KQBackgroundJobPluggedInMetKey).boolValue());
    EXPECT_NE(lastJob.dictionaryValue().get(KQBackgroundJobStatusKey).integerValue(), KQBackgroundJobStatusSatisfied);
}

TEST_F(BackgroundTaskSchedulerTest, RefusesBadServiceNamesAndASecondStart) {
    auto handler = [](const std::string&, const KQValue&) {};
    EXPECT_FALSE(KQBackgroundTaskScheduler::initialize("", nullptr, handler));
    EXPECT_FALSE(KQBackgroundTaskScheduler::initialize("../x", nullptr, handler));
    EXPECT_TRUE(KQBackgroundTaskScheduler::initialize(kService, nullptr, handler));
    // A service that is already running refuses a second start; the tests above call reset() in
    // between.
    EXPECT_FALSE(KQBackgroundTaskScheduler::initialize(kService, nullptr, handler));
    // A job for a service that was never initialized is ignored, and listing that service gives an
    // empty table.
    KQBackgroundTaskScheduler::addJob("com.test.unknown", "x", jobIn(1));
    EXPECT_TRUE(KQBackgroundTaskScheduler::copyAllJobs("com.test.unknown").empty());
}

}  // namespace
