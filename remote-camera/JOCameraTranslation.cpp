/*
 * Converts numbers between two enumerations, through small pair tables or by passing a value
 * through when it lies in a fixed range. The two capture mode tables are inverses of each other,
 * so a pair changed in one must change in the other.
 */
#include "remote-camera/JOCameraTranslation.h"

#include <initializer_list>
#include <utility>

namespace {

template <class From, class To>
To lookup(std::initializer_list<std::pair<From, To>> table, From value) {
    for (const auto& [from, to] : table)
        if (from == value) return to;
    return 0;
}

// The range is checked before narrowing: 4294967297 gives 0, where a bare cast would cut it down
// to 1.
int32_t inRange(int64_t value, int64_t low, int64_t high) {
    return value >= low && value <= high ? static_cast<int32_t>(value) : 0;
}

}  // namespace

int32_t JOWireCaptureModeFromCameraApp(int64_t mode) {
    return lookup<int64_t, int32_t>({{1, 1}, {2, 8}, {3, 9}, {4, 3}, {5, 5}, {6, 7}}, mode);
}

// Wire 2, 4 and 6 have no pair here and give 0.
int64_t JOCameraAppCaptureModeFromWire(int32_t mode) {
    return lookup<int32_t, int64_t>({{1, 1}, {3, 4}, {5, 5}, {7, 6}, {8, 2}, {9, 3}}, mode);
}

int32_t JOWireOrientationFromCameraApp(int64_t orientation) {
    return lookup<int64_t, int32_t>({{1, 1}, {2, 2}, {3, 4}, {4, 3}}, orientation);
}

int32_t JOWireCameraModeFromCameraApp(int64_t mode) { return inRange(mode, 0, 2); }
int64_t JOCameraAppCameraModeFromWire(int32_t mode) { return inRange(mode, 0, 2); }
int32_t JOWireFlashSupportFromCameraApp(int64_t support) { return inRange(support, 0, 2); }
int32_t JOWireGlimraSupportFromCameraApp(int64_t support) { return inRange(support, 0, 2); }
int32_t JOWireHDRSupportFromCameraApp(int64_t support) { return inRange(support, 1, 3); }
int32_t JOWireShallowDepthOfFieldStatusFromCameraApp(int64_t status) { return inRange(status, 1, 8); }
