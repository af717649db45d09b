#pragma once

// The processes this layer may look up by short command name and signal.
// Only processes the launch host started under the current state root are
// listed (it registers each one as it starts it); nothing else on the
// machine is ever found or signalled. Under the deterministic test scheduler
// a fake table stands in (KQProcessTableTesting.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct KQProcessInfo {
    int32_t pid;
    std::string shortName;  // the kernel's short command name, at most 15 bytes
};

class KQProcessTable {
public:
    static constexpr size_t kMaxShortNameLength = 15;
    static constexpr size_t kMaxExecutablePathLength = 4096;

    // In table order (registration order).
    static std::vector<KQProcessInfo> processes();
    // The first process whose short name equals `shortName` byte for byte, or -1.
    static int32_t findProcessNamed(const std::string& shortName);
    // The program file of a listed process (at most kMaxExecutablePathLength
    // bytes); none for a process the table does not list, or one whose file
    // cannot be read.
    static std::optional<std::string> executablePath(int32_t pid);
    // False with `error` (an errno value) set when the signal was not
    // delivered; ESRCH for a process not in the table.
    static bool signalProcess(int32_t pid, int signal, int* error = nullptr);

    // For the launch host: a child it started under this root. The name is
    // cut to the kernel's short-name length.
    static void registerStartedProcess(int32_t pid, const std::string& shortName);
    static void unregisterStartedProcess(int32_t pid);
};
