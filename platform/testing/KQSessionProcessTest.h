#pragma once

// Plays a session with an app as a real process on the fixture's fresh root.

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

class KQSessionProcessTest : public KQIntegrationTest {
protected:
    // Longer than a session's own waits, so a step that fails says so itself, with room for a
    // loaded machine's slow start.
    static constexpr std::chrono::seconds kSessionPatience{180};

    // The app reads its platform libraries' texts from the root, as it does when run.
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installLibraryBundles();
    }

    // Runs `app` on `script` (with `extra` arguments); its exit status (-1
    // when it did not end within `patience`, then killed; -2 when it could not start).
    int play(const char* app, const std::string& script, std::vector<std::string> extra = {},
             std::chrono::seconds patience = kSessionPatience)
    {
        const pid_t pid = startPlaying(app, script, std::move(extra));
        return pid > 0 ? finishPlaying(pid, patience) : -2;
    }

    // The same in two halves, for a test that acts while the session runs: the app's pid (-1 when
    // it could not start), then its exit status.
    pid_t startPlaying(const char* app, const std::string& script, std::vector<std::string> extra = {})
    {
        write(root() + "/session.json", script);
        std::vector<std::string> args = {app, "--session", root() + "/session.json", "--report", reportPath()};
        args.insert(args.end(), extra.begin(), extra.end());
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
        return spawned == 0 ? pid : -1;
    }

    int finishPlaying(pid_t pid, std::chrono::seconds patience = kSessionPatience)
    {
        bool exited = waitForExit(pid, patience);
        if (!exited) ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string reportPath() const { return root() + "/report.txt"; }
    std::string errors() const { return read(root() + "/stderr.txt").value_or(""); }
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
