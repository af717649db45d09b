/*
 * Plays application states and installs through the testing hooks and checks what the monitor and
 * the workspace report. A state set on an application reaches the monitor's handler once the
 * queues run idle, and a direct query then gives the same number. The workspace test looks one
 * application up before it is installed, after that, and after its data container is made.
 */
#include "platform/launch/KQApplicationStateMonitor.h"

#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/testing/KQTestEnvironment.h"

using KQApplicationStateMonitorTest = KQTestEnvironment;

TEST_F(KQApplicationStateMonitorTest, OnlyInterestingApplicationsReachTheHandlerWithTheirState) {
    KQApplicationTesting::installApplication("com.example.a");
    KQApplicationTesting::installApplication("com.example.b");
    auto monitor = KQApplicationStateMonitor::init();
    std::vector<std::pair<std::string, uint64_t>> seen;
    monitor->setHandler([&](const KQDictionary& info) {
        seen.emplace_back(info.get(KQValue(KQApplicationStateDisplayIDKey)).stringValue(),
                          info.get(KQValue(KQApplicationStateKey)).unsignedValue());
    });
    monitor->updateInterestedBundleIDs({"com.example.a"});
    KQApplicationTesting::setApplicationState("com.example.a", KQApplicationState::BackgroundRunning);
    KQApplicationTesting::setApplicationState("com.example.b", KQApplicationState::Foreground);
    runUntilIdle();
    // The state of com.example.b changed too, but it is not on the interested list, so one pair is
    // expected. BackgroundRunning arrives as 4.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, uint64_t>>{{"com.example.a", 4}}));
    EXPECT_EQ(monitor->applicationStateForApplication("com.example.a"), 4u);
    // An identifier that was never installed reads as 0, not as an error.
    EXPECT_EQ(monitor->applicationStateForApplication("com.example.none"), 0u);

    monitor->updateInterestedBundleIDs({});  // every application
    KQApplicationTesting::setApplicationState("com.example.b", KQApplicationState::ForegroundObscured);
    runUntilIdle();
    EXPECT_EQ(seen.back(), (std::pair<std::string, uint64_t>{"com.example.b", 32}));
}

TEST_F(KQApplicationStateMonitorTest, AnInstalledApplicationsRecordNamesItsDataContainerWhenItHasOne) {
    auto workspace = KQApplicationWorkspace::defaultWorkspace();
    EXPECT_FALSE(workspace->applicationRecordWithBundleIdentifier("com.example.a"));
    KQApplicationTesting::installApplication("com.example.a");
    auto record = workspace->applicationRecordWithBundleIdentifier("com.example.a");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->dataContainerPath);
    auto path = KQApplicationWorkspaceTesting::createDataContainer("com.example.a");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, pathUnderRoot("/var/owner/Library/AppContainers/com.example.a"));
    // The record is looked up anew, because the one above was fetched before the container
    // existed.
    EXPECT_EQ(workspace->applicationRecordWithBundleIdentifier("com.example.a")->dataContainerPath, path);
    // A name that would climb out of the containers directory gives no path.
    EXPECT_FALSE(KQApplicationWorkspaceTesting::createDataContainer("../escape"));
}
