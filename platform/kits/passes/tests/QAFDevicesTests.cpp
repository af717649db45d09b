/*
 * Looks up the active watch, reads its properties through the free functions, and matches it to a
 * device known to the device link. The tests write to the fixture's registry, let pending work run
 * with runUntilIdle, and then expect the lookups to return the new values. Before any write they
 * expect the defaults: not standalone, and the default screen scale.
 */
#include <gtest/gtest.h>

#include "platform/kits/passes/QAFDevices.h"
#include "platform/devicelink/QLXProtobuf.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

class QAFDevicesTest : public VXPairedWatchTest {};

TEST_F(QAFDevicesTest, LookUpsReadTheActiveWatchAndStandaloneIsSettable) {
    ASSERT_TRUE(QAFPairedOrPairingDevice());
    EXPECT_EQ(QAFPairedOrPairingDevice()->pairingID(), watch);
    EXPECT_EQ(QAFDeviceWithPairingID(watch)->pairingID(), watch);
    EXPECT_FALSE(QAFDeviceWithPairingID(KQUUID::random()));
    EXPECT_FALSE(QAFIsPairedDeviceStandalone());
    EXPECT_DOUBLE_EQ(QAFTrovikScreenScale(), QAFDefaultTrovikScreenScale);

    registry->setProperty(watch, QAFDevicePropertyPassesStandalone, true);
    // The 7 sits between two strings to show that entries of another type are skipped without
    // ending the read: SE-1 and SE-2 come back in their stored order.
    registry->setProperty(watch, QAFDevicePropertySecureElementIdentifiers, KQArray{"SE-1", 7, "SE-2"});
    registry->setProperty(watch, VXDevicePropertyScreenScale, 3.0);
    runUntilIdle();
    EXPECT_TRUE(QAFIsPairedDeviceStandalone());
    EXPECT_EQ(QAFPairedDeviceSecureElementIdentifiers(), (std::vector<std::string>{"SE-1", "SE-2"}));
    EXPECT_DOUBLE_EQ(QAFTrovikScreenScale(), 3.0);
}

TEST_F(QAFDevicesTest, RegistryDeviceMapsToItsDeviceLinkDeviceByBluetoothIdentifier) {
    const KQUUID bluetooth = KQUUID::random();
    registry->setProperty(watch, VXDevicePropertyBluetoothIdentifier, KQValue(bluetooth));
    runUntilIdle();
    // Both devices carry the same service name and differ in their Bluetooth identifier, so that
    // alone can decide the match. The wanted one is listed second below, which rules out a lookup
    // that takes the first entry.
    auto other = QLXDevice::initWithBluetoothIdentifier(KQUUID::random(), "svc", {}, {});
    auto mine = QLXDevice::initWithBluetoothIdentifier(bluetooth, "svc", {}, {});
    auto& client = *VXPairedDeviceRegistry::sharedInstance();
    auto device = QAFDeviceWithPairingID(watch);
    EXPECT_EQ(deviceForVXDeviceFromQLXDevices(client, device, {other, mine}), mine);
    EXPECT_FALSE(deviceForVXDeviceFromQLXDevices(client, device, {other}));
    EXPECT_FALSE(deviceForVXDeviceFromQLXDevices(client, nullptr, {other, mine}));

    // A protobuf made as a response reads back as one.
    auto response = QLXProtobuf::initWithProtobufData(KQData{1}, 9, true);
    EXPECT_TRUE(response->isResponse());
    EXPECT_EQ(response->type(), 9);
}

}  // namespace
