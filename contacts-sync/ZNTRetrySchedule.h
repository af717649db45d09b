#pragma once

// The contacts daemon's retry of failed sending sessions: a background
// activity "com.orvane.cardfilesync.sync.retry" whose delay grows with the
// failure count (60 s × 4.932^min(n − 1, 3)), allowed on battery only for the
// first four failures. When it runs and failures are still counted, it asks
// for a full sync.

#include <cstdint>
#include <functional>
#include <string>

inline constexpr const char ZNTRetryActivityIdentifier[] = "com.orvane.cardfilesync.sync.retry";
inline constexpr double ZNTRetryBaseDelay = 60;
inline constexpr double ZNTRetryGrowth = 4.932;
inline constexpr int64_t ZNTRetryMaximumExponent = 3;
inline constexpr int64_t ZNTRetryOnBatteryFailureLimit = 5;

class ZNTRetrySchedule {
public:
    // What the core gives the schedule: its current failure count, and its full-sync request.
    using FailureCount = std::function<int64_t()>;
    using RequestFullSync = std::function<void(const std::string& reason)>;

    // Seconds before the retry after `failures` failed sessions.
    static double nextDelay(int64_t failures);
    // Registers the retry for the count `failureCount()` answers now; nothing when it is 0 or less.
    static void scheduleRetrySync(FailureCount failureCount, RequestFullSync requestFullSync);
    // Takes the retry over at start, so one that falls due after the process
    // went idle and ended still runs in the process the launch host starts for it.
    static void checkIn(FailureCount failureCount, RequestFullSync requestFullSync);

    ZNTRetrySchedule() = delete;
};
