#include "pass-agent/remoteadmin/QAFRemoteAdminTasks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/kits/passes/QKPasses.h"
#include "platform/launch/KQBackgroundTaskTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr char kClient[] = "QAFRmoteAdminConnectionServiceAgent";

class RemoteAdminBackgroundTaskFacilityTest : public KQTestEnvironment {};

TEST_F(RemoteAdminBackgroundTaskFacilityTest, TasksPersistWithTheSchedulerReadBackAndRunWhenDue) {
    QAFRemoteAdminBackgroundTaskFacility facility;
    auto queue = KQQueue::serial("com.test.remoteadmin");
    std::vector<std::string> seen;
    QAFRemoteAdminTask delivered;
    facility.registerClient(kClient, queue, [&](const std::string& identifier, const QAFRemoteAdminTask& task) {
        EXPECT_TRUE(queue->isCurrent());
        seen.push_back(identifier);
        delivered = task;
    });

    const double start = KQDate::now().timeIntervalSinceReferenceDate() + 180;
    QAFRemoteAdminTask check;
    check.startDate = KQDate(start);
    check.cellularAllowed = false;
    facility.addTask(kClient, "ConsistencyCheck", check);
    QAFRemoteAdminTask charger;
    charger.startDate = KQDate(start + 600);
    charger.requiredPluggedInSeconds = 5;
    facility.addTask(kClient, "BrennockReregister", charger);
    facility.removeTask(kClient, "BrennockReregister");

    // The scheduler keeps the job under the agent's service, and it reads back as it was filed.
    EXPECT_TRUE(KQBackgroundTaskTesting::persistedJobs(QKServiceBundleIdentifier)
                    .contains(std::string(kClient) + "###ConsistencyCheck"));
    auto back = facility.copyTask(kClient, "ConsistencyCheck");
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->startDate.timeIntervalSinceReferenceDate(), start);
    EXPECT_TRUE(back->endDateForMaximumWindow);
    EXPECT_TRUE(back->networkRequired);
    EXPECT_FALSE(back->cellularAllowed);
    EXPECT_FALSE(facility.copyTask(kClient, "BrennockReregister"));

    advance(180);
    EXPECT_EQ(seen, std::vector<std::string>{"ConsistencyCheck"});
    EXPECT_FALSE(delivered.cellularAllowed);
    EXPECT_FALSE(facility.copyTask(kClient, "ConsistencyCheck")) << "a delivered task leaves the table";
}

}  // namespace
