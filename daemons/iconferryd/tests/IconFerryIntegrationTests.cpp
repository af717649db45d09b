// iconferryd through real processes: the launch host starts it for an icon
// client, the watch simulator's icon peer plays the watch, and this process
// serves the registry (the simulator's default watch), is the icon client
// and plays the paired-sync coordinator.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>

#include "daemons/iconferryd/ZUKDaemon.h"
#include "daemons/iconferryd/ZUKSync.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

const char* const kLabel = "com.orvane.iconferryd";
// The simulator's default watch.
const char* const kWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";

class IconFerryIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installDaemonFolder(KQ_TEST_ICONFERRY_FOLDER);
        grantEntitlements({{ZUKClientEntitlement, true}, {XTYCoordinatorEntitlement, true}});  // this binary also plays the coordinator
        KQPlist::write(KQArray{KQDictionary{{"BundleIdentifier", "com.orvane.phone.Notes"},
                                            {"ApplicationType", "System"}}},
                       root() + "/etc/installed-applications.plist", KQPlistFormat::XML);
        startSimulator({{"Peers", KQArray{"icons"}}});
        startHost();
        registry_ = VXTestRegistry::initListeningWithSimulatorWatch();
    }
    void TearDown() override {
        stopHost();
        registry_.reset();
        KQIntegrationTest::TearDown();
    }

    UXImageRef askIcon(const std::string& bundleID, int64_t variant) {
        KQSignalCounter answered;
        std::mutex mutex;
        UXImageRef icon;
        VeskaIconFerry::sharedInstance()->getIconForBundleIDIconVariantQueueBlockTimeout(
            bundleID, variant, KQQueue::serial("test.icons"),
            [&](UXImageRef got) {
                {
                    std::lock_guard lock(mutex);
                    icon = got;
                }
                answered.signal();
            },
            10);
        EXPECT_TRUE(answered.waitFor(1));
        std::lock_guard lock(mutex);
        return icon;
    }
    KQDictionary watchStatus() {
        return peerStatus("icons", kWatch);
    }

    std::shared_ptr<VXTestRegistry> registry_;
};

TEST_F(IconFerryIntegrationTest, ClientsTheWatchAndTwinSyncAllGetTheirIconsFromTheRealDaemon) {
    // An entitled client's ask starts the daemon; the watch's icon comes back and is cached.
    auto icon = askIcon("com.orvane.watch.Workout", 47);
    ASSERT_TRUE(icon && icon->bitmap());
    EXPECT_EQ(icon->bitmap()->width, 58u);
    EXPECT_NE(jobPid(kLabel), 0);
    EXPECT_EQ(watchStatus().get("iconRequests").unsignedValue(), 1u);
    auto again = askIcon("com.orvane.watch.Workout", 47);
    ASSERT_TRUE(again && again->bitmap());
    EXPECT_EQ(*again->bitmap(), *icon->bitmap());
    EXPECT_EQ(watchStatus().get("iconRequests").unsignedValue(), 1u);

    // The watch asks for an installed phone app's icon.
    auto asked = simulator({{"op", "peer"},
                            {"name", "icons"},
                            {"request", KQDictionary{{"op", "requestIcon"},
                                                     {"bundleID", "com.orvane.phone.Notes"},
                                                     {"variant", 48}}}});
    ASSERT_TRUE(asked && asked->get("ok").boolValue());
    ASSERT_TRUE(kqPollUntil([&] { return watchStatus().get("phoneIcons").arrayValue().count() == 1; }));
    const KQData bytes = watchStatus().get("phoneIcons").arrayValue()[0].dictionaryValue().get("data").dataValue();
    auto bitmap = KQBitmapFromFileData(bytes.data(), bytes.size());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 87u);

    // A full session of the coordinator runs a full sync with the watch and completes.
    auto coordinator = XTYTestCoordinator::initWithServiceName(ZUKSyncServiceName);
    KQSignalCounter ended;
    coordinator->setEventHandler([&](const std::string& event) {
        if (event.rfind("begin", 0) == 0) ended.signal();
    });
    const uint64_t syncsBefore = watchStatus().get("fullSyncs").unsignedValue();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    ASSERT_TRUE(ended.waitFor(1));
    auto events = coordinator->events();
    EXPECT_EQ(events.back(), "begin YES");
    EXPECT_NE(std::find(events.begin(), events.end(), "sending complete"), events.end());
    EXPECT_EQ(watchStatus().get("fullSyncs").unsignedValue(), syncsBefore + 1);

    // SIGTERM ends the daemon with status 0.
    const pid_t pid = jobPid(kLabel);
    ASSERT_GT(pid, 0);
    std::error_code error;
    ASSERT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename(), "iconferryd");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
    ASSERT_TRUE(kqPollUntil([&] { return jobPid(kLabel) == 0; }));
    EXPECT_NE(readRootFile("/var/log/kqhostd.log").find(std::string(kLabel) + " (" + std::to_string(pid) + ") ended: status 0"),
              std::string::npos);
    EXPECT_NE(readRootFile("/var/log/iconferryd.log").find("exiting on SIGTERM"), std::string::npos);
}

TEST_F(IconFerryIntegrationTest, AClientWithoutTheEntitlementIsRefused) {
    grantEntitlements({});
    auto connection = KQQIPCConnection::initWithServiceName(VeskaIconServiceName);
    connection->setRemoteObjectInterface(VeskaIconFerryQLXQIPCInterface());
    connection->resume();
    KQSignalCounter failed;
    auto proxy = connection->remoteObjectProxyWithErrorHandler<VeskaIconFerryQLXQIPC>([&](KQErrorRef) { failed.signal(); });
    ASSERT_TRUE(proxy);
    proxy->qipcGetIconForBundleID("com.orvane.watch.Workout", 47, 10, [](KQValue, KQErrorRef) { ADD_FAILURE(); });
    EXPECT_TRUE(failed.waitFor(1));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/iconferryd.log", "No entitlement com.orvane.veska.veskaiconferry"));
    connection->invalidate();
}

}  // namespace
