/*
 * Checks the settings list's version, capability, alert and follow-up functions against a test
 * registry and posted follow-up items. The fixture's watch() installs a registry with one device
 * and hands that device back; the tests of the alert and of the follow-up rows do without a watch.
 */
#include <gtest/gtest.h>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/fs/KQBundle.h"
#include "platform/launch/KQInstalledApplications.h"
#include "platform/stores/followup/XFFollowUpController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXAlertController.h"

namespace {

class XKTSettingsListSupportTests : public KQTestEnvironment {
protected:
    void TearDown() override {
        // The test registry goes before the base fixture takes its environment down; left to the
        // member's destructor, it would outlive TearDown.
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    VXPairedDeviceRegistry::DeviceRef watch(const std::string& version, std::set<std::string> capabilities = {}) {
        VXTestRegistryDevice device;
        device.capabilities = std::move(capabilities);
        device.properties.set("systemVersion", version);
        // Kept in the fixture, because a local pointer would let go of the registry on return,
        // before the test uses the device.
        registry = VXTestRegistry::initListeningWithDevice(device);
        return VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    }
    std::shared_ptr<VXTestRegistry> registry;
};

TEST_F(XKTSettingsListSupportTests, VersionCapabilityAndRemovedAppTests) {
    auto device = watch("2.2", {XKTCellularDataCapabilityUUID});
    struct Case {
        const char* minimum;
        const char* below;
        bool compatible;
    };
    // The watch's 2.2 counts as 2002. "2.3" is 2003 and asks too much; a below of "2.2" is 2002
    // and shuts the watch out, while 2002 as the minimum admits it.
    for (const Case& c : {Case{"2", "3", true}, Case{"2.3", "3", false}, Case{"1", "2.2", false}, Case{"2.2", "2.3", true}})
        EXPECT_EQ(XKTIsDeviceCompatibleWithVersions(c.minimum, c.below, device), c.compatible) << c.minimum << " " << c.below;
    EXPECT_FALSE(XKTIsDeviceCompatibleWithVersions("0", "99", nullptr));
    EXPECT_TRUE(XKTDeviceHasCellularDataCapability(device));
    EXPECT_FALSE(XKTDeviceHasCellularDataCapability(nullptr));
    EXPECT_FALSE(XKTSystemAppIsRemoved("com.orvane.Maps"));
    KQInstalledApplicationsTesting::setSystemAppRemoved("com.orvane.Maps", true);
    EXPECT_TRUE(XKTSystemAppIsRemoved("com.orvane.Maps"));

    auto row = [](const std::string& id, KQArray required, KQArray forbidden) {
        auto r = XTSpecifier::init();
        r->setIdentifier(id);
        // Empty lists are left unset, so "plain" carries neither property and is kept without any
        // capability test.
        if (!required.empty()) r->setPropertyForKey(required, XKTRequiredWatchCapabilitiesKey);
        if (!forbidden.empty()) r->setPropertyForKey(forbidden, XKTForbiddenWatchCapabilitiesKey);
        return r;
    };
    std::vector<XTSpecifierRef> rows{row("plain", {}, {}), row("needsCellular", {std::string(XKTCellularDataCapabilityKey)}, {}),
                                     row("noCellular", {}, {std::string(XKTCellularDataCapabilityKey)}),
                                     row("needsWheelchair", {std::string("wheelchair")}, {})};
    // The watch has the cellular capability alone: "noCellular" falls to its forbidden list and
    // "needsWheelchair" to its required one.
    XKTRemoveCapabilityIncompatibleSpecifiersFromArray(rows, device);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->identifier(), "plain");
    EXPECT_EQ(rows[1]->identifier(), "needsCellular");
}

TEST_F(XKTSettingsListSupportTests, TheUnreachableAlertNamesItsContextAndOKRunsTheHandler) {
    int dismissed = 0;
    // A null presenter shows nothing but still gets the alert back, whose one action can then be
    // run by hand.
    auto alert = XKTPresentTrovikUnreachableServiceAlertWithDismissalHandler(nullptr, "About", [&] { ++dismissed; });
    ASSERT_TRUE(alert->message());
    EXPECT_NE(alert->message()->find("About"), std::string::npos);
    ASSERT_EQ(alert->actions().size(), 1u);
    alert->actions()[0]->_runHandler();
    EXPECT_EQ(dismissed, 1);
}

TEST_F(XKTSettingsListSupportTests, FollowUpRowsComeFromPendingItemsAndAChangeIsReportedOnce) {
    // The controller opens the service with the bundle identifier given here, so the item below
    // has to be posted under the same text.
    auto model = XKTFollowUpTopLevelViewModel::initWithBundleIdentifierClientIdentifier(XKTFollowUpController::baseDomainIdentifier(), std::nullopt);
    model->setLocalizedDeviceRowTitle("Suggestions");
    auto controller = XKTFollowUpPreferencesController::initWithViewModel(model);
    int changes = 0;
    controller->setItemChangeHandler([&] { ++changes; });
    // This first call also records an empty list as the one last seen, so the posted item counts
    // as a change.
    EXPECT_TRUE(controller->topLevelSpecifiers().empty());
    XFFollowUpTesting::postItem(
        "com.orvane.Zizazi",
        XFFollowUpItem::initWithIdentifierTitleActions("com.orvane.Zizazi.OrvaneID-FollowUp", "Finish setting up",
                                                       {XFFollowUpAction::initWithLabelURL("Go", "zizazi:FOLLOWUP=com.orvane.Zizazi.OrvaneID-FollowUp")}));
    // The first refresh goes from no items to one and runs the handler; the second finds the same
    // identifier and stays silent.
    controller->refreshItems();
    controller->refreshItems();
    EXPECT_EQ(changes, 1);
    auto rows = controller->topLevelSpecifiers();
    // The group row comes on top of the one item; without items it would be absent as well.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->isGroup());
    EXPECT_EQ(rows[0]->name(), "Suggestions");
    EXPECT_EQ(rows[1]->identifier(), "com.orvane.Zizazi.OrvaneID-FollowUp");
    EXPECT_EQ(rows[1]->propertyForKey(XTValueKey).stringValue(), "zizazi:FOLLOWUP=com.orvane.Zizazi.OrvaneID-FollowUp");
}

}  // namespace
