/*
 * Exports one C function that asks the device answers on each call and keeps no state.
 */
#include "platform/libs/orientationtracking/OrientationTracking.h"

#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"

bool OrientationTrackingConfigurationIsSupported()
{
    return KQDeviceAnswers::boolAnswer(KQDeviceAnswerSupportsOrientationTracking);
}
