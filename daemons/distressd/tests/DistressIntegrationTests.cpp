// distressd through real processes: the launch host starts it for a client
// of the SOS service, and a language change ends it with status 0.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/sos/SOSEngine.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

const char* const kLabel = "com.orvane.distressd";

class DistressIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installDaemonFolder(KQ_TEST_DISTRESS_FOLDER);
        grantEntitlements({{SOSClientEntitlement, true}});
        startHost();
    }
    void TearDown() override {
        stopHost();
        KQIntegrationTest::TearDown();
    }
};

TEST_F(DistressIntegrationTest, AClientStartsTheDaemonAndALanguageChangeEndsIt) {
    auto connection = KQQIPCConnection::initWithServiceName(SOSConnService);
    connection->setRemoteObjectInterface(SOSEngineServiceQIPCInterface());
    connection->resume();
    KQSignalCounter answered;
    bool sending = true;
    auto proxy = connection->remoteObjectProxyWithErrorHandler<SOSEngineService>([&](KQErrorRef) { answered.signal(); });
    ASSERT_TRUE(proxy);
    proxy->sendingLocationUpdatesWithReply([&](bool value) {
        sending = value;
        answered.signal();
    });
    ASSERT_TRUE(answered.waitFor(1));
    EXPECT_FALSE(sending);
    ASSERT_TRUE(waitForRootFileContaining("/var/log/distressd.log", "distressd launched"));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/distressd.log", "initializing SOSDaemon"));
    const pid_t pid = jobPid(kLabel);
    ASSERT_GT(pid, 0);

    ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    KQKelpra::post("com.orvane.language.changed");
    ASSERT_TRUE(waitForExit(pid));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/kqhostd.log",
                                          std::string(kLabel) + " (" + std::to_string(pid) + ") ended: status 0"));
    connection->invalidate();
}

}  // namespace
