#pragma once

// The contacts daemon's one report that leaves the process: a good full sync,
// with the record count rounded to two significant digits.

#include <cstdint>

inline constexpr uint32_t ZNTFullSyncMetricComponent = 56;
inline constexpr uint32_t ZNTFullSyncMetricIdentifier = 0x380000;

class ZNTOWDInterface {
public:
    // Returns at once; the report runs on a global queue under an OS transaction.
    static void reportFullSyncSuccessCountRate(bool success, uint64_t count, double recordsPerSecond);

    ZNTOWDInterface() = delete;
};

class JYWStatsLogger {
public:
    // n rounded down to two significant decimal digits.
    static uint64_t lawyerRound2(uint64_t n);

    JYWStatsLogger() = delete;
};
