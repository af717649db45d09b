// nearNotifierService as a real process: started by the launch host for an
// entitled client, which gets its reply; an unentitled client is refused.

#include "companion-side/nearNotifierService/NearPairNotifierService.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

class NearNotifierIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installDaemonFolder(KQ_TEST_NEARNOTIFIER_FOLDER);
    }
    // The reply, or nullopt when the call failed.
    static std::optional<bool> notify() {
        auto connection = KQQIPCConnection::initWithServiceName(ZMNotifierServiceName);
        connection->setRemoteObjectInterface(ZMNotifierServiceQIPCInterface());
        connection->resume();
        std::optional<bool> answer;
        connection->synchronousRemoteObjectProxyWithErrorHandler<ZMNotifierService>([](KQErrorRef) {})
            ->notifyOfNearbyDeviceWithReply("watch", [&](bool ok) { answer = ok; });
        connection->invalidate();
        return answer;
    }
};

TEST_F(NearNotifierIntegrationTest, AnEntitledClientStartsTheServiceAndIsAnswered) {
    grantEntitlements({{ZMNotifierEntitlement, true}});
    startHost();
    EXPECT_EQ(notify(), std::optional<bool>(true));
}

TEST_F(NearNotifierIntegrationTest, AnUnentitledClientIsRefused) {
    grantEntitlements({{ZMNotifierEntitlement, "YES"}});
    startHost();
    EXPECT_FALSE(notify());
}

}  // namespace
