/*
 * Builds the log handle that the camera pairing sources write to.
 */
#pragma once
#include "platform/log/KQLog.h"

inline KQLogHandle zeb_camera_log() { return KQLogCreate("com.orvane.Zizazi", "camerapairing"); }
