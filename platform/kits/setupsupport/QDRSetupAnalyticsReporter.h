#pragma once

// The setup analytics of account sign-ins: each sign-in event is recorded
// with where it happened (during pairing, in the settings after pairing, or
// from the account follow-up item) and its event code; named durations (a
// setup page's hold) go to the aggregate reporter's named timings.

#include <cstdint>
#include <string>
#include <vector>

class QDRSetupAnalyticsReporter {
public:
    static void recordSigninEventPair(int64_t event);
    static void recordSigninEventPostPair(int64_t event);
    static void recordSigninEventFollowup(int64_t event);
    static void pushTimingForTypeNamedWithValue(const std::string& name, double value);

    // Test face: the events in order, as "pair 1", "postPair 0", "followup 0".
    static std::vector<std::string> recordedSigninEvents();
    static void resetForTesting();
};
