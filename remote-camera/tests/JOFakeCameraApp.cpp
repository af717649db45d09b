// The phone's camera app as the integration tests need it: it connects to
// the remote camera daemon's service, checks in, answers with a fixed state
// and posts "com.kq.test.camera.<operation>" for each call it gets, so the
// test can wait for them. Prints "camera ready" once it checked in.

#include <cstdio>
#include <string>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/notify/KQKelpra.h"
#include "remote-camera/CCCameraProtocols.h"

namespace {

// The prefix has to match the one the waiting test registers for, since a notification under
// another name is never seen there.
void tell(const std::string& operation) { KQKelpra::post("com.kq.test.camera." + operation); }

class Camera : public CCCameraConnectionProtocol {
public:
    void qipc_ensureSwitchedToOneOfSupportedCaptureModesReply(KQArray, std::function<void()> reply) override {
        // This is posted before the reply goes out, so a test that waits for "ensure" can wake
        // before the daemon has its answer.
        tell("ensure");
        reply();
    }
    void takePhotoWithCountdown(uint64_t) override { tell("takePhoto"); }
    // This and the other plain bool replies succeed at once and post nothing, so a test can't wait
    // for them.
    void qipc_beginBurstCaptureWithReply(std::function<void(bool)> r) override { r(true); }
    void qipc_endBurstCaptureWithReply(std::function<void(bool)> r) override { r(true); }
    void qipc_setCaptureModeReply(int64_t, std::function<void(bool)> r) override { r(true); }
    void qipc_startCaptureWithModeReply(int64_t, std::function<void(bool)> r) override { r(true); }
    void qipc_stopCaptureWithReply(std::function<void(bool)> r) override { r(true); }
    void qipc_setPreviewEndpoint(std::optional<std::string>) override { tell("preview"); }
    void qipc_setFocusPoint(GRPoint) override {}
    void qipc_fetchCurrentStateIncludingSupportedCaptureModesReply(bool include, StateReply reply) override {
        // The list stays empty unless it is asked for. Mode 4 is in this protocol's own numbering:
        // the integration test expects the watch to get Square, and {0, 1, 3} for {0, 1, 4}.
        KQArray modes;
        if (include)
            for (int64_t m : {0, 1, 4}) modes.add(KQValue(m));
        reply(modes, 4, false, std::nullopt, 1, true, true, 1.0f, 2, 0, 3, 2, 1, 1, true, true, 1);
    }
    void qipc_cancelCountdown() override {}
    void qipc_setZoomReply(float z, std::function<void(float)> r) override { r(z); }
    void qipc_setFlashMode(int64_t) override {}
    void qipc_setHDRMode(int64_t) override {}
    void qipc_setGlimraMode(int64_t) override {}
    void qipc_toggleCameraDevice() override {}
};

// Global, so the connection outlives the setup lambda that creates it.
std::shared_ptr<KQQIPCConnection> gConnection;

}  // namespace

int main(int, char** argv) {
    return KQDaemonRuntime::main(1, argv, "fake-camera-app", "A camera app for the tests.", [] {
        gConnection = KQQIPCConnection::initWithServiceName(CCCameraServiceName);
        gConnection->setExportedInterface(CCCameraConnectionInterface());
        gConnection->setExportedObject(std::static_pointer_cast<CCCameraConnectionProtocol>(std::make_shared<Camera>()));
        gConnection->setRemoteObjectInterface(CCCameraServerInterface());
        gConnection->setInvalidationHandler([] { tell("invalidated"); });
        // Interfaces, exported object and handler are set before this call, because messages can
        // arrive as soon as the connection runs.
        gConnection->resume();
        gConnection->remoteObjectProxy<CCCameraServerProtocol>()->checkin();
        std::printf("camera ready\n");
        // Output to a pipe is buffered, and the process keeps running, so without the flush the
        // waiting parent would not see the line.
        std::fflush(stdout);
    });
}
