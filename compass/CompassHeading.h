#pragma once

// A tilt-compensated heading from the calibrated magnetic field and the
// gravity vector, for when the platform gives no heading. Single precision
// throughout, except the conversion to degrees.

#include "platform/motion/KQMotionManager.h"

struct CompassFieldHeading {
    bool succeeded = false;
    float heading = 0;  // degrees, 0 up to 360, when succeeded
};

// Brings a heading into 0 up to 360 by whole turns.
float CompassNormalizedHeading(float degrees);

// Fails for a zero field, zero gravity or a field parallel to gravity.
CompassFieldHeading CompassHeadingFromFieldAndGravity(KQVector3 magneticField, KQVector3 gravity);
