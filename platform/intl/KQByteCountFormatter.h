#pragma once

// Human-readable sizes in the file style: decimal units (1 KB = 1000
// bytes), "Zero KB" for nothing, whole bytes below a kilobyte, whole
// kilobytes, and one decimal from megabytes on.

#include <cstdint>
#include <string>

class KQByteCountFormatter {
public:
    static std::string stringFromByteCount(uint64_t byteCount);
};
