// veskaappregistryd through real processes: the watch simulator's
// companion-sync peer opens a reset session on the app registry's sync
// service, the launch host starts the daemon for it, a test registry serves
// the pairing, and client processes read the workspace.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "daemons/veskaappregistryd/QIJSyncController.h"
#include "daemons/veskaappregistryd/QIWPBMessages.h"
#include "platform/fs/KQBundle.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/appregistry/QIWApplicationWorkspace.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

// The job label under which the test asks the host whether the daemon is running.
constexpr const char* kLabel = "com.orvane.veskaappregistryd";
// Used in the metadata change and in the session's own metadata, and expected back in the client's
// output.
constexpr const char* kUUIDText = "0C6D6E0B-5B1E-4F7A-9E55-6A2D0B1C0A11";

// Wraps an object as an add in the form the simulator takes. The serializer's optional is
// dereferenced unchecked, so only application wrappers and workspace metadata may be passed.
KQDictionary change(const std::shared_ptr<ZWChange>& object) {
    return {{"type", int64_t(ZWChangeTypeAdd)},
            {"identifier", object->objectIdentifier()},
            {"bytes", *QIWZWStoreSerializer::dataWithZWObject(object)}};
}

// The identifier goes in twice: as the sync ID that names the change, and as the bundle identifier
// in the plist. The second is needed because QIJApplicationFromWrapper refuses a record whose
// plist gives no usable identifier.
KQDictionary appChange(const std::string& identifier, bool hidden) {
    auto wrapper = QIWPBApplicationWrapper::init();
    wrapper->setSyncId(identifier);
    wrapper->setSparsePlistData(*KQPlist::dataFromValue(KQValue(KQDictionary{{KQBundleIdentifierKey, identifier}}),
                                                        KQPlistFormat::Binary));
    if (hidden) wrapper->addAppTags(QIWHiddenAppTag);
    return change(wrapper);
}

// Sets up everything around the daemon but does not start it; the sync session or a client has to
// cause that.
class AppRegistryIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        // A short idle time, so the test can wait for the daemon to exit by itself.
        installDaemonFolder(KQ_TEST_APPREGISTRY_FOLDER, {{"IdleExitSeconds", 2}});
        // The entitled client is the helper program; this test process holds no entitlement.
        KQPlist::write(KQDictionary{{QIWWorkspaceClientEntitlement, true}},
                       root() + "/etc/entitlements/" +
                           std::filesystem::path(KQ_TEST_APPREGISTRY_CLIENT_PATH).filename().string() + ".plist",
                       KQPlistFormat::XML);
        startSimulator({{"Peers", KQArray{"appregistry"}},
                        {"Watches", KQArray{KQDictionary{{"Device", KQUUID::random().UUIDString()},
                                                         {"Build", "16R200"}, {"OSVersion", "9.0.0"}, {"Default", true}}}}});
        startHost();
        // Fills in registryPid_, which TearDown needs to stop the helper.
        startHelper(KQ_TEST_REGISTRY_PEER_PATH, "registry ready", {"registry", KQUUID::random().UUIDString()}, registryPid_);
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    }
    void TearDown() override {
        // The host stops before the registry helper, so no job is started by it once the pairing
        // is no longer served.
        stopHost();
        stopHelper(registryPid_);
        KQIntegrationTest::TearDown();
    }
    // The client process's lines.
    static std::vector<std::string> clientLines(bool hidden) {
        // Each call runs a new client process, so nothing is carried over from an earlier read.
        std::string command = std::string(KQ_TEST_APPREGISTRY_CLIENT_PATH) + (hidden ? " --hidden" : "");
        std::vector<std::string> lines;
        FILE* pipe = ::popen(command.c_str(), "r");
        // If the process cannot be started the result is empty, which the comparisons in the test
        // then report as a mismatch.
        if (!pipe) return lines;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            std::string line(buffer);
            // fgets keeps the newline, so "sequence 3\n" is cut to "sequence 3". A line of more
            // than 511 characters would arrive as several entries.
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        ::pclose(pipe);
        // Sorted so that the order in which the client prints does not matter; expected lists have
        // to be sorted too.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    pid_t registryPid_ = 0;
};

TEST_F(AppRegistryIntegrationTest, TheWatchsResetSessionIsStoredServedToEntitledClientsAndKeptAcrossAnIdleExit) {
    KQSignalCounter changed;
    // Registered before the session is opened, since a notification posted earlier than the
    // registration would be missed.
    const int token = KQKelpra::registerDispatch(QIWApplicationsChangedNotification, KQQueue::global(),
                                                 [&](int) { changed.signal(); });
    ASSERT_NE(token, KQKelpra::kInvalidToken);

    auto metadata = QIWPBWorkspaceMetadata::init();
    metadata->setSequenceNumber(3);
    metadata->setUUID(kUUIDText);
    // One metadata change and three apps make four, which has to agree with the changeCount sent
    // below. The sequence number and UUID are repeated there as well.
    KQArray changes{change(metadata), appChange("com.orvane.VeskaMail", false), appChange("com.orvane.VeskaMaps", false),
                    appChange("com.orvane.VeskaSetup", true)};
    auto opened = simulator({{"op", "companionSyncOpen"},
                             {"service", QIJSyncServiceName},
                             {"changes", changes},
                             {"reset", true},
                             {"metadata", KQDictionary{{"changeCount", 4}, {"UUIDString", kUUIDText}, {"sequenceNumber", 3}}}});
    ASSERT_TRUE(opened && opened->get("ok").boolValue());
    // The clients may read only after the changes are committed, so the test waits for the
    // notification. If none comes, the simulator's view of the session becomes the failure text.
    if (!changed.waitFor(1)) {
        auto status = simulator({{"op", "companionSync"}, {"service", QIJSyncServiceName}});
        FAIL() << (status ? KQValue(*status).description() : std::string("no status"));
    }

    // Already in sorted order, as clientLines returns it: Mail before Maps, then the sequence and
    // uuid lines.
    const std::vector<std::string> visible{"app com.orvane.VeskaMail", "app com.orvane.VeskaMaps", "sequence 3",
                                           std::string("uuid ") + kUUIDText};
    EXPECT_EQ(clientLines(false), visible);
    std::vector<std::string> all = visible;
    all.push_back("app com.orvane.VeskaSetup");
    // The hidden app was appended after the uuid line; sorting moves it between Maps and the
    // sequence line.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(clientLines(true), all);

    // This process holds no entitlement: refused.
    auto connection = KQQIPCConnection::initWithServiceName(QIWWorkspaceServiceName);
    connection->setRemoteObjectInterface(QIWWorkspaceServiceInterface());
    connection->resume();
    // The callbacks capture these locals by reference. The proxy is synchronous, so the flags can
    // be read once the call has returned.
    bool failed = false, replied = false;
    connection->synchronousRemoteObjectProxyWithErrorHandler<QIWWorkspaceService>([&](KQErrorRef) { failed = true; })
        ->getWorkspaceInfoWithCompletion([&](std::shared_ptr<QIWWorkspaceInfo>) { replied = true; });
    connection->invalidate();
    EXPECT_TRUE(failed);
    EXPECT_FALSE(replied);
    // Confirms that the daemon itself turned the peer away, since a connection failing for another
    // reason would also set the error flag.
    EXPECT_TRUE(waitForRootFileContaining("/var/log/veskaappregistryd.log", "Refusing workspace client"));

    // Idle, the daemon exits; the next client starts it again and it reads the same store from disk.
    // (It ran a moment ago, so a job the host no longer runs has exited, however long this took.)
    ASSERT_TRUE(kqPollUntil([&] { return jobPid(kLabel) == 0; }));
    // The full list includes the sequence and uuid lines, so this shows that the metadata outlived
    // the process along with the apps and the hidden tag.
    EXPECT_EQ(clientLines(true), all);
    // The handler refers to the local counter, so it is cancelled before that goes out of scope.
    KQKelpra::cancel(token);
}

}  // namespace
