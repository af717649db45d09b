// leashwatchd through real processes: the launch host runs it from its own
// start and keeps it alive; the watch simulator's link drops and comes back.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>

#include "platform/kits/proximity/JEQLeashManager.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

// The launch host's job name, used to look up the daemon's current pid.
const char* const kLabel = "com.orvane.leashwatchd";

class LeashWatchIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installDaemonFolder(KQ_TEST_LEASHWATCH_FOLDER);
        // Only the simulator starts here. Each test starts the host itself, so the link exists
        // before the daemon runs.
        startSimulator();
    }
    void TearDown() override {
        stopHost();
        KQIntegrationTest::TearDown();
    }
    // Polls until the job has a positive pid that differs from `old`, and gives 0 if the poll runs
    // out. Passing 0 accepts any running instance; passing the pid just ended accepts only its
    // replacement.
    pid_t runningOtherThan(pid_t old) {
        pid_t pid = 0;
        return kqPollUntil([&] { return (pid = jobPid(kLabel)) > 0 && pid != old; }) ? pid : 0;
    }
};

TEST_F(LeashWatchIntegrationTest, RunsFromTheStartAndWarnsOnceWhenTheLinkStaysDown) {
    startHost();
    const pid_t pid = runningOtherThan(0);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForRootFileContaining("/var/log/leashwatchd.log", "monitoring the leash"));

    ASSERT_TRUE(simulator({{"op", "setLink"}, {"up", false}}));
    ASSERT_TRUE(waitForRootFileContaining("/var/log/leashwatchd.log", "Showed disconnection warning."));
    ASSERT_TRUE(simulator({{"op", "setLink"}, {"up", true}}));
    ASSERT_TRUE(waitForRootFileContaining("/var/log/leashwatchd.log", "-[LPCompanionProximity leashed]"));
    // Read only after the link is back and logged as leashed, so the count covers the whole time
    // it was down. A repeated warning in that span would make it 2.
    const std::string log = readRootFile("/var/log/leashwatchd.log");
    size_t warnings = 0;
    for (size_t at = log.find("Showed disconnection warning."); at != std::string::npos;
         at = log.find("Showed disconnection warning.", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u);

    // Kept alive: ended, it is started again.
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
    EXPECT_GT(runningOtherThan(pid), 0);
}

}  // namespace
