#pragma once

// Aggregate counters: named scalar counters the platform accumulates for
// diagnostics, and distributions of pushed values. Nothing is reported back
// to the caller; the test face reads what was counted.

#include <cstdint>
#include <string>

class KQAggregateCounters {
public:
    static void setValue(const std::string& key, int64_t value);
    // Saturates at the 64-bit limits rather than wrapping.
    static void addValue(const std::string& key, int64_t delta);
    static void incrementValue(const std::string& key) { addValue(key, 1); }
    static void clear(const std::string& key);
    static void pushValue(const std::string& key, double value);
};
