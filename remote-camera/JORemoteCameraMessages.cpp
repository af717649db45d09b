#include "remote-camera/JORemoteCameraMessages.h"

#include <utility>

#include "platform/core/KQFormat.h"

namespace {

using Names = std::vector<std::pair<int32_t, const char*>>;

const Names& entries(JOEnum which) {
    static const Names openState{{0, "Open"}, {1, "Opening"}, {2, "Closed"}};
    static const Names captureMode{{0, "Photo"},     {1, "Video"},  {3, "Square"},  {5, "Timelapse"},
                                   {7, "Portrait"}, {8, "Slomo"}, {9, "Panorama"}};
    static const Names cameraMode{{0, "Off"}, {1, "On"}, {2, "Auto"}};
    static const Names flashSupport{{0, "None"}, {1, "OnOff"}, {2, "AutoOnOff"}};
    static const Names hdrSupport{{0, "None"}, {1, "OnOff"}, {2, "AutoOff"}, {3, "AutoOnOff"}};
    static const Names glimraSupport{{0, "None"}, {1, "OnOff"}, {2, "AutoOnOff"}};
    static const Names orientation{
        {0, "Unknown"}, {1, "Portrait"}, {2, "PortraitUpsideDown"}, {3, "LandscapeLeft"}, {4, "LandscapeRight"}};
    static const Names depth{{0, "Unsupported"},  {1, "Enabled"},        {2, "LensOccluded"},
                             {3, "SubjectTooFar"}, {4, "SubjectTooClose"}, {5, "NotEnoughLight"},
                             {6, "DeviceTooHot"},  {7, "TooMuchLight"},    {8, "BackgroundTooFar"}};
    switch (which) {
    case JOEnum::OpenState: return openState;
    case JOEnum::CaptureMode: return captureMode;
    case JOEnum::CameraMode: return cameraMode;
    case JOEnum::FlashSupport: return flashSupport;
    case JOEnum::HDRSupport: return hdrSupport;
    case JOEnum::GlimraSupport: return glimraSupport;
    case JOEnum::Orientation: return orientation;
    case JOEnum::ShallowDepthOfFieldStatus: return depth;
    }
    return openState;
}

}  // namespace

std::string JOEnumName(JOEnum which, int32_t value) {
    for (const auto& [v, name] : entries(which))
        if (v == value) return name;
    return KQFormat("(unknown: %i)", value);
}

int32_t JOEnumValue(JOEnum which, const std::string& name) {
    for (const auto& [v, n] : entries(which))
        if (name == n) return v;
    return 0;
}

const std::vector<JORemoteCameraMessageMapping>& JORemoteCameraMessageMappings() {
    static const auto* mappings = new std::vector<JORemoteCameraMessageMapping>{
        {JOMessageIDOpenCamera, JOOpenCameraRequest::kqClass(), JOOpenCameraResponse::kqClass()},
        {JOMessageIDPressShutter, JOPressShutterRequest::kqClass(), JOPressShutterResponse::kqClass()},
        {JOMessageIDBeginBurstCapture, JOBeginBurstCaptureRequest::kqClass(), JOBeginBurstCaptureResponse::kqClass()},
        {JOMessageIDEndBurstCapture, JOEndBurstCaptureRequest::kqClass(), JOEndBurstCaptureResponse::kqClass()},
        {JOMessageIDSetCaptureMode, JOSetCaptureModeRequest::kqClass(), JOSetCaptureModeResponse::kqClass()},
        {JOMessageIDStartCapture, JOStartCaptureRequest::kqClass(), JOStartCaptureResponse::kqClass()},
        {JOMessageIDStopCapture, JOStopCaptureRequest::kqClass(), JOStopCaptureResponse::kqClass()},
        {JOMessageIDSetFocusPoint, JOSetFocusPointRequest::kqClass(), nullptr},
        {JOMessageIDCameraOpenStateChange, JOCameraOpenStateChangeRequest::kqClass(),
         JOCameraOpenStateChangeResponse::kqClass()},
        {JOMessageIDUpdateThumbnail, JOUpdateThumbnailRequest::kqClass(), nullptr},
        {JOMessageIDCameraStateChanged, JOCameraStateChangedRequest::kqClass(), nullptr},
        {JOMessageIDSetZoom, JOSetZoomRequest::kqClass(), JOSetZoomResponse::kqClass()},
        {JOMessageIDSetFlashMode, JOSetFlashModeRequest::kqClass(), JOSetFlashModeResponse::kqClass()},
        {JOMessageIDSetHDRMode, JOSetHDRModeRequest::kqClass(), JOSetHDRModeResponse::kqClass()},
        {JOMessageIDSetGlimraMode, JOSetGlimraModeRequest::kqClass(), JOSetGlimraModeResponse::kqClass()},
    };
    return *mappings;
}
