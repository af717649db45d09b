#pragma once

// Test face of the system-wide notifications.

#include <string>
#include <vector>

class KQKelpraTesting {
public:
    // Every name posted in this process since the last reset, in order.
    static std::vector<std::string> postedNames();
    static void clearPostedNames();
    // The next registration answers -1.
    static void failNextRegistration();
    // Restarts the hub: tokens become invalid, every state returns to 0 and
    // the journal empties. Stands for a phone restart.
    static void reset();
};
