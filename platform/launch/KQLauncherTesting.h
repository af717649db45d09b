#pragma once

// Test face of the launcher's directory calls.

#include <string>
#include <vector>

struct KQLauncherCall {
    std::string operation;  // "launcher_enable_directory" or "launcher_disable_directory"
    std::string path;
    bool operator==(const KQLauncherCall&) const = default;
};

struct KQLauncherTesting {
    static std::vector<KQLauncherCall> calls();
    // The results of the next calls, in order; 0 once the script is used up.
    static void scriptResults(std::vector<int> results);
    static void reset();
};
