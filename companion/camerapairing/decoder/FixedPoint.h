#pragma once

// Saturation and rounding steps shared by the decoder's kernels.

#include <cstdint>

namespace FixedPoint {

inline int16_t Saturate16(int64_t v) {
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

inline uint16_t SaturateU16(int64_t v) {
    return static_cast<uint16_t>(v > 65535 ? 65535 : (v < 0 ? 0 : v));
}

inline uint8_t Clamp8(int64_t v) {
    return static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
}

inline int32_t Saturate32(int64_t v) {
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}

// Q14 product rounded to nearest: (p + 8192) >> 14.
inline int32_t RoundQ14(int64_t p) {
    return static_cast<int32_t>((p + 8192) >> 14);
}

// Reciprocal of a Q15 value d in 16384..32767 (0.5 to 1), as Q15: a linear
// first guess refined by three steps of the reciprocal iteration.
inline int64_t ReciprocalQ15(int64_t d) {
    int64_t r = 92521 - ((1928 * d + 512) >> 10);
    for (int i = 0; i < 3; ++i) {
        r = ((65536 - ((r * d + 16384) >> 15)) * r + 16384) >> 15;
    }
    return r;
}

// (v + 2^(s-1)) >> s for s > 0; a plain shift otherwise.
inline int64_t RoundShift(int64_t v, int s) {
    if (s > 0) {
        return (v + (int64_t{1} << (s - 1))) >> s;
    }
    return v * (int64_t{1} << (-s));
}

}  // namespace FixedPoint
