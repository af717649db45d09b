#pragma once

// The system sound service: numbered system sounds and their properties.
// Nothing is played here; the test face records what was asked.

#include <cstdint>

#include "platform/core/KQValue.h"

// "abcd" as the big-endian 32-bit code the sound service names properties with.
constexpr uint32_t KQFourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

class KQSystemSound {
public:
    static constexpr int32_t kStatusOK = 0;

    // `specifier` and `value` are the raw bytes of the property's arguments
    // (a 32-bit integer in the machine's byte order, as the service takes it).
    static int32_t setProperty(uint32_t propertyID, const KQData& specifier, const KQData& value);
    static void playSystemSound(uint32_t soundID);
    // Plays with options (the vibration sound with its pattern under
    // KQSystemSoundVibrationPatternKey), and stops a sound still playing.
    static void playSystemSoundWithOptions(uint32_t soundID, const KQDictionary& options);
    static void stopSystemSound(uint32_t soundID);
};

inline constexpr uint32_t KQSystemSoundVibration = 4095;
inline constexpr const char KQSystemSoundVibrationPatternKey[] = "KQSystemSoundVibrationPattern";
