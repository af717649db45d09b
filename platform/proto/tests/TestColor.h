#pragma once

// The enumeration of the runtime's test records (TestMessages.proto).

#include <cstdint>
#include <string>

enum class TestColor : int32_t { Unknown = 0, Red = 1, Green = 2 };

inline std::string testColorName(int32_t v) {
    switch (v) {
    case 1:
        return "red";
    case 2:
        return "green";
    default:
        return "unknown";
    }
}
