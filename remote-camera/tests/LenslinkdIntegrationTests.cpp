// lenslinkd through real processes: the watch simulator plays the watch and
// wakes the daemon through the launch host; a small executable registered
// with the camera app's identity plays the camera app.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "devicelink-requests/ZEKRecords.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"
#include "remote-camera/CCCameraProtocols.h"
#include "remote-camera/JORemoteCameraMessages.h"

namespace {

constexpr const char* kLabel = "com.orvane.lenslinkd";

class LenslinkdIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        std::filesystem::create_directories(root() + "/System/Share/LaunchDaemons");
        // Short enough that the idle exit is part of the test, long enough that a
        // loaded machine starts the fake camera app before the daemon gives up on it.
        installDaemonFolder(KQ_TEST_CAMERA_FOLDER, {{"IdleExitSeconds", int64_t(5)}});
        // The fake app's executable carries the camera app's identity, as an installed app would.
        std::filesystem::create_directories(root() + "/etc/identities");
        const std::string app = KQ_TEST_FAKE_CAMERA_PATH;
        KQPlist::write(KQDictionary{{"BundleIdentifier", CCCameraAppBundleIdentifier},
                                    {"CodeSigningIdentifier", CCCameraAppBundleIdentifier}},
                       root() + "/etc/identities/" + app.substr(app.find_last_of('/') + 1) + ".plist", KQPlistFormat::XML);
        startSimulator();
        startHost();
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    }
    void TearDown() override {
        stopHelper(cameraPid_);
        stopHost();
        KQIntegrationTest::TearDown();
    }

    // A command from the watch that expects an answer; its identifier.
    static std::string command(uint16_t id, const std::shared_ptr<WPCodable>& body) {
        auto sent = simulator({{"op", "send"}, {"kind", "data"}, {"service", JORemoteCameraServiceIdentifier},
                               {"bytes", ZEKRequestFrame(id, 0, body ? body->data() : KQData{})}, {"expectsResponse", true}});
        return sent && sent->get("ok").boolValue() ? sent->get("identifier").stringValue() : std::string();
    }
    // The first frame the watch got for which `match` holds, within the patience.
    static std::optional<KQDictionary> received(const std::function<bool(const KQDictionary&)>& match) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            auto status = simulator({{"op", "status"}});
            if (!status) return std::nullopt;
            for (const KQValue& v :
                 status->get("received").dictionaryValue().get(JORemoteCameraServiceIdentifier).arrayValue())
                if (match(v.dictionaryValue())) return v.dictionaryValue();
        }
        return std::nullopt;
    }
    static std::optional<ZEKFrame> answerTo(const std::string& identifier) {
        auto frame = received([&](const KQDictionary& d) { return d.get("inAnswerTo").stringValue() == identifier; });
        return frame ? ZEKParseResponseFrame(frame->get("payload").dataValue()) : std::nullopt;
    }
    // Waits for a notification of the fake camera app.
    struct Seen {
        explicit Seen(const std::string& operation) {
            token = KQKelpra::registerDispatch("com.kq.test.camera." + operation, KQQueue::global(),
                                               [this](int) { counter.signal(); });
        }
        ~Seen() { KQKelpra::cancel(token); }
        KQSignalCounter counter;
        int token = 0;
    };

    pid_t cameraPid_ = 0;
};

TEST_F(LenslinkdIntegrationTest, TheWatchOpensTheCameraDrivesItAndTheIdleDaemonStartsAgain) {
    // The watch's open request starts the daemon, which answers "Opening".
    auto open = JOOpenCameraRequest::init();
    open->addSupportedCaptureModes(JOCaptureModeSquare);
    const std::string opened = command(JOMessageIDOpenCamera, open);
    ASSERT_FALSE(opened.empty());
    auto answer = answerTo(opened);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->messageID, JOMessageIDOpenCamera);
    EXPECT_EQ(JOOpenCameraResponse::initWithData(answer->body)->openState(), JOOpenStateOpening);
    const pid_t first = jobPid(kLabel);
    ASSERT_GT(first, 0);

    // The camera app connects, is asked to switch, replies; the watch hears "Open" with the state.
    Seen ensured("ensure");
    startHelper(KQ_TEST_FAKE_CAMERA_PATH, "camera ready", {}, cameraPid_);
    ASSERT_TRUE(ensured.counter.waitFor(1));
    auto openState = received([](const KQDictionary& d) {
        auto frame = ZEKParseRequestFrame(d.get("payload").dataValue());
        if (!frame || d.get("response").boolValue() || frame->messageID != JOMessageIDCameraOpenStateChange) return false;
        auto message = JOCameraOpenStateChangeRequest::initWithData(frame->body);
        return message && message->openState() == JOOpenStateOpen;
    });
    ASSERT_TRUE(openState);
    auto message = JOCameraOpenStateChangeRequest::initWithData(ZEKParseRequestFrame(openState->get("payload").dataValue())->body);
    ASSERT_TRUE(message->internalState());
    EXPECT_EQ(message->internalState()->captureMode(), JOCaptureModeSquare);
    EXPECT_EQ(message->internalState()->supportedCaptureModes(), (std::vector<int32_t>{0, 1, 3}));
    // The watch acknowledges it, so the daemon waits for nothing more.
    auto acknowledgement = JOCameraOpenStateChangeResponse::init();
    acknowledgement->setAcknowledge(true);
    auto acknowledged = simulator({{"op", "send"}, {"kind", "data"}, {"service", JORemoteCameraServiceIdentifier},
                                   {"inAnswerTo", openState->get("identifier").stringValue()},
                                   {"bytes", ZEKResponseFrame(JOMessageIDCameraOpenStateChange, acknowledgement->data())}});
    ASSERT_TRUE(acknowledged && acknowledged->get("ok").boolValue());

    // A shutter press reaches the camera app.
    Seen photographed("takePhoto");
    auto press = JOPressShutterRequest::init();
    press->setCountdown(3);
    const std::string pressed = command(JOMessageIDPressShutter, press);
    ASSERT_TRUE(photographed.counter.waitFor(1));
    auto pressAnswer = answerTo(pressed);
    ASSERT_TRUE(pressAnswer);
    EXPECT_TRUE(JOPressShutterResponse::initWithData(pressAnswer->body)->success());

    // A process with another identity (this test) is refused.
    KQSignalCounter refused;
    auto stranger = KQQIPCConnection::initWithServiceName(CCCameraServiceName);
    stranger->setRemoteObjectInterface(CCCameraServerInterface());
    stranger->setInvalidationHandler([&] { refused.signal(); });
    stranger->resume();
    stranger->remoteObjectProxy<CCCameraServerProtocol>()->checkin();
    EXPECT_TRUE(refused.waitFor(1));

    // Without the camera app the daemon goes idle and exits; the next watch message starts it again.
    stopHelper(cameraPid_);
    ASSERT_TRUE(waitForExit(first));
    const std::string again = command(JOMessageIDPressShutter, press);
    auto second = answerTo(again);
    ASSERT_TRUE(second);
    EXPECT_FALSE(JOPressShutterResponse::initWithData(second->body)->success());
    const pid_t restarted = jobPid(kLabel);
    EXPECT_GT(restarted, 0);
    EXPECT_NE(restarted, first);
}

}  // namespace
