#pragma once

// The processes this layer may look up by short command name and signal.
// Only processes the launch host started under the current state root are
// listed (it registers each one as it starts it); nothing else on the
// machine is ever found or signalled. Under the deterministic test scheduler
// a fake table stands in (KQProcessTableTesting.h).

#include <cstdint>
#include <string>
#include <vector>

struct KQProcessInfo {
    int32_t pid;
    std::string shortName;  // the kernel's short command name, at most 15 bytes
};

class KQProcessTable {
public:
    static constexpr size_t kMaxShortNameLength = 15;

    // In table order (registration order).
    static std::vector<KQProcessInfo> processes();
    // The first process whose short name equals `shortName` byte for byte, or -1.
    static int32_t findProcessNamed(const std::string& shortName);
    // False with `error` (an errno value) set when the signal was not
    // delivered; ESRCH for a process not in the table.
    static bool signalProcess(int32_t pid, int signal, int* error = nullptr);

    // For the launch host: a child it started under this root. The name is
    // cut to the kernel's short-name length.
    static void registerStartedProcess(int32_t pid, const std::string& shortName);
    static void unregisterStartedProcess(int32_t pid);
};
