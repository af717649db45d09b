#pragma once

// Test face of persistent timers.

class KQPersistentTimerTesting {
public:
    // When on, timers scheduled from now fire at the earliest moment they
    // allow (interval × minimum early-fire proportion), as a platform that
    // coalesces wake-ups may do. Off after every test reset.
    static void setFiresEarly(bool enabled);
    static bool firesEarly();
};
