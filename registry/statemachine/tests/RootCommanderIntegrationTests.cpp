// The root commander against the real veskaregistrylaunchd under a real
// kqhostd: the test process carries the registry's entitlement.

#include <filesystem>
#include <fstream>
#include <future>

#include "platform/kits/registry/VXPairingError.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"
#include "registry-privileged/tests/PrivilegedDaemonInstall.h"
#include "registry/statemachine/VXRootCommander.h"

namespace fs = std::filesystem;

namespace {

const KQUUID kStore = *KQUUID::initWithUUIDString("ABCDEF01-2345-4678-9ABC-DEF012345678");
const KQUUID kOther = *KQUUID::initWithUUIDString("10000000-2000-4000-8000-300000000000");

class RootCommanderIntegrationTest : public PrivilegedDaemonTest {
protected:
    void SetUp() override {
        PrivilegedDaemonTest::SetUp();
        grantEntitlements({{VXLaunchDaemonEntitlement, true}});
        fs::create_directories(root() + "/etc");
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"Capabilities", KQArray{"watch-companion"}}}, root() + "/etc/device.plist"));
    }

    // Waits (at most kPatience) for the error a call's completion got.
    static std::optional<KQErrorRef> wait(const std::function<void(VXRootCommander::ErrorCompletion)>& call) {
        auto promise = std::make_shared<std::promise<KQErrorRef>>();
        auto future = promise->get_future();
        call([promise](KQErrorRef e) { promise->set_value(e); });
        if (future.wait_for(kPatience) != std::future_status::ready) return std::nullopt;
        return future.get();
    }
    void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(root() + path).parent_path());
        std::ofstream(root() + path) << text;
    }
    bool exists(const std::string& path) { return fs::exists(root() + path); }
    static bool isError5(const std::optional<KQErrorRef>& e) {
        return e && *e && (*e)->domain() == VXPairingErrorDomain && (*e)->code() == 5;
    }
};

TEST_F(RootCommanderIntegrationTest, ItEnablesDeletesQuarantinesAndReadsTheBackupHashThroughThePrivilegedDaemon) {
    installPrivilegedDaemon(30);
    const std::string store = "/var/owner/Library/DeviceRegistry/" + kStore.UUIDString();
    write("/var/owner/Library/DeviceRegistry/" + kOther.UUIDString() + "/data", "other");
    write(store + "/sync/state.db", "store data");
    fs::create_directories(root() + "/System/Share/PrivateLibraries/VeskaRegistry.library");
    ASSERT_TRUE(KQPlist::write(
        KQDictionary{{"Services", KQDictionary{{"com.test.sync", KQDictionary{{"PairingStorePath", KQArray{"sync"}}}}}}},
        root() + "/System/Share/PrivateLibraries/VeskaRegistry.library/DeleterDataDescription.plist"));
    startHost();
    auto commander = VXRootCommander::init();

    EXPECT_EQ(wait([&](auto done) { commander->enableVeskaDaemonsWithBoolWithQueueWithCompletion(false, nullptr, done); }),
              std::optional<KQErrorRef>(nullptr));
    EXPECT_TRUE(job(kWatchSupportLabel).disabled);

    EXPECT_EQ(wait([&](auto done) { commander->deletePairedStoreWithUUIDWithQueueWithCompletion(kOther, nullptr, done); }),
              std::optional<KQErrorRef>(nullptr));
    EXPECT_FALSE(exists("/var/owner/Library/DeviceRegistry/" + kOther.UUIDString()));

    auto queue = KQQueue::serial("com.test.caller");
    EXPECT_EQ(wait([&](auto done) { commander->quarantineDataWithStoreUUIDServicesQueueCompletion(kStore, std::nullopt, queue, done); }),
              std::optional<KQErrorRef>(nullptr));
    EXPECT_FALSE(exists(store + "/sync/state.db"));
    EXPECT_EQ(wait([&](auto done) {
                  commander->unquarantineDataWithStoreUUIDServicesQueueCompletion(kStore, std::set<std::string>{"com.test.sync"},
                                                                                 queue, done);
              }),
              std::optional<KQErrorRef>(nullptr));
    EXPECT_TRUE(exists(store + "/sync/state.db"));
    EXPECT_FALSE(exists(store + "/MigrationQuarantine"));

    EXPECT_EQ(commander->backupHash(), std::optional<KQData>(KQData{}));  // no restore date on this phone
}

TEST_F(RootCommanderIntegrationTest, WithThePrivilegedJobDisabledRequestsEndWithError5) {
    installPrivilegedDaemon(30, /*disabled=*/true);
    startHost();
    auto commander = VXRootCommander::init();
    EXPECT_TRUE(isError5(wait([&](auto done) { commander->enableVeskaDaemonsWithBoolWithQueueWithCompletion(true, nullptr, done); })));
    EXPECT_TRUE(isError5(wait([&](auto done) { commander->deletePairedStoreWithUUIDWithQueueWithCompletion(kStore, nullptr, done); })));
    EXPECT_TRUE(isError5(wait([&](auto done) {
        commander->cleanupPairedStoreWithUUIDsWithIndexWithQueueWithCompletion({kStore}, 3, nullptr, done);
    })));
    EXPECT_TRUE(isError5(wait([&](auto done) {
        commander->quarantineDataWithStoreUUIDServicesQueueCompletion(kStore, std::nullopt, KQQueue::global(), done);
    })));
}

}  // namespace
