#include "companion-side/NearPairEventAgent/ZMEAEventAgentHelper.h"

#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/proximity/ZMNearbyWatchNotifier.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using namespace KQDisplayLayoutTesting;

class ZMEAEventAgentHelperTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQDeviceTesting::setCapability(KQDeviceCapabilityWatchCompanion, true);
    }
    void TearDown() override {
        helper.reset();
        KQTestEnvironment::TearDown();
    }
    void start() {
        ZMEAInitProximityModule();
        helper = ZMEACurrentHelper();
        runUntilIdle();
    }
    void show(const KQDisplayLayout& layout) {
        publishLayout(layout);
        runUntilIdle();
    }
    static std::vector<double> discoveries() {
        std::vector<double> out;
        for (const auto& d : ZMNearbyWatchNotifierTesting::discoveries()) {
            EXPECT_EQ(d.signalLimit, -55);
            out.push_back(d.seconds);
        }
        return out;
    }
    std::shared_ptr<ZMEAEventAgentHelper> helper;
};

TEST_F(ZMEAEventAgentHelperTests, WithoutTheCapabilityNothingIsCreated) {
    KQDeviceTesting::setCapability(KQDeviceCapabilityWatchCompanion, false);
    start();
    EXPECT_FALSE(helper);
    EXPECT_TRUE(log().contains("Error: ZMEAEventAgent running on unsupported HW!"));
    EXPECT_EQ(observerCount(), 0u);
}

TEST_F(ZMEAEventAgentHelperTests, AnUnlockToTheHomeScreenStartsOneDiscovery) {
    start();  // the companion app is not installed
    ASSERT_TRUE(helper);
    EXPECT_EQ(observerCount(), 1u);
    show(lockScreen());
    show(homeScreen());
    show(homeScreen());
    EXPECT_EQ(discoveries(), std::vector<double>{10});
    show(lockScreen());  // every lock cancels (the first one too)
    EXPECT_EQ(ZMNearbyWatchNotifierTesting::cancelCount(), 2);
    setLowPowerMode(true);
    show(homeScreen());
    EXPECT_EQ(discoveries(), (std::vector<double>{10, 5}));
}

TEST_F(ZMEAEventAgentHelperTests, OtherScreensCancelAndTheHomeScreenFromAnAppStartsNothing) {
    start();
    show(lockScreen());
    show(appInFront());  // unlocked into an app
    show(homeScreen());  // home from the app
    show(KQDisplayLayout{});  // nothing on screen counts as "not home"
    show(homeScreen());
    EXPECT_TRUE(discoveries().empty());
    EXPECT_EQ(ZMNearbyWatchNotifierTesting::cancelCount(), 3);

    // Not scanning: layouts change nothing.
    ZMNearbyWatchNotifierTesting::setShouldScan(false);
    show(lockScreen());
    show(homeScreen());
    EXPECT_TRUE(discoveries().empty());
}

TEST_F(ZMEAEventAgentHelperTests, ReinstallingTheCompanionAppStopsUnlockObservationAndRemovingItRestartsIt) {
    start();
    ASSERT_EQ(observerCount(), 1u);
    KQApplicationTesting::installApplication("com.orvane.Zizazi");
    KQApplicationWorkspaceTesting::postInstalled({"com.orvane.Other", "com.orvane.Zizazi"});
    runUntilIdle();
    EXPECT_EQ(observerCount(), 0u);
    EXPECT_FALSE(helper->zizaziIsRemoved());
    KQApplicationWorkspaceTesting::postUninstalled({"com.orvane.Other"});
    runUntilIdle();
    EXPECT_EQ(observerCount(), 0u);
    KQApplicationTesting::uninstallApplication("com.orvane.Zizazi");
    KQApplicationWorkspaceTesting::postUninstalled({"com.orvane.Zizazi"});
    runUntilIdle();
    EXPECT_EQ(observerCount(), 1u);
    EXPECT_TRUE(helper->zizaziIsRemoved());
    helper.reset();
    ZMEAInitProximityModule();  // a new helper replaces the old, which stops observing
    runUntilIdle();
    EXPECT_EQ(observerCount(), 1u);
    EXPECT_EQ(KQApplicationWorkspaceTesting::observerCount(), 1u);
}

TEST_F(ZMEAEventAgentHelperTests, ThePluginLoadsThroughTheHost) {
    std::string error;
    ASSERT_TRUE(ZMProximityEventHost::loadPlugin(ZMEA_TEST_PLUGIN_PATH, &error)) << error;
    runUntilIdle();
    // The plug-in's own helper watches the shared display monitor.
    EXPECT_EQ(observerCount(), 1u);
    EXPECT_FALSE(ZMProximityEventHost::loadPlugin("/nonexistent/plugin.so", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
