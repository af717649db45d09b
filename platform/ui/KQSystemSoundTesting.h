#pragma once

#include <optional>
#include <vector>

#include "platform/ui/KQSystemSound.h"

class KQSystemSoundTesting {
public:
    struct PropertyCall {
        uint32_t propertyID;
        KQData specifier;
        KQData value;
    };

    // Every setProperty call in order, failed ones included.
    static std::vector<PropertyCall> propertyCalls();
    // The value last set successfully for (property, specifier).
    static std::optional<KQData> propertyValue(uint32_t propertyID, const KQData& specifier);
    static std::vector<uint32_t> playedSounds();
    struct PlayCall {
        uint32_t soundID;
        KQDictionary options;
    };
    static std::vector<PlayCall> playedWithOptions();
    static std::vector<uint32_t> stoppedSounds();
    // The next setProperty answers `status` and stores nothing.
    static void failNextSetProperty(int32_t status);

    // A 32-bit integer as the service's argument bytes, and back.
    static KQData bytesOfInt32(int32_t value);
    static std::optional<int32_t> int32OfBytes(const KQData& bytes);
};
