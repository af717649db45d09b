// veskaregistrylaunchd as a real process under a real kqhostd: started on
// the first connection, switching a watch-support job, deleting and
// quarantining real files, refusing an unentitled client, and exiting when
// idle.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXLaunchDaemonQIPCDaemonDelegate.h"
#include "platform/launch/KQLauncherDirectory.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"
#include "registry-privileged/tests/PrivilegedDaemonInstall.h"

namespace fs = std::filesystem;

namespace {

const KQUUID kStore = *KQUUID::initWithUUIDString("ABCDEF01-2345-4678-9ABC-DEF012345678");
const KQUUID kOther = *KQUUID::initWithUUIDString("10000000-2000-4000-8000-300000000000");

class RegistryPrivilegedTest : public PrivilegedDaemonTest {
protected:
    std::shared_ptr<VXLaunchDaemonQIPCDaemonDelegate> privileged(KQErrorRef* failure = nullptr) {
        connection_ = KQQIPCConnection::initWithServiceName(VXLaunchDaemonServiceName);
        connection_->setRemoteObjectInterface(VXLaunchDaemonQIPCInterface::interface());
        connection_->resume();
        return connection_->synchronousRemoteObjectProxyWithErrorHandler<VXLaunchDaemonQIPCDaemonDelegate>(
            [failure](KQErrorRef e) {
                if (failure) *failure = e;
            });
    }

    void TearDown() override {
        if (connection_) connection_->invalidate();
        PrivilegedDaemonTest::TearDown();
    }

    void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(root() + path).parent_path());
        std::ofstream(root() + path) << text;
    }
    std::string read(const std::string& path) {
        std::ifstream in(root() + path);
        std::stringstream s;
        s << in.rdbuf();
        return in ? s.str() : std::string("<missing>");
    }
    bool exists(const std::string& path) { return fs::exists(root() + path); }

    std::shared_ptr<KQQIPCConnection> connection_;
};

TEST_F(RegistryPrivilegedTest, TheFirstConnectionStartsItAndItSwitchesTheWatchSupportDaemons) {
    grantEntitlements({{VXLaunchDaemonEntitlement, true}});
    installPrivilegedDaemon(30);
    startHost();
    EXPECT_EQ(job(VXLaunchDaemonServiceName).pid, 0);
    EXPECT_FALSE(job(kWatchSupportLabel).disabled);

    auto daemon = privileged();
    KQErrorRef result = KQError::make("unanswered", 1);
    daemon->qipcEnableVeskaDaemonsWithBoolWithCompletion(false, [&](KQErrorRef e) { result = e; });
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(job(kWatchSupportLabel).disabled);
    EXPECT_GT(job(VXLaunchDaemonServiceName).pid, 0);

    result = KQError::make("unanswered", 1);
    daemon->qipcEnableVeskaDaemonsWithBoolWithCompletion(true, [&](KQErrorRef e) { result = e; });
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(job(kWatchSupportLabel).disabled);

    // The host's side of the directory calls: one property list, or nothing there.
    const std::string single = std::string("/System/Share/VeskaLaunchDaemons/") + kWatchSupportLabel + ".plist";
    EXPECT_EQ(launcher_disable_directory(single.c_str()), 0);
    EXPECT_TRUE(job(kWatchSupportLabel).disabled);
    EXPECT_FALSE(job(VXLaunchDaemonServiceName).disabled);
    EXPECT_EQ(launcher_enable_directory("/System/Share/Nowhere"), ENOENT);
    EXPECT_EQ(launcher_enable_directory("relative"), EINVAL);
}

TEST_F(RegistryPrivilegedTest, StoresAreDeletedAndAQuarantineRoundTripRestoresRealFiles) {
    grantEntitlements({{VXLaunchDaemonEntitlement, true}});
    installPrivilegedDaemon(30);
    const std::string storePath = "/var/owner/Library/DeviceRegistry/" + kStore.UUIDString();
    const std::string otherPath = "/var/owner/Library/DeviceRegistry/" + kOther.UUIDString();
    write(otherPath + "/data", "other");
    write(storePath + "/sync/state.db", "store data");
    write("/var/owner/Library/Sync/owner.db", "owner data");
    fs::create_directories(root() + "/System/Share/PrivateLibraries/VeskaRegistry.library");
    ASSERT_TRUE(KQPlist::write(
        KQDictionary{{"Services", KQDictionary{{"com.test.sync", KQDictionary{{"OwnerLibrary", KQArray{"Sync/owner.db"}},
                                                                             {"PairingStorePath", KQArray{"sync"}}}}}}},
        root() + "/System/Share/PrivateLibraries/VeskaRegistry.library/DeleterDataDescription.plist"));
    startHost();

    auto daemon = privileged();
    KQErrorRef result = KQError::make("unanswered", 1);
    daemon->qipcDeletePairedStoreWithUUIDWithCompletion(kOther, [&](KQErrorRef e) { result = e; });
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(exists(otherPath));
    EXPECT_TRUE(exists(storePath));

    result = KQError::make("unanswered", 1);
    daemon->qipcQuarantineDataWithStoreUUIDServicesCompletion(kStore, std::nullopt, [&](KQErrorRef e) { result = e; });
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(exists("/var/owner/Library/Sync/owner.db"));
    EXPECT_EQ(read(storePath + "/MigrationQuarantine/_var_owner_Library_Sync_owner.db"), "owner data");
    EXPECT_EQ(read(storePath + "/MigrationQuarantine/" + std::string("_var_owner_Library_DeviceRegistry_") +
                   kStore.UUIDString() + "_sync/state.db"),
              "store data");

    result = KQError::make("unanswered", 1);
    daemon->qipcUnquarantineDataWithStoreUUIDServicesCompletion(kStore, KQSet{"com.test.sync"},
                                                                [&](KQErrorRef e) { result = e; });
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(read("/var/owner/Library/Sync/owner.db"), "owner data");
    EXPECT_EQ(read(storePath + "/sync/state.db"), "store data");
    EXPECT_FALSE(exists(storePath + "/MigrationQuarantine"));
}

TEST_F(RegistryPrivilegedTest, AClientWithoutTheEntitlementIsRefused) {
    installPrivilegedDaemon(30);
    startHost();
    KQErrorRef failure;
    bool served = false;
    privileged(&failure)->qipcClearRecoveryFlagWithCompletion([&](KQErrorRef) { served = true; });
    EXPECT_FALSE(served);
    ASSERT_TRUE(failure);
    EXPECT_NE(read("/var/log/veskaregistrylaunchd.log").find("No entitlement"), std::string::npos);
}

TEST_F(RegistryPrivilegedTest, ItExitsWhenIdleAndStartsAgainOnTheNextRequest) {
    grantEntitlements({{VXLaunchDaemonEntitlement, true}});
    installPrivilegedDaemon(0.5);
    startHost();
    bool flagged = true;
    privileged()->qipcCheckIfFlaggedForRecoveryWithCompletion([&](bool f, KQErrorRef e) { flagged = f || e; });
    EXPECT_FALSE(flagged);
    pid_t first = pid_t(job(VXLaunchDaemonServiceName).pid);
    ASSERT_GT(first, 0);
    connection_->invalidate();
    ASSERT_TRUE(waitForExit(first));

    KQData digest{1};
    privileged()->qipcGetBackupHashWithCompletion([&](KQData d, KQErrorRef) { digest = d; });
    EXPECT_TRUE(digest.empty());
    pid_t second = pid_t(job(VXLaunchDaemonServiceName).pid);
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
}

}  // namespace
