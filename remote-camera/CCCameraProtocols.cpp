#include "remote-camera/CCCameraProtocols.h"

#include "platform/archive/KQSecureCoding.h"

bool CCIsCameraApp(const KQPeerIdentity& peer) {
    if (!peer.codeSigningIdentifier.empty()) return peer.codeSigningIdentifier == CCCameraAppBundleIdentifier;
    return peer.bundleIdentifier == CCCameraAppBundleIdentifier;
}

std::shared_ptr<KQQIPCInterface> CCCameraServerInterface() {
    using P = CCCameraServerProtocol;
    static const auto iface = KQQIPCInterface::interfaceWithProtocol<P, CCCameraServerRemote>(
        "CCCameraServerProtocol",
        {
            KQQIPCOperation("checkin", &P::checkin),
            KQQIPCOperation("qipc_didUpdateThumbnailWithData:isVideo:", &P::qipc_didUpdateThumbnailWithDataIsVideo),
            KQQIPCOperation("qipc_willStartCapturing", &P::qipc_willStartCapturing),
            KQQIPCOperation("qipc_didStartCaptureTimerWithDate:", &P::qipc_didStartCaptureTimerWithDate),
            KQQIPCOperation("qipc_didStopCapture", &P::qipc_didStopCapture),
            KQQIPCOperation("qipc_burstCaptureWillStart", &P::qipc_burstCaptureWillStart),
            KQQIPCOperation("qipc_burstCaptureNumberOfPhotosDidChange:", &P::qipc_burstCaptureNumberOfPhotosDidChange),
            KQQIPCOperation("qipc_burstCaptureDidStop", &P::qipc_burstCaptureDidStop),
            KQQIPCOperation("qipc_captureModeSelected:", &P::qipc_captureModeSelected),
            KQQIPCOperation("qipc_orientationChanged:", &P::qipc_orientationChanged),
            KQQIPCOperation("qipc_countdownCanceled", &P::qipc_countdownCanceled),
            KQQIPCOperation("qipc_zoomChanged:", &P::qipc_zoomChanged),
            KQQIPCOperation("qipc_didUpdateShallowDepthOfFieldStatus:", &P::qipc_didUpdateShallowDepthOfFieldStatus),
            KQQIPCOperation("qipc_captureDeviceDidChange", &P::qipc_captureDeviceDidChange),
            KQQIPCOperation("qipc_flashModeDidChange:", &P::qipc_flashModeDidChange),
            KQQIPCOperation("qipc_hdrModeDidChange:", &P::qipc_hdrModeDidChange),
            KQQIPCOperation("qipc_glimraModeDidChange:", &P::qipc_glimraModeDidChange),
            KQQIPCOperation("qipc_showingLivePreviewDidChange:", &P::qipc_showingLivePreviewDidChange),
        });
    return iface;
}

std::shared_ptr<KQQIPCInterface> CCCameraConnectionInterface() {
    using P = CCCameraConnectionProtocol;
    // The camera app's mode order is the order the watch shows, so the modes cross as an array.
    const KQClassSet modes{KQValueClasses::array(), KQValueClasses::number()};
    static const auto iface = KQQIPCInterface::interfaceWithProtocol<P, CCCameraConnectionRemote>(
        "CCCameraConnectionProtocol",
        {
            KQQIPCOperation("qipc_ensureSwitchedToOneOfSupportedCaptureModes:reply:",
                            &P::qipc_ensureSwitchedToOneOfSupportedCaptureModesReply)
                .argumentClasses(0, modes),
            KQQIPCOperation("takePhotoWithCountdown:", &P::takePhotoWithCountdown),
            KQQIPCOperation("qipc_beginBurstCaptureWithReply:", &P::qipc_beginBurstCaptureWithReply),
            KQQIPCOperation("qipc_endBurstCaptureWithReply:", &P::qipc_endBurstCaptureWithReply),
            KQQIPCOperation("qipc_setCaptureMode:reply:", &P::qipc_setCaptureModeReply),
            KQQIPCOperation("qipc_startCaptureWithMode:reply:", &P::qipc_startCaptureWithModeReply),
            KQQIPCOperation("qipc_stopCaptureWithReply:", &P::qipc_stopCaptureWithReply),
            KQQIPCOperation("qipc_setPreviewEndpoint:", &P::qipc_setPreviewEndpoint),
            KQQIPCOperation("qipc_setFocusPoint:", &P::qipc_setFocusPoint),
            KQQIPCOperation("qipc_fetchCurrentStateIncludingSupportedCaptureModes:reply:",
                            &P::qipc_fetchCurrentStateIncludingSupportedCaptureModesReply)
                .replyClasses(0, modes),
            KQQIPCOperation("qipc_cancelCountdown", &P::qipc_cancelCountdown),
            KQQIPCOperation("qipc_setZoom:reply:", &P::qipc_setZoomReply),
            KQQIPCOperation("qipc_setFlashMode:", &P::qipc_setFlashMode),
            KQQIPCOperation("qipc_setHDRMode:", &P::qipc_setHDRMode),
            KQQIPCOperation("qipc_setGlimraMode:", &P::qipc_setGlimraMode),
            KQQIPCOperation("qipc_toggleCameraDevice", &P::qipc_toggleCameraDevice),
        });
    return iface;
}
