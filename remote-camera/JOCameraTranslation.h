#pragma once

// The camera app numbers its modes and states its own way; these turn them
// into the watch's enumerations and back. A value outside a table gives 0.

#include <cstdint>

int32_t JOWireCaptureModeFromCameraApp(int64_t cameraAppMode);
int64_t JOCameraAppCaptureModeFromWire(int32_t wireMode);
int32_t JOWireOrientationFromCameraApp(int64_t cameraAppOrientation);
// Flash, HDR and live-photo modes: 0, 1 and 2 both ways.
int32_t JOWireCameraModeFromCameraApp(int64_t mode);
int64_t JOCameraAppCameraModeFromWire(int32_t mode);
// Flash and live-photo support 0 to 2, HDR support 1 to 3, depth status 1 to 8: unchanged.
int32_t JOWireFlashSupportFromCameraApp(int64_t support);
int32_t JOWireGlimraSupportFromCameraApp(int64_t support);
int32_t JOWireHDRSupportFromCameraApp(int64_t support);
int32_t JOWireShallowDepthOfFieldStatusFromCameraApp(int64_t status);
