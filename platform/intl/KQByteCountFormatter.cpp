/*
 * Writes a byte count as text by dividing by 1000 until the rounded value fits its unit.
 */
#include "platform/intl/KQByteCountFormatter.h"

#include <cstdio>

std::string KQByteCountFormatter::stringFromByteCount(uint64_t byteCount) {
    if (byteCount == 0) return "Zero KB";
    if (byteCount == 1) return "1 byte";
    if (byteCount < 1000) return std::to_string(byteCount) + " bytes";
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(byteCount) / 1000.0;
    size_t unit = 0;
    // Carry up once rounding would show 1000 of a unit.
    while (unit + 1 < std::size(kUnits) && value >= (unit == 0 ? 999.5 : 999.95)) {
        // 999,500 bytes is 999.5 KB, which would round to "1000 KB"; it becomes 0.9995 and prints
        // "1.0 MB".
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
    return text;
}
