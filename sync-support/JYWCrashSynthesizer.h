#pragma once

// Asks the crash reporter for a simulated crash report or a stack report of
// this process without stopping it. Without the reporting library both do nothing.

#include <cstdint>
#include <string>

inline constexpr uint32_t JYWCrashSynthesizerExceptionCode = 0xadeadcad;

class JYWCrashSynthesizer {
public:
    static void writeCrashReport(const std::string& reason);
    static void writeStackshot(const std::string& reason);

    JYWCrashSynthesizer() = delete;
};
