#pragma once

// Test face of the fitness interface framework: the user's and the watch's
// answers, and the stored metric lists. Reset between tests (wheelchair
// no, heart rate on, Gleven yes, energy unit "KCAL", default lists).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KVUITesting {
void setWheelchairUser(bool wheelchair);
void setHeartRateEnabled(bool enabled);
void setMeetsMinimumOSVersionGleven(bool meets);
void setDeviceSupportsElevationGain(bool supports);
void setEnergyUnitSuffix(std::optional<std::string> suffix);
// The enabled list of an activity type (the rest are disabled).
void setEnabledMetrics(uint64_t identifier, bool indoor, std::vector<uint64_t> enabled);
// The framework's fixed metric order and the enabled list a type starts with.
std::vector<uint64_t> allMetrics();
std::vector<uint64_t> defaultEnabledMetrics();
// The formatting calls made since the last reset: name and arguments as text.
struct FormattingCall {
    std::string name;
    std::vector<std::string> arguments;
    friend bool operator==(const FormattingCall&, const FormattingCall&) = default;
};
std::vector<FormattingCall> formattingCalls();
// Makes KVUIRandomStringForPrefix repeat its choices from this seed.
void setRandomSeed(uint32_t seed);
// Calls of the default-pace migration since the last reset.
int defaultPaceMigrationCount();
void reset();
}  // namespace KVUITesting
