// A keypad app played by a real process: `--session` on a fresh root.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/KQIntegrationTest.h"

extern char** environ;

class KeypadSessionIntegrationTests : public KQIntegrationTest {
protected:
    // Runs the app on `script`; its exit status (-1 when it did not end in time, then killed).
    int play(const std::string& script)
    {
        write(root() + "/session.json", script);
        std::vector<std::string> args = {KQ_TEST_KEYPAD_APP_PATH, "--session", root() + "/session.json", "--report",
                                         reportPath()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string errPath = root() + "/stderr.txt";
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -2;
        bool exited = waitForExit(pid);
        if (!exited) ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string reportPath() const { return root() + "/report.txt"; }
    std::optional<std::string> read(const std::string& path) const
    {
        std::ifstream in(path);
        if (!in) return std::nullopt;
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
};

TEST_F(KeypadSessionIntegrationTests, TwoRunsOfAScriptGiveTheSameReport)
{
    // Centres of 7 and + on the basic keypad of the default 375 x 667 screen.
    const std::string script = R"([{"step": "tap", "x": 53.5, "y": 192.5},
        {"step": "tap", "x": 320.5, "y": 458.5}, {"step": "type", "text": "x"},
        {"step": "rotate", "orientation": "landscapeLeft"}, {"step": "advance", "seconds": 1},
        {"step": "report"}])";
    ASSERT_EQ(play(script), 0) << read(root() + "/stderr.txt").value_or("");
    auto first = read(reportPath());
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("    CalculatorKeypadView frame=(0, 0, 667, 375) alpha=1 hidden=0\n"), std::string::npos)
        << *first;
    ASSERT_EQ(play(script), 0);
    EXPECT_EQ(read(reportPath()), first);
}

TEST_F(KeypadSessionIntegrationTests, ABadStepFailsWithItsNameAndNoReport)
{
    EXPECT_EQ(play(R"([{"step": "report"}, {"step": "tap", "x": 10, "y": 900}])"), 2);
    EXPECT_NE(read(root() + "/stderr.txt").value_or("").find("step 2 (tap): the point (10, 900) lies outside the window"),
              std::string::npos);
    EXPECT_FALSE(read(reportPath()));
}
