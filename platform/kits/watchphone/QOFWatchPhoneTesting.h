#pragma once

// Test face of the watch-phone kit (test targets only).

#include <string>
#include <vector>

struct QOFWatchPhoneTesting {
    // "<class> started", "<class> handleSIGTERM", in order.
    static std::vector<std::string> replicationJournal();
    static void setNeedsSIMUnavailablePrompt(bool needs);
    static void reset();
};
