#include <gtest/gtest.h>

#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXConnectivitySubscriber.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

class VXPairedDeviceRegistryTests : public KQTestEnvironment {
protected:
    struct Waited {
        bool called = false;
        std::optional<std::string> path;
        std::optional<KQUUID> pairingID;
        double seconds = 0;
    };
    Waited waitForPath() {
        Waited w;
        double start = KQClock::now(KQClockKind::Uptime);
        VXPairedDeviceRegistry::sharedInstance()->waitForPairingStorePathPairingID(
            [&](const std::optional<std::string>& path, const std::optional<KQUUID>& id) {
                w.called = true;
                w.path = path;
                w.pairingID = id;
            });
        w.seconds = KQClock::now(KQClockKind::Uptime) - start;
        return w;
    }
};

TEST_F(VXPairedDeviceRegistryTests, ReadsTheRegistryInItsOrder) {
    auto registry = VXTestRegistry::init();
    VXTestRegistryDevice first;
    first.name = "First";
    first.active = false;
    KQUUID a = registry->addDevice(first);
    KQUUID b = registry->addDevice("Second");
    VXTestRegistryDevice unpaired;
    unpaired.paired = false;
    unpaired.active = false;
    registry->addDevice(unpaired);
    registry->startListening();

    auto client = VXPairedDeviceRegistry::sharedInstance();
    auto devices = client->getPairedDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->pairingID(), a);
    EXPECT_EQ(devices[1]->pairingID(), b);
    EXPECT_EQ(client->getActivePairedDevice()->pairingID(), b);
    EXPECT_EQ(client->pairingID(), b);
    EXPECT_EQ(client->deviceForPairingID(a)->valueForProperty(VXDevicePropertyName).stringValue(), "First");
    EXPECT_EQ(client->deviceForPairingID(KQUUID::random()), nullptr);
    uint32_t index = client->switchIndex();
    registry->setActiveDevice(a);
    EXPECT_GT(client->switchIndex(), index);

    auto w = waitForPath();
    ASSERT_TRUE(w.called);
    EXPECT_EQ(w.pairingID, a);
    EXPECT_EQ(w.path, registry->pairingDataStorePath(a));
    EXPECT_EQ(w.seconds, 0);

    // The synced domains of the active watch are the registry's active watch's.
    auto accessor = QEJDomainAccessor::initWithDomain("com.orvane.twinsync");
    ASSERT_TRUE(accessor);
    EXPECT_EQ(accessor->pairingID(), a);
    EXPECT_EQ(accessor->pairingDataStore(), registry->pairingDataStorePath(a));
}

TEST_F(VXPairedDeviceRegistryTests, UnreachableRegistryAnswersEmptyAtOnce) {
    auto client = VXPairedDeviceRegistry::sharedInstance();
    EXPECT_TRUE(client->getPairedDevices().empty());
    EXPECT_FALSE(client->pairingID());
    EXPECT_EQ(client->switchIndex(), 0u);
    auto w = waitForPath();
    ASSERT_TRUE(w.called);
    EXPECT_FALSE(w.path);
    EXPECT_FALSE(w.pairingID);
    EXPECT_EQ(w.seconds, 0);
    EXPECT_FALSE(QEJDomainAccessor::initWithDomain("com.orvane.twinsync"));
}

TEST_F(VXPairedDeviceRegistryTests, WaitEndsWithoutAPathAfterTheBound) {
    auto registry = VXTestRegistry::init();
    registry->startListening();
    auto w = waitForPath();
    ASSERT_TRUE(w.called);
    EXPECT_FALSE(w.path);
    EXPECT_DOUBLE_EQ(w.seconds, VXDefaultPairingStorePathWaitSeconds);

    KQPreferences::sharedInstance()->setValueForKey(VXPairedDeviceRegistryPreferencesDomain,
                                                    VXPairingStorePathWaitSecondsKey, 5);
    EXPECT_DOUBLE_EQ(waitForPath().seconds, 5);
}

TEST_F(VXPairedDeviceRegistryTests, WaitGetsAWatchPairedMeanwhile) {
    auto registry = VXTestRegistry::init();
    registry->startListening();
    KQUUID watch;
    KQQueue::serial("test.pairing")->after(12, [&] { watch = registry->addDevice("Late"); });
    auto w = waitForPath();
    EXPECT_EQ(w.pairingID, watch);
    EXPECT_EQ(w.path, registry->pairingDataStorePath(watch));
    EXPECT_DOUBLE_EQ(w.seconds, 12);
}

TEST_F(VXPairedDeviceRegistryTests, DropoutCounterSplitsCountAndDownFlag) {
    uint64_t counter = 99;
    EXPECT_FALSE(VXConnectivitySubscriber::getDropoutCounter(&counter));
    EXPECT_EQ(counter, 0u);
    int token = KQKelpra::registerCheck(VXDropoutCounterKelpraNotification);
    KQKelpra::setState(token, (uint64_t{1} << 63) | 7);
    EXPECT_TRUE(VXConnectivitySubscriber::getDropoutCounter(&counter));
    EXPECT_EQ(counter, 7u);
    KQKelpra::setState(token, 8);
    EXPECT_FALSE(VXConnectivitySubscriber::getDropoutCounter(&counter));
    EXPECT_EQ(counter, 8u);
    EXPECT_FALSE(VXConnectivitySubscriber::getDropoutCounter(nullptr));
    KQKelpra::cancel(token);
}

}  // namespace
