#include "remote-camera/JOCameraTranslation.h"

#include <gtest/gtest.h>

#include <functional>

TEST(JOCameraTranslation, BothWaysWithOutOfTableValuesGivingZero) {
    struct Case {
        const char* name;
        std::function<int64_t(int64_t)> translate;
        std::vector<std::pair<int64_t, int64_t>> pairs;
    };
    const std::vector<Case> cases{
        {"capture mode to wire", [](int64_t v) { return JOWireCaptureModeFromCameraApp(v); },
         {{0, 0}, {1, 1}, {2, 8}, {3, 9}, {4, 3}, {5, 5}, {6, 7}, {7, 0}, {-1, 0}}},
        {"capture mode to camera app", [](int64_t v) { return JOCameraAppCaptureModeFromWire(static_cast<int32_t>(v)); },
         {{0, 0}, {1, 1}, {2, 0}, {3, 4}, {4, 0}, {5, 5}, {6, 0}, {7, 6}, {8, 2}, {9, 3}, {10, 0}}},
        {"orientation", [](int64_t v) { return JOWireOrientationFromCameraApp(v); },
         {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 3}, {7, 0}}},
        {"camera mode to wire", [](int64_t v) { return JOWireCameraModeFromCameraApp(v); }, {{0, 0}, {1, 1}, {2, 2}, {3, 0}}},
        {"camera mode to camera app", [](int64_t v) { return JOCameraAppCameraModeFromWire(static_cast<int32_t>(v)); },
         {{2, 2}, {3, 0}, {-1, 0}}},
        {"flash support", [](int64_t v) { return JOWireFlashSupportFromCameraApp(v); }, {{0, 0}, {2, 2}, {3, 0}}},
        {"live-photo support", [](int64_t v) { return JOWireGlimraSupportFromCameraApp(v); }, {{1, 1}, {3, 0}}},
        {"HDR support", [](int64_t v) { return JOWireHDRSupportFromCameraApp(v); }, {{0, 0}, {1, 1}, {3, 3}, {4, 0}}},
        {"depth status", [](int64_t v) { return JOWireShallowDepthOfFieldStatusFromCameraApp(v); },
         {{0, 0}, {1, 1}, {8, 8}, {9, 0}}},
    };
    for (const auto& c : cases)
        for (const auto& [in, out] : c.pairs) EXPECT_EQ(c.translate(in), out) << c.name << " " << in;
}
