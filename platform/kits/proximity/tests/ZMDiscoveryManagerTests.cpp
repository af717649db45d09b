#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/bluetooth/RVTesting.h"
#include "platform/kits/proximity/ZMDiscoveryManager.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

const KQUUID kNear = *KQUUID::initWithUUIDString("AAAAAAAA-0000-4000-8000-000000000001");
const KQUUID kFar = *KQUUID::initWithUUIDString("BBBBBBBB-0000-4000-8000-000000000002");
const KQUUID kNameless = *KQUUID::initWithUUIDString("CCCCCCCC-0000-4000-8000-000000000003");

class ZMDiscoveryManagerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        token = KQNotificationCenter::defaultCenter().addObserverForName(
            ZMDeviceWasDiscoveredNotification, nullptr, nullptr,
            [this](const KQNotification& n) { names.push_back(n.userInfo[ZMDiscoveredDeviceAdvertisingName].stringValue()); });
        addWatch(kNear, "Watch 4F2A", -45);
        addWatch(kFar, "Watch 9C01", -85);
        addWatch(kNameless, "", -40);
    }
    void TearDown() override {
        KQNotificationCenter::defaultCenter().removeObserver(token);
        KQTestEnvironment::TearDown();
    }
    static void addWatch(const KQUUID& id, const std::string& name, int64_t rssi) {
        RVTestPeer peer;
        peer.identifier = id;
        peer.name = name;
        peer.rssi = rssi;
        peer.interval = 0.5;
        RVTesting::addPeer(peer);
        RVTesting::appear(id);
    }
    KQObserverToken token;
    std::vector<std::string> names;
};

TEST_F(ZMDiscoveryManagerTest, TheSignalLimitDecidesWhichNamedWatchesArePostedOncePerDiscovery) {
    struct Case {
        int64_t limit;
        std::vector<std::string> expected;
    } cases[] = {
        {ZMDiscoveryLimitZizazi, {"Watch 4F2A"}},
        {ZMDiscoveryLimitNone, {"Watch 4F2A", "Watch 9C01"}},
    };
    auto manager = ZMDiscoveryManager::sharedManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        names.clear();
        manager->setSignalLimitOverride(c.limit);
        manager->begin();
        manager->begin();  // a running discovery is not begun again
        advance(3);        // several advertisements of each watch
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected);
        manager->end();
        EXPECT_FALSE(manager->isDiscovering());
    }
}

TEST_F(ZMDiscoveryManagerTest, NothingIsPostedAfterTheEndAndABeginWaitsForThePoweredRadio) {
    auto manager = ZMDiscoveryManager::sharedManager();
    manager->setSignalLimitOverride(ZMDiscoveryLimitZizazi);
    manager->begin();
    manager->end();
    advance(3);
    EXPECT_TRUE(names.empty());

    RVTesting::setState(RVManagerState::PoweredOff);
    runUntilIdle();
    manager->begin();
    advance(3);
    EXPECT_TRUE(names.empty());
    RVTesting::setState(RVManagerState::PoweredOn);
    advance(3);
    EXPECT_EQ(names, std::vector<std::string>{"Watch 4F2A"});
    manager->end();
}

}  // namespace
