#pragma once

// The remote camera daemon's one controller: it owns the camera-flavour
// message center of the watch's service and the listener the phone's camera
// app connects to, turns each watch command into a call on the camera app,
// answers the watch, and pushes the camera's state, its open state and new
// thumbnails to it.
//
// Every field is touched on the center's queue (actionQ) only; the camera
// app's calls arrive on its connection's queue and move there first.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "devicelink-requests/ZEKCameraMessageCenter.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "remote-camera/CCCameraProtocols.h"
#include "remote-camera/JORemoteCameraMessages.h"

class KQOSTransaction;

inline constexpr const char JOCameraDeviceConnectedNotification[] = "com.orvane.companion.camera.device-connected";
inline constexpr const char JOCameraDeviceDisconnectedNotification[] = "com.orvane.companion.camera.device-disconnected";
// The daemon's settings: how long a full snapshot waits for the camera app.
inline constexpr const char JOCameraPreferencesDomain[] = "com.orvane.VeskaCamera";
inline constexpr const char JOSnapshotWaitSecondsKey[] = "SnapshotWaitSeconds";
inline constexpr double JODefaultSnapshotWaitSeconds = 3.0;

enum class JORemoteCameraState : uint64_t { Unknown = 0, Active = 1, Closed = 2 };

const KQLogHandle& JOCameraLog();

class JOCompanionCamera : public KQObject,
                          public ZEKCameraMessageCenterDelegate,
                          public CCCameraServerProtocol,
                          public KQQIPCListenerDelegate {
    KQ_CLASS(JOCompanionCamera, KQObject)

public:
    // Creates the center and the listener and resumes both.
    static std::shared_ptr<JOCompanionCamera> init();
    // The daemon's start: across processes the device link goes to the watch
    // simulator first; then init.
    static std::shared_ptr<JOCompanionCamera> startDaemon();
    ~JOCompanionCamera() override;

    // Watch commands (on actionQ, through the center's selectors).
    void openCamera(const std::shared_ptr<ZEKIncomingRequest>& request);
    void closeCamera(const std::shared_ptr<ZEKIncomingRequest>& request);
    void pressShutter(const std::shared_ptr<ZEKIncomingRequest>& request);
    void beginBurstCapture(const std::shared_ptr<ZEKIncomingRequest>& request);
    void endBurstCapture(const std::shared_ptr<ZEKIncomingRequest>& request);
    void cancelCountdown(const std::shared_ptr<ZEKIncomingRequest>& request);
    void setCaptureMode(const std::shared_ptr<ZEKIncomingRequest>& request);
    void startCapture(const std::shared_ptr<ZEKIncomingRequest>& request);
    void stopCapture(const std::shared_ptr<ZEKIncomingRequest>& request);
    void setFocusPoint(const std::shared_ptr<ZEKIncomingRequest>& request);
    void zoom(const std::shared_ptr<ZEKIncomingRequest>& request);
    void setFlashMode(const std::shared_ptr<ZEKIncomingRequest>& request);
    void setHDRMode(const std::shared_ptr<ZEKIncomingRequest>& request);
    void setGlimraMode(const std::shared_ptr<ZEKIncomingRequest>& request);
    void toggleCameraDevice(const std::shared_ptr<ZEKIncomingRequest>& request);

    std::shared_ptr<ZEKOutgoingRequest> makeRequest(uint16_t messageID) const;

    // The camera app's calls.
    void checkin() override;
    void qipc_didUpdateThumbnailWithDataIsVideo(KQData data, bool isVideo) override;
    void qipc_willStartCapturing() override;
    void qipc_didStartCaptureTimerWithDate(std::optional<KQDate> date) override;
    void qipc_didStopCapture() override;
    void qipc_burstCaptureWillStart() override;
    void qipc_burstCaptureNumberOfPhotosDidChange(uint64_t count) override;
    void qipc_burstCaptureDidStop() override;
    void qipc_captureModeSelected(int64_t mode) override;
    void qipc_orientationChanged(int64_t orientation) override;
    void qipc_countdownCanceled() override;
    void qipc_zoomChanged(float zoom) override;
    void qipc_didUpdateShallowDepthOfFieldStatus(int64_t status) override;
    void qipc_captureDeviceDidChange() override;
    void qipc_flashModeDidChange(int64_t mode) override;
    void qipc_hdrModeDidChange(int64_t mode) override;
    void qipc_glimraModeDidChange(int64_t mode) override;
    void qipc_showingLivePreviewDidChange(bool showing) override;

    // On actionQ.
    void _sendCameraStateChangedRequest(const std::shared_ptr<JOCameraStateChangedRequest>& change);
    void _sendOpenStateChangeWithInternalState(int32_t openState,
                                               const std::shared_ptr<JOCameraStateChangedRequest>& state);
    // None without the camera app, when the call failed or the bounded wait ended.
    std::shared_ptr<JOCameraStateChangedRequest> _fetchCurrentCameraStateIncludingSupportedCaptureModes(bool include);
    void _sendCurrentCameraState();

    bool messageCenterDidChangeConnectedState(ZEKCameraMessageCenter& center, bool connected) override;
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    void connectionDidTearDown(const std::shared_ptr<KQQIPCConnection>& connection);

    const std::shared_ptr<ZEKCameraMessageCenter>& messageCenter() const { return messageCenter_; }
    const KQQueueRef& actionQ() const { return messageCenter_->actionQ(); }
    // On actionQ (tests read them there).
    JORemoteCameraState remoteCameraState() const { return remoteCameraState_; }
    bool isCapturing() const { return capturing_; }
    const std::shared_ptr<KQQIPCConnection>& activeCamera() const { return activeCamera_; }

protected:
    JOCompanionCamera() = default;

private:
    void start();
    void answer(const std::shared_ptr<ZEKIncomingRequest>& request, std::shared_ptr<WPCodable> record);
    template <class Request, class Response>
    void answerMode(const std::shared_ptr<ZEKIncomingRequest>& request, int32_t (Request::*mode)() const,
                    void (Response::*setMode)(int32_t), void (CCCameraConnectionProtocol::*call)(int64_t));
    // Runs `body` on actionQ with the controller, unless it is gone.
    void onQueue(std::function<void(JOCompanionCamera&)> body);
    std::shared_ptr<CCCameraConnectionProtocol> camera(std::function<void(KQErrorRef)> onError);
    void _setUpConnection(const std::shared_ptr<KQQIPCConnection>& connection,
                          std::shared_ptr<KQOSTransaction> transaction);
    void _sendOpenStateForConnectedCamera();
    int64_t watchMajorVersion() const;
    bool watchWentQuiet() const;
    std::weak_ptr<JOCompanionCamera> weakSelf() {
        return std::static_pointer_cast<JOCompanionCamera>(KQObject::shared_from_this());
    }

    std::shared_ptr<ZEKCameraMessageCenter> messageCenter_;
    KQArray clientSupportedCaptureModes_;  // ordered, each mode once
    bool pendingSwitchToSupportedMode_ = false;
    std::shared_ptr<KQQIPCListener> cameraListener_;
    std::shared_ptr<KQQIPCConnection> activeCamera_;
    double shutterLastPressed_ = 0;
    uint64_t lastBurstCaptureNumberOfPhotos_ = 0;
    JORemoteCameraState remoteCameraState_ = JORemoteCameraState::Unknown;
    bool capturing_ = false;
    double snapshotWaitSeconds_ = JODefaultSnapshotWaitSeconds;
    // One OS transaction per accepted connection, until its teardown.
    std::map<const KQQIPCConnection*, std::shared_ptr<KQOSTransaction>> transactions_;
};
