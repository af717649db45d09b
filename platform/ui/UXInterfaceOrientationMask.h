#pragma once

// Which interface orientations a controller supports, as the platform's bit values.

#include <cstdint>

enum class UXInterfaceOrientationMask : uint64_t {
    Portrait = 1 << 1,
    PortraitUpsideDown = 1 << 2,
    LandscapeRight = 1 << 3,
    LandscapeLeft = 1 << 4,
    Landscape = (1 << 3) | (1 << 4),
    All = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
};
