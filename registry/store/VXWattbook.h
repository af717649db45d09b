#pragma once

#include <string>

// Times the state machine's steps during one pairing and writes them to the
// power log as one "PairingStepDurations" event. Class-only; the timing is
// process-wide and starts at each entry into "unpaired".
class VXWattbook {
public:
    static void logStateWithEvent(const std::string& newState, const std::string& event);

    VXWattbook() = delete;
};

inline constexpr const char* VXWattbookPowerLogEventName = "PairingStepDurations";
