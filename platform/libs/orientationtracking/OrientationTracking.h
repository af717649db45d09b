#pragma once

// The augmented-reality orientation-tracking library's one entry, loaded
// by path at run time: whether this phone tracks its orientation. The
// answer is the device's boolean answer "DeviceSupportsOrientationTracking".

#define KQ_ORIENTATION_TRACKING_ENTRY "OrientationTrackingConfigurationIsSupported"

extern "C" {
using OrientationTrackingIsSupportedFunction = bool (*)();
__attribute__((visibility("default"))) bool OrientationTrackingConfigurationIsSupported();
}
