#pragma once

// Test face of device motion: the process-wide latest sample, and samples
// made from angles.

#include <memory>

#include "platform/motion/KQMotionManager.h"

namespace KQMotionTesting {

// Every manager with updates running answers this sample from now on; nullptr: none.
void setDeviceMotion(std::shared_ptr<KQDeviceMotion> motion);
std::shared_ptr<KQDeviceMotion> currentDeviceMotion();
// Starts of device-motion updates since the last reset, and the managers running now.
int startCount();
int activeManagerCount();

// The device turned from lying flat, screen up, with its top pointing north:
// first `rollDegrees` about its own y axis, then `pitchDegrees` about its x
// axis (90 stands it upright facing the user), then `yawDegrees` clockwise
// about the vertical seen from above (the compass heading of its top). The
// attitude is against a frame whose y points north and z up; gravity is the
// down vector in the device's axes (1 g long); the field is a 48 µT field
// pointing north and 60° down, in the device's axes, with the given
// calibration.
std::shared_ptr<KQDeviceMotion> sampleFromAngles(
    double pitchDegrees, double rollDegrees, double yawDegrees,
    KQMagneticFieldCalibrationAccuracy accuracy = KQMagneticFieldCalibrationAccuracy::High);

// Whether step counting is available from now on (until the reset: it is).
void setStepCountingAvailable(bool available);

// Calibration resets since the last reset; the next one fails when asked.
int calibrationResetCount();
void failNextCalibrationReset();

// Drops the sample and the counts.
void reset();

}  // namespace KQMotionTesting
