/*
 * Tests the publisher that keeps a drop counter and the connected flag in one 64-bit notification
 * state, and the snapshot object made from a device record. The helpers read and write that state
 * through tokens of their own, so the tests see what another process would see. Posted names are
 * counted to show which changes were announced.
 */
#include <gtest/gtest.h>

#include "platform/devicelink/QLXDevice.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/devicelink/VXConnectivityPublisher.h"
#include "registry/devicelink/VXImmutableQLXDevice.h"

namespace {

// The top bit marks a dropped link and the low bits hold the count, so kDisconnected | 5 means
// disconnected after five drops.
constexpr uint64_t kDisconnected = uint64_t(1) << 63;

class VXConnectivityPublisherTest : public KQTestEnvironment {
protected:
    static uint64_t published() {
        int token = KQKelpra::registerCheck(kVXDropoutCounterNotification);
        // Stays 0 if the state cannot be read, which is the same as connected with no drops.
        uint64_t state = 0;
        KQKelpra::getState(token, &state);
        KQKelpra::cancel(token);
        return state;
    }
    // Sets the state without posting the name, so posts() counts the publisher's own announcements
    // and not this preparation.
    static void publish(uint64_t state) {
        int token = KQKelpra::registerCheck(kVXDropoutCounterNotification);
        KQKelpra::setState(token, state);
        KQKelpra::cancel(token);
    }
    static size_t posts() {
        size_t n = 0;
        for (const auto& name : KQKelpraTesting::postedNames()) n += name == kVXDropoutCounterNotification;
        return n;
    }
};

TEST_F(VXConnectivityPublisherTest, EachDropCountsOnceAndReconnectingClearsTheTopBit) {
    auto publisher = VXConnectivityPublisher::init();
    EXPECT_TRUE(publisher->isConnected());  // nothing published yet reads as connected, 0 drops
    // Only the first of the three calls is a change from connected to disconnected; the other two
    // neither count nor post.
    for (int i = 0; i < 3; ++i) publisher->setConnected(false);
    EXPECT_EQ(publisher->getDropoutCounter(), 1);
    EXPECT_EQ(posts(), 1u);
    EXPECT_EQ(published(), kDisconnected | 1);

    publisher->setConnected(true);
    EXPECT_EQ(posts(), 2u);
    EXPECT_EQ(published(), 1u);
    // One drop so far, six more in the loop and one after it give 8. The loop ends connected, so
    // the last call is a real drop.
    for (int i = 0; i < 6; ++i) {
        publisher->setConnected(false);
        publisher->setConnected(true);
    }
    publisher->setConnected(false);
    EXPECT_EQ(published(), kDisconnected | 8);
}

TEST_F(VXConnectivityPublisherTest, ARestartedDaemonContinuesFromThePublishedState) {
    publish(kDisconnected | 5);
    auto publisher = VXConnectivityPublisher::init();
    EXPECT_FALSE(publisher->isConnected());
    EXPECT_EQ(publisher->getDropoutCounter(), 5);
    // The state taken over is already disconnected, so this repeats it: no sixth drop and no post.
    publisher->setConnected(false);
    EXPECT_EQ(posts(), 0u);
    publisher->setConnected(true);
    EXPECT_EQ(published(), 5u);
    // A check-only reader sees what the shared instance would.
    EXPECT_EQ(VXConnectivityPublisher::sharedConnectivityPublisher()->getDropoutCounter(), 5);
}

TEST_F(VXConnectivityPublisherTest, AFailedRegistrationReadsZeroAndPublishesNothing) {
    publish(kDisconnected | 9);
    // Has to come after publish(), which registers a token itself and would use up the failure.
    KQKelpraTesting::failNextRegistration();
    auto publisher = VXConnectivityPublisher::init();
    EXPECT_EQ(publisher->dropoutCounterNotifyToken(), -1);
    // Without a token the published 9 drops cannot be read, so the publisher starts as connected
    // with 0.
    EXPECT_TRUE(publisher->isConnected());
    EXPECT_EQ(publisher->getDropoutCounter(), 0);
    EXPECT_TRUE(log().contains("Failed to register block and get notify token for com.orvane.veskaregistry.dropoutcounter"));
    publisher->setConnected(false);
    EXPECT_EQ(publisher->getDropoutCounter(), 1);  // still counted in memory
    EXPECT_TRUE(log().contains("== INVALID_NOTIFY_TOKEN"));
    EXPECT_EQ(posts(), 0u);
    // The drop counted in memory did not overwrite the earlier state.
    EXPECT_EQ(published(), kDisconnected | 9);
}

TEST_F(VXConnectivityPublisherTest, SnapshotsCopyTheRecordAndDescribeThemselves) {
    EXPECT_EQ(VXImmutableQLXDevice::initWithQLXDevice(nullptr), nullptr);
    QLXDeviceProperties properties;
    properties.name = "Wrist";
    properties.productBuildVersion = "9Z9";
    properties.pairingProtocolVersion = 7;
    properties.minCompatibilityVersion = 3;
    properties.maxCompatibilityVersion = 12;
    properties.linkedUserURIs = KQArray{"tel:1"};
    const KQUUID id = KQUUID::random();
    auto record = QLXDevice::initWithBluetoothIdentifier(id, "com.orvane.private.meltra.bluetoothregistry", properties,
                                                         {.isDefaultPairedDevice = true, .isNearby = true});
    auto snapshot = VXImmutableQLXDevice::initWithQLXDevice(record);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->linkedUserURIs(), (KQArray{"tel:1"}));
    // The snapshot keeps the very record it was made from, not an equal copy; setting the
    // identifier below depends on that.
    EXPECT_EQ(snapshot->mutableQLXDevice(), record);
    const std::string text = snapshot->description();
    // The part "3-12 (7)" is the minimum and maximum compatibility version followed by the pairing
    // protocol version.
    EXPECT_NE(text.find(": com.orvane.private.meltra.bluetoothregistry: name: Wrist build: 9Z9 ppv: 3-12 (7) "
                        "isDpd: YES isActive: NO nearby: YES connected: NO"),
              std::string::npos)
        << text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix check;
    // the address after 0x varies.
    EXPECT_EQ(text.rfind("VXImmutableQLXDevice 0x", 0), 0u) << text;

    const KQUUID other = KQUUID::random();
    snapshot->setKQUUID(other);
    EXPECT_EQ(snapshot->kquuid(), other);
    // The new identifier is written through to the shared record, so other holders of the record
    // see it as well.
    EXPECT_EQ(record->kquuid(), other);
}

}  // namespace
