// The Callwright program as a real process on a fresh root: its shipped
// example session, and its command line.

#include <fstream>
#include <sstream>

#include "platform/testing/KQSessionProcessTest.h"

namespace {

class CallwrightSessionTests : public KQSessionProcessTest {
protected:
    // The program with one argument and nothing else; its exit status.
    int runWith(const char* argument) {
        std::string program = KQ_TEST_CALLWRIGHT_PATH, arg = argument;
        char* argv[] = {program.data(), arg.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string out = root() + "/stderr.txt";
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -2;
        bool exited = waitForExit(pid);
        if (!exited) ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(CallwrightSessionTests, TheShippedSessionLaunchesWithThePhoneRoot) {
    std::ifstream in(KQ_TEST_CALLWRIGHT_SESSION);
    std::stringstream script;
    script << in.rdbuf();
    ASSERT_EQ(play(KQ_TEST_CALLWRIGHT_PATH, script.str()), 0) << errors();
    auto report = read(reportPath());
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("PhoneRootView frame=(0, 0, 375, 667)"), std::string::npos) << *report;
    EXPECT_NE(report->find("PhoneContentView"), std::string::npos);
    EXPECT_NE(errors().find("key window root XNRootViewController"), std::string::npos) << errors();

    EXPECT_EQ(play(KQ_TEST_CALLWRIGHT_PATH, R"([{"step": "phoneState", "root": "PhoneRootViewController"}])"), 2);
    EXPECT_NE(errors().find("the key window's root is XNRootViewController"), std::string::npos) << errors();
}

TEST_F(CallwrightSessionTests, HelpAndUnknownArguments) {
    EXPECT_EQ(runWith("--help"), 0);
    EXPECT_EQ(runWith("--bogus"), 2);
    EXPECT_NE(errors().find("usage: Callwright"), std::string::npos) << errors();
}

}  // namespace
