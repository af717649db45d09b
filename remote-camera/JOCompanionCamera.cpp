/*
 * Relays between a watch and the camera app: commands from the watch come in through a message
 * center, go to the app over its connection, and the app's replies and reports go back as
 * messages. The connection in activeCamera_ and the watch's side in remoteCameraState_ decide
 * together what is forwarded, answered with a failure or dropped. Replies and reports from the app
 * hop to actionQ through onQueue before they touch that state. The connection is made by the app,
 * not from here, so opening the camera may mean launching the app and finishing the job in
 * _setUpConnection once it connects.
 */
#include "remote-camera/JOCompanionCamera.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/KQFormat.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/dispatch/KQClock.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQHomeScreenService.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "remote-camera/JOCameraTranslation.h"

KQ_REGISTER_CLASS(JOCompanionCamera)

// The watch's commands reach the controller as selectors of the center.
#define JO_COMMAND(selector, member)                                                            \
    KQ_REGISTER_METHOD(JOCompanionCamera, selector, [](JOCompanionCamera& self, const KQArray& args) { \
        self.member(kq::as<ZEKIncomingRequest>(args.get(0).objectValue()));                    \
    })
JO_COMMAND("openCamera:", openCamera)
JO_COMMAND("pressShutter:", pressShutter)
JO_COMMAND("beginBurstCapture:", beginBurstCapture)
JO_COMMAND("endBurstCapture:", endBurstCapture)
JO_COMMAND("closeCamera:", closeCamera)
JO_COMMAND("setCaptureMode:", setCaptureMode)
JO_COMMAND("startCapture:", startCapture)
JO_COMMAND("stopCapture:", stopCapture)
JO_COMMAND("setFocusPoint:", setFocusPoint)
JO_COMMAND("cancelCountdown:", cancelCountdown)
JO_COMMAND("zoom:", zoom)
JO_COMMAND("setFlashMode:", setFlashMode)
JO_COMMAND("setHDRMode:", setHDRMode)
JO_COMMAND("setGlimraMode:", setGlimraMode)
JO_COMMAND("toggleCameraDevice:", toggleCameraDevice)

namespace {

// What the camera app's connection exports: the controller's own operations,
// held weakly so that a connection never keeps the controller alive.
class JOCameraServerExport : public CCCameraServerProtocol {
public:
    explicit JOCameraServerExport(std::weak_ptr<JOCompanionCamera> camera) : camera_(std::move(camera)) {}
#define JO_FORWARD(op, params, args) \
    void op params override {        \
        if (auto c = camera_.lock()) c->op args; \
    }
    // A forwarded call holds a strong reference until the operation returns, so the controller
    // cannot be destroyed halfway through it. Once the controller is gone the call does nothing.
    JO_FORWARD(checkin, (), ())
    JO_FORWARD(qipc_didUpdateThumbnailWithDataIsVideo, (KQData d, bool v), (std::move(d), v))
    JO_FORWARD(qipc_willStartCapturing, (), ())
    JO_FORWARD(qipc_didStartCaptureTimerWithDate, (std::optional<KQDate> d), (d))
    JO_FORWARD(qipc_didStopCapture, (), ())
    JO_FORWARD(qipc_burstCaptureWillStart, (), ())
    JO_FORWARD(qipc_burstCaptureNumberOfPhotosDidChange, (uint64_t n), (n))
    JO_FORWARD(qipc_burstCaptureDidStop, (), ())
    JO_FORWARD(qipc_captureModeSelected, (int64_t m), (m))
    JO_FORWARD(qipc_orientationChanged, (int64_t o), (o))
    JO_FORWARD(qipc_countdownCanceled, (), ())
    JO_FORWARD(qipc_zoomChanged, (float z), (z))
    JO_FORWARD(qipc_didUpdateShallowDepthOfFieldStatus, (int64_t s), (s))
    JO_FORWARD(qipc_captureDeviceDidChange, (), ())
    JO_FORWARD(qipc_flashModeDidChange, (int64_t m), (m))
    JO_FORWARD(qipc_hdrModeDidChange, (int64_t m), (m))
    JO_FORWARD(qipc_glimraModeDidChange, (int64_t m), (m))
    JO_FORWARD(qipc_showingLivePreviewDidChange, (bool s), (s))
#undef JO_FORWARD

private:
    std::weak_ptr<JOCompanionCamera> camera_;
};

// Compared with a strict greater-than in watchWentQuiet: at exactly 240 the watch still counts as
// present.
constexpr double kQuietWatchSeconds = 240;
constexpr const char kInactiveLine[] = "Remote camera is not active, ignoring send message.";
constexpr const char kProxyEndpoint[] = "proxy";

// The shutter time and the thumbnail time both come from here, so that their difference is a plain
// number of seconds.
double nowSinceReferenceDate() { return KQDate::now().timeIntervalSinceReferenceDate(); }

template <class T>
std::shared_ptr<T> record() {
    return T::init();
}

}  // namespace

// A macro and not a function, because __FILE__ and __LINE__ must expand at the place that logs.
#define JO_TRACE(name) KQLogDebug(JOCameraLog(), "%s (%s:%d)", name, __FILE__, __LINE__)

const KQLogHandle& JOCameraLog() {
    // A function-local static: the handle is made once, on the first call, and C++ guards that
    // first call against concurrent threads.
    static const KQLogHandle handle = KQLogCreate("com.orvane.VeskaCamera", "control");
    return handle;
}

// ---- start and end

std::shared_ptr<JOCompanionCamera> JOCompanionCamera::init() {
    // The set-up lives in start() and not in the constructor because it calls shared_from_this(),
    // which works only after a shared_ptr owns the object.
    auto camera = std::shared_ptr<JOCompanionCamera>(new JOCompanionCamera());
    camera->start();
    return camera;
}

std::shared_ptr<JOCompanionCamera> JOCompanionCamera::startDaemon() {
    // A link that cannot be installed is only logged. The daemon still starts, so the camera app's
    // side is served even when the watch is out of reach.
    if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({JORemoteCameraServiceIdentifier}))
        KQLogError(JOCameraLog(), "No watch simulator: the watch cannot be reached");
    // The device-link wake-up carries nothing of its own: the message itself arrives on the link.
    KQLaunchEvents::setHandler("com.kq.devicelink", KQQueue::main(), [](KQValue) {});
    return init();
}

void JOCompanionCamera::start() {
    JO_TRACE("-[JOCompanionCamera init]");
    KQValue wait = KQPreferences::sharedInstance()->valueForKey(JOCameraPreferencesDomain, JOSnapshotWaitSecondsKey);
    // A stored number above 0 replaces the default wait. A missing value, a non-number, 0 or a
    // negative number leaves snapshotWaitSeconds_ as it was, so the synchronous fetch always keeps
    // a usable limit.
    if (wait.isNumber() && wait.doubleValue() > 0) snapshotWaitSeconds_ = wait.doubleValue();

    messageCenter_ = ZEKCameraMessageCenter::initWithQLXServiceIdentifier(JORemoteCameraServiceIdentifier, JOCameraLog());
    messageCenter_->setDelegate(std::static_pointer_cast<JOCompanionCamera>(shared_from_this()));
    for (const auto& m : JORemoteCameraMessageMappings())
        messageCenter_->mapPBRequestToResponseMessageID(m.request, m.response, m.messageID);
    auto self = shared_from_this();
    // Each name, colon included, must match one registered with JO_COMMAND above, since the center
    // is given the selector only as text. A new command therefore needs its JO_COMMAND line, its
    // row here and the member that does the work.
    for (const auto& [id, selector] : std::initializer_list<std::pair<uint16_t, const char*>>{
             {JOMessageIDOpenCamera, "openCamera:"},
             {JOMessageIDPressShutter, "pressShutter:"},
             {JOMessageIDBeginBurstCapture, "beginBurstCapture:"},
             {JOMessageIDEndBurstCapture, "endBurstCapture:"},
             {JOMessageIDCloseCamera, "closeCamera:"},
             {JOMessageIDSetCaptureMode, "setCaptureMode:"},
             {JOMessageIDStartCapture, "startCapture:"},
             {JOMessageIDStopCapture, "stopCapture:"},
             {JOMessageIDSetFocusPoint, "setFocusPoint:"},
             {JOMessageIDCountdownCancelled, "cancelCountdown:"},
             {JOMessageIDSetZoom, "zoom:"},
             {JOMessageIDSetFlashMode, "setFlashMode:"},
             {JOMessageIDSetHDRMode, "setHDRMode:"},
             {JOMessageIDSetGlimraMode, "setGlimraMode:"},
             {JOMessageIDToggleCameraDevice, "toggleCameraDevice:"},
         })
        messageCenter_->addTargetActionForMessageID(self, selector, id);
    // Comes after the delegate, the message mappings and the targets, so that the first message
    // already finds its type and its handler.
    messageCenter_->resume();

    cameraListener_ = KQQIPCListener::initWithServiceName(CCCameraServiceName);
    cameraListener_->setDelegate(std::static_pointer_cast<JOCompanionCamera>(self));
    // The listener is resumed last of all: an app that connects at once makes _setUpConnection
    // send through messageCenter_, which must exist by then.
    cameraListener_->resume();
}

JOCompanionCamera::~JOCompanionCamera() {
    // The pointer is null if start() did not get as far as making the listener. Clearing the
    // delegate last leaves the listener with no way back to an object that is being destroyed.
    if (cameraListener_) {
        cameraListener_->suspend();
        cameraListener_->invalidate();
        cameraListener_->setDelegate({});
    }
}

// ---- helpers

void JOCompanionCamera::onQueue(std::function<void(JOCompanionCamera&)> body) {
    // Queued work holds the controller weakly and takes a strong reference only while it runs.
    // Pending work thus does not prolong the controller's life, and a body can rely on its
    // reference, and on a captured `this`, until it returns.
    auto weak = weakSelf();
    actionQ()->async([weak, body = std::move(body)] {
        if (auto self = weak.lock()) body(*self);
    });
}

void JOCompanionCamera::answer(const std::shared_ptr<ZEKIncomingRequest>& request, std::shared_ptr<WPCodable> record) {
    // A null record sends a response without a body, which is how zoom and answerMode report that
    // they have nothing to give.
    if (record) request->response->setPbResponse(std::move(record));
    request->response->fireAndForget = true;
    request->response->send();
}

// A proxy of the camera app whose failures are logged, then handed to `onError` on actionQ.
std::shared_ptr<CCCameraConnectionProtocol> JOCompanionCamera::camera(std::function<void(KQErrorRef)> onError) {
    auto weak = weakSelf();
    // activeCamera_ is used without a check, so callers must test it first. Passing nullptr as
    // onError means that a failure is logged and nothing more happens.
    return activeCamera_->remoteObjectProxyWithErrorHandler<CCCameraConnectionProtocol>(
        [weak, onError = std::move(onError)](KQErrorRef error) {
            KQLogError(JOCameraLog(), "%@", error ? error->description() : std::string("(null)"));
            if (!onError) return;
            // The handler may be called on the connection's own thread, so onError is queued. That
            // puts it in line with the replies, which take the same way, and lets both share a
            // plain bool without a lock.
            if (auto self = weak.lock()) self->onQueue([onError, error](JOCompanionCamera&) { onError(error); });
        });
}

int64_t JOCompanionCamera::watchMajorVersion() const {
    const auto& device = messageCenter_->connectedDevice();
    // With no device known the version reads as 0, so each version test in this class (at most 2,
    // at most 3, below 4) then takes the branch for old watches.
    return device ? device->operatingSystemVersion().majorVersion : 0;
}

bool JOCompanionCamera::watchWentQuiet() const {
    return messageCenter_->timeSinceLastDataReceived() > kQuietWatchSeconds;
}

std::shared_ptr<ZEKOutgoingRequest> JOCompanionCamera::makeRequest(uint16_t messageID) const {
    // Defaults for everything pushed to the watch. The thumbnail is the one sender that changes
    // them afterwards, for its priority, send timeout and compression.
    auto request = ZEKOutgoingRequest::request();
    request->messageID = messageID;
    request->priority = 0;
    request->replyTimeout = 10;
    request->sendTimeout = 10;
    request->fireAndForget = true;
    return request;
}

// ---- watch commands

void JOCompanionCamera::openCamera(const std::shared_ptr<ZEKIncomingRequest>& request) {
    KQLogDefault(JOCameraLog(), "openCamera. QLX ID %@", request->qlxIdentifier);
    // Set before anything is sent, because the state pushes are dropped unless the state is
    // Active. It also tells _setUpConnection that the watch is waiting, if the app connects later.
    remoteCameraState_ = JORemoteCameraState::Active;
    pendingSwitchToSupportedMode_ = false;
    // The list is kept in a member and not in a local because the app may not be running yet;
    // _setUpConnection reads it when the app connects. Each open replaces the list of the one
    // before.
    clientSupportedCaptureModes_ = KQArray();
    if (auto open = std::dynamic_pointer_cast<JOOpenCameraRequest>(request->pbRequest()))
        for (int32_t mode : open->supportedCaptureModes()) {
            // Modes are kept in the camera app's numbering, each once, in the order the watch gave
            // them. A wire value without a translation becomes 0 and stays in the list: 8, 2, 9, 8
            // gives 2, 0, 3.
            KQValue translated(JOCameraAppCaptureModeFromWire(mode));
            if (!clientSupportedCaptureModes_.contains(translated)) clientSupportedCaptureModes_.add(translated);
        }
    // A body that does not parse or lists no modes leaves the list empty; mode 0 then stands in,
    // so the app is always handed at least one mode.
    if (clientSupportedCaptureModes_.size() == 0) clientSupportedCaptureModes_.add(KQValue(int64_t{0}));

    if (activeCamera_) {
        KQLogDefault(JOCameraLog(), "Opening connection to already running Camera instance.");
        // The reply and the error handler can both fire for one request. Whichever runs first on
        // actionQ sets this flag and answers, and the other returns, so the watch gets one answer.
        // It is a shared_ptr because both closures must see the same flag.
        auto answered = std::make_shared<bool>(false);
        auto proxy = camera([this, request, answered](KQErrorRef) {
            if (std::exchange(*answered, true)) return;
            auto closed = record<JOOpenCameraResponse>();
            closed->setOpenState(JOOpenStateClosed);
            answer(request, closed);
        });
        proxy->qipc_setPreviewEndpoint(std::string(kProxyEndpoint));
        auto weak = weakSelf();
        // The open answer waits for this reply, so that the state it carries is read after the
        // mode switch and not before.
        proxy->qipc_ensureSwitchedToOneOfSupportedCaptureModesReply(clientSupportedCaptureModes_, [weak, request, answered] {
            auto self = weak.lock();
            if (!self) return;
            self->onQueue([request, answered](JOCompanionCamera& camera) {
                if (std::exchange(*answered, true)) return;
                // Asks for the list of supported modes too, which the later state pushes leave
                // out.
                auto state = camera._fetchCurrentCameraStateIncludingSupportedCaptureModes(true);
                KQLogDefault(JOCameraLog(), "Sending open state response.");
                auto open = record<JOOpenCameraResponse>();
                open->setOpenState(JOOpenStateOpen);
                // The snapshot is null if the fetch failed or the app went away in the meantime.
                // The watch is still told that the camera is open, just without a state.
                if (state) open->setInternalState(state);
                camera.answer(request, open);
                // Watches up to major version 2 also get the state as a message of its own, after
                // the answer.
                if (camera.watchMajorVersion() <= 2) camera._sendCurrentCameraState();
            });
        });
        return;
    }

    // With no app connected the request is answered as opening straight away, since a launch takes
    // time. The outcome follows as a separate message: closed if the launch fails, open once the
    // app has connected.
    auto opening = record<JOOpenCameraResponse>();
    opening->setOpenState(JOOpenStateOpening);
    answer(request, opening);
    // Makes _setUpConnection switch the app to one of the watch's modes before it reports the
    // camera open. It is set before the launch starts, so that even a quick connection finds it.
    pendingSwitchToSupportedMode_ = true;
    if (KQHomeScreenService::screenLockStatus().locked)
        KQLogDefault(JOCameraLog(), "Attempting to open lock screen camera");
    else
        KQLogDefault(JOCameraLog(), "Device unlocked. Attempting to launch Camera.app");
    // Read from the uptime clock, so that a change of the wall clock during the launch does not
    // distort the logged duration.
    const double started = KQClock::now(KQClockKind::Uptime);
    auto weak = weakSelf();
    KQApplicationLauncher::openApplication(
        CCCameraAppBundleIdentifier, {{KQOpenApplicationOptionUnlockDevice, true}}, [weak, started](KQErrorRef error) {
            auto self = weak.lock();
            if (!self) return;
            self->onQueue([error, started](JOCompanionCamera& camera) {
                // The request has been answered already, so the failure has to go out as an open
                // state change.
                if (error) {
                    KQLogError(JOCameraLog(), "Error opening %@: %@", std::string(CCCameraAppBundleIdentifier),
                               error->description());
                    camera._sendOpenStateChangeWithInternalState(JOOpenStateClosed, nullptr);
                    return;
                }
                // Success is only logged. That the app was launched does not mean it has
                // connected; the open message is sent from _setUpConnection.
                KQLogDefault(JOCameraLog(), "Success opening %@ (in %.2fs)", std::string(CCCameraAppBundleIdentifier),
                             KQClock::now(KQClockKind::Uptime) - started);
            });
        });
}

void JOCompanionCamera::closeCamera(const std::shared_ptr<ZEKIncomingRequest>& request) {
    KQLogDefault(JOCameraLog(), "closeCamera. QLX ID %@", request->qlxIdentifier);
    // Recorded even when no app is connected, so that an app connecting later is set up without
    // the watch being told.
    remoteCameraState_ = JORemoteCameraState::Closed;
    if (!activeCamera_) return;
    // An empty endpoint takes back the one set on opening.
    camera(nullptr)->qipc_setPreviewEndpoint(std::nullopt);
    // While a capture runs the app stays in front and the device stays unlocked, so closing on the
    // watch does not cut the recording short. capturing_ follows the app's own start and stop
    // reports.
    if (capturing_) return;
    // Read before the suspension below, which changes what is frontmost. The flag used afterwards
    // must describe the screen as it was with the camera still showing.
    KQScreenLockStatus status = KQHomeScreenService::screenLockStatus();
    KQLogDefault(JOCameraLog(), status.locked ? "Device locked" : "Device unlocked");
    KQHomeScreenService::suspendFrontmostApplication();
    // A camera that was showing over the lock screen goes back to a locked device. One opened on
    // an unlocked device is only suspended.
    if (status.frontmostOverLockScreen) KQHomeScreenService::lockDevice();
}

void JOCompanionCamera::pressShutter(const std::shared_ptr<ZEKIncomingRequest>& request) {
    JO_TRACE("-[JOCompanionCamera pressShutter:]");
    // The start of the time that qipc_didUpdateThumbnailWithDataIsVideo reports as the capture
    // duration.
    shutterLastPressed_ = nowSinceReferenceDate();
    auto response = record<JOPressShutterResponse>();
    // Success means that a camera app was connected to take the order. The answer does not wait
    // for the photo, which arrives later as a thumbnail.
    response->setSuccess(activeCamera_ != nullptr);
    if (activeCamera_) {
        auto shutter = std::dynamic_pointer_cast<JOPressShutterRequest>(request->pbRequest());
        // A missing body counts as no countdown, and a negative one is raised to 0 before the
        // cast: -3 would otherwise turn into 18446744073709551613.
        camera(nullptr)->takePhotoWithCountdown(uint64_t(std::max<int32_t>(shutter ? shutter->countdown() : 0, 0)));
    }
    answer(request, response);
}

void JOCompanionCamera::beginBurstCapture(const std::shared_ptr<ZEKIncomingRequest>& request) {
    JO_TRACE("-[JOCompanionCamera beginBurstCapture:]");
    // Copies of `finish` go into both the error handler and the reply. They share this one flag,
    // so only the first of them answers.
    auto answered = std::make_shared<bool>(false);
    // The plain `this` holds because `finish` runs either directly in this method or inside an
    // onQueue body, which keeps the controller alive meanwhile. A new caller must keep to that.
    auto finish = [this, request, answered](bool success) {
        if (std::exchange(*answered, true)) return;
        auto response = record<JOBeginBurstCaptureResponse>();
        response->setSuccess(success);
        answer(request, response);
    };
    // Without an app there is nobody to reply, so the failure is sent here at once.
    if (!activeCamera_) return finish(false);
    auto weak = weakSelf();
    // The reply comes in outside actionQ and is queued before it answers; the weak reference
    // covers a controller that ends while the app is still working.
    camera([finish](KQErrorRef) { finish(false); })->qipc_beginBurstCaptureWithReply([weak, finish](bool success) {
        if (auto self = weak.lock()) self->onQueue([finish, success](JOCompanionCamera&) { finish(success); });
    });
}

void JOCompanionCamera::endBurstCapture(const std::shared_ptr<ZEKIncomingRequest>& request) {
    JO_TRACE("-[JOCompanionCamera endBurstCapture:]");
    // Taken now: the camera app reports the burst stopped (count 0) before it replies.
    const uint64_t photos = lastBurstCaptureNumberOfPhotos_;
    auto answered = std::make_shared<bool>(false);
    // The count is captured by value, so it stays what it was when the command came in. If the
    // last report was 12, the answer says 12 even though the member has been reset to 0 by then. A
    // failed answer carries the count as well.
    auto finish = [this, request, answered, photos](bool success) {
        if (std::exchange(*answered, true)) return;
        auto response = record<JOEndBurstCaptureResponse>();
        response->setSuccess(success);
        response->setNumberOfPhotos(uint32_t(photos));
        answer(request, response);
    };
    if (!activeCamera_) return finish(false);
    auto weak = weakSelf();
    camera([finish](KQErrorRef) { finish(false); })->qipc_endBurstCaptureWithReply([weak, finish](bool success) {
        if (auto self = weak.lock()) self->onQueue([finish, success](JOCompanionCamera&) { finish(success); });
    });
}

void JOCompanionCamera::cancelCountdown(const std::shared_ptr<ZEKIncomingRequest>&) {
    JO_TRACE("-[JOCompanionCamera cancelCountdown:]");
    // The command gets no answer here. If the app does cancel, its report in
    // qipc_countdownCanceled is what tells the watch.
    if (activeCamera_) camera(nullptr)->qipc_cancelCountdown();
}

void JOCompanionCamera::setCaptureMode(const std::shared_ptr<ZEKIncomingRequest>& request) {
    JO_TRACE("-[JOCompanionCamera setCaptureMode:]");
    auto answered = std::make_shared<bool>(false);
    auto finish = [this, request, answered](bool success) {
        if (std::exchange(*answered, true)) return;
        auto response = record<JOSetCaptureModeResponse>();
        response->setSuccess(success);
        // Read only after the app has confirmed the change, so that the answer shows the new mode
        // together with whatever else changed with it.
        auto state = success ? _fetchCurrentCameraStateIncludingSupportedCaptureModes(false) : nullptr;
        if (state) response->setInternalState(state);
        // The same watches that the snapshot treats as legacy, where the test is written as below
        // 4.
        const bool legacy = watchMajorVersion() <= 3;
        if (legacy) {
            // Old watches read the mode from the answer itself, so it is filled in even after a
            // failure: the mode then comes from a fresh snapshot and shows what the camera is
            // really set to. Photo is the last resort when no snapshot can be had, for instance
            // with no app connected.
            auto modeSource = state ? state : _fetchCurrentCameraStateIncludingSupportedCaptureModes(false);
            response->setCaptureMode(modeSource ? modeSource->captureMode() : JOCaptureModePhoto);
        }
        answer(request, response);
        // Sent after the answer, as a separate push for the old watches.
        if (legacy) _sendCurrentCameraState();
    };
    if (!activeCamera_) return finish(false);
    auto asked = std::dynamic_pointer_cast<JOSetCaptureModeRequest>(request->pbRequest());
    auto weak = weakSelf();
    // The watch's number is translated on the way, so wire mode 8 reaches the app as 2. A body
    // that does not parse asks for mode 0.
    camera([finish](KQErrorRef) { finish(false); })
        ->qipc_setCaptureModeReply(JOCameraAppCaptureModeFromWire(asked ? asked->captureMode() : 0),
                                   [weak, finish](bool success) {
                                       if (auto self = weak.lock())
                                           self->onQueue([finish, success](JOCompanionCamera&) { finish(success); });
                                   });
}

void JOCompanionCamera::startCapture(const std::shared_ptr<ZEKIncomingRequest>& request) {
    JO_TRACE("-[JOCompanionCamera startCapture:]");
    auto answered = std::make_shared<bool>(false);
    // Reports only whether the app replied at all. The progress of the capture itself goes out
    // through qipc_willStartCapturing and qipc_didStartCaptureTimerWithDate.
    auto finish = [this, request, answered](bool success) {
        if (std::exchange(*answered, true)) return;
        auto response = record<JOStartCaptureResponse>();
        response->setSuccess(success);
        answer(request, response);
    };
    // Checked before the proxy is made, because camera() uses activeCamera_ without a test of its
    // own.
    if (!activeCamera_) return finish(false);
    auto asked = std::dynamic_pointer_cast<JOStartCaptureRequest>(request->pbRequest());
    auto weak = weakSelf();
    // Any reply counts as success: the camera app's value says nothing the watch needs.
    camera([finish](KQErrorRef) { finish(false); })
        ->qipc_startCaptureWithModeReply(JOCameraAppCaptureModeFromWire(asked ? asked->captureMode() : 0),
                                         [weak, finish](bool) {
                                             if (auto self = weak.lock())
                                                 self->onQueue([finish](JOCompanionCamera&) { finish(true); });
                                         });
}

void JOCompanionCamera::stopCapture(const std::shared_ptr<ZEKIncomingRequest>& request) {
    JO_TRACE("-[JOCompanionCamera stopCapture:]");
    auto answered = std::make_shared<bool>(false);
    auto finish = [this, request, answered](bool success) {
        if (std::exchange(*answered, true)) return;
        auto response = record<JOStopCaptureResponse>();
        response->setSuccess(success);
        answer(request, response);
    };
    if (!activeCamera_) return finish(false);
    auto weak = weakSelf();
    // As with starting, the reply's value is ignored and its arrival counts as success; only a
    // connection error gives a failure. capturing_ is left alone here and changes when the app
    // reports the stop.
    camera([finish](KQErrorRef) { finish(false); })->qipc_stopCaptureWithReply([weak, finish](bool) {
        if (auto self = weak.lock()) self->onQueue([finish](JOCompanionCamera&) { finish(true); });
    });
}

void JOCompanionCamera::setFocusPoint(const std::shared_ptr<ZEKIncomingRequest>& request) {
    JO_TRACE("-[JOCompanionCamera setFocusPoint:]");
    auto focus = std::dynamic_pointer_cast<JOSetFocusPointRequest>(request->pbRequest());
    // The point needs exactly two numbers, which become the two coordinates in the order sent. Any
    // other count, an unreadable body or a missing app drops the command without an answer.
    if (!focus || focus->pointsCount() != 2 || !activeCamera_) return;
    camera(nullptr)->qipc_setFocusPoint(GRPoint{double(focus->pointAtIndex(0)), double(focus->pointAtIndex(1))});
}

void JOCompanionCamera::zoom(const std::shared_ptr<ZEKIncomingRequest>& request) {
    JO_TRACE("-[JOCompanionCamera zoom:]");
    auto answered = std::make_shared<bool>(false);
    // An empty optional stands for failure and sends an answer without a body, so the watch can
    // tell it from a real zoom amount of 0.
    auto finish = [this, request, answered](std::optional<float> amount) {
        if (std::exchange(*answered, true)) return;
        std::shared_ptr<JOSetZoomResponse> response;
        if (amount) {
            response = record<JOSetZoomResponse>();
            response->setZoomAmount(*amount);
        }
        answer(request, response);
    };
    if (!activeCamera_) return finish(std::nullopt);
    auto asked = std::dynamic_pointer_cast<JOSetZoomRequest>(request->pbRequest());
    auto weak = weakSelf();
    camera([finish](KQErrorRef) { finish(std::nullopt); })
        ->qipc_setZoomReply(asked ? asked->zoomAmount() : 0, [weak, finish](float amount) {
            // Passes on the amount the app replied with, which need not be the amount the watch
            // asked for.
            if (auto self = weak.lock()) self->onQueue([finish, amount](JOCompanionCamera&) { finish(amount); });
        });
}

// Flash, HDR and live photo: the camera app gets the translated mode; the
// answer echoes the mode asked for at once, without waiting for the app.
template <class Request, class Response>
void JOCompanionCamera::answerMode(const std::shared_ptr<ZEKIncomingRequest>& request,
                                   int32_t (Request::*mode)() const, void (Response::*setMode)(int32_t),
                                   void (CCCameraConnectionProtocol::*call)(int64_t)) {
    // No app means an answer without a body, so the watch does not take the mode as set.
    if (!activeCamera_) return answer(request, nullptr);
    // A body that does not parse reads as a record of unset fields: the app still gets mode 0.
    auto parsed = std::dynamic_pointer_cast<Request>(request->pbRequest());
    // The member pointers name the getter, the setter and the app's call, so one body serves the
    // three modes, and the compiler checks that the request and response types fit them.
    const int32_t asked = parsed ? ((*parsed).*mode)() : 0;
    (camera(nullptr).get()->*call)(JOCameraAppCameraModeFromWire(asked));
    // The answer carries the wire value as asked, not the translated one: 2 goes out as 2 on both
    // sides, while 7 reaches the app as 0 and is echoed as 7.
    auto response = Response::init();
    ((*response).*setMode)(asked);
    answer(request, response);
}

void JOCompanionCamera::setFlashMode(const std::shared_ptr<ZEKIncomingRequest>& request) {
    JO_TRACE("-[JOCompanionCamera setFlashMode:]");
    // Request and Response are deduced from these member pointers, so the types need not be named
    // in the call.
    answerMode(request, &JOSetFlashModeRequest::flashMode, &JOSetFlashModeResponse::setFlashMode,
               &CCCameraConnectionProtocol::qipc_setFlashMode);
}

void JOCompanionCamera::setHDRMode(const std::shared_ptr<ZEKIncomingRequest>& request) {
    JO_TRACE("-[JOCompanionCamera setHDRMode:]");
    answerMode(request, &JOSetHDRModeRequest::hdrMode, &JOSetHDRModeResponse::setHdrMode,
               &CCCameraConnectionProtocol::qipc_setHDRMode);
}

void JOCompanionCamera::setGlimraMode(const std::shared_ptr<ZEKIncomingRequest>& request) {
    JO_TRACE("-[JOCompanionCamera setGlimraMode:]");
    answerMode(request, &JOSetGlimraModeRequest::glimraMode, &JOSetGlimraModeResponse::setGlimraMode,
               &CCCameraConnectionProtocol::qipc_setGlimraMode);
}

void JOCompanionCamera::toggleCameraDevice(const std::shared_ptr<ZEKIncomingRequest>&) {
    JO_TRACE("-[JOCompanionCamera toggleCameraDevice:]");
    if (activeCamera_) camera(nullptr)->qipc_toggleCameraDevice();
    auto weak = weakSelf();
    // The state is read a moment later and not at once, which gives the app time to switch cameras
    // before the snapshot is taken. This push takes the place of an answer to the command.
    actionQ()->after(0.1, [weak] {
        if (auto self = weak.lock()) self->_sendCurrentCameraState();
    });
}

// ---- what goes to the watch

std::shared_ptr<JOCameraStateChangedRequest> JOCompanionCamera::_fetchCurrentCameraStateIncludingSupportedCaptureModes(
    bool include) {
    // Null here and null after a failed fetch look the same to callers, so each of them has to
    // cope with a missing state.
    if (!activeCamera_) return nullptr;
    // Stays null unless the reply below fills it in, which is how an error or a time-out reaches
    // the caller.
    std::shared_ptr<JOCameraStateChangedRequest> result;
    // Decided before the call and captured, so the reply needs nothing from the controller.
    const bool legacy = watchMajorVersion() < 4;
    // Bounded: a hung camera app must not stall every watch command; a time-out is no snapshot.
    auto proxy = activeCamera_->synchronousRemoteObjectProxyWithTimeoutErrorHandler<CCCameraConnectionProtocol>(
        snapshotWaitSeconds_, [](KQErrorRef error) {
            KQLogError(JOCameraLog(), "%@", error ? error->description() : std::string("(null)"));
        });
    proxy->qipc_fetchCurrentStateIncludingSupportedCaptureModesReply(
        include, [&result, legacy](KQArray modes, int64_t captureMode, bool capturing, std::optional<KQDate> start,
                                   int64_t orientation, bool toggleSupport, bool zoomSupport, float zoomAmount,
                                   int64_t flashSupport, int64_t flashMode, int64_t hdrSupport, int64_t hdrMode,
                                   int64_t glimraSupport, int64_t glimraMode, bool burstSupport, bool showingLivePreview,
                                   int64_t depthStatus) {
            using S = JOCameraStateChangedRequest;
            // The values are translated before they are logged, so the log shows what the watch
            // would see, where an unknown app value has already become 0. Only the list of
            // supported modes is logged in the app's own numbers.
            KQLogDefault(JOCameraLog(),
                         "supportedCaptureModes:%@ captureMode:%@ capturing:%d captureStartDate:%@ orientation:%@ "
                         "toggleCameraDeviceSupport:%d zoomSupport:%d zoomAmount:%f flashSupport:%@ flashMode:%@ "
                         "hdrSupport:%@ hdrMode:%@ glimraSupport:%@ glimraMode:%@ burstSupport:%d showingLivePreview:%d "
                         "shallowDepthOfFieldStatus:%@",
                         KQValue(modes).description(), S::captureModeAsString(JOWireCaptureModeFromCameraApp(captureMode)),
                         int(capturing), start ? start->description() : std::string("(null)"),
                         S::orientationAsString(JOWireOrientationFromCameraApp(orientation)), int(toggleSupport),
                         int(zoomSupport), double(zoomAmount),
                         S::flashSupportAsString(JOWireFlashSupportFromCameraApp(flashSupport)),
                         S::flashModeAsString(JOWireCameraModeFromCameraApp(flashMode)),
                         S::hdrSupportAsString(JOWireHDRSupportFromCameraApp(hdrSupport)),
                         S::hdrModeAsString(JOWireCameraModeFromCameraApp(hdrMode)),
                         S::glimraSupportAsString(JOWireGlimraSupportFromCameraApp(glimraSupport)),
                         S::glimraModeAsString(JOWireCameraModeFromCameraApp(glimraMode)), int(burstSupport),
                         int(showingLivePreview),
                         S::shallowDepthOfFieldStatusAsString(JOWireShallowDepthOfFieldStatusFromCameraApp(depthStatus)));
            auto state = S::init();
            // An ordered set: each mode once, where it first comes.
            for (const KQValue& mode : modes) {
                // Duplicates are judged after translation, so several unknown app modes leave a
                // single 0: app modes 2, 3, 2, 7, 8 give 8, 9, 0.
                const int32_t wire = JOWireCaptureModeFromCameraApp(mode.integerValue());
                const auto& kept = state->supportedCaptureModes();
                if (std::find(kept.begin(), kept.end(), wire) == kept.end()) state->addSupportedCaptureModes(wire);
            }
            // An orientation outside the table is left unset and not sent as 0, so the watch sees
            // no orientation at all.
            if (orientation >= 1 && orientation <= 4) state->setOrientation(JOWireOrientationFromCameraApp(orientation));
            state->setCaptureMode(JOWireCaptureModeFromCameraApp(captureMode));
            state->setCapturing(capturing);
            // Without a start date the field stays unset; 0 would read as the reference date
            // itself.
            if (start) state->setCaptureStartDate(start->timeIntervalSinceReferenceDate());
            state->setToggleCameraDeviceSupport(toggleSupport);
            state->setZoomSupport(zoomSupport);
            // The amount goes along only when zoom is supported. Flash, HDR and live photo follow
            // the same rule below: the support value is always set, the mode only when the app
            // reports a support other than 0.
            if (zoomSupport) state->setZoomAmount(zoomAmount);
            state->setFlashSupport(JOWireFlashSupportFromCameraApp(flashSupport));
            if (flashSupport != 0) state->setFlashMode(JOWireCameraModeFromCameraApp(flashMode));
            state->setHdrSupport(JOWireHDRSupportFromCameraApp(hdrSupport));
            if (hdrSupport != 0) state->setHdrMode(JOWireCameraModeFromCameraApp(hdrMode));
            state->setGlimraSupport(JOWireGlimraSupportFromCameraApp(glimraSupport));
            if (glimraSupport != 0) state->setGlimraMode(JOWireCameraModeFromCameraApp(glimraMode));
            state->setBurstSupport(burstSupport);
            state->setShowingLivePreview(showingLivePreview);
            state->setShallowDepthOfFieldStatus(JOWireShallowDepthOfFieldStatusFromCameraApp(depthStatus));
            // Older watches know no recording modes of their own: the legacy numbers stand in.
            if (legacy) {
                // The order matters: a missing live preview wins over everything, so a video being
                // recorded without a preview is sent as 2 and not as 4. With a preview, a running
                // video becomes 4 and a running time-lapse 6, while other modes, and any mode at
                // rest, keep their number.
                if (!showingLivePreview) state->setCaptureMode(2);
                else if (capturing && state->captureMode() == JOCaptureModeVideo) state->setCaptureMode(4);
                else if (capturing && state->captureMode() == JOCaptureModeTimelapse) state->setCaptureMode(6);
            }
            // Assigned last, so the caller gets either a complete state or none.
            result = state;
        });
    return result;
}

void JOCompanionCamera::_sendCameraStateChangedRequest(const std::shared_ptr<JOCameraStateChangedRequest>& change) {
    // Logged before the check, so the log shows changes that are then dropped. `change` must not
    // be null.
    KQLogDefault(JOCameraLog(), "%@", change->description());
    // Both Closed and Unknown stop the message: until the watch has opened the camera or
    // acknowledged an open state, it gets no state changes.
    if (remoteCameraState_ != JORemoteCameraState::Active) {
        KQLogDebug(JOCameraLog(), kInactiveLine);
        return;
    }
    auto request = makeRequest(JOMessageIDCameraStateChanged);
    request->setPbRequest(change);
    messageCenter_->sendRequest(request);
}

void JOCompanionCamera::_sendCurrentCameraState() {
    // Checked before the fetch, which blocks until the app replies or the time limit passes; there
    // is no point in waiting for a state that will not be sent.
    if (remoteCameraState_ != JORemoteCameraState::Active) {
        KQLogDebug(JOCameraLog(), kInactiveLine);
        return;
    }
    auto request = makeRequest(JOMessageIDCameraStateChanged);
    // If no snapshot can be had, the message still goes out, without a body.
    if (auto state = _fetchCurrentCameraStateIncludingSupportedCaptureModes(false)) request->setPbRequest(state);
    messageCenter_->sendRequest(request);
}

void JOCompanionCamera::_sendOpenStateChangeWithInternalState(int32_t openState,
                                                               const std::shared_ptr<JOCameraStateChangedRequest>& state) {
    KQLogDefault(JOCameraLog(), "newOpenState: %d", openState);
    // Unlike the state changes, this message passes in the Unknown state too. It has to, because
    // the watch's acknowledgement of it is what turns Unknown into Active.
    if (remoteCameraState_ == JORemoteCameraState::Closed) {
        KQLogDebug(JOCameraLog(), kInactiveLine);
        return;
    }
    auto message = JOCameraOpenStateChangeRequest::init();
    message->setOpenState(openState);
    if (state) message->setInternalState(state);
    auto request = makeRequest(JOMessageIDCameraOpenStateChange);
    request->setPbRequest(message);
    // Only an open camera is worth an acknowledgement, so a closed or opening state is sent
    // without a handler.
    if (openState == JOOpenStateOpen) {
        auto weak = weakSelf();
        request->setPbResponseHandler([weak](const std::shared_ptr<WPCodable>& decoded) {
            auto self = weak.lock();
            auto reply = std::dynamic_pointer_cast<JOCameraOpenStateChangeResponse>(decoded);
            // Only the step from Unknown to Active is made here. A watch that closed the camera
            // while the reply was under way stays Closed, and one that is already Active does not
            // cause a second endpoint call.
            if (!self || !reply || !reply->acknowledge() || self->remoteCameraState_ != JORemoteCameraState::Unknown)
                return;
            self->remoteCameraState_ = JORemoteCameraState::Active;
            KQLogDefault(JOCameraLog(), "Remote side is active. Poking Camera.");
            // _setUpConnection sets the endpoint only for an Active state, so for a camera that
            // connected in the Unknown state it is made up for here. The app may have gone since
            // the message was sent, hence the test.
            if (self->activeCamera_) self->camera(nullptr)->qipc_setPreviewEndpoint(std::string(kProxyEndpoint));
        });
    }
    messageCenter_->sendRequest(request);
    // The follow-up for old watches makes its own check and is dropped unless the state is Active,
    // so in the Unknown state only the open message goes out.
    if (watchMajorVersion() <= 2) _sendCurrentCameraState();
}

bool JOCompanionCamera::messageCenterDidChangeConnectedState(ZEKCameraMessageCenter&, bool connected) {
    KQLogDefault(JOCameraLog(), "isConnected: %d", int(connected));
    // The change is only passed on as a notification. remoteCameraState_ is left as it is, so a
    // watch that drops out and returns finds its session in the same state.
    KQKelpra::post(connected ? JOCameraDeviceConnectedNotification : JOCameraDeviceDisconnectedNotification);
    return true;
}

// ---- the camera app's connection

bool JOCompanionCamera::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                         const std::shared_ptr<KQQIPCConnection>& connection) {
    JO_TRACE("-[JOCompanionCamera listener:shouldAcceptNewConnection:]");
    // Only the transport's word counts: nothing the peer sends could make it the camera app.
    if (!CCIsCameraApp(connection->peerIdentity())) {
        // Refused before a transaction is made or anything is queued, so a rejected peer leaves
        // activeCamera_ and the current session untouched.
        KQCallerLogError(JOCameraLog(), "Refused a connection from %@: not the camera app",
                         connection->peerIdentity().description());
        return false;
    }
    KQLogDefault(KQLogDefaultHandle(), "Incrementing qipc_transation");
    // Made here and not in _setUpConnection, so that it already covers the time the set-up spends
    // waiting in the queue.
    auto transaction = KQOSTransaction::create("com.orvane.companion.camera.connection");
    onQueue([connection, transaction](JOCompanionCamera& camera) { camera._setUpConnection(connection, transaction); });
    // The connection is accepted before it is set up. It is resumed only at the end of the
    // configuration in _setUpConnection, so its messages do not arrive ahead of the exported
    // object.
    return true;
}

void JOCompanionCamera::_setUpConnection(const std::shared_ptr<KQQIPCConnection>& connection,
                                         std::shared_ptr<KQOSTransaction> transaction) {
    // An earlier connection is left to end by itself; its teardown no longer touches the controller.
    activeCamera_ = connection;
    // Kept per connection and keyed by its address, so that a replaced connection holds its own
    // transaction until it ends.
    transactions_[connection.get()] = std::move(transaction);
    connection->setExportedInterface(CCCameraServerInterface());
    connection->setExportedObject(std::static_pointer_cast<CCCameraServerProtocol>(
        std::make_shared<JOCameraServerExport>(weakSelf())));
    connection->setRemoteObjectInterface(CCCameraConnectionInterface());
    auto weak = weakSelf();
    // The handlers are stored in the connection itself; a strong reference in them would form a
    // cycle and keep the connection alive for good.
    std::weak_ptr<KQQIPCConnection> weakConnection = connection;
    auto tearDown = [weak, weakConnection] {
        auto self = weak.lock();
        auto ended = weakConnection.lock();
        if (self && ended) self->connectionDidTearDown(ended);
    };
    // Both handlers lead to the same teardown, which may therefore run twice for one connection
    // and has to bear it.
    connection->setInvalidationHandler(tearDown);
    connection->setInterruptionHandler(tearDown);
    // The interfaces, the exported object and the handlers must be in place first. The calls to
    // the app below need the connection running, so it cannot move further down either.
    connection->resume();

    switch (remoteCameraState_) {
        // The app was started without a word from the watch, for instance by hand after the daemon
        // came up. The watch is told that the camera is open, and its acknowledgement decides
        // whether the session becomes Active.
        case JORemoteCameraState::Unknown:
            KQLogDefault(JOCameraLog(), "Remote camera state is unknown.");
            _sendOpenStateForConnectedCamera();
            break;
        case JORemoteCameraState::Active: {
            auto proxy = camera(nullptr);
            proxy->qipc_setPreviewEndpoint(std::string(kProxyEndpoint));
            // Not pending means that the app was not launched by openCamera, so its mode is left
            // alone and the open state goes out at once.
            if (!pendingSwitchToSupportedMode_) {
                _sendOpenStateForConnectedCamera();
                break;
            }
            // Cleared before the call, so that another connection during this session does not
            // force a mode switch again.
            pendingSwitchToSupportedMode_ = false;
            // The open message waits for the reply, so that the snapshot in it shows the mode the
            // app ended up in. The extra hop through onQueue brings the fetch back to actionQ.
            proxy->qipc_ensureSwitchedToOneOfSupportedCaptureModesReply(clientSupportedCaptureModes_, [weak] {
                if (auto self = weak.lock())
                    self->onQueue([](JOCompanionCamera& camera) { camera._sendOpenStateForConnectedCamera(); });
            });
            break;
        }
        // The watch closed the camera, so the app runs on its own: it is set up and kept in
        // activeCamera_, ready for a later openCamera, but nothing is sent.
        case JORemoteCameraState::Closed:
            KQLogDebug(JOCameraLog(), kInactiveLine);
            break;
    }
}

void JOCompanionCamera::_sendOpenStateForConnectedCamera() {
    KQLogDefault(JOCameraLog(), "Sending open state change.");
    // The fetch comes first and may block for up to snapshotWaitSeconds_. If it fails, the open
    // state is still sent, without an internal state.
    _sendOpenStateChangeWithInternalState(JOOpenStateOpen, _fetchCurrentCameraStateIncludingSupportedCaptureModes(true));
}

void JOCompanionCamera::connectionDidTearDown(const std::shared_ptr<KQQIPCConnection>& connection) {
    JO_TRACE("-[JOCompanionCamera connectionDidTearDown:]");
    onQueue([connection](JOCompanionCamera& camera) {
        // Only the end of the current connection concerns the watch. If A has been replaced by B
        // and then ends, the test fails, B stays active and only A's transaction is dropped.
        if (camera.activeCamera_ == connection) {
            // Cleared before the message goes out: for old watches the send also fetches the
            // state, and with no active camera that fetch returns at once instead of asking a dead
            // connection. It also makes a second teardown of the same connection fail the test
            // above.
            camera.activeCamera_ = nullptr;
            KQLogDefault(JOCameraLog(), "Companion camera closed, sending open state change");
            camera._sendOpenStateChangeWithInternalState(JOOpenStateClosed, nullptr);
        }
        // Interrupted and then invalidated: the transaction ends once.
        camera.transactions_.erase(connection.get());
    });
}

// ---- the camera app's reports

void JOCompanionCamera::checkin() { JO_TRACE("-[JOCompanionCamera checkin]"); }

void JOCompanionCamera::qipc_didUpdateThumbnailWithDataIsVideo(KQData data, bool isVideo) {
    // The image is moved into the closure, so its bytes need not be copied to reach the queue.
    onQueue([data = std::move(data), isVideo](JOCompanionCamera& camera) {
        // A watch that has sent nothing for more than 240 seconds is taken to be gone, and no
        // image is sent towards it, even if the session is still Active.
        if (camera.watchWentQuiet()) {
            KQLogDefault(JOCameraLog(), "Too long since last message received, not sending photo");
            return;
        }
        if (camera.remoteCameraState_ != JORemoteCameraState::Active) {
            KQLogDebug(JOCameraLog(), kInactiveLine);
            return;
        }
        // Counted from the last press on the watch: pressed at 1000.0 and delivered at 1001.5
        // gives 1.5, logged as 1500ms. A photo taken on the phone itself has no press of its own
        // and is measured from the previous one.
        const double duration = nowSinceReferenceDate() - camera.shutterLastPressed_;
        KQLogDefault(JOCameraLog(), "photoData length: %ld. Capture duration: %.0lfms", long(data.size()), duration * 1000);
        // An empty image is logged with its length of 0 and then dropped.
        if (data.empty()) return;
        // No image work here: the data goes out exactly as the camera app made it.
        KQLogDefault(JOCameraLog(), "Sending resized photo of size: %ld", long(data.size()));
        auto thumbnail = JOUpdateThumbnailRequest::init();
        thumbnail->setJpegData(data);
        thumbnail->setCaptureDuration(duration);
        thumbnail->setIsVideo(isVideo);
        auto request = camera.makeRequest(JOMessageIDUpdateThumbnail);
        request->setPbRequest(thumbnail);
        // An image differs from the small state messages: it gets priority 1 instead of 0, is not
        // compressed again because JPEG data hardly shrinks, and has 30 instead of 10 to be sent,
        // as it is far larger.
        request->priority = 1;
        request->doNotCompress = true;
        request->sendTimeout = 30;
        camera.messageCenter_->sendRequest(request);
    });
}

void JOCompanionCamera::qipc_countdownCanceled() {
    onQueue([](JOCompanionCamera& camera) {
        if (camera.watchWentQuiet()) {
            KQLogDefault(JOCameraLog(), "Too long since last message received, not sending cancel");
            return;
        }
        if (camera.remoteCameraState_ != JORemoteCameraState::Active) {
            KQLogDebug(JOCameraLog(), kInactiveLine);
            return;
        }
        // Carries no body: the message ID says it all. It is the same ID under which the watch
        // sends its own cancel command.
        camera.messageCenter_->sendRequest(camera.makeRequest(JOMessageIDCountdownCancelled));
    });
}

namespace {
// A single-field push of the change `fill` makes.
template <class F>
void pushChange(JOCompanionCamera& camera, F fill) {
    // Only the field that `fill` sets is present in the message, so the watch can update that one
    // value and leave the rest. The Active check is made in the send, so callers need none of
    // their own.
    auto change = JOCameraStateChangedRequest::init();
    fill(*change);
    camera._sendCameraStateChangedRequest(change);
}
}  // namespace

void JOCompanionCamera::qipc_willStartCapturing() {
    JO_TRACE("-[JOCompanionCamera qipc_willStartCapturing]");
    onQueue([](JOCompanionCamera& camera) {
        // Set outside the push, and so also when the watch is not active, because closeCamera
        // relies on it to leave a running capture alone.
        camera.capturing_ = true;
        pushChange(camera, [](JOCameraStateChangedRequest& c) { c.setCapturing(true); });
    });
}

void JOCompanionCamera::qipc_didStartCaptureTimerWithDate(std::optional<KQDate> date) {
    JO_TRACE("-[JOCompanionCamera qipc_didStartCaptureTimerWithDate:]");
    // A missing date is sent as 0. The conversion is done before the hop, so only a number is
    // carried to the queue.
    const double seconds = date ? date->timeIntervalSinceReferenceDate() : 0;
    onQueue([seconds](JOCompanionCamera& camera) {
        pushChange(camera, [seconds](JOCameraStateChangedRequest& c) { c.setCaptureStartDate(seconds); });
    });
}

void JOCompanionCamera::qipc_didStopCapture() {
    JO_TRACE("-[JOCompanionCamera qipc_didStopCapture]");
    onQueue([](JOCompanionCamera& camera) {
        // From here on closeCamera may suspend the app again.
        camera.capturing_ = false;
        pushChange(camera, [](JOCameraStateChangedRequest& c) { c.setCapturing(false); });
    });
}

void JOCompanionCamera::qipc_burstCaptureWillStart() {
    JO_TRACE("-[JOCompanionCamera qipc_burstCaptureWillStart]");
    // Cleared at the start as well as at the stop, so that ending a burst before its first count
    // arrives reports 0 and not a number left from an earlier burst.
    onQueue([](JOCompanionCamera& camera) { camera.lastBurstCaptureNumberOfPhotos_ = 0; });
}

void JOCompanionCamera::qipc_burstCaptureNumberOfPhotosDidChange(uint64_t count) {
    // A running total, so it replaces the old value and is not added to it. It is not pushed; the
    // watch learns it in the answer to endBurstCapture.
    onQueue([count](JOCompanionCamera& camera) { camera.lastBurstCaptureNumberOfPhotos_ = count; });
}

void JOCompanionCamera::qipc_burstCaptureDidStop() {
    JO_TRACE("-[JOCompanionCamera qipc_burstCaptureDidStop]");
    onQueue([](JOCompanionCamera& camera) { camera.lastBurstCaptureNumberOfPhotos_ = 0; });
}

void JOCompanionCamera::qipc_captureModeSelected(int64_t) {
    JO_TRACE("-[JOCompanionCamera qipc_captureModeSelected:]");
    // The reported mode is ignored and the whole state is read again, since what the camera
    // supports, such as burst or flash, can differ from mode to mode.
    onQueue([](JOCompanionCamera& camera) { camera._sendCurrentCameraState(); });
}

void JOCompanionCamera::qipc_orientationChanged(int64_t orientation) {
    // The two numberings swap 3 and 4: the app's 3 goes out as 4 and its 4 as 3, while 1 and 2
    // stay.
    const int32_t wire = JOWireOrientationFromCameraApp(orientation);
    KQLogDefault(JOCameraLog(), "orientation: %@", JOCameraStateChangedRequest::orientationAsString(wire));
    onQueue([wire](JOCompanionCamera& camera) {
        pushChange(camera, [wire](JOCameraStateChangedRequest& c) { c.setOrientation(wire); });
    });
}

void JOCompanionCamera::qipc_zoomChanged(float zoom) {
    KQLogDefault(JOCameraLog(), "%f", double(zoom));
    // Pushed alone, without a snapshot: zoom reports can follow each other quickly, and a
    // synchronous fetch for each would hold up actionQ.
    onQueue([zoom](JOCompanionCamera& camera) {
        pushChange(camera, [zoom](JOCameraStateChangedRequest& c) { c.setZoomAmount(zoom); });
    });
}

void JOCompanionCamera::qipc_didUpdateShallowDepthOfFieldStatus(int64_t status) {
    // Translated once before the hop, so the log and the message show the same value; a status of
    // 9 would be 0 in both.
    const int32_t wire = JOWireShallowDepthOfFieldStatusFromCameraApp(status);
    KQLogDefault(JOCameraLog(), "%@", JOCameraStateChangedRequest::shallowDepthOfFieldStatusAsString(wire));
    onQueue([wire](JOCompanionCamera& camera) {
        pushChange(camera, [wire](JOCameraStateChangedRequest& c) { c.setShallowDepthOfFieldStatus(wire); });
    });
}

void JOCompanionCamera::qipc_captureDeviceDidChange() {
    onQueue([](JOCompanionCamera& camera) {
        JO_TRACE("-[JOCompanionCamera qipc_captureDeviceDidChange]");
        // Another camera device can differ in zoom, flash and other support, so one changed field
        // would not do and a full snapshot is sent.
        camera._sendCurrentCameraState();
    });
}

void JOCompanionCamera::qipc_flashModeDidChange(int64_t mode) {
    // Comes from the app when its flash setting changes, so the watch follows changes made on the
    // phone too. A mode outside 0 to 2 is pushed as 0.
    const int32_t wire = JOWireCameraModeFromCameraApp(mode);
    onQueue([wire](JOCompanionCamera& camera) {
        pushChange(camera, [wire](JOCameraStateChangedRequest& c) { c.setFlashMode(wire); });
    });
}

void JOCompanionCamera::qipc_hdrModeDidChange(int64_t mode) {
    // Uses the same 0 to 2 range as the flash mode, not the 1 to 3 range of the HDR support value.
    const int32_t wire = JOWireCameraModeFromCameraApp(mode);
    onQueue([wire](JOCompanionCamera& camera) {
        pushChange(camera, [wire](JOCameraStateChangedRequest& c) { c.setHdrMode(wire); });
    });
}

void JOCompanionCamera::qipc_glimraModeDidChange(int64_t mode) {
    const int32_t wire = JOWireCameraModeFromCameraApp(mode);
    onQueue([wire](JOCompanionCamera& camera) {
        // Like the other mode pushes this sets the mode alone; the matching support value travels
        // only with a full snapshot.
        pushChange(camera, [wire](JOCameraStateChangedRequest& c) { c.setGlimraMode(wire); });
    });
}

void JOCompanionCamera::qipc_showingLivePreviewDidChange(bool showing) {
    onQueue([showing](JOCompanionCamera& camera) {
        // Pushes the flag alone. The substitute capture mode that old watches get without a
        // preview is worked out only in the full snapshot.
        pushChange(camera, [showing](JOCameraStateChangedRequest& c) { c.setShowingLivePreview(showing); });
    });
}
