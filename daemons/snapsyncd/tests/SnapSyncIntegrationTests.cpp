// snapsyncd through real processes: the watch simulator sends the active
// face's image, the launch host starts snapsyncd for it, and this process
// serves the registry whose pairing store receives the image.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "daemons/snapsyncd/SNPSSyncDaemon.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQFileManager.h"
#include "platform/graphics/GRPNG.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

const char* const kLabel = "com.orvane.snapsyncd";
const char* const kWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";

class SnapSyncIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installDaemonFolder(KQ_TEST_SNAPSYNC_FOLDER);
        startSimulator({{"Peers", KQArray{"screenshots"}}});
        startHost();
        VXTestRegistryDevice device;
        // One UUID serves as both pairing ID and Bluetooth identifier, so the watch the simulator
        // sends from and the pairing whose store is checked are the same device.
        device.pairingID = *KQUUID::initWithUUIDString(kWatch);
        device.properties = {{VXDevicePropertyBluetoothIdentifier, KQValue(*KQUUID::initWithUUIDString(kWatch))}};
        registry_ = VXTestRegistry::initListeningWithDevice(device);
    }
    void TearDown() override {
        // The host stops first, while the registry its daemon talks to is still being served.
        stopHost();
        registry_.reset();
        KQIntegrationTest::TearDown();
    }
    std::shared_ptr<VXTestRegistry> registry_;
};

TEST_F(SnapSyncIntegrationTest, AFaceImageFromTheWatchLandsInItsPairingStore) {
    // Without this backend the notification, which is posted by another process, would have no
    // route to the counter below.
    ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    KQSignalCounter changed;
    // Registered before the image is sent, so a notification that comes back quickly is still
    // counted.
    const int token = KQKelpra::registerDispatch(SNPSWatchFaceChangedNotification, KQQueue::serial("test.face"),
                                                 [&](int) { changed.signal(); });
    ASSERT_NE(token, KQKelpra::kInvalidToken);
    // 24 by 12 differs from the peer's default of 8 by 8, so the size checks below also show that
    // the request's numbers were used. Unequal sides would expose a swap of width and height.
    auto sent = simulator({{"op", "peer"},
                           {"name", "screenshots"},
                           {"request", KQDictionary{{"op", "sendFace"}, {"width", 24}, {"height", 12}}}});
    // An ok answer means only that the simulator took the request; the image is still on its way.
    ASSERT_TRUE(sent && sent->get("ok").boolValue());
    // The file is read only after this signal; reading it sooner would race with the daemon's
    // write.
    ASSERT_TRUE(changed.waitFor(1));
    EXPECT_NE(jobPid(kLabel), 0);

    const std::string path = registry_->pairingDataStorePath(*KQUUID::initWithUUIDString(kWatch)) + "/" + SNPSWatchFaceFileName;
    auto stored = KQFileManager::defaultManager()->contentsAtPath(path);
    ASSERT_TRUE(stored);
    auto image = GRImageCreateWithData(*stored);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 24u);
    EXPECT_EQ(image->height(), 12u);
    EXPECT_TRUE(waitForRootFileContaining("/var/log/snapsyncd.log", "Message is watchface."));
    KQKelpra::cancel(token);
}

}  // namespace
