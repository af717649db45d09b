#pragma once

// What one frame learned about one block: detection, location, reading and
// decoding results. Every field is reset at the start of each frame.

#include <cstdint>

struct PayloadInfo {
    int32_t decodeAttempts = 0;
    bool decoded = false;
    uint32_t mode = 0;
    uint32_t wordCount = 0;
    uint32_t words[4] = {};
};

namespace BlockState {
inline constexpr int32_t kUntouched = -1;
inline constexpr int32_t kExamined = 0;
inline constexpr int32_t kDetected = 1;
inline constexpr int32_t kLocated = 2;
inline constexpr int32_t kDecoded = 3;
}  // namespace BlockState

struct BlockRecord {
    int32_t detectionScore = 0;
    int32_t quality = 0;  // lower is better
    int32_t angle = 0;    // 2 pi / 32768
    int32_t scale = 0;    // Q13
    int32_t state = BlockState::kUntouched;
    PayloadInfo payload;
    int32_t pose[4] = {};          // (p, -q, q, p) in Q20 view pixels per chip
    int32_t spectralPose[4] = {};  // Q20
    int32_t scaleQ13 = 0;
    int32_t angleQ = 0;
    int32_t offsetX = 0;  // 1/8 chip, one period (128 chips) = 1024
    int32_t offsetY = 0;
    int32_t offsetShift = 0;
    bool upright = false;
};
