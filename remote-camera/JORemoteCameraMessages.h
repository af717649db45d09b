#pragma once

// The remote camera's vocabulary with the watch: the message ids of the
// device-link service "com.orvane.private.meltra.camera.proxy" and the
// records that travel as their bodies, with their enumerations.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/KQException.h"
#include "platform/proto/WPFieldAccessors.h"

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

[[noreturn]] void JORaiseRange(size_t index, size_t count);

// An optional scalar whose getter gives `unset` while absent.
#define JO_SCALAR_FIELD(Type, name, Cap, unset) WP_SCALAR_FIELD_WITH_UNSET(Type, name, Cap, unset)

// An optional enumeration field, with its name and parse operations.
#define JO_ENUM_FIELD(name, Cap, Which, unset)                                              \
    JO_SCALAR_FIELD(int32_t, name, Cap, unset)                                              \
    static std::string name##AsString(int32_t v) { return JOEnumName(Which, v); }          \
    static int32_t StringAs##Cap(const std::string& s) { return JOEnumValue(Which, s); }

// A repeated number field of 32-bit values.
#define JO_LIST_FIELD(Elem, list, ListCap, item, ItemCap)                                            \
public:                                                                                          \
    const std::vector<Elem>& list() const { return _##list; }                                    \
    size_t list##Count() const { return _##list.size(); }                                        \
    void clear##ListCap() { _##list.clear(); }                                                   \
    void add##ItemCap(Elem v) { _##list.push_back(v); }                                          \
    Elem item##AtIndex(size_t index) const {                                                     \
        if (index >= _##list.size()) JORaiseRange(index, _##list.size());                        \
        return _##list[index];                                                                   \
    }                                                                                            \
    void set##ListCap(std::vector<Elem> v) { _##list = std::move(v); }                           \
                                                                                                 \
private:                                                                                         \
    std::vector<Elem> _##list;                                                                   \
                                                                                                 \
public:

#define JO_CAPTURE_MODE_LIST(list, ListCap, item, ItemCap)                                        \
    JO_LIST_FIELD(int32_t, list, ListCap, item, ItemCap)                                          \
    static std::string list##AsString(int32_t v) { return JOEnumName(JOEnum::CaptureMode, v); }  \
    static int32_t StringAs##ListCap(const std::string& s) { return JOEnumValue(JOEnum::CaptureMode, s); }

#define JO_RECORD(Name, Base)        \
    KQ_CLASS(Name, Base)             \
    WP_MESSAGE_FACTORIES(Name)       \
    const WPFieldTable& fieldTable() const override;

#define JO_RECORD_END(Name) \
protected:                  \
    Name() = default;       \
    }

class JOCameraStateChangedRequest : public WPRequest {
    JO_RECORD(JOCameraStateChangedRequest, WPRequest)
    JO_CAPTURE_MODE_LIST(supportedCaptureModes, SupportedCaptureModes, supportedCaptureModes, SupportedCaptureModes)
    JO_SCALAR_FIELD(double, captureStartDate, CaptureStartDate, 0)
    JO_ENUM_FIELD(captureMode, CaptureMode, JOEnum::CaptureMode, 0)
    JO_ENUM_FIELD(flashMode, FlashMode, JOEnum::CameraMode, 0)
    JO_ENUM_FIELD(flashSupport, FlashSupport, JOEnum::FlashSupport, 0)
    JO_ENUM_FIELD(hdrMode, HdrMode, JOEnum::CameraMode, 0)
    JO_ENUM_FIELD(hdrSupport, HdrSupport, JOEnum::HDRSupport, 0)
    JO_ENUM_FIELD(glimraMode, GlimraMode, JOEnum::CameraMode, 0)
    JO_ENUM_FIELD(glimraSupport, GlimraSupport, JOEnum::GlimraSupport, 0)
    JO_ENUM_FIELD(orientation, Orientation, JOEnum::Orientation, 0)
    JO_ENUM_FIELD(shallowDepthOfFieldStatus, ShallowDepthOfFieldStatus, JOEnum::ShallowDepthOfFieldStatus, 0)
    JO_SCALAR_FIELD(float, zoomAmount, ZoomAmount, 0)
    JO_SCALAR_FIELD(bool, burstSupport, BurstSupport, false)
    JO_SCALAR_FIELD(bool, capturing, Capturing, false)
    JO_SCALAR_FIELD(bool, showingLivePreview, ShowingLivePreview, false)
    JO_SCALAR_FIELD(bool, toggleCameraDeviceSupport, ToggleCameraDeviceSupport, false)
    JO_SCALAR_FIELD(bool, zoomSupport, ZoomSupport, false)
    JO_RECORD_END(JOCameraStateChangedRequest);

class JOOpenCameraRequest : public WPRequest {
    JO_RECORD(JOOpenCameraRequest, WPRequest)
    JO_CAPTURE_MODE_LIST(supportedCaptureModes, SupportedCaptureModes, supportedCaptureModes, SupportedCaptureModes)
    JO_RECORD_END(JOOpenCameraRequest);

class JOOpenCameraResponse : public WPCodable {
    JO_RECORD(JOOpenCameraResponse, WPCodable)
    WP_MESSAGE_FIELD(JOCameraStateChangedRequest, internalState, InternalState)
    JO_ENUM_FIELD(openState, OpenState, JOEnum::OpenState, JOOpenStateClosed)
    JO_RECORD_END(JOOpenCameraResponse);

class JOPressShutterRequest : public WPRequest {
    JO_RECORD(JOPressShutterRequest, WPRequest)
    JO_SCALAR_FIELD(int32_t, countdown, Countdown, 0)
    JO_RECORD_END(JOPressShutterRequest);

// Records with one bool `success` and their unset value.
#define JO_SUCCESS_RECORD(Name, unset)              \
    class Name : public WPCodable {                 \
        JO_RECORD(Name, WPCodable)                  \
        JO_SCALAR_FIELD(bool, success, Success, unset) \
        JO_RECORD_END(Name);

JO_SUCCESS_RECORD(JOPressShutterResponse, true)
JO_SUCCESS_RECORD(JOStartCaptureResponse, false)
JO_SUCCESS_RECORD(JOStopCaptureResponse, false)
JO_SUCCESS_RECORD(JOBeginBurstCaptureResponse, true)

#define JO_EMPTY_REQUEST(Name)        \
    class Name : public WPRequest {   \
        JO_RECORD(Name, WPRequest)    \
        JO_RECORD_END(Name);

JO_EMPTY_REQUEST(JOStopCaptureRequest)
JO_EMPTY_REQUEST(JOBeginBurstCaptureRequest)
JO_EMPTY_REQUEST(JOEndBurstCaptureRequest)

class JOSetCaptureModeRequest : public WPRequest {
    JO_RECORD(JOSetCaptureModeRequest, WPRequest)
    JO_ENUM_FIELD(captureMode, CaptureMode, JOEnum::CaptureMode, 0)
    JO_RECORD_END(JOSetCaptureModeRequest);

class JOSetCaptureModeResponse : public WPCodable {
    JO_RECORD(JOSetCaptureModeResponse, WPCodable)
    JO_ENUM_FIELD(captureMode, CaptureMode, JOEnum::CaptureMode, 0)
    WP_MESSAGE_FIELD(JOCameraStateChangedRequest, internalState, InternalState)
    JO_SCALAR_FIELD(bool, success, Success, false)
    JO_RECORD_END(JOSetCaptureModeResponse);

class JOStartCaptureRequest : public WPRequest {
    JO_RECORD(JOStartCaptureRequest, WPRequest)
    JO_ENUM_FIELD(captureMode, CaptureMode, JOEnum::CaptureMode, 0)
    JO_RECORD_END(JOStartCaptureRequest);

class JOSetFocusPointRequest : public WPRequest {
    JO_RECORD(JOSetFocusPointRequest, WPRequest)
    JO_LIST_FIELD(float, points, Points, point, Point)
    JO_RECORD_END(JOSetFocusPointRequest);

class JOCameraOpenStateChangeRequest : public WPRequest {
    JO_RECORD(JOCameraOpenStateChangeRequest, WPRequest)
    WP_MESSAGE_FIELD(JOCameraStateChangedRequest, internalState, InternalState)
    JO_ENUM_FIELD(openState, OpenState, JOEnum::OpenState, JOOpenStateClosed)
    JO_RECORD_END(JOCameraOpenStateChangeRequest);

class JOCameraOpenStateChangeResponse : public WPCodable {
    JO_RECORD(JOCameraOpenStateChangeResponse, WPCodable)
    JO_SCALAR_FIELD(bool, acknowledge, Acknowledge, false)
    JO_RECORD_END(JOCameraOpenStateChangeResponse);

class JOUpdateThumbnailRequest : public WPRequest {
    JO_RECORD(JOUpdateThumbnailRequest, WPRequest)
    JO_SCALAR_FIELD(double, captureDuration, CaptureDuration, 0)
    WP_BYTES_FIELD(jpegData, JpegData)
    JO_SCALAR_FIELD(bool, isVideo, IsVideo, false)
    JO_RECORD_END(JOUpdateThumbnailRequest);

// Zoom and the three mode records: one field each, request and response alike.
#define JO_ZOOM_RECORD(Name, Base)                                  \
    class Name : public Base {                                      \
        JO_RECORD(Name, Base)                                       \
        JO_SCALAR_FIELD(float, zoomAmount, ZoomAmount, 0)           \
        JO_RECORD_END(Name);
#define JO_MODE_RECORD(Name, Base, field, Cap)                      \
    class Name : public Base {                                      \
        JO_RECORD(Name, Base)                                       \
        JO_ENUM_FIELD(field, Cap, JOEnum::CameraMode, 0)            \
        JO_RECORD_END(Name);

JO_ZOOM_RECORD(JOSetZoomRequest, WPRequest)
JO_ZOOM_RECORD(JOSetZoomResponse, WPCodable)
JO_MODE_RECORD(JOSetFlashModeRequest, WPRequest, flashMode, FlashMode)
JO_MODE_RECORD(JOSetFlashModeResponse, WPCodable, flashMode, FlashMode)
JO_MODE_RECORD(JOSetHDRModeRequest, WPRequest, hdrMode, HdrMode)
JO_MODE_RECORD(JOSetHDRModeResponse, WPCodable, hdrMode, HdrMode)
JO_MODE_RECORD(JOSetGlimraModeRequest, WPRequest, glimraMode, GlimraMode)
JO_MODE_RECORD(JOSetGlimraModeResponse, WPCodable, glimraMode, GlimraMode)

class JOEndBurstCaptureResponse : public WPCodable {
    JO_RECORD(JOEndBurstCaptureResponse, WPCodable)
    JO_SCALAR_FIELD(uint32_t, numberOfPhotos, NumberOfPhotos, 0)
    JO_SCALAR_FIELD(bool, success, Success, true)
    JO_RECORD_END(JOEndBurstCaptureResponse);

class KQClass;

// Each request the watch and the phone exchange, with the record of its
// response (none: the request is answered without one). The camera maps
// its message center with it, and it tells how a frame's body reads.
struct JORemoteCameraMessageMapping {
    uint16_t messageID;
    const KQClass* request;
    const KQClass* response;
};
const std::vector<JORemoteCameraMessageMapping>& JORemoteCameraMessageMappings();
