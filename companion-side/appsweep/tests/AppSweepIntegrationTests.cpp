// appsweep as a real process: the launch host starts it for the app-removal
// caller, it clears a seeded domain and folder under the root and answers;
// any other caller is refused.

#include <filesystem>
#include <fstream>

#include "companion-side/appsweep/QIPCAppSweepService.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"

namespace fs = std::filesystem;

namespace {

class AppSweepIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installDaemonFolder(KQ_TEST_APPSWEEP_FOLDER);
        fs::create_directories(root() + "/var/owner/Library/Preferences");
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"Paired", true}}, domainFile()));
        fs::create_directories(root() + "/var/owner/Library/DeviceRegistry/store");
        std::ofstream(root() + "/var/owner/Library/DeviceRegistry/store/file") << "x";
    }
    std::string domainFile() const { return root() + "/var/owner/Library/Preferences/com.orvane.Zizazi.plist"; }

    // The reply's error, or nullopt when the call failed instead.
    std::optional<KQErrorRef> removeApp() {
        auto connection = KQQIPCConnection::initWithServiceName(AWAppSweepServiceName);
        connection->setRemoteObjectInterface(AWAppSweepServiceQIPCInterface());
        connection->resume();
        std::optional<KQErrorRef> answer;
        connection->synchronousRemoteObjectProxyWithErrorHandler<AWAppSweepServiceProtocol>([](KQErrorRef) {})
            ->removeAppWithReply([&](KQErrorRef e) { answer = e; });
        connection->invalidate();
        return answer;
    }
};

TEST_F(AppSweepIntegrationTest, TheRemovalCallerStartsItAndItClearsThePhone) {
    grantEntitlements({{AWDefaultRemovalCallerEntitlement, true}});
    startHost();
    auto answer = removeApp();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_TRUE(KQPlist::read(domainFile()).dictionaryValue().empty());
    EXPECT_FALSE(fs::exists(root() + "/var/owner/Library/DeviceRegistry"));
}

TEST_F(AppSweepIntegrationTest, AnyOtherCallerIsRefusedAndNothingIsCleared) {
    grantEntitlements({{"com.kq.test.other", true}});
    startHost();
    EXPECT_FALSE(removeApp());
    EXPECT_TRUE(KQPlist::read(domainFile()).dictionaryValue().get("Paired").boolValue());
    EXPECT_TRUE(fs::exists(root() + "/var/owner/Library/DeviceRegistry/store/file"));
}

}  // namespace
