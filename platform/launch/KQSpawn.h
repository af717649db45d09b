#pragma once

// Starting a helper program: an absolute path and an argument vector, run
// directly (never through a shell, so nothing in the arguments is
// interpreted), with stdin on /dev/null. The caller does not wait; a
// watcher thread reaps the child and logs how it ended.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class KQSpawn {
public:
    // The child's pid; 0 (logged) when the path is not absolute or it could not be started.
    // `arguments` are argv[1...]; argv[0] is the path.
    static pid_t spawnProgram(const std::string& path, const std::vector<std::string>& arguments);
};

struct KQSpawnRecord {
    std::string path{};
    std::vector<std::string> arguments{};
    pid_t pid = 0;                 // 0: not started
    std::optional<int> exitStatus{};  // once reaped: the status, or 128 + the signal
};

class KQSpawnTesting {
public:
    // Waits until every started child has been reaped.
    static void waitForExits();
    static std::vector<KQSpawnRecord> records();
    static void reset();
};
