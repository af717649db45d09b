#pragma once

// Test face of the process table: a fake table (on by default under the
// deterministic scheduler) and the journal of signals sent.

#include <cstdint>
#include <string>
#include <vector>

struct KQSentSignal {
    int32_t pid;
    std::string shortName;
    int signal;
};

class KQProcessTableTesting {
public:
    // Adds a fake process at the end of the table; answers its pid. An empty
    // path: the process has no readable program file.
    static int32_t addProcess(const std::string& shortName, const std::string& executablePath = {});
    static void removeProcess(int32_t pid);
    // The next signal to `pid` fails with `error` (an errno value).
    static void failNextSignal(int32_t pid, int error);
    static std::vector<KQSentSignal> signalsSent();

    // Uses the table of really started processes even in tests, for tests
    // of that path with children of their own.
    static void setUsesStartedProcesses(bool enabled);

    static void reset();
};
