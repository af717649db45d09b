#pragma once

// The remote camera's vocabulary with the watch: the message ids of the
// device-link service "com.orvane.private.meltra.camera.proxy" and the
// enumerations of the records that travel as their bodies
// (JORemoteCameraRecords.proto).

#include <cstdint>
#include <string>

inline constexpr const char JORemoteCameraServiceIdentifier[] = "com.orvane.private.meltra.camera.proxy";

enum JOMessageID : uint16_t {
    JOMessageIDOpenCamera = 1,
    JOMessageIDPressShutter = 2,
    JOMessageIDSetCaptureMode = 4,
    JOMessageIDStartCapture = 5,
    JOMessageIDStopCapture = 6,
    JOMessageIDSetFocusPoint = 7,
    JOMessageIDCameraOpenStateChange = 8,
    JOMessageIDUpdateThumbnail = 9,
    JOMessageIDCameraStateChanged = 10,
    JOMessageIDCloseCamera = 11,
    JOMessageIDCountdownCancelled = 12,
    JOMessageIDSetZoom = 13,
    JOMessageIDSetFlashMode = 14,
    JOMessageIDToggleCameraDevice = 15,
    JOMessageIDSetHDRMode = 16,
    JOMessageIDSetGlimraMode = 17,
    JOMessageIDBeginBurstCapture = 18,
    JOMessageIDEndBurstCapture = 19,
};

// Enumerations travel as int32; a value without a name prints "(unknown: %i)".
enum class JOEnum : uint8_t { OpenState, CaptureMode, CameraMode, FlashSupport, HDRSupport, GlimraSupport, Orientation,
                              ShallowDepthOfFieldStatus };

enum JOOpenState : int32_t { JOOpenStateOpen = 0, JOOpenStateOpening = 1, JOOpenStateClosed = 2 };
enum JOCaptureMode : int32_t {
    JOCaptureModePhoto = 0,
    JOCaptureModeVideo = 1,
    JOCaptureModeSquare = 3,
    JOCaptureModeTimelapse = 5,
    JOCaptureModePortrait = 7,
    JOCaptureModeSlomo = 8,
    JOCaptureModePanorama = 9,
};
enum JOCameraMode : int32_t { JOCameraModeOff = 0, JOCameraModeOn = 1, JOCameraModeAuto = 2 };

std::string JOEnumName(JOEnum which, int32_t value);
// 0 for a name that matches no value.
int32_t JOEnumValue(JOEnum which, const std::string& name);

template <JOEnum E>
std::string JOEnumNameOf(int32_t value) {
    return JOEnumName(E, value);
}
template <JOEnum E>
int32_t JOEnumValueOf(const std::string& name) {
    return JOEnumValue(E, name);
}
