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

template <WPFieldKind K, auto Member>
WPField jo(uint64_t number, const char* key, uint32_t flags = WPFieldNoFlags) {
    return wpField<K, Member>(number, key, flags);
}

template <JOEnum E, auto Member>
WPField joEnum(uint64_t number, const char* key) {
    return wpField<WPFieldKind::Enum, Member>(number, key, WPFieldNoFlags, &JOEnumNameOf<E>);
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

void JORaiseRange(size_t index, size_t count) { KQ_RAISE(KQRangeException, "idx (%tu) is out of range (%tu)", index, count); }

KQ_REGISTER_CLASS(JOCameraStateChangedRequest)
KQ_REGISTER_CLASS(JOOpenCameraRequest)
KQ_REGISTER_CLASS(JOOpenCameraResponse)
KQ_REGISTER_CLASS(JOPressShutterRequest)
KQ_REGISTER_CLASS(JOPressShutterResponse)
KQ_REGISTER_CLASS(JOSetCaptureModeRequest)
KQ_REGISTER_CLASS(JOSetCaptureModeResponse)
KQ_REGISTER_CLASS(JOStartCaptureRequest)
KQ_REGISTER_CLASS(JOStartCaptureResponse)
KQ_REGISTER_CLASS(JOStopCaptureRequest)
KQ_REGISTER_CLASS(JOStopCaptureResponse)
KQ_REGISTER_CLASS(JOSetFocusPointRequest)
KQ_REGISTER_CLASS(JOCameraOpenStateChangeRequest)
KQ_REGISTER_CLASS(JOCameraOpenStateChangeResponse)
KQ_REGISTER_CLASS(JOUpdateThumbnailRequest)
KQ_REGISTER_CLASS(JOSetZoomRequest)
KQ_REGISTER_CLASS(JOSetZoomResponse)
KQ_REGISTER_CLASS(JOSetFlashModeRequest)
KQ_REGISTER_CLASS(JOSetFlashModeResponse)
KQ_REGISTER_CLASS(JOSetHDRModeRequest)
KQ_REGISTER_CLASS(JOSetHDRModeResponse)
KQ_REGISTER_CLASS(JOSetGlimraModeRequest)
KQ_REGISTER_CLASS(JOSetGlimraModeResponse)
KQ_REGISTER_CLASS(JOBeginBurstCaptureRequest)
KQ_REGISTER_CLASS(JOBeginBurstCaptureResponse)
KQ_REGISTER_CLASS(JOEndBurstCaptureRequest)
KQ_REGISTER_CLASS(JOEndBurstCaptureResponse)

using K = WPFieldKind;

const WPFieldTable& JOCameraStateChangedRequest::fieldTable() const {
    using C = JOCameraStateChangedRequest;
    static const WPFieldTable table{
        joEnum<JOEnum::Orientation, &C::_orientation>(1, "orientation"),
        jo<K::Float, &C::_zoomAmount>(3, "zoomAmount"),
        joEnum<JOEnum::FlashSupport, &C::_flashSupport>(4, "flashSupport"),
        joEnum<JOEnum::CameraMode, &C::_flashMode>(5, "flashMode"),
        joEnum<JOEnum::HDRSupport, &C::_hdrSupport>(6, "hdrSupport"),
        joEnum<JOEnum::CameraMode, &C::_hdrMode>(7, "hdrMode"),
        joEnum<JOEnum::GlimraSupport, &C::_glimraSupport>(8, "glimraSupport"),
        joEnum<JOEnum::CameraMode, &C::_glimraMode>(9, "glimraMode"),
        jo<K::Bool, &C::_burstSupport>(10, "burstSupport"),
        joEnum<JOEnum::CaptureMode, &C::_captureMode>(11, "captureMode"),
        jo<K::Bool, &C::_toggleCameraDeviceSupport>(12, "toggleCameraDeviceSupport"),
        jo<K::Bool, &C::_zoomSupport>(13, "zoomSupport"),
        joEnum<JOEnum::CaptureMode, &C::_supportedCaptureModes>(14, "supportedCaptureModes"),
        jo<K::Bool, &C::_capturing>(15, "capturing"),
        jo<K::Double, &C::_captureStartDate>(16, "captureStartDate"),
        jo<K::Bool, &C::_showingLivePreview>(17, "showingLivePreview"),
        joEnum<JOEnum::ShallowDepthOfFieldStatus, &C::_shallowDepthOfFieldStatus>(18, "shallowDepthOfFieldStatus"),
    };
    return table;
}

const WPFieldTable& JOOpenCameraRequest::fieldTable() const {
    static const WPFieldTable table{
        joEnum<JOEnum::CaptureMode, &JOOpenCameraRequest::_supportedCaptureModes>(1, "supportedCaptureModes")};
    return table;
}

const WPFieldTable& JOOpenCameraResponse::fieldTable() const {
    using C = JOOpenCameraResponse;
    static const WPFieldTable table{joEnum<JOEnum::OpenState, &C::_openState>(1, "openState"),
                                    jo<K::Message, &C::_internalState>(2, "internalState")};
    return table;
}

const WPFieldTable& JOPressShutterRequest::fieldTable() const {
    static const WPFieldTable table{jo<K::Int32, &JOPressShutterRequest::_countdown>(1, "countdown")};
    return table;
}

#define JO_SUCCESS_TABLE(Name)                                                          \
    const WPFieldTable& Name::fieldTable() const {                                      \
        static const WPFieldTable table{jo<K::Bool, &Name::_success>(1, "success")};    \
        return table;                                                                   \
    }
JO_SUCCESS_TABLE(JOPressShutterResponse)
JO_SUCCESS_TABLE(JOStartCaptureResponse)
JO_SUCCESS_TABLE(JOStopCaptureResponse)
JO_SUCCESS_TABLE(JOBeginBurstCaptureResponse)

#define JO_EMPTY_TABLE(Name)                        \
    const WPFieldTable& Name::fieldTable() const {  \
        static const WPFieldTable table{};          \
        return table;                               \
    }
JO_EMPTY_TABLE(JOStopCaptureRequest)
JO_EMPTY_TABLE(JOBeginBurstCaptureRequest)
JO_EMPTY_TABLE(JOEndBurstCaptureRequest)

const WPFieldTable& JOSetCaptureModeRequest::fieldTable() const {
    static const WPFieldTable table{
        joEnum<JOEnum::CaptureMode, &JOSetCaptureModeRequest::_captureMode>(1, "captureMode")};
    return table;
}

const WPFieldTable& JOSetCaptureModeResponse::fieldTable() const {
    using C = JOSetCaptureModeResponse;
    static const WPFieldTable table{joEnum<JOEnum::CaptureMode, &C::_captureMode>(1, "captureMode"),
                                    jo<K::Bool, &C::_success>(2, "success"),
                                    jo<K::Message, &C::_internalState>(3, "internalState")};
    return table;
}

const WPFieldTable& JOStartCaptureRequest::fieldTable() const {
    static const WPFieldTable table{joEnum<JOEnum::CaptureMode, &JOStartCaptureRequest::_captureMode>(1, "captureMode")};
    return table;
}

const WPFieldTable& JOSetFocusPointRequest::fieldTable() const {
    static const WPFieldTable table{jo<K::Float, &JOSetFocusPointRequest::_points>(1, "point", WPFieldPacked)};
    return table;
}

const WPFieldTable& JOCameraOpenStateChangeRequest::fieldTable() const {
    using C = JOCameraOpenStateChangeRequest;
    static const WPFieldTable table{joEnum<JOEnum::OpenState, &C::_openState>(1, "openState"),
                                    jo<K::Message, &C::_internalState>(2, "internalState")};
    return table;
}

const WPFieldTable& JOCameraOpenStateChangeResponse::fieldTable() const {
    static const WPFieldTable table{jo<K::Bool, &JOCameraOpenStateChangeResponse::_acknowledge>(1, "acknowledge")};
    return table;
}

const WPFieldTable& JOUpdateThumbnailRequest::fieldTable() const {
    using C = JOUpdateThumbnailRequest;
    static const WPFieldTable table{jo<K::Bytes, &C::_jpegData>(1, "jpegData"),
                                    jo<K::Double, &C::_captureDuration>(2, "captureDuration"),
                                    jo<K::Bool, &C::_isVideo>(3, "isVideo")};
    return table;
}

#define JO_ZOOM_TABLE(Name)                                                                     \
    const WPFieldTable& Name::fieldTable() const {                                              \
        static const WPFieldTable table{jo<K::Float, &Name::_zoomAmount>(1, "zoomAmount")};     \
        return table;                                                                           \
    }
JO_ZOOM_TABLE(JOSetZoomRequest)
JO_ZOOM_TABLE(JOSetZoomResponse)

#define JO_MODE_TABLE(Name, field)                                                                      \
    const WPFieldTable& Name::fieldTable() const {                                                      \
        static const WPFieldTable table{joEnum<JOEnum::CameraMode, &Name::_##field>(1, #field)};        \
        return table;                                                                                   \
    }
JO_MODE_TABLE(JOSetFlashModeRequest, flashMode)
JO_MODE_TABLE(JOSetFlashModeResponse, flashMode)
JO_MODE_TABLE(JOSetHDRModeRequest, hdrMode)
JO_MODE_TABLE(JOSetHDRModeResponse, hdrMode)
JO_MODE_TABLE(JOSetGlimraModeRequest, glimraMode)
JO_MODE_TABLE(JOSetGlimraModeResponse, glimraMode)

const WPFieldTable& JOEndBurstCaptureResponse::fieldTable() const {
    using C = JOEndBurstCaptureResponse;
    static const WPFieldTable table{jo<K::Bool, &C::_success>(1, "success"),
                                    jo<K::UInt32, &C::_numberOfPhotos>(2, "numberOfPhotos")};
    return table;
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
