#include "remote-camera/CCCameraProtocols.h"

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/GRGeometry.h"

namespace {

// Stands for the camera app's exported side: records what arrives, answers a fixed state.
class FakeCameraApp : public CCCameraConnectionProtocol {
public:
    void qipc_ensureSwitchedToOneOfSupportedCaptureModesReply(KQArray modes, std::function<void()> reply) override {
        ensured = modes;
        reply();
    }
    void takePhotoWithCountdown(uint64_t c) override { countdowns.push_back(c); }
    void qipc_beginBurstCaptureWithReply(std::function<void(bool)> r) override { r(true); }
    void qipc_endBurstCaptureWithReply(std::function<void(bool)> r) override { r(false); }
    void qipc_setCaptureModeReply(int64_t, std::function<void(bool)> r) override { r(true); }
    void qipc_startCaptureWithModeReply(int64_t, std::function<void(bool)> r) override { r(false); }
    void qipc_stopCaptureWithReply(std::function<void(bool)> r) override { r(false); }
    void qipc_setPreviewEndpoint(std::optional<std::string> e) override { endpoints.push_back(e); }
    void qipc_setFocusPoint(GRPoint p) override { points.push_back(p); }
    void qipc_fetchCurrentStateIncludingSupportedCaptureModesReply(bool include, StateReply reply) override {
        reply(include ? KQArray{KQValue(int64_t{4}), KQValue(int64_t{0})} : KQArray{}, 4, true, KQDate(789000000.0), 3, true,
              false, 1.5f, 2, 1, 3, 2, 1, 0, true, true, 8);
    }
    void qipc_cancelCountdown() override {}
    void qipc_setZoomReply(float z, std::function<void(float)> r) override { r(z * 2); }
    void qipc_setFlashMode(int64_t) override {}
    void qipc_setHDRMode(int64_t) override {}
    void qipc_setGlimraMode(int64_t) override {}
    void qipc_toggleCameraDevice() override {}

    KQArray ensured;
    std::vector<uint64_t> countdowns;
    std::vector<std::optional<std::string>> endpoints;
    std::vector<GRPoint> points;
};

class Accepting : public KQQIPCListenerDelegate {
public:
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override {
        connection->setExportedInterface(CCCameraConnectionInterface());
        connection->setExportedObject(std::static_pointer_cast<CCCameraConnectionProtocol>(app));
        connection->resume();
        return true;
    }
    std::shared_ptr<FakeCameraApp> app = std::make_shared<FakeCameraApp>();
};

class CCCameraProtocolsTest : public KQTestEnvironment {};

}  // namespace

TEST_F(CCCameraProtocolsTest, TheCameraAppsOperationsCarryTheirValuesAcross) {
    auto delegate = std::make_shared<Accepting>();
    auto listener = KQQIPCListener::initWithServiceName("com.test.camera.protocols");
    listener->setDelegate(delegate);
    listener->resume();
    auto client = KQQIPCTesting::connectAs("com.test.camera.protocols", KQPeerIdentity::withBundleIdentifier("com.test.daemon"));
    client->setRemoteObjectInterface(CCCameraConnectionInterface());
    client->resume();
    auto camera = client->remoteObjectProxy<CCCameraConnectionProtocol>();

    CCCameraState state;
    bool ensured = false;
    float zoom = 0;
    camera->qipc_ensureSwitchedToOneOfSupportedCaptureModesReply(KQArray{KQValue(int64_t{6}), KQValue(int64_t{2})},
                                                                 [&] { ensured = true; });
    camera->takePhotoWithCountdown(3);
    camera->qipc_setPreviewEndpoint(std::string("proxy"));
    camera->qipc_setPreviewEndpoint(std::nullopt);
    const GRRect tapped{0.25, 0.125, 0.5, 0.25};  // the interface's geometry: one point type throughout
    camera->qipc_setFocusPoint(GRPoint{tapped.midX(), tapped.midY()});
    camera->qipc_setZoomReply(1.25f, [&](float z) { zoom = z; });
    camera->qipc_fetchCurrentStateIncludingSupportedCaptureModesReply(
        true, [&](KQArray modes, int64_t mode, bool capturing, std::optional<KQDate> start, int64_t orientation, bool toggle,
                  bool zoomSupport, float amount, int64_t flashSupport, int64_t flashMode, int64_t hdrSupport,
                  int64_t hdrMode, int64_t glimraSupport, int64_t glimraMode, bool burst, bool preview, int64_t depth) {
            state = {modes, mode, capturing, start, orientation, toggle, zoomSupport, amount, flashSupport, flashMode,
                     hdrSupport, hdrMode, glimraSupport, glimraMode, burst, preview, depth};
        });
    runUntilIdle();

    EXPECT_TRUE(ensured);
    EXPECT_EQ(delegate->app->ensured, (KQArray{KQValue(int64_t{6}), KQValue(int64_t{2})}));
    EXPECT_EQ(delegate->app->countdowns, std::vector<uint64_t>{3});
    EXPECT_EQ(delegate->app->endpoints, (std::vector<std::optional<std::string>>{std::string("proxy"), std::nullopt}));
    EXPECT_EQ(delegate->app->points, std::vector<GRPoint>{(GRPoint{0.5, 0.25})});
    EXPECT_FLOAT_EQ(zoom, 2.5f);
    EXPECT_EQ(state.supportedCaptureModes, (KQArray{KQValue(int64_t{4}), KQValue(int64_t{0})}));
    EXPECT_EQ(state.captureMode, 4);
    EXPECT_TRUE(state.capturing);
    ASSERT_TRUE(state.captureStartDate);
    EXPECT_DOUBLE_EQ(state.captureStartDate->timeIntervalSinceReferenceDate(), 789000000.0);
    EXPECT_EQ(state.orientation, 3);
    EXPECT_FLOAT_EQ(state.zoomAmount, 1.5f);
    EXPECT_EQ(state.hdrSupport, 3);
    EXPECT_TRUE(state.showingLivePreview);
    EXPECT_EQ(state.shallowDepthOfFieldStatus, 8);
    client->invalidate();
    listener->invalidate();
    runUntilIdle();
}

TEST(CCCameraApp, IsKnownByItsPeerIdentityOnly) {
    struct Case {
        std::string bundle, signing;
        bool accepted;
    };
    for (const auto& c : std::vector<Case>{{"com.orvane.camera", "", true},
                                           {"", "com.orvane.camera", true},
                                           {"com.orvane.camera", "com.other.app", false},
                                           {"com.orvane.camera.extension", "", false},
                                           {"", "", false}}) {
        KQPeerIdentity peer;
        peer.bundleIdentifier = c.bundle;
        peer.codeSigningIdentifier = c.signing;
        EXPECT_EQ(CCIsCameraApp(peer), c.accepted) << c.bundle << "/" << c.signing;
    }
}
