#include "remote-camera/JOCompanionCamera.h"

#include "platform/devicelink/QLXTestLink.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQHomeScreenService.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/dispatch/KQClock.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The camera app's side: scripted replies, and what the daemon asked of it.
class FakeCameraApp : public CCCameraConnectionProtocol {
public:
    void qipc_ensureSwitchedToOneOfSupportedCaptureModesReply(KQArray modes, std::function<void()> reply) override {
        ensured.push_back(modes);
        if (holdEnsure) heldEnsures.push_back(std::move(reply));
        else reply();
    }
    void takePhotoWithCountdown(uint64_t c) override { calls.push_back("takePhoto " + std::to_string(c)); }
    void qipc_beginBurstCaptureWithReply(std::function<void(bool)> r) override {
        calls.push_back("beginBurst");
        r(burstReply);
    }
    void qipc_endBurstCaptureWithReply(std::function<void(bool)> r) override {
        calls.push_back("endBurst");
        if (beforeEndBurstReply) beforeEndBurstReply();
        r(burstReply);
    }
    void qipc_setCaptureModeReply(int64_t m, std::function<void(bool)> r) override {
        calls.push_back("setCaptureMode " + std::to_string(m));
        r(true);
    }
    void qipc_startCaptureWithModeReply(int64_t m, std::function<void(bool)> r) override {
        calls.push_back("startCapture " + std::to_string(m));
        r(false);
    }
    void qipc_stopCaptureWithReply(std::function<void(bool)> r) override {
        calls.push_back("stopCapture");
        r(false);
    }
    void qipc_setPreviewEndpoint(std::optional<std::string> e) override { calls.push_back("preview " + e.value_or("null")); }
    void qipc_setFocusPoint(GRPoint p) override {
        calls.push_back("focus " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    void qipc_fetchCurrentStateIncludingSupportedCaptureModesReply(bool include, StateReply reply) override {
        ++fetches;
        if (hangFetch) {
            hungFetches.push_back(std::move(reply));
            return;
        }
        const CCCameraState& s = state;
        reply(include ? s.supportedCaptureModes : KQArray{}, s.captureMode, s.capturing, s.captureStartDate, s.orientation,
              s.toggleCameraDeviceSupport, s.zoomSupport, s.zoomAmount, s.flashSupport, s.flashMode, s.hdrSupport,
              s.hdrMode, s.glimraSupport, s.glimraMode, s.burstSupport, s.showingLivePreview,
              s.shallowDepthOfFieldStatus);
    }
    void qipc_cancelCountdown() override { calls.push_back("cancelCountdown"); }
    void qipc_setZoomReply(float z, std::function<void(float)> r) override { r(z + 1); }
    void qipc_setFlashMode(int64_t m) override { calls.push_back("flash " + std::to_string(m)); }
    void qipc_setHDRMode(int64_t m) override { calls.push_back("hdr " + std::to_string(m)); }
    void qipc_setGlimraMode(int64_t m) override { calls.push_back("glimra " + std::to_string(m)); }
    void qipc_toggleCameraDevice() override { calls.push_back("toggle"); }

    CCCameraState state;
    bool burstReply = true;
    bool holdEnsure = false;
    bool hangFetch = false;
    std::function<void()> beforeEndBurstReply;
    int fetches = 0;
    std::vector<KQArray> ensured;
    std::vector<std::function<void()>> heldEnsures;
    std::vector<CCCameraConnectionProtocol::StateReply> hungFetches;
    std::vector<std::string> calls;
};

// One message the watch received, its frame parsed.
struct Sent {
    bool response;
    uint16_t id;
    KQData body;
    int64_t priority;
    QLXPeerMessage message;
};

class JOCompanionCameraTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQApplicationTesting::installApplication(CCCameraAppBundleIdentifier);
    }
    void TearDown() override {
        app->heldEnsures.clear();
        app->hungFetches.clear();
        KQTestEnvironment::TearDown();
    }

    void start(int64_t watchMajorVersion = 4) {
        link = QLXTestLink::install();
        QLXDeviceProperties properties;
        properties.operatingSystemVersion.majorVersion = watchMajorVersion;
        link->pairWatch(watch, properties, {.makeDefault = true, .linkUp = true});
        peer = std::make_shared<QLXPeer>(JORemoteCameraServiceIdentifier);
        link->addPeer(watch, peer);
        camera = JOCompanionCamera::init();
        runUntilIdle();
    }

    // The camera app connects as `bundle` and checks in.
    std::shared_ptr<KQQIPCConnection> connectApp(const std::string& bundle = CCCameraAppBundleIdentifier) {
        auto connection = KQQIPCTesting::connectAs(CCCameraServiceName, KQPeerIdentity::withBundleIdentifier(bundle));
        connection->setExportedInterface(CCCameraConnectionInterface());
        connection->setExportedObject(std::static_pointer_cast<CCCameraConnectionProtocol>(app));
        connection->setRemoteObjectInterface(CCCameraServerInterface());
        connection->resume();
        connection->remoteObjectProxy<CCCameraServerProtocol>()->checkin();
        runUntilIdle();
        return connection;
    }
    static std::shared_ptr<CCCameraServerProtocol> server(const std::shared_ptr<KQQIPCConnection>& connection) {
        return connection->remoteObjectProxy<CCCameraServerProtocol>();
    }

    // A command from the watch; answers its identifier.
    std::string command(uint16_t id, const std::shared_ptr<WPCodable>& body = nullptr, bool expectsResponse = true) {
        return commandWithBody(id, body ? body->data() : KQData{}, expectsResponse);
    }
    std::string commandWithBody(uint16_t id, const KQData& body, bool expectsResponse = true) {
        auto identifier = peer->sendData(ZEKRequestFrame(id, 0, body), {}, expectsResponse);
        runUntilIdle();
        return identifier;
    }
    std::vector<Sent> sent() const {
        std::vector<Sent> out;
        for (const auto& m : peer->received()) {
            const bool response = !m.incomingResponseIdentifier.empty();
            auto frame = response ? ZEKParseResponseFrame(m.payload) : ZEKParseRequestFrame(m.payload);
            if (frame) out.push_back({response, frame->messageID, frame->body, m.priority, m});
        }
        return out;
    }
    // The phone's requests of one id, in order.
    std::vector<Sent> requests(uint16_t id) const {
        std::vector<Sent> out;
        for (const auto& s : sent())
            if (!s.response && s.id == id) out.push_back(s);
        return out;
    }
    // The answers to the watch message `identifier`.
    std::vector<Sent> answers(const std::string& identifier) const {
        std::vector<Sent> out;
        for (const auto& s : sent())
            if (s.response && s.message.incomingResponseIdentifier == identifier) out.push_back(s);
        return out;
    }
    template <class T>
    std::shared_ptr<T> answerOf(const std::string& identifier) const {
        auto list = answers(identifier);
        return list.size() == 1 ? T::initWithData(list[0].body) : nullptr;
    }
    static std::shared_ptr<JOOpenCameraRequest> openRequest(std::vector<int32_t> modes) {
        auto r = JOOpenCameraRequest::init();
        r->setSupportedCaptureModes(std::move(modes));
        return r;
    }
    void acknowledgeOpen(const Sent& open) {
        auto reply = JOCameraOpenStateChangeResponse::init();
        reply->setAcknowledge(true);
        peer->replyData(open.message, ZEKResponseFrame(JOMessageIDCameraOpenStateChange, reply->data()));
        runUntilIdle();
    }
    // Reads the controller's state on its queue.
    JORemoteCameraState state() {
        JORemoteCameraState s{};
        camera->actionQ()->sync([&] { s = camera->remoteCameraState(); });
        return s;
    }
    size_t appTransactions() const {
        size_t n = 0;
        for (const auto& name : KQOSTransaction::liveNames()) n += name == "com.orvane.companion.camera.connection";
        return n;
    }

    const KQUUID watch = *KQUUID::initWithUUIDString("33333333-3333-4333-8333-333333333333");
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXPeer> peer;
    std::shared_ptr<JOCompanionCamera> camera;
    std::shared_ptr<FakeCameraApp> app = std::make_shared<FakeCameraApp>();
};

KQArray numbers(std::initializer_list<int64_t> values) {
    KQArray set;
    for (int64_t v : values) set.add(KQValue(v));
    return set;
}

}  // namespace

TEST_F(JOCompanionCameraTest, OpeningWithoutTheCameraAppLaunchesItAndSaysOpenOnlyAfterItSwitchedModes) {
    start();
    EXPECT_EQ(KQKelpraTesting::postedNames(), std::vector<std::string>{JOCameraDeviceConnectedNotification});
    KQHomeScreenTesting::setLocked(true);
    // Out of ascending order, so that a sorted container would show; the repeated 4 reaches the watch once.
    app->state.supportedCaptureModes = numbers({4, 4, 0, 1});
    app->state.captureMode = 4;
    app->state.showingLivePreview = true;

    // Watch modes 8 ("Slomo") and 2 (no camera-app mode) become 2 and 0, in that order; the
    // later 0 ("Photo") is the same camera-app mode again and is kept once.
    auto open = command(JOMessageIDOpenCamera, openRequest({8, 2, 0}));
    auto opening = answerOf<JOOpenCameraResponse>(open);
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->openState(), JOOpenStateOpening);
    EXPECT_TRUE(log().contains("Attempting to open lock screen camera"));
    auto launches = KQApplicationTesting::requests();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].bundleIdentifier, CCCameraAppBundleIdentifier);
    EXPECT_TRUE(launches[0].options.get(KQOpenApplicationOptionUnlockDevice).boolValue());
    EXPECT_TRUE(log().contains("Success opening com.orvane.camera (in 0.00s)"));

    // The launched app connects: preview, then the switch; "Open" waits for its reply.
    app->holdEnsure = true;
    auto connection = connectApp();
    EXPECT_EQ(app->ensured, std::vector<KQArray>{numbers({2, 0})});
    EXPECT_TRUE(requests(JOMessageIDCameraOpenStateChange).empty());
    app->heldEnsures.at(0)();
    runUntilIdle();
    auto openStates = requests(JOMessageIDCameraOpenStateChange);
    ASSERT_EQ(openStates.size(), 1u);
    auto message = JOCameraOpenStateChangeRequest::initWithData(openStates[0].body);
    EXPECT_EQ(message->openState(), JOOpenStateOpen);
    ASSERT_TRUE(message->internalState());
    EXPECT_EQ(message->internalState()->supportedCaptureModes(), (std::vector<int32_t>{3, 0, 1}));
    EXPECT_EQ(message->internalState()->captureMode(), JOCaptureModeSquare);
    EXPECT_EQ(app->calls.front(), "preview proxy");

    // A second connection without a new open request says "Open" at once.
    app->holdEnsure = false;
    auto second = connectApp();
    EXPECT_EQ(app->ensured.size(), 1u);
    EXPECT_EQ(requests(JOMessageIDCameraOpenStateChange).size(), 2u);
}

TEST_F(JOCompanionCameraTest, AFailedLaunchSendsClosedAndAnEmptyModeListAsksForPhoto) {
    start();
    KQApplicationTesting::failNextOpen();
    auto open = command(JOMessageIDOpenCamera, openRequest({}));
    EXPECT_EQ(answerOf<JOOpenCameraResponse>(open)->openState(), JOOpenStateOpening);
    EXPECT_TRUE(log().contains("Device unlocked. Attempting to launch Camera.app"));
    EXPECT_TRUE(log().contains("Error opening com.orvane.camera: "));
    auto openStates = requests(JOMessageIDCameraOpenStateChange);
    ASSERT_EQ(openStates.size(), 1u);
    auto closed = JOCameraOpenStateChangeRequest::initWithData(openStates[0].body);
    EXPECT_EQ(closed->openState(), JOOpenStateClosed);
    EXPECT_FALSE(closed->internalState());

    auto connection = connectApp();
    EXPECT_EQ(app->ensured, std::vector<KQArray>{numbers({0})});
}

TEST_F(JOCompanionCameraTest, OnlyTheCameraAppIsAcceptedAndItsConnectionIsAnnouncedByTheRemoteCameraState) {
    start();
    auto stranger = connectApp("com.other.app");
    EXPECT_EQ(appTransactions(), 0u);
    EXPECT_TRUE(stranger->isInvalidated());
    EXPECT_TRUE(requests(JOMessageIDCameraOpenStateChange).empty());

    // State unknown: "Open" with the full state; the watch's acknowledgement makes it active.
    app->state.supportedCaptureModes = numbers({0});
    auto first = connectApp();
    EXPECT_EQ(appTransactions(), 1u);
    EXPECT_TRUE(log().contains("Remote camera state is unknown."));
    auto openStates = requests(JOMessageIDCameraOpenStateChange);
    ASSERT_EQ(openStates.size(), 1u);
    EXPECT_TRUE(JOCameraOpenStateChangeRequest::initWithData(openStates[0].body)->internalState());
    acknowledgeOpen(openStates[0]);
    EXPECT_EQ(state(), JORemoteCameraState::Active);
    EXPECT_EQ(app->calls, std::vector<std::string>{"preview proxy"});

    // A newer connection replaces it; the old one's teardown sends nothing.
    auto second = connectApp();
    EXPECT_EQ(requests(JOMessageIDCameraOpenStateChange).size(), 2u);
    first->invalidate();
    runUntilIdle();
    EXPECT_EQ(requests(JOMessageIDCameraOpenStateChange).size(), 2u);
    EXPECT_EQ(appTransactions(), 1u);

    // The current one going away says "Closed"; interrupted and invalidated, it ends its transaction once.
    KQQIPCTesting::interruptConnection(second);
    second->invalidate();
    runUntilIdle();
    openStates = requests(JOMessageIDCameraOpenStateChange);
    ASSERT_EQ(openStates.size(), 3u);
    EXPECT_EQ(JOCameraOpenStateChangeRequest::initWithData(openStates[2].body)->openState(), JOOpenStateClosed);
    EXPECT_EQ(appTransactions(), 0u);

    // After the watch closed the camera nothing more goes to it.
    command(JOMessageIDCloseCamera, nullptr, false);
    auto third = connectApp();
    EXPECT_EQ(requests(JOMessageIDCameraOpenStateChange).size(), 3u);
    EXPECT_TRUE(log().contains("Remote camera is not active, ignoring send message."));
}

TEST_F(JOCompanionCameraTest, FullPushesFollowTheWatchVersion) {
    struct Case {
        int64_t version;
        std::vector<size_t> pushesAfter;  // open answer, open-state message, capture-mode answer
    };
    for (const Case& c : std::vector<Case>{{2, {1, 1, 1}}, {3, {0, 0, 1}}, {4, {0, 0, 0}}}) {
        SCOPED_TRACE(c.version);
        start(c.version);
        std::vector<size_t> pushes;
        auto first = connectApp();
        size_t before = requests(JOMessageIDCameraStateChanged).size();  // state unknown: none
        command(JOMessageIDOpenCamera, openRequest({0}));
        pushes.push_back(requests(JOMessageIDCameraStateChanged).size() - before);
        before = requests(JOMessageIDCameraStateChanged).size();
        auto second = connectApp();
        pushes.push_back(requests(JOMessageIDCameraStateChanged).size() - before);
        before = requests(JOMessageIDCameraStateChanged).size();
        auto mode = JOSetCaptureModeRequest::init();
        mode->setCaptureMode(JOCaptureModeVideo);
        auto asked = command(JOMessageIDSetCaptureMode, mode);
        pushes.push_back(requests(JOMessageIDCameraStateChanged).size() - before);
        EXPECT_EQ(pushes, c.pushesAfter);
        auto answer = answerOf<JOSetCaptureModeResponse>(asked);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->success());
        EXPECT_TRUE(answer->internalState());
        EXPECT_EQ(answer->hasCaptureMode(), c.version <= 3);
        first->invalidate();
        second->invalidate();
        camera.reset();
        runUntilIdle();
    }
}

TEST_F(JOCompanionCameraTest, OlderWatchesGetLegacyCaptureModes) {
    struct Case {
        int64_t version;
        int64_t appMode;
        bool capturing, preview;
        int32_t expected;
    };
    for (const Case& c : std::vector<Case>{{3, 0, false, false, 2},
                                           {3, 1, true, true, 4},
                                           {3, 5, true, true, 6},
                                           {3, 1, false, true, 1},
                                           {4, 1, true, true, 1},
                                           {4, 0, false, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.appMode << " " << c.capturing << c.preview);
        start(c.version);
        app->state.captureMode = c.appMode;
        app->state.capturing = c.capturing;
        app->state.showingLivePreview = c.preview;
        auto connection = connectApp();
        auto open = command(JOMessageIDOpenCamera, openRequest({0}));
        auto answer = answerOf<JOOpenCameraResponse>(open);
        ASSERT_TRUE(answer && answer->internalState());
        EXPECT_EQ(answer->openState(), JOOpenStateOpen);
        EXPECT_EQ(answer->internalState()->captureMode(), c.expected);
        connection->invalidate();
        camera.reset();
        runUntilIdle();
    }
}

TEST_F(JOCompanionCameraTest, CommandsCallTheCameraAppAndAnswerAsTheyShould) {
    start();
    // Without the camera app: failures and empty answers.
    auto shutter = JOPressShutterRequest::init();
    shutter->setCountdown(3);
    EXPECT_FALSE(answerOf<JOPressShutterResponse>(command(JOMessageIDPressShutter, shutter))->success());
    EXPECT_FALSE(answerOf<JOBeginBurstCaptureResponse>(command(JOMessageIDBeginBurstCapture))->success());
    auto flash = JOSetFlashModeRequest::init();
    flash->setFlashMode(JOCameraModeAuto);
    auto unanswered = command(JOMessageIDSetFlashMode, flash);
    ASSERT_EQ(answers(unanswered).size(), 1u);
    EXPECT_TRUE(answers(unanswered)[0].body.empty());

    auto connection = connectApp();
    app->calls.clear();
    EXPECT_TRUE(answerOf<JOPressShutterResponse>(command(JOMessageIDPressShutter, shutter))->success());
    // A negative countdown cannot reach the app's unsigned one as a huge wait.
    auto negative = JOPressShutterRequest::init();
    negative->setCountdown(-1);
    command(JOMessageIDPressShutter, negative);
    // Flash, HDR and live photo echo the mode asked for.
    EXPECT_EQ(answerOf<JOSetFlashModeResponse>(command(JOMessageIDSetFlashMode, flash))->flashMode(), JOCameraModeAuto);
    auto hdr = JOSetHDRModeRequest::init();
    hdr->setHdrMode(JOCameraModeOn);
    EXPECT_EQ(answerOf<JOSetHDRModeResponse>(command(JOMessageIDSetHDRMode, hdr))->hdrMode(), JOCameraModeOn);
    auto glimra = JOSetGlimraModeRequest::init();
    glimra->setGlimraMode(JOCameraModeOff);
    auto glimraAnswer = answerOf<JOSetGlimraModeResponse>(command(JOMessageIDSetGlimraMode, glimra));
    ASSERT_TRUE(glimraAnswer);
    EXPECT_TRUE(glimraAnswer->hasGlimraMode());
    // Recording: any reply is success; the watch's mode 8 reaches the camera app as 2.
    auto start = JOStartCaptureRequest::init();
    start->setCaptureMode(JOCaptureModeSlomo);
    EXPECT_TRUE(answerOf<JOStartCaptureResponse>(command(JOMessageIDStartCapture, start))->success());
    EXPECT_TRUE(answerOf<JOStopCaptureResponse>(command(JOMessageIDStopCapture))->success());
    // Zoom answers the camera app's value.
    auto zoom = JOSetZoomRequest::init();
    zoom->setZoomAmount(1.5f);
    EXPECT_FLOAT_EQ(answerOf<JOSetZoomResponse>(command(JOMessageIDSetZoom, zoom))->zoomAmount(), 2.5f);
    // Focus needs exactly two points.
    for (std::vector<float> points : {std::vector<float>{0.25f}, {0.25f, 0.75f}, {0.1f, 0.2f, 0.3f}}) {
        auto focus = JOSetFocusPointRequest::init();
        focus->setPoints(points);
        command(JOMessageIDSetFocusPoint, focus, false);
    }
    // The burst count is the one before the call, though the app reports the stop first.
    server(connection)->qipc_burstCaptureNumberOfPhotosDidChange(12);
    runUntilIdle();
    app->beforeEndBurstReply = [&] { server(connection)->qipc_burstCaptureDidStop(); };
    app->burstReply = false;
    auto end = answerOf<JOEndBurstCaptureResponse>(command(JOMessageIDEndBurstCapture));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->numberOfPhotos(), 12u);
    EXPECT_FALSE(end->success());
    EXPECT_EQ(app->calls, (std::vector<std::string>{"takePhoto 3", "takePhoto 0", "flash 2", "hdr 1", "glimra 0", "startCapture 2",
                                                    "stopCapture", "focus 0.250000,0.750000", "endBurst"}));
}

TEST_F(JOCompanionCameraTest, AModeBodyThatDoesNotParseStillSetsModeZeroOnTheCameraApp) {
    start();
    auto connection = connectApp();
    const KQData truncatedVarint{0x08};
    for (auto [id, call] : {std::pair{JOMessageIDSetFlashMode, "flash 0"}, std::pair{JOMessageIDSetHDRMode, "hdr 0"},
                            std::pair{JOMessageIDSetGlimraMode, "glimra 0"}}) {
        SCOPED_TRACE(call);
        app->calls.clear();
        auto asked = commandWithBody(id, truncatedVarint);
        EXPECT_EQ(app->calls, std::vector<std::string>{call});
        ASSERT_EQ(answers(asked).size(), 1u);
        EXPECT_EQ(answers(asked)[0].body, (KQData{0x08, 0x00}));
    }
}

TEST_F(JOCompanionCameraTest, ClosingSuspendsAndRelocksUnlessARecordingRuns) {
    start();
    auto connection = connectApp();
    command(JOMessageIDOpenCamera, openRequest({0}));
    using Kind = KQHomeScreenRequestKind;
    auto homeScreen = &KQHomeScreenTesting::actions;

    // Recording: only the preview is cleared.
    server(connection)->qipc_willStartCapturing();
    runUntilIdle();
    app->calls.clear();
    command(JOMessageIDCloseCamera, nullptr, false);
    EXPECT_EQ(app->calls, std::vector<std::string>{"preview null"});
    EXPECT_TRUE(homeScreen().empty());
    EXPECT_EQ(state(), JORemoteCameraState::Closed);

    // Opened over the lock screen and not recording: suspended, then locked again.
    server(connection)->qipc_didStopCapture();
    KQHomeScreenTesting::setLocked(true);
    KQHomeScreenService::applicationCameToFront(CCCameraAppBundleIdentifier);
    runUntilIdle();
    command(JOMessageIDCloseCamera, nullptr, false);
    EXPECT_TRUE(log().contains("Device locked"));
    EXPECT_EQ(homeScreen(), (std::vector<Kind>{Kind::SuspendFrontmost, Kind::LockDevice}));
}

TEST_F(JOCompanionCameraTest, PushesThumbnailsAndCountdownNoticesFollowTheStateAndThe240SecondRule) {
    start();
    auto connection = connectApp();
    // State unknown: a report is dropped with the debug line.
    server(connection)->qipc_willStartCapturing();
    runUntilIdle();
    EXPECT_TRUE(requests(JOMessageIDCameraStateChanged).empty());
    EXPECT_TRUE(log().contains("Remote camera is not active, ignoring send message."));

    auto open = command(JOMessageIDOpenCamera, openRequest({0}));
    const size_t before = requests(JOMessageIDCameraStateChanged).size();
    server(connection)->qipc_orientationChanged(3);
    runUntilIdle();
    auto pushes = requests(JOMessageIDCameraStateChanged);
    ASSERT_EQ(pushes.size(), before + 1);
    auto change = JOCameraStateChangedRequest::initWithData(pushes.back().body);
    EXPECT_EQ(change->orientation(), 4);  // "LandscapeRight"
    EXPECT_FALSE(change->hasCaptureMode());
    EXPECT_EQ(pushes.back().priority, 300);

    // Before any shutter press the duration counts from the reference date.
    const KQData jpeg{0xff, 0xd8, 0xff};
    server(connection)->qipc_didUpdateThumbnailWithDataIsVideo(jpeg, true);
    runUntilIdle();
    auto thumbnails = requests(JOMessageIDUpdateThumbnail);
    ASSERT_EQ(thumbnails.size(), 1u);
    auto thumbnail = JOUpdateThumbnailRequest::initWithData(thumbnails[0].body);
    EXPECT_EQ(thumbnail->jpegData(), jpeg);
    EXPECT_TRUE(thumbnail->isVideo());
    EXPECT_NEAR(thumbnail->captureDuration(), KQDate::now().timeIntervalSinceReferenceDate(), 1);
    EXPECT_EQ(thumbnails[0].priority, 200);

    // 240 s after the watch's last data still goes; 240.5 s does not, nor does the countdown notice.
    command(JOMessageIDPressShutter, JOPressShutterRequest::init());
    advance(240);
    server(connection)->qipc_didUpdateThumbnailWithDataIsVideo(jpeg, false);
    runUntilIdle();
    EXPECT_EQ(requests(JOMessageIDUpdateThumbnail).size(), 2u);
    EXPECT_NEAR(JOUpdateThumbnailRequest::initWithData(requests(JOMessageIDUpdateThumbnail)[1].body)->captureDuration(),
                240, 0.01);
    advance(0.5);
    server(connection)->qipc_didUpdateThumbnailWithDataIsVideo(jpeg, false);
    server(connection)->qipc_countdownCanceled();
    runUntilIdle();
    EXPECT_EQ(requests(JOMessageIDUpdateThumbnail).size(), 2u);
    EXPECT_TRUE(requests(JOMessageIDCountdownCancelled).empty());
    EXPECT_TRUE(log().contains("Too long since last message received, not sending photo"));
    EXPECT_TRUE(log().contains("Too long since last message received, not sending cancel"));
    command(JOMessageIDPressShutter, JOPressShutterRequest::init());
    server(connection)->qipc_countdownCanceled();
    server(connection)->qipc_didUpdateThumbnailWithDataIsVideo(KQData{}, false);  // empty: dropped
    runUntilIdle();
    ASSERT_EQ(requests(JOMessageIDCountdownCancelled).size(), 1u);
    EXPECT_TRUE(requests(JOMessageIDCountdownCancelled)[0].body.empty());
    EXPECT_EQ(requests(JOMessageIDUpdateThumbnail).size(), 2u);
}

TEST_F(JOCompanionCameraTest, AHungCameraAppCostsOneBoundedWaitAndCountsAsNoSnapshot) {
    KQPreferences::sharedInstance()->setValueForKey(JOCameraPreferencesDomain, JOSnapshotWaitSecondsKey, KQValue(2.0));
    start();
    auto connection = connectApp();
    command(JOMessageIDOpenCamera, openRequest({0}));
    app->hangFetch = true;
    auto open = command(JOMessageIDOpenCamera, openRequest({0}));
    advance(1.9);
    EXPECT_TRUE(answers(open).empty());
    advance(0.1);
    auto answer = answerOf<JOOpenCameraResponse>(open);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->openState(), JOOpenStateOpen);
    EXPECT_FALSE(answer->internalState());

    // The next command is not held up by the first one.
    EXPECT_TRUE(answerOf<JOPressShutterResponse>(command(JOMessageIDPressShutter, JOPressShutterRequest::init()))->success());
}
