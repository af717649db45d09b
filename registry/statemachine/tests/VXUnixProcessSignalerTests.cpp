#include "registry/statemachine/VXUnixProcessSignaler.h"

#include "platform/launch/KQProcessTable.h"
#include "platform/launch/KQProcessTableTesting.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

class VXUnixProcessSignalerTest : public KQTestEnvironment {};

TEST_F(VXUnixProcessSignalerTest, MatchesTheShortNameExactlyAndTakesTheFirstInTableOrder) {
    const int32_t first = KQProcessTableTesting::addProcess("rvstackd");
    KQProcessTableTesting::addProcess("rvstackd");
    KQProcessTableTesting::addProcess("rvstackdx");

    EXPECT_EQ(VXUnixProcessSignaler::findProcessNamed("rvstackd"), first);
    EXPECT_TRUE(log().contains("VXUnixProcessSignaler: Found process rvstackd PID"));
    for (const char* near : {"rvstackd ", "Rvstackd", ""}) {
        EXPECT_EQ(VXUnixProcessSignaler::findProcessNamed(near), -1) << '"' << near << '"';
    }
    log().clear();
    EXPECT_EQ(VXUnixProcessSignaler::findProcessNamed("bluetooth"), -1);
    EXPECT_EQ(log().count("VXUnixProcessSignaler: Did not find process bluetooth"), 5u);  // five looks

    ASSERT_TRUE(VXUnixProcessSignaler::signalProcessNamedWithSignal("rvstackd", SIGHUP));
    ASSERT_EQ(KQProcessTableTesting::signalsSent().size(), 1u);
    EXPECT_EQ(KQProcessTableTesting::signalsSent()[0].pid, first);
    EXPECT_EQ(KQProcessTableTesting::signalsSent()[0].signal, SIGHUP);
}

TEST_F(VXUnixProcessSignalerTest, MissingProcessOrFailedSignalAnswersFalse) {
    EXPECT_FALSE(VXUnixProcessSignaler::killProcessNamed("nosuchd"));
    EXPECT_TRUE(log().contains("VXUnixProcessSignaler: Did not find process named nosuchd"));

    const int32_t pid = KQProcessTableTesting::addProcess("mediahostd");
    KQProcessTableTesting::failNextSignal(pid, ESRCH);  // exited between lookup and signal
    EXPECT_FALSE(VXUnixProcessSignaler::killProcessNamed("mediahostd"));
    EXPECT_TRUE(log().contains("VXUnixProcessSignaler: Failed to kill pid"));
    EXPECT_TRUE(log().contains("error 3"));
    EXPECT_TRUE(KQProcessTableTesting::signalsSent().empty());
}

// A real child started under the root is found through the layer's table and
// killed; nothing outside that table is ever listed.
TEST_F(VXUnixProcessSignalerTest, KillsARealChildStartedUnderTheRoot) {
    KQProcessTableTesting::setUsesStartedProcesses(true);
    pid_t child = 0;
    char sleepPath[] = "/bin/sleep";
    char seconds[] = "300";
    char* argv[] = {sleepPath, seconds, nullptr};
    ASSERT_EQ(posix_spawn(&child, sleepPath, nullptr, nullptr, argv, environ), 0);
    KQProcessTable::registerStartedProcess(child, "sleep");

    EXPECT_EQ(VXUnixProcessSignaler::findProcessNamed("slee"), -1);
    EXPECT_EQ(VXUnixProcessSignaler::findProcessNamed("sleep"), child);
    const bool killed = VXUnixProcessSignaler::killProcessNamed("sleep");
    int status = 0;
    if (!killed) kill(child, SIGKILL);  // never leave the child behind
    ASSERT_EQ(waitpid(child, &status, 0), child);
    KQProcessTable::unregisterStartedProcess(child);
    EXPECT_TRUE(killed);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

}  // namespace
