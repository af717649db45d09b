/*
 * Checks the process table through two sources of processes: a fake table filled by the testing
 * hooks, and real children registered after a fork. The first three tests add fake processes, then
 * look them up by name, signal them and ask for their program paths. The last test switches to
 * started processes, where the name the kernel reports decides whether a registered pid counts.
 * Pids returned when a process is added or forked tie the steps of each test together.
 */
#include "platform/launch/KQProcessTable.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>

#include "platform/launch/KQProcessTableTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ProcessTableTest : public KQTestEnvironment {};

// Lookup is an exact, case-sensitive match on the short name, so neither "rvstackd2" nor
// "Rvstackd" stands in for "rvstackd". With duplicates the earliest added wins.
TEST_F(ProcessTableTest, FindsTheFirstProcessWithExactlyThatShortName) {
    const int32_t first = KQProcessTableTesting::addProcess("rvstackd");
    KQProcessTableTesting::addProcess("rvstackd2");
    KQProcessTableTesting::addProcess("rvstackd");
    const int32_t longName = KQProcessTableTesting::addProcess("com.orvane.averylongname");

    EXPECT_EQ(KQProcessTable::findProcessNamed("rvstackd"), first);
    EXPECT_EQ(KQProcessTable::findProcessNamed("bluetooth"), -1);
    EXPECT_EQ(KQProcessTable::findProcessNamed("Rvstackd"), -1);
    EXPECT_EQ(KQProcessTable::findProcessNamed("com.orvane.aver"), longName);  // cut to 15 bytes
    // Duplicates keep their own entries: two "rvstackd", one "rvstackd2" and the long name make 4.
    EXPECT_EQ(KQProcessTable::processes().size(), 4u);

    KQProcessTableTesting::removeProcess(first);
    EXPECT_NE(KQProcessTable::findProcessNamed("rvstackd"), first);
}

TEST_F(ProcessTableTest, SignalsReachOnlyProcessesInTheTable) {
    const int32_t pid = KQProcessTableTesting::addProcess("kqmediad");
    int error = -1;
    EXPECT_TRUE(KQProcessTable::signalProcess(pid, SIGTERM, &error));
    EXPECT_EQ(error, 0);

    // The injected failure is used up by one signal and leaves the process in the table, so the
    // SIGKILL below still finds it.
    KQProcessTableTesting::failNextSignal(pid, EPERM);
    EXPECT_FALSE(KQProcessTable::signalProcess(pid, SIGTERM, &error));
    EXPECT_EQ(error, EPERM);

    EXPECT_TRUE(KQProcessTable::signalProcess(pid, SIGKILL));
    EXPECT_EQ(KQProcessTable::findProcessNamed("kqmediad"), -1);  // killed
    // The pid was valid a moment ago. After the kill it is unknown, and the error changes from
    // EPERM to ESRCH.
    EXPECT_FALSE(KQProcessTable::signalProcess(pid, SIGTERM, &error));
    EXPECT_EQ(error, ESRCH);

    // The test process itself is never in the fake table.
    EXPECT_FALSE(KQProcessTable::signalProcess(static_cast<int32_t>(getpid()), 0, &error));

    // Five signals were tried but two are recorded: the first SIGTERM and the SIGKILL. The refused
    // one and those to pids outside the table leave no record.
    auto sent = KQProcessTableTesting::signalsSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].shortName, "kqmediad");
    EXPECT_EQ(sent[0].signal, SIGTERM);
    EXPECT_EQ(sent[1].signal, SIGKILL);
}

TEST_F(ProcessTableTest, OnlyListedProcessesNameTheirProgramFile) {
    const int32_t withPath = KQProcessTableTesting::addProcess("setupd", "/usr/libexec/setupd");
    const int32_t withoutPath = KQProcessTableTesting::addProcess("quietd");
    // This path is 5001 bytes, one slash and 5000 letters, so the result shows the cut at the
    // maximum length.
    const int32_t longPath = KQProcessTableTesting::addProcess("deepd", "/" + std::string(5000, 'a'));
    EXPECT_EQ(KQProcessTable::executablePath(withPath), std::optional<std::string>("/usr/libexec/setupd"));
    EXPECT_EQ(KQProcessTable::executablePath(withoutPath), std::nullopt);
    EXPECT_EQ(KQProcessTable::executablePath(longPath)->size(), KQProcessTable::kMaxExecutablePathLength);
    // A pid that was not handed out gives no path, the same answer as a listed process without
    // one.
    EXPECT_EQ(KQProcessTable::executablePath(withPath + 1000), std::nullopt);
    EXPECT_EQ(KQProcessTable::executablePath(static_cast<int32_t>(getpid())), std::nullopt);
}

TEST_F(ProcessTableTest, StartedProcessesAreSignalledOnlyWhileTheKernelNameStillMatches) {
    KQProcessTableTesting::setUsesStartedProcesses(true);
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const pid_t child = fork();
    // The child stays parked in read while the parent holds the write end. If the test process
    // ends early, the pipe closes and the child exits by itself.
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        close(gate[1]);
        (void)!read(gate[0], &c, 1);  // parked until signalled or the pipe closes
        _exit(0);
    }
    close(gate[0]);
    std::string name;
    // The child never calls exec, so it carries the same kernel name as this test process. That
    // makes the later lookup by name a real choice between two candidates.
    std::getline(std::ifstream("/proc/" + std::to_string(child) + "/comm"), name);

    // A name that is not the kernel's (as after pid reuse) is never signalled.
    KQProcessTable::registerStartedProcess(child, "otherd");
    EXPECT_EQ(KQProcessTable::findProcessNamed("otherd"), -1);

    KQProcessTable::registerStartedProcess(child, name);
    // This test process has the same name but was not started by the layer.
    EXPECT_EQ(KQProcessTable::findProcessNamed(name), child);
    char self[4096];
    // readlink adds no terminating NUL, so the string below is built from the returned length.
    // Parent and child run the same program file, so the parent's own link gives the expected
    // path.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    ASSERT_GT(length, 0);
    EXPECT_EQ(KQProcessTable::executablePath(child), std::optional<std::string>(std::string(self, size_t(length))));
    EXPECT_TRUE(KQProcessTable::signalProcess(child, SIGTERM));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    close(gate[1]);

    // Once waitpid has reaped the child, its kernel name is gone, so the earlier registration no
    // longer makes it findable.
    EXPECT_EQ(KQProcessTable::findProcessNamed(name), -1);
}

}  // namespace
