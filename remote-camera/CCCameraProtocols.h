#pragma once

// The two interfaces of the connection service "com.orvane.companion.camera":
// the camera app calls the daemon through CCCameraServerProtocol and the
// daemon calls the camera app back through CCCameraConnectionProtocol.
// Capture-mode sets are ordered sets of numbers in the camera app's numbering.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQValue.h"
#include "platform/ipc/GRPoint.h"
#include "platform/ipc/KQPeerIdentity.h"
#include "platform/ipc/KQQIPCInterface.h"

inline constexpr const char CCCameraServiceName[] = "com.orvane.companion.camera";
inline constexpr const char CCCameraAppBundleIdentifier[] = "com.orvane.camera";

class CCCameraServerProtocol {
public:
    virtual ~CCCameraServerProtocol() = default;
    virtual void checkin() = 0;
    virtual void qipc_didUpdateThumbnailWithDataIsVideo(KQData data, bool isVideo) = 0;
    virtual void qipc_willStartCapturing() = 0;
    virtual void qipc_didStartCaptureTimerWithDate(std::optional<KQDate> date) = 0;
    virtual void qipc_didStopCapture() = 0;
    virtual void qipc_burstCaptureWillStart() = 0;
    virtual void qipc_burstCaptureNumberOfPhotosDidChange(uint64_t count) = 0;
    virtual void qipc_burstCaptureDidStop() = 0;
    virtual void qipc_captureModeSelected(int64_t mode) = 0;
    virtual void qipc_orientationChanged(int64_t orientation) = 0;
    virtual void qipc_countdownCanceled() = 0;
    virtual void qipc_zoomChanged(float zoom) = 0;
    virtual void qipc_didUpdateShallowDepthOfFieldStatus(int64_t status) = 0;
    virtual void qipc_captureDeviceDidChange() = 0;
    virtual void qipc_flashModeDidChange(int64_t mode) = 0;
    virtual void qipc_hdrModeDidChange(int64_t mode) = 0;
    virtual void qipc_glimraModeDidChange(int64_t mode) = 0;
    virtual void qipc_showingLivePreviewDidChange(bool showing) = 0;
};

// The whole current state, in the order of the fetch reply.
struct CCCameraState {
    KQArray supportedCaptureModes;
    int64_t captureMode = 0;
    bool capturing = false;
    std::optional<KQDate> captureStartDate;
    int64_t orientation = 0;
    bool toggleCameraDeviceSupport = false;
    bool zoomSupport = false;
    float zoomAmount = 0;
    int64_t flashSupport = 0;
    int64_t flashMode = 0;
    int64_t hdrSupport = 0;
    int64_t hdrMode = 0;
    int64_t glimraSupport = 0;
    int64_t glimraMode = 0;
    bool burstSupport = false;
    bool showingLivePreview = false;
    int64_t shallowDepthOfFieldStatus = 0;
};

class CCCameraConnectionProtocol {
public:
    using StateReply = std::function<void(KQArray, int64_t, bool, std::optional<KQDate>, int64_t, bool, bool, float,
                                          int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, bool, bool, int64_t)>;

    virtual ~CCCameraConnectionProtocol() = default;
    virtual void qipc_ensureSwitchedToOneOfSupportedCaptureModesReply(KQArray modes, std::function<void()> reply) = 0;
    virtual void takePhotoWithCountdown(uint64_t countdown) = 0;
    virtual void qipc_beginBurstCaptureWithReply(std::function<void(bool)> reply) = 0;
    virtual void qipc_endBurstCaptureWithReply(std::function<void(bool)> reply) = 0;
    virtual void qipc_setCaptureModeReply(int64_t mode, std::function<void(bool)> reply) = 0;
    virtual void qipc_startCaptureWithModeReply(int64_t mode, std::function<void(bool)> reply) = 0;
    virtual void qipc_stopCaptureWithReply(std::function<void(bool)> reply) = 0;
    virtual void qipc_setPreviewEndpoint(std::optional<std::string> endpoint) = 0;
    virtual void qipc_setFocusPoint(GRPoint point) = 0;
    virtual void qipc_fetchCurrentStateIncludingSupportedCaptureModesReply(bool includeModes, StateReply reply) = 0;
    virtual void qipc_cancelCountdown() = 0;
    virtual void qipc_setZoomReply(float zoom, std::function<void(float)> reply) = 0;
    virtual void qipc_setFlashMode(int64_t mode) = 0;
    virtual void qipc_setHDRMode(int64_t mode) = 0;
    virtual void qipc_setGlimraMode(int64_t mode) = 0;
    virtual void qipc_toggleCameraDevice() = 0;
};

// The camera app is known only by what the transport says of the peer (its
// code-signing identity, else its bundle identifier), never by what it sends.
bool CCIsCameraApp(const KQPeerIdentity& peer);

// The interface tables (made once).
std::shared_ptr<KQQIPCInterface> CCCameraServerInterface();
std::shared_ptr<KQQIPCInterface> CCCameraConnectionInterface();

// The client proxies each side calls through.
class CCCameraServerRemote : public KQQIPCRemoteProxy<CCCameraServerProtocol> {
public:
    void checkin() override { call("checkin"); }
    void qipc_didUpdateThumbnailWithDataIsVideo(KQData d, bool v) override { call("qipc_didUpdateThumbnailWithData:isVideo:", d, v); }
    void qipc_willStartCapturing() override { call("qipc_willStartCapturing"); }
    void qipc_didStartCaptureTimerWithDate(std::optional<KQDate> d) override { call("qipc_didStartCaptureTimerWithDate:", d); }
    void qipc_didStopCapture() override { call("qipc_didStopCapture"); }
    void qipc_burstCaptureWillStart() override { call("qipc_burstCaptureWillStart"); }
    void qipc_burstCaptureNumberOfPhotosDidChange(uint64_t n) override { call("qipc_burstCaptureNumberOfPhotosDidChange:", n); }
    void qipc_burstCaptureDidStop() override { call("qipc_burstCaptureDidStop"); }
    void qipc_captureModeSelected(int64_t m) override { call("qipc_captureModeSelected:", m); }
    void qipc_orientationChanged(int64_t o) override { call("qipc_orientationChanged:", o); }
    void qipc_countdownCanceled() override { call("qipc_countdownCanceled"); }
    void qipc_zoomChanged(float z) override { call("qipc_zoomChanged:", z); }
    void qipc_didUpdateShallowDepthOfFieldStatus(int64_t s) override { call("qipc_didUpdateShallowDepthOfFieldStatus:", s); }
    void qipc_captureDeviceDidChange() override { call("qipc_captureDeviceDidChange"); }
    void qipc_flashModeDidChange(int64_t m) override { call("qipc_flashModeDidChange:", m); }
    void qipc_hdrModeDidChange(int64_t m) override { call("qipc_hdrModeDidChange:", m); }
    void qipc_glimraModeDidChange(int64_t m) override { call("qipc_glimraModeDidChange:", m); }
    void qipc_showingLivePreviewDidChange(bool s) override { call("qipc_showingLivePreviewDidChange:", s); }
};

class CCCameraConnectionRemote : public KQQIPCRemoteProxy<CCCameraConnectionProtocol> {
public:
    void qipc_ensureSwitchedToOneOfSupportedCaptureModesReply(KQArray m, std::function<void()> r) override {
        call("qipc_ensureSwitchedToOneOfSupportedCaptureModes:reply:", m, std::move(r));
    }
    void takePhotoWithCountdown(uint64_t c) override { call("takePhotoWithCountdown:", c); }
    void qipc_beginBurstCaptureWithReply(std::function<void(bool)> r) override { call("qipc_beginBurstCaptureWithReply:", std::move(r)); }
    void qipc_endBurstCaptureWithReply(std::function<void(bool)> r) override { call("qipc_endBurstCaptureWithReply:", std::move(r)); }
    void qipc_setCaptureModeReply(int64_t m, std::function<void(bool)> r) override { call("qipc_setCaptureMode:reply:", m, std::move(r)); }
    void qipc_startCaptureWithModeReply(int64_t m, std::function<void(bool)> r) override {
        call("qipc_startCaptureWithMode:reply:", m, std::move(r));
    }
    void qipc_stopCaptureWithReply(std::function<void(bool)> r) override { call("qipc_stopCaptureWithReply:", std::move(r)); }
    void qipc_setPreviewEndpoint(std::optional<std::string> e) override { call("qipc_setPreviewEndpoint:", e); }
    void qipc_setFocusPoint(GRPoint p) override { call("qipc_setFocusPoint:", p); }
    void qipc_fetchCurrentStateIncludingSupportedCaptureModesReply(bool i, StateReply r) override {
        call("qipc_fetchCurrentStateIncludingSupportedCaptureModes:reply:", i, std::move(r));
    }
    void qipc_cancelCountdown() override { call("qipc_cancelCountdown"); }
    void qipc_setZoomReply(float z, std::function<void(float)> r) override { call("qipc_setZoom:reply:", z, std::move(r)); }
    void qipc_setFlashMode(int64_t m) override { call("qipc_setFlashMode:", m); }
    void qipc_setHDRMode(int64_t m) override { call("qipc_setHDRMode:", m); }
    void qipc_setGlimraMode(int64_t m) override { call("qipc_setGlimraMode:", m); }
    void qipc_toggleCameraDevice() override { call("qipc_toggleCameraDevice"); }
};
